// Start and stop of the light monitor layer: the monitor package (which
// owns the monitors) and the code-generation package. Their commands start
// from wardex-lite/shell/cinit/WardexLiteShell.h.
#include "wardex-lite/core/wardex_lite.h"

#include "wardex-lite/core/rvsynth/rv.h"

// The code-generation package holds no state yet.
void Codegen_init(TesselEnv_ptr) {}
void Codegen_quit(TesselEnv_ptr) {}

void Wardex_lite_Init(TesselEnv_ptr env) {
  RVsynth_init(env);
  Codegen_init(env);
}

void Wardex_lite_Quit(TesselEnv_ptr env) {
  Codegen_quit(env);
  RVsynth_quit(env);
}

void Wardex_lite_Reset(TesselEnv_ptr env) {
  Codegen_quit(env);
  RVsynth_quit(env);
  RVsynth_init(env);
  Codegen_init(env);
}
