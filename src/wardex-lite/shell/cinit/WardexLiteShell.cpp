// The light monitor layer's commands (see the header).
#include "wardex-lite/shell/cinit/WardexLiteShell.h"

#include "wardex-lite/core/codegen/codegenCmd.h"
#include "wardex-lite/shell/rvsynth/rvCmd.h"

// Keeps the layer's two command groups in mirrored order: the monitor commands are registered
// first and removed last, and a reset is the removal followed by the registration.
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
