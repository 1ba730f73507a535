// Forwarding to the engine's clause sink while filing atoms and clauses in
// the current interpolation group.
#include "qrx/itp/AtomClassifierSink.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermManager.h"

namespace qrx::itp {

void AtomClassifierSink::begin_clause(bool flag) {
  sink_->begin_clause(flag);
}

void AtomClassifierSink::add_literal(const Term_* t, bool negated) {
  const Term_* u = t;
  while (tm_->get_tag(u->get_symbol()) == SymbolTag::NOT)
    u = u->get_child(0);
  const int g = classifier_->current_group;
  const bool known = classifier_->engine->term_var(u) != -1;
  // A new atom's variable joins the group before it exists, so that
  // whatever the engine does on making it already sees the group.
  if (!known) classifier_->pre_add_atom(classifier_->engine->next_var(), -1);
  const int var = dpll::var(sink_->add_literal(t, negated));
  if (known && classifier_->has_atom(var, g)) return;
  classifier_->add_atom(var, -1);
}

int AtomClassifierSink::create_label(const Term_* t) {
  return sink_->create_label(t);
}

const dpll::Clause* AtomClassifierSink::end_clause() {
  const dpll::Clause* c = sink_->end_clause();
  if (c != nullptr) classifier_->add_clause(c, -1);
  return c;
}

} // namespace qrx::itp
