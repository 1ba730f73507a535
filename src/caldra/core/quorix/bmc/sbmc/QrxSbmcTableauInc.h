// The incremental SBMC tableau over SMT: the subformula records, the state
// vectors, InLoop, the simple-path constraints and the base, k-invariant
// and k-dependent constraints of the framework's SBMC rules
// (sbmcTableauIncRules.h), built as expressions whose variables carry
// explicit times (ATTIME) for the SMT encoder.
//
//   hash_ptr info = qrx_sbmc_init_LTL_info(env, layer, f, pd0, pdx, aux, false, true);
//   qrx_sbmc_init_state_vector(enc, f, info, qrx_sbmc_L_state(), last_state, loop_exists);
//   lsList base = qrx_sbmc_unroll_base(enc, f, info, loop_exists, true);
//   lsList step = qrx_sbmc_unroll_invariant(enc, f, prev, k, vars, in_loop, info, loop_exists,
//                                           true);
//   lsList close = qrx_sbmc_dependent(enc, f, k, vars, in_loop, loop_exists, info);
//
// Times: L is 0, E is 1, state i of a path is i + 2. Atoms are the
// variables, the comparisons, set membership, casts to Boolean, function
// applications and "x mod 2"; formulas are in negation normal form. Every
// failure is an internal error of the error manager naming this package's
// source: "Should not happen", "Something not yet implemented", "Formula
// not in NNF", "unexpected non-boolean mod", "unexpected mod operator"
// (base constraints only).
#pragma once

#include "caldra/core/quorix/bmc/sbmc/QrxSbmcUtils.h"

inline int qrx_sbmc_L_state() {
  return sbmc_L_state();
}
inline int qrx_sbmc_E_state() {
  return sbmc_E_state();
}
inline int qrx_sbmc_real_k(int k) {
  return sbmc_real_k(k);
}
inline unsigned qrx_sbmc_model_k(int t) {
  return sbmc_model_k(t);
}
// "L", "E" or the model time; the caller frees the string.
inline char* qrx_sbmc_real_k_string(unsigned t) {
  return sbmc_real_k_string(t);
}

hash_ptr qrx_sbmc_init_LTL_info(TesselEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                lsList pd0, lsList pdx, lsList aux, bool force_state_vars,
                                bool virtual_unrolling);
void qrx_sbmc_init_state_vector(QrxEnc_ptr enc, node_ptr formula, hash_ptr info, int t,
                                node_ptr LastState_var, node_ptr LoopExists);
// TRUE & (x_t1 <-> x_t2 or x_t1 = x_t2) & ... over the variables in order.
node_ptr qrx_sbmc_equal_vectors_formula(QrxEnc_ptr enc, lsList vars, int t1, int t2);
// Builds InLoop_i into the array; the constraint InLoop_(i-1) -> !l_i, or
// null for i = 0.
node_ptr qrx_sbmc_build_InLoop_i(QrxEnc_ptr enc, qrx_sbmc_state_vars* vars, array_t* InLoop, int i);
// A new list of the k simple-path constraints of bound k.
lsList qrx_sbmc_SimplePaths(QrxEnc_ptr enc, qrx_sbmc_state_vars* vars, array_t* InLoop, int k);

lsList qrx_sbmc_unroll_base(QrxEnc_ptr enc, node_ptr formula, hash_ptr info, node_ptr LoopExists,
                            bool flag);
// The bounds max(prev_k, -1) + 1 .. k, each the future then the past part.
lsList qrx_sbmc_unroll_invariant(QrxEnc_ptr enc, node_ptr formula, int prev_k, int k,
                                 qrx_sbmc_state_vars* vars, array_t* InLoop, hash_ptr info,
                                 node_ptr LoopExists, bool flag);
lsList qrx_sbmc_unroll_invariant_f(QrxEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                                   node_ptr InLoop_i, node_ptr l_i, node_ptr LastState_i,
                                   node_ptr LoopExists, bool flag);
// The propositional subset of the future part of bound i: the rows of
// constants, atoms, AND, OR and NOT without the input-variable factor, the
// <<F>> and <<G>> recurrences and the binding to L; temporal nodes add no
// row of their own.
lsList qrx_sbmc_unroll_invariant_propositional(QrxEnc_ptr enc, node_ptr formula, int i,
                                               hash_ptr info, node_ptr InLoop_i, node_ptr l_i,
                                               bool flag);
lsList qrx_sbmc_unroll_invariant_p(QrxEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                                   node_ptr InLoop_i, node_ptr l_i, bool flag);
lsList qrx_sbmc_dependent(QrxEnc_ptr enc, node_ptr formula, int k, qrx_sbmc_state_vars* vars,
                          array_t* InLoop, node_ptr LoopExists, hash_ptr info);
lsList qrx_sbmc_formula_dependent(QrxEnc_ptr enc, node_ptr formula, int k, hash_ptr info);
