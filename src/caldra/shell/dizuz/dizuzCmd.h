// The requirements-analysis commands: dizuz_check_consistency,
// dizuz_check_possibility and dizuz_check_assertion choose requirements and
// a property from the property database by index, an engine, and print the
// analysis's verdict ("DizUz: ...").
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Registers the three commands, in this order, as not re-entrant.
void Dizuz_init_cmd(TesselEnv_ptr env);
// Removes them in the same order, stopping at the first that fails.
void Dizuz_quit_cmd(TesselEnv_ptr env);

int CommandDizuzCheckConsistency(TesselEnv_ptr env, int argc, char** argv);
int CommandDizuzCheckPossibility(TesselEnv_ptr env, int argc, char** argv);
int CommandDizuzCheckAssertion(TesselEnv_ptr env, int argc, char** argv);
