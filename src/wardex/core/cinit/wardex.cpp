// Start and stop of the tool's own layer: the light monitor layer, then the
// network package (the monitor server's options). While it is up, the light
// layer's mode is off, so the monitor commands' usages list their
// infinite-state flags. Quitting destroys the monitor booleanizer. The
// commands start in the shell (wardex/shell/cinit).
#include "wardex/core/cinit/wardex.h"

#include "wardex/core/booleanizer/MonitorBooleanizer.h"
#include "wardex/core/rvqrx/rvQrx.h"
#include "wardex-lite/core/rvsynth/rvFront.h"
#include "wardex-lite/core/wardex_lite.h"
#include "wardex/core/network/network.h"

void Wardex_Init(TesselEnv_ptr env) {
  Wardex_lite_Init(env);
  Network_init(env);
  Wardex_lite_set_mode(false);
}

void Wardex_Quit(TesselEnv_ptr env) {
  MonitorBooleanizer_quit(env);
  MonitorBooleanizer_set_enumeration(env, nullptr);
  QrxRV_set_engine_setup(env, nullptr);
  Wardex_lite_Quit(env);
  Network_quit(env);
  Wardex_lite_set_mode(true);
}

void Wardex_Reset(TesselEnv_ptr env) {
  Wardex_Quit(env);
  Wardex_Init(env);
}
