// The hidden abstraction tests: `_abs_test_config` chooses the abstractors
// (bits of the engine names "qrx", "bool", "bdd", "bddarray",
// "structural"), the triggers and the suites; `_abs_test_run` builds the
// abstraction of the current precision with every chosen abstractor and
// compares, pair by pair, the reachable states (suite bit 0) and the
// initial states and transition relations (bit 1), printing "ABS_TEST_OK "
// or "ABS_TEST_ERR" for each pair.
#pragma once

#include "caldra/core/abstraction/AbstractionMgr.h"

#define ABS_TEST_CONFIG_KEY "abs_t_cfg"
#define ABS_TEST_TRIGGER_FLAG "abs_t_trg"

void Abstraction_test_init(TesselEnv_ptr env);
void Abstraction_test_quit(TesselEnv_ptr env);
int Abstraction_test_run_all(TesselEnv_ptr env);
int Abstraction_test_run_reachability(TesselEnv_ptr env);
// The make hook of the environment's manager: with the triggers mask's bit 0
// set, a successful make of the abstraction runs the selected suites (once:
// the abstractions the suites build do not trigger again).
void abstraction_test_trigger(TesselEnv_ptr env, AbstractionMgr_make_fn trigger);
int Abstraction_test_cmd_config(TesselEnv_ptr env, int argc, char** argv);
int Abstraction_test_cmd_run(TesselEnv_ptr env, int argc, char** argv);
