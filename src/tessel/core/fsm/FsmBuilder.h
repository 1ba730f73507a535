// The machine builder of the environment ("+1_fsm_builder"), made by the
// compile package at start-up. The machines it builds join with the machine
// packages.
//
//   FsmBuilder_ptr b = FsmBuilder_create(env);
//   FsmBuilder_destroy(b);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct FsmBuilder {
  TesselEnv_ptr env = nullptr;
};
typedef FsmBuilder* FsmBuilder_ptr;

#define FSM_BUILDER(x) (static_cast<FsmBuilder_ptr>(x))

FsmBuilder_ptr FsmBuilder_create(TesselEnv_ptr env);
void FsmBuilder_destroy(FsmBuilder_ptr self);
