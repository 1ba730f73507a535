// The range commands of the simplification package: _extract_ranges,
// write_range_reduced_model, _guess_counter_invariants and
// _extract_reachable_values.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void SimpRange_init_cmd(TesselEnv_ptr env);
void SimpRange_quit_cmd(TesselEnv_ptr env);

int CommandExtractRanges(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteReducedModel(TesselEnv_ptr env, int argc, char** argv);
int CommandDetectCounterInvariants(TesselEnv_ptr env, int argc, char** argv);
int CommandExtractReachableValues(TesselEnv_ptr env, int argc, char** argv);
