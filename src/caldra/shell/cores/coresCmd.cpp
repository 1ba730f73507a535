#include "caldra/shell/cores/coresCmd.h"
void cores_cmd_init(TesselEnv_ptr) {}
void cores_cmd_quit(TesselEnv_ptr) {}
