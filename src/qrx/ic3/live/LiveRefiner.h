// The refiner of abstract lasso counterexamples of a liveness property: it
// decides whether a lasso of the encoding is spurious and then offers new
// predicates and ranking relations, or confirms it.
//
//   qrx::ic3::LiveRefiner r(&logger, &model, &opts, nullptr, &encoder, p, true);
//   lbool res = r.refine(trace, atoms, rankrels); // 0 refined, 1 real
//
// Abstract refinement is not available yet: refine throws Prover::error
// "abstract liveness refinement is not available yet" (code -1).
#pragma once

#include "qrx/ic3/live/LiveEncoder.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/dpll/Clause.h"
#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx::ic3 {

class SmtAbstractor;

class LiveRefiner {
public:
  // abstractor is null for concrete IC3; none of the pointers is owned.
  LiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options,
              SmtAbstractor* abstractor, LiveEncoder* encoder, const Term_* live_prop,
              bool abstract_bool_vars);
  LiveRefiner(const LiveRefiner&) = delete;
  LiveRefiner& operator=(const LiveRefiner&) = delete;

  lbool refine(const std::vector<std::vector<TheoryLit>>& cex, const LiveEncoder::TermSet& atoms,
               const std::vector<RankRel>& rankrels);

  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  SmtAbstractor* abstractor;
  LiveEncoder* encoder;
  const Term_* live_prop;
  bool abstract_bool_vars;
  bool use_ranking; // the encoder's, at construction
  std::vector<const Term_*> new_preds;
  std::vector<RankRel> new_rankrels;
};

} // namespace qrx::ic3
