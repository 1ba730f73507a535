// The IC3 commands: invariants, LTL properties and properties turned into
// invariants, each checked by the AIG engine library on finite models and by
// the SMT IC3 engine otherwise (or with -i), and the SMT model written to or
// read from a VMT-LIB file.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int CommandCheckInvarIc3(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckLtlspecIc3(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckPropertyAsInvarIc3(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteVmtModel(TesselEnv_ptr env, int argc, char** argv);
int CommandReadVmtModel(TesselEnv_ptr env, int argc, char** argv);

void Ic3_init_cmd(TesselEnv_ptr env);
void Ic3_quit_cmd(TesselEnv_ptr env);
