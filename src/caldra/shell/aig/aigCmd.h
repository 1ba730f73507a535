// The commands of the AIG package: read_aiger_model, write_aiger_model and
// fsmv2aig.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Aig_init_cmd(TesselEnv_ptr env);
void Aig_quit_cmd(TesselEnv_ptr env);

int CommandReadAigerModel(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteAigerModel(TesselEnv_ptr env, int argc, char** argv);
int CommandFsmv2Aig(TesselEnv_ptr env, int argc, char** argv);
