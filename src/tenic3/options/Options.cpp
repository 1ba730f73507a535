/*
 * Holds the program's settings as plain fields together with a table that lets them be set, read
 * and listed by name. The constructor gives each declared field its default and registers its
 * address, and an index maps names and aliases to table entries. parse feeds argument pairs to
 * set, which finds the entry and lets it convert and check the text; bad names and values are
 * reported by throwing. Because the table points into the object itself, copying has to redirect
 * these pointers. The help text is generated from the table of a freshly built set.
 */
#include "tenic3/options/Options.h"

#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tenic3 {

namespace {

bool listed(const std::string& name, const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (n.size() == name.size() && n.compare(name) == 0) return true;
  return false;
}

std::string quoted(const std::string& name) {
  return "`" + name + "'";
}

// print_help indexes this by the entry's kind, so the order must follow the kind numbers. NAME
// needs no letter because such entries are skipped there.
const char kKindLetter[] = {'N', 'B', 'S', 'D'};
constexpr int kIntMax = INT_MAX;

// The options are not needed here; the parameter gives both checks the one signature that
// declare_name stores in the entry.
bool known_algorithm(const Options&, const std::string& name) {
  return listed(name, Prover::getnames());
}

bool known_solver(const Options& options, const std::string& name) {
  // A back end the program added to these options counts too.
  return options.sat_factory(name) != nullptr;
}

// The whole text as a decimal integer within [min, max] (leading white
// space allowed, as a command line may give it).
bool parse_int(const std::string& text, int min, int max, int& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // Library calls set errno but do not clear it, so an old ERANGE would otherwise reject a good
  // number.
  errno = 0;
  const long v = std::strtol(begin, &end, 10);
  // The range is tested on the long, before the cast could lose bits. No digits at all, trailing
  // text as in "12x", and "0x10", where base 10 stops at the x, are refused, and out is then left
  // alone.
  if (end == begin || *end != '\0' || errno == ERANGE || v < min || v > max) return false;
  out = static_cast<int>(v);
  return true;
}

bool parse_double(const std::string& text, double& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  // strtod also accepts "inf" and "nan", which set no range error, so finiteness is tested
  // separately.
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
  out = v;
  return true;
}

} // namespace

// Sets the field to its default and declares it, with its alias.
template <class T, class D>
void Options::declare(T& field, const D& value, const char* name, const char* alias,
                      const char* help, int min, int max) {
  field = value;
  // The field's type, not the default's, selects the add_opt overload and thereby the entry's
  // kind. The new entry is the last in the table, so the bounds must be stored before anything
  // else is added, and the alias can be added only after the name is in the index.
  add_opt(field, name, help);
  table_.back().min = min;
  table_.back().max = max;
  if (alias != nullptr) add_alias(name, alias);
}

// The engine's and the SAT back end's names: set through the table,
// checked against their lists, and printed by the help's own lines.
void Options::declare_name(std::string& field, const char* value, const char* name,
                           const char* alias, bool (*known)(const Options&, const std::string&),
                           const char* noun) {
  // The default is stored without consulting known, so building a set does not depend on which
  // engines or back ends are registered. The help stays empty because print_help writes the text
  // for these entries itself.
  field = value;
  add_entry(OptElem::NAME, &field, name, "");
  table_.back().known = known;
  table_.back().noun = noun;
  if (alias != nullptr) add_alias(name, alias);
}

// Declaration order fixes the table positions: "-seed" becomes entry 1 and its alias "-S" is
// indexed as -1, "-a" is entry 2 without an alias, "-sat-solver" is 3 and "-s" is -3. A new option
// needs a field among the values and one declare call here; parsing, copying and help then cover
// it.
Options::Options() {
  declare(seed, 42, "-seed", "-S", "set random seed", 0, kIntMax);
  declare_name(algorithm, "ic3", "-a", nullptr, known_algorithm, "algorithm");
  declare_name(sat_solver, "minisat", "-sat-solver", "-s", known_solver, "solver");
  declare(ic3_relind, true, "-ic3-relind", "-i",
          "if B is zero, do not use relative induction in IC3");
  declare(ic3_stack, false, "-ic3-stack", "-x",
          "if B is nonzero, use a stack instead of a priority queue for managing CTIs in IC3");
  declare(verbosity, 0, "-verb", "-v", "set verbosity level");
  declare(ic3_unroll, 4, "-ic3-unroll", "-u", "unroll property for K cycles in IC3");
  declare(ic3_sat_reset, -1, "-ic3-sat-reset", "-r",
          "reset sat solver every N temporary clauses in IC3 (0: never)");
  declare(ic3_single_trans_solver, true, "-ic3-single-trans-solver", "-m",
          "use a single solver for frames in IC3");
  declare(sat_preproc, true, "-sat-preproc", "-P",
          "if nonzero, use SAT preprocessing (if supported by the backend solver)");
  declare(cnf_algo, false, "-cnf-algo", "-c",
          "select CNF conversion algorithm to use (0: advanced, 1: simple)");
  // The bounds match the six orderings in the help, so 6 is refused when the option is set and
  // does not reach the engine.
  declare(ic3_indgen_order, 1, "-ic3-indgen-order", "-O",
          "select heuristic for ordering literals according to activity when performing inductive "
          "clause generalization in IC3 (0: syntactic ordering, 1: activity-based, 2: random, 3: "
          "good lemmas full, 4: good lemmas refer-skipping only, 5: good lemmas branching only)",
          0, 5);
  declare(
      ic3_indgen_mic, false, "-ic3-indgen-mic", "-I",
      "if B is zero, use iterative algorithm instead of MIC for inductive generalization in IC3");
  // The lower bound lets -1 through as the value for never, while -2 is refused.
  declare(ic3_indgen_mic_up, -1, "-ic3-indgen-mic-up", "-X",
          "use the up algorithm in MIC-based inductive generalization for cubes larger than N (-1: "
          "never use up, 0: find only a prime implicate of init)",
          -1, kIntMax);
  declare(ic3_indgen_mic_ctg, true, "-ic3-indgen-mic-ctg", "-g",
          "if nonzero, use CTGs in MIC-based inductive generalization");
  declare(ic3_indgen_mic_down, 3, "-ic3-indgen-mic-down", "-D",
          "if nonzero, limit on the number of down failures in MIC-based inductive generalization");
  declare(ic3_indgen_mic_cubegen, false, "-ic3-indgen-mic-cubegen", nullptr,
          "if true, use cube preimage generalization in MIC");
  declare(ic3_indgen_mic_iter, false, "-ic3-indgen-mic-iter", nullptr,
          "if true, use single-round iterative algorithm to initialize MIC");
  declare(ic3_indgen_iter_single, false, "-ic3-indgen-iter-single", "-J",
          "if true, limit the iterative inductive generalization algorithm to a single round "
          "(instead of running to fixpoint)");
  declare(ic3_indgen_predict, false, "-ic3-indgen-predict", nullptr,
          "if true, use the prediction technique of DAC'24 in inductive generalization");
  declare(ic3_cubegen, true, "-ic3-cubegen", "-G",
          "if B is nonzero, use cube preimage generalization in IC3");
  declare(ic3_cubegen_maxfail, 2, "-ic3-cubegen-maxfail", nullptr,
          "max number of failures in cube preimage generalization");
  declare(ic3_cubegen_maxiter, 32, "-ic3-cubegen-maxiter", nullptr,
          "max number of iterations in cube preimage generalization");
  declare(ic3_indgen_core, true, "-ic3-indgen-core", "-C",
          "if B is nonzero, use unsat cores to generalize clauses in IC3");
  declare(bmc_mindepth, 0, "-bmc-mindepth", "-b", "starting bound for BMC-based algorithms");
  declare(maxdepth, 0, "-maxdepth", "-k", "set a bound on the search depth (0: unbounded)");
  declare(bmc_incr_unroll, true, "-bmc-incr-unroll", "-U",
          "if nonzero, use incremental unrolling in BMC");
  declare(
      bmc_non_incremental, 0, "-bmc-non-incremental", nullptr,
      "if nonzero, use non-incremental BMC calls, increasing the search depth of the given amount");
  declare(aic3_ref_bmc, true, "-aic3-ref-bmc", "-z",
          "if nonzero, use BMC for abstraction refinement in aic3");
  declare(aic3_ref_bmc_maxiter, 1, "-aic3-ref-bmc-maxiter", nullptr,
          "max number of iterations in BMC-based refinement in aic3 (0: unbounded)");
  declare(full_cex, true, "-full-cex", "-f",
          "if B is nonzero, generate complete counterexample traces");
  // The value 3 combines the techniques of 1 and 2, which makes it the upper bound.
  declare(simpl, 0, "-simpl", "-p",
          "if N is nonzero, preprocess the model with sequential simplification techniques (1: "
          "ternary simulation, 2: Van Eijk, 3: 1+2)",
          0, 3);
  declare(simpl_td, 0, "-simpl-td", "-t",
          "if nonzero, simplify model using temporal decomposition up to depth N");
  // These two get a value but no table entry, so they cannot be set or read by name and do not
  // appear in the help. Code holding the set can still change them, and copies carry them along
  // with the other values.
  simpl_tsim_widen = 200;
  simpl_td_bmc_prefix = true;
  declare(simpl_td_min, 0, "-simpl-td-min", "-d",
          "if nonzero, apply temporal decomposition of N steps even when no simplifications are "
          "detected");
  declare(simpl_td_factor, 100, "-simpl-td-factor", "-F",
          "reduction factor (in percentage) on number of latches to keep the result of temporal "
          "decomposition");
  declare(simpl_ve_sat, 0, "-simpl-ve-sat", nullptr,
          "if nonzero, use SAT sweeping for detecting equivalent latches in Van Eijk's algorithm "
          "(1: approx, 2: complete)",
          0, 2);
  declare(simpl_ve_max_iter, 20, "-simpl-ve-max-iter", nullptr,
          "if nonzero, max number of iterations before aborting Van Eijk's algorithm (1: approx, "
          "2: complete)");
  declare(simpl_ve_sat_max_calls, 1000, "-simpl-ve-sat-max-calls", nullptr,
          "if nonzero, max number of SAT calls in Van Eijk's algorithm");
  declare(ic3_klive_bmc, true, "-ic3-klive-bmc", "-L",
          "if nonzero, complement K-liveness with BMC for detecting violated liveness properties "
          "with ic3");
  declare(ic3_klive_max, 0, "-ic3-klive-max", nullptr,
          "if nonzero, set an upper bound to K-liveness");
  declare(simpl_live_extract, 0, "-simpl-live-extract", "-e",
          "extract additional liveness stabilizing constraints in preprocessing (0: disabled, "
          "otherwise effort level)");
  declare(simpl_live_extract_max, 0, "-simpl-live-extract-max", "-E",
          "max number of candidates to consider for liveness constraint extraction (0: unbounded)");
  declare(ic3_sat_approx, 0, "-ic3-sat-approx", "-A",
          "limit on the number of decisions in approximated sat checks for IC3 (0: unlimited, < 0: "
          "dynamic limit based on mean + 2*stddev, with at least -N decisions)");
  declare(itp_bad_window, 3, "-itp-bad-window", "-B",
          "size of the bad window in itp (0: unlimited)");
  declare(l2s_kind, 0, "-l2s-kind", nullptr, "encoding to use for l2s (between 0 and 2)", 0, 2);
  // A text option may be empty, and set accepts an empty argument for it, unlike for the numeric
  // kinds.
  declare(paramic3_params_list, "", "-paramic3-params-list", nullptr,
          "space-separated list of parameters for the paramic3 algorithm");
  declare(paramic3_monotonic, false, "-paramic3-monotonic", nullptr,
          "if nonzero, use monotonicity assumption for parameter synthesis");
  declare(paramic3_monotonic_layering, 0, "-paramic3-monotonic-layering", nullptr,
          "if nonzero, use cardinality constraints to explore parameter regions in a layers of "
          "increasing cardinalities (1: full, 2: approximate)",
          0, 2);
  declare(paramic3_monotonic_atmost, -1, "-paramic3-monotonic-atmost", nullptr,
          "if >= 0, set a constraint on the number of parameters that can be assigned to false in "
          "counterexample traces (requires the monotonicity assumption)",
          -1, kIntMax);
  declare(parambmc_maxdepth, 0, "-parambmc-maxdepth", nullptr,
          "set a bound on the search depth for parambmc (0: unbounded)");
  declare(paramic3_params_prob, "", "-paramic3-params-prob", nullptr,
          "set probabilities for the parameters");
  // The one option here of the floating-point kind. Its text goes through parse_double, which
  // takes no bounds.
  declare(paramic3_params_prob_err, 0.0, "-paramic3-params-prob-err", nullptr,
          "bound on the probability error (0: no bound)");
  declare(paramic3_params_prob_interval, 1000, "-paramic3-params-prob-interval", nullptr,
          "interval (in # of cutsets) for intermediate probability estimation (0: disabled)");
  declare(paramic3_params_monotonic_preferred, true, "-paramic3-params-monotonic-preferred",
          nullptr, "prefer parameters with positive phase for branching in the SAT solver");
  declare(
      paramic3_card_adder, false, "-paramic3-card-adder", nullptr,
      "use a binary adder instead of a sorting network for cardinality constraints in paramic3");
  declare(rarity_frame_num, 20, "-rarity-frame-num", nullptr,
          "Specifies the number of frames to simulate.");
  declare(rarity_round_num, 0, "-rarity-round-num", nullptr,
          "Specifies the number of rarity simulation rounds. Value 0, means infinite.");
  declare(rarity_restarts, 0, "-rarity-restarts", nullptr,
          "Number of simulation rounds before a restart. The max simulation depth is equal to A*N, "
          "where A=rarity_frame_num.");
  declare(rarity_relenc_opt, false, "-rarity-relenc-opt", nullptr,
          "Enables a special recoding to possibly oprtimize the simulation if the AIG model is the "
          "result of a relational encoding.");
  declare(live_single_fairness_encoding, 0, "-live-single-fairness-encoding", nullptr,
          "Encoding to use to combine multiple fairness conditions into a single one. Possible "
          "values: 0 = use the circuit from Tip, 1 = use the circuit from Tessel, 2 = like 1, but "
          "force a fixed order for recording the fairness conditions.",
          0, 2);
  declare(live_extract_encoding, 0, "-live-extract-encoding", nullptr,
          "Encoding to use for stabilising constraints. Possible values: 0 = single fairness with "
          "monitor (from Tip), 1 = single fairness with implication (from the k-liveness paper), 2 "
          "= multi fairness with implication.",
          0, 2);
  declare(reduce_inv, false, "-reduce-inv", nullptr,
          "if B is nonzero, try reducing the size of the inductive invariant for verified safety "
          "properties");
  declare(rlive_prune_dead, 1, "-rlive-prune-dead", nullptr,
          "enable dead-states pruning in rlive (0: disabled, otherwise effort level)");
  declare(rlive_enlarge_shoals, true, "-rlive-enlarge-shoals", nullptr,
          "if B is nonzero, try enlarging rlive shoals using invariant reduction");
  declare(rlive_prove_bounded, 0, "-rlive-prove-bounded", nullptr,
          "if I > 0, use bounded model checking up to the given bound to quickly find successors "
          "in rlive extension queries");
  declare(ic3_sat_relevant, false, "-ic3-sat-relevant", nullptr,
          "if B is nonzero, use COI to set decision vars in sat queries");
  declare(rlive_reset, 0, "-rlive-reset", nullptr,
          "if I > 0, reset the rlive solvers every I shoals");
  declare(rlive_bdd_simplify, false, "-rlive-bdd-simplify", nullptr,
          "if B is nonzero, simplify shoals with BDDs when resetting rlive");
}

// The copied table still points at the other set's fields until rebind runs. Without that step,
// setting an option on the copy would change the original, and would write to dead memory once the
// original is gone. The factories of added solvers are shared between the copies, not duplicated.
Options::Options(const Options& other)
    : OptionValues(other), table_(other.table_), index_(other.index_), logger_(other.logger_),
      added_solvers_(other.added_solvers_) {
  rebind(other);
}

Options& Options::operator=(const Options& other) {
  if (this != &other) {
    OptionValues::operator=(other);
    table_ = other.table_;
    index_ = other.index_;
    logger_ = other.logger_;
    added_solvers_ = other.added_solvers_;
    // This has to follow the copy of the table, since it converts addresses inside other into
    // addresses inside this set.
    rebind(other);
  }
  return *this;
}

// Points the copied entries at this set's fields: the same offsets within
// the values as in `other`.
void Options::rebind(const Options& other) {
  const char* from = reinterpret_cast<const char*>(static_cast<const OptionValues*>(&other));
  char* to = reinterpret_cast<char*>(static_cast<OptionValues*>(this));
  for (OptElem& e : table_)
    if (e.value != nullptr) e.value = to + (static_cast<const char*>(e.value) - from);
}

void Options::add_entry(int kind, void* value, const char* name, const char* help) {
  table_.push_back(OptElem{kind, value, help});
  // The number is the position plus one, taken after the insertion. Starting at 1 leaves the sign
  // free to mark aliases, which 0 could not carry. The index keeps the name's pointer, not a copy
  // of its text, so a name must outlive this set and its copies, as a string literal does.
  index_[name] = static_cast<int>(table_.size());
}

void Options::add_opt(int& value, const char* name, const char* help) {
  add_entry(OptElem::INT, &value, name, help);
}

void Options::add_opt(bool& value, const char* name, const char* help) {
  add_entry(OptElem::BOOL, &value, name, help);
}

void Options::add_opt(std::string& value, const char* name, const char* help) {
  add_entry(OptElem::STRING, &value, name, help);
}

void Options::add_opt(double& value, const char* name, const char* help) {
  add_entry(OptElem::DOUBLE, &value, name, help);
}

void Options::add_alias(const char* name, const char* alias) {
  // The name must already be declared, as at throws otherwise, and must be a main name: negating
  // an alias's number would give a positive one, which print_help takes for a main name.
  index_[alias] = -index_.at(name);
}

std::string Options::OptElem::get() const {
  if (value == nullptr) return "<ERR>";
  // A stream prints a double with six significant digits by default, so 0.1234567 reads back as
  // 0.123457.
  std::ostringstream out;
  switch (kind) {
  case INT:
    out << *static_cast<const int*>(value);
    break;
  case BOOL:
    out << (*static_cast<const bool*>(value) ? "1" : "0");
    break;
  case STRING:
  case NAME:
    out << *static_cast<const std::string*>(value);
    break;
  case DOUBLE:
    out << *static_cast<const double*>(value);
    break;
  default:
    return "<ERR>";
  }
  return out.str();
}

void Options::OptElem::set(const std::string& text, const std::string& name, const Options& owner) {
  if (value == nullptr) return;
  if (kind == STRING || kind == NAME) {
    *static_cast<std::string*>(value) = text;
    // The owner is passed along because the accepted solver names include those added to that
    // particular set.
    if (kind == NAME && !known(owner, text))
      throw error("unknown " + std::string(noun) + " " + quoted(text));
    return;
  }
  // parse passes an empty value when the last option has none, and this gives that case its own
  // message instead of complaining about an invalid value.
  if (text.empty()) throw error("missing argument for option " + name);
  int number = 0;
  double real = 0;
  // The number is parsed into a local first, so a refused value leaves the field unchanged.
  // Switches are read as integers too: "0" is false, a nonzero number within the bounds is true,
  // and a word such as "true" is refused.
  const bool ok = kind == DOUBLE ? parse_double(text, real) : parse_int(text, min, max, number);
  if (!ok) throw error("invalid value " + quoted(text) + " for option " + name);
  switch (kind) {
  case INT:
    *static_cast<int*>(value) = number;
    break;
  case BOOL:
    *static_cast<bool*>(value) = number != 0;
    break;
  case DOUBLE:
    *static_cast<double*>(value) = real;
    break;
  default:
    break;
  }
}

bool Options::set(const std::string& name, const std::string& value) {
  auto it = index_.find(name.c_str());
  if (it == index_.end()) throw error("unknown option " + quoted(name));
  // The sign only marks an alias, so "-s" with -3 and "-sat-solver" with 3 both lead to table
  // position 2. The name is passed as the caller wrote it, so that a message shows the spelling
  // used.
  table_[static_cast<std::size_t>(std::abs(it->second) - 1)].set(value, name, *this);
  return true;
}

// Returns false for a null factory and for a name that already resolves, whether registered
// globally or added here. A solver has to be added before its name is chosen with "-sat-solver",
// since the name is checked at the moment it is set. The set keeps only the pointer.
bool Options::add_sat_solver(const std::string& name, SatSolverFactory* factory) {
  if (!factory || sat_factory(name)) return false;
  added_solvers_.emplace_back(name, factory);
  return true;
}

SatSolverFactory* Options::sat_factory(const std::string& name) const {
  // The global registry is asked first, so a factory registered there takes precedence over one
  // added to this set under the same name.
  if (SatSolverFactory* own = SatSolverFactory::get(name)) return own;
  for (const auto& [added, factory] : added_solvers_)
    if (name == added) return factory;
  return nullptr;
}

std::string Options::get(const std::string& name) const {
  auto it = index_.find(name.c_str());
  if (it == index_.end()) throw error("unknown option " + quoted(name));
  return table_[static_cast<std::size_t>(std::abs(it->second) - 1)].get();
}

std::vector<std::string> Options::parse(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size();) {
    if (args[i] == "-h") {
      set(args[i], "");
      ++i;
      continue;
    }
    // The argument after an option is its value whatever it looks like, which is what lets "-1" be
    // given as a number. For "-verb 2 -seed" the verbosity becomes 2, then the seed gets an empty
    // value and set throws; options handled before the throw keep their new values.
    const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
    set(args[i], value);
    i += 2;
  }
  return {};
}

std::vector<std::string> Options::parse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  // The first element is the program's name and is skipped, so an argc of 0 or 1 gives an empty
  // list and changes nothing.
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  return parse(args);
}

void Options::print_help(std::ostream& out, const std::string& header) const {
  if (!header.empty()) out << header << "\n";
  out << "  -a ALGORITHM : select algorithm to use. "
      << "Available algorithms:\n";
  for (const std::string& name : Prover::getnames())
    out << std::string(18, ' ') << name << "\n";
  out << "  -sat-solver SOLVER, -s SOLVER : select SAT solver to use. "
      << "Available solvers:\n";
  for (const std::string& name : SatSolverFactory::getnames())
    out << std::string(15, ' ') << name << "\n";

  // The built-in defaults, whatever this set holds.
  const Options defaults;
  // Turns the index round, from an entry's number to its alias, so that both spellings can share
  // one line. With several aliases for an entry, the last one visited is shown.
  std::map<int, const char*> alias_of;
  for (const auto& [name, number] : defaults.index_)
    if (number < 0) alias_of[-number] = name;
  for (const auto& [name, number] : defaults.index_) {
    // Negative numbers are aliases, printed along with their main name. The named choices skipped
    // below were already written above with their lists.
    if (number < 0) continue;
    const OptElem& e = defaults.table_[static_cast<std::size_t>(number - 1)];
    if (e.kind == OptElem::NAME) continue;
    const char kind = kKindLetter[e.kind];
    // The first declared option gives "-seed N, -S N : set random seed [default: 42]".
    out << "  " << name << " " << kind;
    auto alias = alias_of.find(number);
    if (alias != alias_of.end()) out << ", " << alias->second << " " << kind;
    out << " : " << e.help << " [default: " << e.get() << "]\n";
  }
  out.flush();
}

} // namespace tenic3
