// The start of the BDD checking package: its checkers join the properties.
#include "tessel/core/mc/mcCheck.h"

void McPkg_init(TesselEnv_ptr env) {
  Prop_register_checker(env, PROP_CHECKER_CTL, Mc_CheckCTLSpec);
  Prop_register_checker(env, PROP_CHECKER_AG_ONLY, Mc_CheckAGOnlySpec);
  Prop_register_checker(env, PROP_CHECKER_COMPUTE, Mc_CheckCompute);
}
