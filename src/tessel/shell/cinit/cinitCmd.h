// The framework's own commands: `reset` throws away the loaded model and
// everything built from it.
//
//   cinit_AddCmd(env);                      // during CInit_init_cmd
//   Cmd_CommandExecute(env, "reset");
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers "reset" (not reentrant).
void cinit_AddCmd(TesselEnv_ptr env);

// reset [-h]: resets the system; 0, or 1 after printing the usage.
int CommandCmdReset(TesselEnv_ptr env, int argc, char** argv);
