// Whether the BMC commands may work on the model (Bmc_check_if_model_was_built):
// 0 when BMC was set up (or delayed by the cone of influence for checking),
// else 1 after writing the reason to the file (when given): the Boolean
// model's own message, or that bmc_setup must run first.
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int Bmc_Cmd_model_ready(TesselEnv_ptr env, FILE* err, bool forced);
