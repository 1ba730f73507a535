// Loopbacks, circuits into solvers, dump file names, uniqueness variables,
// constraints from text and loop labels.
#include "tessel/core/bmc/bmcUtils.h"

#include "tessel/core/bmc/bmcConv.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/Vector.h"
#include "tessel/core/utils/error_stops.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Both markers lie close to the smallest int (-2147483646 and -2147483645), so small negative
// numbers remain free for loops counted back from the bound.
constexpr int kNoLoopback = static_cast<int>(0x80000002u);
constexpr int kAllLoopbacks = static_cast<int>(0x80000003u);
constexpr const char* kNoLoopbackString = "X";
constexpr const char* kAllLoopbacksString = "*";
constexpr const char* kUtilsPath = "tessel/core/bmc/bmcUtils";

OptsHandler_ptr options_of(BeEnc_ptr enc) {
  return OptsHandler_get_instance(enc->environment);
}

} // namespace

// Returns the loop value and reports through result whether it may be used: 5 for yes, 0 for no.
// "X" and "*" give the two markers and "-1" gives -1, each with 5; a null text gives 0 with
// outcome 0. The returned number means nothing when the outcome is 0.
int Bmc_Utils_ConvertLoopFromString(const char* strValue, int* result) {
  int outcome = 0;
  int l = 0;
  if (strValue != nullptr) {
    if (Bmc_Utils_IsNoLoopbackString(strValue)) {
      l = kNoLoopback;
      outcome = 5;
    } else if (Bmc_Utils_IsAllLoopbacksString(strValue)) {
      l = kAllLoopbacks;
      outcome = 5;
    } else if (util_str2int(strValue, &l) == 0 && l != kNoLoopback && l != kAllLoopbacks) {
      // A number equal to one of the markers is refused, so a marker can only be asked for by its
      // symbol.
      outcome = 5;
    }
  }
  if (result != nullptr) *result = outcome;
  return l;
}

void Bmc_Utils_ConvertLoopFromInteger(int iLoopback, char* szLoopback, int _bufsize) {
  // _bufsize must be greater than 2: the subtraction is unsigned, and a smaller size would wrap
  // round to a huge room.
  const std::size_t room = static_cast<std::size_t>(_bufsize) - 2;
  szLoopback[_bufsize - 1] = '\0';
  int c;
  if (Bmc_Utils_IsAllLoopbacks(iLoopback)) {
    c = std::snprintf(szLoopback, room, "%s", kAllLoopbacksString);
    snprintf_check_at(c, room, kUtilsPath, __LINE__, "Bmc_Utils_ConvertLoopFromInteger");
  } else if (Bmc_Utils_IsNoLoopback(iLoopback)) {
    c = std::snprintf(szLoopback, room, "%s", kNoLoopbackString);
    snprintf_check_at(c, room, kUtilsPath, __LINE__, "Bmc_Utils_ConvertLoopFromInteger");
  } else {
    c = std::snprintf(szLoopback, room, "%d", iLoopback);
    snprintf_check_at(c, room, kUtilsPath, __LINE__, "Bmc_Utils_ConvertLoopFromInteger");
  }
}

// Answers true unless a deadlock can be ruled out. A hierarchy without any TRANS or INVAR
// expression gives false; once one is found, the BDD machine decides, and while that is not built
// the answer is true.
bool Bmc_Utils_machine_may_deadlock(TesselEnv_ptr env) {
  if (TesselEnv_get_flag(env, BMC_LASSO_COUNTEREXAMPLES_ONLY)) return true;
  HrcNode_ptr root = TesselEnv_hierarchy(env);
  if (root == nullptr) return true;
  // A stack replaces recursion over the module tree. The visiting order does not matter, because
  // the first node with such an expression settles the answer for the whole model.
  std::vector<HrcNode_ptr> todo{root};
  while (!todo.empty()) {
    HrcNode_ptr n = todo.back();
    todo.pop_back();
    if (!Oiter_is_end(HrcNode_get_trans_exprs_iter(n)) ||
        !Oiter_is_end(HrcNode_get_invar_exprs_iter(n))) {
      // The model's BDD machine, when built, tells whether a reachable
      // state has no successor.
      BddFsm_ptr bdd = TesselEnv_bdd_fsm(env);
      return bdd == nullptr || !BddFsm_is_deadlock_free(bdd);
    }
    Slist_ptr children = HrcNode_get_child_hrc_nodes(n);
    for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it))
      todo.push_back(static_cast<HrcNode_ptr>(Siter_element(it)));
  }
  return false;
}

// The match is exact, so surrounding blanks make it fail, and str must not be null.
bool Bmc_Utils_IsNoLoopbackString(const char* str) {
  return std::strcmp(str, kNoLoopbackString) == 0;
}
bool Bmc_Utils_IsAllLoopbacksString(const char* str) {
  return std::strcmp(str, kAllLoopbacksString) == 0;
}
bool Bmc_Utils_IsNoLoopback(int l) {
  return l == kNoLoopback;
}
bool Bmc_Utils_IsAllLoopbacks(int l) {
  return l == kAllLoopbacks;
}
// True for every other number, including negative and out-of-range ones; Bmc_Utils_Check_k_l tests
// the range.
bool Bmc_Utils_IsSingleLoopback(int l) {
  return l != kNoLoopback && l != kAllLoopbacks;
}
int Bmc_Utils_GetNoLoopback() {
  return kNoLoopback;
}
int Bmc_Utils_GetAllLoopbacks() {
  return kAllLoopbacks;
}
const char* Bmc_Utils_GetAllLoopbacksString() {
  return kAllLoopbacksString;
}

void ErrorMgr_error_bmc_invalid_k_l(ErrorMgr_ptr errors, int k, int l) {
  // 16 bytes leave a room of 14, enough for the longest int, 11 characters with its sign, and the
  // terminator.
  char loop[16];
  Bmc_Utils_ConvertLoopFromInteger(l, loop, sizeof loop);
  StreamMgr_print_error(ErrorMgr_get_stream_manager(errors),
                        "Error: length=%d and loopback=%s are not compatible.\n", k, loop);
}

int Bmc_Utils_RelLoop2AbsLoop(int loop, int k) {
  // The markers are negative too, so they must be let through first; adding k would turn them into
  // ordinary numbers.
  if (Bmc_Utils_IsNoLoopback(loop) || Bmc_Utils_IsAllLoopbacks(loop)) return loop;
  // With k = 10, -1 becomes 9 and 4 stays 4. -12 becomes -2, which Bmc_Utils_Check_k_l then
  // refuses.
  return loop < 0 ? loop + k : loop;
}

// Expects an absolute loop and answers 5 for compatible, 0 for not. A single loop must lie in
// 0..k-1, so with k = 0 only the two markers pass.
int Bmc_Utils_Check_k_l(int k, int l) {
  if (k < 0) return 0;
  if (Bmc_Utils_IsNoLoopback(l) || Bmc_Utils_IsAllLoopbacks(l)) return 5;
  return l >= 0 && l < k ? 5 : 0;
}

// On a looping path time k stands for the same state as time l, so the last distinct time is k -
// 1. With k = 5 and l = 2, time 3 leads to 4 and time 4 back to 2. Without a loop, 4 leads to 5,
// and 5 has no successor, shown by the marker. l is returned as given, so it must be absolute
// already.
int Bmc_Utils_GetSuccTime(int time, int k, int l) {
  if (Bmc_Utils_IsNoLoopback(l)) return time < k ? time + 1 : kNoLoopback;
  return time < k - 1 ? time + 1 : l;
}

// With inlining switched off f comes back as it is. Otherwise the options choose the last
// argument: false in lazy mode, else whatever the counterexample option says.
be_ptr Bmc_Utils_apply_inlining(Be_Manager_ptr be_mgr, be_ptr f) {
  OptsHandler_ptr opts = OptsHandler_get_instance(Be_Manager_GetEnvironment(be_mgr));
  if (!opt_rbc_inlining(opts)) return f;
  if (opt_rbc_inlining_lazy(opts)) return Be_apply_inlining(be_mgr, f, false);
  return Be_apply_inlining(be_mgr, f, opt_counter_examples(opts));
}

// Unlike the variant above, this ignores the lazy and counterexample options and passes true
// whenever inlining is on.
be_ptr Bmc_Utils_apply_inlining4inc(Be_Manager_ptr be_mgr, be_ptr f) {
  OptsHandler_ptr opts = OptsHandler_get_instance(Be_Manager_GetEnvironment(be_mgr));
  return opt_rbc_inlining(opts) ? Be_apply_inlining(be_mgr, f, true) : f;
}

namespace {

void add_positively(SatSolver_ptr solver, SatSolverGroup group, be_ptr prob, Be_Manager_ptr mgr,
                    Rbc_2CnfAlgorithm cnf_alg) {
  // The conversion belongs to this function and is deleted only after both solver calls have read
  // it. Polarity 1 is what makes the formula itself hold, beyond adding its clauses.
  Be_Cnf_ptr cnf = Be_ConvertToCnf(mgr, prob, 1, cnf_alg);
  SatSolver_add(solver, cnf, group);
  SatSolver_set_polarity(solver, cnf, 1, group);
  Be_Cnf_Delete(cnf);
}

} // namespace

void Bmc_Utils_add_be_into_inc_solver_positively(SatIncSolver_ptr solver, SatSolverGroup group,
                                                 be_ptr prob, BeEnc_ptr be_enc,
                                                 Rbc_2CnfAlgorithm cnf_alg) {
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  OptsHandler_ptr opts = options_of(be_enc);
  const bool inlining = opt_rbc_inlining(opts);
  // The runs of incremental bounded checks force the same expressions into
  // their solvers (a model's transitions, a bound's loop constraints): the
  // compact conversion of each is kept, and a solver that has none of its
  // clauses takes them as they were. The conversion's own messages (above
  // verbose level 1) are printed by a conversion only.
  const bool keep = cnf_alg == RBC_SHERIDAN_CONVERSION && !opt_verbose_level_gt(opts, 1);
  SatSolver_ptr s = SAT_SOLVER(solver);
  // The key is the expression before inlining together with the inlining switch, so a hit saves
  // the inlining as well as the conversion, and a changed option cannot pick up a conversion made
  // under the other setting.
  Be_Cnf_ptr kept = keep ? Be_Cnf_find_kept(mgr, prob, inlining) : nullptr;
  if (kept != nullptr && !SatSolver_knows_cnf_var(s, std::abs(Be_Cnf_GetFormulaLiteral(kept)))) {
    SatSolver_add(s, kept, group);
    SatSolver_set_polarity(s, kept, 1, group);
    // The kept conversion stays with the manager for later solvers, so it is not deleted here.
    return;
  }
  // Reached when keeping is off, when nothing is kept yet, or when this solver already knows the
  // kept formula's variable. In the last case the fresh conversion is deleted after use, as one is
  // already stored.
  be_ptr f = inlining ? Be_apply_inlining(mgr, prob, true) : prob;
  Be_Cnf_ptr cnf = Be_ConvertToCnf(mgr, f, 1, cnf_alg);
  SatSolver_add(s, cnf, group);
  SatSolver_set_polarity(s, cnf, 1, group);
  // a constant has no variable of its own to tell whether a solver has it
  if (keep && kept == nullptr && Be_Cnf_GetFormulaLiteral(cnf) != INT_MAX)
    Be_Cnf_keep(mgr, prob, inlining, cnf);
  else
    Be_Cnf_Delete(cnf);
}

void Bmc_Utils_add_be_into_non_inc_solver_positively(SatSolver_ptr solver, be_ptr prob,
                                                     BeEnc_ptr be_enc, Rbc_2CnfAlgorithm cnf_alg) {
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  // A solver without groups to create has just the permanent one, so the formula cannot be taken
  // back later.
  add_positively(solver, SatSolver_get_permanent_group(solver), Bmc_Utils_apply_inlining(mgr, prob),
                 mgr, cnf_alg);
}

void Bmc_Utils_solver_failure(TesselEnv_ptr env, SatSolverResult r, const char* unexpected) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // A solve stopped by an interrupt unwinds as the interrupt.
  if (r == SAT_RESULT_TIMEOUT) ErrorMgr_poll(errors);
  if (r == SAT_RESULT_TIMEOUT || r == SAT_RESULT_MEMOUT)
    ErrorMgr_internal_error(errors,
                            "Sorry, solver ran out of resources and aborted the execution.\n");
  if (r == SAT_RESULT_INTERNAL_ERROR)
    ErrorMgr_internal_error(errors, "Sorry, solver answered with a fatal Internal Failure during "
                                    "problem solving.\n");
  // Any other result ends with the caller's text, passed through "%s" so that percent signs in it
  // are not read as a format.
  ErrorMgr_internal_error(errors, "%s", unexpected);
}

bool Bmc_Utils_ExpandMacrosInFilename(const char* filename_to_be_expanded,
                                      const SubstString* table_ptr, std::size_t table_len,
                                      std::string* filename_expanded) {
  // A buffer grown before each macro to hold every occurrence of its pattern
  // replaced by its value.
  std::vector<char> buffer(filename_to_be_expanded,
                           filename_to_be_expanded + std::strlen(filename_to_be_expanded) + 1);
  // Macros are applied in table order, each to the outcome of those before, so a value containing
  // a later pattern is expanded in its turn.
  for (std::size_t i = 0; i < table_len; ++i) {
    const char* pattern = table_ptr[i].symbol;
    const std::size_t pattern_len = std::strlen(pattern);
    // An empty pattern matches everywhere without advancing, and the counting loop below would
    // never end.
    if (pattern_len == 0) continue;
    std::size_t occurrences = 0;
    for (const char* p = std::strstr(buffer.data(), pattern); p != nullptr;
         p = std::strstr(p + pattern_len, pattern))
      ++occurrences;
    if (occurrences == 0) continue;
    // The size is an upper bound, since the replaced patterns are not subtracted. For "f_@k_@k"
    // with "@k" standing for "10" it is 7 + 2 * 2 + 1 = 12, while the result needs 8.
    buffer.resize(std::strlen(buffer.data()) +
                  occurrences * subst_value_text(&table_ptr[i]).size() + 1);
    apply_string_macro_expansion(&table_ptr[i], buffer.data(), buffer.size());
  }
  const std::size_t length = std::strlen(buffer.data());
  // A name of exactly the maximum length is still accepted; a longer one is not truncated but
  // yields an empty string and false.
  if (length > BMC_UTILS_MAX_FILENAME) {
    filename_expanded->clear();
    return false;
  }
  filename_expanded->assign(buffer.data(), length);
  return true;
}

// Collects the untimed BE variables that together identify a state: a Boolean state variable
// directly, a scalar one through its bits. Variables that are not state variables are skipped, as
// they do not tell two states apart. The caller receives a new list.
lsList Bmc_Utils_get_vars_list_for_uniqueness_fsm(BeEnc_ptr be_enc, SexpFsm_ptr bool_fsm) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  NodeList_ptr vars = SexpFsm_get_vars_list(bool_fsm);
  lsList out = lsCreate();
  for (ListIter_ptr i = NodeList_get_first_iter(vars); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr var = NodeList_get_elem_at(vars, i);
    if (!SymbTable_is_symbol_state_var(st, var)) continue;
    if (SymbTable_is_symbol_bool_var(st, var)) {
      lsNewEnd(out, BeEnc_name_to_untimed(be_enc, var), LS_NH);
      continue;
    }
    NodeList_ptr bits = BoolEnc_get_var_bits(benc, var);
    for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
         b = ListIter_get_next(b))
      lsNewEnd(out, BeEnc_name_to_untimed(be_enc, NodeList_get_elem_at(bits, b)), LS_NH);
    // The bit list is destroyed after each variable, whereas vars is only borrowed from the
    // machine.
    NodeList_destroy(bits);
  }
  return out;
}

namespace {

// Reads the text in the mode of the wrapper, type-checks and converts it.
be_ptr constraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str,
                              node_ptr* node_expr, bool next) {
  TesselEnv_ptr env = be_enc->environment;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  node_ptr parsed = Nil;
  // Starts as a failure, so the text counts as read only if the parser reports 0.
  int read = 1;
  // A text the parser rejects ends here too, with the conversion's message.
  if (ErrorMgr_protect(errors, [&] {
        read = next ? Parser_ReadNextExprFromString(env, str, &parsed)
                    : Parser_ReadSimpExprFromString(env, str, &parsed);
      }) != 0)
    read = 1;
  be_ptr result = nullptr;
  // The parser wraps the expression in a node that records the mode; the wrapper must fit the mode
  // asked for before its child is taken as the expression.
  if (read == 0 && parsed != Nil && node_get_type(parsed) == (next ? NEXTWFF : SIMPWFF)) {
    node_ptr expr = car(parsed);
    // Errors raised by type checking or conversion are caught here and turned into a status, so
    // both kinds of failure end in the one message below. If parsing already failed, *node_expr is
    // left untouched.
    const int status = ErrorMgr_protect(errors, [&] {
      TypeChecker_ptr tc = BaseEnc_get_type_checker(BASE_ENC(bdd_enc));
      if (!TypeChecker_is_expression_wellformed(tc, expr, Nil))
        ErrorMgr_error_type_system_violation(errors);
      // Only a Boolean expression constrains states.
      SymbType_ptr type = TypeChecker_get_expression_type(tc, expr, Nil);
      if (type == nullptr || !SymbType_is_boolean(type))
        ErrorMgr_error_type_system_violation(errors);
      result = Bmc_Conv_Bexp2Be(be_enc, Compile_detexpr2bexpr(bdd_enc, expr));
      if (node_expr != nullptr) *node_expr = expr;
    });
    if (status != 0) {
      result = nullptr;
      if (node_expr != nullptr) *node_expr = Nil;
    }
  }
  // Raised outside the protected blocks, so it reaches the caller's own error handling.
  if (result == nullptr)
    ErrorMgr_rpterr(errors, "Conversion from expression to BE (aka RBC) failed.");
  return result;
}

} // namespace

be_ptr Bmc_Utils_simple_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str,
                                              node_ptr* node_expr) {
  return constraint_from_string(be_enc, bdd_enc, str, node_expr, false);
}

be_ptr Bmc_Utils_next_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str,
                                            node_ptr* node_expr) {
  return constraint_from_string(be_enc, bdd_enc, str, node_expr, true);
}

// Names each loop condition with a fresh variable and returns prob extended by the definitions, so
// a model shows directly through one variable which loop was taken.
be_ptr Bmc_Utils_add_loopback_labels(BeEnc_ptr be_enc, int k, int l, be_ptr prob) {
  if (Bmc_Utils_IsNoLoopback(l)) return prob;
  Vector_ptr loops =
      static_cast<Vector_ptr>(TesselEnv_get_value(be_enc->environment, ENV_BMC_LOOPBACK));
  if (loops == nullptr) return prob;
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  // Labels are numbered from just above the encoder's highest index, to keep clear of its
  // variables. Empty entries use up no number: with a highest index of 40 and only times 0 and 2
  // filled, the labels are 41 and 42.
  int v = BeEnc_get_max_var_index(be_enc);
  for (int t = 0; t < k && static_cast<std::uint64_t>(t) < loops->count; ++t) {
    be_ptr c = static_cast<be_ptr>(loops->data[t]);
    if (c == nullptr) continue;
    be_ptr x = Be_Index2Var(mgr, ++v);
    // An equivalence rather than an implication: the label is true exactly when its loop condition
    // holds, so reading it cannot mislead.
    prob = Be_And(mgr, prob, Be_Iff(mgr, x, c));
    // The condition is overwritten by its label, so after this call the vector holds variables, no
    // longer the loop conditions.
    loops->data[t] = x;
  }
  return prob;
}

void Bmc_Utils_destroy_loopback_labels(BeEnc_ptr be_enc) {
  Vector_ptr loops =
      static_cast<Vector_ptr>(TesselEnv_get_value(be_enc->environment, ENV_BMC_LOOPBACK));
  // Only the entries go; the vector itself stays in the environment. The labels belong to one
  // problem, so this comes after its trace has been built.
  if (loops != nullptr) Vector_clear(loops);
}
