// Start and stop of the extended checker's packages and commands: the second
// and fifth {init, quit} pairs of the tool's start-up table.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Caldra_Init(TesselEnv_ptr env);
void Caldra_Quit(TesselEnv_ptr env);
void Caldra_init_cmd(TesselEnv_ptr env);
void Caldra_quit_cmd(TesselEnv_ptr env);
