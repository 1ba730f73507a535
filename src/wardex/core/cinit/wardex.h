// Start and stop of the tool's own layer (the light monitor layer and the
// monitor server): the third {init, quit} pair of the start-up table. Its
// commands start in the shell (wardex/shell/cinit/WardexShell.h). Init turns
// the light layer's mode off (Wardex_lite_set_mode), quit turns it back on.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Wardex_Init(TesselEnv_ptr env);
void Wardex_Quit(TesselEnv_ptr env);
// Quit, then init: every monitor is dropped, the options start afresh.
void Wardex_Reset(TesselEnv_ptr env);
