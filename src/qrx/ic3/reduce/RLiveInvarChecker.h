// What the recurrence-based liveness prover asks its reachability questions
// of: an invariant checker answers RLiveQuerys (can a state outside the
// target whose successor leaves the shoals be reached from the source?),
// and a factory makes the checkers, so that the prover can run on Boolean
// IC3 or on IC3 with implicit abstraction alike.
//
//   std::unique_ptr<qrx::ic3::RLiveInvarChecker> c(factory.new_invar_checker(&logger, &model,
//   &opts)); if (c->check(query) == 0) shoal = c->get_shoal();   // holds wherever the search went
//   else c->get_trace(&trace);                         // a path over state variables
//   c->add_shoal(shoal);                               // for the next check
#pragma once

#include "qrx/ic3/core/RLiveQuery.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/prover/ProverMode.h"
#include "qrx/infrastructure/Logger.h"

#include <vector>

namespace qrx::ic3 {

class RLiveInvarChecker {
public:
  RLiveInvarChecker() = default;
  virtual ~RLiveInvarChecker() = default;
  RLiveInvarChecker(const RLiveInvarChecker&) = delete;
  RLiveInvarChecker& operator=(const RLiveInvarChecker&) = delete;

  // HOLDS no bad state is reachable from the source, VIOLATED one is,
  // UNKNOWN no answer; the query is remembered for the operations below.
  virtual Verdict check(const RLiveQuery& query) = 0;
  // After VIOLATED: the path found, one cube per step, over state variables only.
  virtual void get_trace(std::vector<std::vector<TheoryLit>>* trace) = 0;
  // After HOLDS: a state formula that holds in every state reachable from the
  // source without meeting a bad state.
  virtual const Term_* get_shoal() = 0;
  // After HOLDS: the invariant of the proof as it is (a shoal may be
  // enlarged or freed of variables); true when there is none.
  virtual const Term_* get_invariant() = 0;
  // A shoal for the search of the next check.
  virtual void add_shoal(const Term_* shoal) = 0;
  virtual void set_search_bound_callback(const Prover::SearchBoundCallback* cb) = 0;
};

class RLiveInvarCheckerFactory {
public:
  RLiveInvarCheckerFactory() = default;
  virtual ~RLiveInvarCheckerFactory() = default;
  RLiveInvarCheckerFactory(const RLiveInvarCheckerFactory&) = delete;
  RLiveInvarCheckerFactory& operator=(const RLiveInvarCheckerFactory&) = delete;

  // A new checker, owned by the caller.
  virtual RLiveInvarChecker* new_invar_checker(Logger* logger, ModelManager* model,
                                               OptionsManager* opts) = 0;

  // The static factory of a prover mode: IC3 over implicit abstraction in
  // mode 1, Boolean IC3 in mode 0 on a purely Boolean model; else null.
  // Defined beside the recurrence prover, which is its user.
  static RLiveInvarCheckerFactory* get(ModelManager* model, ProverMode::Mode mode);
};

} // namespace qrx::ic3
