// The framework's own commands: `reset` throws away the loaded model and
// everything built from it; `print_usage` prints the process's CPU and BDD
// statistics.
//
//   cinit_AddCmd(env);                      // during CInit_init_cmd
//   Cmd_CommandExecute(env, "reset");
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers "reset" (not reentrant) and "print_usage".
void cinit_AddCmd(TesselEnv_ptr env);

// reset [-h]: resets the system; 0, or 1 after printing the usage.
int CommandCmdReset(TesselEnv_ptr env, int argc, char** argv);
// print_usage [-h]: the usage report on the output stream; 0, or 1 after
// printing the usage.
int CommandPrintUsage(TesselEnv_ptr env, int argc, char** argv);
