// The solver environment's answers after an unsatisfiable check: the
// unsatisfiable assumptions, the unsat core and the theory lemmas.
#include "qrx/env/Environment.h"

#include "qrx/env/ApiTracer.h"
#include "qrx/proof/UnsatCoreStore.h"

namespace qrx {

// ---------------------------------------------------------------------------
// Unsat assumptions, unsat cores and theory lemmas

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_begin() {
  if (api_tracer_ != nullptr) api_tracer_->trace_get_unsat_assumptions();
  unsat_assumptions_.clear();
  if (!constant_core_.is_null()) {
    unsat_assumptions_.push_back(constant_core_);
  } else {
    // Only the caller's own (the conflict holds their negations): the
    // engine's final conflict may also hold literals it assumed itself.
    std::stable_sort(given_lits_.begin(), given_lits_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (dpll::Lit l : dpll_->final_conflict()) {
      const auto it = std::lower_bound(
          given_lits_.begin(), given_lits_.end(), l ^ 1,
          [](const std::pair<dpll::Lit, TheoryLit>& g, dpll::Lit k) { return g.first < k; });
      if (it != given_lits_.end() && it->first == (l ^ 1)) unsat_assumptions_.push_back(it->second);
    }
  }
  return unsat_assumptions_.begin();
}

Environment::unsat_assumptions_iterator Environment::unsat_assumptions_end() {
  return unsat_assumptions_.end();
}

void Environment::set_external_core_extractor(BooleanUnsatCoreExtractor* extractor) {
  if (unsat_core_store_ == nullptr) throw error("unsat core generation not enabled");
  unsat_core_store_->set_external_core_extractor(extractor);
}

UnsatCoreStore::const_iterator Environment::unsat_core_begin() {
  if (unsat_core_store_ == nullptr) throw error("unsat core generation not enabled");
  if (api_tracer_ != nullptr) api_tracer_->trace_get_unsat_core();
  // Only the last check's refutation has a core.
  if (last_result_ != 0)
    throw UnsatCoreStore::error("no unsatisfiability proof, impossible to compute unsat core");
  // A false constant assumption refuted the check before any search: no
  // assertion takes part in the refutation.
  if (!constant_core_.is_null() && unsat_depth_ == -1) unsat_core_store_->set_empty_core();
  return unsat_core_store_->begin();
}

UnsatCoreStore::const_iterator Environment::unsat_core_end() {
  if (unsat_core_store_ == nullptr) throw error("unsat core generation not enabled");
  return unsat_core_store_->end();
}

const Term_* const& Environment::theory_lemmas_iterator::operator*() {
  TermManager* tm = env->tm_;
  const dpll::Clause& c = **pos;
  const Term_* out = tm->get_false_term();
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    const Term_* t = env->dpll_->var_term(dpll::var(c[i]));
    if (t == nullptr) continue;
    out = tm->make_or(out, dpll::sign(c[i]) ? tm->make_not(t) : t);
  }
  current = out;
  return current;
}

Environment::theory_lemmas_iterator Environment::theory_lemmas_begin() const {
  return {this, dpll_->stored_tlemmas().begin()};
}

Environment::theory_lemmas_iterator Environment::theory_lemmas_end() const {
  return {this, dpll_->stored_tlemmas().end()};
}

} // namespace qrx
