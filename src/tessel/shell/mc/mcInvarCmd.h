// The check_invar command: registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Mc_invar_cmd_init(TesselEnv_ptr env);
void Mc_invar_cmd_quit(TesselEnv_ptr env);
