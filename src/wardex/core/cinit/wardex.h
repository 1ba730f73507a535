// Start and stop of the tool's own layer (the light monitor layer and the
// monitor server) and of its commands: the third and sixth {init, quit}
// pairs of the start-up table.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Wardex_Init(TesselEnv_ptr env);
void Wardex_Quit(TesselEnv_ptr env);
void Wardex_init_cmd(TesselEnv_ptr env);
void Wardex_quit_cmd(TesselEnv_ptr env);
