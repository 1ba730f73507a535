// The refiner of the abstract lasso counterexamples that the IC3 provers'
// liveness-to-safety encoding yields: it projects the lasso onto the atoms
// of the encoding, finds its loop start, and then confirms it by bounded
// model checking, or learns predicates from its prefix, a ranking relation
// of its loop, or a k-liveness bound for the encoder.
//
//   qrx::ic3::LiveRefiner r(&logger, &model, &opts, nullptr, &encoder, p, false);
//   LiveOutcome res = r.refine(trace, atoms, rankrels);
//   r.new_preds; r.new_rankrels;                        // after REFINED
//   int loop = r.counterexample(&lasso);                 // after COUNTEREXAMPLE
//
// None of the pointers is owned; the refiner belongs to one liveness handler.
#pragma once

#include "qrx/ic3/live/LiveEncoder.h"
#include "qrx/ic3/live/LiveOutcome.h"
#include "qrx/ic3/live/LiveRefinerImpl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qrx::ic3 {

class LiveRefiner : public LiveRefinerImpl {
public:
  // abstractor is null for concrete IC3, whose predicates are kept as
  // learnt; with one, the minimiser comes from the registered maker.
  LiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options,
              SmtAbstractor* abstractor, LiveEncoder* encoder, const Term_* prop,
              bool abstract_bool_vars);

  SmtAbstractor* get_abstractor() override { return abstractor; }
  LivePredMinimizer* get_pred_minimizer() override { return minimizer.get(); }

  // REFINED (new_preds, new_rankrels or the encoder's k-liveness bound),
  // COUNTEREXAMPLE, or FAILED.
  LiveOutcome refine(const Trace& cex, const TermSet& atoms, const std::vector<RankRel>& rankrels);

  SmtAbstractor* abstractor;
  LiveEncoder* encoder;
  bool use_klive;
  std::unique_ptr<LivePredMinimizer> minimizer;
};

} // namespace qrx::ic3
