// The commands translating one EBR-LTL property into a monitor: _ebr2fsmv
// prints a functional module, _ebr2aig writes an AIGER circuit.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Ebr_init_cmd(TesselEnv_ptr env);
bool Ebr_quit_cmd(TesselEnv_ptr env);

int CommandEbr2Fsmv(TesselEnv_ptr env, int argc, char** argv);
int CommandEbr2Aig(TesselEnv_ptr env, int argc, char** argv);
