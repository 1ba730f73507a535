// Start and stop of the light monitor layer: the monitor package (which
// owns the monitors) and the code-generation package, and their commands.
#include "wardex-lite/core/wardex_lite.h"

#include "wardex-lite/core/codegen/codegenCmd.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvCmd.h"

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

void Wardex_lite_init_cmd(TesselEnv_ptr env) {
  RV_init_cmd(env);
  RV_codegen_init_cmd(env);
}

void Wardex_lite_quit_cmd(TesselEnv_ptr env) {
  RV_codegen_quit_cmd(env);
  RV_quit_cmd(env);
}

void Wardex_lite_reset_cmd(TesselEnv_ptr env) {
  Wardex_lite_quit_cmd(env);
  Wardex_lite_init_cmd(env);
}
