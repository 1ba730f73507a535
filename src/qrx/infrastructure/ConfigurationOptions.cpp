// The solver's option table: one row per option (key, type, its ranks in
// the application and the writing order, help group, help text, the
// configuration field it sets, the check of its value), from which
// initialize_options registers the options in table order, update_config
// copies the values given into a configuration record in application
// order, and dump writes a record in writing order.
#include "qrx/infrastructure/ConfigurationSetter.h"

#include "qrx/infrastructure/Tokenizer.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <variant>

namespace qrx {

namespace {

using Field =
    std::variant<bool*, int*, unsigned*, double*, std::string*, std::vector<std::string>*>;

// What update_config rejects.
enum class Check {
  // The default of OptionRow::check: a row that names no check takes whatever value the parser
  // returns.
  none,
  // The one check that reads OptionRow::limit, which is one more than the largest code: a limit of
  // 4 accepts 3 and rejects 4. A new code needs a higher limit as well as a new line in the help
  // text.
  below,       // an integer code: values >= limit rejected
  nonzero,     // 0 rejected
  nonnegative, // negative values rejected
  positive,    // values below 1 rejected
  // Tested in the OPT_FLOAT case of update_config and not in int_ok, so it has no effect on
  // integer rows. The bound itself passes: 1.0 is accepted.
  at_most_one, // a real above 1 rejected
};

// The writing rank of an option dump leaves out.
constexpr int kNotWritten = -1;

// A row has three independent positions: its place in the group fixes registration, and the two
// ranks fix application and writing. For example theory.la.laz_branch_and_bound_limit stands in
// the middle of the linear arithmetic rows but has application rank 144 and writing rank 141.
// Ranks of one kind must be distinct, because rows_by sorts with std::sort, which does not keep
// equal elements in order.
struct OptionRow {
  const char* key;                // the option key (and display name)
  // Must agree with the type of the field. update_config picks the pointer by this type: OPT_BOOL
  // needs a bool, OPT_UINT an int or unsigned, OPT_FLOAT a double, and OPT_STR a string or a list
  // of strings. A mismatch compiles, but std::get throws std::bad_variant_access once the option
  // is given.
  OptionType type;                // OPT_BOOL, OPT_UINT, OPT_FLOAT or OPT_STR
  // This matters where one option writes another's field: interpolation (22) sets proof_generation
  // (12) and clears preprocessor.toplevel_propagation (13), and it wins over values given for them
  // because it comes later.
  int apply_rank;                 // place in the order update_config applies the options
  int dump_rank;                  // place in the order dump writes them, or kNotWritten
  // May be null only for keys that start with one of the two prefixes help_of knows; the text is
  // then built from the rest of the key.
  const char* help;               // null: the inner-engine pattern, from the key
  // A plain function pointer that takes the record when called, so one table serves every
  // Configuration and holds no pointer into any of them.
  Field (*field)(Configuration&); // where the value goes
  Check check = Check::none;
  int limit = 0; // for Check::below
};

// Both the headings and the keys are pointers to string literals, so copying a group or a row
// copies no text and leaves nothing to free.
struct Group {
  const char* title; // the help group heading
  std::vector<OptionRow> rows;
};

// The lambda captures nothing and therefore converts to the function pointer in OptionRow. The
// type of the named member selects the Field alternative; a member whose type is missing there,
// such as a float, does not compile.
#define FIELD(path) [](Configuration& c) -> Field { return &c.path; }

// Lists codes 0 to 3, matching the limit of 4 on dpll.restart_strategy. The rows of the two inner
// engines carry the same limit and point to the main option in their help, so a new strategy has
// to be added to three rows.
const char* const kRestartHelp =
    "Select the restart strategy. Possible values are:\n- 0 : geometric restarts\n- 1 : restarts "
    "following the Luby sequence\n- 2 : Luby restarts with the unit adjusted by agility\n- 3 : "
    "dynamic restarts of the Glucose solver";
// Lists codes 0 to 2, matching the limit of 3 on the main row and on both inner-engine rows. Every
// engine starts with 0.
const char* const kInitialPhaseHelp =
    "Select the initial phase of branching variables. Possible values are:\n- 0 : false first\n- "
    "1 : true first\n- 2 : by the polarity of the atom (true if the variable occurs only "
    "negatively in the formula, false otherwise)";
// The default depends on the engine: 2 for the main and the lazy bit-vector search, 1 for the one
// inside the floating-point solver.
const char* const kCachePhaseHelp =
    "Select phase caching. Possible values are:\n- 0 : no phase caching\n- 1 : cache except for "
    "variables assigned at the last decision level\n- 2 : always cache";
// Shared by theory.bv.bit_blast_mode and theory.fp.bit_blast_mode, which set different records:
// the first defaults to 1, the second to 2.
const char* const kBitBlastHelp =
    "Select how bit-vector terms are bit-blasted. Possible values are:\n- 0 : directly to CNF\n- 1 "
    ": through an AIG with Tseitin CNF conversion\n- 2 : through an AIG with CNF conversion by "
    "logic synthesis";

// The solver-wide settings: output, proofs, models, cores, incrementality.
Group general_options() {
  // Registration and writing order agree here, but application order does not: verbosity and
  // proof_generation have ranks 11 and 12, and the rest start at 22, after the preprocessor
  // options at 13 to 21. That gap lets interpolation, bool_model_generation and
  // unsat_core_generation switch off top-level propagation even when it was asked for. Keep it
  // when ranks are changed.
  return {
      "General options:",
      {
          {"verbosity", OPT_UINT, 11, 0, "Set the vebosity level.", FIELD(verbosity)},
          {"proof_generation", OPT_BOOL, 12, 1, "If true, enable proof generation.",
           FIELD(proof_generation)},
          {"interpolation", OPT_BOOL, 22, 2,
           "If true, enable interpolation (this also enables proof generation).",
           FIELD(interpolation)},
          {"model_generation", OPT_BOOL, 23, 3, "If true, enable model generation.",
           FIELD(model_generation)},
          {"bool_model_generation", OPT_BOOL, 24, 4,
           "If true, enable generation of models for Boolean atoms only.",
           FIELD(bool_model_generation)},
          {"unsat_core_generation", OPT_UINT, 25, 5,
           "Enable unsat core generation. Possible values are:\n- 0 : turn off unsat core "
           "generation\n- 1 : use proof-based unsat core generation\n- 2 : use lemma-lifting "
           "algorithm\n- 3 : use assumptions-based algorithm.",
           FIELD(unsat_core_generation), Check::below, 4},
          {"shallow_incrementality", OPT_BOOL, 26, 6,
           "If true, enable shallow incrementality: the solver can only be used at the top "
           "level of the assertion stack.",
           FIELD(shallow_incrementality)},
          {"random_seed", OPT_UINT, 27, 7, "Set the seed of the random number generator (not 0).",
           FIELD(random_seed), Check::nonzero},
          {"allow_bool_function_args", OPT_BOOL, 28, 8,
           "If true, allow to create terms with Boolean arguments. WARNING: the solver doesn't "
           "support them, use only if you know what you are doing.",
           FIELD(allow_bool_function_args)},
      }};
}

// API call tracing and the switches for debugging the solver.
Group debug_options() {
  // These take application ranks 0 to 6, ahead of all other options. debug.log_sections is the one
  // row bound to a list of strings, so its value passes through split_sections on the way in and
  // join_sections on the way out. The last two rows are applied in the reverse of the order in
  // which they are written.
  return {
      "Debug options:",
      {
          {"debug.api_call_trace", OPT_UINT, 0, 9,
           "Enable tracing of the API calls. Possible values are:\n- 0 : off\n- 1 : trace as an "
           "SMT-LIB v2 script with global declarations\n- 2 : trace as a C source file\n- 3 : "
           "trace as an SMT-LIB v2 script with scoped declarations",
           FIELD(api_call_trace), Check::below, 4},
          {"debug.api_call_trace_filename", OPT_STR, 1, 10,
           "Name of the output file for API call tracing.If not given, stdout will be used.",
           FIELD(api_call_trace_filename)},
          {"debug.api_call_trace_dump_config", OPT_BOOL, 2, 11,
           "If true, the API call trace starts with the configuration of the traced solver.",
           FIELD(api_call_trace_dump_config)},
          {"debug.dump_theory_lemmas", OPT_BOOL, 3, 12,
           "If true, dump all the theory lemmas (in SMT-LIB v2 format) to files called "
           "tlemma_XXX.smt2 in the current directory.",
           FIELD(dump_theory_lemmas)},
          {"debug.log_sections", OPT_STR, 4, 13,
           "Comma-separated list of logging sections to enable. The special value ALL means to "
           "enable all sections.",
           FIELD(log_sections)},
          {"debug.term_simplifications", OPT_BOOL, 6, 14,
           "If false, turn off automatic term simplifcations.", FIELD(term_simplifications)},
          {"debug.solver_enabled", OPT_BOOL, 5, 15,
           "If false, the solver will be disabled. This is useful e.g. in combination with "
           "debug.api_call_trace to generate traces of queries without actually solving them.",
           FIELD(solver_enabled)},
      }};
}

// How numbers are printed.
Group printer_options() {
  // Both number formats have three codes and hence a limit of 3. The defaults differ: decimal (0)
  // for bit-vectors, and the binary value of the encoding (1) for floating-point numbers.
  return {
      "Printer options:",
      {
          {"printer.bv_number_format", OPT_UINT, 7, 16,
           "Select the format for printing BV numbers. Possible values are:\n- 0 : decimal\n- 1 "
           ": binary\n- 2 : hexadecimal (binary when the width is not a multiple of 4)",
           FIELD(printer.bv_number_format), Check::below, 3},
          {"printer.fp_number_format", OPT_UINT, 8, 17,
           "Select the format for printing BV numbers. Possible values are:\n- 0 : decimal value "
           "of the bit-vector encoding\n- 1 : binary value of the bit-vector encoding\n- 2 : "
           "decimal floating-point notation",
           FIELD(printer.fp_number_format), Check::below, 3},
          {"printer.defines_prefix", OPT_STR, 9, 18,
           "Prefix of the names of the definitions introduced when printing terms.",
           FIELD(printer.defines_prefix)},
          {"printer.model_as_formula", OPT_BOOL, 10, 19, "If true, print models as formulas.",
           FIELD(printer.model_as_formula)},
      }};
}

// The simplifications before the search.
Group preprocessor_options() {
  // The simplification value is a bit set, so its limit of 64 admits every combination of the six
  // bits: 63 is all of them. The default 55 is 1 + 2 + 4 + 16 + 32, which leaves out only the
  // global simplifications (8). free_input_propagation is registered and written first in this
  // group, yet it is applied at rank 19, after the two propagation settings and the ITE rows.
  return {
      "Preprocessor options:",
      {
          {"preprocessor.free_input_propagation", OPT_BOOL, 19, 20,
           "If true, propagate free inputs during preprocessing (ignored while interpolation is "
           "on).",
           FIELD(preprocessor.free_input_propagation)},
          {"preprocessor.toplevel_propagation", OPT_BOOL, 13, 21,
           "If true, propagate top-level equalities and atoms during preprocessing.",
           FIELD(preprocessor.toplevel_propagation)},
          {"preprocessor.toplevel_propagation_limit", OPT_UINT, 14, 22,
           "Maximum number of iterations of top-level propagation (0 means no limit).",
           FIELD(preprocessor.toplevel_propagation_limit)},
          {"preprocessor.simplification", OPT_UINT, 15, 23,
           "Select the simplifications of the preprocessor. INT should be a bitwise-or of the "
           "following values:\n- 0 : none\n- 1 : generic term-ITE simplifications\n- 2 : "
           "bit-vector simplifications\n- 4 : array simplifications\n- 8 : global "
           "simplifications\n- 16 : arithmetic simplifications\n- 32 : pseudo-Boolean "
           "constraint simplifications",
           FIELD(preprocessor.simplification), Check::below, 64},
          {"preprocessor.ite_minimization", OPT_BOOL, 16, 24,
           "Controls the use of agressive ite_minimization", FIELD(preprocessor.ite_minimization)},
          {"preprocessor.ite_minimization_call_limit", OPT_UINT, 17, 25,
           "Maximum number of calls of ITE minimization (0 means no limit).",
           FIELD(preprocessor.ite_minimization_call_limit), Check::nonnegative},
          {"preprocessor.interpolation_ite_elimination", OPT_BOOL, 18, 26,
           "If true, eliminate term ITEs before computing interpolants.",
           FIELD(preprocessor.interpolation_ite_elimination)},
          {"preprocessor.partial_nnf_conversion", OPT_BOOL, 20, 27,
           "If true, convert the formula partially to negation normal form.",
           FIELD(preprocessor.partial_nnf_conversion)},
          {"preprocessor.full_cnf_conversion", OPT_BOOL, 21, 28,
           "If true, convert the formula fully to conjunctive normal form.",
           FIELD(preprocessor.full_cnf_conversion)},
      }};
}

// The Boolean search: restarts, branching, learning, its own preprocessor, interpolation.
Group dpll_options() {
  // Not every field of the Dpll record has a row. The activity factors, the agility values, the
  // schedule for reducing learnt clauses, learnt_clause_minimization and remove_satisfied_clauses
  // cannot be set by an option, so update_config leaves them as it finds them. The keys here reach
  // only the main search; the inner engines have rows of their own. An elimination_phase of 0 is
  // rejected because the value counts checks from 1 for every check.
  return {
      "DPLL options:",
      {
          {"dpll.restart_strategy", OPT_UINT, 29, 29, kRestartHelp, FIELD(dpll.restart_strategy),
           Check::below, 4},
          {"dpll.restart_initial", OPT_UINT, 31, 30,
           "Initial restart value: the conflicts before the first restart for geometric "
           "restarts, the unit for Luby restarts.",
           FIELD(dpll.restart_initial)},
          {"dpll.restart_geometric_factor", OPT_FLOAT, 30, 31, "Factor of the geometric restarts.",
           FIELD(dpll.restart_geometric_factor)},
          {"dpll.store_tlemmas", OPT_BOOL, 32, 32,
           "If true, keep the theory lemmas permanently in the clause database.",
           FIELD(dpll.store_tlemmas)},
          {"dpll.branching_random_frequency", OPT_FLOAT, 33, 33,
           "Frequency of random branching decisions (between 0 and 1).",
           FIELD(dpll.branching_random_frequency), Check::at_most_one},
          {"dpll.branching_initial_phase", OPT_UINT, 34, 34, kInitialPhaseHelp,
           FIELD(dpll.branching_initial_phase), Check::below, 3},
          {"dpll.branching_cache_phase", OPT_UINT, 35, 35, kCachePhaseHelp,
           FIELD(dpll.branching_cache_phase), Check::below, 3},
          {"dpll.branching_random_invalidate_phase_cache", OPT_BOOL, 36, 36,
           "If true, random branching decisions invalidate the phase cache.",
           FIELD(dpll.branching_random_invalidate_phase_cache)},
          {"dpll.branching_random_ignore_polarity", OPT_BOOL, 37, 37,
           "If true, random branching decisions ignore the cached polarity.",
           FIELD(dpll.branching_random_ignore_polarity)},
          {"dpll.ghost_filtering", OPT_BOOL, 38, 38, "If true, enable ghost literal filtering.",
           FIELD(dpll.ghost_filtering)},
          {"dpll.minimize_model", OPT_BOOL, 39, 39, "If true, minimize the Boolean models found.",
           FIELD(dpll.minimize_model)},
          {"dpll.allsat_minimize_model", OPT_BOOL, 40, 40,
           "If true, minimize the models enumerated by All-SAT.",
           FIELD(dpll.allsat_minimize_model)},
          {"dpll.pop_btpoint_reset_var_order", OPT_BOOL, 42, 42,
           "If true, reset the variable order when a backtrack point is popped.",
           FIELD(dpll.pop_btpoint_reset_var_order)},
          {"dpll.glucose_var_activity", OPT_BOOL, 43, 43,
           "If true, bump variable activities as the Glucose solver does.",
           FIELD(dpll.glucose_var_activity)},
          {"dpll.glucose_learnt_minimization", OPT_BOOL, 44, 44,
           "If true, minimize learnt clauses as the Glucose solver does.",
           FIELD(dpll.glucose_learnt_minimization)},
          {"dpll.preprocessor.mode", OPT_UINT, 45, 47,
           "Select the mode of the SAT-level preprocessor. Possible values are:\n- 0 : off\n- 1 "
           ": preprocessing\n- 2 : inprocessing",
           FIELD(dpll.preprocessor.mode), Check::below, 3},
          {"dpll.preprocessor.clause_size_limit", OPT_UINT, 46, 48,
           "The maximum size of clauses that the preprocessor handles.",
           FIELD(dpll.preprocessor.clause_size_limit)},
          {"dpll.preprocessor.subsumption_size_limit", OPT_UINT, 48, 49,
           "The maximum size of clauses for which subsumption is echecked.",
           FIELD(dpll.preprocessor.subsumption_size_limit)},
          {"dpll.preprocessor.elimination_grow_limit", OPT_UINT, 47, 50,
           "How much variable elimination may grow the number of clauses.",
           FIELD(dpll.preprocessor.elimination_grow_limit)},
          {"dpll.preprocessor.elimination_phase", OPT_UINT, 49, 51,
           "In an incremental setting, controls how often variable elimination is perfored (1 "
           "means every sat check, 2 every other check, and so on).",
           FIELD(dpll.preprocessor.elimination_phase), Check::positive},
          {"dpll.preprocessor.elimination_recent_vars_only", OPT_BOOL, 50, 52,
           "If true, eliminate only the variables added since the last check.",
           FIELD(dpll.preprocessor.elimination_recent_vars_only)},
          {"dpll.preprocessor.try_reelimination", OPT_BOOL, 51, 53,
           "If true, try to eliminate again variables that were eliminated before.",
           FIELD(dpll.preprocessor.try_reelimination)},
          {"dpll.interpolation_mode", OPT_UINT, 52, 45,
           "Select the Boolean interpolation system. Possible values are:\n- 0 : McMillan\n- 1 : "
           "symmetric\n- 2 : inverse McMillan",
           FIELD(dpll.interpolation_mode), Check::below, 3},
          {"dpll.proof_simplification", OPT_BOOL, 53, 46, "If true, simplify the proofs generated.",
           FIELD(dpll.proof_simplification)},
          {"dpll.allsat_allow_duplicates", OPT_BOOL, 41, 41,
           "If true, All-SAT may enumerate a model more than once.",
           FIELD(dpll.allsat_allow_duplicates)},
      }};
}

// How the theory solvers are combined.
std::vector<OptionRow> theory_combination_rows() {
  // The policy has four codes, the last of which turns interface equalities off altogether; the
  // default is 2. A batch size of 0 stands for no limit, so it needs no check here.
  return {
      {"theory.eq_propagation", OPT_BOOL, 54, 54,
       "If true, propagate equalities between the theory solvers.", FIELD(theory.eq_propagation)},
      {"theory.interface_eq_policy", OPT_UINT, 55, 55,
       "Select the policy of interface equalities. Possible values are:\n- 0 : lazy\n- 1 : "
       "eager\n- 2 : heuristic (equalities that the theory solvers report as interesting)\n- "
       "3 : no interface equalities at all",
       FIELD(theory.interface_eq_policy), Check::below, 4},
      {"theory.pairwise_interface_eq", OPT_BOOL, 56, 56,
       "If true, generate interface equalities pairwise.", FIELD(theory.pairwise_interface_eq)},
      {"theory.interface_eq_batch_size", OPT_UINT, 57, 57,
       "Number of interface equalities generated at once (0 means no limit).",
       FIELD(theory.interface_eq_batch_size)},
      {"theory.pure_literal_filtering", OPT_BOOL, 58, 58, "If true, enable pure-literal filtering.",
       FIELD(theory.pure_literal_filtering)},
  };
}

// The linear arithmetic solver.
std::vector<OptionRow> la_rows() {
  // Two rows sit beside related ones but have ranks from the end of the sequence, 144 and 146 for
  // application and 141 and 143 for writing, so the ranks around them did not have to move. The
  // split of mixed equalities is not written by dump, so a dumped configuration does not show its
  // value. The dl_tlemma fields, the two digit counts and extra_flag have no row.
  return {
      {"theory.la.enabled", OPT_BOOL, 59, 63, "If true, enable the linear arithmetic solver.",
       FIELD(theory.la.enabled)},
      {"theory.la.split_rat_eq", OPT_BOOL, 60, 64,
       "If true, split equalities over rationals into two inequalities.",
       FIELD(theory.la.split_rat_eq)},
      {"theory.la.delay_alien", OPT_BOOL, 61, 65,
       "If true, delay the handling of alien terms in linear arithmetic.",
       FIELD(theory.la.delay_alien)},
      {"theory.la.pivoting_greedy_threshold", OPT_UINT, 62, 66,
       "Threshold of greedy pivoting in the simplex (0 means a value proportional to the "
       "number of problem variables).",
       FIELD(theory.la.pivoting_greedy_threshold)},
      {"theory.la.lazy_expl_threshold", OPT_UINT, 63, 67,
       "Threshold for the lazy computation of explanations.", FIELD(theory.la.lazy_expl_threshold)},
      {"theory.la.interpolation_laz_use_floor", OPT_BOOL, 64, 68,
       "If true, use floor in the interpolants of integer arithmetic.",
       FIELD(theory.la.interpolation_laz_use_floor)},
      {"theory.la.pure_equality_filtering", OPT_BOOL, 66, 69,
       "If true, filter pure equalities in linear arithmetic.",
       FIELD(theory.la.pure_equality_filtering)},
      {"theory.la.detect_euf_fragment", OPT_BOOL, 67, 70,
       "If true, detect problems that can be solved by EUF only, and avoid calling the LA "
       "solver. Warning: theory.euf.enabled must be set to true, otherwise the solver is "
       "unsound.",
       FIELD(theory.la.detect_euf_fragment)},
      {"theory.la.deduction_enabled", OPT_BOOL, 68, 71,
       "If true, enable deductions in linear arithmetic.", FIELD(theory.la.deduction_enabled)},
      {"theory.la.laz_equality_elimination", OPT_BOOL, 69, 72,
       "If true, eliminate equalities in integer arithmetic.",
       FIELD(theory.la.laz_equality_elimination)},
      {"theory.la.laz_internal_branch_and_bound", OPT_BOOL, 70, 73,
       "If true, use internal branch and bound in integer arithmetic.",
       FIELD(theory.la.laz_internal_branch_and_bound)},
      {"theory.la.laz_internal_branch_and_bound_without_equalities", OPT_BOOL, 146, 143,
       "If true, use internal branch and bound also where the integer constraints hold no "
       "equality (by default only the problems left by eliminating equalities are searched "
       "internally; the others are left to the branch-and-bound lemmas).",
       FIELD(theory.la.laz_internal_branch_and_bound_without_equalities)},
      {"theory.la.laz_internal_branch_and_bound_limit", OPT_UINT, 71, 74,
       "Limit of internal branch and bound (0 means no limit, 1 a value proportional to the "
       "number of variables).",
       FIELD(theory.la.laz_internal_branch_and_bound_limit)},
      {"theory.la.laz_branch_and_bound_limit", OPT_UINT, 144, 141,
       "Maximum number of branches of integer branch and bound in one search (the "
       "internal branches and the branch-and-bound lemmas); past it the search ends with "
       "unknown (0 means no limit).",
       FIELD(theory.la.laz_branch_and_bound_limit)},
      {"theory.la.laz_cuts_from_proofs_mode", OPT_UINT, 72, 75,
       "Select the use of cuts from proofs. Possible values are:\n- 0 : off\n- 1 : always\n- "
       "2 : only for external branch and bound\n- 3 : external, with branching on "
       "equalities over defining constraints",
       FIELD(theory.la.laz_cuts_from_proofs_mode), Check::below, 4},
      {"theory.la.laz_enabled", OPT_BOOL, 73, 76, "If true, enable the integer arithmetic solver.",
       FIELD(theory.la.laz_enabled)},
      {"theory.la.laz_unit_cube_test", OPT_BOOL, 74, 77,
       "If true, use the unit cube test in integer arithmetic.",
       FIELD(theory.la.laz_unit_cube_test)},
      {"theory.la.interpolation_mode", OPT_UINT, 75, 78,
       "Select the interpolation of linear arithmetic. Possible values are:\n- 0 : single "
       "summaries from A\n- 1 : multiple summaries from A\n- 2 : single negated summaries "
       "from B",
       FIELD(theory.la.interpolation_mode), Check::below, 3},
      {"theory.la.interpolation_laz_split_mixed_eq", OPT_BOOL, 65, kNotWritten,
       "If false, do not split mixed integer equalities when interpolation is enabled "
       "(a search whose model needs such a split answers unknown).",
       FIELD(theory.la.interpolation_laz_split_mixed_eq)},
  };
}

// The solver of equality and uninterpreted functions.
std::vector<OptionRow> euf_rows() {
  // The threshold and the limit are unsigned fields, which update_config handles by a conversion
  // from the int it read. Dynamic expansion is off by default (0), with 1 and 1000 ready as its
  // threshold and limit. low_priority can be set but is not written by dump.
  return {
      {"theory.euf.enabled", OPT_BOOL, 76, 59,
       "If true, enable the solver for equality and uninterpreted functions.",
       FIELD(theory.euf.enabled)},
      {"theory.euf.dyn_ack", OPT_UINT, 77, 60,
       "Select dynamic Ackermann expansion. Possible values are:\n- 0 : off\n- 1 : top-level "
       "congruences only\n- 2 : all congruences",
       FIELD(theory.euf.dyn_ack), Check::below, 3},
      {"theory.euf.dyn_ack_threshold", OPT_UINT, 79, 61,
       "Number of uses of a congruence before it is expanded.",
       FIELD(theory.euf.dyn_ack_threshold)},
      {"theory.euf.dyn_ack_limit", OPT_UINT, 80, 62,
       "Maximum number of congruences expanded dynamically.", FIELD(theory.euf.dyn_ack_limit)},
      {"theory.euf.low_priority", OPT_BOOL, 78, kNotWritten,
       "If true, run the EUF solver after the other solvers.", FIELD(theory.euf.low_priority)},
  };
}

// The array solver.
std::vector<OptionRow> arr_rows() {
  // Every setting of the Arr record has a row. The solver choice, mode, is registered second but
  // applied last of the group at rank 87, and its three codes give the limit of 3.
  return {
      {"theory.arr.enabled", OPT_BOOL, 81, 97, "If true, enable the array solver.",
       FIELD(theory.arr.enabled)},
      {"theory.arr.mode", OPT_UINT, 87, 98,
       "Select the array solver. Possible values are:\n- 0 : lazy axiom instantiation with "
       "weak equivalence\n- 1 : lemmas on demand\n- 2 : frugal axiom instantiation",
       FIELD(theory.arr.mode), Check::below, 3},
      {"theory.arr.lazy_lemmas", OPT_BOOL, 82, 99, "If true, generate array lemmas lazily.",
       FIELD(theory.arr.lazy_lemmas)},
      {"theory.arr.max_ext_lemmas", OPT_UINT, 83, 100,
       "Maximum number of extensionality lemmas (0 means unrestricted).",
       FIELD(theory.arr.max_ext_lemmas)},
      {"theory.arr.enable_ext_polarity", OPT_BOOL, 84, 101,
       "If true, take the polarity of equalities into account for extensionality.",
       FIELD(theory.arr.enable_ext_polarity)},
      {"theory.arr.enable_ext_arg", OPT_BOOL, 86, 102,
       "If true, generate extensionality lemmas for array arguments.",
       FIELD(theory.arr.enable_ext_arg)},
      {"theory.arr.enable_witness", OPT_BOOL, 85, 103,
       "If true, use witnesses of array disequalities.", FIELD(theory.arr.enable_witness)},
  };
}

// The bit-vector solver and its own Boolean search.
std::vector<OptionRow> bv_rows() {
  // The rows with null help must keep the prefix "theory.bv.lazydpll.", from which help_of builds
  // their text. All rows here write theory.bv alone; the Bv record nested in the floating-point
  // settings is a separate object and is not touched. A value given for theory.bv.eager is not
  // final: update_config sets it to false after all options when proofs are wanted for more than
  // unsat cores.
  return {
      {"theory.bv.enabled", OPT_BOOL, 88, 79, "If true, enable the bit-vector solver.",
       FIELD(theory.bv.enabled)},
      {"theory.bv.delay_propagated_eqs", OPT_BOOL, 89, 81,
       "If true, delay the equalities propagated to the bit-vector solver.",
       FIELD(theory.bv.delay_propagated_eqs)},
      {"theory.bv.eager", OPT_BOOL, 90, 82,
       "If true, bit-blast eagerly; otherwise use the lazy bit-vector solver. Proof "
       "generation and interpolation always use the lazy solver.",
       FIELD(theory.bv.eager)},
      {"theory.bv.bit_blast_mode", OPT_UINT, 91, 83, kBitBlastHelp, FIELD(theory.bv.bit_blast_mode),
       Check::below, 3},
      {"theory.bv.interpolation_mode", OPT_UINT, 92, 84,
       "Select the interpolation of bit-vectors. Possible values are:\n- 0 : equality "
       "substitution + LA(Z) encoding + bit-level interpolation\n- 1 : LA(Z) encoding + "
       "bit-level\n- 2 : bit-level only\n- 3 : LA(Z) encoding + equality substitution + "
       "bit-level\n- 4 : equality substitution + bit-level",
       FIELD(theory.bv.interpolation_mode), Check::below, 5},
      {"theory.bv.proof_simplification", OPT_BOOL, 93, 85,
       "If true, simplify the proofs of the bit-vector solver.",
       FIELD(theory.bv.proof_simplification)},
      {"theory.bv.lazydpll.restart_strategy", OPT_UINT, 94, 86, nullptr,
       FIELD(theory.bv.lazydpll.restart_strategy), Check::below, 4},
      {"theory.bv.lazydpll.restart_initial", OPT_UINT, 96, 87, nullptr,
       FIELD(theory.bv.lazydpll.restart_initial)},
      {"theory.bv.lazydpll.restart_geometric_factor", OPT_FLOAT, 95, 88, nullptr,
       FIELD(theory.bv.lazydpll.restart_geometric_factor)},
      {"theory.bv.lazydpll.branching_random_frequency", OPT_FLOAT, 97, 89, nullptr,
       FIELD(theory.bv.lazydpll.branching_random_frequency), Check::at_most_one},
      {"theory.bv.lazydpll.branching_initial_phase", OPT_UINT, 98, 90, nullptr,
       FIELD(theory.bv.lazydpll.branching_initial_phase), Check::below, 3},
      {"theory.bv.lazydpll.branching_cache_phase", OPT_UINT, 99, 91, nullptr,
       FIELD(theory.bv.lazydpll.branching_cache_phase), Check::below, 3},
      {"theory.bv.lazydpll.branching_random_invalidate_phase_cache", OPT_BOOL, 100, 92, nullptr,
       FIELD(theory.bv.lazydpll.branching_random_invalidate_phase_cache)},
      {"theory.bv.lazydpll.branching_random_ignore_polarity", OPT_BOOL, 101, 93, nullptr,
       FIELD(theory.bv.lazydpll.branching_random_ignore_polarity)},
      {"theory.bv.lazydpll.ghost_filtering", OPT_BOOL, 102, 94, nullptr,
       FIELD(theory.bv.lazydpll.ghost_filtering)},
      {"theory.bv.lazydpll.glucose_var_activity", OPT_BOOL, 103, 95, nullptr,
       FIELD(theory.bv.lazydpll.glucose_var_activity)},
      {"theory.bv.lazydpll.glucose_learnt_minimization", OPT_BOOL, 104, 96, nullptr,
       FIELD(theory.bv.lazydpll.glucose_learnt_minimization)},
      {"theory.bv.div_by_zero_mode", OPT_UINT, 105, 80,
       "Select the semantics of division by zero. Possible values are:\n- 0 : the semantics "
       "of hardware dividers and of SMT-LIB, \"(bvudiv a 0) returns INT_MAX and (bvurem a 0) "
       "returns a\"\n- 1 : an uninterpreted function of the dividend leaves the result "
       "unspecified",
       FIELD(theory.bv.div_by_zero_mode), Check::below, 2},
  };
}

// The floating-point solver and its own Boolean search.
std::vector<OptionRow> fp_rows() {
  // Key and field path differ in this group: "theory.fp.dpll." options write
  // theory.fp.bv.lazydpll, and theory.fp.bit_blast_mode writes theory.fp.bv.bit_blast_mode. Other
  // fields of that nested Bv have no option. The inner search starts from the fp_inner defaults,
  // so without options it restarts dynamically (3), while the main search restarts geometrically
  // (0).
  return {
      {"theory.fp.enabled", OPT_BOOL, 106, 104, "If true, enable the floating-point solver.",
       FIELD(theory.fp.enabled)},
      {"theory.fp.mode", OPT_UINT, 107, 105,
       "Select the floating-point solver. Possible values are:\n- 0 : bit-vector encoding "
       "with lazy bit-blasting\n- 1 : bit-vector encoding with eager bit-blasting\n- 2 : "
       "ACDCL over the interval domain",
       FIELD(theory.fp.mode), Check::below, 3},
      {"theory.fp.bv_combination_enabled", OPT_BOOL, 108, 106,
       "If true, combine the floating-point and the bit-vector solvers.",
       FIELD(theory.fp.bv_combination_enabled)},
      {"theory.fp.bit_blast_mode", OPT_UINT, 109, 107, kBitBlastHelp,
       FIELD(theory.fp.bv.bit_blast_mode), Check::below, 3},
      {"theory.fp.dpll.restart_strategy", OPT_UINT, 110, 108, nullptr,
       FIELD(theory.fp.bv.lazydpll.restart_strategy), Check::below, 4},
      {"theory.fp.dpll.restart_initial", OPT_UINT, 112, 109, nullptr,
       FIELD(theory.fp.bv.lazydpll.restart_initial)},
      {"theory.fp.dpll.restart_geometric_factor", OPT_FLOAT, 111, 110, nullptr,
       FIELD(theory.fp.bv.lazydpll.restart_geometric_factor)},
      {"theory.fp.dpll.branching_random_frequency", OPT_FLOAT, 113, 111, nullptr,
       FIELD(theory.fp.bv.lazydpll.branching_random_frequency), Check::at_most_one},
      {"theory.fp.dpll.branching_initial_phase", OPT_UINT, 114, 112, nullptr,
       FIELD(theory.fp.bv.lazydpll.branching_initial_phase), Check::below, 3},
      {"theory.fp.dpll.branching_cache_phase", OPT_UINT, 115, 113, nullptr,
       FIELD(theory.fp.bv.lazydpll.branching_cache_phase), Check::below, 3},
      {"theory.fp.dpll.branching_random_invalidate_phase_cache", OPT_BOOL, 116, 114, nullptr,
       FIELD(theory.fp.bv.lazydpll.branching_random_invalidate_phase_cache)},
      {"theory.fp.dpll.branching_random_ignore_polarity", OPT_BOOL, 117, 115, nullptr,
       FIELD(theory.fp.bv.lazydpll.branching_random_ignore_polarity)},
      {"theory.fp.dpll.ghost_filtering", OPT_BOOL, 118, 116, nullptr,
       FIELD(theory.fp.bv.lazydpll.ghost_filtering)},
      {"theory.fp.dpll.glucose_var_activity", OPT_BOOL, 119, 117, nullptr,
       FIELD(theory.fp.bv.lazydpll.glucose_var_activity)},
      {"theory.fp.dpll.glucose_learnt_minimization", OPT_BOOL, 120, 118, nullptr,
       FIELD(theory.fp.bv.lazydpll.glucose_learnt_minimization)},
      {"theory.fp.acdcl_conflict_generalization", OPT_UINT, 121, 119,
       "Select conflict analysis in ACDCL. Possible values are:\n- 0 : no conflict analysis "
       "or generalisation\n- 1 : conflict-driven learning and backjumping without "
       "generalisation\n- 2 : as 1 with cheap generalisation\n- 3 : as 1 with aggressive "
       "generalisation",
       FIELD(theory.fp.acdcl_conflict_generalization), Check::below, 4},
      {"theory.fp.interpolation_mode", OPT_UINT, 122, 120,
       "Select the (ACDCL-based) floating-point interpolation. Possible values are:\n- 0 : "
       "equality inlining + McMillan\n- 1 : McMillan only\n- 2 : equality inlining + "
       "symmetric\n- 3 : symmetric only\n- 4 : equality inlining + inverse McMillan\n- 5 : "
       "inverse McMillan only",
       FIELD(theory.fp.interpolation_mode), Check::below, 6},
      {"theory.fp.acdcl_single_propagation_limit", OPT_UINT, 123, 121,
       "Limit of a single propagation in ACDCL (0 means no limit).",
       FIELD(theory.fp.acdcl_single_propagation_limit)},
      {"theory.fp.acdcl_single_generalization_limit", OPT_UINT, 124, 122,
       "Limit of a single generalization in ACDCL (0 means no limit).",
       FIELD(theory.fp.acdcl_single_generalization_limit)},
      {"theory.fp.acdcl_generalization_fair", OPT_BOOL, 125, 123,
       "If true, generalize fairly in ACDCL.", FIELD(theory.fp.acdcl_generalization_fair)},
      {"theory.fp.minmax_zero_mode", OPT_UINT, 126, 124,
       "Select the result of fp.min and fp.max of +0 and -0. Possible values are:\n- 0 : "
       "fp.min gives -0 and fp.max +0\n- 1 : always +0\n- 2 : always the first argument\n- 3 "
       ": always the second argument\n- 4 : an uninterpreted function leaves the result "
       "unspecified, +0 or -0 (the SMT-LIB semantics)",
       FIELD(theory.fp.minmax_zero_mode), Check::below, 5},
      {"theory.fp.to_bv_overflow_mode", OPT_UINT, 127, 125,
       "Select the result of fp.to_bv of an argument out of range. Possible values are:\n- 0 "
       ": truncate the output (hardware semantics)\n- 1 : an uninterpreted function leaves "
       "the result unspecified (the SMT-LIB semantics)",
       FIELD(theory.fp.to_bv_overflow_mode), Check::below, 2},
  };
}

// The non-linear arithmetic solver.
std::vector<OptionRow> na_rows() {
  // Every setting of the Na record has a row. The defaults for refinements (30) and carried-over
  // lemmas (500) are finite, so a search may end with unknown unless they are raised or set to 0.
  // Division by zero defaults to 1, an unspecified result, unlike the bit-vector option of the
  // same name, whose default is 0. That row is not written by dump.
  return {
      {"theory.na.enabled", OPT_BOOL, 128, 126, "If true, enable the non-linear arithmetic solver.",
       FIELD(theory.na.enabled)},
      {"theory.na.permanent_lemmas", OPT_BOOL, 129, 127,
       "If true, keep the non-linear lemmas permanently.", FIELD(theory.na.permanent_lemmas)},
      {"theory.na.eager_lemmas", OPT_BOOL, 130, 128, "If true, generate non-linear lemmas eagerly.",
       FIELD(theory.na.eager_lemmas)},
      {"theory.na.enable_tangent_lemmas_frontier", OPT_BOOL, 131, 129,
       "If true, generate tangent lemmas at the frontier.",
       FIELD(theory.na.enable_tangent_lemmas_frontier)},
      {"theory.na.tangent_lemmas_rat_approx", OPT_UINT, 132, 130,
       "If not 0, the order of the continued fractions that approximate tangent points.",
       FIELD(theory.na.tangent_lemmas_rat_approx)},
      {"theory.na.tangent_lemmas_limit", OPT_UINT, 133, 131,
       "Maximum number of tangent lemmas per refinement (0 means no limit).",
       FIELD(theory.na.tangent_lemmas_limit)},
      {"theory.na.tangent_lemmas_enabled", OPT_BOOL, 134, 132, "If true, generate tangent lemmas.",
       FIELD(theory.na.tangent_lemmas_enabled)},
      {"theory.na.sat_check_enabled", OPT_BOOL, 135, 133,
       "If true, check candidate models of non-linear problems for satisfiability.",
       FIELD(theory.na.sat_check_enabled)},
      {"theory.na.bound_lemmas_enabled", OPT_BOOL, 136, 134, "If true, generate bound lemmas.",
       FIELD(theory.na.bound_lemmas_enabled)},
      {"theory.na.nta_enabled", OPT_BOOL, 137, 135,
       "If true, enable the solver for transcendental functions.", FIELD(theory.na.nta_enabled)},
      {"theory.na.nta_rat_approx", OPT_UINT, 138, 136,
       "If not 0, the starting number of continued-fraction iterations for coefficients in "
       "lemmas on transcendental functions.",
       FIELD(theory.na.nta_rat_approx)},
      {"theory.na.nta_rat_approx_limit", OPT_UINT, 139, 137,
       "If not 0, the maximum number of those continued-fraction iterations.",
       FIELD(theory.na.nta_rat_approx_limit)},
      {"theory.na.nta_sat_mode", OPT_UINT, 140, 138,
       "Select the satisfiability check of transcendental problems. Possible values are:\n- "
       "0 : off\n- 1 : linear arithmetic only\n- 2 : non-linear arithmetic",
       FIELD(theory.na.nta_sat_mode), Check::below, 3},
      {"theory.na.nta_eager", OPT_BOOL, 141, 139,
       "If true, generate lemmas on transcendental functions eagerly.", FIELD(theory.na.nta_eager)},
      {"theory.na.div_by_zero_mode", OPT_UINT, 142, kNotWritten,
       "Select the semantics used for division (and remainder) by zero. Possible values "
       "are:\n- 0 : assume division by zero always return 0\n- 1 : use an uninterpreted "
       "function to leave the result unspecified (this is the semantics mandated by "
       "SMT-LIB).",
       FIELD(theory.na.div_by_zero_mode), Check::below, 2},
      {"theory.na.refinement_limit", OPT_UINT, 143, 140,
       "Maximum number of refinements of the non-linear solver in one search; past it, or "
       "when a refinement would start from a model value of more than 300 digits, the "
       "search ends with unknown (0 means no limit).",
       FIELD(theory.na.refinement_limit)},
      {"theory.na.lemma_limit", OPT_UINT, 145, 142,
       "Maximum number of lemmas of the non-linear solver that a search under assumptions "
       "may carry over from the earlier searches since the last plain check (they stay, "
       "and so do the rows of their atoms, which every later search pivots through); past "
       "it, a search that needs a refinement ends with unknown (0 means no limit).",
       FIELD(theory.na.lemma_limit)},
  };
}

// The theory solvers, each with its own options after those of their combination.
Group theory_options() {
  // Joining the parts into one list puts all theory options under one help heading. The order of
  // the parts matters for registration only: the linear arithmetic rows come before the EUF rows
  // here, yet dump writes EUF first, at 59 to 62.
  std::vector<OptionRow> rows;
  for (auto part :
       {theory_combination_rows, la_rows, euf_rows, arr_rows, bv_rows, fp_rows, na_rows}) {
    // The part is held in a variable because both iterators of the insertion must come from the
    // same vector; two calls of part() would give iterators into two different temporaries.
    std::vector<OptionRow> some = part();
    rows.insert(rows.end(), some.begin(), some.end());
  }
  return {"Theory options:", rows};
}

// The table, group by group, in registration order.
const std::vector<Group>& option_table() {
  // Built on the first call and never changed afterwards. rows_by hands out pointers to rows
  // inside these vectors, so the table must neither grow nor be rebuilt.
  static const std::vector<Group> table = {general_options(), debug_options(),
                                           printer_options(), preprocessor_options(),
                                           dpll_options(),    theory_options()};
  return table;
}

#undef FIELD

// The rows by one of their ranks (rows without one left out). Settings
// that depend on others (interpolation, unsat cores) apply after what they
// set.
std::vector<const OptionRow*> rows_by(int OptionRow::*rank) {
  // The rank is passed as a pointer to member, so one function yields both orders. The result
  // holds pointers into the static table, not copies of rows, and they stay valid for as long as
  // the table does.
  std::vector<const OptionRow*> rows;
  // Application ranks run from 0 to 146 over all rows. Three rows have no writing rank, which
  // leaves 0 to 143 for dump. Without the filter, those rows at -1 would be sorted to the front
  // and written first.
  for (const Group& g : option_table())
    for (const OptionRow& r : g.rows)
      if (r.*rank != kNotWritten) rows.push_back(&r);
  std::sort(rows.begin(), rows.end(),
            [rank](const OptionRow* a, const OptionRow* b) { return a->*rank < b->*rank; });
  return rows;
}

// Sorted once and then reused by every update_config. The first call also builds the table, which
// is therefore complete before this list and destroyed after it, so the pointers do not outlive
// their rows.
const std::vector<const OptionRow*>& application_order() {
  static const std::vector<const OptionRow*> rows = rows_by(&OptionRow::apply_rank);
  return rows;
}

// The counterpart for dump, kept apart because the two orders differ: debug.log_sections is fifth
// to be applied (rank 4) but fourteenth to be written (rank 13).
const std::vector<const OptionRow*>& dump_order() {
  static const std::vector<const OptionRow*> rows = rows_by(&OptionRow::dump_rank);
  return rows;
}

// The help text of a row; the inner DPLL engines' options name the main one.
std::string help_of(const OptionRow& r) {
  // A text in the table always wins; the patterns below are used only when it is null.
  if (r.help != nullptr) return r.help;
  const std::string key = r.key;
  const std::string bv = "theory.bv.lazydpll.", fp = "theory.fp.dpll.";
  // rfind with position 0 can match only at the start, so this is a prefix test. For
  // "theory.bv.lazydpll.restart_initial" the 19 characters of the prefix are cut and the text
  // begins with "dpll.restart_initial" in quotes.
  if (key.rfind(bv, 0) == 0)
    return "\"dpll." + key.substr(bv.size()) +
           "\" option for the inner DPLL solver used by BV in lazy mode.";
  // No second test is made: a row with null help that is not a bit-vector one is taken to start
  // with the floating-point prefix. Any other key would lose its first 15 characters, and substr
  // would throw for a key shorter than that.
  return "\"dpll." + key.substr(fp.size()) + "\" option for the inner DPLL solver used by FP.";
}

// The text of a rejected value: integers in decimal, reals as a stream
// prints a float.
template <class T> std::string value_text(T value) {
  // Default stream formatting is used, with six significant digits for reals: the int 64 gives
  // "64", the float 1.5 gives "1.5" and 2.0 gives "2".
  std::ostringstream s;
  s << value;
  return s.str();
}

// Being marked noreturn, it lets callers go straight on to the assignment after their test. The
// key is passed both inside the message and as its own argument, beside the rejected text.
[[noreturn]] void invalid(const OptionRow& r, const std::string& value) {
  throw OptionParser::error(std::string("invalid value for option ") + r.key, r.key, value, "");
}

// Only tests the value and leaves the error to the caller. With limit 3, a value of 2 passes and 3
// does not; under nonnegative 0 passes, under positive it fails.
bool int_ok(const OptionRow& r, int v) {
  switch (r.check) {
  case Check::below:
    return v < r.limit;
  case Check::nonzero:
    return v != 0;
  case Check::nonnegative:
    return v >= 0;
  case Check::positive:
    return v >= 1;
  // Reached for none. at_most_one would land here too, which is why it must not be put on an
  // integer row.
  default:
    return true;
  }
}

// Turns the text of debug.log_sections into the form the record keeps, where an empty list stands
// for every section. join_sections goes the other way.
std::vector<std::string> split_sections(const std::string& value) {
  str::Tokenizer tok(value, ",", 0);
  std::vector<std::string> pieces = tok.to_vector();
  // Only a lone ALL becomes the empty list. Next to other names it stays in the list as an
  // ordinary entry. The comparison is case-sensitive.
  if (pieces.size() == 1 && pieces[0] == "ALL") pieces.clear();
  return pieces;
}

// Must stay in step with split_sections so that a dumped value means the same when it is read
// again: an empty list gives "ALL", which split_sections turns back into an empty list, and the
// names a and b give "a,b".
std::string join_sections(const std::vector<std::string>& names) {
  if (names.empty()) return "ALL";
  std::string text;
  // The comma goes before every name but the first, so there is none at the end.
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i > 0 ? "," : "") + names[i];
  return text;
}

} // namespace

// Lists the rows in registration order, not by either rank. Rows that dump leaves out are
// included, with a writing rank of -1.
std::vector<ConfigurationSetter::OptionRanks> ConfigurationSetter::option_ranks() {
  std::vector<OptionRanks> ranks;
  for (const Group& g : option_table())
    for (const OptionRow& r : g.rows)
      ranks.push_back({r.key, r.apply_rank, r.dump_rank});
  return ranks;
}

// Registers keys, types and help only. No default is passed to the parser: an option that is not
// given stays absent, and the record keeps the value it already has.
void ConfigurationSetter::initialize_options() {
  for (const Group& g : option_table()) {
    // Must come before the rows of the group are added, since the heading is the parser's current
    // state and not an argument of add_option.
    parser.set_cur_help_group(g.title);
    for (const OptionRow& r : g.rows)
      parser.add_option(r.key, r.type, help_of(r));
  }
}

// Works in four steps: parse, copy the given values in application order, derive the settings that
// depend on several options, and report a kept warning. Fields whose option is absent are left
// alone unless another option implies them, so a record may be updated on top of earlier settings.
// A rejected value throws in the middle: options of lower rank have been written by then, and the
// derived settings at the end have not.
void ConfigurationSetter::update_config(Configuration* config) {
  // Holds a warning back so that it does not stop the options from being applied. Any other
  // exception from parsing leaves at once, before a field has been written.
  std::optional<std::string> kept_warning;
  try {
    parse_active_config();
  } catch (const warning& w) {
    // The text is copied because the caught object is gone once the handler ends; a new warning is
    // thrown from it at the very end.
    kept_warning = w.get_message();
  }
  // The order decides the result wherever an option changes more than its own field, so this must
  // not be replaced by a walk through the table in registration order.
  for (const OptionRow* row : application_order()) {
    const OptionRow& r = *row;
    const char* key = r.key;
    // Only takes an address inside *config; nothing is read or written until the option proves to
    // be given.
    const Field field = r.field(*config);
    // Set by the parser call in each case. It separates an option given as false or 0 from one
    // that is absent, which the field's value alone could not do.
    bool given = false;
    switch (r.type) {
    case OPT_BOOL: {
      bool v;
      if (!(given = parser.get_bool_option(key, &v))) break;
      *std::get<bool*>(field) = v;
      break;
    }
    case OPT_UINT: {
      int v;
      if (!(given = parser.get_int_option(key, &v))) break;
      // The check comes before the store, so a rejected value never reaches the record.
      if (!int_ok(r, v)) invalid(r, value_text(v));
      // The parser delivers an int for every OPT_UINT option, while the field may be either type.
      // verbosity, theory.la.lazy_expl_threshold and the two EUF limits are unsigned; the other
      // fields are int.
      if (auto* u = std::get_if<unsigned*>(&field))
        **u = static_cast<unsigned>(v);
      else
        *std::get<int*>(field) = v;
      break;
    }
    case OPT_FLOAT: {
      // Read as a float and then widened, so a given value carries float precision: 0.1 is stored
      // as about 0.10000000149, not as the double nearest to 0.1. A constructor default such as
      // 0.001 has full double precision and may differ slightly from the same number given as an
      // option.
      float v;
      if (!(given = parser.get_float_option(key, &v))) break;
      // Compared as floats, before widening, so exactly 1 passes and 1.5 is rejected.
      if (r.check == Check::at_most_one && v > 1.0f) invalid(r, value_text(v));
      *std::get<double*>(field) = static_cast<double>(v);
      break;
    }
    default: {
      std::string v;
      if (!(given = parser.get_str_option(key, &v))) break;
      // Tells debug.log_sections from the plain string options by the type of the field. A second
      // list option would be split at commas in the same way without any change here.
      if (auto* list = std::get_if<std::vector<std::string>*>(&field))
        **list = split_sections(v);
      else
        *std::get<std::string*>(field) = v;
      break;
    }
    }
    // An absent option implies nothing, even if the record already holds a value that would: an
    // interpolation flag set earlier does not switch off top-level propagation again on this call.
    if (!given) continue;
    // The view makes the comparisons below compare characters; comparing the const char pointers
    // would compare addresses.
    const std::string_view k = key;
    // The value has just been stored, so the second test keeps an explicit false from having any
    // effect: it neither sets proof_generation nor restores top-level propagation.
    if (k == "interpolation" && config->interpolation) {
      config->proof_generation = true;
      // This overrides a propagation option given as true, which was applied earlier at rank 13.
      config->preprocessor.toplevel_propagation = false;
    } else if (k == "bool_model_generation" && config->bool_model_generation) {
      // Only the models for Boolean atoms do this; the full model_generation option leaves
      // top-level propagation as it is.
      config->preprocessor.toplevel_propagation = false;
    } else if (k == "unsat_core_generation" && config->unsat_core_generation != 0) {
      // Done for all three ways of getting cores. Assumptions (3) need nothing more, while
      // proof-based cores (1) and lemma lifting (2) each set one further field below.
      config->preprocessor.toplevel_propagation = false;
      // Overrides proof_generation given as false, since a proof-based core cannot be had without
      // a proof. Whether proofs were also asked for by name is read from the parser after the
      // loop.
      if (config->unsat_core_generation == 1) config->proof_generation = true;
      if (config->unsat_core_generation == 2) config->dpll.store_tlemmas = true;
    }
  }
  // The record can no longer tell, because proof_generation may have been set on behalf of
  // interpolation or cores. The initial false covers the case where the option is absent.
  bool proofs_asked = false;
  parser.get_bool_option("proof_generation", &proofs_asked);
  // Assigned on every call, so a value from an earlier update cannot linger. With only
  // unsat_core_generation=1 given to a default record, the loop has set proof_generation and
  // nobody asked for it, so this is true and theory.bv.eager keeps its value. If
  // proof_generation=true is given as well, this is false and the lazy bit-vector solver is
  // chosen.
  config->proofs_for_cores_only = config->unsat_core_generation == 1 && !config->interpolation &&
                                  !proofs_asked && config->proof_generation;
  // The eager bit-vector solver's clauses carry no proofs: where proofs or
  // interpolants are asked for, the lazy solver decides the bit-vectors.
  if (config->proof_generation && !config->proofs_for_cores_only) config->theory.bv.eager = false;
  // Thrown last, when the record is complete: a caller that catches the warning can go on with
  // this configuration.
  if (kept_warning) throw warning(*kept_warning);
}

// Prints the current content of the record, including settings implied by others: after
// interpolation=true, proof_generation is shown as true. How an entry looks is left to the
// printer; this method decides only the order, the key and the type. proofs_for_cores_only has no
// option and does not appear.
void ConfigurationSetter::dump(const Configuration* config, std::ostream& out,
                               const ConfigEntryPrinter& printer) {
  // The fields are read only; the table's accessors take a mutable record.
  Configuration& c = const_cast<Configuration&>(*config);
  // Unlike update_config, this does not look at whether an option was given, so every row with a
  // writing rank is printed, defaults included.
  for (const OptionRow* row : dump_order()) {
    const char* key = row->key;
    const Field field = row->field(c);
    // The branch depends on the field's type and not on OptionType, since OPT_UINT covers both int
    // and unsigned. The final else relies on the list being the one alternative left; a new type
    // in Field needs its own branch here, or get_if returns null and is dereferenced.
    if (auto* b = std::get_if<bool*>(&field))
      printer.print_bool(out, key, **b);
    else if (auto* i = std::get_if<int*>(&field))
      printer.print_int(out, key, **i);
    else if (auto* u = std::get_if<unsigned*>(&field))
      printer.print_unsigned(out, key, **u);
    else if (auto* d = std::get_if<double*>(&field))
      printer.print_double(out, key, **d);
    else if (auto* s = std::get_if<std::string*>(&field))
      printer.print_string(out, key, **s);
    else
      printer.print_string(out, key,
                           join_sections(**std::get_if<std::vector<std::string>*>(&field)));
  }
  // Hands the complete text to the stream's destination before returning, so it does not wait in
  // the buffer.
  out.flush();
}

} // namespace qrx
