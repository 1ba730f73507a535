// A witness path owned for the time of a check, and the counterexample
// trace made of it: the checkers of this package build a path of BDD
// states and inputs (see mcEval.h) and hand it on here.
//
//   McPath path(enc);
//   path.start(BddEnc_pick_one_state(enc, bad));
//   path.extend(explain(fsm, enc, path.cells(), formula, Nil));
//   Mc_print_counterexample(env, prop, enc, path, "CTL Counterexample");
//
// The path's BDDs and cells are released when the object goes, on every
// way out.
#pragma once

#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/prob/prop/Prop.h"

class McPath {
public:
  explicit McPath(BddEnc_ptr enc);
  ~McPath();
  McPath(const McPath&) = delete;
  McPath& operator=(const McPath&) = delete;

  // The path (s), taking over the reference.
  void start(bdd_ptr state);
  // Takes over a list newest first (the path's cells as its tail); Nil
  // keeps the path as it is.
  void extend(node_ptr longer);
  // Takes over a list oldest first.
  void set_oldest_first(node_ptr list);
  node_ptr cells() const { return cells_; }
  // The list oldest first (reversed in place once).
  node_ptr oldest_first();

private:
  BddEnc_ptr enc_;
  node_ptr cells_ = Nil;
  bool reversed_ = false;
};

// Makes the path a counterexample trace over the symbols of the property's
// scalar machine (the model's when it has none), prints "-- as demonstrated
// by the following execution sequence", registers and prints the trace
// with the default plugin and stores its number in the property.
void Mc_print_counterexample(TesselEnv_ptr env, Prop_ptr prop, BddEnc_ptr enc, McPath& path,
                             const char* desc);

// At verbose level above 0 logs "evaluating ", the property as print_spec
// prints it and a line end; the print method of prop_print_method.
PropPrintMethod mc_log_evaluating(TesselEnv_ptr env, Prop_ptr prop);
