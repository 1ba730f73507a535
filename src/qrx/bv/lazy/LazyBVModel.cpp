// Model values and statistics of the lazy bit-vector engine: a term with
// bits is read off the inner solver's model of its last satisfiable solve;
// a term without bits is rebuilt from its arguments (ModelWalk.h).
#include "qrx/bv/ModelWalk.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <string>

namespace qrx::bv::lazy {

const Term_* LazyBVSolverInterface::do_get_model_value(const Term_* t, bool allow_eval) {
  if (!term_manager->is_bv_type(TermManager::type_of(t))) return nullptr;
  std::vector<BvLit> bits;
  if (clausifier_->get_bits(t, bits) && !bits.empty()) {
    const QNumber n = bits_number(bits, [&](int var) {
      const int v = int(inner_dpll_->get_model_value(var));
      return (v & 2) != 0 ? 2 : v;
    });
    return term_manager->make_bv_number(n, bits.size());
  }
  if (allow_eval && !clausifier_->is_terminal(t)) {
    // A term that does not fold to a numeral (a division by zero under
    // theory.bv.div_by_zero_mode 1) has no value here.
    const Term_* v = evaluate_with_current_model(t);
    return v != nullptr && term_manager->is_number(v->get_symbol()) ? v : nullptr;
  }
  return term_manager->is_number(t->get_symbol()) ? t : nullptr;
}

const Term_* LazyBVSolverInterface::evaluate_with_current_model(const Term_* root) {
  return evaluate_bottom_up(
      term_manager, root, [&](const Term_* t, bool) { return do_get_model_value(t, false); },
      [&](const Term_* t) {
        return t->get_arity() != 0 && !is_alien(t) && !term_manager->is_term_ite(t->get_symbol());
      });
}

int LazyBVSolverInterface::equal_in_model3(const Term_* a, const Term_* b) {
  const Term_* va = do_get_model_value(a, true);
  const Term_* vb = do_get_model_value(b, true);
  if (va == nullptr || vb == nullptr) return 2;
  return va == vb ? 0 : 1;
}

TheoryStats LazyBVSolverInterface::get_stats() const {
  const DpllSolver::Stats s = inner_dpll_->get_stats();
  return {{"num sat vars", std::to_string(inner_dpll_->next_var())},
          {"num sat clauses", std::to_string(lazy_sink_->num_clauses())},
          {"dpll restarts", std::to_string(s.restarts)},
          {"dpll decisions", std::to_string(s.decisions)},
          {"dpll propagations", std::to_string(s.propagations)},
          {"dpll conflicts", std::to_string(s.conflicts)}};
}

} // namespace qrx::bv::lazy
