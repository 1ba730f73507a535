// The solver's registry of named, typed options and the parser that fills
// them from command-line words, single key/value pairs and option files.
//
//   qrx::OptionParser p(qrx::BOOL_STYLE_EXPLICIT, false);
//   p.set_cur_help_group("General options:");
//   p.add_option("verbosity", qrx::OPT_UINT, "Set the vebosity level.");
//   p.parse_option("verbosity", "2", 0);        // throws OptionParser::error if bad
//   int v;
//   if (p.get_int_option("verbosity", &v)) ...   // false while never set
//
// The parser holds no defaults. Every value carries a priority level, a
// smaller number winning: a value at level L is stored unless the option
// already holds one stored at a smaller level, and is then only checked.
// Register first (add_option, add_enum_value, groups), then parse and read in
// any order; reset returns to the fresh state with the same settings.
// Integer values must fit an int; anything else is a bad value.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"

#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

enum OptionType {
  OPT_BOOL = 0,  // "true" or "false"
  OPT_UINT = 1,  // decimal digits
  OPT_INT = 2,   // optional "-" and decimal digits
  OPT_FLOAT = 3, // digits with at most one "."
  OPT_STR = 4,   // any text
  OPT_FLAG = 5,  // presence only (empty text)
  OPT_ENUM = 6,  // one of the option's value names
};

enum OptionBoolStyle {
  BOOL_STYLE_NO_PREFIX = 0,  // -name / -no_name
  BOOL_STYLE_PLUS_MINUS = 1, // +name / -name
  BOOL_STYLE_EXPLICIT = 2,   // -name=true / -name=false
};

enum OptionPrintOrder {
  PRINT_ORDER_ADDED = 0,
  PRINT_ORDER_NAME = 1,
  PRINT_ORDER_TYPE = 2,
  PRINT_ORDER_TYPE_NAME = 3,
  PRINT_ORDER_GROUP = 4,
};

enum OptionPrintStyle {
  PRINT_STYLE_COMPACT = 0, // entry, tab, help on one line
  PRINT_STYLE_COLUMN = 1,  // help wrapped in a column right of the entries
  PRINT_STYLE_BELOW = 2,   // help wrapped below each entry, indented by 10
};

// One registered option and its value.
struct Option {
  Option(const std::string& name, OptionType type, const std::string& help, int group, int index);

  std::string name;    // display name: what parse_args matches and print_help shows
  OptionType type;     // the option's type
  std::string help;    // help text; may hold newlines
  int group;           // help group number (0: none)
  bool is_set = false; // a value has been stored
  int index;           // registration number, from 1
  int level = 0;       // priority level of the stored value
  std::map<std::string, std::pair<int, std::string>>
      enum_values;          // OPT_ENUM: name -> (number, help)
  bool bool_value = false;  // OPT_BOOL
  int int_value = 0;        // OPT_UINT, OPT_INT, OPT_ENUM
  float float_value = 0.0f; // OPT_FLOAT
  std::string str_value;    // OPT_STR
};

class OptionParser {
public:
  // "<message>: <option>, value: <value>[, command-line: <word>]".
  class error : public Exception {
  public:
    error(const std::string& message, const std::string& option, const std::string& value,
          const std::string& command_line);
    std::string option;       // the option name or key looked up
    std::string value;        // the value text checked
    std::string command_line; // the command-line word; empty outside parse_args
  };

  OptionParser(OptionBoolStyle style, bool collect_unknown);

  // Removes every option and group; keeps the two settings.
  void reset();
  // Forgets every stored value; the options and groups stay registered.
  void clear_values();
  // Makes the named group current, creating it (numbers 1, 2, ...) if new.
  void set_cur_help_group(const std::string& name);
  // False, changing nothing, when the key exists.
  bool add_option(const std::string& key, const std::string& name, OptionType type,
                  const std::string& help);
  bool add_option(const std::string& key, OptionType type, const std::string& help);
  // False when there is no such OPT_ENUM option or the value name exists.
  bool add_enum_value(const std::string& key, const std::string& value_name, int number,
                      const std::string& help);
  bool del_option(const std::string& key);
  bool has_option(const std::string& key, OptionType* type) const;
  Option* get_option(const std::string& key);
  bool set_option_help(const std::string& key, const std::string& help);
  // The help text, or an empty string when there is no such option.
  const std::string& get_option_help(const std::string& key) const;
  // Adds the key of every set option to out.
  void get_options_set(hsh::HashSet<std::string>& out) const;

  // Each stores the value and answers true when the option exists and is
  // set; otherwise answers false and leaves *out unchanged.
  bool get_bool_option(const std::string& key, bool* out) const;
  bool get_int_option(const std::string& key, int* out) const;
  bool get_float_option(const std::string& key, float* out) const;
  bool get_str_option(const std::string& key, std::string* out) const;
  bool get_flag_option(const std::string& key) const;

  // Sets options from argv[1..argc-1]; other words go to rest. Throws
  // error "unknown option" or "bad option format".
  void parse_args(int argc, const char** argv, std::vector<std::string>& rest, int level);
  // Splits a non-empty option word into prefix ("no_" or ""), name and value.
  void split_option(const std::string& word, std::string* name, std::string* value,
                    std::string* prefix) const;
  // Sets one option by key; throws error "unknown option" or "bad value for
  // option". A value only checked (lower priority) also answers true.
  bool parse_option(const std::string& key, const std::string& value, int level);
  // Sets options from a file of "key = value" lines ("#" comments, trailing
  // backslash continues); throws qrx::Exception naming the line.
  void parse_config_file(const std::string& path, int level);
  // Writes the help listing and flushes out.
  void print_help(std::ostream& out, const std::string& header, OptionPrintOrder order,
                  OptionPrintStyle style);

private:
  bool set_from_text(Option& option, const std::string& text, int level);
  std::string entry_of(const Option& o) const;

  hsh::HashMap<std::string, Option> options;  // every registered option, by key
  OptionBoolStyle bool_style;                 // how Booleans are written
  bool collect_unknown;                       // parse_args passes unknown words to rest
  int option_count = 0;                       // add_option calls that added an option
  hsh::HashMap<std::string, int> group_ids;   // help groups by name
  hsh::HashMap<int, std::string> group_names; // help groups by number
  int group_count = 0;                        // help groups created
  int cur_group = 0;                          // group of options added now
};

} // namespace qrx
