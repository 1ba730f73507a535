// Start and stop of the tool's own layer. While it is up, the light layer's
// mode is off, so the monitor commands' usages list their infinite-state
// flags. The network package joins here as it is built; the commands start
// in the shell (wardex/shell/cinit). Quitting destroys the monitor booleanizer.
#include "wardex/core/cinit/wardex.h"

#include "wardex/core/booleanizer/MonitorBooleanizer.h"
#include "wardex-lite/core/rvsynth/rvCmd.h"
#include "wardex-lite/core/wardex_lite.h"

void Wardex_Init(TesselEnv_ptr env) {
  Wardex_lite_Init(env);
  Wardex_lite_set_mode(false);
}

void Wardex_Quit(TesselEnv_ptr env) {
  MonitorBooleanizer_quit(env);
  Wardex_lite_Quit(env);
  Wardex_lite_set_mode(true);
}

void Wardex_Reset(TesselEnv_ptr env) {
  Wardex_Quit(env);
  Wardex_Init(env);
}
