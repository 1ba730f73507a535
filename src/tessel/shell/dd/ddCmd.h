// The decision-diagram commands (dynamic_var_ordering, set_bdd_parameters, print_bdd_stats),
// registered with the framework's command groups.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void dd_AddCmd(TesselEnv_ptr env);
