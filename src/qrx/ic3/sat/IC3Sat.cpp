// Boolean IC3: the Boolean modules handed to the core.
#include "qrx/ic3/sat/IC3Sat.h"

namespace qrx::ic3 {

IC3SatModuleSet::IC3SatModuleSet(OptionsManager* opts)
    : factory(IC3SolverFactory::get(opts)), initializer(factory, false), cex_handler(factory) {}

IC3Sat::IC3Sat(Logger* logger, ModelManager* model, OptionsManager* opts)
    : IC3SatModuleSet(opts),
      IC3CoreProver(logger, model, opts, modules_of<IC3SatModuleSet>(*this)) {
  // The Boolean modules put each label only under the negation in the
  // clauses they guard.
  core.state.lower_labels_free = true;
  core.state.init_as_cube = true;
  // The Boolean modules leave the transition relation as it is, and their
  // cubes are over the state variables every model assigns: a push that
  // failed is asked again only once a frame clause cuts off its model's
  // state.
  core.skip_known_pushes = true;
  core.push_witnesses = true;
  // For the same reason a failed drop of inductive generalisation keeps its
  // step, and a later drop that step shows failing is not asked.
  core.drop_witnesses = true;
}

} // namespace qrx::ic3
