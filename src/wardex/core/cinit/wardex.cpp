// Start and stop of the tool's own layer. The network package and the SMT
// monitor commands join here as they are built.
#include "wardex/core/cinit/wardex.h"

#include "wardex-lite/core/wardex_lite.h"
#include "wardex/shell/qrxRvCmd.h"

void Wardex_Init(TesselEnv_ptr env) {
  Wardex_lite_Init(env);
}
void Wardex_Quit(TesselEnv_ptr env) {
  Wardex_lite_Quit(env);
}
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
