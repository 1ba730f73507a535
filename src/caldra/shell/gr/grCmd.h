// The guided-reachability commands: check_invar_guided and
// compute_reachable_guided.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void GR_init_cmd(TesselEnv_ptr env);
// Whether both commands were removed.
bool GR_quit_cmd(TesselEnv_ptr env);

int CommandGrCheckInvar(TesselEnv_ptr env, int argc, char** argv);
int CommandGrComputeReachable(TesselEnv_ptr env, int argc, char** argv);
