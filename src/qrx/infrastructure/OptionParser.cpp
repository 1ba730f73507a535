// Option registry: typed values with priority levels, command-line words in
// three Boolean styles, option files, and the help listing with its orders,
// layouts and word wrapping.
#include "qrx/infrastructure/OptionParser.h"

#include "qrx/infrastructure/Tokenizer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <ostream>

namespace qrx {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The int of an optional "-" and decimal digits ("-" alone is 0); false
// when the text is not of that form or the value does not fit an int.
bool read_int(const std::string& text, bool allow_minus, int* out) {
  if (text.empty()) return false;
  const bool negative = allow_minus && text[0] == '-';
  const std::size_t start = negative ? 1 : 0;
  // Without allow_minus a leading "-" fails here, as does a leading "+" in either mode.
  if (!negative && !is_digit(text[0])) return false;
  long long v = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
    // Checking after each digit keeps v far from overflow. One more than INT_MAX must pass here
    // because "-2147483648" is a valid int; the same digits without the sign are rejected by the
    // range test below.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  *out = static_cast<int>(v);
  return true;
}

// Accepts digits with at most one dot, such as "2", "2.5" or ".5". Signs and exponents are
// refused, so "-1" and "1e5" fail.
bool valid_float(const std::string& text) {
  if (text.empty()) return false;
  int dots = 0;
  for (char c : text) {
    if (c == '.')
      ++dots;
    else if (!is_digit(c))
      return false;
  }
  return dots <= 1;
}

} // namespace

Option::Option(const std::string& name, OptionType type, const std::string& help, int group,
               int index)
    : name(name), type(type), help(help), group(group), index(index) {}

// Builds one text such as "bad option format: x, value: 7, command-line: -x=7". The last part is
// left out when no command-line word is given, as in the errors of parse_option.
OptionParser::error::error(const std::string& message, const std::string& option,
                           const std::string& value, const std::string& command_line)
    : Exception(message, true), option(option), value(value), command_line(command_line) {
  append(": ");
  append(option);
  append(", value: ");
  append(value);
  if (!command_line.empty()) {
    append(", command-line: ");
    append(command_line);
  }
}

OptionParser::OptionParser(OptionBoolStyle style, bool collect_unknown)
    : bool_style(style), collect_unknown(collect_unknown) {}

// Forgets the options and groups; the Boolean style and the treatment of unknown words stay as
// constructed.
void OptionParser::reset() {
  options.clear();
  group_ids.clear();
  group_names.clear();
  option_count = 0;
  group_count = 0;
  cur_group = 0;
}

// Keeps the definitions and enum values. With is_set false, the next assignment takes effect
// whatever its level.
void OptionParser::clear_values() {
  for (auto& [key, o] : options) {
    o.is_set = false;
    o.level = 0;
    o.bool_value = false;
    o.int_value = 0;
    o.float_value = 0.0f;
    o.str_value.clear();
  }
}

// Ids start at 1, so 0 remains the group of options added before any group is named. Naming a
// known group again switches back to it.
void OptionParser::set_cur_help_group(const std::string& name) {
  auto it = group_ids.find(name);
  if (it != group_ids.end()) {
    cur_group = it->second;
    return;
  }
  ++group_count;
  group_ids.insert({name, group_count});
  group_names.insert({group_count, name});
  cur_group = group_count;
}

bool OptionParser::add_option(const std::string& key, const std::string& name, OptionType type,
                              const std::string& help) {
  // A duplicate key leaves the first registration untouched and uses up no index.
  if (options.find(key) != options.end()) return false;
  // The count does not go down when an option is deleted, so indexes stay unique and follow
  // registration order until a reset.
  ++option_count;
  options.insert({key, Option(name, type, help, cur_group, option_count)});
  return true;
}

bool OptionParser::add_option(const std::string& key, OptionType type, const std::string& help) {
  return add_option(key, key, type, help);
}

bool OptionParser::add_enum_value(const std::string& key, const std::string& value_name, int number,
                                  const std::string& help) {
  auto it = options.find(key);
  if (it == options.end() || it->second.type != OPT_ENUM) return false;
  // False for a repeated value name, whose first number and help stay in place.
  return it->second.enum_values.insert({value_name, {number, help}}).second;
}

bool OptionParser::del_option(const std::string& key) {
  return options.erase(key) == 1;
}

bool OptionParser::has_option(const std::string& key, OptionType* type) const {
  auto it = options.find(key);
  if (it == options.end()) return false;
  if (type != nullptr) *type = it->second.type;
  return true;
}

// The pointer leads into the options map, so it must not be used after the option is deleted or
// the parser reset.
Option* OptionParser::get_option(const std::string& key) {
  auto it = options.find(key);
  return it == options.end() ? nullptr : &it->second;
}

bool OptionParser::set_option_help(const std::string& key, const std::string& help) {
  Option* o = get_option(key);
  if (o == nullptr) return false;
  o->help = help;
  return true;
}

const std::string& OptionParser::get_option_help(const std::string& key) const {
  // A static object gives the returned reference something lasting to refer to when the key is
  // unknown.
  static const std::string empty;
  auto it = options.find(key);
  return it == options.end() ? empty : it->second.help;
}

void OptionParser::get_options_set(hsh::HashSet<std::string>& out) const {
  for (const auto& [key, o] : options)
    if (o.is_set) out.insert(key);
}

namespace {
// Shared by the typed getters: out is written only when the option is set, so a caller can store a
// default in it beforehand.
template <class T, class Get>
bool get_value(const hsh::HashMap<std::string, Option>& options, const std::string& key, T* out,
               Get get) {
  auto it = options.find(key);
  if (it == options.end() || !it->second.is_set) return false;
  *out = get(it->second);
  return true;
}
} // namespace

bool OptionParser::get_bool_option(const std::string& key, bool* out) const {
  return get_value(options, key, out, [](const Option& o) { return o.bool_value; });
}
// An enum option also keeps its chosen number in int_value, so this getter reads it too.
bool OptionParser::get_int_option(const std::string& key, int* out) const {
  return get_value(options, key, out, [](const Option& o) { return o.int_value; });
}
bool OptionParser::get_float_option(const std::string& key, float* out) const {
  return get_value(options, key, out, [](const Option& o) { return o.float_value; });
}
bool OptionParser::get_str_option(const std::string& key, std::string* out) const {
  return get_value(options, key, out, [](const Option& o) { return o.str_value; });
}
// A flag has no value field; being set is its whole value.
bool OptionParser::get_flag_option(const std::string& key) const {
  auto it = options.find(key);
  return it != options.end() && it->second.is_set;
}

bool OptionParser::set_from_text(Option& o, const std::string& text, int level) {
  // Lower levels win, and an equal level overwrites. With a value set at level 1, text arriving at
  // level 2 is only checked for validity, while text at level 1 or 0 replaces it.
  const bool check_only = o.is_set && o.level < level;
  switch (o.type) {
  case OPT_BOOL:
    if (text != "true" && text != "false") return false;
    if (!check_only) o.bool_value = text == "true";
    break;
  case OPT_UINT:
  case OPT_INT: {
    int v;
    // Only OPT_INT allows a minus, so "-3" is refused for OPT_UINT.
    if (!read_int(text, o.type == OPT_INT, &v)) return false;
    if (!check_only) o.int_value = v;
    break;
  }
  case OPT_FLOAT:
    // The check has to come first because atof reports no errors: it would turn "abc" into 0.
    if (!valid_float(text)) return false;
    if (!check_only) o.float_value = static_cast<float>(std::atof(text.c_str()));
    break;
  case OPT_STR:
    if (!check_only) o.str_value = text;
    break;
  case OPT_FLAG:
    // A flag takes no value, so any text after "=" makes it fail.
    if (!text.empty()) return false;
    break;
  case OPT_ENUM: {
    auto it = o.enum_values.find(text);
    if (it == o.enum_values.end()) return false;
    // The number registered for the name is stored, not the name itself.
    if (!check_only) o.int_value = it->second.first;
    break;
  }
  default:
    break;
  }
  // Every rejected text has returned by now, so a failed call leaves the option's value and level
  // as they were.
  if (!check_only) {
    o.is_set = true;
    o.level = level;
  }
  return true;
}

// The word must not be empty, since its first character is dropped unseen. With the no_ style,
// "-no_x=5" gives prefix "no_", name "x" and value "5"; in the other styles the name is "no_x".
void OptionParser::split_option(const std::string& word, std::string* name, std::string* value,
                                std::string* prefix) const {
  std::string rest;
  if (bool_style == BOOL_STYLE_NO_PREFIX && word.size() >= 4 && word.compare(1, 3, "no_") == 0) {
    *prefix = "no_";
    rest = word.substr(4);
  } else {
    *prefix = "";
    rest = word.substr(1);
  }
  // Only the first "=" separates, so "-x=a=b" has the value "a=b". "-x" and "-x=" both give an
  // empty value and cannot be told apart afterwards.
  const std::size_t eq = rest.find('=');
  if (eq == std::string::npos) {
    *name = rest;
    *value = "";
  } else {
    *name = rest.substr(0, eq);
    *value = rest.substr(eq + 1);
  }
}

void OptionParser::parse_args(int argc, const char** argv, std::vector<std::string>& rest,
                              int level) {
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool option_word =
        !word.empty() &&
        (word[0] == '-' || (word[0] == '+' && bool_style == BOOL_STYLE_PLUS_MINUS));
    if (!option_word) {
      rest.push_back(word);
      continue;
    }
    std::string name, value, prefix;
    split_option(word, &name, &value, &prefix);
    Option* found = nullptr;
    // Words are matched against the option's name, which may differ from the key the map is
    // ordered by, hence the scan.
    for (auto& [key, o] : options) {
      if (o.name == name) {
        found = &o;
        break;
      }
    }
    if (found == nullptr) {
      // The whole word is passed on, with its sign and value, so that the caller can interpret it.
      if (collect_unknown) {
        rest.push_back(word);
        continue;
      }
      throw error("unknown option", name, value, word);
    }
    // Captures by reference, so the error shows the value as it is at the throw. For "-x=MAYBE" on
    // an explicit Boolean that is "maybe", next to the original word.
    auto bad = [&] { return error("bad option format", name, value, word); };
    if (bool_style == BOOL_STYLE_EXPLICIT) {
      if (found->type == OPT_BOOL) {
        if (value.empty()) throw bad();
        // set_from_text knows only lower-case "true" and "false"; lowering the value lets
        // "-x=TRUE" through.
        for (char& c : value)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    } else {
      const bool negated = bool_style == BOOL_STYLE_PLUS_MINUS ? word[0] == '-' : prefix == "no_";
      if (found->type == OPT_BOOL) {
        // Here the sign or prefix carries the Boolean, so even "-x=true" is refused.
        if (!value.empty()) throw bad();
        value = negated ? "false" : "true";
      } else if (negated) {
        throw bad();
      }
    }
    if (!set_from_text(*found, value, level)) throw bad();
  }
}

// Looks up the key, unlike parse_args, which goes by name. Failure throws, so the result is true
// whenever the call returns.
bool OptionParser::parse_option(const std::string& key, const std::string& value, int level) {
  auto it = options.find(key);
  if (it == options.end()) throw error("unknown option", key, value, "");
  if (!set_from_text(it->second, value, level)) throw error("bad value for option", key, value, "");
  return true;
}

void OptionParser::parse_config_file(const std::string& path, int level) {
  std::ifstream in(path);
  if (!in) throw Exception("unable to open config file: ") << path;
  int line_no = 0;
  // Each pass joins physical lines into one logical line and handles it as one setting.
  for (;;) {
    std::string logical, raw;
    bool joined = false; // a part is in logical: the next one follows a blank
    while (std::getline(in, raw)) {
      ++line_no;
      std::string line = str::trim(raw);
      // Blank and comment lines are skipped between continued parts as well, so they do not end a
      // continuation.
      if (line.empty() || line[0] == '#') continue;
      const bool continued = line.back() == '\\';
      if (continued) {
        line.pop_back();
        line = str::trim(line);
      }
      // The parts were trimmed, so one blank is put between them: "a = b \" followed by "c"
      // becomes "a = b c".
      if (joined) logical += ' ';
      logical += line;
      joined = true;
      if (!continued) break;
    }
    // Blank lines never get this far, so an empty logical line means that the input has ended.
    if (logical.empty()) return;
    str::Tokenizer tok(logical, "=", 1);
    const std::vector<std::string> parts = tok.to_vector();
    if (parts.size() != 2)
      throw Exception("invalid line ") << line_no << " in config file: " << path;
    try {
      parse_option(str::trim(parts[0]), str::trim(parts[1]), level);
    } catch (const std::exception& e) {
      throw Exception("invalid line ")
          << line_no << " in config file: " << path << " (" << e.what() << ")";
    }
  }
}

// ---- help ---------------------------------------------------------------------

std::string OptionParser::entry_of(const Option& o) const {
  // A Boolean x is shown as " -x=BOOL", " (+|-)x" or " -[no_]x" depending on the style; an integer
  // n as " -n=INT". A flag gets no suffix.
  std::string entry;
  const bool boolean = o.type == OPT_BOOL;
  if (!boolean || bool_style == BOOL_STYLE_EXPLICIT)
    entry = " -";
  else if (bool_style == BOOL_STYLE_PLUS_MINUS)
    entry = " (+|-)";
  else
    entry = " -[no_]";
  entry += o.name;
  switch (o.type) {
  case OPT_BOOL:
    if (bool_style == BOOL_STYLE_EXPLICIT) entry += "=BOOL";
    break;
  case OPT_UINT:
  case OPT_INT:
    entry += "=INT";
    break;
  case OPT_FLOAT:
    entry += "=FLOAT";
    break;
  case OPT_STR:
    entry += "=STR";
    break;
  case OPT_ENUM:
    entry += "=ENUM";
    break;
  default:
    break;
  }
  return entry;
}

namespace {

// The help lines of a text for a given width (see print_help).
std::vector<std::string> help_lines(const std::string& text, std::size_t width) {
  std::vector<std::string> pieces;
  // Text that fits and has no line break skips the tokenizer, so even an empty help text yields
  // one line.
  if (text.size() > width || text.find('\n') != std::string::npos) {
    str::Tokenizer tok(text, "\n", 0);
    pieces = tok.to_vector();
  } else {
    pieces.push_back(text);
  }
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    if (piece.size() <= width) {
      lines.push_back(piece);
      continue;
    }
    str::Tokenizer words(piece, 0);
    std::string line;
    for (const std::string& w : words.to_vector()) {
      // The count includes the blank put after each word. At width 10, "alpha beta gamma" breaks
      // into three lines, since "alpha " plus "beta " would take 11. A word wider than the width
      // is not split.
      if (line.size() + w.size() + 1 <= width) {
        line += w + " ";
      } else {
        lines.push_back(line);
        line = w + " ";
      }
    }
    // The last line is still being filled when the words run out, so it is added here.
    lines.push_back(line);
  }
  return lines;
}

} // namespace

void OptionParser::print_help(std::ostream& out, const std::string& header, OptionPrintOrder order,
                              OptionPrintStyle style) {
  if (!header.empty()) out << header << "\n";
  // The map gives no useful order, so pointers to its options are sorted instead of the options
  // themselves.
  std::vector<const Option*> all;
  for (const auto& [key, o] : options)
    all.push_back(&o);
  auto by_name = [](const Option* a, const Option* b) { return a->name < b->name; };
  switch (order) {
  case PRINT_ORDER_ADDED:
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->index < b->index; });
    break;
  case PRINT_ORDER_NAME:
    std::sort(all.begin(), all.end(), by_name);
    break;
  case PRINT_ORDER_TYPE:
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) {
      // Options of one type keep their registration order.
      return a->type != b->type ? a->type < b->type : a->index < b->index;
    });
    break;
  case PRINT_ORDER_TYPE_NAME:
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) {
      return a->type != b->type ? a->type < b->type : a->name < b->name;
    });
    break;
  case PRINT_ORDER_GROUP:
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) {
      // Group ids grow as groups are first named, so groups appear in that order, with group 0 in
      // front.
      return a->group != b->group ? a->group < b->group : a->name < b->name;
    });
    break;
  }
  std::size_t indent = 10, width = 70;
  // Help starts one blank after the widest entry and ends by column 80: a widest entry of 20 gives
  // indent 21 and width 59. Past 79 the width is set to 0, because the unsigned subtraction would
  // wrap to a huge value.
  if (style == PRINT_STYLE_COLUMN) {
    std::size_t widest = 0;
    for (const Option* o : all)
      widest = std::max(widest, entry_of(*o).size());
    indent = widest + 1;
    width = widest <= 79 ? 79 - widest : 0;
  }
  const std::string indent_text(indent, ' ');
  bool first_group = true;
  int last_group = 0;
  for (const Option* o : all) {
    // first_group is needed because last_group starts at 0, which is itself a valid group id.
    if (order == PRINT_ORDER_GROUP && (first_group || o->group != last_group)) {
      if (!first_group) out << "\n";
      auto g = group_names.find(o->group);
      // Group 0 has no registered name, so it gets an empty one and its heading is a blank line.
      // This insertion is why the method cannot be const.
      if (g == group_names.end()) g = group_names.insert({o->group, std::string()}).first;
      out << g->second << "\n";
      first_group = false;
      last_group = o->group;
    }
    const std::string entry = entry_of(*o);
    out << entry;
    std::string help = o->help;
    if (o->type == OPT_ENUM && !o->enum_values.empty()) {
      // The line breaks make help_lines put each value on a line of its own.
      help += "\nPossible values:";
      for (const auto& [value_name, v] : o->enum_values)
        help += "\n- " + value_name + " : " + v.second;
    }
    // Only this exact text suppresses the help. An enum with values has had its list appended
    // above, so it does not match.
    if (help == "deprecated") {
      out << "\n";
      continue;
    }
    if (style == PRINT_STYLE_COMPACT) {
      out << "\t" << help << "\n";
      continue;
    }
    const std::vector<std::string> lines = help_lines(help, width);
    // The column style pads the entry up to the indent: 8 characters with indent 21 get 13 blanks.
    // As the indent exceeds the widest entry by one, at least one blank always separates the two.
    if (style == PRINT_STYLE_BELOW)
      out << "\n" << indent_text;
    else
      out << std::string(indent > entry.size() ? indent - entry.size() : 0, ' ');
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The first line follows the blanks already written, so only later lines need the indent.
      if (i > 0) out << indent_text;
      out << lines[i] << "\n";
    }
  }
  out.flush();
}

} // namespace qrx
