// The evaluator of infinite traces and its iterators. The evaluator is the
// SMT evaluator of the untimed environment's trace manager; an iterator
// walks an infinite trace step by step, keeping the values of the current
// step in a table (symbols, and NEXT of symbols, to values), with the
// diverging symbols evaluated from their stored expressions over the
// previous step. A plain iterator wraps around the loop for ever; once it
// has entered the loop it can be moved to the symbolic loop, whose values
// of diverging symbols are linear in a loop-index symbol (the number of
// completed passes, from 0) and which ends after the last step.
//
//   InfiniteTraceEval_ptr ev = InfiniteTraceEval_create(enc);
//   InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(ev, trace);
//   while (!InfiniteTraceIter_is_first_loop_step(it)) InfiniteTraceIter_next(it, ev);
//   InfiniteTraceSymbLoopIter_ptr loop = InfiniteTraceIter_move_to_symb_loop_iter(ev, &it, idx);
//   if (!InfiniteTraceSymbLoopIter_is_refused(loop))
//     node_ptr v = InfiniteTraceSymbLoopIter_get_val(loop, d);   // base + idx * increment
//   InfiniteTraceSymbLoopIter_destroy(loop);
//
// A diverging symbol can be solved over the loop only when each of its loop
// values is the symbol itself, the symbol plus a term, or the symbol minus
// a term. Any other value is reported on the standard output ("unhandled
// variable in recurrence relation: %d", "unhandled operator in recurrence
// relation: %d", with the node type) and the symbolic-loop iterator is
// refused: it is at the end and gives no values, so its caller reports the
// trace as not executable.
#pragma once

#include "caldra/core/quorix/exec/QrxEvaluator.h"
#include "caldra/core/time/infinite_trace/InfiniteTrace.h"

class InfiniteTraceEval : public QrxEvaluator {
public:
  void finalize(void* arg) override;
};
typedef InfiniteTraceEval* InfiniteTraceEval_ptr;

#define INFINITE_TRACE_EVAL(x) (static_cast<InfiniteTraceEval_ptr>(x))

struct InfiniteTraceIter {
  hash_ptr values = nullptr;         // the current step's table, owned
  InfiniteTrace_ptr trace = nullptr; // not owned
  TraceIter step = nullptr;          // null at the end
  TraceIter loop = nullptr;          // the first loopback step, or null
};
typedef InfiniteTraceIter* InfiniteTraceIter_ptr;

struct InfiniteTraceSymbLoopIter : InfiniteTraceIter {
  node_ptr loop_idx_symb = nullptr; // the loop index the values are linear in
  bool refused = false;             // a diverging symbol could not be solved
};
typedef InfiniteTraceSymbLoopIter* InfiniteTraceSymbLoopIter_ptr;

InfiniteTraceEval_ptr InfiniteTraceEval_create(QrxEnc_ptr qrx_enc);
void infinite_trace_eval_init(InfiniteTraceEval_ptr self, QrxEnc_ptr qrx_enc);
void infinite_trace_eval_deinit(InfiniteTraceEval_ptr self);
void InfiniteTraceEval_destroy(InfiniteTraceEval_ptr self);

// A new iterator at the first step of the trace.
InfiniteTraceIter_ptr InfiniteTraceEval_first_iter(InfiniteTraceEval_ptr self,
                                                   InfiniteTrace_ptr trace);
void init_first_step_iter(InfiniteTraceEval_ptr self, InfiniteTraceIter_ptr iter,
                          InfiniteTrace_ptr trace);
void init_first_step_symb_loop_iter(InfiniteTraceEval_ptr self, InfiniteTraceSymbLoopIter_ptr iter,
                                    InfiniteTrace_ptr trace, node_ptr loop_idx_symb);

// The next step: the successor, or the first loopback step after the last
// step; the end for a trace without one.
void InfiniteTraceIter_next(InfiniteTraceIter_ptr self, InfiniteTraceEval_ptr eval);
bool InfiniteTraceIter_is_end(InfiniteTraceIter_ptr self);
// The trace has a loopback and the step before the current one is it.
bool InfiniteTraceIter_is_first_loop_step(InfiniteTraceIter_ptr self);
// The value in the table, or null.
node_ptr InfiniteTraceIter_get_val(InfiniteTraceIter_ptr self, node_ptr symbol);
// The conjunction of symbol = value over the current step's assignments of
// the kinds (diverging symbols with their value from the table).
node_ptr InfiniteTraceIter_get_sexp(InfiniteTraceIter_ptr self, TraceIteratorType kinds);
// 1-based.
int InfiniteTraceIter_get_step_idx(InfiniteTraceIter_ptr self);
TraceIter InfiniteTraceIter_get_step(InfiniteTraceIter_ptr self);
InfiniteTrace_ptr InfiniteTraceIter_get_trace(InfiniteTraceIter_ptr self);
InfiniteTraceIter_ptr InfiniteTraceIter_copy(InfiniteTraceIter_ptr self);
void InfiniteTraceIter_destroy(InfiniteTraceIter_ptr self);

// Takes over *iter (which becomes null) standing on the first loop step and
// solves the recurrences of the diverging symbols over the loop.
InfiniteTraceSymbLoopIter_ptr InfiniteTraceIter_move_to_symb_loop_iter(InfiniteTraceEval_ptr eval,
                                                                       InfiniteTraceIter_ptr* iter,
                                                                       node_ptr loop_idx_symb);

// As the plain iterator's, without wrapping around: after the last step the
// iterator is at the end. A refused iterator is at the end.
void InfiniteTraceSymbLoopIter_next(InfiniteTraceSymbLoopIter_ptr self, InfiniteTraceEval_ptr eval);
bool InfiniteTraceSymbLoopIter_is_end(InfiniteTraceSymbLoopIter_ptr self);
bool InfiniteTraceSymbLoopIter_is_refused(InfiniteTraceSymbLoopIter_ptr self);
node_ptr InfiniteTraceSymbLoopIter_get_val(InfiniteTraceSymbLoopIter_ptr self, node_ptr symbol);
node_ptr InfiniteTraceSymbLoopIter_get_sexp(InfiniteTraceSymbLoopIter_ptr self,
                                            TraceIteratorType kinds);
node_ptr InfiniteTraceSymbLoopIter_get_loop_idx_symb(InfiniteTraceSymbLoopIter_ptr self);
int InfiniteTraceSymbLoopIter_get_step_idx(InfiniteTraceSymbLoopIter_ptr self);
TraceIter InfiniteTraceSymbLoopIter_get_step(InfiniteTraceSymbLoopIter_ptr self);
InfiniteTrace_ptr InfiniteTraceSymbLoopIter_get_trace(InfiniteTraceSymbLoopIter_ptr self);
void InfiniteTraceSymbLoopIter_destroy(InfiniteTraceSymbLoopIter_ptr self);
