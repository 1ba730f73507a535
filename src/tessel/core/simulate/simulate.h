// The simulation package: BDD simulation of the model's machine from a
// current state, recorded as "Simulation" traces in the trace manager, and
// the parsing of constraint texts into BDDs (also used for the observations
// of the runtime monitors).
//
//   bdd_ptr c = simulate_get_constraints_from_string(env, "x = 1 & !y", enc,
//   false, false); if (c == nullptr) return 1;  // the message is already on
//   the error stream
//   ...
//   bdd_free(BddEnc_get_dd_manager(enc), c);
//
// A simulation starts with a picked state (Simulate_pick_state, or
// Simulate_goto_state on a state of an existing trace), which starts a new
// trace and becomes the current state (SimulateState.h); each run
// (Simulate_simulate) extends the current trace from the current state.
// The package's state lives from the first pick of a state to the next reset.
#pragma once

#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"
#include "tessel/core/trace/TraceLabel.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BddFsm;
typedef BddFsm* BddFsm_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;

// How a state (and the input leading to it) is chosen among the candidates.
enum Simulation_Mode {
  Deterministic = 0,
  Random = 1,
  Interactive = 2,
};

void Simulate_Pkg_init(TesselEnv_ptr env);
// Removes and destroys the simulation state when present.
void Simulate_Pkg_quit(TesselEnv_ptr env);

// The constraint text as a BDD over the encoder's variables (a new
// reference). The text is a simple expression; next() is accepted only with
// allow_nexts, input variables only with allow_inputs. A text that does not
// parse or uses next() when not allowed prints "Parsing error: constraints
// must be \"simple expressions\".\n", a refused input variable "Parsing error:
// constraints cannot contain input variables.\n"; an expression that is not
// well typed is reported by the type checker. Each gives null. A fatal error
// while the expression becomes a BDD prints the first message and ends with
// the type-system-violation error (it unwinds to the caller's recovery point).
bdd_ptr simulate_get_constraints_from_string(TesselEnv_ptr env, const char* constr_str,
                                             BddEnc_ptr enc, bool allow_nexts, bool allow_inputs);
// A constraint text read as data: its BDD (a new reference), or null with
// at least one message in diagnostics.
struct Simulate_Constraint {
  bdd_ptr bdd = nullptr;
  Compile_Diagnostics diagnostics;
};
// The same reading printing nothing, for callers that hand the reason on
// (a monitor's refused observation). A syntax or type error is worded as
// Compile_compile_simpwff_diagnosed words it (each atom of a Boolean
// combination checked once, so the messages are the whole's), then "not a
// Boolean expression", "constraints cannot contain input variables", "not
// a simple expression" (next() where it is not allowed), the message of a
// failure the value meets ("Division by zero"), or "the expression cannot
// be evaluated" when the BDD encoder refuses it (its own message muted).
// Nothing unwinds but an interrupt.
Simulate_Constraint simulate_get_constraints_diagnosed(TesselEnv_ptr env, const char* constr_str,
                                                       BddEnc_ptr enc, bool allow_nexts,
                                                       bool allow_inputs);

// One choice among the candidate states next_set (from from_state, or of a
// first state when from_state is null): *state gets a state and, with a
// from-state, *input an input leading there (new references; both null
// when the interactive choice was abandoned).
void Simulate_ChooseOneStateInput(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from_state,
                                  bdd_ptr next_set, Simulation_Mode mode, bool display_all,
                                  bdd_ptr* input, bdd_ptr* state);
// The same without a from-state: the chosen state, or null.
bdd_ptr Simulate_ChooseOneState(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr next_set,
                                Simulation_Mode mode, bool display_all);

// Up to `steps` steps from the current state under the constraint (moved to
// the next state at each step with time_shift): the path s0, i1, s1, ... as
// CONS cells of referenced BDDs, oldest first (the caller frees both). A run
// that finds no successor stops early with a message on the error stream.
node_ptr Simulate_MultipleSteps(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr constraint,
                                bool time_shift, Simulation_Mode mode, int steps, bool display_all);
// A run from the current state appended to the current trace, printed from
// the current state on when asked (changes only, or every variable); the
// last state becomes the current state. 0, or 1 when no run could be made.
int Simulate_simulate(TesselEnv_ptr env, bool time_shift, Simulation_Mode mode, int steps,
                      bool display_all, bool print_trace, bool only_changes, bdd_ptr constraint);

// Picks a first state among the initial states (and the constraints when
// given) and starts a new registered "Simulation Trace" with it: the new
// trace's number, or -1 with a message on the error stream.
int Simulate_CmdPickOneState(TesselEnv_ptr env, BddFsm_ptr fsm, Simulation_Mode mode,
                             bool display_all, bdd_ptr constraints);
// With a label: a new trace copied from the labelled trace up to the
// labelled state, which becomes the current state; otherwise
// Simulate_CmdPickOneState on the model's machine. With verbose the new
// trace is shown. 0, or 1 when no state could be picked.
int Simulate_pick_state(TesselEnv_ptr env, TraceLabel label, Simulation_Mode mode, bool display_all,
                        bool verbose, bdd_ptr constraints);
// The labelled state (of a valid label) starts a new trace and becomes the
// current state, which is printed. 0.
int Simulate_goto_state(TesselEnv_ptr env, TraceLabel label);
// "Current state is T.S", and its values unless name_only. 0.
int Simulate_print_current_state(TesselEnv_ptr env, bool name_only);
// Copies the trace of the label text up to its state into a new registered
// trace (made current): the label, and the new trace's number in
// *trace_no; null (and -1) with a message for a text that names no state.
// The simulation state is not changed.
TraceLabel Simulate_get_new_trace_no_from_label(TesselEnv_ptr env, TraceMgr_ptr tm, const char* str,
                                                int* trace_no);
