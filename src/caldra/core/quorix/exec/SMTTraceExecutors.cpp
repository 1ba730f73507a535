// Executing and completing traces over the SMT encoding.
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/exec/QrxMachine.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>

namespace {

// The assertions every execution shares: the machine's constraints and the
// step parts of the trace, over the executor's encoding.
class Run {
public:
  // Members are initialised in the order of their declaration below, not of this list. The machine
  // needs em, and the transition needs machine, em and st, so those fields must stay declared in
  // this order.
  Run(BaseTraceExecutor_ptr exec, SexpFsm_ptr fsm, QrxEnc_ptr enc, Trace_ptr trace)
      : exec(exec), fsm(fsm), enc(enc), trace(trace), em(TesselEnv_exprs(enc->environment)),
        st(enc->symb_table), out(BaseTraceExecutor_get_output_stream(exec)),
        err(BaseTraceExecutor_get_error_stream(exec)), machine(QrxMachine_of(fsm, em)),
        transition(QrxMachine_transition(machine, em, st)),
        rigid(Qrx_trace_rigid_values(trace, em)) {}

  // The state and frozen values with the state-only defines.
  node_ptr state(TraceIter step) const {
    return TraceUtils_fetch_as_sexp(trace, step, TRACE_ITER_SF_SYMBOLS);
  }
  // The inputs and input-only defines of the transition into the step.
  node_ptr inputs(TraceIter step) const {
    return TraceUtils_fetch_as_sexp(trace, step, TRACE_ITER_I_SYMBOLS);
  }
  // The defines over state and input together, and those with next.
  node_ptr defines(TraceIter step) const {
    return TraceUtils_fetch_as_sexp(trace, step, TRACE_ITER_COMBINATORIAL);
  }
  node_ptr next(node_ptr e) const { return QrxBmc_shift_curr_to_next(em, e); }
  node_ptr at(node_ptr e, int t) const { return QrxBmc_untimed_expr_to_time(em, e, t); }
  node_ptr conj(node_ptr a, node_ptr b) const { return ExprMgr_and(em, a, b); }
  // The assertion stays in the encoder after the check, so successive calls build up one
  // conjunction unless the caller resets or backtracks in between.
  bool holds(node_ptr e) const {
    QrxEnc_assert_expr(enc, e);
    return QrxEnc_solve(enc) != 0;
  }

  void progress_start(int k) const {
    if (BaseTraceExecutor_get_verbosity(exec) <= 0) return;
    fprintf(out, "-- executing step %d ... ", k);
    // The line has no newline yet, so it is flushed to be visible while the solver works.
    fflush(out);
  }
  void progress_end(bool ok) const {
    if (BaseTraceExecutor_get_verbosity(exec) <= 0) return;
    fprintf(out, ok ? "ok\n" : "failed!\n");
    fflush(out);
  }
  // The constraint of the transition into a step of a partial trace, at the
  // time the transition leaves from.
  node_ptr partial_step_at(TraceIter step, int t) const {
    // The values of the entered step are shifted to next before timing. With t = 2 the inputs are
    // placed at time 2 and the state at time 3, which the transition constraint links to the state
    // at time 2.
    return conj(
        rigid, at(conj(conj(inputs(step), next(state(step))), conj(transition, defines(step))), t));
  }
  // The first step holds an initial state: the partial executors' start.
  bool partial_start() const {
    // Clears what an earlier run left behind. On success the assertions for time 0 are kept, and
    // the step loops of both partial modes add to them.
    QrxEnc_reset_assertions(enc);
    node_ptr s0 = at(state(Trace_first_iter(trace)), 0);
    node_ptr init =
        fsm == nullptr ? ExprMgr_true(em) : QrxBmc_Model_GetInit0(BOOL_ENC_CLIENT(enc), fsm);
    if (holds(conj(rigid, conj(s0, init)))) return true;
    fprintf(err, "Error: starting state is not initial state\n");
    return false;
  }

  BaseTraceExecutor_ptr exec;
  // May be null, which stands for a machine whose sections are all TRUE.
  SexpFsm_ptr fsm;
  QrxEnc_ptr enc;
  Trace_ptr trace;
  ExprMgr_ptr em;
  SymbTable_ptr st;
  FILE* out;
  FILE* err;
  QrxMachine machine;
  node_ptr transition;
  node_ptr rigid;
};

} // namespace

// ---- complete executor -------------------------------------------------------

SMTCompleteTraceExecutor_ptr SMTCompleteTraceExecutor_create(SexpFsm_ptr fsm, QrxEnc_ptr enc) {
  auto* self = new SMTCompleteTraceExecutor(enc->environment, fsm, enc);
  smt_complete_trace_executor_init(self, fsm, enc);
  return self;
}

void SMTCompleteTraceExecutor_destroy(SMTCompleteTraceExecutor_ptr self) {
  BaseTraceExecutor_destroy(self);
}

void smt_complete_trace_executor_init(SMTCompleteTraceExecutor_ptr self, SexpFsm_ptr fsm,
                                      QrxEnc_ptr enc) {
  // The executor only borrows the machine and the encoder; its deinit drops the pointers without
  // releasing either.
  self->fsm = fsm;
  self->enc = enc;
}

void smt_complete_trace_executor_deinit(SMTCompleteTraceExecutor_ptr self) {
  self->fsm = nullptr;
  self->enc = nullptr;
}

void SMTCompleteTraceExecutor::finalize(void*) {
  smt_complete_trace_executor_deinit(this);
  delete this;
}

bool SMTCompleteTraceExecutor::execute(Trace_ptr trace, int* steps) {
  Run run(this, fsm, enc, trace);
  // A partial trace is the user's mistake, not a fault of the executor.
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false)) {
    fprintf(run.err, "This executor does not support partial traces.\n");
    if (steps != nullptr) *steps = 0;
    return false;
  }
  int count = 0;
  QrxEnc_reset_assertions(enc);
  TraceIter first = Trace_first_iter(trace);
  const QrxMachine& m = run.machine;
  // The initial state is checked in untimed form: INIT, INVAR, the rigid values and the values of
  // the first step must be satisfiable together.
  if (!run.holds(run.conj(run.rigid, run.conj(run.conj(m.init, m.invar), run.state(first))))) {
    fprintf(run.err, "Error: starting state is not initial state\n");
    // The value -1 tells a bad starting state from a trace that fails at its first transition,
    // which leaves 0.
    count = -1;
  } else {
    // The initial-state constraints must go, because they would otherwise restrict the current
    // state of each later transition.
    QrxEnc_reset_assertions(enc);
    // These hold for every step, so they are asserted once, below the backtrack point, and survive
    // each pop.
    QrxEnc_assert_expr(enc, run.conj(run.rigid, run.transition));
    QrxEnc_push_backtrack_point(enc);
    TraceIter prev = first;
    TraceIter step = TraceIter_get_next(first);
    if (TraceIter_is_end(step)) fprintf(run.err, "Warning: trace has no transitions.\n");
    for (int k = 1; !TraceIter_is_end(step); ++k, prev = step, step = TraceIter_get_next(step)) {
      run.progress_start(k);
      // The previous step supplies the current values and this step the next values, so each
      // transition is solved on the same untimed variables.
      const bool ok = run.holds(run.conj(
          run.state(prev),
          run.conj(run.inputs(step), run.conj(run.defines(step), run.next(run.state(step))))));
      // Popping removes this step's values, which would contradict those of the following step. It
      // is done before the exit on failure, so the encoder is left in the same shape either way.
      QrxEnc_pop_backtrack_point(enc);
      QrxEnc_push_backtrack_point(enc);
      run.progress_end(ok);
      if (!ok) break;
      // Holds the last step that passed: a failure at step 3 leaves 2.
      count = k;
    }
  }
  bool result = false;
  // Every transition must have passed before loopbacks are checked. A loopback failure returns
  // false without either of the messages printed here.
  if (count == Trace_get_length(trace)) {
    if (complete_trace_executor_check_loopbacks(this, trace)) {
      fprintf(run.out, "-- Trace execution completed succesfully(%d steps performed).\n", count);
      result = true;
    }
  } else {
    fprintf(run.out, "-- Trace execution failed!(%d steps performed).\n", count);
  }
  if (steps != nullptr) *steps = count;
  return result;
}

// ---- partial executor --------------------------------------------------------

SMTPartialTraceExecutor_ptr SMTPartialTraceExecutor_create(SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                                           bool restart) {
  auto* self = new SMTPartialTraceExecutor(enc->environment, fsm, enc, restart);
  smt_partial_trace_executor_init(self, fsm, enc, restart);
  return self;
}

void SMTPartialTraceExecutor_destroy(SMTPartialTraceExecutor_ptr self) {
  BaseTraceExecutor_destroy(self);
}

void smt_partial_trace_executor_init(SMTPartialTraceExecutor_ptr self, SexpFsm_ptr fsm,
                                     QrxEnc_ptr enc, bool restart) {
  self->fsm = fsm;
  self->enc = enc;
  self->restart = restart;
}

// Leaves restart as it is, since only the borrowed pointers need clearing.
void smt_partial_trace_executor_deinit(SMTPartialTraceExecutor_ptr self) {
  self->fsm = nullptr;
  self->enc = nullptr;
}

void SMTPartialTraceExecutor::finalize(void*) {
  smt_partial_trace_executor_deinit(this);
  delete this;
}

namespace {

// The whole trace over one unrolling, completed from its model.
Trace_ptr complete_in_one(Run& run, NodeList_ptr language, int* count) {
  *count = 0;
  // A count of -1 marks a start that is not an initial state, as in the complete executor.
  if (!run.partial_start()) {
    *count = -1;
    return nullptr;
  }
  TraceIter step = TraceIter_get_next(Trace_first_iter(run.trace));
  for (; !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    run.progress_start(*count + 1);
    // The count doubles as the time the transition leaves from. Assertions accumulate, so values
    // left open in one step are constrained by all steps up to it.
    const bool ok = run.holds(run.partial_step_at(step, *count));
    run.progress_end(ok);
    if (!ok) return nullptr;
    ++*count;
  }
  if (*count == 0) fprintf(run.err, "Warning: trace has no transitions.\n");
  // For three transitions asserted at times 0, 1 and 2 the count is 3, and the model is read over
  // times 0 to 3.
  return Qrx_create_trace_from_qrx_model(run.enc, language, TRACE_TYPE_EXECUTION, "SMT Execution",
                                         *count);
}

// The segments between complete states, each from its own model, joined.
Trace_ptr complete_with_restarts(PartialTraceExecutor_ptr exec, Run& run, NodeList_ptr language,
                                 int* count) {
  *count = 0;
  if (!run.partial_start()) {
    *count = -1;
    return nullptr;
  }
  TraceIter step = TraceIter_get_next(Trace_first_iter(run.trace));
  if (TraceIter_is_end(step)) {
    fprintf(run.err, "Warning: trace has no transitions.\n");
    // No trace is built in this case, so execute reports that the trace could not be completed.
    return nullptr;
  }
  Trace_ptr joined = nullptr;
  auto append = [&](int last_time) {
    Trace_ptr segment = Qrx_create_trace_from_qrx_model(run.enc, language, TRACE_TYPE_UNSPECIFIED,
                                                        nullptr, last_time);
    if (segment == nullptr) return;
    // The first segment becomes the joined trace itself; later ones are handed to the
    // concatenation by address.
    if (joined == nullptr)
      joined = segment;
    else
      Trace_concat(joined, &segment);
  };
  // Time within the current segment, whereas count runs over the whole trace. With five
  // transitions and a complete state only after the third, the times are 0, 1, 2 and then 0, 1;
  // the segments are read up to times 3 and 2.
  int i = 0;
  bool last_complete = false;
  for (; !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    run.progress_start(*count + 1);
    const bool ok = run.holds(run.partial_step_at(step, i));
    run.progress_end(ok);
    if (!ok) {
      // Segments joined so far are owned here and must be released when a later step fails.
      if (joined != nullptr) Trace_destroy(joined);
      return nullptr;
    }
    ++*count;
    last_complete = partial_trace_executor_is_complete_state(exec, run.trace, step);
    if (last_complete) {
      if (BaseTraceExecutor_get_verbosity(exec) > 0)
        fprintf(run.out, "-- complete state found, performing restart.\n");
      // The segment has to be read before the reset below, since it comes from the model of the
      // current assertions. The state just entered is at time i + 1.
      append(i + 1);
      QrxEnc_reset_assertions(run.enc);
      // The complete state becomes time 0 of the next segment. INIT is not asserted again, as this
      // state need not be initial, but the rigid values must be restated after the reset.
      QrxEnc_assert_expr(run.enc, run.conj(run.rigid, run.at(run.state(step), 0)));
      i = 0;
    } else {
      ++i;
    }
  }
  // A trace ending in a complete state was already read in the loop. Otherwise i has moved past
  // the last transition and is the time of the final state.
  if (!last_complete) append(i);
  if (joined != nullptr) {
    // Segments are created without a description and with an unspecified type, so the joined trace
    // gets both at the end.
    Trace_set_type(joined, TRACE_TYPE_EXECUTION);
    Trace_set_desc(joined, "SMT Execution");
  }
  return joined;
}

} // namespace

Trace_ptr SMTPartialTraceExecutor::execute(Trace_ptr trace, NodeList_ptr language, int* steps) {
  Run run(this, fsm, enc, trace);
  int count = 0;
  Trace_ptr result = restart ? complete_with_restarts(this, run, language, &count)
                             : complete_in_one(run, language, &count);
  // The length check comes before the loopback check, so loopbacks are compared only on a
  // completion that covers every transition.
  if (result != nullptr && count == Trace_get_length(trace) &&
      partial_trace_executor_check_loopbacks(this, trace, result)) {
    fprintf(run.out, restart ? "-- Trace was succesfully completed.\n"
                             : "-- Trace was successfully completed.\n");
  } else {
    // A completion that fails either check is owned here and is destroyed, so the caller gets a
    // full trace or null.
    if (result != nullptr) Trace_destroy(result);
    result = nullptr;
    fprintf(run.out, "-- Trace could not be completed.\n");
  }
  if (steps != nullptr) *steps = count;
  return result;
}
