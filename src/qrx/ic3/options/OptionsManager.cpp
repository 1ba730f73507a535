// The engine's options: the table of sections, keys, defaults and help
// texts, values stored by level and re-applied to the option records at
// each update, and the five solver configurations derived from the model's
// theories and the use of each solver.
#include "qrx/ic3/options/OptionsManager.h"

#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/env/Environment.h"

#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <iterator>
#include <sstream>
#include <utility>

namespace qrx::ic3 {

namespace {

// Tested as one mask, 0x114: a single common bit is enough to keep EUF. Features 0x10 keep it,
// features 0x8 do not.
constexpr unsigned kEufBits = 0x4 | 0x10 | 0x100; // uf, arr, na keep EUF on
constexpr unsigned kArrBit = 0x10;

} // namespace

// Each row gives a key, the type the parser checks, the help text and the address of the field
// that receives the value. Defaults are not in the row: they are the field's initialiser in the
// option record, which stays until a value is given. The addresses point into this very manager,
// so a table must never be handed to another one.
OptionsManager::Section OptionsManager::ic3core_section() {
  // The solver names come from the factory, so the help follows what is really available. They are
  // read when the table is built; the accepted value is checked against the factory again in
  // update_ic3_options.
  std::string solver_help = "SAT or SMT solver to use. Available solvers:";
  for (const std::string& n : IC3SolverFactory::get_names())
    solver_help += " " + n;
  solver_help += ".";
  IC3CoreOptions& c = ic3core;
  return {"ic3core",
          "\nCore IC3 options (section [ic3core]):",
          {
              {"solver", OPT_STR, solver_help, &c.solver},
              {"use_relind", OPT_BOOL, "Use relative induction.", &c.use_relind},
              {"try_norelind", OPT_BOOL,
               "When blocking a bad cube, try without relative induction first.", &c.try_norelind},
              {"short_cex", OPT_BOOL, "Always produce shortest counterexamples.", &c.short_cex},
              {"use_ctg", OPT_BOOL, "Use CTGs in cube generalization.", &c.use_ctg},
              {"genmodel_maxfail", OPT_UINT, "Max number of failures in model generalization.",
               &c.genmodel_maxfail},
              {"genmodel_maxiter", OPT_UINT, "Max number of iterations in model generalization.",
               &c.genmodel_maxiter},
              {"genmodel_dr", OPT_BOOL,
               "If true, use dual-rail for CTI generalization even if the transition relation is "
               "functional.",
               &c.genmodel_dr},
              {"solve_approx_limit", OPT_UINT,
               "Max number of decisions in approximated sat checks (0: always use precise sat "
               "checks).",
               &c.solve_approx_limit},
              {"max_frames", OPT_UINT,
               "Max number of frames, after reaching which the search is aborted. (0: never abort)",
               &c.max_frames},
              {"indgen_down_maxfail", OPT_UINT,
               "Max number of consecutive failures of down in inductive generalization (0: "
               "unlimited).",
               &c.indgen_down_maxfail},
              {"indgen_maxiter", OPT_UINT,
               "Max number of rounds in iterative inductive generalization (0: unlimited).",
               &c.indgen_maxiter},
              {"debug_check_witness", OPT_BOOL, "If true, check correctness of produced witness.",
               &c.debug_check_witness},
              {"reduce_inv", OPT_UINT, "If true, try to reduce the size of inductive invariants.",
               &c.reduce_inv},
          }};
}

// The rows reach into the nested preimage and generalizer records, but the user sees one flat
// section. The parser accepts any non-negative preimage_diseq_mode; the limit of 2 is enforced in
// update_ic3_options, and a new mode has to raise it there as well.
OptionsManager::Section OptionsManager::ic3smt_section() {
  SmtPreimageOptions& pre = ic3smt.preimage;
  return {
      "ic3smt",
      "\nSMT-IC3 options (section [ic3smt]):",
      {
          {"cube_semsub", OPT_BOOL, "Use semantic subsumption for cubes.", &ic3smt.cube_semsub},
          {"preimage_use_qelim", OPT_BOOL, "Use quantifier elimination for SMT preimage.",
           &pre.preimage_use_qelim},
          {"preimage_split_eq", OPT_BOOL, "Split equalities in SMT preimage.",
           &pre.preimage_split_eq},
          {"preimage_diseq_mode", OPT_UINT,
           "How to handle disequalities in SMT preimage. Possible values are:\n- 0 : split "
           "disequalities (a != b) into (a < b) | (a > b)\n- 1 : instantiate variables to "
           "eliminate in disequalities\n- 2 : ignore disequalities (might produce spurious cex).",
           &pre.preimage_diseq_mode},
          {"preimage_qelim_maxpivots", OPT_UINT, "Max number of pivots in SMT preimage.",
           &pre.preimage_qelim_maxpivots},
          {"preimage_use_vts", OPT_BOOL,
           "Use model-based virtual term substitution algorithm for quantifier elimination in "
           "SMT preimage.",
           &pre.preimage_use_vts},
          {"cubegen_use_itp", OPT_BOOL, "Use interpolants for SMT cube generalization.",
           &ic3smt.generalizer.cubegen_use_itp},
      }};
}

// Most rows that steer the refiner write into the nested refiner record, the others into ic3ipa
// itself. As with the disequality mode, the upper limit of refinement_mode is not known to the
// parser and is kept in update_ic3_options.
OptionsManager::Section OptionsManager::ic3ipa_section() {
  AbsRefinerOptions& ref = ic3ipa.refiner;
  return {
      "ic3ipa",
      "\nIC3-IPA options (section [ic3ipa]):",
      {
          {"add_initial_reset", OPT_BOOL, "Preprocess model by adding initial reset state.",
           &ic3ipa.add_initial_reset},
          {"make_simple_property", OPT_BOOL,
           "Preprocess model by replacing the property with a single state var.",
           &ic3ipa.make_simple_property},
          {"refine_consider_trace", OPT_BOOL,
           "Consider the trace found by IC3 when doing abstraction refinement.",
           &ref.refine_consider_trace},
          {"refine_minimize_preds", OPT_BOOL,
           "Minimize number of predicates during abstraction refinement.",
           &ref.refine_minimize_preds},
          {"max_init_preds", OPT_UINT, "Max number of predicates to add initially.",
           &ref.max_init_preds},
          {"refine_minimize_preds_maxiter", OPT_UINT,
           "Max number of iterations in predicate minimization.",
           &ref.refine_minimize_preds_maxiter},
          {"refine_minimize_preds_maxfail", OPT_UINT,
           "Max number of failures in predicate minimization.", &ref.refine_minimize_preds_maxfail},
          {"refinement_mode", OPT_UINT,
           "Refinement mode. Possible values are:\n- 0 : monolithic\n- 1 : incremental "
           "forward\n- 2 : incremental backward.",
           &ref.refinement_mode},
          {"keep_unrolling", OPT_BOOL,
           "With refinement mode 0 on safety properties, keep the unrolled transition steps in the "
           "refiner's solver from one refinement to the next, with the cubes of the longest "
           "prefix the trace shares with the last one, and assert only the rest of the trace "
           "anew. Off: every refinement unrolls the path in a fresh solver.",
           &ref.keep_unrolling},
          {"abstract_bool_vars", OPT_BOOL, "Abstract boolean state vars.",
           &ic3ipa.abstract_bool_vars},
          {"abstract_cex", OPT_BOOL, "If true, return an abstract counterexample trace.",
           &ic3ipa.abstract_cex},
          {"max_frame_queries", OPT_UINT,
           "Maximal number of main-solver queries the search spends at one frame (0: no "
           "bound); when it is reached the proof ends without an answer.",
           &ic3ipa.max_frame_queries},
          {"keep_steps", OPT_BOOL,
           "Answer a blocking query from the step (a state and its successor) of an earlier "
           "query's model while it still meets the query, without the solver (safety "
           "properties). Off: every blocking query goes to the solver.",
           &ic3ipa.keep_steps},
      }};
}

// param_monotonic_atmost is declared unsigned although its field starts at -1: a given value is 0
// or more, so -1 can only mean that none was given. The record's param_use_fmelim has no row here
// and thus cannot be set by a key.
OptionsManager::Section OptionsManager::ic3param_section() {
  ParamRegionOptions& reg = ic3param.region;
  return {
      "ic3param",
      "\nIC3-Param options (section [ic3param]):",
      {
          {"param_blk_ptrace", OPT_BOOL,
           "If true, use also full cex traces for blocking bad parameter regions.",
           &ic3param.param_blk_ptrace},
          {"param_blk_preg_qflush", OPT_BOOL,
           "If true, flush the proof obligation queue when blocking a bad parameter region.",
           &ic3param.param_blk_preg_qflush},
          {"param_blktrace_maxlen", OPT_UINT,
           "Max length of cex trace when blocking a bad parameter region.",
           &reg.param_blktrace_maxlen},
          {"param_blktrace_maxpiv", OPT_UINT,
           "Max number of pivot operations when blocking a bad trace.", &reg.param_blktrace_maxpiv},
          {"param_max_regions", OPT_UINT,
           "Maximal number of bad parameter regions one proof blocks (0: no bound); when it "
           "is reached the synthesis ends without an answer.",
           &reg.param_max_regions},
          {"param_minreg", OPT_BOOL, "If true, minimize the final parameter region.",
           &reg.param_minreg},
          {"param_monotonic", OPT_BOOL, "If true, assume monotonicity of parameters.",
           &reg.param_monotonic},
          {"param_monotonic_layering", OPT_BOOL, "Use layering algorithm for monotonic parameters.",
           &reg.param_monotonic_layering},
          {"param_monotonic_atmost", OPT_UINT,
           "Set upper bound to the number of falsified parameters in monotonic mode.",
           &reg.param_monotonic_atmost},
      }};
}

// max_init_preds is also a key of ic3ipa. The two do not clash, because each section has its own
// parser and each row its own field: setting ctigar.max_init_preds leaves ic3ipa.max_init_preds as
// it was.
OptionsManager::Section OptionsManager::ctigar_section() {
  return {"ctigar",
          "\nCTIGAR options (section [ctigar]):",
          {
              {"refine_caf_threshold", OPT_UINT,
               "Number of consecution abstraction failures before triggering a refinement.",
               &ctigar.refine_caf_threshold},
              {"refine_add_extra_preds", OPT_BOOL,
               "Extract additional predicates during refinement.", &ctigar.refine_add_extra_preds},
              {"use_lifting", OPT_BOOL, "If false, disable cube lifting.", &ctigar.use_lifting},
              {"lift_by_evaluation", OPT_BOOL,
               "Lift concrete states by evaluating the transition relation under their values, "
               "asking the solver only when the values decide nothing.",
               &ctigar.lift_by_evaluation},
              {"keep_liftings", OPT_BOOL,
               "Keep the abstract cube of each successful lifting, by the state, the inputs and "
               "the target, for the same obligations after a refinement.",
               &ctigar.keep_liftings},
              {"witness_blocked_checks", OPT_BOOL,
               "Answer whether an obligation is blocked from the concrete state it was lifted "
               "from, when that state meets every clause of the frames.",
               &ctigar.witness_blocked_checks},
              {"reuse_predecessors", OPT_BOOL,
               "Answer a blocking query of an obligation with the last predecessor the solver "
               "gave its cube, when that step still meets the query.",
               &ctigar.reuse_predecessors},
              {"reuse_reached_paths", OPT_BOOL,
               "Keep the paths from the initial states that a refined counterexample shows, and "
               "take an obligation whose cube such a path reaches as one at level 0.",
               &ctigar.reuse_reached_paths},
              {"push_inductive_sets", OPT_BOOL,
               "Keep a set of frame clauses that imply themselves at the next state and move "
               "them up at each propagation without a query.",
               &ctigar.push_inductive_sets},
              {"max_init_preds", OPT_UINT, "Max number of additional predicates to add initially.",
               &ctigar.max_init_preds},
              {"refine_max_steps", OPT_UINT,
               "Max number of steps to refine in a counterexample trace (0: unbounded).",
               &ctigar.refine_max_steps},
          }};
}

OptionsManager::Section OptionsManager::horn_section() {
  return {"horn",
          "\nHorn Clauses options (section [horn]):",
          {
              {"optimization_level", OPT_UINT,
               "Optimization level when converting from horn clauses.", &horn.optimization_level},
          }};
}

// The two kzeno_increment rows are the only OPT_INT ones of the whole table, since their negative
// values have a meaning and both default to -1. A mode above 4 passes the parser and is refused in
// update_ic3_options, which treats this row apart from all others. kzeno_bmc_loop_time has no key.
OptionsManager::Section OptionsManager::live_section() {
  return {
      "live",
      "\nLiveness options (section [live]):",
      {
          {"mode", OPT_UINT,
           "Liveness mode. Possible values are:\n- 0 : no liveness support\n- 1 : (abstract) "
           "l2s\n- 2 : k-liveness\n- 3 : k-zeno\n- 4 : rlive.",
           &live.mode},
          {"l2s_use_ranking", OPT_BOOL, "Use ranking functions in l2s.", &live.l2s_use_ranking},
          {"l2s_use_klive", OPT_BOOL, "Use k-liveness in l2s.", &live.l2s_use_klive},
          {"l2s_max_unroll", OPT_UINT, "Max unrolling for prefix refinement in l2s.",
           &live.l2s_max_unroll},
          {"l2s_max_lassos", OPT_UINT,
           "Max number of simple lassos to enumerate in l2s refinement.", &live.l2s_max_lassos},
          {"l2s_eager_refine", OPT_BOOL, "Use eager refinement in l2s.", &live.l2s_eager_refine},
          {"l2s_refine_ranktemplates", OPT_BOOL, "Use ranking templates in l2s refinement.",
           &live.l2s_refine_ranktemplates},
          {"l2s_use_bmc", OPT_BOOL, "Use BMC for falsification in l2s.", &live.l2s_use_bmc},
          {"refine_bmc_max_k", OPT_UINT,
           "Depth up to which BMC searches a lasso when a liveness refinement learns nothing "
           "(0: no bound; a positive bmc.max_k takes its place); reaching it aborts the search.",
           &live.refine_bmc_max_k},
          {"klive_use_bmc", OPT_BOOL, "Use BMC for falisification in klive/kzeno.",
           &live.klive_use_bmc},
          {"klive_min_k", OPT_UINT, "Minimum value of K for k-liveness.", &live.klive_min_k},
          {"klive_max_k", OPT_UINT,
           "Maximum value of K for k-liveness, after reaching which the search is aborted (0: "
           "never abort).",
           &live.klive_max_k},
          {"kzeno_increment", OPT_INT,
           "Increment mode for k-zeno algorithm (positive: fixed amount; zero: cex-based; "
           "negative: cex-based with offset).",
           &live.kzeno_increment},
          {"kzeno_increment_frequency", OPT_INT,
           "Frequency of time bound increments for k-zeno algorithm (negative: never "
           "increment; zero: always-increment; positive N: increment every N kliveness "
           "increments).",
           &live.kzeno_increment_frequency},
          {"klive_use_counter", OPT_BOOL,
           "If true, use an integer counter instead of an absorbing circuit for counting live "
           "signal violations.",
           &live.klive_use_counter},
          {"rlive_prune_dead", OPT_BOOL,
           "Prune dead reached states via a side abstract-reachability solver in rlive.",
           &live.rlive_prune_dead},
          {"rlive_enlarge_shoals", OPT_BOOL, "Enable shoal enlargement in rlive.",
           &live.rlive_enlarge_shoals},
      }};
}

// max_k here and in the kind section are separate limits with separate fields; a value for one
// says nothing about the other.
OptionsManager::Section OptionsManager::bmc_section() {
  return {"bmc",
          "\nBMC options (section [bmc]):",
          {
              {"max_k", OPT_UINT,
               "Maximum value of K, after reaching which the search is aborted (0: never abort).",
               &bmc.max_k},
              {"use_kliveness", OPT_BOOL, "Use k-liveness.", &bmc.use_kliveness},
              {"incremental", OPT_BOOL, "Do incremental BMC.", &bmc.incremental},
          }};
}

OptionsManager::Section OptionsManager::kind_section() {
  return {"kind",
          "\nK-induction options (section [kind]):",
          {
              {"max_k", OPT_UINT,
               "Maximum value of K, after reaching which the search is aborted (0: never abort).",
               &kind.max_k},
              {"use_abstraction", OPT_BOOL, "Use implicit abstraction.", &kind.use_abstraction},
          }};
}

// refine_add_initial_axioms is a set of bits: 1 + 2 + 4 + 8 = 15 selects the first four kinds of
// multiplication axioms, and the default 8191 is the sum of all thirteen values from 1 to 4096.
// The lower limit of 1 for the two initial precisions cannot be expressed by OPT_UINT, which lets
// 0 through, so it is checked in update_ic3_options.
OptionsManager::Section OptionsManager::linearization_section() {
  LinearizationOptions& lin = linearization;
  return {
      "linearization",
      "\nLinearization options (section [linearization]):",
      {
          {"refine_mode", OPT_UINT,
           "Linearization abstraction refinement mode. Possible values are:\n- 0 : use BMC "
           "unrolling for the length of the current abstract trace.\n- 1 : use also the current "
           "abstract trace.",
           &lin.refine_mode},
          {"refine_add_initial_axioms", OPT_UINT,
           "Options for adding different kind of initial axioms (simple properties about the "
           "functions). INT should be a bitwise-or of the following values:\n- 0 : no initial "
           "axioms\n- 1 : multiplication commutative axioms\n- 2 : multiplication sign "
           "axioms\n- 4 : multiplication zero axioms\n- 8 : multiplication neutral axioms\n- "
           "16 : multiplication proportionality axiomx\n- 32 : exp lower bound axioms\n- 64 : "
           "exp zero axioms\n- 128 : sin bound axioms\n- 256 : sin zero axioms\n- 512 : sin "
           "symmetry axioms\n- 1024 : sin phase axioms\n- 2048 : sin pi axioms\n- 4096 : sin "
           "significant values axioms\n",
           &lin.refine_add_initial_axioms},
          {"refine_monotone", OPT_BOOL, "Use Monotonicity Lemmas in the refinement",
           &lin.refine_monotone},
          {"refine_tangent", OPT_BOOL, "Use Tangent Lemma in the refinemnt", &lin.refine_tangent},
          {"refine_tangent_triple", OPT_BOOL,
           "Also instantiate tangent lemmas for the abstract multiplication value given by the "
           "solver. Works with refine_tangent=true",
           &lin.refine_tangent_triple},
          {"refine_tangent_rounding", OPT_BOOL,
           "Use rounding with floor and ceiling when instantiating tangent lemmas. Works with "
           "refine_tangent=true",
           &lin.refine_tangent_rounding},
          {"refine_tangent_frontier", OPT_BOOL,
           "Maintain tangent frontier for each multiplication and instantiate more tangent "
           "lemmas when the spurious point is outside the frontier. Works with "
           "refine_tangent=true",
           &lin.refine_tangent_frontier},
          {"refine_secant", OPT_BOOL, "Use Secant Lemma in the refinemnt", &lin.refine_secant},
          {"refine_preprocess_bounds", OPT_BOOL,
           "Instantiate tangent lemmas upfront for the simple bounds present in the refinement "
           "formula",
           &lin.refine_preprocess_bounds},
          {"refine_sat_strategy", OPT_BOOL, "Try to find model along the multiplication lines",
           &lin.refine_sat_strategy},
          {"refine_sat_strategy_reduced_assignment", OPT_BOOL,
           "Use reduced boolean assignment with refine_sat_strategy",
           &lin.refine_sat_strategy_reduced_assignment},
          {"refine_reduced_assignment", OPT_BOOL,
           "Perform refinement for terms that appear in reduced boolean assignment",
           &lin.refine_reduced_assignment},
          {"refine_axioms_unsatcore", OPT_BOOL, "Extract unsat core of the instantiated lemmas",
           &lin.refine_axioms_unsatcore},
          {"refine_reduce_axioms", OPT_BOOL,
           "Try reducing axioms before adding to the transition system", &lin.refine_reduce_axioms},
          {"refine_reuse_axioms", OPT_BOOL, "Reuse axioms learned in previous refinements",
           &lin.refine_reuse_axioms},
          {"refine_rational_approx", OPT_UINT,
           "Use rational approximation for refinement points. Setting the value to zero "
           "disables the option, whereas larger positive value increases the precision of the "
           "approximation.",
           &lin.refine_rational_approx},
          {"refine_trig_initial_precision", OPT_UINT,
           "Initial Precision for the taylor series used for the refinement of the sin, (cos "
           "and tan) function(s). Choose the value strictly bigger than zero -- higher value "
           "mean higher precision.",
           &lin.refine_trig_initial_precision},
          {"refine_exp_initial_precision", OPT_UINT,
           "Initial Precision for the taylor series used for the refinement of the exp "
           "function. Choose the value strictly bigger than zero -- higher value mean higher "
           "precision.",
           &lin.refine_exp_initial_precision},
          {"refine_max_iterations", OPT_UINT,
           "Maximal number of solver rounds of one refinement check (0: no bound); when it is "
           "reached the proof ends without an answer.",
           &lin.refine_max_iterations},
          {"refine_point_bits", OPT_UINT,
           "Fraction bits of the points of tangent and secant lemmas: an argument value with a "
           "longer denominator is truncated toward zero to this many bits (0: the exact value).",
           &lin.refine_point_bits},
          {"refine_max_number_bits", OPT_UINT,
           "Maximal size in bits of a model value read by the refinement (numerator and "
           "denominator; 0: no bound); when it is passed the proof ends without an answer.",
           &lin.refine_max_number_bits},
          {"refine_max_lemmas", OPT_UINT,
           "Maximal number of lemmas of one refinement check (0: no bound); when it is passed "
           "the proof ends without an answer.",
           &lin.refine_max_lemmas},
      }};
}

// The order here is the order in which update_ic3_options applies and checks the sections and in
// which print_help shows them. A new section needs only its builder and an entry here, as the
// parsers are created from this table.
void OptionsManager::build_sections() {
  sections_ = {ic3core_section(), ic3smt_section(),       ic3ipa_section(), ic3param_section(),
               ctigar_section(),  horn_section(),         live_section(),   bmc_section(),
               kind_section(),    linearization_section()};
}

// The table has to exist first, because the parsers are made from it and apply_text walks it. The
// constructor calls apply_text and not load: load creates a trial manager, whose constructor would
// then load again without end.
OptionsManager::OptionsManager() {
  build_sections();
  for (const Section& s : sections_)
    parsers_[s.name] = std::make_unique<OptionParser>(BOOL_STYLE_EXPLICIT, false);
  // configs_ and config_names_ are both indexed by QuorixMode, so these names must stay in the
  // order of its enumerators, from SOLVER to IC3SOLVER.
  for (const char* name :
       {"quorix-solver", "quorix-qelim", "quorix-itp", "quorix-itpgen", "quorix-ic3solver"}) {
    configs_.push_back(std::make_unique<Configuration>());
    config_names_.push_back(name);
  }
  std::istringstream empty;
  apply_text(empty);
  // Set after apply_text, so that a new manager starts from 1000 whatever that pass stored.
  qopts_.reset_frequency = 1000;
}

OptionsManager::~OptionsManager() = default;

// The section must be one of the table: for another name the lookup would create a null entry,
// which is dereferenced at once. The insertion into registered_sections_ succeeds only the first
// time, so the rows are added once however often a value is parsed.
OptionParser& OptionsManager::registered_parser(const char* section) {
  // A section's options are registered when a value is first parsed into
  // them or the help is printed: a parser without them holds no value, as
  // a registered one given none.
  OptionParser& p = *parsers_[section];
  if (registered_sections_.insert(section).second) {
    for (const Section& s : sections_) {
      // Compared as text, since the caller's pointer need not be the one in the table.
      if (s.name != std::string(section)) continue;
      // The group is set before the options are added, so that they are printed under the
      // section's title.
      p.set_cur_help_group(s.title);
      for (const Row& r : s.rows)
        p.add_option(r.key, r.type, r.help);
    }
  }
  return p;
}

void OptionsManager::initialize_qrx_options() {
  // The solver's options are registered once, when a value is first parsed
  // or the help is printed; afterwards a fresh start only forgets values.
  if (qrx_registered_) parser.clear_values();
  qrx_values_ = false;
}

// The callers are about to have values parsed, so the flag is raised even when the options are
// already registered. It makes update_qrx_options derive the configurations itself until
// initialize_qrx_options lowers it again.
void OptionsManager::register_qrx_options() {
  qrx_values_ = true;
  if (qrx_registered_) return;
  // The reset comes before anything is added, as it starts the parser afresh. reset_frequency is
  // added by hand: it goes to qopts_ in update_qrx_options and not into a Configuration.
  parser.reset();
  initialize_options();
  parser.add_option("reset_frequency", OPT_UINT, "Solver reset frequency in IC3.");
  qrx_registered_ = true;
}

// An empty name and a file that cannot be opened both count as an empty text, so the result then
// depends only on the entries already stored.
bool OptionsManager::load(const std::string& file) {
  if (file.empty()) {
    std::istringstream empty;
    return load(empty);
  }
  std::ifstream in(file);
  if (!in) {
    std::istringstream empty;
    return load(empty);
  }
  return load(in);
}

bool OptionsManager::load(std::istream& in) {
  // A text that does not apply leaves the options as they were: it is tried
  // first on a manager holding a copy of the stored entries.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  {
    // The trial is destroyed at the end of this block, before the text is applied here. It gets
    // the stored entries because they are applied along with the new text, and a conflict between
    // the two has to show up in the trial.
    OptionsManager trial;
    trial.configs = configs;
    std::istringstream copy(text);
    if (!trial.apply_text(copy)) return false;
  }
  // The trial has read its stream to the end, so the second pass needs a new one over the same
  // text.
  std::istringstream copy(text);
  return apply_text(copy);
}

// Rebuilds everything from the default configurations, the text and the entries already stored. An
// Exception from parsing or from the range checks becomes false, but what was changed before it
// stays changed; load therefore runs this on a trial manager first.
bool OptionsManager::apply_text(std::istream& in) {
  reset();
  load_default();
  try {
    ConfigurationSetter::load(in, 2);
    initialize_qrx_options();
    update_ic3_options();
    // Features 0 stands for theories not known yet, and init_config then keeps all solvers on.
    // update_options derives the configurations again with the real mask.
    for (unsigned mode = SOLVER; mode <= IC3SOLVER; ++mode)
      update_qrx_options(static_cast<QuorixMode>(mode), 0);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// Values for the engine's own sections are parsed at once, those for the solver sections are only
// stored. Neither reaches an option record or a configuration before the next update. Thus
// live.mode = 5 is accepted here, being a valid unsigned number, and refused by
// update_ic3_options.
void OptionsManager::set_option(const std::string& section, const std::string& key,
                                const std::string& value) {
  // True only for a prefix, so quorix-itp enters this branch and is then looked up in
  // config_names_; a name such as quorix-other enters it too and is refused below.
  if (section.rfind("quorix", 0) == 0) {
    bool known = section == "quorix";
    for (const std::string& n : config_names_)
      known = known || section == n;
    if (!known) throw Exception("unknown options section ") << section;
    // Key and value are not examined here; they are parsed by activate_qrx_config during the next
    // update, which is where a bad one shows.
    configs[section].push_back(ConfigEntry{key, value, 0});
    return;
  }
  auto it = parsers_.find(section);
  if (it == parsers_.end()) throw Exception("unknown options section ") << section;
  try {
    registered_parser(it->first.c_str()).parse_option(key, value, 0);
  } catch (const OptionParser::error& e) {
    // a refused value: name the option with its section and what it takes
    const char* takes = nullptr;
    // Looks for the row to say what its type takes. An unknown key finds no row and a string
    // option gives no text; both leave takes null, and the parser's own error is passed on.
    for (const Section& s : sections_)
      for (const Row& r : s.rows)
        if (s.name == section && r.key == key)
          takes = r.type == OPT_UINT   ? "an integer from 0 to 2147483647"
                  : r.type == OPT_INT  ? "an integer from -2147483648 to 2147483647"
                  : r.type == OPT_BOOL ? "true or false"
                                       : nullptr;
    // Only the parser's bad-value error is reworded. If it refuses abc for live.mode, the caller
    // reads: bad value for option: live.mode, value: abc (an integer from 0 to 2147483647).
    if (takes == nullptr || std::string(e.what()).rfind("bad value for option", 0) != 0) throw;
    throw Exception("bad value for option: ")
        << section << "." << key << ", value: " << value << " (" << takes << ")";
  }
}

// To be called when the model's theories are known and after set_option calls, which have no
// effect on the records before. The solver parser is emptied first, so that the stored entries are
// applied to a clean state. Unlike in apply_text, an Exception reaches the caller.
void OptionsManager::update_options(unsigned features) {
  initialize_qrx_options();
  update_ic3_options();
  for (unsigned mode = SOLVER; mode <= IC3SOLVER; ++mode)
    update_qrx_options(static_cast<QuorixMode>(mode), features);
}

// All uses share the one record qopts_: the next call overwrites the configuration behind the
// pointer returned by the last. A caller that needs two uses at a time has to copy the record. The
// manager keeps ownership.
QuorixOptions* OptionsManager::quorixopts(QuorixMode mode) {
  configs_[mode]->copy_to(&qopts_.config);
  return &qopts_;
}

void OptionsManager::watch(qrx::Environment* env) const {
  env->set_termination_test(termination_test);
}

// Only the five derived configurations are replaced. The stored entries, the parsers' values and
// the option records stay as they are. The old Configuration objects are destroyed, so no pointer
// to one may be kept across this call.
void OptionsManager::reset() {
  for (auto& c : configs_)
    c = std::make_unique<Configuration>();
}

// The type of the field's pointer selects the getter, not the row's declared type, so OPT_UINT and
// OPT_INT rows both go through int. Without a value for the key the field keeps its content, which
// is how the defaults survive an update. A pointer of a further type would make std::get throw.
bool OptionsManager::copy_value(const OptionParser& p, const Row& row) {
  if (bool* const* b = std::get_if<bool*>(&row.field)) return p.get_bool_option(row.key, *b);
  if (int* const* i = std::get_if<int*>(&row.field)) return p.get_int_option(row.key, *i);
  return p.get_str_option(row.key, std::get<std::string*>(row.field));
}

// Feeds the stored entries of a section to its parser, in the order they were stored. Returning
// early on an empty list also avoids registering options for a section that nobody sets.
void OptionsManager::do_parse_config(const char* section) {
  auto it = configs.find(section);
  if (it == configs.end() || it->second.empty()) return;
  OptionParser& p = registered_parser(section);
  for (const ConfigEntry& e : it->second)
    p.parse_option(e.name, e.value, e.level);
}

// Goes section by section: entries into the parser, values into the fields, then the limits the
// parser does not know. The checks read the fields themselves and so run even when no value was
// given. An exception leaves the earlier sections already updated and the later ones untouched.
void OptionsManager::update_ic3_options() {
  for (const Section& s : sections_) {
    do_parse_config(s.name);
    const OptionParser& p = *parsers_[s.name];
    const std::string name = s.name;
    for (const Row& r : s.rows) {
      if (name == "live" && r.key == std::string("mode")) {
        // Checked before it is stored: a refused mode leaves the old one.
        int mode = 0;
        if (!p.get_int_option(r.key, &mode)) continue;
        // The cast folds both limits into one test: -1 becomes 4294967295 and is refused like 5,
        // while 0 to 4 pass.
        if (static_cast<unsigned>(mode) > 4u) throw Exception("invalid liveness mode: ") << mode;
        live.mode = mode;
        continue;
      }
      copy_value(p, r);
      if (name == "ic3core" && r.key == std::string("solver")) {
        bool known = false;
        // Done at every update, so the factory has to offer the default name quorix too.
        for (const std::string& n : IC3SolverFactory::get_names())
          known = known || n == ic3core.solver;
        if (!known) throw Exception("unknown solver: ") << ic3core.solver;
      }
    }
    // As for the liveness mode, the unsigned comparison refuses negative values as well; 0, 1 and
    // 2 remain.
    if (name == "ic3smt" && static_cast<unsigned>(ic3smt.preimage.preimage_diseq_mode) > 2u)
      throw Exception("invalid value for ic3smt.preimage_diseq_mode");
    if (name == "ic3ipa" && static_cast<unsigned>(ic3ipa.refiner.refinement_mode) > 2u)
      throw Exception("invalid value for ic3ipa.refinement_mode");
    // Modes 0 and 1 exist, the approximation may be 0 (off), but the two precisions must be at
    // least 1. A precision of 0 gets through the parser and is stopped only here.
    if (name == "linearization") {
      if (static_cast<unsigned>(linearization.refine_mode) > 1u)
        throw Exception("invalid value for linearization.refine_mode: ")
            << linearization.refine_mode;
      if (linearization.refine_rational_approx < 0)
        throw Exception("invalid value for linearization.refine_rational_approx: ")
            << linearization.refine_rational_approx;
      if (linearization.refine_trig_initial_precision < 1)
        throw Exception("invalid value for linearization.refine_trig_initial_precision: ")
            << linearization.refine_trig_initial_precision;
      if (linearization.refine_exp_initial_precision < 1)
        throw Exception("invalid value for linearization.refine_exp_initial_precision: ")
            << linearization.refine_exp_initial_precision;
    }
  }
}

// A section whose list exists but is empty counts as having none. The lookup uses find, so asking
// never creates a section.
bool OptionsManager::has_entries(const std::string& section) const {
  auto it = configs.find(section);
  return it != configs.end() && !it->second.empty();
}

// The options are registered before the first value is set, since the parser has to know them. A
// section without entries returns earlier and leaves qrx_values_ down, which keeps the shared
// default configuration usable.
void OptionsManager::activate_qrx_config(const std::string& section) {
  auto it = configs.find(section);
  if (it == configs.end() || it->second.empty()) return;
  register_qrx_options();
  for (const ConfigEntry& e : it->second)
    ConfigurationSetter::set_option(e.name, e.value, e.level);
}

// Brings the configuration of one use up to date, either by copying the shared default or by
// deriving it with the given values. The first way is the usual one and saves registering the
// solver's options at all.
void OptionsManager::update_qrx_options(QuorixMode mode, unsigned features) {
  Configuration* config = configs_[mode].get();
  // The shared default is right only if nothing at all applies: no value in the parser since the
  // last fresh start, and no entry in the unnamed section, in quorix, in the section of this use
  // or in the active one. Any new source of solver values has to be added to this test, or its
  // values would be ignored.
  const bool defaults = !qrx_values_ && !has_entries("") && !has_entries("quorix") &&
                        !has_entries(config_names_[mode]) &&
                        (active_config.empty() || !has_entries(active_config));
  if (defaults) {
    // Nothing to apply: the configuration is the one every manager derives
    // for this use and these theories, derived once.
    default_config(mode, features).copy_to(config);
    return;
  }
  // The section common to all uses is parsed first, then the one for this use.
  activate_qrx_config("quorix");
  activate_qrx_config(config_names_[mode]);
  // Entries of the unnamed and the active section are not parsed here; the options are only made
  // known before derive_config runs.
  if (has_entries("") || (!active_config.empty() && has_entries(active_config)))
    register_qrx_options();
  derive_config(config, mode, features);
  int frequency = 0;
  // The frequency is one number in qopts_, shared by all five uses, and changes only if a value
  // was given.
  if (parser.get_int_option("reset_frequency", &frequency)) qopts_.reset_frequency = frequency;
}

// The order matters: init_config wipes the configuration and sets defaults for the use,
// update_config may change them, and finish_config comes last so that what a use cannot do without
// stands whatever was given before.
void OptionsManager::derive_config(Configuration* config, QuorixMode mode, unsigned features) {
  init_config(config, mode, features);
  update_config(config);
  finish_config(config, mode);
}

// The cache is shared by all managers of the process, one entry for each pair of use and feature
// mask. Entries are never removed, so the returned reference stays valid after the lock is
// released; callers copy from it. The caller must have no solver values of its own, or they would
// become everyone's default.
const Configuration& OptionsManager::default_config(QuorixMode mode, unsigned features) {
  static std::mutex lock;
  static std::map<std::pair<unsigned, unsigned>, std::unique_ptr<Configuration>> derived;
  // Held during the derivation too, so two threads never derive the same entry. Nothing called
  // from derive_config may come back here, as the mutex is not recursive.
  const std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<Configuration>& c = derived[{mode, features}];
  if (c == nullptr) {
    // This manager holds no solver value and no entry applies: what it
    // derives is the default for the use and the theories.
    c = std::make_unique<Configuration>();
    derive_config(c.get(), mode, features);
  }
  return *c;
}

// Sets the defaults of a use, which update_config may still change. Features is the mask of the
// model's theories; 0 means unknown and switches no theory off.
void OptionsManager::init_config(Configuration* config, QuorixMode mode, unsigned features) {
  // Starts from a fresh Configuration, so nothing of an earlier derivation is left behind.
  Configuration().copy_to(config);
  const bool keep_euf = features == 0 || (features & kEufBits) != 0;
  // Quantifier elimination keeps the plain defaults; finish_config makes all of its settings,
  // including which theories are off.
  if (mode == QELIM) return;
  if (mode == SOLVER || mode == IC3SOLVER) config->theory.bv.eager = true;
  config->theory.la.split_rat_eq = false;
  config->theory.la.pure_equality_filtering = true;
  config->dpll.ghost_filtering = true;
  // With features 0x8 no bit of the mask 0x114 is set and EUF goes off; with 0x4 it stays on,
  // although the array solver may still be switched off below.
  if (!keep_euf) config->theory.euf.enabled = false;
  // The solvers of the prover and of its interpolation see only the model's
  // formulas and what is made from them: without arrays in the model the
  // array solver owns none of their atoms, and telling it each one is waste.
  if (features != 0 && (features & kArrBit) == 0 &&
      (mode == IC3SOLVER || mode == ITP || mode == ITPGEN))
    config->theory.arr.enabled = false;
  // The only setting in which ITPGEN differs from ITP.
  if (mode == ITPGEN) config->theory.la.interpolation_mode = 2;
}

// Forces what each use depends on, after all given values. A setting that users should be able to
// change belongs in init_config instead.
void OptionsManager::finish_config(Configuration* config, QuorixMode mode) {
  // Clears the bit of value 16 for every use and leaves the others: 31 becomes 15. IC3SOLVER
  // clears the bit of value 1 as well, which gives 14.
  config->preprocessor.simplification &= ~16;
  switch (mode) {
  // The general solver has no demands beyond the cleared bit above.
  case SOLVER:
    break;
  case ITP:
  case ITPGEN:
    // Both interpolating uses need proofs, as the interpolants are computed from them. Eager
    // bit-vector solving is switched off here even if a value asked for it.
    config->proof_generation = true;
    config->interpolation = true;
    config->preprocessor.toplevel_propagation = false;
    config->theory.bv.eager = false;
    config->preprocessor.interpolation_ite_elimination = true;
    break;
  case QELIM:
    // Of the theories named in this function only linear arithmetic is left on for this use, and
    // rational equalities are split, which init_config turns off for the other four.
    config->theory.eq_propagation = false;
    config->theory.euf.enabled = false;
    config->theory.arr.enabled = false;
    config->theory.bv.enabled = false;
    config->theory.fp.enabled = false;
    config->dpll.allsat_minimize_model = true;
    config->model_generation = true;
    config->preprocessor.toplevel_propagation = false;
    config->dpll.remove_satisfied_clauses = false;
    config->theory.la.split_rat_eq = true;
    break;
  // Satisfied clauses are kept and top-level propagation is off, as for quantifier elimination,
  // but the theories chosen in init_config stay as they are.
  case IC3SOLVER:
    config->dpll.remove_satisfied_clauses = false;
    config->preprocessor.toplevel_propagation = false;
    config->preprocessor.simplification &= ~1;
    break;
  }
}

// Prints either group or both. Sections that no value has touched are registered on the way, so
// the help is complete; this adds no values and does not change any record.
void OptionsManager::print_help(std::ostream& os, bool ic3, bool quorix) {
  if (ic3) {
    os << "\n* IC3 OPTIONS:\n";
    for (const Section& s : sections_)
      registered_parser(s.name).print_help(os, "", PRINT_ORDER_GROUP, PRINT_STYLE_BELOW);
  }
  if (quorix) {
    if (!qrx_registered_) {
      // Registering adds no value: the update state stays as it was.
      const bool values = qrx_values_;
      // This call raises qrx_values_, which would make later updates bypass the shared default
      // configurations merely because help was printed; the saved flag is therefore put back.
      register_qrx_options();
      qrx_values_ = values;
    }
    // The title lists the common section and then the five uses from config_names_, so it follows
    // the list in the constructor.
    std::string title = "\n* Quorix OPTIONS (sections [quorix]";
    for (const std::string& n : config_names_)
      title += ", [" + n + "]";
    title += "):\n";
    parser.print_help(os, title, PRINT_ORDER_GROUP, PRINT_STYLE_BELOW);
  }
  os << "\n";
}

} // namespace qrx::ic3
