// Range extraction: for every variable of a machine over expressions, a
// domain holding every value it takes in the reachable states (relational
// bounds of INVAR and TRANS, the initial assignments, and a bounded fixpoint
// over the next-state assignments); guessed counter invariants and their
// check; and the exact values of the reachable states of a BDD machine.
//
//   hash_ptr m = Simp_RangeRed_extract_var_ranges(env, fsm, 20);
//   VarDomain_ptr d = Simp_RangeRed_get_var_range(m, x);   // owned by m
//   Simp_RangeRed_free_var_ranges(m);
#pragma once

#include "caldra/core/simp/range_red/range.h"

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/set/Set.h"

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class FsmBuilder;
typedef FsmBuilder* FsmBuilder_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BeEnc;
typedef BeEnc* BeEnc_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;

// The ranges of every variable of the machine. fixpoint: the number of
// next-state passes after the first before the variables still moving are
// widened to their invariant ranges (0: until stable; negative: the initial
// states only). The caller frees the map.
hash_ptr Simp_RangeRed_extract_var_ranges(TesselEnv_ptr env, SexpFsm_ptr fsm, int fixpoint);

// From invariants x <= c: each x gets the smallest value of its type to c.
hash_ptr Simp_RangeRed_extract_var_ranges_from_preds(TesselEnv_ptr env, SymbTable_ptr st,
                                                     Set_t invariants);

// Candidate invariants v <= m for one-variable clusters of unsigned words
// assigned constants initially and next and compared with constants.
Set_t Simp_RangeRed_detect_counter_invariants(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy);

typedef bool (*Simp_RangeRed_check_fn)(FsmBuilder_ptr builder, FlatHierarchy_ptr hierarchy,
                                       TraceMgr_ptr traces, BddEnc_ptr bdd_enc, BeEnc_ptr be_enc,
                                       node_ptr candidate);
// The candidates that the check proves (none without a check).
Set_t Simp_RangeRed_detect_and_check_counter_invariants(TesselEnv_ptr env,
                                                        FlatHierarchy_ptr hierarchy,
                                                        FsmBuilder_ptr builder, BddEnc_ptr bdd_enc,
                                                        BeEnc_ptr be_enc, TraceMgr_ptr traces,
                                                        Simp_RangeRed_check_fn check);
// Whether SAT-based induction (bound 3, forward closure) proves the
// candidate on the model of the BE encoder's environment.
bool Simp_RangeRed_detect_cnt_check_invar(FsmBuilder_ptr builder, FlatHierarchy_ptr hierarchy,
                                          TraceMgr_ptr traces, BddEnc_ptr bdd_enc, BeEnc_ptr be_enc,
                                          node_ptr candidate);

// The exact values each state, frozen and input variable of the encoder
// takes in the states of reachable.
hash_ptr Simp_RangeRed_extract_var_ranges_reachable(BddEnc_ptr enc, bdd_ptr reachable);
