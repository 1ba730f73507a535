// The machine builder: made by the compile package at start-up and kept
// under "+1_fsm_builder"; the machines it builds join with their packages.
#include "tessel/core/fsm/FsmBuilder.h"

FsmBuilder_ptr FsmBuilder_create(TesselEnv_ptr env) {
  auto* self = new FsmBuilder();
  self->env = env;
  return self;
}

void FsmBuilder_destroy(FsmBuilder_ptr self) {
  delete self;
}
