// The utilities' command group (no commands of its own): registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Utils_init_cmd(TesselEnv_ptr env);
void Utils_quit_cmd(TesselEnv_ptr env);
