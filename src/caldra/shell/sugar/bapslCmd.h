// The shell command check_pslspec_ba: a PSL property checked through its
// Boolean abstraction. Registered once per environment (flag
// "ba_psl_commands_added").
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void BaPsl_Cmd_init(TesselEnv_ptr env);
void BaPsl_Cmd_quit(TesselEnv_ptr env);
int BaPsl_Cmd_check_pslspec_ba(TesselEnv_ptr env, int argc, char** argv);
