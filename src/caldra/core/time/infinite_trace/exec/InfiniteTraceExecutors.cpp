// Executing and completing infinite traces over the SMT encoding: the stem
// walk, the loop check over a symbolic loop index, the unrolling of a
// partial trace with its optional restarts, and the completion's assembly.
// The solver models come through quorix/models; the loop's values come from
// the symbolic-loop iterator of infinite_trace/eval.
#include "caldra/core/time/infinite_trace/exec/InfiniteTraceExecutors.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/enc/QrxEncTempLayer.h"
#include "caldra/core/quorix/exec/QrxMachine.h"
#include "caldra/core/quorix/models/QrxModels.h"
#include "caldra/core/time/walker/ReplaceExprWalker.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceBase.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The layer name is fixed, so one loop check must give up its LoopIndexLayer before another one is
// built on the same symbol table. Both executors keep the object in an inner block for that
// reason.
constexpr const char* kLoopLayer = "infinite_trace_loop_idx_layer";
constexpr const char* kLoopIdx = "__loop_idx";

// The loop index in a layer of its own, in the symbol table and the
// encodings for as long as the object lives (a fresh name should the model
// own "__loop_idx").
struct LoopIndexLayer {
  // The order matters: the variable is declared in the layer first and commit() comes after, so
  // that the encodings receive a layer that already holds the index. The name test also comes
  // before the declaration, since declaring a name the model already uses would clash.
  explicit LoopIndexLayer(QrxEnc_ptr enc) : tmp(enc->symb_table, enc, kLoopLayer) {
    TesselEnv_ptr env = enc->environment;
    idx = NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, sym_intern(env, kLoopIdx));
    if (!SymbLayer_can_declare_var(tmp.layer, idx))
      idx = SymbTable_get_fresh_symbol_name(tmp.st, "__loop_idx_");
    SymbLayer_declare_frozen_var(tmp.layer, idx, SymbTablePkg_integer_type(env));
    tmp.commit();
  }

  QrxEncTempLayer tmp;
  node_ptr idx;
};

// One deleter serves both holders: overload resolution on the pointer type picks the matching
// destroy function, so a symbolic-loop iterator is not released through the plain iterator's
// function.
struct IterDeleter {
  void operator()(InfiniteTraceIter_ptr it) const { InfiniteTraceIter_destroy(it); }
  void operator()(InfiniteTraceSymbLoopIter_ptr it) const { InfiniteTraceSymbLoopIter_destroy(it); }
};
using IterHolder = std::unique_ptr<InfiniteTraceIter, IterDeleter>;
using SymbIterHolder = std::unique_ptr<InfiniteTraceSymbLoopIter, IterDeleter>;

// The trace as an infinite trace: itself, or a frozen copy without
// diverging symbols for a plain trace (its loopbacks kept as marks).
class InfiniteView {
public:
  // An infinite trace is only borrowed: `owned` stays null and the destructor leaves the caller's
  // trace alone. A plain trace gets a copy that dies with this object, so nothing taken from
  // `view` may outlive it.
  explicit InfiniteView(Trace_ptr trace) {
    if (infinite_trace_is_infinite(trace)) {
      view = INFINITE_TRACE(trace);
      return;
    }
    owned = new InfiniteTrace(trace->environment);
    infinite_trace_init(owned, Trace_get_symb_table(trace), TRACE_KIND_INFINITE,
                        Trace_get_desc(trace), Trace_get_type(trace), Trace_get_symbols(trace),
                        nullptr, Trace_is_volatile(trace), trace->allow_bits);
    trace_copy(trace, owned, nullptr);
    // Walks the trace and its copy in lockstep, which relies on trace_copy having made one step
    // for each source step. The loopbacks are transferred by hand as forced marks.
    TraceIter to = Trace_first_iter(owned);
    for (TraceIter from = Trace_first_iter(trace); from != nullptr;
         from = TraceIter_get_next(from), to = TraceIter_get_next(to))
      if (Trace_step_is_loopback(trace, from)) Trace_step_force_loopback(owned, to);
    view = owned;
  }
  // Copying is ruled out because two objects holding the same `owned` pointer would destroy the
  // trace twice.
  InfiniteView(const InfiniteView&) = delete;
  InfiniteView& operator=(const InfiniteView&) = delete;
  ~InfiniteView() {
    if (owned != nullptr) Trace_destroy(owned);
  }
  InfiniteTrace_ptr view = nullptr;

private:
  InfiniteTrace_ptr owned = nullptr;
};

// The trace manager's evaluator of infinite traces, or one of its own for
// as long as the object lives.
class EvalFor {
public:
  explicit EvalFor(QrxEnc_ptr enc) {
    // The cast gives null when the manager has no evaluator or one of another class. Only then is
    // a private one created and recorded in `owned`, so the destructor never destroys the
    // manager's evaluator.
    eval = dynamic_cast<InfiniteTraceEval_ptr>(
        TraceMgr_get_evaluator(TesselEnv_traces(enc->environment)));
    if (eval == nullptr) eval = owned = InfiniteTraceEval_create(enc);
  }
  EvalFor(const EvalFor&) = delete;
  EvalFor& operator=(const EvalFor&) = delete;
  ~EvalFor() {
    if (owned != nullptr) InfiniteTraceEval_destroy(owned);
  }
  InfiniteTraceEval_ptr eval = nullptr;

private:
  InfiniteTraceEval_ptr owned = nullptr;
};

// The shared pieces of one execution.
class Exec {
public:
  // Members are initialised in the order of their declaration, not of this list. `machine` reads
  // the member `em`, so `em` must stay declared above it.
  Exec(BaseTraceExecutor_ptr exec, SexpFsm_ptr fsm, QrxEnc_ptr enc)
      : exec(exec), fsm(fsm), enc(enc), em(TesselEnv_exprs(enc->environment)), st(enc->symb_table),
        out(BaseTraceExecutor_get_output_stream(exec)),
        err(BaseTraceExecutor_get_error_stream(exec)), machine(QrxMachine_of(fsm, em)),
        tr(infinite_trace_executor_get_transition_relation(fsm)) {}

  node_ptr conj(node_ptr a, node_ptr b) const { return ExprMgr_and(em, a, b); }
  node_ptr next(node_ptr e) const { return QrxBmc_shift_curr_to_next(em, e); }
  node_ptr at(node_ptr e, int t) const { return QrxBmc_untimed_expr_to_time(em, e, t); }
  // Leaves `e` asserted after solving. A caller that wants an independent test must call
  // backtrack() afterwards, while one that builds up an unrolling leaves it out on purpose. A
  // solver answer other than 1 counts as not holding.
  bool holds(node_ptr e) const {
    QrxEnc_assert_expr(enc, e);
    return QrxEnc_solve(enc) == 1;
  }
  // Drops what was asserted since the latest backtrack point and opens a new one, so the stack
  // depth is unchanged. It needs a pushed point of the caller's own, or it would remove assertions
  // meant to stay.
  void backtrack() const {
    QrxEnc_pop_backtrack_point(enc);
    QrxEnc_push_backtrack_point(enc);
  }
  bool verbose() const { return BaseTraceExecutor_get_verbosity(exec) > 4; }
  // The initial-state constraint of a step: INVAR and (INIT and S).
  node_ptr initial(node_ptr state) const { return conj(machine.invar, conj(machine.init, state)); }

  BaseTraceExecutor_ptr exec;
  SexpFsm_ptr fsm;
  QrxEnc_ptr enc;
  ExprMgr_ptr em;
  SymbTable_ptr st;
  FILE* out;
  FILE* err;
  QrxMachine machine;
  node_ptr tr;
};

node_ptr S(InfiniteTraceIter_ptr it) {
  return InfiniteTraceIter_get_sexp(it, TRACE_ITER_SF_SYMBOLS);
}
node_ptr I(InfiniteTraceIter_ptr it) {
  return InfiniteTraceIter_get_sexp(it, TRACE_ITER_I_SYMBOLS);
}
node_ptr D(InfiniteTraceIter_ptr it) {
  return InfiniteTraceIter_get_sexp(it, TRACE_ITER_COMBINATORIAL);
}

// Where a loop check found a violation.
struct LoopFailure {
  int from = 0, to = 0; // 1-based source and target steps of the transition
};

// The loop check, with the failing transition reported and the solver's
// messages on `err`. Every loop transition is checked twice: in the first
// pass (L = 0) positively with every stored value, as the stem is; then
// for all passes at once, asking for an L that violates TR, over the
// variables' values only: a define's stored value belongs to the first
// pass, and asserting it for the other passes would make their check
// vacuous.
bool check_loop(InfiniteTraceEval_ptr eval, QrxEnc_ptr enc, SexpFsm_ptr fsm,
                InfiniteTraceSymbLoopIter_ptr it, int* counter, LoopFailure* failure, FILE* err) {
  // A refused iterator ends the check before anything is asserted, with `counter` and `failure`
  // untouched. The caller has to ask the iterator itself to tell this apart from a violated
  // transition.
  if (InfiniteTraceSymbLoopIter_is_refused(it)) return false;
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = enc->symb_table;
  node_ptr tr = infinite_trace_executor_get_transition_relation(fsm);
  node_ptr idx = InfiniteTraceSymbLoopIter_get_loop_idx_symb(it);
  auto conj = [&](node_ptr a, node_ptr b) { return ExprMgr_and(em, a, b); };
  auto next = [&](node_ptr e) { return QrxBmc_shift_curr_to_next(em, e); };
  auto vals = [&](int kinds) {
    return InfiniteTraceSymbLoopIter_get_sexp(it, static_cast<TraceIteratorType>(kinds));
  };
  auto holds = [&](node_ptr e) {
    QrxEnc_assert_expr(enc, e);
    return QrxEnc_solve(enc) == 1;
  };
  auto backtrack = [&] {
    QrxEnc_pop_backtrack_point(enc);
    QrxEnc_push_backtrack_point(enc);
  };
  node_ptr zero = ExprMgr_number(em, 0);
  node_ptr first_pass = ExprMgr_equal(em, idx, zero, st);
  // L >= 0 limits the search to real passes, and next(L) = L keeps both sides of a transition in
  // the same pass. Both are asserted below the new backtrack point, so they survive each
  // backtrack() here and also the final pop. They go away when the caller pops its own point.
  QrxEnc_assert_expr(enc,
                     conj(ExprMgr_ge(em, idx, zero, st), ExprMgr_equal(em, next(idx), idx, st)));
  QrxEnc_push_backtrack_point(enc);
  // The loop pass of the solver's model.
  auto pass_of_model = [&]() {
    // Reads L at time 0 of the current model, so it must run before the violating assertions are
    // popped. A solver error is printed and gives 0, as does a value that is not a number.
    qrx_term term = QrxEnc_term_from_timed_var(enc, idx, 0);
    qrx_term value = term != QRX_ERROR_TERM ? qrx_get_model_value(QrxEnc_get_environment(enc), term)
                                            : QRX_ERROR_TERM;
    if (value == QRX_ERROR_TERM) {
      std::fprintf(err, "%s\n", qrx_last_error_message(QrxEnc_get_environment(enc)));
      return 0;
    }
    node_ptr v = qrx_model_extract_var_assign(enc, idx, value);
    return v != Nil && node_get_type(v) == NUMBER ? node_get_int(v) : 0;
  };
  int pass = 0;
  // One loop transition: true when it holds in every pass.
  auto transition = [&](node_ptr full, node_ptr over_passes) {
    ErrorMgr_poll(TesselEnv_errors(env));
    // This query wants a solution: the stored values of pass 0 must be compatible with TR. It also
    // catches contradictory stored values, which would leave the second query without a solution
    // and so look like success.
    const bool first = holds(conj(first_pass, conj(tr, full)));
    backtrack();
    if (!first) {
      pass = 0;
      return false;
    }
    // This query wants no solution: a model is a counterexample, a pass L whose values break TR.
    // The model is read before backtrack() because it belongs to the assertions that produced it.
    const bool violated = holds(conj(ExprMgr_not(em, tr), over_passes));
    if (violated) pass = pass_of_model();
    backtrack();
    return !violated;
  };
  bool ok = true;
  // The first step's values are saved now because the closing transition needs them after the
  // iterator has run to its end.
  node_ptr first_vars = vals(TRACE_ITER_SF_VARS);
  node_ptr first_inputs = vals(TRACE_ITER_I_VARS);
  node_ptr prev_full = vals(TRACE_ITER_SF_SYMBOLS);
  node_ptr prev_vars = first_vars;
  int prev_idx = InfiniteTraceSymbLoopIter_get_step_idx(it);
  // Counts the closing transition in advance; the walk below adds one for each inner transition.
  // With loop steps 3, 4 and 5 the transitions are 3 to 4, 4 to 5 and the closing one, so the
  // counter grows by 3.
  if (counter != nullptr) ++*counter;
  InfiniteTraceSymbLoopIter_next(it, eval);
  while (!InfiniteTraceSymbLoopIter_is_end(it)) {
    const int k = InfiniteTraceSymbLoopIter_get_step_idx(it);
    // `full` joins the source step's symbols, the inputs and defines read at step k, and step k's
    // state shifted to the next state. `over` has the same shape with variables only, and is the
    // form used for the query over all passes.
    node_ptr full =
        conj(prev_full, conj(vals(TRACE_ITER_I_SYMBOLS), conj(vals(TRACE_ITER_COMBINATORIAL),
                                                              next(vals(TRACE_ITER_SF_SYMBOLS)))));
    node_ptr over = conj(prev_vars, conj(vals(TRACE_ITER_I_VARS), next(vals(TRACE_ITER_SF_VARS))));
    if (counter != nullptr) ++*counter;
    ok = transition(full, over);
    if (!ok) {
      *failure = {prev_idx, k};
      break;
    }
    // The target of this transition becomes the source of the following one, so it is read before
    // the iterator moves.
    prev_full = vals(TRACE_ITER_SF_SYMBOLS);
    prev_vars = vals(TRACE_ITER_SF_VARS);
    prev_idx = k;
    InfiniteTraceSymbLoopIter_next(it, eval);
  }
  if (ok) {
    // The transition closing the loop leads to the first step of the
    // next pass.
    std::unique_ptr<ReplaceExprWalker, void (*)(ReplaceExprWalker_ptr)> shift(
        ReplaceExprWalker_create(env), ReplaceExprWalker_destroy);
    // Puts L + 1 for L in the target of the closing transition. If d is L at the first step and TR
    // says next(d) = d + 1, a one-step loop compares L + 1 with L + 1 and holds in every pass. If
    // TR also demands next(d) <= 3, L = 3 gives 4, and the solver can report such a pass.
    ReplaceExprWalker_add_mapping(shift.get(), idx, ExprMgr_plus(em, idx, ExprMgr_number(em, 1)));
    node_ptr closing = ReplaceExprWalker_replace(shift.get(), conj(first_inputs, next(first_vars)));
    // `closing` holds variables only, so it serves both queries; just the source side differs
    // between them.
    ok = transition(conj(prev_full, closing), conj(prev_vars, closing));
    // The closing target is reported as the number after the last step, not as the loop's first
    // step: a loop over steps 3 to 5 reports a transition from 5 to 6.
    if (!ok) *failure = {prev_idx, prev_idx + 1};
  }
  // On failure the counter changes its meaning from transitions checked to the pass that failed. A
  // caller that still needs the count must keep a copy.
  if (!ok && counter != nullptr) *counter = pass;
  QrxEnc_pop_backtrack_point(enc);
  return ok;
}

// Walks the iterator to where the loop check starts: the first step of
// the loop, or the end.
void walk_to_loop(InfiniteTraceEval_ptr eval, InfiniteTraceIter_ptr it) {
  // For a trace without a loop this runs to the end, and the caller then recognises the case by
  // the iterator's null `loop`.
  while (!InfiniteTraceIter_is_end(it) && !InfiniteTraceIter_is_first_loop_step(it))
    InfiniteTraceIter_next(it, eval);
}

} // namespace

// ---- shared entry points ------------------------------------------------------

node_ptr infinite_trace_executor_get_transition_relation(SexpFsm_ptr sexp_fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(sexp_fsm);
  ExprMgr_ptr em = TesselEnv_exprs(SymbTable_get_environment(st));
  return QrxMachine_transition(QrxMachine_of(sexp_fsm, em), em, st);
}

bool infinite_trace_executor_check_trace_loop(InfiniteTraceEval_ptr eval, QrxEnc_ptr qrx_enc,
                                              SexpFsm_ptr sexp_fsm,
                                              InfiniteTraceSymbLoopIter_ptr symb_loop_iter,
                                              int* counter) {
  // The failing transition is dropped here, so callers of this entry point learn only the verdict
  // and the counter. Solver messages go to the environment's error stream, as no executor stream
  // is at hand.
  LoopFailure failure;
  return check_loop(eval, qrx_enc, sexp_fsm, symb_loop_iter, counter, &failure,
                    StreamMgr_get_error_stream(TesselEnv_streams(qrx_enc->environment)));
}

// ---- complete executor --------------------------------------------------------

CompleteInfiniteTraceExecutor_ptr CompleteInfiniteTraceExecutor_create(SexpFsm_ptr sexp_fsm,
                                                                       QrxEnc_ptr qrx_enc) {
  auto* self = new CompleteInfiniteTraceExecutor(qrx_enc->environment, sexp_fsm, qrx_enc);
  complete_infinite_trace_executor_init(self, sexp_fsm, qrx_enc);
  return self;
}

void complete_infinite_trace_executor_init(CompleteInfiniteTraceExecutor_ptr self,
                                           SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc) {
  smt_complete_trace_executor_init(self, sexp_fsm, qrx_enc);
}

void complete_infinite_trace_executor_deinit(CompleteInfiniteTraceExecutor_ptr self) {
  smt_complete_trace_executor_deinit(self);
}

void CompleteInfiniteTraceExecutor_destroy(CompleteInfiniteTraceExecutor_ptr self) {
  self->finalize(nullptr);
}

// The object deletes itself, so the pointer is dead once this returns. The base deinit has to come
// first, while the members still exist.
void CompleteInfiniteTraceExecutor::finalize(void*) {
  complete_infinite_trace_executor_deinit(this);
  delete this;
}

bool CompleteInfiniteTraceExecutor::execute(Trace_ptr trace, int* steps) {
  Exec x(this, fsm, enc);
  // A partial trace is the user's mistake, not a fault of the executor.
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false)) {
    std::fprintf(x.err, "This executor does not support partial traces.\n");
    if (steps != nullptr) *steps = 0;
    return false;
  }
  // The declaration order is also the lifetime order: the iterator is destroyed first, then the
  // evaluator it was made by, then the copied trace it walks.
  InfiniteView view(trace);
  EvalFor ev(enc);
  InfiniteTraceEval_ptr eval = ev.eval;
  IterHolder it(InfiniteTraceEval_first_iter(eval, view.view));
  QrxEnc_reset_assertions(enc);
  // The rigid values are asserted below the backtrack points, so they stay in force for the
  // initial state, the stem and the loop.
  QrxEnc_assert_expr(enc, Qrx_trace_rigid_values(trace, x.em));
  QrxEnc_push_backtrack_point(enc);
  if (x.verbose()) {
    std::fprintf(x.out, "CompleteInfiniteTraceExecutor: trace prefix check\n");
    std::fprintf(x.out, "CompleteInfiniteTraceExecutor trace diverging variables:\n");
    NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(view.view);
    for (ListIter_ptr i = NodeList_get_first_iter(diverging); !ListIter_is_end(i);
         i = ListIter_get_next(i)) {
      std::fprintf(x.out, "\t");
      print_node(TesselEnv_wff_printer(environment), x.out, NodeList_get_elem_at(diverging, i));
      std::fprintf(x.out, "\n");
    }
  }
  // The initial state, then the stem up to the first step of the loop.
  int counter = 0;
  // Asks whether the first step's values agree with INVAR and INIT. The assertion is then dropped,
  // since the later checks use the stored values directly.
  bool ok = x.holds(x.initial(S(it.get())));
  x.backtrack();
  // TR is asserted once between two backtrack points. Each stem check then adds only its own step
  // values, and x.backtrack() removes those while TR stays.
  QrxEnc_assert_expr(enc, x.tr);
  QrxEnc_push_backtrack_point(enc);
  if (ok) {
    node_ptr prev = S(it.get());
    while (!InfiniteTraceIter_is_end(it.get()) && !InfiniteTraceIter_is_first_loop_step(it.get())) {
      ErrorMgr_poll(TesselEnv_errors(environment));
      InfiniteTraceIter_next(it.get(), eval);
      ++counter;
      if (InfiniteTraceIter_is_end(it.get())) break;
      // A complete trace lets each transition be judged alone: source values, inputs, defines and
      // target values are all given, so the checks need no history of earlier steps.
      ok = x.holds(x.conj(prev, x.conj(I(it.get()), x.conj(D(it.get()), x.next(S(it.get()))))));
      x.backtrack();
      if (!ok) break;
      prev = S(it.get());
    }
  }
  // Both points are popped so that TR is no longer asserted. The loop check asserts the negation
  // of TR, and with TR still present that query could have no solution, so its search for a
  // violating pass would find nothing. The new point then encloses the loop check's assertions.
  QrxEnc_pop_backtrack_point(enc);
  QrxEnc_pop_backtrack_point(enc);
  QrxEnc_push_backtrack_point(enc);
  bool result = false;
  // Keeps the stem's count apart, because a violated loop overwrites `counter` with the number of
  // the pass. `performed` takes the new count only when the loop holds, so `steps` still reports
  // the stem's count after a loop failure.
  int performed = counter;
  if (!ok) {
    std::fprintf(x.out, "-- Trace execution failed!(%d steps performed).\n", counter);
  } else if (it->loop == nullptr) {
    result = true;
  } else {
    LoopFailure failure;
    bool refused = false;
    {
      // The block ends the symbolic iterator before the layer that declares its index, by reverse
      // order of declaration. What the messages need is copied to variables outside the block.
      LoopIndexLayer layer(enc);
      node_ptr idx = layer.idx;
      // The holder lets go before the iterator is converted, so the plain iterator is not
      // destroyed a second time when `it` goes out of scope.
      InfiniteTraceIter_ptr raw = it.release();
      SymbIterHolder loop(InfiniteTraceIter_move_to_symb_loop_iter(eval, &raw, idx));
      if (x.verbose()) std::fprintf(x.out, "CompleteInfiniteTraceExecutor: trace loop check\n");
      result = check_loop(eval, enc, fsm, loop.get(), &counter, &failure, x.err);
      refused = InfiniteTraceSymbLoopIter_is_refused(loop.get());
    }
    if (result)
      performed = counter;
    else if (refused)
      std::fprintf(x.out, "-- Trace execution failed!(%d steps performed).\n", performed);
    else
      std::fprintf(x.out,
                   "-- Trace execution failed!loop iteration %d failed, transition from %d to "
                   "%d.\n",
                   counter, failure.from, failure.to);
  }
  if (result)
    std::fprintf(x.out, "-- Trace execution completed succesfully(%d steps performed).\n",
                 performed);
  QrxEnc_pop_backtrack_point(enc);
  if (x.verbose()) std::fprintf(x.out, "CompleteInfiniteTraceExecutor: finished trace execution\n");
  if (steps != nullptr) *steps = performed;
  return result;
}

// ---- partial executor ---------------------------------------------------------

PartialInfiniteTraceExecutor_ptr
PartialInfiniteTraceExecutor_create(SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc, bool restart) {
  auto* self = new PartialInfiniteTraceExecutor(qrx_enc->environment, sexp_fsm, qrx_enc, restart);
  partial_infinite_trace_executor_init(self, sexp_fsm, qrx_enc, restart);
  return self;
}

void partial_infinite_trace_executor_init(PartialInfiniteTraceExecutor_ptr self,
                                          SexpFsm_ptr sexp_fsm, QrxEnc_ptr qrx_enc, bool restart) {
  smt_partial_trace_executor_init(self, sexp_fsm, qrx_enc, restart);
}

void partial_infinite_trace_executor_deinit(PartialInfiniteTraceExecutor_ptr self) {
  smt_partial_trace_executor_deinit(self);
}

void PartialInfiniteTraceExecutor_destroy(PartialInfiniteTraceExecutor_ptr self) {
  self->finalize(nullptr);
}

void PartialInfiniteTraceExecutor::finalize(void*) {
  partial_infinite_trace_executor_deinit(this);
  delete this;
}

namespace {

struct TraceDeleter {
  void operator()(Trace_ptr t) const { Trace_destroy(t); }
};
using TraceHolder = std::unique_ptr<Trace, TraceDeleter>;

// The stored relations of the diverging symbols the iterator could not
// evaluate at its step (their value at the step before is unknown):
// next(d) = e for a stored e over the step before, to hold at the
// transition into the step.
node_ptr unevaluated_diverging(const Exec& x, InfiniteTraceIter_ptr it) {
  InfiniteTrace_ptr trace = InfiniteTraceIter_get_trace(it);
  TraceIter step = InfiniteTraceIter_get_step(it);
  // Starting from true means that a step with nothing to add puts no constraint on the transition.
  node_ptr r = ExprMgr_true(x.em);
  NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(trace);
  for (ListIter_ptr i = NodeList_get_first_iter(diverging); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr d = NodeList_get_elem_at(diverging, i);
    // Skips symbols the iterator did evaluate, as S already carries their values, and symbols the
    // trace does not know or leaves unassigned at this step. For a stored d + 2 whose earlier
    // value is unknown, the result gains next(d) = d + 2, and the solver picks d.
    if (InfiniteTraceIter_get_val(it, d) != nullptr || !Trace_symbol_in_language(trace, d) ||
        !Trace_symbol_is_assigned(trace, step, d))
      continue;
    r = x.conj(r, ExprMgr_equal(x.em, x.next(d), Trace_step_get_value(trace, step, d), x.st));
  }
  return r;
}

// The completion: the collected steps' values, with the input's stored
// values of the diverging symbols and the input's loopbacks.
InfiniteTrace_ptr assemble(Trace_ptr collected, InfiniteTrace_ptr input) {
  NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(input);
  InfiniteTrace_ptr result = InfiniteTrace_create(
      Trace_get_symb_table(collected), "SMT Infinite completion", TRACE_TYPE_EXECUTION,
      Trace_get_symbols(collected), diverging, Trace_is_volatile(input), false);
  Trace_ptr r = TRACE(result);
  // Each list element is a pair of a symbol and its value. The values are copied over and the list
  // itself is destroyed here.
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(collected);
  for (ListIter_ptr i = NodeList_get_first_iter(rigid); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr eq = NodeList_get_elem_at(rigid, i);
    Trace_rigidfunctions_put_value(r, car(eq), cdr(eq));
  }
  NodeList_destroy(rigid);
  TraceIter in = Trace_first_iter(input);
  TraceIter to = Trace_first_iter(r);
  for (TraceIter from = Trace_first_iter(collected); from != nullptr;
       from = TraceIter_get_next(from)) {
    // The new trace already has its first step, so a step is appended only from the second
    // collected one on.
    if (from != Trace_first_iter(collected)) to = Trace_append_step(r);
    for (int kinds : {14, 2032}) {
      TraceStepIter sit;
      node_ptr symbol, value;
      TRACE_STEP_FOREACH(collected, from, static_cast<TraceIteratorType>(kinds), sit, symbol,
                         value) {
        // The stored expression replaces the solver's number for a diverging symbol. A model value
        // such as 5 describes one pass only, while the stored d + 1 lets the loop check derive the
        // values of later passes. `in` is null once the input has run out of steps, and the
        // collected values then stand.
        if (in != nullptr && NodeList_belongs_to(diverging, symbol) &&
            Trace_symbol_in_language(input, symbol) && Trace_symbol_is_assigned(input, in, symbol))
          value = Trace_step_get_value(input, in, symbol);
        Trace_step_put_value(r, to, symbol, value);
      }
    }
    if (in != nullptr) {
      if (Trace_step_is_loopback(input, in)) Trace_step_force_loopback(r, to);
      in = TraceIter_get_next(in);
    }
  }
  return result;
}

} // namespace

Trace_ptr PartialInfiniteTraceExecutor::execute(Trace_ptr trace, NodeList_ptr language,
                                                int* steps) {
  Exec x(this, fsm, enc);
  if (language == nullptr) language = Trace_get_symbols(trace);
  InfiniteView view(trace);
  EvalFor ev(enc);
  InfiniteTraceEval_ptr eval = ev.eval;
  QrxEnc_reset_assertions(enc);
  QrxEnc_assert_expr(enc, Qrx_trace_rigid_values(trace, x.em));
  QrxEnc_push_backtrack_point(enc);
  if (x.verbose()) std::fprintf(x.out, "PartialInfiniteTraceExecutor: trace prefix check\n");
  IterHolder it(InfiniteTraceEval_first_iter(eval, view.view));
  int count = 0;
  TraceHolder collected;
  // Steps 0..last of the solver's model, appended to the collected steps.
  auto extract = [&](int last) {
    Trace_ptr part =
        Trace_create(x.st, "Complete Partial Infinite Trace", TRACE_TYPE_EXECUTION, language, true);
    Trace_freeze(part);
    Qrx_fill_trace_from_qrx_model(enc, last, part);
    if (collected == nullptr) {
      collected.reset(part);
    } else {
      Trace_ptr second = part;
      // Trace_concat gets the address of the second part; whatever it leaves in `second` is
      // destroyed here, so the part has an owner on both paths.
      Trace_concat(collected.get(), &second);
      if (second != nullptr) Trace_destroy(second);
    }
  };
  // Unlike in the complete executor, the initial state stays asserted: the unrolling grows on top
  // of it, and values the trace leaves open are chosen by the solver to fit all steps so far.
  bool ok = x.holds(x.at(x.initial(S(it.get())), 0));
  if (!ok) {
    std::fprintf(x.err, "Error: starting state is not initial state\n");
  } else {
    // The input's steps, without wrapping round its loop.
    int i = 0;
    // The trace's own steps bound the walk, because the iterator would follow the loopback and go
    // on. Both advance once a round, so `step` and `it` describe the same step.
    TraceIter step = Trace_first_iter(view.view);
    for (step = TraceIter_get_next(step); step != nullptr; step = TraceIter_get_next(step)) {
      ErrorMgr_poll(TesselEnv_errors(environment));
      InfiniteTraceIter_next(it.get(), eval);
      node_ptr part =
          x.conj(x.conj(I(it.get()), D(it.get())),
                 x.conj(x.next(S(it.get())), x.conj(unevaluated_diverging(x, it.get()), x.tr)));
      // Placing the expression at time i puts current values at i and next values at i + 1, so
      // successive transitions share the state between them. Nothing is popped after success.
      ok = x.holds(x.at(part, i));
      if (!ok) break;
      ++count;
      ++i;
      // With restart on, five steps and step 3 complete, steps 1 to 3 are extracted as times 0 to
      // 2 and i returns to 0. Steps 4 and 5 bring i to 2 again for the final extract, while
      // `count` runs on to 4.
      if (restart && partial_trace_executor_is_complete_state(this, view.view, step)) {
        // The state fixes everything after it: the unrolling starts again
        // from it.
        extract(i);
        x.backtrack();
        QrxEnc_assert_expr(enc, x.at(S(it.get()), 0));
        i = 0;
      }
    }
    // When the last step caused a restart, its part is already extracted and no solve has
    // followed, so there is nothing to read. A one-step trace also has i = 0 but nothing
    // collected, and is extracted here.
    if (ok && !(i == 0 && collected != nullptr)) extract(i);
  }
  TraceHolder result;
  if (ok && collected != nullptr) {
    result.reset(assemble(collected.get(), view.view));
    collected.reset();
    // The loop of the completion, checked for every pass.
    x.backtrack();
    IterHolder check(InfiniteTraceEval_first_iter(eval, INFINITE_TRACE(result.get())));
    walk_to_loop(eval, check.get());
    if (check->loop != nullptr) {
      LoopIndexLayer layer(enc);
      node_ptr idx = layer.idx;
      InfiniteTraceIter_ptr raw = check.release();
      SymbIterHolder loop(InfiniteTraceIter_move_to_symb_loop_iter(eval, &raw, idx));
      LoopFailure failure;
      // The check judges the one completion the solver chose. If a pass violates TR, that
      // completion is destroyed and null is returned, without a search for another one.
      if (!check_loop(eval, enc, fsm, loop.get(), nullptr, &failure, x.err)) result.reset();
    }
  }
  if (steps != nullptr) *steps = count;
  QrxEnc_pop_backtrack_point(enc);
  std::fprintf(x.out, result != nullptr ? "-- Trace was succesfully completed.\n"
                                        : "-- Trace could not be completed.\n");
  if (x.verbose()) std::fprintf(x.out, "PartialInfiniteTraceExecutor: finished trace completion\n");
  return result.release();
}
