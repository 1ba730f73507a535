// Start and stop of the extended checker. Its packages, command groups, help
// texts and command-line options join here, in their fixed order, as they
// are built; for now only its command-line option exists.
#include "caldra/core/cinit/caldra.h"

#include "tessel/core/cinit/TesselCore.h"

void Caldra_Init(TesselEnv_ptr) {}
void Caldra_Quit(TesselEnv_ptr) {}

void Caldra_init_cmd(TesselEnv_ptr) {
  TesselCore_add_env_command_line_option("-ewa", "Wordarrays are expanded", nullptr,
                                         "expand_wordarrays", true, false, nullptr, nullptr);
}

void Caldra_quit_cmd(TesselEnv_ptr) {}
