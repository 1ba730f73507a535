// The tool's commands: the light layer's, then the full layer's.
#include "wardex/shell/cinit/WardexShell.h"

#include "wardex-lite/shell/cinit/WardexLiteShell.h"
#include "wardex/shell/qrxRvCmd.h"

// The lite commands reset every hook slot; the full layer's functions go in
// after them.
void Wardex_init_cmd(TesselEnv_ptr env) {
  Wardex_lite_init_cmd(env);
  QrxRV_init_cmd(env);
}
void Wardex_quit_cmd(TesselEnv_ptr env) {
  Wardex_lite_quit_cmd(env);
  QrxRV_quit_cmd(env);
}
void Wardex_reset_cmd(TesselEnv_ptr env) {
  Wardex_quit_cmd(env);
  Wardex_init_cmd(env);
}
