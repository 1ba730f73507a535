// An independent check of the witness stored with a property: that an
// invariant is inductive and proves the property, or that a counterexample
// is a run of the model that violates it. Each check uses a fresh solver
// with the default configuration over the model's terms and its own
// unroller, so it shares no learnt state with the provers.
//
//   qrx::ic3::WitnessChecker wc(&model, &factory);
//   if (!wc.check(0)) report("invalid witness");
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"

#include <string>

namespace qrx::ic3 {

class WitnessChecker {
public:
  WitnessChecker(ModelManager* model, IC3SolverFactory* factory);
  ~WitnessChecker() = default;

  // check_safe of the property's witness when it holds, else check_unsafe; a
  // property without a witness fails.
  bool check(int index);
  // Init -> I, I & T -> I', I -> P for I the conjunction of the clauses.
  bool check_safe(int index, const Witness& clauses);
  // Init at 0, trans between the steps, each step's cube at its time and the
  // property false at the last step are satisfiable together. An empty trace
  // fails.
  bool check_unsafe(int index, const Witness& steps);

private:
  ModelManager* model_;
  IC3SolverFactory* factory_; // kept for the engine; the checks do not use it
};

// "qrxic3 version <id> (<date> <time>, Quorix <id>, gmp <x.y.z>, <compiler>, 64-bit)".
std::string get_version();
// The source revision, as qrx_get_version_id gives it.
std::string get_version_id();

} // namespace qrx::ic3
