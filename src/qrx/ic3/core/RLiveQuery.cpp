// A reachability question of the recurrence-based liveness prover: the
// property's term as its target, the source state it starts from, and the
// shoals its successors must stay out of, joined into one disjunction.
#include "qrx/ic3/core/RLiveQuery.h"

namespace qrx::ic3 {

RLiveQuery::RLiveQuery(ModelManager* m, int idx)
    : model(m), target(m->properties().at(static_cast<std::size_t>(idx)).term), prop_idx(idx) {}

void RLiveQuery::set_source_state(const std::vector<TheoryLit>& cube) {
  source = cube;
}

void RLiveQuery::add_shoal(const Term_* t) {
  shoals = shoals ? model->get_term_manager()->make_or(shoals, t) : t;
}

} // namespace qrx::ic3
