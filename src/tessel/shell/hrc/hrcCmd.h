// The hierarchy commands (hrc_write_model, hrc_dump_model): registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Hrc_init_cmd(TesselEnv_ptr env);
void Hrc_quit_cmd(TesselEnv_ptr env);
