// The liveness refiners' predicate minimiser over an abstraction, installed
// as the maker the liveness package asks for when a refiner has an
// abstractor.
#include "qrx/ic3/abs/LivePredRefMinimizer.h"

namespace qrx::ic3 {

namespace {

LivePredMinimizer* make_minimizer(ModelManager* model, OptionsManager* opts,
                                  SmtAbstractor* abstractor, Unroller* unroller) {
  return new LivePredRefMinimizer(model, opts, abstractor, unroller);
}

} // namespace

void LivePredRefMinimizer::install() {
  set_live_pred_minimizer_maker(make_minimizer);
}

} // namespace qrx::ic3
