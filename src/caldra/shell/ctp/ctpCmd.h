// The command check_traces_properties: every invariant on every stored trace.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int CommandCtp(TesselEnv_ptr env, int argc, char** argv);
void Ctp_init_cmd(TesselEnv_ptr env);
bool Ctp_quit_cmd(TesselEnv_ptr env);
