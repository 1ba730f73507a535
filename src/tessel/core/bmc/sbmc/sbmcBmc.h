// LTL checking by simple bounded model checking (SBMC), non-incremental:
// for each bound, the unrolled model and the SBMC tableau of the negated
// property (with G F of each justice constraint) are solved by a fresh
// solver; a model is a counterexample. The verdict lines and the property's
// status and trace are those of LTL bounded model checking (bmcBmc.h); a
// property that is not Unchecked is left alone. The SBMC loop variable is
// in place while one property is checked.
//
//   Bmc_SBMCGenSolveLtl(env, prop, 10, Bmc_Utils_GetAllLoopbacks(), true, true,
//                       BMC_DUMP_NONE, nullptr);
#pragma once

#include "tessel/core/bmc/bmcDump.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/prob/prop/Prop.h"

// k: the largest bound; loop: the loopback as typed (relative values made
// absolute per bound); must_inc_length: every bound 0..k, else k only;
// must_solve: solve (else only generate, and dump when asked). 0, or 1 when
// the solver cannot be made.
int Bmc_SBMCGenSolveLtl(TesselEnv_ptr env, Prop_ptr prop, int k, int loop, bool must_inc_length,
                        bool must_solve, Bmc_DumpType dump_type, const char* dump_fname_template);
// The path of k steps from the initial states conjoined with the SBMC
// tableau of wff for loopback l (all loopbacks, none, or one).
be_ptr Bmc_Gen_SBMCProblem(const BeFsm* be_fsm, node_ptr wff, int k, int l);
// A PSL property in the LTL subset, by non-incremental SBMC or, with
// `incremental`, by incremental LTL bounded model checking; the
// completeness and virtual-unrolling flags do not change the check. Any
// other PSL property is refused with "SBMC can be used only with Psl/ltl
// properies." and 1.
int Sbmc_Gen_check_psl_property(TesselEnv_ptr env, Prop_ptr prop, bool dump, bool incremental,
                                bool completeness, bool virtual_unrolling, bool single_problem,
                                int k, int loop);
