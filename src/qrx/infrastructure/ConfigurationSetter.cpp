// Configuration text: reading it into named configurations, applying the
// unnamed and the active one to the option parser, and writing a record as
// text. The option table itself is in ConfigurationOptions.cpp.
#include "qrx/infrastructure/ConfigurationSetter.h"

#include "qrx/infrastructure/Tokenizer.h"

#include <istream>
#include <ostream>
#include <sstream>

namespace qrx {

// Text becomes ConfigEntry records in configs first and reaches the option parser later, when
// parse_active_config replays them; set_option goes straight to the parser. Loading therefore
// never rejects an option name or value, only a malformed header. Entries stay in configs after
// being applied, so a second parse_active_config replays them. Writing goes the other way, with a
// printer turning each setting into a line that load can read.
const char* const qrx_default_config[] = {"# default configuration settings (empty)\n", nullptr};

namespace {

// Writes settings as "key = value" lines.
class ConfigFileEntryPrinter : public ConfigurationSetter::ConfigEntryPrinter {
public:
  void print_bool(std::ostream& out, const std::string& key, bool value) const override {
    out << key << " = " << (value ? "true" : "false") << "\n";
  }
  void print_int(std::ostream& out, const std::string& key, int value) const override {
    out << key << " = " << value << "\n";
  }
  void print_unsigned(std::ostream& out, const std::string& key, unsigned value) const override {
    out << key << " = " << value << "\n";
  }
  // Digits follow the stream's own precision: at the standard default of six, 0.1234567 is written
  // as 0.123457.
  void print_double(std::ostream& out, const std::string& key, double value) const override {
    out << key << " = " << value << "\n";
  }
  void print_string(std::ostream& out, const std::string& key,
                    const std::string& value) const override {
    out << key << " = " << value << "\n";
  }
};

[[noreturn]] void bad_format(const std::string& line) {
  throw OptionParser::error("bad format of configuration file", line, "", "");
}

} // namespace

ConfigurationSetter::ConfigurationSetter() : parser(BOOL_STYLE_EXPLICIT, false) {}

void ConfigurationSetter::set_option(const std::string& name, const std::string& value, int level) {
  parser.parse_option(name, value, level);
}

// Entries are appended, so several texts can be loaded in turn. When a header is rejected,
// everything recorded before it stays in configs.
void ConfigurationSetter::load(std::istream& in, int level) {
  // Lines before any header go to the unnamed configuration. The pointer survives later insertions
  // into configs because a growing table re-links its nodes without moving them.
  std::vector<ConfigEntry>* current = &configs[""];
  std::vector<std::string> further; // other configurations of a list header
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string line = str::trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Without this, entries under the new header would also reach the configurations of the
      // previous list.
      further.clear();
      if (line.size() < 2 || line.back() != ']') bad_format(line);
      std::string name = str::trim(line.substr(1, line.size() - 2));
      // Catches "[]" and "[ ]", which pass the bracket test above.
      if (name.empty()) bad_format(line);
      if (name.find(',') == std::string::npos) {
        if (name == "default") name.clear();
        current = &configs[name];
        continue;
      }
      str::Tokenizer tok(name, ",", 0);
      std::vector<std::string> names;
      for (const std::string& piece : tok.to_vector()) {
        names.push_back(str::trim(piece));
        if (names.back().empty()) bad_format(line);
      }
      // Creates every listed configuration at once, so a name exists even if no entry follows its
      // header.
      for (const std::string& n : names)
        configs[n];
      current = &configs[names.back()];
      // For "[a, b]", current is b and further holds a; a following "x = 1" is recorded in b, then
      // copied to a.
      further.assign(names.begin(), names.end() - 1);
      continue;
    }
    str::Tokenizer tok(line, "=", 1);
    const std::vector<std::string> parts = tok.to_vector();
    const ConfigEntry entry{str::trim(parts[0]), parts.size() > 1 ? str::trim(parts[1]) : "",
                            level};
    current->push_back(entry);
    for (const std::string& n : further)
      configs[n].push_back(entry);
  }
}

void ConfigurationSetter::load_default() {
  // The default text is read once; each setter appends its entries.
  static const ConfigurationSetter parsed = [] {
    ConfigurationSetter s;
    std::stringstream text;
    for (const char* const* line = qrx_default_config; *line != nullptr; ++line)
      text << *line;
    text.seekg(0);
    s.load(text, 3);
    return s;
  }();
  for (const auto& [name, entries] : parsed.configs) {
    std::vector<ConfigEntry>& mine = configs[name];
    // Goes after whatever this setter already holds under that name; calling load_default twice
    // records the defaults twice.
    mine.insert(mine.end(), entries.begin(), entries.end());
  }
}

void ConfigurationSetter::set_active_config(const std::string& name) {
  active_config = name;
}

void ConfigurationSetter::parse_active_config() {
  std::vector<std::string> errors;
  auto apply = [&](const std::vector<ConfigEntry>& entries) {
    for (const ConfigEntry& e : entries) {
      // Caught per entry, so one rejected setting does not keep the later ones from being applied.
      try {
        parser.parse_option(e.name, e.value, e.level);
      } catch (const Exception& x) {
        errors.push_back(x.what());
      }
    }
  };
  apply(configs[""]);
  if (!active_config.empty()) {
    // Uses find rather than operator[], so an active name that was never loaded is ignored and not
    // created as an empty configuration.
    auto it = configs.find(active_config);
    if (it != configs.end()) apply(it->second);
  }
  if (errors.empty()) return;
  std::string text =
      std::to_string(errors.size()) + " error(s) while parsing the configuration file:";
  for (const std::string& e : errors)
    text += "\n" + e;
  throw warning(text);
}

void ConfigurationSetter::dump(const Configuration* config, std::ostream& out,
                               const std::string& name) {
  // With an empty name there is no header, and load would put the lines in the unnamed
  // configuration.
  if (!name.empty()) out << "[" << name << "]\n";
  out << std::boolalpha;
  dump(config, out, ConfigFileEntryPrinter());
}

} // namespace qrx
