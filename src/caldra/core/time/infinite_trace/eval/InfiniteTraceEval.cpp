// The evaluator of infinite traces: step tables, the plain and the
// symbolic-loop iterators, and the recurrences of the diverging symbols.
#include "caldra/core/time/infinite_trace/eval/InfiniteTraceEval.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>
#include <type_traits>

namespace {

bool is_diverging(InfiniteTrace_ptr trace, node_ptr symbol) {
  return NodeList_belongs_to(trace->diverging_symbs, symbol);
}

// The table of a step: the framework's values of the step (frozen
// variables, state variables, the successor's state values under NEXT and
// its inputs, rigid functions) less the diverging symbols, whose values the
// iteration computes.
hash_ptr step_table(InfiniteTrace_ptr trace, TraceIter step) {
  NodeMgr_ptr nodes = TesselEnv_nodes(trace->environment);
  // The caller owns the returned table and frees it with free_assoc.
  hash_ptr table = trace_step_context(trace, step);
  for (ListIter_ptr i = NodeList_get_first_iter(trace->diverging_symbs); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    // Both the symbol and its NEXT entry go, because the framework's entry is the stored
    // expression, such as "d + 2", and not a value. Left in, it could be read as the value of d.
    node_ptr d = NodeList_get_elem_at(trace->diverging_symbs, i);
    remove_assoc(table, d);
    remove_assoc(table, NodeMgr_find_node(nodes, NEXT, d, Nil));
  }
  return table;
}

// The stored expression of a diverging symbol at a step, or null.
node_ptr stored(InfiniteTrace_ptr trace, TraceIter step, node_ptr symbol) {
  // Membership in the language is checked before the step is asked for a value; a symbol outside
  // it counts as having no expression.
  if (!Trace_symbol_in_language(trace, symbol)) return nullptr;
  node_ptr v = Trace_step_get_value(trace, step, symbol);
  return v != Nil ? v : nullptr;
}

node_ptr evaluate(InfiniteTraceEval_ptr eval, SymbTable_ptr st, hash_ptr context, node_ptr e) {
  // The context is set on every call, since the evaluator is shared by evaluations over different
  // steps. A FAILURE node becomes null, so callers test just for null.
  BaseEvaluator_set_context(eval, st, context);
  node_ptr r = BaseEvaluator_evaluate(eval, e);
  return r != Nil && node_get_type(r) == FAILURE ? nullptr : r;
}

// Adds to `table` the values of the diverging symbols at `step`, their
// stored expressions evaluated over `context`.
void evaluate_diverging(InfiniteTraceEval_ptr eval, InfiniteTrace_ptr trace, TraceIter step,
                        hash_ptr context, hash_ptr table) {
  SymbTable_ptr st = Trace_get_symb_table(trace);
  for (ListIter_ptr i = NodeList_get_first_iter(trace->diverging_symbs); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr d = NodeList_get_elem_at(trace->diverging_symbs, i);
    node_ptr e = stored(trace, step, d);
    // A symbol with no expression, or whose evaluation fails, gets no entry in the table; readers
    // then find no value rather than a stale one from the previous step.
    if (e == nullptr) continue;
    node_ptr v = evaluate(eval, st, context, e);
    if (v != nullptr) insert_assoc(table, d, v);
  }
}

// Moves the iterator to `next` (null: the end), evaluating the diverging
// symbols over the current table.
void move_to(InfiniteTraceIter_ptr self, InfiniteTraceEval_ptr eval, TraceIter next) {
  // The end is final: once the step is null, no later call moves the iterator again.
  if (self->step == nullptr) return;
  if (next == nullptr) {
    if (self->values != nullptr) free_assoc(self->values);
    self->values = nullptr;
    self->step = nullptr;
    return;
  }
  // The new table is freed should the evaluation unwind (an interrupt).
  std::unique_ptr<std::remove_pointer_t<hash_ptr>, void (*)(hash_ptr)> table(
      step_table(self->trace, next), free_assoc);
  // The old table is the context and the new one receives the results, so the old one must live
  // until this is done. If d is 4 there and the next step stores "d + 2", the new table gets 6.
  evaluate_diverging(eval, self->trace, next, self->values, table.get());
  // The iterator changes only after the evaluation has finished, so an unwinding leaves its old
  // step and table matching each other.
  if (self->values != nullptr) free_assoc(self->values);
  self->values = table.release();
  self->step = next;
}

node_ptr step_sexp(InfiniteTraceIter_ptr self, TraceIteratorType kinds) {
  TesselEnv_ptr env = self->trace->environment;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  SymbTable_ptr st = Trace_get_symb_table(self->trace);
  // The conjunction starts from true, which is also the result at the end of the trace.
  node_ptr r = ExprMgr_true(exprs);
  if (self->step == nullptr) return r;
  TraceStepIter it;
  node_ptr symbol, value;
  TRACE_STEP_FOREACH(self->trace, self->step, kinds, it, symbol, value) {
    if (is_diverging(self->trace, symbol)) {
      // The trace stores an expression for this symbol, so the computed value is taken from the
      // table instead. Without one the symbol is skipped, leaving it unconstrained in the result.
      value = self->values != nullptr ? find_assoc(self->values, symbol) : Nil;
      if (value == Nil) continue;
    }
    // A UNION value stands for several possible values, so the symbol is stated to be in that set,
    // not equal to it.
    node_ptr eq = node_get_type(value) == UNION ? ExprMgr_setin(exprs, symbol, value, st)
                                                : ExprMgr_equal(exprs, symbol, value, st);
    r = ExprMgr_and(exprs, r, eq);
  }
  return r;
}

// The increment of one pass of the loop for a diverging symbol: the sum of
// the terms its loop values add (subtract), each evaluated over the step
// before, as the iteration does. Null after the message when a value has
// another shape.
node_ptr loop_increment(InfiniteTraceEval_ptr eval, InfiniteTraceIter_ptr iter, node_ptr d) {
  InfiniteTrace_ptr trace = iter->trace;
  TesselEnv_ptr env = trace->environment;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  SymbTable_ptr st = Trace_get_symb_table(trace);
  node_ptr increment = ExprMgr_number(exprs, 0);
  // The scan starts after the loopback step and runs to the last step, so each j has a predecessor
  // to evaluate its term over. Loop values "d + 2", "d" and "d - 1" give 0 + 2 - 1 = 1.
  for (TraceIter j = TraceIter_get_next(iter->loop); j != nullptr; j = TraceIter_get_next(j)) {
    node_ptr v = stored(trace, j, d);
    // A missing value or the symbol itself adds nothing to the increment.
    if (v == nullptr || v == d) continue;
    const int type = node_get_type(v);
    node_ptr term = nullptr;
    // Matching is by node identity and one level deep. "d + 2", "2 + d" and "d - 2" are accepted;
    // "2 - d" is not, since it negates d, nor is "(d + 1) + 2", whose left operand is a sum and
    // not d itself.
    if (type == PLUS && car(v) == d)
      term = cdr(v);
    else if (type == PLUS && cdr(v) == d)
      term = car(v);
    else if (type == MINUS && car(v) == d)
      term = cdr(v);
    if (term == nullptr) {
      // A value that is just some other symbol gets the variable message; any remaining shape gets
      // the operator message.
      StreamMgr_print_output(TesselEnv_streams(env),
                             type == DOT || type == ATOM || type == ARRAY
                                 ? "unhandled variable in recurrence relation: %d"
                                 : "unhandled operator in recurrence relation: %d",
                             type);
      return nullptr;
    }
    // This table has no entries for the diverging symbols, since step_table removes them. It is
    // needed for one term and is freed at once.
    hash_ptr before = step_table(trace, TraceIter_get_prev(j));
    node_ptr value = evaluate(eval, st, before, term);
    free_assoc(before);
    // A term that cannot be evaluated is kept as it stands, making the increment symbolic instead
    // of refusing the loop.
    if (value == nullptr) value = term;
    increment = type == PLUS ? ExprMgr_plus(exprs, increment, value)
                             : ExprMgr_minus(exprs, increment, value);
  }
  return increment;
}

// Puts the iterator at its end as well as flagging it: no step, no table. Callers that test only
// for the end therefore stop too, and the flag tells this case from a normal finish.
void refuse(InfiniteTraceSymbLoopIter_ptr self) {
  self->refused = true;
  if (self->values != nullptr) free_assoc(self->values);
  self->values = nullptr;
  self->step = nullptr;
}

// Replaces each diverging symbol's value by base + index * increment.
void solve_recurrence_relations(InfiniteTraceEval_ptr eval, InfiniteTraceSymbLoopIter_ptr self) {
  // Without a loopback, or at the end, there is nothing to solve and the values stay as they are.
  if (self->loop == nullptr || self->values == nullptr) return;
  ExprMgr_ptr exprs = TesselEnv_exprs(self->trace->environment);
  for (ListIter_ptr i = NodeList_get_first_iter(self->trace->diverging_symbs); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr d = NodeList_get_elem_at(self->trace->diverging_symbs, i);
    node_ptr base = find_assoc(self->values, d);
    // A symbol with no value at this step has no base to start from and is left out.
    if (base == Nil) continue;
    node_ptr increment = loop_increment(eval, self, d);
    if (increment == nullptr) {
      // One unsolvable symbol refuses the whole iterator, including symbols already replaced in
      // earlier rounds.
      refuse(self);
      return;
    }
    node_ptr per_pass = QrxEnc_normalize_expr(eval->enc, increment);
    // With base 5 and increment 3, index 0 gives 5 and index 2 gives 11. Overwriting the entry
    // does not disturb the symbols still to come, because loop_increment reads the trace's stored
    // expressions and not this table.
    insert_assoc(self->values, d,
                 ExprMgr_plus(exprs, base, ExprMgr_times(exprs, self->loop_idx_symb, per_pass)));
  }
}

void init_iter(InfiniteTraceEval_ptr eval, InfiniteTraceIter_ptr iter, InfiniteTrace_ptr trace) {
  iter->trace = trace;
  // The search takes its starting step from iter->loop and leaves its result there. A negative
  // return means no loopback, and the field must then be cleared, or the first step would pass for
  // the loop's start.
  iter->loop = Trace_first_iter(trace);
  if (Trace_get_first_loopback_from(trace, &iter->loop) < 0) iter->loop = nullptr;
  iter->step = Trace_first_iter(trace);
  iter->values = step_table(trace, iter->step);
  // The first step has no predecessor, so its own table serves both as the context and as the
  // destination.
  evaluate_diverging(eval, trace, iter->step, iter->values, iter->values);
}

} // namespace

void InfiniteTraceEval::finalize(void*) {
  infinite_trace_eval_deinit(this);
  delete this;
}

InfiniteTraceEval_ptr InfiniteTraceEval_create(QrxEnc_ptr qrx_enc) {
  auto* self = new InfiniteTraceEval();
  infinite_trace_eval_init(self, qrx_enc);
  return self;
}

void infinite_trace_eval_init(InfiniteTraceEval_ptr self, QrxEnc_ptr qrx_enc) {
  qrx_evaluator_init(self, qrx_enc);
}

void infinite_trace_eval_deinit(InfiniteTraceEval_ptr self) {
  qrx_evaluator_deinit(self);
}

// Destruction goes through the object framework, which ends in finalize; that one releases the
// evaluator's parts and deletes it.
void InfiniteTraceEval_destroy(InfiniteTraceEval_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

InfiniteTraceIter_ptr InfiniteTraceEval_first_iter(InfiniteTraceEval_ptr self,
                                                   InfiniteTrace_ptr trace) {
  auto* iter = new InfiniteTraceIter();
  init_first_step_iter(self, iter, trace);
  return iter;
}

// Fills an iterator the caller allocated. Its fields are overwritten without freeing an earlier
// table, so it must not own one.
void init_first_step_iter(InfiniteTraceEval_ptr self, InfiniteTraceIter_ptr iter,
                          InfiniteTrace_ptr trace) {
  init_iter(self, iter, trace);
}

void init_first_step_symb_loop_iter(InfiniteTraceEval_ptr self, InfiniteTraceSymbLoopIter_ptr iter,
                                    InfiniteTrace_ptr trace, node_ptr loop_idx_symb) {
  init_iter(self, iter, trace);
  // Only the index symbol and the flag are set; the recurrences are not solved here, so the values
  // are those of the first step and do not involve the index.
  iter->loop_idx_symb = loop_idx_symb;
  iter->refused = false;
}

void InfiniteTraceIter_next(InfiniteTraceIter_ptr self, InfiniteTraceEval_ptr eval) {
  if (self->step == nullptr) return;
  TraceIter next = TraceIter_get_next(self->step);
  // After the last step the iterator goes to the loopback step. If there is none, self->loop is
  // null and move_to ends the iteration, so a trace with a loopback never reaches the end.
  move_to(self, eval, next != nullptr ? next : self->loop);
}

bool InfiniteTraceIter_is_end(InfiniteTraceIter_ptr self) {
  return self->step == nullptr;
}

// Tests for the step right after the loopback step, the position from which the symbolic loop is
// entered. If the loopback step is the last one it has no successor, and this stays false.
bool InfiniteTraceIter_is_first_loop_step(InfiniteTraceIter_ptr self) {
  return self->loop != nullptr && self->step != nullptr &&
         TraceIter_get_prev(self->step) == self->loop;
}

node_ptr InfiniteTraceIter_get_val(InfiniteTraceIter_ptr self, node_ptr symbol) {
  // There is no table at the end. Null covers that case as well as a symbol the table does not
  // hold.
  if (self->values == nullptr) return nullptr;
  node_ptr v = find_assoc(self->values, symbol);
  return v != Nil ? v : nullptr;
}

node_ptr InfiniteTraceIter_get_sexp(InfiniteTraceIter_ptr self, TraceIteratorType kinds) {
  return step_sexp(self, kinds);
}

int InfiniteTraceIter_get_step_idx(InfiniteTraceIter_ptr self) {
  // Real steps count from 1, so 0 is free to mean the end.
  return self->step != nullptr ? static_cast<int>(trace_iter_i(self->trace, self->step)) : 0;
}

TraceIter InfiniteTraceIter_get_step(InfiniteTraceIter_ptr self) {
  return self->step;
}

InfiniteTrace_ptr InfiniteTraceIter_get_trace(InfiniteTraceIter_ptr self) {
  return self->trace;
}

InfiniteTraceIter_ptr InfiniteTraceIter_copy(InfiniteTraceIter_ptr self) {
  auto* copy = new InfiniteTraceIter();
  copy->trace = self->trace;
  copy->step = self->step;
  copy->loop = self->loop;
  // The table is duplicated because each iterator frees its own; the trace is shared, so it must
  // outlive both.
  copy->values = self->values != nullptr ? copy_assoc(self->values) : nullptr;
  return copy;
}

void InfiniteTraceIter_destroy(InfiniteTraceIter_ptr self) {
  if (self == nullptr) return;
  if (self->values != nullptr) free_assoc(self->values);
  delete self;
}

InfiniteTraceSymbLoopIter_ptr InfiniteTraceIter_move_to_symb_loop_iter(InfiniteTraceEval_ptr eval,
                                                                       InfiniteTraceIter_ptr* iter,
                                                                       node_ptr loop_idx_symb) {
  auto* self = new InfiniteTraceSymbLoopIter();
  InfiniteTraceIter_ptr from = *iter;
  self->trace = from->trace;
  self->step = from->step;
  self->loop = from->loop;
  // The table changes owner. The old iterator's pointer is cleared before it is destroyed,
  // otherwise the table would be freed while the new iterator still uses it.
  self->values = from->values;
  self->loop_idx_symb = loop_idx_symb;
  from->values = nullptr;
  InfiniteTraceIter_destroy(from);
  *iter = nullptr;
  // Solved last, once all fields are in place, and for the current step only. Later steps get
  // their values from move_to, which evaluates their expressions over this table, so the loop
  // index carries on into them.
  solve_recurrence_relations(eval, self);
  return self;
}

void InfiniteTraceSymbLoopIter_next(InfiniteTraceSymbLoopIter_ptr self,
                                    InfiniteTraceEval_ptr eval) {
  if (self->step == nullptr) return;
  // The successor is passed on even when it is null, so the iteration ends after the last step:
  // one symbolic pass stands for all passes.
  move_to(self, eval, TraceIter_get_next(self->step));
}

bool InfiniteTraceSymbLoopIter_is_end(InfiniteTraceSymbLoopIter_ptr self) {
  return self->step == nullptr;
}

bool InfiniteTraceSymbLoopIter_is_refused(InfiniteTraceSymbLoopIter_ptr self) {
  return self->refused;
}

node_ptr InfiniteTraceSymbLoopIter_get_val(InfiniteTraceSymbLoopIter_ptr self, node_ptr symbol) {
  return InfiniteTraceIter_get_val(self, symbol);
}

node_ptr InfiniteTraceSymbLoopIter_get_sexp(InfiniteTraceSymbLoopIter_ptr self,
                                            TraceIteratorType kinds) {
  // Null sets a refusal apart from a normal end, where step_sexp returns true.
  if (self->refused) return nullptr;
  return step_sexp(self, kinds);
}

node_ptr InfiniteTraceSymbLoopIter_get_loop_idx_symb(InfiniteTraceSymbLoopIter_ptr self) {
  return self->loop_idx_symb;
}

int InfiniteTraceSymbLoopIter_get_step_idx(InfiniteTraceSymbLoopIter_ptr self) {
  return InfiniteTraceIter_get_step_idx(self);
}

TraceIter InfiniteTraceSymbLoopIter_get_step(InfiniteTraceSymbLoopIter_ptr self) {
  return self->step;
}

InfiniteTrace_ptr InfiniteTraceSymbLoopIter_get_trace(InfiniteTraceSymbLoopIter_ptr self) {
  return self->trace;
}

// The iterator types have no virtual destructor, so a symbolic-loop iterator must be destroyed
// here and not through InfiniteTraceIter_destroy. Null is accepted; the trace is not touched.
void InfiniteTraceSymbLoopIter_destroy(InfiniteTraceSymbLoopIter_ptr self) {
  if (self == nullptr) return;
  if (self->values != nullptr) free_assoc(self->values);
  delete self;
}
