// The SBMC package: started and stopped by the BMC package. Both reset the
// unique id that keeps the variables of different SBMC runs apart.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void SBmc_Init(TesselEnv_ptr env);
void SBmc_Quit(TesselEnv_ptr env);
