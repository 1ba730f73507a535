// Start and stop of the extended checker's packages: the second {init,
// quit} pair of the tool's start-up table. The commands start from
// caldra/shell/cinit, the fifth pair.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Caldra_Init(TesselEnv_ptr env);
void Caldra_Quit(TesselEnv_ptr env);
// Caldra_Quit, then Caldra_Init.
void Caldra_Reset(TesselEnv_ptr env);
