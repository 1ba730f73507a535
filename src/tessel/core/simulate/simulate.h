// The simulation package: BDD simulation of the model's machine from a
// current state, recorded as "Simulation" traces in the trace manager, and
// the parsing of constraint texts into BDDs (also used for the observations
// of the runtime monitors).
//
//   bdd_ptr c = simulate_get_constraints_from_string(env, "x = 1 & !y", enc, false, false);
//   if (c == nullptr) return 1;  // the message is already on the error stream
//   ...
//   bdd_free(BddEnc_get_dd_manager(enc), c);
//
// The package's state (the current state of the simulation, "esimulatestate")
// lives from the first pick of a state to the next reset.
#pragma once

#include "tessel/core/dd/ddOps.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;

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
