// Start and stop of the tool's own commands: the sixth {init, quit} pair of
// the start-up table, which hands them to the core at start-up.
//
//   FP_V_E addons[1][2] = {{Wardex_init_cmd, Wardex_quit_cmd}};
//   TesselCore_init(env, addons, 1);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Wardex_init_cmd(TesselEnv_ptr env);
void Wardex_quit_cmd(TesselEnv_ptr env);
// Quit, then init: every command and hook slot registered afresh.
void Wardex_reset_cmd(TesselEnv_ptr env);
