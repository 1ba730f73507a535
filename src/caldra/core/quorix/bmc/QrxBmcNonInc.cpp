// The invariant algorithms that build each bound's problem whole: classic
// one-step induction, Een-Sorensson k-induction (with its optional extra
// step) and windowed falsification; the problem builders; the shared
// preparation of a check; and the entry point that makes the encoders of
// the chosen algorithm and runs it under a recovery point. The incremental
// algorithms are in QrxBmcInc.cpp, interpolation in QrxBmcItp.cpp.
#include "caldra/core/quorix/bmc/QrxBmcInvarInt.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/plugins/TraceStdPlugins.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <string>
#include <vector>

// ---- the preparation of one check ---------------------------------------------------

bool qrx_bmc_invar_show(TesselEnv_ptr env) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  // Traces are shown unless the option is registered and turned off, so an environment without the
  // option behaves as if it were on.
  return !OptsHandler_is_option_registered(opts, QRX_BMC_SHOW_TRACE_OPTION) ||
         OptsHandler_get_bool_option_value(opts, QRX_BMC_SHOW_TRACE_OPTION);
}

// Prepares one check: builds the machine, rewrites the property and keeps the results for the
// algorithm. enc2 is the second encoder for algorithms that work on two, and null for the ones
// here.
QrxBmcInvarRun::QrxBmcInvarRun(TesselEnv_ptr e, QrxEnc_ptr encoder, Prop_ptr p, QrxEnc_ptr enc2,
                               bool status_test)
    : env(e), em(TesselEnv_exprs(e)), streams(TesselEnv_streams(e)), enc(encoder), original(p),
      show(qrx_bmc_invar_show(e)), cex(opt_counter_examples(TesselEnv_options(e))),
      verbosity(get_verbose_level(TesselEnv_options(e))) {
  // Returning early leaves rw unset, which the destructor tests, and prop, fsm and P without a
  // rewritten property behind them. Algorithms therefore ask skipped() before they use any of
  // these.
  if (status_test && Prop_get_status(p) != Prop_Unchecked) return;
  Prop_compute_ground_sexp_fsm(env, p);
  rw = QrxPropRewriter_create(env, p, 1, 0, enc, enc2);
  prop = Prop_Rewriter_rewrite(rw);
  fsm = Prop_get_scalar_sexp_fsm(prop);
  // P is flattened but untimed. It means nothing to the solver as a state until at() or not_p()
  // moves it to a time, and the problem builders expect it in this untimed form.
  P = Prop_get_flattened_expr(prop, BaseEnc_get_symb_table(BASE_ENC(enc)));
}

QrxBmcInvarRun::~QrxBmcInvarRun() {
  if (rw == nullptr) return;
  // The algorithms set status and trace on the rewritten property, so they have to be copied to
  // the caller's property before the rewriter goes. The encoder must outlive this object, as the
  // rewriter was created on it.
  Prop_Rewriter_update_original_property(rw);
  QrxPropRewriter_destroy(rw);
}

void QrxBmcInvarRun::banner(const char* text) const {
  if (verbosity > 0) Logger_log(TesselEnv_logger(env), "%s", text);
}

node_ptr QrxBmcInvarRun::at(node_ptr e, int t) const {
  return QrxBmc_untimed_expr_to_time(em, e, t);
}

node_ptr QrxBmcInvarRun::not_p(int t) const {
  return ExprMgr_not(em, at(P, t));
}

void QrxBmcInvarRun::print_prop() const {
  print_invar(StreamMgr_get_output_ostream(streams), prop,
              static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
}

void QrxBmcInvarRun::print_prop_line(const char* prefix, const char* suffix) const {
  StreamMgr_print_output(streams, "%s", prefix);
  print_prop();
  StreamMgr_print_output(streams, "%s", suffix);
}

void QrxBmcInvarRun::log_for_prop() const {
  if (verbosity <= 2) return;
  Logger_ptr logger = TesselEnv_logger(env);
  Logger_log(logger, " for ");
  print_invar(Logger_get_ostream(logger), prop,
              static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
}

// Returns the index of the registered trace, or a negative number when there is none; the callers
// test for that. The trace is built from the solver's model, so the call must come before the
// backtrack point of the satisfiable problem is popped.
int QrxBmcInvarRun::extract(QrxEnc_ptr from, const char* name, int s) const {
  // A trace is shown only once it replays: a run of the machine that ends
  // in a state against the property.
  return cex ? Qrx_Bmc_Utils_extract_register_replayed_trace(fsm, from, TRACE_TYPE_COUNTEREXAMPLE,
                                                             name, s, P)
             : -1;
}

// Status and trace are stored first, so they are set even when print_verdict is false and nothing
// is printed. The property's trace number is the index plus one: index 0 is stored as 1.
void QrxBmcInvarRun::report_false_with_trace(int index, int s, bool print_verdict) {
  Prop_set_status(prop, Prop_False);
  if (index >= 0) Prop_set_trace(prop, index + 1);
  if (!print_verdict) return;
  StreamMgr_print_output(streams, "-- ");
  print_prop();
  StreamMgr_print_output(streams, "is false, a counter-example of size %d exists\n", s);
  if (index >= 0 && show) {
    StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, index);
  }
  StreamMgr_flush_streams(streams);
}

void QrxBmcInvarRun::report_true(const char* suffix) {
  print_prop_line("-- ", suffix);
  StreamMgr_flush_streams(streams);
  Prop_set_status(prop, Prop_True);
}

// Expects a model in which P fails somewhere in lo .. hi. The state hi is not evaluated: if no
// earlier state is known to violate P, the violation has to be there. For the window 4 .. 7 only
// the states 4, 5 and 6 are looked up.
int QrxBmcInvarRun::first_violation(QrxEnc_ptr from, int lo, int hi) const {
  qrx_env solver = QrxEnc_get_environment(from);
  for (int t = lo; t < hi; ++t) {
    qrx_term value = qrx_get_model_value(solver, QrxEnc_expr_to_term(from, at(P, t)));
    // A state whose value the solver cannot give is passed over, not taken as a violation.
    if (value != QRX_ERROR_TERM && qrx_term_is_false(solver, value)) return t;
  }
  return hi;
}

// Returns with the backtrack point still pushed, whatever the answer, so that the model can be
// read afterwards. The caller has to pop it.
bool QrxBmcInvarRun::violated_at(QrxEnc_ptr on, int t) const {
  QrxEnc_push_backtrack_point(on);
  QrxEnc_assert_expr(on, not_p(t));
  return QrxEnc_solve(on) != 0;
}

void QrxBmcInvarRun::dump(const char* file, QrxBmcDumpFormat format, node_ptr problem, int k,
                          const char* suffix) const {
  if (file == nullptr || format == QRX_BMC_DUMP_NONE) return;
  char path[4096];
  qrx_bmc_dump_expand_filename(env, k, 0, Prop_get_index(original), file, suffix,
                               qrx_bmc_dump_format_to_string(env, format), path, sizeof path);
  qrx_bmc_dump_to_file(enc, problem, path, format);
}

// ---- problem builders -----------------------------------------------------------------

namespace {

// OR over the state variables of v[t1] differing from v[t2].
node_ptr states_differ(ExprMgr_ptr em, SymbTable_ptr st, NodeList_ptr vars, int t1, int t2) {
  // Starting from false means that with no variables two states never differ. One differing
  // variable is enough to tell the states apart.
  node_ptr res = ExprMgr_false(em);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    node_ptr a = QrxBmc_untimed_expr_to_time(em, v, t1);
    node_ptr b = QrxBmc_untimed_expr_to_time(em, v, t2);
    // A BIT variable is boolean, so xor expresses the difference directly. The others go through
    // notequal, which takes the symbol table.
    res = ExprMgr_or(
        em, res, node_get_type(v) == BIT ? ExprMgr_xor(em, a, b) : ExprMgr_notequal(em, a, b, st));
  }
  return res;
}

ExprMgr_ptr exprs_of(QrxEnc_ptr enc) {
  return TesselEnv_exprs(enc->environment);
}

SymbTable_ptr symbols_of(QrxEnc_ptr enc) {
  return BaseEnc_get_symb_table(BASE_ENC(enc));
}

BoolEncClient_ptr client_of(QrxEnc_ptr enc) {
  return BOOL_ENC_CLIENT(enc);
}

} // namespace

// Says that state t differs from each earlier state; for t = 2 it differs from state 1 and from
// state 0. At t = 0 the result is true. Conjoined for growing t, these make all the states of the
// path distinct.
node_ptr qrx_bmc_invar_uniqueness(QrxEnc_ptr enc, SexpFsm_ptr fsm, int t) {
  ExprMgr_ptr em = exprs_of(enc);
  NodeList_ptr vars = Qrx_Bmc_Model_GetStateVars(client_of(enc), fsm);
  node_ptr res = ExprMgr_true(em);
  for (int i = 0; i < t; ++i)
    res = ExprMgr_and(em, res, states_differ(em, symbols_of(enc), vars, t, i));
  NodeList_destroy(vars);
  return res;
}

// Written as an implication that has to be valid: each initial state that meets the machine's
// invariants satisfies P. A solver looks for a violation by asserting its negation.
node_ptr QrxBmc_Gen_InvarBaseStep(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P) {
  ExprMgr_ptr em = exprs_of(enc);
  node_ptr init = ExprMgr_and(em, QrxBmc_Model_GetInit0(client_of(enc), fsm),
                              QrxBmc_Model_GetInvarAtTime(client_of(enc), fsm, 0));
  return ExprMgr_implies(em, init, QrxBmc_untimed_expr_to_time(em, P, 0));
}

// The path has one transition and no initial condition, so state 0 may be unreachable. A failure
// of this step is therefore no counterexample, only a sign that P is not inductive in one step.
node_ptr QrxBmc_Gen_InvarInductStep(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P) {
  ExprMgr_ptr em = exprs_of(enc);
  node_ptr path = ExprMgr_and(em, QrxBmc_Model_GetPathNoInit(client_of(enc), fsm, 1),
                              QrxBmc_untimed_expr_to_time(em, P, 0));
  return ExprMgr_implies(em, path, QrxBmc_untimed_expr_to_time(em, P, 1));
}

// Negating the conjunction turns the proof into a satisfiability question. No model means that
// base and step both hold, so P is an invariant; a model breaks one of the two without saying
// which.
node_ptr QrxBmc_Gen_InvarProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P) {
  ExprMgr_ptr em = exprs_of(enc);
  return ExprMgr_not(em, ExprMgr_and(em, QrxBmc_Gen_InvarBaseStep(enc, fsm, P),
                                     QrxBmc_Gen_InvarInductStep(enc, fsm, P)));
}

// All the problems share one path of n transitions. base starts it in an initial state and asks
// for the first violation at n; step drops the initial state but wants distinct states.
// Satisfiable base refutes P, while unsatisfiable step proves it, provided that the bases up to n
// are unsatisfiable.
void QrxBmc_Gen_InvarProblem_EenSorensson(SexpFsm_ptr fsm, QrxEnc_ptr enc, node_ptr P, int n,
                                          node_ptr* base, node_ptr* step, node_ptr* extra) {
  ExprMgr_ptr em = exprs_of(enc);
  BoolEncClient_ptr client = client_of(enc);
  node_ptr path = QrxBmc_Model_GetPathNoInit(client, fsm, n);
  // For n = 0 the interval 0 .. -1 is empty, so base asks only whether an initial state violates
  // P.
  node_ptr holds = QrxBmc_untimed_to_timed_and_interval(em, P, 0, n - 1);
  node_ptr fails = ExprMgr_not(em, QrxBmc_untimed_expr_to_time(em, P, n));
  node_ptr init = QrxBmc_Model_GetInit0(client, fsm);
  node_ptr uniq = ExprMgr_true(em);
  // The pairs cover the states 0 .. n - 1; for n = 3 they are (1,0), (2,0) and (2,1). In step,
  // state n needs no pair, since P fails there and holds in all the earlier ones. Below n = 2
  // there is no pair to build.
  if (n > 1) {
    NodeList_ptr vars = Qrx_Bmc_Model_GetStateVars(client, fsm);
    for (int j1 = 1; j1 <= n - 1; ++j1)
      for (int j2 = 0; j2 < j1; ++j2)
        uniq = ExprMgr_and(em, uniq, states_differ(em, symbols_of(enc), vars, j1, j2));
    NodeList_destroy(vars);
  }
  node_ptr path_holds_fails = ExprMgr_and(em, ExprMgr_and(em, path, holds), fails);
  *base = ExprMgr_and(em, init, path_holds_fails);
  *step = ExprMgr_and(em, path_holds_fails, uniq);
  if (extra == nullptr) return;
  // The extra step looks for a path from an initial state that meets no initial state again and
  // repeats none of the states 0 .. n - 1. If there is none, longer runs add no new states to
  // search. P does not occur in it.
  node_ptr not_init = ExprMgr_true(em);
  for (int i = 1; i <= n; ++i)
    not_init = ExprMgr_and(em, not_init, ExprMgr_not(em, QrxBmc_Model_GetInitI(client, fsm, i)));
  *extra = ExprMgr_and(em, ExprMgr_and(em, ExprMgr_and(em, init, path), not_init), uniq);
}

// With lo = 4 and hi = 7 the path has 7 transitions, P holds in the states 0 to 3 and fails in at
// least one of 4 to 7. Assuming P before lo loses nothing only if the earlier windows were already
// found unsatisfiable.
node_ptr Qrx_Bmc_Gen_InvarProblem_Falsification(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int lo,
                                                int hi) {
  ExprMgr_ptr em = exprs_of(enc);
  node_ptr path = QrxBmc_Model_GetPathWithInit(client_of(enc), fsm, hi);
  node_ptr holds = QrxBmc_untimed_to_timed_and_interval(em, P, 0, lo - 1);
  node_ptr not_p = ExprMgr_not(em, P);
  // A window with lo above hi is reduced to the single time lo. The falsification loop in this
  // file never asks for one, as its hi is at least lo.
  node_ptr fails = lo > hi ? QrxBmc_untimed_expr_to_time(em, not_p, lo)
                           : QrxBmc_untimed_to_timed_or_interval(em, not_p, lo, hi);
  return ExprMgr_and(em, ExprMgr_and(em, path, holds), fails);
}

// ---- classic ----------------------------------------------------------------------------

namespace {

// After the verdict line "... is false": the counterexample registered at
// index (none when negative) shown, and both stored in the property.
void report_false(QrxBmcInvarRun& run, int index) {
  if (index >= 0 && run.show) {
    StreamMgr_print_output(run.streams, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(TesselEnv_traces(run.env), nullptr, -1, index);
  }
  Prop_set_status(run.prop, Prop_False);
  if (index >= 0) Prop_set_trace(run.prop, index + 1);
}

} // namespace

int QrxBmc_GenSolveInvar(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, bool solve,
                         const char* dump_file, QrxBmcDumpFormat dump_format) {
  QrxBmcInvarRun run(env, enc, prop, nullptr);
  if (run.skipped()) return 0;
  run.banner("\nGenerating BMC invariant problem for classic algorithm\n");
  // Built before the base is solved, so that the dump holds the complete problem even when no
  // solving is asked for.
  node_ptr F = QrxBmc_Gen_InvarProblem(enc, run.fsm, run.P);
  run.dump(dump_file, dump_format, F, 1, "_bmc_classic");
  if (!solve) return 0;
  // An initial state that breaks the invariant makes it false, that state
  // the counterexample; the induction fails only where the base holds.
  QrxEnc_push_backtrack_point(enc);
  if (qrx_bmc_solve_and_report(
          enc, ExprMgr_not(exprs_of(enc), QrxBmc_Gen_InvarBaseStep(enc, run.fsm, run.P)), "-- ",
          run.prop, " is false", nullptr, nullptr, nullptr)) {
    // The violation is in an initial state, so the trace has length 0. It is extracted before the
    // pop, while the model is still there.
    report_false(run, run.extract(enc, "QRX BMC counterexample", 0));
    QrxEnc_pop_backtrack_point(enc);
    return 0;
  }
  // The negated base must leave the encoder before F is solved. It has just been found
  // unsatisfiable, so together with it F would be unsatisfiable too and each property would come
  // out true.
  QrxEnc_pop_backtrack_point(enc);
  // The base is known to hold here, so a model of F can only come from the induction step. No
  // model proves the property. F is not put under a backtrack point, and its model serves for the
  // trace below.
  if (!qrx_bmc_solve_and_report(enc, F, "-- cannot prove the ", run.prop,
                                " is true or false : the induction failed", "-- ", run.prop,
                                " is true\n")) {
    Prop_set_status(run.prop, Prop_True);
    return 0;
  }
  // The induction failed: the property stays Unchecked.
  if (!(run.show && run.cex)) return 0;
  // The trace covers the two states of the single transition: P holds in the first and fails in
  // the second. The first need not be reachable, hence the type of an induction sequence and not
  // of a counterexample.
  Trace_ptr trace = Qrx_create_trace_from_qrx_model(
      enc, SexpFsm_get_symbols_list(run.fsm), TRACE_TYPE_INDUCTION_SEQUENCE, "Failed induction", 1);
  if (trace == nullptr) return 0;
  // A manager of its own keeps this trace out of the environment's numbering, and the property
  // gets no trace number. The plugin has to be registered here too, since the new manager is
  // separate from the environment's.
  TraceMgr_ptr private_mgr = TraceMgr_create(env);
  const int plugin = TraceMgr_register_plugin(private_mgr, TraceExplainer_create(true));
  const int index = TraceMgr_register_trace(private_mgr, trace);
  StreamMgr_print_output(run.streams,
                         "-- as demonstrated by the following induction step sequence\n");
  TraceMgr_execute_plugin(private_mgr, nullptr, plugin, index);
  TraceMgr_destroy(private_mgr);
  return 0;
}

// ---- Een-Sorensson ---------------------------------------------------------------------

int QrxBmc_GenSolveInvar_EenSorensson(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                                      bool solve, bool extra, const char* dump_file,
                                      QrxBmcDumpFormat dump_format) {
  QrxBmcInvarRun run(env, enc, prop, nullptr);
  if (run.skipped()) return 0;
  run.banner("\nGenerating BMC invariant problems for een-sorensson algorithm\n");
  // The bounds have to start at 0 and go up one by one: a step proof at bound i relies on the
  // bases 0 .. i having been found unsatisfiable in this same loop.
  for (int i = 0; i <= k; ++i) {
    node_ptr base = Nil, step = Nil, extra_step = Nil;
    QrxBmc_Gen_InvarProblem_EenSorensson(run.fsm, enc, run.P, i, &base, &step,
                                         extra ? &extra_step : nullptr);
    // Any bound is printed whole.
    const std::string bound = std::to_string(i);
    run.dump(dump_file, dump_format, base, i, "_bmc_base_");
    run.dump(dump_file, dump_format, step, i, "_bmc_step_");
    if (extra) run.dump(dump_file, dump_format, extra_step, i, "_bmc_extra_step_");
    if (!solve) continue;

    QrxEnc_push_backtrack_point(enc);
    if (qrx_bmc_solve_and_report(enc, base, "-- ", run.prop, " is false", nullptr, nullptr,
                                 nullptr)) {
      // The base wants P in the states before i, so the violation is in state i and the trace has
      // exactly i transitions.
      const int index = run.extract(enc, "QRX BMC counterexample", i);
      QrxEnc_pop_backtrack_point(enc);
      report_false(run, index);
      return 0;
    }
    QrxEnc_pop_backtrack_point(enc);
    QrxEnc_push_backtrack_point(enc);
    auto report_step = [&](node_ptr f) {
      return qrx_bmc_solve_and_report(enc, f, "-- no proof or counterexample found with bound ",
                                      nullptr, bound.c_str(), "-- ", run.prop, "  is true\n");
    };
    bool sat = report_step(step);
    // The extra step is tried only when the ordinary step gave no proof. The step is popped first,
    // since otherwise the two problems would be solved as one conjunction, which could be
    // unsatisfiable without either of them being so.
    if (extra && sat) {
      QrxEnc_pop_backtrack_point(enc);
      QrxEnc_push_backtrack_point(enc);
      sat = report_step(extra_step);
    }
    QrxEnc_pop_backtrack_point(enc);
    // Either problem without a model is enough for a proof, as the base of this bound has already
    // failed to give a counterexample. If both have models, the next bound is tried; after k the
    // property stays Unchecked.
    if (!sat) {
      Prop_set_status(run.prop, Prop_True);
      return 0;
    }
  }
  return 0;
}

// ---- falsification ----------------------------------------------------------------------

int QrxBmc_GenSolveInvar_falsification(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                                       int step, bool solve, const char* dump_file,
                                       QrxBmcDumpFormat dump_format) {
  QrxBmcInvarRun run(env, enc, prop, nullptr);
  if (run.skipped()) return 0;
  run.banner("\nGenerating BMC invariant problem for falsification algorithm.\n");
  QrxEnc_reset_assertions(enc);
  // A step below 1 would never move lo forward and the loop would not end.
  if (step < 1) step = 1;
  for (int lo = 0; lo <= k; lo += step) {
    // The last window is cut at k. With k = 10 and step 4 the windows are 0 .. 3, 4 .. 7 and 8 ..
    // 10. They follow on without a gap, which the assumption that P holds before lo depends on.
    const int hi = std::min(lo + step - 1, k);
    node_ptr F = Qrx_Bmc_Gen_InvarProblem_Falsification(enc, run.fsm, run.P, lo, hi);
    run.dump(dump_file, dump_format, F, lo, "_bmc_falsification");
    if (!solve) continue;
    QrxEnc_push_backtrack_point(enc);
    QrxEnc_assert_expr(enc, F);
    const int answer = QrxEnc_solve(enc);
    if (answer == 1) {
      // The trace ends at the first violation in the window.
      const int s = run.first_violation(enc, lo, hi);
      // The model's path runs to hi, but the trace is cut at s, because the replay wants a run
      // whose last state violates P.
      const int index = run.extract(enc, "QRX BMC counterexample", s);
      QrxEnc_pop_backtrack_point(enc);
      run.report_false_with_trace(index, s, run.show);
      return 0;
    }
    // Only 1 and 0 are verdicts. Another answer must not be printed as a window without
    // counterexample, as the next window would then assume P on states that were never decided.
    if (answer != 0)
      ErrorMgr_internal_error(TesselEnv_errors(env), "unexpected result from Quorix");
    if (step == 1)
      StreamMgr_print_output(run.streams, "-- no counterexample found with bound %d", lo);
    else
      StreamMgr_print_output(run.streams, "-- no counterexample found with bound between %d and %d",
                             lo, hi);
    run.log_for_prop();
    StreamMgr_print_output(run.streams, "\n");
    StreamMgr_flush_streams(run.streams);
    QrxEnc_pop_backtrack_point(enc);
  }
  return 0;
}

// ---- entry points ---------------------------------------------------------------------------

int Quorix_bmc_check_invar(TesselEnv_ptr env, Prop_ptr prop, int k, int step,
                           QrxBmcInvarAlgorithm algorithm, bool incremental, bool no_solve,
                           bool extra, QrxBmcDumpFormat dump_format, const char* dump_file) {
  // Tested before any encoder is made. The last case of the switch below is a default, so an
  // algorithm outside the range would otherwise be run as interpolation.
  if (algorithm < QRX_BMC_INVAR_CLASSIC || algorithm > QRX_BMC_INVAR_INTERPOLANTS)
    error_unreachable_code();
  BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env);
  static const char* const model_generation[] = {"model_generation", "true", nullptr};
  // Declared outside the protected body, so that the encoders made before an error are still known
  // and can be destroyed after it.
  std::vector<QrxEnc_ptr> encoders;
  int result = 0;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    switch (algorithm) {
    case QRX_BMC_INVAR_FALSIFICATION:
      // This algorithm looks up single values in the model to find the first violation, so model
      // generation is requested from the solver. The options are name and value pairs closed by a
      // null pointer.
      encoders.push_back(qrx_bmc_new_encoder_ext(bdd_enc, false, model_generation));
      break;
    case QRX_BMC_INVAR_INTERPOLANTS:
      encoders.push_back(qrx_bmc_new_encoder_ext(bdd_enc, true, nullptr));
      break;
    case QRX_BMC_INVAR_DUAL:
      encoders.push_back(qrx_bmc_new_encoder(bdd_enc));
      encoders.push_back(qrx_bmc_new_encoder(bdd_enc));
      break;
    default:
      encoders.push_back(qrx_bmc_new_encoder(bdd_enc));
    }
    QrxEnc_ptr enc = encoders[0];
    const bool solve = !no_solve;
    switch (algorithm) {
    case QRX_BMC_INVAR_CLASSIC:
      // The functions whose value is dropped here return 0 on each of their paths, so result stays
      // 0. Their failures arrive as errors, through failed. no_solve and the dump arguments take
      // effect only in these non-incremental algorithms.
      QrxBmc_GenSolveInvar(env, enc, prop, solve, dump_file, dump_format);
      break;
    case QRX_BMC_INVAR_EEN_SORENSSON:
      QrxBmc_GenSolveInvar_EenSorensson(env, enc, prop, k, solve, extra, dump_file, dump_format);
      break;
    case QRX_BMC_INVAR_FALSIFICATION:
      if (incremental)
        result = QrxBmc_SolveInvar_falsification_incremental(env, enc, prop, k, step);
      else
        QrxBmc_GenSolveInvar_falsification(env, enc, prop, k, step, solve, dump_file, dump_format);
      break;
    case QRX_BMC_INVAR_DUAL:
      result = QrxBmc_SolveInvar_Dual(env, enc, encoders[1], prop, k);
      break;
    case QRX_BMC_INVAR_ZIGZAG:
      result = QrxBmc_SolveInvar_ZigZag(env, prop, enc, k);
      break;
    case QRX_BMC_INVAR_INTERP_SEQ:
      result = QrxBmc_SolveInvar_interpolation_sequence(env, enc, prop, k);
      break;
    default:
      result = QrxBmc_SolveInvar_interpolants(env, enc, prop, k);
    }
  });
  // By now the algorithm has returned and its run object, with the rewriter on the encoder, is
  // gone. Destroying an encoder inside the switch would pull it away from under that rewriter.
  for (QrxEnc_ptr e : encoders)
    QrxEnc_destroy(e);
  return failed != 0 ? 1 : result;
}

int Quorix_bmc_check_invar_props(TesselEnv_ptr env, NodeList_ptr props, int k, int step,
                                 QrxBmcInvarAlgorithm algorithm, bool incremental, bool no_solve,
                                 bool extra, QrxBmcDumpFormat dump_format, const char* dump_file) {
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    Prop_ptr prop = reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(props, it));
    const int r = Quorix_bmc_check_invar(env, prop, k, step, algorithm, incremental, no_solve,
                                         extra, dump_format, dump_file);
    // An inconclusive check returns 0 and the loop goes on; only an error or a non-zero result of
    // an algorithm ends it, leaving the later properties unchecked.
    if (r != 0) return r;
  }
  return 0;
}
