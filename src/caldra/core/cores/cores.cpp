#include "caldra/core/cores/cores.h"
void Cores_Init(TesselEnv_ptr) {}
void Cores_Quit(TesselEnv_ptr) {}
