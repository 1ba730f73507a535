// What both kinds of monitor build alike, for the two monitor packages
// only (the finite-state monitor here, the SMT monitor of wardex/core/rvqrx):
// the property and its rewriting, the monitor's own symbol-table layers,
// the model's variables and the observed ones, the tableau's variables,
// and the state of the current run every front end asks about through the
// interface (verdict, observations taken, the last refusal). Each kind's
// class derives from RV_monitor (rv.h) and from this record; a front end
// sees neither, only the interface and what it hands back.
//
//   NodeList_ptr extra = RV_monitor_prepare(env, self, observables, false);
//   RV_monitor_set_observables(env, self, extra);   // the list, no new bits
//   ...
//   RV_monitor_basis_deinit(env, self);              // layers out, lists freed
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <string>
#include <vector>

struct RV_MonitorBasis {
  RV_MonitorBasis(Prop_ptr property, std::vector<Prop_ptr> properties);

  std::vector<Prop_ptr> properties;     // the list built from (not owned)
  Prop_ptr property;                    // after construction the rewritten one
  Prop_Rewriter_ptr rewriter = nullptr; // owned
  BddEnc_ptr bdd_enc = nullptr;         // the environment's, not owned
  SymbTable_ptr symb_table = nullptr;   // the encoder's, not owned
  SymbLayer_ptr prop_layer = nullptr;
  SymbLayer_ptr obs_layer = nullptr;
  bool layers_removed = false;
  NodeList_ptr model_vars = nullptr; // state, frozen and input variables of the model
  NodeList_ptr observables = nullptr;
  NodeList_ptr past_vars = nullptr; // the tableau's
  NodeList_ptr future_vars = nullptr;
  // The run: the verdict held, the observations taken since the build or
  // the last reset, and the message of the last observation that did not
  // compile (empty once a step was taken).
  RV_Verdict verdict = RV_Verdict::Unknown;
  unsigned observations_taken = 0;
  std::string diagnostic;
};

// Creates the property layer (and with with_obs_layer the observables
// layer) in the "Artifacts Class", reads the model's variables, and returns
// a new list of the extra observables resolved in the symbol table.
NodeList_ptr RV_monitor_prepare(TesselEnv_ptr env, RV_MonitorBasis* self,
                                NodeList_ptr extra_observables, bool with_obs_layer);
// The observables of a monitor that reads them as expressions (an empty
// list: every model variable), copied into self->observables; the Boolean
// variables among them are encoded in the BDD encoder from now on.
void RV_monitor_set_observables(TesselEnv_ptr env, RV_MonitorBasis* self, NodeList_ptr observables);
// Removes the layers from the environment's encoders and the symbol table
// (once).
void RV_monitor_remove_layers(TesselEnv_ptr env, RV_MonitorBasis* self);
// Frees the lists and the rewriter.
void RV_monitor_basis_release(RV_MonitorBasis* self);
// Both of the above, layers first.
void RV_monitor_basis_deinit(TesselEnv_ptr env, RV_MonitorBasis* self);
// What the monitor watches (RV_monitor::scope).
RV_Scope RV_monitor_basis_scope(const RV_MonitorBasis& self);
// The cube of the Boolean variables among the observables (a new
// reference; true when none is).
bdd_ptr RV_boolean_observables_cube(const RV_MonitorBasis& self);

// Records the refusal of an observation (number: its number in the run) as
// the monitor's diagnostic, "observation N: " and the reasons joined by
// "; ", and prints it on the error stream: the one wording of both kinds.
void RV_refuse_observation(TesselEnv_ptr env, RV_MonitorBasis* self, unsigned number,
                           const std::vector<std::string>& reasons);
