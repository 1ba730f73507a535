// Start and stop of the extended checker. Its packages, command groups, help
// texts and command-line options join here, in their fixed order, as they
// are built.
#include "caldra/core/cinit/caldra.h"

void Caldra_Init(TesselEnv_ptr) {}
void Caldra_Quit(TesselEnv_ptr) {}
void Caldra_init_cmd(TesselEnv_ptr) {}
void Caldra_quit_cmd(TesselEnv_ptr) {}
