// The incremental SBMC tableau's data over the BE manager: per-subformula
// information (past depth, translation and auxiliary variables), state
// vectors, the InLoop chain and the simple-path constraints, by the rules of
// sbmcTableauIncRules.h. The constraints over them are built in
// sbmcTableauIncLTLformula.cpp; the solver that drives both is
// sbmcBmcInc.cpp.
#include "tessel/core/bmc/sbmc/sbmcTableauInc.h"

#include "tessel/core/bmc/sbmc/sbmcTableauIncBe.h"

using namespace sbmc_inc;

namespace {

constexpr const char* kSource = "core/bmc/sbmc/sbmcTableauInc";

} // namespace

hash_ptr sbmc_init_LTL_info(TesselEnv_ptr env, SymbLayer_ptr layer, node_ptr formula, lsList pd0,
                            lsList pdx, lsList aux, bool force_state_vars, bool virtual_unrolling) {
  return init_LTL_info(BeTerms(env, nullptr, kSource), layer, formula, pd0, pdx, aux,
                       force_state_vars, virtual_unrolling);
}

void sbmc_init_state_vector(BeEnc_ptr enc, node_ptr formula, hash_ptr info, int i,
                            node_ptr LastState_var, be_ptr LoopExists) {
  init_state_vector(BeTerms(enc, kSource), formula, info, i, LastState_var, LoopExists);
}

be_ptr sbmc_build_InLoop_i(BeEnc_ptr enc, sbmc_state_vars* vars, array_t* InLoop, int i) {
  return build_InLoop_i(BeTerms(enc, kSource), vars, InLoop, i);
}

lsList sbmc_SimplePaths(BeEnc_ptr enc, sbmc_state_vars* vars, array_t* InLoop, int k) {
  return simple_paths(BeTerms(enc, kSource), vars, InLoop, k);
}

be_ptr sbmc_equal_vectors_formula(BeEnc_ptr enc, lsList names, int i, int j) {
  return equal_vectors(BeTerms(enc, kSource), names, i, j);
}
