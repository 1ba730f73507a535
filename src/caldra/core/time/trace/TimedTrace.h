// Timed traces: the traces of a timed model. Each step carries, besides the
// values of the model's symbols, the time at the step, the delay `delta` of
// the transition that leaves it (zero for a discrete transition) and the
// Boolean `iota` of the untimed model, which tells the printers where the
// values of non-continuous variables belong. A timed trace is an infinite
// trace of kind 2, so it also has diverging symbols.
//
//   TimedTrace_ptr t = TimedTrace_create(st, "run", TRACE_TYPE_SIMULATION, symbols,
//                                        nullptr, false, false);
//   TraceIter s = Trace_first_iter(TRACE(t));
//   TimedTrace_set_time(t, s, zero);
//   TimedTrace_set_iota(t, s, ExprMgr_true(exprs));
//   TimedTrace_set_delta(t, s, two_and_a_half);
//   s = Trace_append_step(TRACE(t));                  // a timed frame with no timing yet
//
// Timing values are hash-consed nodes (numbers, the keyword TIME, or
// expressions over it; TRUE or FALSE for iota): equal values are the same
// node. A well-formed trace has time and iota at every step and delta at
// every step but the last of a trace without a loopback.
#pragma once

#include "caldra/core/time/infinite_trace/InfiniteTrace.h"

#include <cstdio>

class TimedTrace : public InfiniteTrace {
public:
  explicit TimedTrace(TesselEnv_ptr env) : InfiniteTrace(env) {}
  void finalize(void* arg) override;
  bool equals(const Trace* other) const override;
  TraceVarFrame* var_frame_create() override;
  bool is_complete_vars(NodeList_ptr vars, FILE* report) override;
};
typedef TimedTrace* TimedTrace_ptr;

#define TIMED_TRACE(x) (static_cast<TimedTrace_ptr>(x))

// A step of a timed trace.
class TimedTraceVarFrame : public TraceVarFrame {
public:
  void finalize(void* arg) override;

  node_ptr time = nullptr;  // the time at the step, or null
  node_ptr iota = nullptr;  // TRUE or FALSE, or null
  node_ptr delta = nullptr; // the delay of the transition leaving the step, or null
};

// The time-domain values of "env_time_domain_type".
enum {
  TIME_DOMAIN_NOT_SET = -1,
  TIME_DOMAIN_UNTIMED = 1,
  TIME_DOMAIN_DISCRETE = 2,
  TIME_DOMAIN_CONTINUOUS = 3
};
// The environment's time domain, TIME_DOMAIN_NOT_SET without the key.
int timed_trace_time_domain(TesselEnv_ptr env);

// A new frozen timed trace of one step with no timing, as
// InfiniteTrace_create.
TimedTrace_ptr TimedTrace_create(SymbTable_ptr st, const char* desc, TraceType type,
                                 NodeList_ptr symbols, NodeList_ptr diverging_symbols,
                                 bool is_volatile, bool allow_bits);
void timed_trace_init(TimedTrace_ptr self, SymbTable_ptr st, int kind, const char* desc,
                      TraceType type, NodeList_ptr symbols, NodeList_ptr diverging_symbols,
                      bool is_volatile, bool allow_bits);
void timed_trace_deinit(TimedTrace_ptr self);
void timed_trace_init_initial_frame(TimedTrace_ptr self, TraceVarFrame* frame);
void TimedTrace_destroy(TimedTrace_ptr self);

TraceVarFrame* TimedTraceVarFrame_create(TimedTrace_ptr trace);
void timed_trace_var_frame_init(TimedTraceVarFrame* frame, TimedTrace_ptr trace);
void timed_trace_var_frame_deinit(TimedTraceVarFrame* frame);
void TimedTraceVarFrame_destroy(TimedTraceVarFrame* frame);

// The timing of a step; the trace argument is not consulted. A step of a
// trace that is not timed has no timing: the getters give null and the
// setters are the unreachable-code stop.
node_ptr TimedTrace_get_time(TimedTrace_ptr self, TraceIter step);
node_ptr TimedTrace_get_iota(TimedTrace_ptr self, TraceIter step);
node_ptr TimedTrace_get_delta(TimedTrace_ptr self, TraceIter step);
void TimedTrace_set_time(TimedTrace_ptr self, TraceIter step, node_ptr value);
void TimedTrace_set_iota(TimedTrace_ptr self, TraceIter step, node_ptr value);
void TimedTrace_set_delta(TimedTrace_ptr self, TraceIter step, node_ptr value);
node_ptr TimedTraceVarFrame_get_time(TraceIter frame);
node_ptr TimedTraceVarFrame_get_iota(TraceIter frame);
node_ptr TimedTraceVarFrame_get_delta(TraceIter frame);
void TimedTraceVarFrame_set_time(TraceIter frame, node_ptr value);
void TimedTraceVarFrame_set_iota(TraceIter frame, node_ptr value);
void TimedTraceVarFrame_set_delta(TraceIter frame, node_ptr value);

// The steps up to and including last_step (all when null), with their
// timing, in a new frozen, unregistered timed trace.
TimedTrace_ptr TimedTrace_copy(TimedTrace_ptr self, TraceIter last_step, bool is_volatile);
// Appends *other (consumed, set to null) to self and gives self back,
// frozen. The last step of self and the first of *other must carry the same
// time, iota and delta, all set; otherwise the unreachable-code stop
// (status 4).
TimedTrace_ptr TimedTrace_concat(TimedTrace_ptr self, TimedTrace_ptr* other);

// Whether a delay is zero in the time domain: the integer 0 in discrete
// time; "0.0" or a fraction with numerator 0 in continuous time. An untimed,
// unset or unknown domain is the unreachable-code stop.
bool timed_trace_util_is_zero(TesselEnv_ptr env, int domain, node_ptr expr);
// The value of a time or delay when no time has elapsed: the integer 0 in
// discrete time, the real "0.0" in continuous time. Other domains are the
// unreachable-code stop, after a message on the standard output.
node_ptr get_clock_zero(TesselEnv_ptr env);
