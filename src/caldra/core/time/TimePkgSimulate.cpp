// The timed simulation driven from the time package: the starting state
// from a label or a constraint, and the extension of the working trace
// under a constraint carried into the untimed model.
#include "caldra/core/time/TimePkg.h"

#include "caldra/core/time/simulate/TimedTraceSimulate.h"
#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/infinite_trace/InfiniteTrace.h"
#include "caldra/core/time/untime/TranslateUntime.h"
#include "caldra/core/time/untime/UntimeProperties.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceLabel.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceBase.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

const char* const SIMULATION_DESC = "Simulation Trace";

// The simulator is reached through the environment's translator, as in TimePkg_simulate, so the
// working trace left by a pick is the one a later simulation extends.
TimedTraceSimulate_ptr simulator_of(TesselEnv_ptr env) {
  return TranslateUntime_get_trace_simulator(TimePkg_get_translator(env));
}

// The copy of a timed trace up to the labelled state, registered as a
// simulation: null after "Label ... is invalid" for a label that does not
// name a state of a timed trace.
TimedTrace_ptr copy_from_label(TesselEnv_ptr env, TraceMgr_ptr tm, const char* text) {
  TraceLabel label = TraceLabel_create_from_string(TesselEnv_nodes(env), text);
  // The trace is looked up only for a label that parsed and that the manager finds valid. The
  // other cases become null here and share one message with a trace that is not timed.
  Trace_ptr from = label != Nil && TraceMgr_is_label_valid(tm, label)
                       ? TraceMgr_get_trace_at_index(tm, TraceLabel_get_trace(label))
                       : nullptr;
  if (from == nullptr || trace_get_kind(from) != TRACE_KIND_TIMED) {
    StreamMgr_print_error(TesselEnv_streams(env), "Label \"%s\" is invalid\n", text);
    return nullptr;
  }
  TimedTrace_ptr copy =
      TimedTrace_copy(TIMED_TRACE(from), TraceMgr_get_iterator_from_label(tm, label), false);
  // The copy is a start to be extended, so none of its steps may still claim to close a loop.
  for (TraceIter s = Trace_first_iter(TRACE(copy)); s != nullptr; s = TraceIter_get_next(s))
    s->loopback = false;
  Trace_set_desc(TRACE(copy), SIMULATION_DESC);
  Trace_set_type(TRACE(copy), TRACE_TYPE_SIMULATION);
  return copy;
}

// Shows the registered trace with the default plugin: 1 when that failed.
int show(TraceMgr_ptr tm, int index) {
  // Only -1 counts as a failure; whatever else the plugin returns gives 0.
  return TraceMgr_execute_plugin(tm, nullptr, -1, index) == -1 ? 1 : 0;
}

} // namespace

// Returns 0 on success and 1 on failure. A label takes precedence: when it is given, the
// constraint, mode and show_all are not looked at. Each failure to find a start state returns
// before the trace is registered and made current here.
int TimePkg_pick_state(TesselEnv_ptr env, TraceMgr_ptr trace_mgr, const char* label,
                       const char* constraint, int mode, bool show_all, bool verbose) {
  TimedTraceSimulate_ptr sim = simulator_of(env);
  TimedTrace_ptr trace = nullptr;
  if (label != nullptr) {
    trace = copy_from_label(env, trace_mgr, label);
    if (trace == nullptr) return 1;
    // The simulator gets the same pointer that is registered with the manager below.
    TimedTraceSimulate_set_working_trace(sim, trace);
  } else {
    node_ptr c = Nil;
    if (constraint != nullptr) {
      // Nil stands for "no constraint" further down, so a constraint that fails to compile must
      // end the call here.
      c = Compile_compile_simpwff_from_string(env, TesselEnv_symb_table(env), constraint);
      if (c == Nil) return 1;
    }
    TimedTraceSimulate_init_trace_from_constr(sim, c, mode, show_all);
    trace = TimedTraceSimulate_get_timed_trace(sim);
    if (trace == nullptr) {
      // With no constraint, or one that compiles to the true expression, only the initial states
      // can be at fault, which selects the first message; another constraint selects the second.
      StreamMgr_print_error(TesselEnv_streams(env),
                            c == Nil || c == ExprMgr_true(TesselEnv_exprs(env))
                                ? "No trace: initial state is inconsistent\n"
                                : "No trace: constraint and initial state are inconsistent\n");
      return 1;
    }
  }
  const int index = TraceMgr_register_trace(trace_mgr, TRACE(trace));
  TraceMgr_set_current_trace_number(trace_mgr, index);
  // A failed show turns the result into 1, though the trace stays registered and current.
  return verbose ? show(trace_mgr, index) : 0;
}

// The readiness test comes first so that the simulator is asked for only when the package is
// ready. TimePkg_simulate does not repeat these tests.
bool TimePkg_can_simulate(TesselEnv_ptr env) {
  return TimePkg_is_ready(env) && TimedTraceSimulate_get_timed_trace(simulator_of(env)) != nullptr;
}

int TimePkg_simulate(TesselEnv_ptr env, TraceMgr_ptr trace_mgr, const char* constraint, int mode,
                     int steps, bool look_ahead, bool simple, bool show_all, bool verbose) {
  TranslateUntime_ptr t = TimePkg_get_translator(env);
  node_ptr translated = Nil;
  if (constraint != nullptr) {
    SymbTable_ptr st = TesselEnv_symb_table(env);
    // The flag that picks the compiler also goes to the simulator below, so both treat the
    // constraint as the same kind of formula.
    node_ptr c = simple ? Compile_compile_simpwff_from_string(env, st, constraint)
                        : Compile_compile_nextwff_from_string(env, st, constraint);
    if (c == Nil) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Parsing error: expected a simple expression.\n");
      return 1;
    }
    translated = TranslateUntime_trans_expression(t, c, nullptr, TesselEnv_streams(env));
    // Going on with Nil would make a constraint that failed to translate look like no constraint
    // at all.
    if (translated == Nil) return 1;
  }
  TimedTraceSimulate_ptr sim = TranslateUntime_get_trace_simulator(t);
  TimedTraceSimulate_simulate(sim, translated, simple, steps, look_ahead, mode, show_all);
  // Unlike in TimePkg_pick_state, a failed show does not change the result.
  if (!verbose) return 0;
  (void)show(trace_mgr, TraceMgr_get_current_trace_number(trace_mgr));
  return 0;
}
