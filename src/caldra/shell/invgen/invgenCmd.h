// The command of the invariant-generation package: invgen_go.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Invgen_init_cmd(TesselEnv_ptr env);
void Invgen_quit_cmd(TesselEnv_ptr env);

int CommandInvgenGo(TesselEnv_ptr env, int argc, char** argv);
