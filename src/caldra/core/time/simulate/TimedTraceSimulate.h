// The simulator of a timed model on its untimed translation. It lives in
// the untiming translator and works in the translator's discrete
// environment: it asserts the untimed machine's INIT, INVAR and TRANS in
// that environment's SMT encoding, asks the solver for models and turns
// each model into a timed trace of the main environment, with the time,
// delta and iota of every step. It picks a starting state (the solver's
// first model, or the user's choice among up to "shown_states"
// alternatives) and extends the working trace step by step (the solver's
// first model, or the user's choice of the kind of each transition and of
// the next state) or in one bounded look-ahead.
//
//   TimedTraceSimulate_ptr s = TranslateUntime_get_trace_simulator(translator);
//   TimedTraceSimulate_init_trace_from_constr(s, constraint, 0, false);
//   TimedTrace_ptr t = TimedTraceSimulate_get_timed_trace(s);   // null: inconsistent
//   ... register t with the main trace manager ...
//   TimedTraceSimulate_simulate(s, translated_constraint, true, 5, false, 0, false);
//
// Modes: 2 is interactive (prompts on the input stream of the main
// environment), anything else automatic. A prompt answers 0 at the end of
// the input (the first state, or a discrete transition); an interrupt ends
// the dialogue without a choice: a pick then gives no trace, an extension
// stops with the steps already done. Every operation starts by resetting
// the encoding's assertions and leaves its backtrack points balanced.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/object.h"

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class TimedTrace;
typedef TimedTrace* TimedTrace_ptr;
class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;

class TimedTraceSimulate : public EnvObject {
public:
  TimedTraceSimulate(TesselEnv_ptr env, SexpFsm_ptr machine, node_ptr time_var, node_ptr iota_var,
                     node_ptr delta_var)
      : EnvObject(env), machine(machine), time_var(time_var), iota_var(iota_var),
        delta_var(delta_var) {}
  void finalize(void* arg) override;

  SexpFsm_ptr machine;                    // the untimed machine ("+5_sexp_fsm" there), not owned
  TimedTrace_ptr working_trace = nullptr; // the trace being simulated, not owned
  node_ptr time_var;                      // state variable of the untimed model
  node_ptr iota_var;                      // Boolean state variable of the untimed model
  node_ptr delta_var;                     // input variable of the untimed model
};
typedef TimedTraceSimulate* TimedTraceSimulate_ptr;

enum { TIMED_SIMULATE_MODE_INTERACTIVE = 2 };

// The environment is the main one; the machine and the three variables
// belong to the discrete environment, whose symbol table declares them.
TimedTraceSimulate_ptr TimedTraceSimulate_create(TesselEnv_ptr env, SexpFsm_ptr machine,
                                                 node_ptr time_var, node_ptr iota_var,
                                                 node_ptr delta_var);
void TimedTraceSimulate_destroy(TimedTraceSimulate_ptr self);

// Makes the starting trace: a new, unregistered timed trace of one state
// satisfying INIT, INVAR, iota and the constraint (a simple expression of
// the main environment, Nil for TRUE), over the variables and then the
// defines of the main table's layer "model". It becomes the working trace;
// null when the constraint and the initial states are inconsistent, or
// when an interrupt ended the interactive choice.
void TimedTraceSimulate_init_trace_from_constr(TimedTraceSimulate_ptr self, node_ptr constraint,
                                               int mode, bool show_all);
void TimedTraceSimulate_set_working_trace(TimedTraceSimulate_ptr self, TimedTrace_ptr trace);
// The working trace (null: no starting state yet).
TimedTrace_ptr TimedTraceSimulate_get_timed_trace(TimedTraceSimulate_ptr self);

// Extends the working trace in place by up to `steps` steps under the
// constraint (an expression of the discrete environment, simple or over
// current and next as `simple` says; Nil for TRUE) and prints on the error
// stream "Simulation is SAT (can be extended)\n" when every step was done,
// or "Simulation is UNSAT (deadlock found at step %d)\n" with the failing
// step's number (no verdict after an interrupt). The look-ahead form finds
// the longest extension in one unrolling and ignores mode and show_all.
// Returns the number of steps done. Requires a working trace; one with a
// loopback, or without the timing of its last step, is refused with a
// located error before any step.
int TimedTraceSimulate_simulate(TimedTraceSimulate_ptr self, node_ptr constraint, bool simple,
                                int steps, bool look_ahead, int mode, bool show_all);

// ---- the parts of a simulation ----------------------------------------------

// The conjunction, in the discrete environment, of symbol = value for the
// step's assignments of the kinds (a TraceIteratorType mask), then time and
// iota of the step, and delta with the input kind.
node_ptr timed_trace_simulate_fetch_as_sexp(TimedTraceSimulate_ptr self, TimedTrace_ptr trace,
                                            TraceIter step, unsigned kinds);
// After a satisfiable solve: a new timed trace of n + 1 steps (times 0 to n
// of the model) over the main-environment symbols, with their diverging
// symbols (null: none); inputs on the step they lead into, defines
// evaluated where they can be. A trace over n > 0 steps uses the main
// symbol table without a copy. Null when the solver keeps no model.
TimedTrace_ptr
timed_trace_simulate_timed_trace_from_disc_qrx_model(TimedTraceSimulate_ptr self, QrxEnc_ptr enc,
                                                     NodeList_ptr symbols, NodeList_ptr diverging,
                                                     TraceType type, const char* desc, int n);
// After a satisfiable solve: the user's choice among the states the solver
// allows at time n (0: starting states, 1: successors), as a trace built
// as above (type simulation, "Timed Simulation"); null after an interrupt.
TimedTrace_ptr timed_trace_simulate_interactive_step(TimedTraceSimulate_ptr self, QrxEnc_ptr enc,
                                                     NodeList_ptr symbols, NodeList_ptr diverging,
                                                     int n, bool show_all);
// Writes "   time = T\n" and "   SYMBOL = VALUE\n" for each assignment of
// the kinds; unless show_all, one whose value is the one last written for
// the symbol in `last_written` (updated) is left out.
void timed_trace_simulate_print_state(TimedTraceSimulate_ptr self, TimedTrace_ptr trace,
                                      TraceIter step, unsigned kinds, bool show_all,
                                      hash_ptr last_written);
