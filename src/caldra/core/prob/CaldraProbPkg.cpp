// The extended problem databases.
#include "caldra/core/prob/CaldraProbPkg.h"

#include "tessel/core/utils/TesselEnv.h"

void CaldraProbPkg_init(TesselEnv_ptr env) {
  (void)env;
}

void CaldraProbPkg_quit(TesselEnv_ptr env) {
  TesselEnv_set_flag(env, CALDRA_PROB_DBS_INITIALIZED, false);
}

bool CaldraProbPkg_has_populated_databases(TesselEnv_ptr env) {
  return TesselEnv_get_flag(env, CALDRA_PROB_DBS_INITIALIZED);
}

int CaldraProbPkg_populate_databases(TesselEnv_ptr env) {
  // Each kind of extended problem adds the result of reading its problems
  // from the flattened model here.
  const int result = 0;
  if (result == 0) TesselEnv_set_flag(env, CALDRA_PROB_DBS_INITIALIZED, true);
  return result;
}
