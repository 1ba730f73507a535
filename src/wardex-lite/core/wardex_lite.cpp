// Start and stop of the light monitor layer. Its packages (monitors, code
// generation) and their commands join here as they are built.
#include "wardex-lite/core/wardex_lite.h"

void Wardex_lite_Init(TesselEnv_ptr) {}
void Wardex_lite_Quit(TesselEnv_ptr) {}
void Wardex_lite_init_cmd(TesselEnv_ptr) {}
void Wardex_lite_quit_cmd(TesselEnv_ptr) {}
