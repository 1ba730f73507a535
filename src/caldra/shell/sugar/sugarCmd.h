// The commands of the PSL and automata-based checking package.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers the package's commands (they join its table as they are built).
void SugarTessel_init_cmd(TesselEnv_ptr env);
// Removes the command of the Boolean-abstraction check; the others stay
// registered until the shell ends.
void SugarTessel_quit_cmd(TesselEnv_ptr env);
