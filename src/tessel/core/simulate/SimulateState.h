// The current state of the BDD simulation: a state of the current trace, as a
// BDD over the state and frozen variables, with its label (trace number,
// state number, both from 0). At most one per environment, stored under
// "esimulatestate" from the first pick or goto until the package quits.
//
//   SimulateState_set_in_env(env, state, TraceLabel_create(nodes, 2, 0));
//   SimulateState_ptr s = SimulateState_get_from_env(env);   // null before
//   bdd_ptr cur = SimulateState_get_bdd(s);                  // caller frees
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/trace/TraceLabel.h"
#include "tessel/core/utils/object.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The environment key of the simulation state.
#define ENV_SIMULATE_STATE "esimulatestate"

class SimulateState : public Object {
public:
  SimulateState(DDMgr_ptr dd, bdd_ptr bdd, TraceLabel label);
  ~SimulateState() override;
  SimulateState(const SimulateState&) = delete;
  SimulateState& operator=(const SimulateState&) = delete;
  void finalize(void* arg) override;

  DDMgr_ptr dd;
  bdd_ptr bdd = nullptr;        // one reference owned by the record, or null
  TraceLabel trace_label = Nil; // Nil: no label
};
typedef SimulateState* SimulateState_ptr;

#define SIMULATE_STATE(x) (static_cast<SimulateState_ptr>(x))

// A record holding a new reference of the BDD (null allowed).
SimulateState_ptr SimulateState_create(DDMgr_ptr dd, bdd_ptr bdd, TraceLabel label);
void SimulateState_destroy(SimulateState_ptr self);
// A new reference of the current state; null when the record has no BDD or
// no label.
bdd_ptr SimulateState_get_bdd(const SimulateState* self);
TraceLabel SimulateState_get_trace_label(const SimulateState* self);
// Releases the old BDD and keeps a new reference of the given one and the
// label.
void SimulateState_set_all(SimulateState_ptr self, bdd_ptr bdd, TraceLabel label);

// The record under "esimulatestate", or null.
SimulateState_ptr SimulateState_get_from_env(TesselEnv_ptr env);
// SimulateState_set_all on the environment's record, made (over the
// environment's DD manager) when absent.
void SimulateState_set_in_env(TesselEnv_ptr env, bdd_ptr bdd, TraceLabel label);
