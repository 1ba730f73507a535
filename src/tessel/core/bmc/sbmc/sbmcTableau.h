// The SBMC tableau: an LTL formula with past operators, in negation normal
// form, becomes one circuit over the timed variables of a path of bound k
// saying that the formula holds at time 0 of that path, read as an infinite
// path through the selected loop or, without a loop, as a finite path.
//
// All loopbacks are encoded at once through the SBMC loop variable
// (sbmcUtils.h, which must be in place): its value at time j selects the loop
// that makes state j equal to state k and continues after state k at time
// j + 1; at most one of them is true, and with none the path is finite. A
// single loopback l is the same loop for a fixed j = l.
//
// Past operators are handled by unrolling the loop virtually: every
// subformula is evaluated in copies d = 0..pd of the loop, pd its past depth;
// a future operator that crosses the bound moves to the next copy.
//
//   be_ptr t = Bmc_SBMCTableau_GetAllLoops(fsm, nnf, k, Bmc_Utils_GetAllLoopbacks());
//   be_ptr pb = Be_And(mgr, Bmc_Model_GetPathWithInit(fsm, k), t);
//
// The options bmc_sbmc_gf_fg_opt (G F and F G decided on the loop at once)
// and bmc_sbmc_il_opt (the loop expressed by InLoop variables) choose among
// equivalent encodings; bmc_sbmc_cache_opt changes nothing in the result.
#pragma once

#include "tessel/core/fsm/be/BeFsm.h"

be_ptr Bmc_SBMCTableau_GetNoLoop(const BeFsm* be_fsm, node_ptr wff, int k);
// The loop condition of l conjoined with the translation for loopback l
// (0 <= l < k).
be_ptr Bmc_SBMCTableau_GetSingleLoop(const BeFsm* be_fsm, node_ptr wff, int k, int l);
// l is the all-loopbacks marker.
be_ptr Bmc_SBMCTableau_GetAllLoops(const BeFsm* be_fsm, node_ptr wff, int k, int l);
// The conjunction of v(l) <-> v(k) over the current-state variables.
be_ptr Bmc_SBMCTableau_GetLoopCondition(BeEnc_ptr be_enc, int k, int l);
// The translation at time 0 (the time argument is not used) for bound k and
// loopback l (absolute, or a marker).
be_ptr BmcInt_SBMCTableau_GetAtTime(BeEnc_ptr be_enc, node_ptr wff, int time, int k, int l);
// The past depth of a formula of the accepted operators; any other operator
// is unreachable code.
unsigned int bmc_past_depth(node_ptr wff);
