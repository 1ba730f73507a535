// The start of the BDD checking package: its checkers join the properties.
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/mc/mcInvar.h"

void McPkg_init(TesselEnv_ptr env) {
  Prop_register_checker(env, PROP_CHECKER_CTL, Mc_CheckCTLSpec);
  Prop_register_checker(env, PROP_CHECKER_AG_ONLY, Mc_CheckAGOnlySpec);
  Prop_register_checker(env, PROP_CHECKER_COMPUTE, Mc_CheckCompute);
  Mc_invar_init(env);
}

void McPkg_quit(TesselEnv_ptr env) {
  Mc_invar_quit(env);
}
