#include "qrx/ic3/live/LiveRefiner.h"

#include "qrx/ic3/prover/Prover.h"

namespace qrx::ic3 {

LiveRefiner::LiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options,
                         SmtAbstractor* abstractor, LiveEncoder* encoder, const Term_* live_prop,
                         bool abstract_bool_vars)
    : logger(logger), model(model), options(options), abstractor(abstractor), encoder(encoder),
      live_prop(live_prop), abstract_bool_vars(abstract_bool_vars),
      use_ranking(encoder->use_ranking) {}

lbool LiveRefiner::refine(const std::vector<std::vector<TheoryLit>>& cex,
                          const LiveEncoder::TermSet& atoms, const std::vector<RankRel>& rankrels) {
  (void)cex;
  (void)atoms;
  (void)rankrels;
  new_preds.clear();
  new_rankrels.clear();
  throw Prover::error("abstract liveness refinement is not available yet", -1);
}

} // namespace qrx::ic3
