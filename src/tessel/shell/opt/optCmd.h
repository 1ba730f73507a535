// The option commands of the shell: `set` lists or changes options (and
// defines user options), `unset` clears them.
//
//   Opt_Cmd_init(env);   // during CInit_init_cmd
//   Cmd_CommandExecute(env, "set verbose_level 2");
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers `set` and `unset`.
void Opt_Cmd_init(TesselEnv_ptr env);
