// Start-up and shut-down of the machines package: the FSM builder of the
// environment ("+1_fsm_builder"); the machines themselves live in the
// environment slots of the compilation package.
#include "tessel/core/fsm/fsm.h"

#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/utils/TesselEnv.h"

void Fsm_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_FSM_BUILDER, FsmBuilder_create(env));
}

void Fsm_quit(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_FSM_BUILDER))
    FsmBuilder_destroy(FSM_BUILDER(TesselEnv_remove_value(env, ENV_FSM_BUILDER)));
}
