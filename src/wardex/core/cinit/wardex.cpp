// Start and stop of the tool's own layer. The network package joins here as
// it is built; the commands start in the shell (wardex/shell/cinit).
#include "wardex/core/cinit/wardex.h"

#include "wardex-lite/core/wardex_lite.h"

void Wardex_Init(TesselEnv_ptr env) {
  Wardex_lite_Init(env);
}
void Wardex_Quit(TesselEnv_ptr env) {
  Wardex_lite_Quit(env);
}
