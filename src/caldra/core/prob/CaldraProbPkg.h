// The extended problem databases: the views of the framework's problem
// database through which KLTL problems ("_KltlProblem_DBA") and
// parameter-synthesis problems ("_PSynthProblem_DBA") are reached, and the
// pattern package. The two databases are filled once from the flattened
// model by the commands that build a model (go_qrx, go, go_bmc), each only
// while CaldraProbPkg_has_populated_databases says no.
//
//   if (!CaldraProbPkg_has_populated_databases(env) &&
//       CaldraProbPkg_populate_databases(env) != 0) return 1;
//
// Unpopulated after init, after quit and after a failed population;
// populated after a successful one. A failed population keeps the problems
// added before the failing one, and a later call runs both steps again.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The environment flag that says the databases were filled.
#define CALDRA_PROB_DBS_INITIALIZED "_caldra_prob_dbs_initialized"

// Creates and stores the two views (replacing any stored before), then
// starts the pattern package.
void CaldraProbPkg_init(TesselEnv_ptr env);
// Stops the pattern package, marks the databases as not populated and
// destroys the two views; the problems stay in the database.
void CaldraProbPkg_quit(TesselEnv_ptr env);
bool CaldraProbPkg_has_populated_databases(TesselEnv_ptr env);
// Compiles the parameter-synthesis problems, then the KLTL problems (both
// always); the or of their results, 0 on success, after which the
// databases count as populated.
int CaldraProbPkg_populate_databases(TesselEnv_ptr env);

// The flattened name a problem-selection argument (-P) names, or Nil after
// "Parsing error: expected a valid name.\n" on the error stream.
node_ptr CaldraProbPkg_problem_name_from_text(TesselEnv_ptr env, const char* text);
