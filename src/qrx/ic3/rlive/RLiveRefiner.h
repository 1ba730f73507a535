// The refiner of the candidate fair loops that the recurrence-based
// liveness prover finds over implicit abstraction. The prover's chain of
// abstract traces is flattened into one trace, every pair of occurrences of
// an abstract state proposes a lasso, and each lasso goes to the shared
// prefix and ranking refinements; the bounded model checker beside them
// confirms a real loop.
//
//   qrx::ic3::RLiveRefiner r(&logger, &model, &opts);
//   r.initialize(query);
//   RLiveRefiner::RefineResult res = r.refine(loop_start, stack);
//   if (res.status == 1) loop = r.counterexample(&trace);
//
// The refiner borrows the logger, the model, the options and the query; it
// owns its abstraction and minimiser and lives for one prove.
#pragma once

#include "qrx/ic3/abs/LivePredRefMinimizer.h"
#include "qrx/ic3/abs/SmtAbstractor.h"
#include "qrx/ic3/live/LiveRefinerImpl.h"
#include "qrx/ic3/core/RLiveInfQuery.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace qrx::ic3 {

class RLiveRefiner : public LiveRefinerImpl {
public:
  using Stack = std::vector<Trace>;

  // Status 0 refined (preds and rankrels to add), 1 a real counterexample,
  // anything else not refined.
  struct RefineResult {
    std::uint8_t status = 2;
    std::vector<const Term_*> preds;
    std::vector<RankRel> rankrels;
  };

  // The lassos of a chain: each abstract state met at positions
  // p0 < p1 < ... < pk of the flattened trace gives the prefixes up to pk,
  // ..., p1, each looping back to p0; states by ascending term identifier.
  class AbstractLoopEnumerator {
  public:
    AbstractLoopEnumerator(RLiveRefiner* refiner, std::size_t loop_start, const Stack& stack);
    // False when no candidate is left.
    bool next(Trace& out, std::size_t& loop);

    RLiveRefiner* refiner;
    std::size_t loop_start;
    const Stack& stack;
    struct TermIdLess {
      bool operator()(const Term_* a, const Term_* b) const { return a->get_id() < b->get_id(); }
    };
    std::map<const Term_*, std::set<int>, TermIdLess> states;
    Trace trace;
    std::size_t loop_index = 0;
  };

  RLiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options);

  SmtAbstractor* get_abstractor() override { return abstractor.get(); }
  LivePredMinimizer* get_pred_minimizer() override { return &minimizer; }

  // Remembers the query and starts the bounded checker on its target.
  void initialize(const RLiveInfQuery& q);
  RefineResult refine(std::size_t loop_start, const Stack& stack);

  const RLiveInfQuery* query = nullptr;
  std::unique_ptr<SmtAbstractor> abstractor;
  LivePredRefMinimizer minimizer;
};

} // namespace qrx::ic3
