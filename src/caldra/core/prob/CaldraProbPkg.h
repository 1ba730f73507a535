// The extended problem databases (KLTL and parameter-synthesis problems,
// property patterns). The databases are filled once from the flattened
// model by the commands that build a model (go_qrx, go, go_bmc), each only
// while CaldraProbPkg_has_populated_databases says no.
//
//   if (!CaldraProbPkg_has_populated_databases(env) &&
//       CaldraProbPkg_populate_databases(env) != 0) return 1;
//
// No kind of extended problem is read yet: filling succeeds with nothing to
// add and marks the databases as populated.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The environment flag that says the databases were filled.
#define CALDRA_PROB_DBS_INITIALIZED "_caldra_prob_dbs_initialized"

void CaldraProbPkg_init(TesselEnv_ptr env);
// Marks the databases as not populated.
void CaldraProbPkg_quit(TesselEnv_ptr env);
bool CaldraProbPkg_has_populated_databases(TesselEnv_ptr env);
// 0 on success, after which the databases count as populated.
int CaldraProbPkg_populate_databases(TesselEnv_ptr env);
