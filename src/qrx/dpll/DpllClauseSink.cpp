// Proxy variables for atoms, literals for terms and the hand-over of each
// finished clause to the CDCL engine.
#include "qrx/dpll/DpllClauseSink.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/TermManager.h"

namespace qrx {

DpllClauseSink::DpllClauseSink(TermManager* tm, DpllSolver* engine, PolarityChecker* polarity,
                               bool keep_dropped)
    : tm_(tm), engine_(engine), polarity_(polarity), keep_dropped_(keep_dropped) {}

DpllClauseSink::~DpllClauseSink() {
  release_dropped();
}

void DpllClauseSink::release_dropped() {
  if (dropped_ != nullptr) dpll::Clause::release(dropped_);
  dropped_ = nullptr;
}

void DpllClauseSink::begin_clause(bool) {
  release_dropped();
  lits_.clear();
  ++num_clauses_;
}

dpll::Clause* DpllClauseSink::end_clause() {
  if (!keep_dropped_) return engine_->add_clause_inplace(lits_, false, true);
  // The engine may extend and reorder what it is given: keep the clause
  // as collected for the stand-alone record.
  std::vector<dpll::Lit> given = lits_;
  dpll::Clause* c = engine_->add_clause_inplace(given, false, true);
  if (c != nullptr || lits_.empty()) return c;
  release_dropped();
  dropped_ = dpll::Clause::create(true, 0, lits_, false, false);
  return dropped_;
}

int DpllClauseSink::create_label(const Term_* t) {
  int v = -1;
  if (engine_->make_proxy(t, &v)) {
    ++num_vars_;
    if (engine_->config()->branching_initial_phase == 2)
      engine_->set_cached_phase(v, polarity_ != nullptr && (*polarity_)(t) == 1 ? 1 : 0);
  } else {
    engine_->input_proxy(v);
  }
  engine_->set_problem_var(v, true);
  return v;
}

dpll::Lit DpllClauseSink::add_literal(const Term_* t, bool negated) {
  while (tm_->get_tag(t->get_symbol()) == SymbolTag::NOT) {
    t = t->get_child(0);
    negated = !negated;
  }
  const dpll::Lit l = dpll::mk_lit(create_label(t), negated);
  ++num_literals_;
  lits_.push_back(l);
  return l;
}

} // namespace qrx
