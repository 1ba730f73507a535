// The option set of the AIG engines: every tuning value, the engine's name
// (-a) and the SAT back end's (-s, -sat-solver), settable and readable by
// option name or alias and printable as help. Engines copy the set and read
// its fields directly; the fields are named after the options (-maxdepth is
// `maxdepth`, -ic3-sat-reset is `ic3_sat_reset`, -verb is `verbosity`).
//
//   tenic3::Options opts;
//   opts.set("-a", "bmc");
//   opts.set("-k", "10");                 // the alias of -maxdepth
//   opts.get("-maxdepth");                // "10"
//   opts.parse({"-verb", "2", "-seed", "7"});
//   opts.print_help(std::cout, "");
//
// Every refusal throws Options::error ("unknown option `x'", "unknown
// algorithm `x'", "unknown solver `x'", "missing argument for option -x",
// "invalid value `v' for option -x"). Numbers are read whole (a sign,
// digits, no trailing text), within the option's range; a boolean is a
// number, nonzero for true. A refused algorithm or solver name is stored
// before it is refused; no other refusal changes a value.
#pragma once

#include "tenic3/utils/Logger.h"
#include "tenic3/utils/MessageError.h"

#include <climits>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tenic3 {

class SatSolverFactory;

// The values, in declaration order, apart from the table that names them.
struct OptionValues {
  int verbosity;
  int seed;
  std::string algorithm;
  std::string sat_solver;
  bool ic3_relind;
  bool ic3_stack;
  int ic3_unroll;
  int ic3_sat_reset;
  bool ic3_single_trans_solver;
  bool sat_preproc;
  bool cnf_algo;
  int ic3_indgen_order;
  bool ic3_indgen_mic;
  int ic3_indgen_mic_up;
  bool ic3_indgen_mic_ctg;
  int ic3_indgen_mic_down;
  bool ic3_indgen_mic_cubegen;
  bool ic3_indgen_mic_iter;
  bool ic3_indgen_iter_single;
  bool ic3_indgen_predict;
  bool ic3_cubegen;
  int ic3_cubegen_maxfail;
  int ic3_cubegen_maxiter;
  bool ic3_indgen_core;
  int bmc_mindepth;
  int maxdepth;
  bool bmc_incr_unroll;
  int bmc_non_incremental;
  bool aic3_ref_bmc;
  int aic3_ref_bmc_maxiter;
  bool full_cex;
  int simpl;
  int simpl_td;
  int simpl_td_min;
  int simpl_td_factor;
  int simpl_ve_sat;
  int simpl_ve_max_iter;
  int simpl_ve_sat_max_calls;
  bool ic3_klive_bmc;
  int ic3_klive_max;
  int simpl_live_extract;
  int simpl_live_extract_max;
  int ic3_sat_approx;
  int itp_bad_window;
  int l2s_kind;
  std::string paramic3_params_list;
  bool paramic3_monotonic;
  int paramic3_monotonic_layering;
  int paramic3_monotonic_atmost;
  int parambmc_maxdepth;
  std::string paramic3_params_prob;
  double paramic3_params_prob_err;
  int paramic3_params_prob_interval;
  bool paramic3_params_monotonic_preferred;
  bool paramic3_card_adder;
  int rarity_frame_num;
  int rarity_round_num;
  int rarity_restarts;
  bool rarity_relenc_opt;
  int live_single_fairness_encoding;
  int live_extract_encoding;
  bool reduce_inv;
  int rlive_prune_dead;
  bool rlive_enlarge_shoals;
  int rlive_prove_bounded;
  bool ic3_sat_relevant;
  int rlive_reset;
  bool rlive_bdd_simplify;
  // No option names these two.
  // Ternary-simulation steps before sequential simplification widens states.
  int simpl_tsim_widen;
  // After temporal decomposition the prefix is checked by a separate bounded run.
  bool simpl_td_bmc_prefix;
};

class Options : public OptionValues {
public:
  class error : public MessageError {
  public:
    using MessageError::MessageError;
  };

  // One option: its kind, the field holding its value, its help text; an
  // integer's range; a name's test and what it names.
  struct OptElem {
    enum Kind { INT = 0, BOOL = 1, STRING = 2, DOUBLE = 3, NAME = 4 };
    int kind;
    void* value;
    const char* help;
    int min = INT_MIN;
    int max = INT_MAX;
    bool (*known)(const Options&, const std::string&) = nullptr;
    const char* noun = nullptr;

    // The value as text ("<ERR>" without a field).
    std::string get() const;
    // Stores the value read from text; `name` only serves the message and
    // `owner` answers a name's test.
    void set(const std::string& value, const std::string& name, const Options& owner);
  };

  Options();
  // A copy's table refers to the copy's own fields.
  Options(const Options& other);
  Options& operator=(const Options& other);
  ~Options() = default;

  // Sets one option from text; true, or throws error.
  bool set(const std::string& name, const std::string& value);
  // The current value as text; throws error for a name that is no option.
  std::string get(const std::string& name) const;
  // Sets the options of a list of name, value pairs ("-h" alone takes no
  // value, and is refused); returns an empty list.
  std::vector<std::string> parse(const std::vector<std::string>& args);
  // The same over argv[1..argc-1].
  std::vector<std::string> parse(int argc, const char* const* argv);
  // The header (when not empty), the algorithms, the solvers and every
  // option with its alias, help and built-in default, by name.
  void print_help(std::ostream& out, const std::string& header) const;

  // Where the engines made with these options print: the session's logger
  // (not owned; copies share it), or standard output and error without one.
  const Logger& logger() const { return logger_ ? *logger_ : Logger::standard(); }
  void set_logger(const Logger* logger) { logger_ = logger; }

  // Adds a SAT back end of the program for the engines made with these
  // options and their copies (not reachable through the C interface): the
  // -sat-solver option accepts its name and sat_factory finds it, while
  // the list of solvers keeps showing the library's own back ends only.
  // The factory is kept, not owned. A name already taken is refused (false).
  bool add_sat_solver(const std::string& name, SatSolverFactory* factory);
  // The factory of the back end named (by default the one -sat-solver
  // selects): the library's own or one added; null for an unknown name.
  SatSolverFactory* sat_factory(const std::string& name) const;
  SatSolverFactory* sat_factory() const { return sat_factory(sat_solver); }

private:
  struct NameLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
  };

  void add_opt(int& value, const char* name, const char* help);
  void add_opt(bool& value, const char* name, const char* help);
  void add_opt(std::string& value, const char* name, const char* help);
  void add_opt(double& value, const char* name, const char* help);
  void add_entry(int kind, void* value, const char* name, const char* help);
  void add_alias(const char* name, const char* alias);
  template <class T, class D>
  void declare(T& field, const D& value, const char* name, const char* alias, const char* help,
               int min = INT_MIN, int max = INT_MAX);
  void declare_name(std::string& field, const char* value, const char* name, const char* alias,
                    bool (*known)(const Options&, const std::string&), const char* noun);
  void rebind(const Options& other);

  std::vector<OptElem> table_;
  // Name to 1-based entry number; an alias maps to its option's negated number.
  std::map<const char*, int, NameLess> index_;
  const Logger* logger_ = nullptr;
  std::vector<std::pair<std::string, SatSolverFactory*>> added_solvers_;
};

} // namespace tenic3
