// The counter commands of the hierarchy tools: write_countacc_model (the
// counter-accelerated model, the verification model of the counters, or the
// synthesised limits) and _test_hrc_identify_counters (the identification
// report).
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void HrcAcc_init_cmd(TesselEnv_ptr env);
void HrcAcc_quit_cmd(TesselEnv_ptr env);

int CommandWriteCountaccModel(TesselEnv_ptr env, int argc, char** argv);
int CommandTestHrcIdentifyCounters(TesselEnv_ptr env, int argc, char** argv);
