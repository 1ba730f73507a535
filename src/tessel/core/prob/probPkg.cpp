// Start-up and shut-down of the problem package: the problem database
// ("+@_problem_db") and the property view over it ("+/_prop_dba").
#include "tessel/core/prob/prob.h"

#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/TesselEnv.h"

void ProbPkg_init(TesselEnv_ptr env) {
  ProblemDb_ptr db = ProblemDb_create(env);
  TesselEnv_set_value(env, ENV_PROBLEM_DB, db);
  TesselEnv_set_value(env, ENV_PROP_DBA,
                      static_cast<ProblemDbAccessor_ptr>(PropDbAccessor_create(db)));
  Prop_register_error_printers(env);
}

void ProbPkg_quit(TesselEnv_ptr env) {
  auto* dba = static_cast<ProblemDbAccessor_ptr>(TesselEnv_remove_value(env, ENV_PROP_DBA));
  auto* db = static_cast<ProblemDb_ptr>(TesselEnv_remove_value(env, ENV_PROBLEM_DB));
  PropDbAccessor_destroy(static_cast<PropDbAccessor_ptr>(dba));
  ProblemDb_destroy(db);
}
