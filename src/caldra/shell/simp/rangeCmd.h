// The range commands of the simplification package: _extract_ranges,
// write_range_reduced_model, _guess_counter_invariants and
// _extract_reachable_values.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct Cmd_CommandTexts;

// The help and usage texts of the four commands, for the simplification
// package's registration table.
const Cmd_CommandTexts& extract_ranges_texts();
const Cmd_CommandTexts& write_range_reduced_model_texts();
const Cmd_CommandTexts& guess_counter_invariants_texts();
const Cmd_CommandTexts& extract_reachable_values_texts();

int CommandExtractRanges(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteReducedModel(TesselEnv_ptr env, int argc, char** argv);
int CommandDetectCounterInvariants(TesselEnv_ptr env, int argc, char** argv);
int CommandExtractReachableValues(TesselEnv_ptr env, int argc, char** argv);
