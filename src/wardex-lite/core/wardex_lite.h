// Start and stop of the light monitor layer: the monitor package, then the
// code-generation package. The layer's commands are registered by
// wardex-lite/shell/cinit/WardexLiteShell.h.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Wardex_lite_Init(TesselEnv_ptr env);
void Wardex_lite_Quit(TesselEnv_ptr env);
// Quit, then init: every monitor is dropped.
void Wardex_lite_Reset(TesselEnv_ptr env);

// The code-generation package's start and stop.
void Codegen_init(TesselEnv_ptr env);
void Codegen_quit(TesselEnv_ptr env);
