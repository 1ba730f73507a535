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
#include "qrx/ic3/witness/Refutation.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"

#include <string>

namespace qrx::ic3 {

class WitnessChecker {
public:
  WitnessChecker(ModelManager* model, IC3SolverFactory* factory);
  ~WitnessChecker() = default;

  // judge(index) == PASSED.
  bool check(int index);
  // judge_safe of the property's witness when it holds, else judge_unsafe; a
  // property without a witness fails. The solver's reason for an undecided
  // check goes to why when given.
  CheckOutcome judge(int index, std::string* why = nullptr);
  // Init -> I, I & T -> I', I -> P for I the conjunction of the clauses,
  // each refuted as the provers' answer checks refute their queries (in
  // arithmetic normal form, asked again with more effort when the
  // non-linear search stops at its limits).
  CheckOutcome judge_safe(int index, const Witness& clauses, std::string* why = nullptr);
  bool check_safe(int index, const Witness& clauses) {
    return judge_safe(index, clauses) == CheckOutcome::PASSED;
  }
  // Init at 0, trans between the steps, each step's cube at its time and the
  // property false at the last step are satisfiable together (PASSED). An
  // empty trace fails.
  CheckOutcome judge_unsafe(int index, const Witness& steps, std::string* why = nullptr);
  bool check_unsafe(int index, const Witness& steps) {
    return judge_unsafe(index, steps) == CheckOutcome::PASSED;
  }

private:
  ModelManager* model_;
  IC3SolverFactory* factory_; // kept for the engine; the checks do not use it
};

// "qrxic3 version <id> (<date> <time>, Quorix <id>, gmp <x.y.z>, <compiler>, 64-bit)".
std::string get_version();
// The source revision, as qrx_get_version_id gives it.
std::string get_version_id();

} // namespace qrx::ic3
