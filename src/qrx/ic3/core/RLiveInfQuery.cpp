// The liveness search's query: the abstraction predicates gathered from the
// initial states and the target, the Boolean state variables, and the source
// state, which once the well-founded encoding exists also requires its saved
// flag false.
#include "qrx/ic3/core/RLiveInfQuery.h"

namespace qrx::ic3 {

RLiveInfQuery::RLiveInfQuery(ModelManager* model, OptionsManager* options, int index)
    : RLiveQuery(model, index), options(options) {
  TermManager* tm = model->get_term_manager();
  const bool bool_vars = options->ic3ipa.abstract_bool_vars;
  gather_atoms(tm, model->get_init(), preds, bool_vars);
  gather_atoms(tm, target, preds, bool_vars);
  for (const Term_* v : model->statevars())
    if (TermManager::type_of(v) == tm->get_bool_type()) bool_statevars.insert(v);
}

void RLiveInfQuery::set_source_state(const std::vector<TheoryLit>& cube) {
  source = cube;
  if (wf_saved != nullptr) source.push_back(TheoryLit(wf_saved, true));
}

} // namespace qrx::ic3
