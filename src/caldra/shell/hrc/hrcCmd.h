// The hierarchy commands: write_hier_coi_model, write_countacc_model,
// check_invar_local, _test_hrc_identify_counters and _test_hrc_localization,
// on the module hierarchy the model reader leaves in the environment.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void HrcAddon_init_cmd(TesselEnv_ptr env);
// Removes the commands in registration order, stopping at the first that
// fails; whether all were removed.
bool HrcAddon_quit_cmd(TesselEnv_ptr env);

int CommandWriteHierCoiModel(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckInvarLocal(TesselEnv_ptr env, int argc, char** argv);
int CommandTestHrcLocalization(TesselEnv_ptr env, int argc, char** argv);
