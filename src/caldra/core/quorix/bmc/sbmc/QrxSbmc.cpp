// The zig-zag incremental SBMC driver over SMT and its counterexamples. The
// tableau comes from QrxSbmcTableauInc.h, the variables and the layer from
// QrxSbmcUtils.h; the bound loop is that of the framework's SAT SBMC, with
// backtrack points of the SMT encoder in place of volatile clause groups.
#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcDeadlock.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/quorix/bmc/sbmc/QrxSbmcTableauInc.h"
#include "caldra/core/quorix/checkers/QrxPropRewriter.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <exception>
#include <unordered_set>

namespace {

// set_up creates the layer under this name and tear_down removes it under the same name, so both
// must keep using this constant.
constexpr const char* kLayerName = "LTL translation vars";

// One check: the shared encoding, the verdicts and the bound loop.
class ZigzagRun : public QrxSbmcIncRun {
public:
  ZigzagRun(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop)
      : QrxSbmcIncRun(env, enc, prop), streams_(TesselEnv_streams(env)) {}

  void run(int k, bool completeness);

private:
  // Prints the property as the caller gave it, not the rewritten one the run works on, so the
  // verdict line shows the user's own formula.
  void print_verdict(const char* verdict) {
    OStream_ptr out = StreamMgr_get_output_ostream(streams_);
    OStream_printf(out, "-- ");
    print_spec(out, prop_, static_cast<PropPrintMethod>(get_prop_print_method(opts_)));
    OStream_printf(out, "%s", verdict);
  }
  void print_for_property() {
    if (!opt_verbose_level_gt(opts_, 2)) return;
    Logger_log(logger_, " for ");
    print_spec(Logger_get_ostream(logger_), prop_,
               static_cast<PropPrintMethod>(get_prop_print_method(opts_)));
  }
  bool completeness_check(int k);
  bool falsification_check(int k);

  StreamMgr_ptr streams_;
};

} // namespace

// Stores its arguments and takes no resources; set_up does the acquiring. An error thrown in
// set_up therefore meets a complete object, and the destructor still runs. The count of exceptions
// in flight is kept so that tear_down can tell an error raised during this run from one already
// unwinding when the run began.
QrxSbmcIncRun::QrxSbmcIncRun(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop)
    : env_(env), enc_(enc), prop_(prop), opts_(TesselEnv_options(env)),
      logger_(TesselEnv_logger(env)), em_(TesselEnv_exprs(env)),
      unwinding_(std::uncaught_exceptions()) {}

QrxSbmcIncRun::~QrxSbmcIncRun() {
  tear_down();
}

// Consumes the list: each expression is taken off the front and asserted, then the empty list is
// destroyed. Callers hand over a freshly built list and must not touch it afterwards.
void QrxSbmcIncRun::assert_list(lsList l) {
  lsGeneric c = nullptr;
  while (lsDelBegin(l, &c) == LS_OK)
    assert_expr(static_cast<node_ptr>(c));
  lsDestroy(l, nullptr);
}

// The assertion is made at any verbosity; only the logging depends on the level. The label is a
// printf format that takes a and b in order, and a label without conversions ignores them.
void QrxSbmcIncRun::assert_logged(node_ptr e, const char* label, int a, int b) {
  assert_expr(e);
  if (!opt_verbose_level_ge(opts_, 6)) return;
  Logger_log(logger_, label, a, b);
  Logger_nlog(logger_, TesselEnv_wff_printer(env_), "%N\n", e);
}

// Looks through the variables of the machine's whole symbol table, not just those in the property,
// and stops at the first infinite-precision one, so a run warns at most once.
void QrxSbmcIncRun::warn_infinite_precision() {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm_);
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_VAR) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    if (!SymbType_is_infinite_precision(SymbTable_get_var_type(st, v))) continue;
    StreamMgr_print_error(
        TesselEnv_streams(env_),
        "*** Warning: Performing completeness check with models that contain ***\n"
        "*** Warning: infinite precision variables is still experimental and ***\n"
        "*** Warning: may result in errors or strange behaviors              ***\n");
    return;
  }
}

// Must run once before run(), which relies on the layer, the state vectors and the base
// constraints made here. The steps build on each other: the rewritten property supplies the
// machine and the formula, and these in turn supply the layer and the variables. Any step may be
// cut short by an error, so tear_down checks what has been reached.
void QrxSbmcIncRun::set_up(bool virtual_unrolling, bool completeness) {
  Prop_compute_ground_sexp_fsm(env_, prop_);
  rw_ = QrxPropRewriter_create(env_, prop_, 1, 0, enc_, nullptr);
  work_ = qrx_bmc_rewrite_ltl_prop(env_, rw_, true);
  fsm_ = Prop_get_scalar_sexp_fsm(work_);
  if (completeness) warn_infinite_precision();
  f_ = qrx_sbmc_make_boolean_formula(env_, work_);
  // The rewriter was handed this encoder too, and the caller may have used it before; the
  // unrolling has to start from an empty problem.
  QrxEnc_reset_assertions(enc_);
  lassos_only_ = qrx_bmc_machine_may_deadlock(env_, enc_, fsm_);

  vars_ = qrx_sbmc_state_vars_create(env_);
  if (opt_verbose_level_gt(opts_, 4)) qrx_sbmc_state_vars_print(vars_, Logger_get_stream(logger_));
  NodeList_ptr state_vars = Qrx_Bmc_Model_GetStateVars(BOOL_ENC_CLIENT(enc_), fsm_);
  // A variable may occur more than once in the machine's list; the set lets only its first
  // occurrence into trans_state_vars and keeps the original order.
  std::unordered_set<node_ptr> seen;
  for (ListIter_ptr it = NodeList_get_first_iter(state_vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(state_vars, it);
    if (seen.insert(v).second) lsNewEnd(vars_->trans_state_vars, v, LS_NH);
  }
  NodeList_destroy(state_vars);
  Qrx_Sbmc_inc_setup_layer(fsm_, enc_, kLayerName, vars_, f_, virtual_unrolling, 0, false,
                           &simple_path_var_, &infos_);
  qrx_sbmc_find_relevant_vars(env_, vars_, fsm_, f_);
  if (opt_verbose_level_gt(opts_, 4)) qrx_sbmc_state_vars_print(vars_, Logger_get_stream(logger_));

  // One LoopExists instance, taken at the L state, serves the whole run: later bounds all refer to
  // this same variable instead of making one per time step.
  loop_exists_ = at(vars_->LoopExists_var, qrx_sbmc_L_state());
  in_loop_ = array_alloc(node_ptr, 1);
  qrx_sbmc_init_state_vector(enc_, f_, infos_, qrx_sbmc_L_state(), vars_->LastState_var,
                             loop_exists_);
  qrx_sbmc_init_state_vector(enc_, f_, infos_, qrx_sbmc_E_state(), vars_->LastState_var,
                             loop_exists_);
  assert_logged(QrxBmc_Model_GetInitI(BOOL_ENC_CLIENT(enc_), fsm_, qrx_sbmc_real_k(0)),
                "Forced initial condition: ");
  assert_list(qrx_sbmc_unroll_base(enc_, f_, infos_, loop_exists_, true));
}

// Everything asserted here is permanent and carries over to larger bounds, so only what is new at
// bound k is added. Bounds must come in order 0, 1, 2 and so on, without gaps or repeats. Whatever
// holds for this bound alone belongs in add_k_dependent.
void QrxSbmcIncRun::add_bound(int k, int prev, bool completeness) {
  // Vectors are needed one step beyond the bound. Bound 0 creates those for times 0 and 1; bound 3
  // creates only time 4, since 0 to 3 exist from earlier bounds.
  for (int t = k == 0 ? 0 : k + 1; t <= k + 1; ++t)
    qrx_sbmc_init_state_vector(enc_, f_, infos_, qrx_sbmc_real_k(t), vars_->LastState_var,
                               loop_exists_);
  if (k >= 1) {
    node_ptr tr = QrxBmc_Model_GetUnrolling(BOOL_ENC_CLIENT(enc_), fsm_, qrx_sbmc_real_k(k - 1),
                                            qrx_sbmc_real_k(k));
    assert_expr(tr);
    if (opt_verbose_level_gt(opts_, 1)) {
      StreamMgr_ptr streams = TesselEnv_streams(env_);
      StreamMgr_print_error(streams, "Forced T(%d,%d)", k - 1, k);
      if (opt_verbose_level_ge(opts_, 7))
        StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env_), ": %N", tr);
      StreamMgr_print_error(streams, "\n");
    }
    assert_logged(
        ExprMgr_implies(em_, l_at(k),
                        qrx_sbmc_equal_vectors_formula(enc_, vars_->simple_path_system_vars,
                                                       qrx_sbmc_real_k(k - 1), qrx_sbmc_E_state())),
        "Created (l_%d => (s_%d = s_E)): ", k, k - 1);
    // Once the path reaches k, state k - 1 can no longer be the last. This permanent fact agrees
    // with the previous bound only because that bound's "LastState is true" was popped with its
    // backtrack point.
    assert_logged(ExprMgr_iff(em_, last_at(k - 1), ExprMgr_false(em_)),
                  "Created (LastState_%d <=> false): ", k - 1);
  } else {
    // l_k compares state k - 1 with the E state, and time 0 has no state before it, so no loop can
    // be selected there.
    assert_logged(ExprMgr_iff(em_, l_at(0), ExprMgr_false(em_)), "Created (l_0 <=> false): ");
  }
  node_ptr c = qrx_sbmc_build_InLoop_i(enc_, vars_, in_loop_, k);
  if (c != Nil) assert_expr(c);
  assert_logged(ExprMgr_implies(em_, l_at(k), loop_exists_), "Created (l_%d => LoopExists): ", k);
  assert_list(
      qrx_sbmc_unroll_invariant(enc_, f_, prev, k, vars_, in_loop_, infos_, loop_exists_, true));
  if (k == 0) {
    // The formula holds at time 0, depth 0.
    sbmc_node_info* root = sbmc_node_info_assoc_find(infos_, f_);
    array_t* vec = array_fetch(array_t*, sbmc_node_info_get_trans_bes(root), qrx_sbmc_real_k(0));
    assert_logged(array_fetch(node_ptr, vec, 0), "Forced [[f]]_0^0 to true: ");
  }
  // Asserted outside the backtrack point, so the simple path constraints of each bound stay in
  // force for the following ones.
  if (completeness) assert_list(qrx_sbmc_SimplePaths(enc_, vars_, in_loop_, k));
}

// Call only between a push and a pop of a backtrack point: the next add_bound asserts the opposite
// value for LastState at k, and keeping both would leave the problem without solutions.
void QrxSbmcIncRun::add_k_dependent(int k) {
  assert_logged(ExprMgr_iff(em_, last_at(k), ExprMgr_true(em_)),
                "Created (LastState_%d <=> true): ", k);
  assert_list(qrx_sbmc_dependent(enc_, f_, k, vars_, in_loop_, loop_exists_, infos_));
  // A finite path may end in a state without successors: then only a lasso
  // is a run of the machine.
  if (lassos_only_) assert_logged(loop_exists_, "Forced LoopExists: ");
}

void QrxSbmcIncRun::tear_down() {
  // The layer (with the records) leaves the symbol table and every encoder
  // on every way out, so that the next check starts clean.
  if (fsm_ != nullptr) Qrx_Sbmc_inc_shutdown_layer(fsm_, enc_, kLayerName, &infos_);
  if (rw_ != nullptr) {
    // Only a check that ran to its end gives its verdict to the property:
    // an error's unwinding hands back what the property had.
    if (std::uncaught_exceptions() != unwinding_ && work_ != nullptr) {
      // The update below copies the working property's results to the original. Overwriting them
      // first with the original's own status and trace makes that copy change nothing after an
      // error.
      Prop_set_status(work_, Prop_get_status(prop_));
      Prop_set_trace(work_, Prop_get_trace(prop_));
    }
    Prop_Rewriter_update_original_property(rw_);
    QrxPropRewriter_destroy(rw_);
  }
  if (in_loop_ != nullptr) array_free(in_loop_);
  qrx_sbmc_state_vars_destroy(vars_);
}

namespace {

// True when the property is proved (no longer simple path).
bool ZigzagRun::completeness_check(int k) {
  if (QrxEnc_solve(enc_) == 1) {
    StreamMgr_print_output(streams_, "-- could not terminate yet with bound %d", k);
    print_for_property();
    StreamMgr_print_output(streams_, "\n");
    return false;
  }
  StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", k);
  print_verdict("  is true\n");
  Prop_set_status(work_, Prop_True);
  StreamMgr_flush_streams(streams_);
  return true;
}

// True when a counterexample was found.
bool ZigzagRun::falsification_check(int k) {
  if (opt_verbose_level_gt(opts_, 1)) Logger_log(logger_, "Adding k-dependent stuff\n");
  QrxEnc_push_backtrack_point(enc_);
  add_k_dependent(k);
  const bool found = QrxEnc_solve(enc_) == 1;
  if (found) {
    StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", k);
    print_verdict("  is false\n");
    Prop_set_status(work_, Prop_False);
    StreamMgr_flush_streams(streams_);
    if (opt_counter_examples(opts_)) {
      // The trace reads the solver's model, so it has to be built before the pop below. When no
      // trace can be made the false verdict still stands, just without a trace index.
      Trace_ptr trace = Qrx_Sbmc_Utils_generate_and_print_cntexample(
          enc_, SexpFsm_get_symbols_list(fsm_), vars_->l_var, k, "QRX SBMC counterexample");
      if (trace != nullptr) Prop_set_trace(work_, Trace_get_id(trace));
    }
  } else {
    StreamMgr_print_output(streams_, "-- no counterexample found with bound %d", k);
    print_for_property();
    StreamMgr_print_output(streams_, "\n");
  }
  if (opt_verbose_level_gt(opts_, 1))
    StreamMgr_print_error(streams_, "Deleting k-dependent stuff\n");
  QrxEnc_pop_backtrack_point(enc_);
  return found;
}

// Tries bounds 0 to max_k inclusive, so max_k = 0 still checks one bound. It ends early on a proof
// or a counterexample; reaching max_k leaves the property's status as it was.
void ZigzagRun::run(int max_k, bool completeness) {
  if (max_k < 0) {
    StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", -1000);
    return;
  }
  // Stands for "no earlier bound" in the first call of add_bound; from the second round on prev is
  // k - 1.
  int prev = -1000;
  for (int k = 0;; ++k) {
    ErrorMgr_poll(TesselEnv_errors(env_));
    if (opt_verbose_level_gt(opts_, 0))
      Logger_log(logger_, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    add_bound(k, prev, completeness);
    // Goes before falsification because a proof here makes the search for a counterexample at this
    // bound pointless.
    if (completeness && completeness_check(k)) return;
    if (falsification_check(k)) return;
    if (k >= max_k) {
      StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", k);
      return;
    }
    prev = k;
  }
}

} // namespace

int Qrx_Sbmc_zigzag_incr(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                         bool do_virtual_unrolling, bool do_completeness_check) {
  // A property that already has a verdict is skipped silently and counts as success.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  // The run's destructor removes the layer and hands over the verdict, so both are done by the
  // time this function returns, normally or through an error.
  ZigzagRun run(env, enc, prop);
  run.set_up(do_virtual_unrolling, do_completeness_check);
  run.run(k, do_completeness_check);
  return 0;
}

int Qrx_Sbmc_zigzag_incr_assume(QrxEnc_ptr enc) {
  ErrorMgr_internal_error(TesselEnv_errors(enc->environment), "currently not implemented");
}

int Quorix_sbmc_check_zigzag_inc(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                                 bool do_completeness_check) {
  QrxEnc_ptr enc = qrx_bmc_new_encoder(TesselEnv_bdd_enc(env));
  int r = 1;
  // Catches an error raised during the check and turns it into result 1, so that the encoder
  // created above is destroyed on that path as well.
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
        r = Qrx_Sbmc_zigzag_incr(env, enc, prop, k, do_virtual_unrolling, do_completeness_check);
      }) != 0)
    r = 1;
  QrxEnc_destroy(enc);
  return r;
}

int Quorix_sbmc_check_props_zigzag_inc(TesselEnv_ptr env, lsList props, int k,
                                       bool do_virtual_unrolling, bool do_completeness_check) {
  lsGen gen = lsStart(props);
  lsGeneric p = nullptr;
  int r = 0;
  // Stops at the first property whose check fails with an error, leaving the rest unchecked. A
  // property found false does not stop it, because that check still returns 0. An empty list gives
  // 0.
  while (r == 0 && lsNext(gen, &p, LS_NH) == LS_OK)
    r = Quorix_sbmc_check_zigzag_inc(env, static_cast<Prop_ptr>(p), k, do_virtual_unrolling,
                                     do_completeness_check);
  lsFinish(gen);
  return r;
}

Trace_ptr Qrx_Sbmc_Utils_generate_and_print_cntexample(QrxEnc_ptr enc, NodeList_ptr symbols,
                                                       node_ptr l_var, int k, const char*) {
  TesselEnv_ptr env = enc->environment;
  Trace_ptr trace = Trace_create(enc->symb_table, "QRX SBMC Counterexample",
                                 TRACE_TYPE_COUNTEREXAMPLE, symbols, false);
  trace = Qrx_Sbmc_Utils_fill_cntexample(enc, l_var, k, trace);
  if (trace == nullptr) return nullptr;
  StreamMgr_print_output(TesselEnv_streams(env),
                         "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr traces = TesselEnv_traces(env);
  // The plugin call below is not given the trace, so it can reach it only through the manager,
  // where it must be registered first.
  TraceMgr_register_trace(traces, trace);
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  return trace;
}

Trace_ptr Qrx_Sbmc_Utils_fill_cntexample(QrxEnc_ptr enc, node_ptr l_var, int k, Trace_ptr trace) {
  // Reading starts at the encoder time of step 0, so the special L and E states do not appear in
  // the trace.
  trace = Qrx_fill_trace_from_qrx_model_at(enc, qrx_sbmc_real_k(0), k, trace, false);
  if (trace == nullptr) return nullptr;
  qrx_env qenv = QrxEnc_get_environment(enc);
  int loop = -1; // the state after the one the loop returns to
  for (int t = qrx_sbmc_real_k(0); t <= qrx_sbmc_real_k(k); ++t) {
    qrx_term l = QrxEnc_term_from_timed_var(enc, l_var, t);
    // The variable may have no term in the encoder at this time; such a step cannot select a loop.
    if (l == nullptr) continue;
    qrx_term v = qrx_get_model_value(qenv, l);
    // If several steps were true the last would win. For example, a true value at t = 5 gives loop
    // = 3, and the trace is then asked for iterator 3. With none true, loop stays -1 and the trace
    // is left without a forced loopback.
    if (v != QRX_ERROR_TERM && qrx_term_is_true(qenv, v)) loop = t - 2;
  }
  Trace_freeze(trace);
  // l_j: state j - 1 equals the last state, the loop runs from k to j.
  if (loop >= 1)
    Trace_step_force_loopback(trace, Trace_ith_iter(trace, static_cast<unsigned>(loop)));
  return trace;
}
