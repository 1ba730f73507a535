// Incremental SBMC: an LTL property (with past operators) checked for the
// bounds 0, 1, 2, ... with one incremental SAT solver. What holds for every
// bound (the path, the loop selectors, InLoop, the k-invariant translation,
// the simple-path constraints) stays in the solver's permanent group; what
// closes the path at the bound goes into a volatile group dropped after the
// bound's check, so the solver keeps what it learnt.
//
//   Sbmc_zigzag_incr(env, prop, 10, true, true);
//
// Per bound i the run prints, with the completeness check, "-- could not
// terminate yet with bound i" or, when no longer simple path exists,
// "-- terminating with bound i." and the "is true" verdict; then
// "-- no counterexample found with bound i" or "-- terminating with bound
// i." with the "is false" verdict and the counterexample. When bound k is
// reached undecided the last line is "-- terminating with bound k.". A
// property that is not Unchecked is left alone. The property's status and
// trace are those of the check; nothing of the run stays in the symbol table.
//
// Proving that no longer simple path exists can cost time exponential in
// the bound. A run given a fallback bounds that effort: once the
// completeness solves have made the fallback's number of propagations (a
// measure of their work that does not depend on the machine), the run
// prints "-- completeness check stopped at bound i: effort bound reached"
// and asks the fallback. A proof ends the run with "-- terminating with
// bound i: proved by ARGUMENT." and the "is true" verdict; a refutation
// prints "-- refuted by ARGUMENT: the search for the shortest counterexample
// goes on" and the bounds go on without completeness solves, so that the
// counterexample is found at the same, smallest, bound; a fallback that
// cannot tell prints "-- not decided by ARGUMENT: the completeness check
// goes on" and the check goes on without a limit.
#pragma once

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/Slist.h"

// 0 when the run took place, whatever the verdict; 1 when the incremental
// SAT solver named by the option sat_solver is not available.
int Sbmc_zigzag_incr(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                     bool do_completeness_check);

// The same for a property made to check another one, `shown`, which the
// verdicts name instead. With `witness` the run searches a run satisfying
// `shown`: one found is printed as "  has a witness" with an execution
// trace "BMC Witness" (no status set); a bound without one prints "-- no
// witness found with bound i".
int Sbmc_zigzag_incr_shown(TesselEnv_ptr env, Prop_ptr prop, Prop_ptr shown, bool witness, int k,
                           bool do_virtual_unrolling, bool do_completeness_check);

// The same with assumptions on the initial state: a list of variable names,
// each possibly under NOT. They are solver assumptions in the completeness
// check and constraints in the falsification check. When the completeness
// check proves the property, *used receives a new list (the caller's) of the
// assumptions the proof used, in the same form; otherwise it is not written.
int Sbmc_zigzag_incr_assume(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                            bool do_completeness_check, Slist_ptr assumptions, Slist_ptr* used);

// What decides the property once the completeness check has met its effort
// bound, the propagations of all its solves in the run together (above 0).
// decide answers 1 when the property holds on the machine (under the
// assumptions, when there are some), 0 when it fails, -1 when it cannot
// tell; argument names its proof in the lines printed.
struct Sbmc_CompletenessFallback {
  long propagations;
  int (*decide)(void* data);
  void* data;
  const char* argument;
};

// Sbmc_zigzag_incr_assume with the completeness check's effort bounded by the
// fallback (assumptions and used may be null; a null fallback leaves the
// effort unbounded). A proof by the fallback under assumptions uses all of
// them. Without `simplify` the solver skips its simplification before each
// solve (SatSolver_turn_off_simplification): for callers that make many
// small decisions and read only the verdict, where the subsumption checks
// over each bound's new clauses cost more than the solves they shorten;
// the verdicts are the same, the counterexample and the bound where the
// effort bound is met may differ.
int Sbmc_zigzag_incr_fallback(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                              bool do_completeness_check, Slist_ptr assumptions, Slist_ptr* used,
                              const Sbmc_CompletenessFallback* fallback, bool simplify = true);
