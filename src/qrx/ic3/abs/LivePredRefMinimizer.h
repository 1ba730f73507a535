// The predicate minimiser of the liveness refiners over an abstraction: a
// PredRefMinimizer behind the liveness refiners' minimiser interface.
//
//   qrx::ic3::LivePredRefMinimizer::install();   // before the first refiner with an abstractor
#pragma once

#include "qrx/ic3/abs/PredRefMinimizer.h"
#include "qrx/ic3/live/LiveRefinerImpl.h"

namespace qrx::ic3 {

class LivePredRefMinimizer : public LivePredMinimizer {
public:
  LivePredRefMinimizer(ModelManager* model, OptionsManager* opts, SmtAbstractor* abstractor,
                       Unroller* unroller)
      : minimizer(model, opts, abstractor, unroller) {}

  bool operator()(const Trace& path, const Term_* trans, const hsh::HashSet<const Term_*>& known,
                  std::vector<const Term_*>& candidates) override {
    return minimizer(path, trans, known, candidates);
  }
  // Registers the maker of these minimisers with the liveness refiners.
  static void install();

  PredRefMinimizer minimizer;
};

} // namespace qrx::ic3
