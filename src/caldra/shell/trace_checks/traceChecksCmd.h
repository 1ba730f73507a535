// The commands that check one property on one trace: check_ltlebr_on_trace,
// check_invar_on_trace and check_ltlspec_on_trace.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int CommandEbrmcCheckLtlebrOnTrace(TesselEnv_ptr env, int argc, char** argv);
int CommandInvmcCheckInvarOnTrace(TesselEnv_ptr env, int argc, char** argv);
int CommandLtlmcCheckLtlspecOnTrace(TesselEnv_ptr env, int argc, char** argv);

void Ebrmc_init_cmd(TesselEnv_ptr env);
bool Ebrmc_quit_cmd(TesselEnv_ptr env);
void Invmc_init_cmd(TesselEnv_ptr env);
bool Invmc_quit_cmd(TesselEnv_ptr env);
void Ltlmc_init_cmd(TesselEnv_ptr env);
bool Ltlmc_quit_cmd(TesselEnv_ptr env);
