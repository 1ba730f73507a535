// LTL bounded model checking: a counterexample of bound k is a path of k
// transitions from an initial state, with or without a loop back to an
// earlier state, on which the negated property holds; on a machine that may
// deadlock (Bmc_Utils_machine_may_deadlock) only a path with a loop is one. For each bound the
// engines print "-- no counterexample found with bound k..." or the verdict
// "-- specification ...  is false" (the property's status becomes False and
// its counterexample trace is attached); a property that is not Unchecked is
// left alone.
//
//   Bmc_GenSolveLtl(env, prop, 10, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
//   Bmc_GenSolveLtlInc(env, prop, 10, -1, true);   // loopback k - 1 at each bound
//
// Bmc_GenSolveLtl builds and solves the whole problem of each bound with a
// fresh solver; Bmc_GenSolveLtlInc keeps one incremental solver whose path
// grows by a step per bound, with only the bound's tableau in a group of its
// own. A solver that runs out of memory or is interrupted ends the command
// with "Sorry, solver ran out of resources and aborted the execution.".
#pragma once

#include "tessel/core/bmc/bmcDump.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/prob/prop/Prop.h"

// The tableau of f (the negated property in negation normal form) for bound
// k and loopback l, of the lassos alone when asked (bmcTableau.h), conjoined
// with the path of k steps from the initial states.
be_ptr Bmc_Gen_LtlProblem(const BeFsm* fsm, node_ptr f, int k, int l, bool lassos_only);

// k: the largest bound; l: the loopback as typed (relative values are made
// absolute per bound); must_inc_length: every bound 0..k, else k only;
// must_solve: solve (else only generate, and dump when asked); dump_type: 0
// none, 1 DIMACS, 2 da Vinci, 3 GDL, with the file-name template. 0, or 1
// when the solver cannot be made.
int Bmc_GenSolveLtl(TesselEnv_ptr env, Prop_ptr prop, int k, int l, bool must_inc_length,
                    bool must_solve, Bmc_DumpType dump_type, const char* dump_fname_template);
int Bmc_GenSolveLtlInc(TesselEnv_ptr env, Prop_ptr prop, int k, int l, bool must_inc_length);

// A PSL property in the LTL subset, by either engine (DIMACS dumps under
// the template of bmc_dimacs_filename when asked); any other is refused with
// "BMC can be used only with Psl/ltl properties." and 1.
int Bmc_Gen_check_psl_property(TesselEnv_ptr env, Prop_ptr prop, bool dump_problem,
                               bool use_incremental, bool single_problem, int k, int l);
