// The engine's side of SAT-level preprocessing: frozen variables, the skip
// of eliminated variables, and reelimination at the base level.
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

namespace qrx {

bool DpllSolver::is_theory_atom(const Term_* atom) const {
  if (tm_ == nullptr || theory_manager_ == nullptr) return false;
  const Symbol* s = atom->get_symbol();
  return TermManager::type_of(atom) == tm_->get_bool_type() && !tm_->is_bool_connective(s) &&
         !tm_->is_constant(s);
}

void DpllSolver::set_frozen(int var, bool on) {
  if (preprocessor_ != nullptr) preprocessor_->set_frozen(var, on);
}

bool DpllSolver::skip_eliminated(int v) const {
  return preprocessor_->has_been_eliminated(v) && preprocessor_->first_reappeared() == -1;
}

bool DpllSolver::reeliminate_at_base_level() {
  if (!pending_clauses_.empty() && !add_pending_units()) return false;
  cancel_until(static_cast<unsigned long>(base_level()));
  preprocessor_->mark_satisfied_clauses_as_dropped();
  preprocessor_->clean_dirty_occurences();
  const bool ok =
      preprocessor_->perform_reelimination() && preprocessor_->add_pending_shortend_clauses();
  preprocessor_->clean_solver_database();
  return ok;
}

void DpllSolver::repropagate_after_preprocessing() {
  // The units the preprocessor holds are asserted first.
  preprocessor_->add_pending_shortend_clauses();
  cancel_until(0);
  qhead_ = 0;
  if (Clause* confl = propagate()) {
    Clause::release(confl);
    unsat_level_ = 0;
    return;
  }
  // A point denied at level 0 makes the answer last as long as it does.
  unsat_level_ = base_level();
  for (std::size_t i = 0; i < btpoint_lits_.size(); ++i)
    if (is_false(btpoint_lits_[i])) {
      unsat_level_ = static_cast<int>(i) + 1;
      break;
    }
}

} // namespace qrx
