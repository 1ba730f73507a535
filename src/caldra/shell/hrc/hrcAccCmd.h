// The counter commands of the hierarchy tools: write_countacc_model (the
// counter-accelerated model, the verification model of the counters, or the
// synthesised limits) and _test_hrc_identify_counters (the identification
// report).
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct Cmd_CommandTexts;

// The help and usage texts of the two commands, for the hierarchy commands'
// registration table.
const Cmd_CommandTexts& write_countacc_model_texts();
const Cmd_CommandTexts& test_hrc_identify_counters_texts();

int CommandWriteCountaccModel(TesselEnv_ptr env, int argc, char** argv);
int CommandTestHrcIdentifyCounters(TesselEnv_ptr env, int argc, char** argv);
