// The current state of the simulation and its place in the environment.
#include "tessel/core/simulate/SimulateState.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

SimulateState::SimulateState(DDMgr_ptr dd_mgr, bdd_ptr b, TraceLabel label)
    : dd(dd_mgr), bdd(b != nullptr ? bdd_dup(b) : nullptr), trace_label(label) {}

SimulateState::~SimulateState() {
  // The reference is released through the manager, so the DD manager must outlive the record.
  if (bdd != nullptr) bdd_free(dd, bdd);
  bdd = nullptr;
  trace_label = Nil;
  dd = nullptr;
}

void SimulateState::finalize(void*) {
  delete this;
}

SimulateState_ptr SimulateState_create(DDMgr_ptr dd, bdd_ptr bdd, TraceLabel label) {
  return new SimulateState(dd, bdd, label);
}

void SimulateState_destroy(SimulateState_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

bdd_ptr SimulateState_get_bdd(const SimulateState* self) {
  // A BDD held with a Nil label does not count as a current state: both must be set before a
  // reference is handed out.
  if (self->bdd == nullptr || self->trace_label == Nil) return nullptr;
  return bdd_dup(self->bdd);
}

TraceLabel SimulateState_get_trace_label(const SimulateState* self) {
  return self->trace_label;
}

void SimulateState_set_all(SimulateState_ptr self, bdd_ptr bdd, TraceLabel label) {
  // The new reference is taken before the old one is released, because the caller may pass the
  // very BDD the record holds; releasing first could drop its last reference.
  bdd_ptr kept = bdd != nullptr ? bdd_dup(bdd) : nullptr;
  if (self->bdd != nullptr) bdd_free(self->dd, self->bdd);
  self->bdd = kept;
  self->trace_label = label;
}

SimulateState_ptr SimulateState_get_from_env(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, ENV_SIMULATE_STATE)) return nullptr;
  return SIMULATE_STATE(TesselEnv_get_value(env, ENV_SIMULATE_STATE));
}

void SimulateState_set_in_env(TesselEnv_ptr env, bdd_ptr bdd, TraceLabel label) {
  SimulateState_ptr s = SimulateState_get_from_env(env);
  // Only the first call makes a record. Later calls update it in place, so a pointer fetched
  // earlier sees the new state.
  if (s == nullptr) {
    s = SimulateState_create(TesselEnv_dd(env), bdd, label);
    TesselEnv_set_value(env, ENV_SIMULATE_STATE, s);
    return;
  }
  SimulateState_set_all(s, bdd, label);
}
