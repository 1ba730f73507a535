// The data the incremental SBMC encoding is built on: what each subformula
// of the checked formula needs (its past depth, its translation variables,
// the auxiliary <<F f>> and <<G f>> variables), the state vector
// [[f]]_i^0 .. [[f]]_i^pd of every subformula at one state index, the InLoop
// chain and the simple-path constraints of the completeness check.
//
//   hash_ptr info = sbmc_init_LTL_info(env, layer, f, pd0, pdx, aux, false, true);
//   sbmc_init_state_vector(enc, f, info, sbmc_L_state(), last_state, loop_exists);
//   be_ptr c = sbmc_build_InLoop_i(enc, vars, in_loop, 3);  // InLoop_2 => !l_3
//   lsList sp = sbmc_SimplePaths(enc, vars, in_loop, k);     // SimplePath_{i,k}, i < k
//
// State indices: L is 0, E is 1 and model time t is t + 2; the functions
// that take a model time say so. Formulas are in negation normal form (the
// Boolean connectives AND, OR and NOT on variables only). Every failure is an
// internal error that names this file and a line.
#pragma once

#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/bmc/sbmc/sbmcUtils.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/list.h"

// A new map from every subformula of formula to its sbmc_node_info. Past
// depths are computed (all 0 without virtual unrolling); the temporal
// subformulas (and the operands of X, Y and Z, and every subformula when
// force_state_vars is set) get pd + 1 translation variables "#LTL_tN" in the
// layer, depth 0 prepended to pd0 and the deeper ones to pdx; the operands of
// F, G, U (right) and V (right) get one auxiliary variable, prepended to aux.
hash_ptr sbmc_init_LTL_info(TesselEnv_ptr env, SymbLayer_ptr layer, node_ptr formula, lsList pd0,
                            lsList pdx, lsList aux, bool force_state_vars, bool virtual_unrolling);

// Fills entry i (a state index) of every subformula's translation
// expressions. With a LastState variable, an input literal at state i is
// conjoined with (!LastState_i | LoopExists).
void sbmc_init_state_vector(BeEnc_ptr enc, node_ptr formula, hash_ptr info, int i,
                            node_ptr LastState_var, be_ptr LoopExists);

// Builds InLoop_i (i a model time) in the array of be_ptr, grown as needed:
// InLoop_0 is false and InLoop_i is InLoop_(i-1) | l_i. Returns the
// constraint InLoop_(i-1) => !l_i for i > 0, null for i = 0. InLoop_(i-1)
// must exist.
be_ptr sbmc_build_InLoop_i(BeEnc_ptr enc, sbmc_state_vars* vars, array_t* InLoop, int i);

// A new list of SimplePath_{i,k} for i = 0 .. k-1 (model times): states i and
// k differ in the system variables, in being in the loop or in the depth-0
// translation, or, both in the loop, in a deeper or auxiliary translation.
lsList sbmc_SimplePaths(BeEnc_ptr enc, sbmc_state_vars* vars, array_t* InLoop, int k);

// TRUE & (v_i <=> v_j) & ... over the variable names of the list, in order
// (i and j state indices).
be_ptr sbmc_equal_vectors_formula(BeEnc_ptr enc, lsList names, int i, int j);
