// Filling a solver configuration record from options and configuration
// text, and writing a record back as text.
//
//   qrx::ConfigurationSetter setter;
//   setter.initialize_options();              // the solver's option table, once
//   setter.load_default();                    // level 3
//   setter.load(text_stream, 2);              // recorded, applied later
//   setter.set_option("verbosity", "2", 0);   // applied now; level 0 wins
//   qrx::Configuration config;
//   setter.update_config(&config);            // may throw warning (after applying all)
//   setter.dump(&config, std::cout, "");      // "key = value" lines
//
// Configuration text: lines trimmed; "#" comments; "[name]" or "[a, b]"
// headers select the configurations that following "key = value" lines go
// to ("[default]" is the unnamed one). update_config applies the unnamed and
// then the active configuration at their recorded levels, then copies every
// option that has a value into the record, checking codes and ranges.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/OptionParser.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace qrx {

// The built-in default configuration text, as strings ended by a null.
extern const char* const qrx_default_config[];

class ConfigurationSetter {
public:
  // The settings of loaded text that the option parser rejected.
  class warning : public Exception {
  public:
    explicit warning(const std::string& msg) : Exception(msg, false) {}
  };

  // One recorded "key = value" line.
  struct ConfigEntry {
    std::string name;  // the key, trimmed
    std::string value; // the value, trimmed
    int level;         // the priority level given to load
  };

  // Receives each setting that dump writes.
  class ConfigEntryPrinter {
  public:
    virtual ~ConfigEntryPrinter() = default;
    virtual void print_bool(std::ostream& out, const std::string& key, bool value) const = 0;
    virtual void print_int(std::ostream& out, const std::string& key, int value) const = 0;
    virtual void print_unsigned(std::ostream& out, const std::string& key,
                                unsigned value) const = 0;
    virtual void print_double(std::ostream& out, const std::string& key, double value) const = 0;
    virtual void print_string(std::ostream& out, const std::string& key,
                              const std::string& value) const = 0;
  };

  ConfigurationSetter();
  virtual ~ConfigurationSetter() = default;

  // Registers the solver's option table (once; a second call changes nothing).
  void initialize_options();

  // An option's places in the order update_config applies the options and
  // in the order dump writes them (-1: not written).
  struct OptionRanks {
    std::string key;
    int apply;
    int dump;
  };
  // The ranks of every option, in table order.
  static std::vector<OptionRanks> option_ranks();
  // Applies the loaded configurations and copies every option given into
  // *config. Throws OptionParser::error "invalid value for option <key>"
  // for a rejected value (earlier options stay applied), and, after
  // applying everything, the warning of parse_active_config if there was one.
  void update_config(Configuration* config);

  // Sets one option now; the parser's errors pass through.
  void set_option(const std::string& name, const std::string& value, int level);
  // Records the settings of configuration text; throws OptionParser::error
  // "bad format of configuration file" for a malformed header.
  void load(std::istream& in, int level);
  void load_default();
  void set_active_config(const std::string& name);
  // Applies the unnamed, then the active configuration; throws one warning
  // listing every rejected entry after applying all the others.
  void parse_active_config();

  // Writes config as configuration text (under "[name]" when name is not
  // empty); sets boolalpha on out.
  void dump(const Configuration* config, std::ostream& out, const std::string& name);
  // Passes every written setting to printer, then flushes out.
  void dump(const Configuration* config, std::ostream& out, const ConfigEntryPrinter& printer);

protected:
  OptionParser parser;                                         // the options and their values
  hsh::HashMap<std::string, std::vector<ConfigEntry>> configs; // loaded text, by name
  std::string active_config;                                   // applied after the unnamed one
};

} // namespace qrx
