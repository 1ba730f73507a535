// The BDD checkers of properties: CTL with counterexamples, the verdicts
// printed on the output stream as "-- specification ... is true/false" and
// the counterexample trace registered with the trace manager and printed.
// McPkg_init registers them as the property checkers (Prop_verify hands
// each property to the checker of its type).
//
//   McPkg_init(env);               // at start-up, once
//   Mc_CheckCTLSpec(env, prop);    // prints the verdict, sets the status
//
// A checker decides the property on its ground BDD machine (the cone of
// influence when cone_of_influence is on) and records the status and the
// trace number in the property.
#pragma once

#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/prob/prop/Prop.h"

struct OStream;
typedef OStream* OStream_ptr;

// Registers the checkers of this package with the properties.
void McPkg_init(TesselEnv_ptr env);
// Withdraws what the start made (the hand-over hooks of invariants).
void McPkg_quit(TesselEnv_ptr env);

// Checks a CTL property; with counter_examples on, a false one gets its
// counterexample trace.
void Mc_CheckCTLSpec(TesselEnv_ptr env, Prop_ptr prop);
// "specification ", the property in the method and a blank.
void print_spec(OStream_ptr out, Prop_ptr prop, PropPrintMethod method);

// ---- COMPUTE -----------------------------------------------------------------

// Evaluates a MIN or MAX property, prints "-- the result of ..." and stores
// the number (infinite, undefined or the length).
void Mc_CheckCompute(TesselEnv_ptr env, Prop_ptr prop);
// The number of a MINU/MAXU expression: a length, -1 for infinity, -2 for
// undefined. Other expressions are internal errors.
int eval_compute(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context);
// "the result of " and the property.
void print_compute(OStream_ptr out, Prop_ptr prop, PropPrintMethod method);

// ---- AG-only -----------------------------------------------------------------

// Checks a CTL property made of one top-level AG under conjunctions by the
// reachable states alone; other formulas are warned about and left as they
// are.
void Mc_CheckAGOnlySpec(TesselEnv_ptr env, Prop_ptr prop);
// A shortest path from an initial state into the states, oldest first
// (states and inputs alternating, owned by the caller), or Nil when none is
// reachable.
node_ptr make_AG_counterexample(BddFsm_ptr fsm, bdd_ptr states);

// ---- PSL ---------------------------------------------------------------------

// Verifies one PSL property: 0, or 1 when the model is not built or an
// error stopped the check.
int Mc_check_psl_property(TesselEnv_ptr env, Prop_ptr prop);
// 0 when a model is read, its variables are encoded and its BDD model is
// built (or the cone of influence is on); else 1 after saying what to run.
int Mc_check_bdd_model_built(TesselEnv_ptr env);
// The PSL property at the index, or (index -1) every PSL property of the
// LTL subset; 0, or 1 at the first failure.
int Mc_check_psl_spec(TesselEnv_ptr env, int index);

// ---- Language emptiness --------------------------------------------------------

// Prints whether the language of the fair machine is empty: whether some
// (with all_init: every) initial state is fair.
void Mc_CheckLanguageEmptiness(TesselEnv_ptr env, BddFsm_ptr fsm, bool all_init, bool verbose);
