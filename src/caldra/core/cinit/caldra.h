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

// One package of the extended checker: its start and stop.
struct CaldraPackageRow {
  const char* name;
  void (*init)(TesselEnv_ptr env);
  void (*quit)(TesselEnv_ptr env);
};
// The packages in start-up order; Caldra_Quit stops them in reverse.
extern const CaldraPackageRow caldra_packages[];
extern const int caldra_packages_count;
