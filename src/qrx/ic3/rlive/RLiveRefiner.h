// The refiner of the candidate fair loops that the recurrence-based
// liveness prover finds over implicit abstraction: it confirms a loop by
// bounded model checking, or rules it out by new predicates and ranking
// relations. Not available yet: refine throws Prover::error
// "rlive refinement is not available yet" (code -1).
//
//   qrx::ic3::RLiveRefiner r(&logger, &model, &opts);
//   r.initialize(query);
//   RLiveRefiner::RefineResult res = r.refine(loop_start, stack);
#pragma once

#include "qrx/ic3/live/RankRel.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/rlive/RLiveInfQuery.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TheoryLit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class RLiveRefiner {
public:
  using Cube = std::vector<TheoryLit>;
  using Trace = std::vector<Cube>;
  using Stack = std::vector<Trace>;

  // Status 0 refined (preds and rankrels to add), 1 a real counterexample,
  // anything else not refined.
  struct RefineResult {
    std::uint8_t status = 2;
    std::vector<const Term_*> preds;
    std::vector<RankRel> rankrels;
  };

  RLiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options);
  RLiveRefiner(const RLiveRefiner&) = delete;
  RLiveRefiner& operator=(const RLiveRefiner&) = delete;

  void initialize(const RLiveInfQuery& q) { query = &q; }
  RefineResult refine(std::size_t loop_start, const Stack& stack);
  // The confirmed lasso and its loop index; -2 (out untouched) without one.
  int counterexample(Trace* out);

  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  const RLiveInfQuery* query = nullptr;
};

} // namespace qrx::ic3
