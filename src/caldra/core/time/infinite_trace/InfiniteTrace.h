// Infinite traces: lasso-shaped traces of an untimed model in which some
// symbols, the diverging symbols, take a new value on every pass of the
// loop. At each step such a symbol holds an expression over the previous
// step's values (for example "d + 2"); the evaluator of
// infinite_trace/eval turns them into values.
//
//   NodeList_ptr diverging = NodeList_create_from_element(d);
//   InfiniteTrace_ptr t = InfiniteTrace_create(st, "lasso", TRACE_TYPE_COUNTEREXAMPLE,
//                                              symbols, diverging, false, false);
//   TraceIter s = Trace_append_step(TRACE(t));         // frames of the trace's own kind
//   Trace_step_put_value(TRACE(t), s, d, d_plus_two);
//   Trace_step_force_loopback(TRACE(t), s);            // the trace is frozen from creation
//   InfiniteTrace_destroy(t);
//
// The trace's kind is 1 (2 for a timed trace, which reuses this record). Its
// list of diverging symbols is its own and has no repetitions. Concatenation
// refuses a first trace with a loopback or a second trace that diverges on a
// symbol the first does not (both: the unreachable-code stop, status 4).
#pragma once

#include "tessel/core/trace/TraceBase.h"

class InfiniteTrace : public Trace {
public:
  explicit InfiniteTrace(TesselEnv_ptr env) : Trace(env) {}
  void finalize(void* arg) override;
  bool equals(const Trace* other) const override;
  TraceVarFrame* var_frame_create() override;

  NodeList_ptr diverging_symbs = nullptr; // owned, no repetitions
};
typedef InfiniteTrace* InfiniteTrace_ptr;

#define INFINITE_TRACE(x) (static_cast<InfiniteTrace_ptr>(x))

// A step of an infinite trace: a plain framework step.
class InfiniteTraceVarFrame : public TraceVarFrame {
public:
  void finalize(void* arg) override;
};

// The trace kinds.
enum { TRACE_KIND_PLAIN = 0, TRACE_KIND_INFINITE = 1, TRACE_KIND_TIMED = 2 };

// A new frozen infinite trace of one step over the language `symbols`, with
// its own copy of `diverging_symbols` (null: none). A volatile trace uses
// the given symbol table; allow_bits admits bit selections to the language.
InfiniteTrace_ptr InfiniteTrace_create(SymbTable_ptr st, const char* desc, TraceType type,
                                       NodeList_ptr symbols, NodeList_ptr diverging_symbols,
                                       bool is_volatile, bool allow_bits);
// The same on a record the caller allocated, without its first step.
void infinite_trace_init(InfiniteTrace_ptr self, SymbTable_ptr st, int kind, const char* desc,
                         TraceType type, NodeList_ptr symbols, NodeList_ptr diverging_symbols,
                         bool is_volatile, bool allow_bits);
void infinite_trace_deinit(InfiniteTrace_ptr self);
void infinite_trace_init_initial_frame(InfiniteTrace_ptr self, TraceVarFrame* frame);
void InfiniteTrace_destroy(InfiniteTrace_ptr self);

// The steps up to and including last_step (all when null) in a new frozen,
// unregistered infinite trace with the source's description, type,
// language and diverging symbols.
InfiniteTrace_ptr InfiniteTrace_copy(InfiniteTrace_ptr self, TraceIter last_step, bool is_volatile);
// The copy of the steps and of the diverging symbols into an initialised
// record without a first step.
void infinite_trace_copy(InfiniteTrace_ptr src, InfiniteTrace_ptr dst, TraceIter last_step);

// The trace's own list.
NodeList_ptr InfiniteTrace_get_diverging_symbs(InfiniteTrace_ptr self);
// Appends the symbol unless it is listed already.
void infinite_trace_add_diverging_symbol(InfiniteTrace_ptr self, node_ptr symbol);

// Appends *other to self (the framework's concatenation: the last step of
// self merges with the first of *other) and consumes it; self comes back
// frozen. Self must have no loopback and diverge on every symbol *other
// diverges on.
InfiniteTrace_ptr InfiniteTrace_concat(InfiniteTrace_ptr self, InfiniteTrace_ptr* other);

// Step frames.
TraceVarFrame* InfiniteTraceVarFrame_create(InfiniteTrace_ptr trace);
void infinite_trace_var_frame_init(InfiniteTraceVarFrame* frame, InfiniteTrace_ptr trace);
void infinite_trace_var_frame_deinit(InfiniteTraceVarFrame* frame);
void InfiniteTraceVarFrame_destroy(InfiniteTraceVarFrame* frame);

// Whether the trace is an infinite or a timed one (kind above 0).
bool infinite_trace_is_infinite(const Trace* trace);
