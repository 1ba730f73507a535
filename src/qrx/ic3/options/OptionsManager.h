// Every tunable setting of the SMT IC3 engine in one object: the option
// records of the engine's modules, filled from ten sections (ic3core,
// ic3smt, ic3ipa, ic3param, ctigar, horn, live, bmc, kind, linearization),
// and five solver configurations, one per use of the solver, filled from the
// section "quorix" and one section per use ("quorix-solver", ...).
//
//   qrx::ic3::OptionsManager om;
//   om.set_option("bmc", "max_k", "5");      // checked now, applied at the update
//   om.load("engine.cfg");                   // "[section]" and "key = value" lines
//   om.update_options(model.get_features()); // records and configurations rebuilt
//   const qrx::ic3::QuorixOptions* q = om.quorixopts(qrx::ic3::OptionsManager::ITP);
//
// Nothing reaches the records or the configurations when an option arrives:
// update_options (and load) re-apply every stored value. A value set one at a
// time (level 0) outranks the same key in loaded text (level 2), whichever
// came first. The record quorixopts answers is shared and overwritten by the
// next call.
#pragma once

#include "qrx/ic3/options/IC3Options.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/ConfigurationSetter.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/OptionParser.h"
#include "qrx/infrastructure/TerminationTest.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qrx {
class Environment;
}

namespace qrx::ic3 {

class OptionsManager : public ConfigurationSetter {
public:
  enum QuorixMode : unsigned { SOLVER = 0, QELIM = 1, ITP = 2, ITPGEN = 3, IC3SOLVER = 4 };

  OptionsManager();
  ~OptionsManager() override;
  OptionsManager(const OptionsManager&) = delete;
  OptionsManager& operator=(const OptionsManager&) = delete;

  // Loads a file (one that does not open reads as empty text); "" loads
  // empty text. False when applying the options failed: the options are
  // then as they were before the call.
  bool load(const std::string& file);
  bool load(std::istream& in);
  // Throws "unknown options section <s>", or the parser's error for an
  // unknown key or an ill-typed value of an engine section.
  void set_option(const std::string& section, const std::string& key, const std::string& value);
  // Re-applies every stored option for a model of these feature bits.
  void update_options(unsigned features);
  QuorixOptions* quorixopts(QuorixMode mode);
  void print_help(std::ostream& os, bool ic3, bool quorix);
  // Replaces the five configurations by default ones.
  void reset();

  IC3CoreOptions ic3core;
  IC3SmtOptions ic3smt;
  IC3SmtAbsOptions ic3ipa;
  IC3SmtParamOptions ic3param;
  CTIGAROptions ctigar;
  KInductionOptions kind;

  const Configuration* get_config(QuorixMode mode) const { return configs_[mode].get(); }

private:
  using Field = std::variant<bool*, int*, std::string*>;
  struct Row {
    const char* key;
    OptionType type;
    std::string help;
    Field field;
  };
  struct Section {
    const char* name;
    const char* title;
    std::vector<Row> rows;
  };

  // Stores the text's entries after the defaults and applies every stored
  // entry; false (the entries kept) when that failed.
  bool apply_text(std::istream& in);
  // The engine sections, in help order: build_sections lists them.
  void build_sections();
  Section ic3core_section();
  Section ic3smt_section();
  Section ic3ipa_section();
  Section ic3param_section();
  Section ctigar_section();
  Section horn_section();
  Section live_section();
  Section bmc_section();
  Section kind_section();
  Section linearization_section();
  // The section's parser, its options registered.
  OptionParser& registered_parser(const char* section);
  // Forgets the solver options' values (the fresh state of each update).
  void initialize_qrx_options();
  // Registers the solver options before a value is parsed into them.
  void register_qrx_options();
  void update_ic3_options();
  void update_qrx_options(QuorixMode mode, unsigned features);
  bool has_entries(const std::string& section) const;
  void activate_qrx_config(const std::string& section);
  void derive_config(Configuration* config, QuorixMode mode, unsigned features);
  // The configuration of a manager that holds no solver value and applies
  // no entry, derived once per use and theories for every manager.
  const Configuration& default_config(QuorixMode mode, unsigned features);
  void init_config(Configuration* config, QuorixMode mode, unsigned features);
  void finish_config(Configuration* config, QuorixMode mode);
  void do_parse_config(const char* section);
  // Copies the value the parser holds for row into its field; false when none.
  bool copy_value(const OptionParser& p, const Row& row);

  std::vector<std::unique_ptr<Configuration>> configs_; // index: QuorixMode
  std::vector<std::string> config_names_;               // index: QuorixMode
  QuorixOptions qopts_;
  bool qrx_registered_ = false; // the solver options are in the parser
  bool qrx_values_ = false;     // values were parsed since the last fresh state

public:
  HornClausesOptions horn;
  LivenessOptions live;
  BmcOptions bmc;
  LinearizationOptions linearization;

  // The caller's termination test (not owned; null: none), set by the
  // facade before each proof: every solver environment the engine makes
  // gets it, and the provers call poll at their outer loop and in every
  // refinement loop. A test that asks to stop raises
  // TerminationTest::terminated out of the proof.
  const TerminationTest* termination_test = nullptr;
  void poll() const {
    if (termination_test != nullptr) (*termination_test)();
  }
  // Hands the termination test to an environment the engine made.
  void watch(qrx::Environment* env) const;

private:
  hsh::HashMap<std::string, std::unique_ptr<OptionParser>> parsers_; // one per engine section
  std::vector<Section> sections_;                 // the engine sections' options, in help order
  hsh::HashSet<std::string> registered_sections_; // the parsers holding their options
};

} // namespace qrx::ic3
