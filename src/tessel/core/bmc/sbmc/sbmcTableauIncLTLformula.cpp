// The constraints of the incremental SBMC encoding over the BE manager: base
// constraints on the loop states, the k-invariant future and past
// constraints of each step and the k-dependent constraints that close the
// path at the bound, by the rules of sbmcTableauIncRules.h.
#include "tessel/core/bmc/sbmc/sbmcTableauIncLTLformula.h"

#include "tessel/core/bmc/sbmc/sbmcTableauIncBe.h"

using namespace sbmc_inc;

namespace {

constexpr const char* kSource = "core/bmc/sbmc/sbmcTableauIncLTLformula";

} // namespace

lsList sbmc_unroll_base(BeEnc_ptr enc, node_ptr formula, hash_ptr info, be_ptr LoopExists,
                        bool flag) {
  return unroll_base(BeTerms(enc, kSource), formula, info, LoopExists, flag);
}

lsList sbmc_unroll_invariant_f(BeEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                               be_ptr InLoop_i, be_ptr l_i, be_ptr LastState_i, be_ptr LoopExists,
                               bool flag) {
  return unroll_invariant_f(BeTerms(enc, kSource), formula, i, info, InLoop_i, l_i, LastState_i,
                            LoopExists, flag);
}

lsList sbmc_unroll_invariant_p(BeEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                               be_ptr InLoop_i, be_ptr l_i, bool flag) {
  return unroll_invariant_p(BeTerms(enc, kSource), formula, i, info, InLoop_i, l_i, flag);
}

lsList sbmc_unroll_invariant(BeEnc_ptr enc, node_ptr formula, int previous_k, int new_k,
                             sbmc_state_vars* vars, array_t* InLoop, hash_ptr info,
                             be_ptr LoopExists, bool flag) {
  return unroll_invariant(BeTerms(enc, kSource), formula, previous_k, new_k, vars, InLoop, info,
                          LoopExists, flag);
}

lsList sbmc_dependent(BeEnc_ptr enc, node_ptr formula, int k, sbmc_state_vars* vars,
                      array_t* InLoop, be_ptr LoopExists, hash_ptr info) {
  return dependent(BeTerms(enc, kSource), formula, k, vars, InLoop, LoopExists, info);
}

lsList sbmc_formula_dependent(BeEnc_ptr enc, node_ptr formula, int k, hash_ptr info) {
  return formula_dependent(BeTerms(enc, kSource), formula, k, info);
}
