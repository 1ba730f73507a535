// The parameter-synthesis commands: synth_param (solve the database's
// problems, one chosen by index, name or text), show_param_synth_problems
// and show_param_region (after go, go_bmc or go_qrx has filled the database).
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void PSynth_init_cmd(TesselEnv_ptr env);
// Leaves the commands in place.
void PSynth_quit_cmd(TesselEnv_ptr env);

int CommandSynthParam(TesselEnv_ptr env, int argc, char** argv);
int CommandShowParamSynthProblems(TesselEnv_ptr env, int argc, char** argv);
int CommandShowParamRegion(TesselEnv_ptr env, int argc, char** argv);
