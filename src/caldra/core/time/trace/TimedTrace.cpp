// The timed-trace record: frames with time, iota and delta, copy, equality,
// concatenation, completeness, and the zero of a time domain.
#include "caldra/core/time/trace/TimedTrace.h"

#include "caldra/core/compile/CaldraTheory.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdint>
#include <cstring>

namespace {

// Adds timing to infinite traces: each timed step holds a time, an iota and a delta node next to
// its symbol values. The infinite-trace functions manage the list of steps, while var_frame_create
// supplies steps with room for timing. Access goes through a dynamic cast, so getters answer null
// for a step without timing and setters stop. Nodes are hash-consed, so equality, joining and zero
// tests compare pointers. The time domain, read from the environment, decides what zero looks
// like, and the completeness check uses that to tell an elapse of time from a discrete transition.
TimedTraceVarFrame* timed_frame(TraceIter step) {
  return dynamic_cast<TimedTraceVarFrame*>(step);
}

TimedTraceVarFrame* timed_frame_or_stop(TraceIter step) {
  TimedTraceVarFrame* f = timed_frame(step);
  if (f == nullptr) error_unreachable_code();
  return f;
}

} // namespace

// The number is stored in the pointer value itself, hence the cast through intptr_t. It is not
// checked against the enum, which is why the switches over the domain keep a default case.
int timed_trace_time_domain(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, ENV_TIME_DOMAIN_TYPE)) return TIME_DOMAIN_NOT_SET;
  return static_cast<int>(
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, ENV_TIME_DOMAIN_TYPE)));
}

// The deinit must come first, because nothing may touch the object after it deletes itself.
void TimedTrace::finalize(void*) {
  timed_trace_deinit(this);
  delete this;
}

TraceVarFrame* TimedTrace::var_frame_create() {
  return TimedTraceVarFrame_create(this);
}

void TimedTraceVarFrame::finalize(void*) {
  timed_trace_var_frame_deinit(this);
  delete this;
}

bool TimedTrace::equals(const Trace* other) const {
  if (!InfiniteTrace::equals(other)) return false;
  for (TraceIter a = first_frame, b = other->first_frame; a != nullptr && b != nullptr;
       a = a->next, b = b->next) {
    const TimedTraceVarFrame* fa = timed_frame(a);
    const TimedTraceVarFrame* fb = timed_frame(b);
    if (fa == nullptr || fb == nullptr) return fa == fb;
    // Pointer comparison is enough because equal values are the same node. Null matches only null,
    // so a step with no delta differs from one whose delta is zero.
    if (fa->time != fb->time || fa->iota != fb->iota || fa->delta != fb->delta) return false;
  }
  return true;
}

// Walks the steps once, checking the timing of each and then its symbol values. With deltas 2.5, 0
// and none on three steps, inputs are not demanded at step 1 (the start) or step 2 (reached by an
// elapse), but they are at step 3, which a discrete transition reaches.
bool TimedTrace::is_complete_vars(NodeList_ptr vars, FILE* report) {
  TesselEnv_ptr env = environment;
  const int domain = timed_trace_time_domain(env);
  const bool looping = Trace_has_loopback(this);
  bool result = true;
  bool prev_elapsed = true; // the first step counts as reached by a time elapse
  int k = 1;
  // Only the first gap is reported: once result is false, later calls print nothing. A step
  // lacking both time and iota is therefore reported for time alone. The lambda captures k by
  // reference, so the message names the step being visited.
  auto missing = [&](const char* what) {
    if (result && report != nullptr)
      std::fprintf(report, "Trace is missing a value for %s at step %d\n", what, k);
    result = false;
  };
  for (TraceIter step = first_frame; step != nullptr; step = step->next, ++k) {
    const TimedTraceVarFrame* f = timed_frame(step);
    bool elapsed = false;
    if (f != nullptr && f->delta != nullptr) {
      // The zero test stops on an untimed or unset domain, so it is reached only when a delta is
      // really there.
      elapsed = !timed_trace_util_is_zero(env, domain, f->delta);
      if (f->time == nullptr) missing("time");
      if (f->iota == nullptr) missing("iota");
    } else if (step->next == nullptr && !looping) {
      // The last step of a trace without a loopback has no transition leaving it, so a missing
      // delta is accepted here, but time and iota are still required.
      if (f == nullptr || f->time == nullptr) missing("time");
      if (f == nullptr || f->iota == nullptr) missing("iota");
    } else {
      missing("delta");
    }
    // Inputs need no value at a step reached by a time elapse.
    if (result && !trace_step_is_complete(this, step, k, vars, !prev_elapsed, report))
      result = false;
    // Handed on after the check, because the delta on this step describes how the next step is
    // reached.
    prev_elapsed = elapsed;
  }
  return result;
}

TimedTrace_ptr TimedTrace_create(SymbTable_ptr st, const char* desc, TraceType type,
                                 NodeList_ptr symbols, NodeList_ptr diverging_symbols,
                                 bool is_volatile, bool allow_bits) {
  auto* self = new TimedTrace(SymbTable_get_environment(st));
  timed_trace_init(self, st, TRACE_KIND_TIMED, desc, type, symbols, diverging_symbols, is_volatile,
                   allow_bits);
  // The frame is made through the virtual var_frame_create, after the init has set up the trace it
  // is attached to.
  timed_trace_init_initial_frame(self, self->var_frame_create());
  return self;
}

// Leaves the trace without a step of its own making: TimedTrace_create follows it with the initial
// frame, and TimedTrace_copy with infinite_trace_copy.
void timed_trace_init(TimedTrace_ptr self, SymbTable_ptr st, int kind, const char* desc,
                      TraceType type, NodeList_ptr symbols, NodeList_ptr diverging_symbols,
                      bool is_volatile, bool allow_bits) {
  infinite_trace_init(self, st, kind, desc, type, symbols, diverging_symbols, is_volatile,
                      allow_bits);
}

void timed_trace_deinit(TimedTrace_ptr self) {
  infinite_trace_deinit(self);
}

void timed_trace_init_initial_frame(TimedTrace_ptr self, TraceVarFrame* frame) {
  infinite_trace_init_initial_frame(self, frame);
}

void TimedTrace_destroy(TimedTrace_ptr self) {
  Trace_destroy(self);
}

TraceVarFrame* TimedTraceVarFrame_create(TimedTrace_ptr trace) {
  auto* frame = new TimedTraceVarFrame();
  timed_trace_var_frame_init(frame, trace);
  return frame;
}

void timed_trace_var_frame_init(TimedTraceVarFrame* frame, TimedTrace_ptr trace) {
  trace_var_frame_init(trace, frame);
  frame->time = frame->iota = frame->delta = nullptr;
}

// The timing nodes are not released here: being hash-consed, they may be shared with other steps
// and traces.
void timed_trace_var_frame_deinit(TimedTraceVarFrame* frame) {
  trace_var_frame_deinit(frame);
}

void TimedTraceVarFrame_destroy(TimedTraceVarFrame* frame) {
  Object_destroy(OBJECT(frame), nullptr);
}

node_ptr TimedTraceVarFrame_get_time(TraceIter frame) {
  const TimedTraceVarFrame* f = timed_frame(frame);
  return f != nullptr ? f->time : nullptr;
}

node_ptr TimedTraceVarFrame_get_iota(TraceIter frame) {
  const TimedTraceVarFrame* f = timed_frame(frame);
  return f != nullptr ? f->iota : nullptr;
}

node_ptr TimedTraceVarFrame_get_delta(TraceIter frame) {
  const TimedTraceVarFrame* f = timed_frame(frame);
  return f != nullptr ? f->delta : nullptr;
}

// The node is stored as given, with no check of its kind or of the time domain; null clears the
// value.
void TimedTraceVarFrame_set_time(TraceIter frame, node_ptr value) {
  timed_frame_or_stop(frame)->time = value;
}

void TimedTraceVarFrame_set_iota(TraceIter frame, node_ptr value) {
  timed_frame_or_stop(frame)->iota = value;
}

void TimedTraceVarFrame_set_delta(TraceIter frame, node_ptr value) {
  timed_frame_or_stop(frame)->delta = value;
}

node_ptr TimedTrace_get_time(TimedTrace_ptr, TraceIter step) {
  return TimedTraceVarFrame_get_time(step);
}

node_ptr TimedTrace_get_iota(TimedTrace_ptr, TraceIter step) {
  return TimedTraceVarFrame_get_iota(step);
}

node_ptr TimedTrace_get_delta(TimedTrace_ptr, TraceIter step) {
  return TimedTraceVarFrame_get_delta(step);
}

void TimedTrace_set_time(TimedTrace_ptr, TraceIter step, node_ptr value) {
  TimedTraceVarFrame_set_time(step, value);
}

void TimedTrace_set_iota(TimedTrace_ptr, TraceIter step, node_ptr value) {
  TimedTraceVarFrame_set_iota(step, value);
}

void TimedTrace_set_delta(TimedTrace_ptr, TraceIter step, node_ptr value) {
  TimedTraceVarFrame_set_delta(step, value);
}

// Builds an empty trace with the same kind, symbols and description, lets infinite_trace_copy fill
// in the steps, then adds the timing in a second pass.
TimedTrace_ptr TimedTrace_copy(TimedTrace_ptr self, TraceIter last_step, bool is_volatile) {
  auto* copy = new TimedTrace(self->environment);
  timed_trace_init(copy, self->symb_table, self->kind,
                   self->has_desc ? self->desc.c_str() : nullptr, self->type, self->symbols,
                   self->diverging_symbs, is_volatile, self->allow_bits);
  infinite_trace_copy(self, copy, last_step);
  // Both lists are walked together and the shorter one ends the loop, so a copy cut at last_step
  // takes timing for just its own steps. If it is cut at step 3 of 5, step 3 still keeps its
  // delta, although the transition it describes is not in the copy.
  for (TraceIter s = self->first_frame, d = copy->first_frame; s != nullptr && d != nullptr;
       s = s->next, d = d->next) {
    TimedTraceVarFrame_set_time(d, TimedTraceVarFrame_get_time(s));
    TimedTraceVarFrame_set_iota(d, TimedTraceVarFrame_get_iota(s));
    TimedTraceVarFrame_set_delta(d, TimedTraceVarFrame_get_delta(s));
  }
  return copy;
}

// The caller must give the last step of self a delta before joining, even though a complete trace
// without a loopback does not need one there. A null *other skips the timing checks.
TimedTrace_ptr TimedTrace_concat(TimedTrace_ptr self, TimedTrace_ptr* other) {
  if (*other != nullptr) {
    TraceIter last = Trace_last_iter(self);
    TraceIter first = Trace_first_iter(*other);
    node_ptr time = TimedTraceVarFrame_get_time(last);
    node_ptr iota = TimedTraceVarFrame_get_iota(last);
    node_ptr delta = TimedTraceVarFrame_get_delta(last);
    if (delta != TimedTraceVarFrame_get_delta(first) ||
        time != TimedTraceVarFrame_get_time(first) || iota != TimedTraceVarFrame_get_iota(first))
      error_unreachable_code_at("core/time/trace/TimedTrace", 121, "TimedTrace_concat");
    // The values are already known to match, so testing one side for null covers both; two steps
    // that both lack timing would otherwise pass as equal.
    if (delta == nullptr || time == nullptr || iota == nullptr)
      error_unreachable_code_at("core/time/trace/TimedTrace", 123, "TimedTrace_concat");
  }
  // A TimedTrace_ptr* does not convert to an InfiniteTrace_ptr*, so the call gets a local pointer
  // and the caller's own is cleared separately.
  InfiniteTrace_ptr second = *other;
  InfiniteTrace_concat(self, &second);
  *other = nullptr;
  return self;
}

// The domain should be that of env, because the NUMBER_REAL case asks get_clock_zero, which reads
// the domain from the environment again. A null expr is not zero in either timed domain.
bool timed_trace_util_is_zero(TesselEnv_ptr env, int domain, node_ptr expr) {
  switch (domain) {
  case TIME_DOMAIN_DISCRETE:
    return expr == ExprMgr_number(TesselEnv_exprs(env), 0);
  case TIME_DOMAIN_CONTINUOUS: {
    if (expr == nullptr) return false;
    if (node_get_type(expr) == NUMBER_FRAC) {
      // The fraction's text has two characters before the numerator, so a '0' directly followed by
      // '/' means a numerator of 0, whatever the denominator. With 10 as numerator, the third
      // character is '1' and the test fails. The length check keeps both reads inside the string.
      const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(expr)));
      return std::strlen(text) >= 4 && text[2] == '0' && text[3] == '/';
    }
    if (node_get_type(expr) == NUMBER_REAL) return expr == get_clock_zero(env);
    return false;
  }
  case TIME_DOMAIN_UNTIMED:
  case TIME_DOMAIN_NOT_SET:
    error_unreachable_code_at("core/time/trace/plugins/timed_trace_util", 76,
                              "timed_trace_util_is_zero");
  default:
    StreamMgr_print_output(TesselEnv_streams(env), "unknown time domain");
    error_unreachable_code_at("core/time/trace/plugins/timed_trace_util", 78,
                              "timed_trace_util_is_zero");
  }
}

// Gives the same node on each call in a given environment, so callers can compare against it with
// ==.
node_ptr get_clock_zero(TesselEnv_ptr env) {
  switch (timed_trace_time_domain(env)) {
  case TIME_DOMAIN_DISCRETE:
    return ExprMgr_number(TesselEnv_exprs(env), 0);
  case TIME_DOMAIN_CONTINUOUS:
    // The text is interned before the node is looked up, so that both lookups lead to the one
    // shared node for "0.0".
    return NodeMgr_find_node(
        TesselEnv_nodes(env), NUMBER_REAL,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env), "0.0")), Nil);
  // No break follows the stops in these cases, so they rely on the stop not returning.
  case TIME_DOMAIN_UNTIMED:
    StreamMgr_print_output(TesselEnv_streams(env), "untimed time domain error");
    error_unreachable_code_at("core/time/trace/loaders/TimedTraceXmlLoader", 491, "get_clock_zero");
  case TIME_DOMAIN_NOT_SET:
    StreamMgr_print_output(TesselEnv_streams(env), "time domain error");
    error_unreachable_code_at("core/time/trace/loaders/TimedTraceXmlLoader", 495, "get_clock_zero");
  default:
    StreamMgr_print_output(TesselEnv_streams(env), "unknown time domain");
    error_unreachable_code_at("core/time/trace/loaders/TimedTraceXmlLoader", 497, "get_clock_zero");
  }
}
