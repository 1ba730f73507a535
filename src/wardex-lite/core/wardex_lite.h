// Start and stop of the light monitor layer: the monitor package, then the
// code-generation package.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Wardex_lite_Init(TesselEnv_ptr env);
void Wardex_lite_Quit(TesselEnv_ptr env);
void Wardex_lite_init_cmd(TesselEnv_ptr env);
void Wardex_lite_quit_cmd(TesselEnv_ptr env);
