// The light monitor layer's commands: the monitor commands, then
// generate_monitor. The tool's commands (wardex/shell/cinit/WardexShell.h)
// start with them.
//
//   Wardex_lite_init_cmd(env);   // registers them and resets the hook slots
//   Wardex_lite_quit_cmd(env);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Wardex_lite_init_cmd(TesselEnv_ptr env);
void Wardex_lite_quit_cmd(TesselEnv_ptr env);
// Quit, then init.
void Wardex_lite_reset_cmd(TesselEnv_ptr env);
