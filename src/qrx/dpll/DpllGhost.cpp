// The engine's side of ghost filtering: making the filter, handing it the
// theory manager, giving skipped variables back to the decision order, and
// the minimisation of all-SAT models over the filter's clauses.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/GhostFilter.h"

#include <algorithm>

namespace qrx {

using dpll::Lit;

// Creates the ghost filter for the options that need one and uses its clause lists to shorten
// all-SAT blocks. allsat_minimize dereferences the filter, so make_ghost_filter has to run before
// it with one of those options set.
void DpllSolver::make_ghost_filter() {
  if (config_->allsat_minimize_model)
    ghost_filter_ = new dpll::GhostFilter(this, true);
  else if (config_->minimize_model || config_->ghost_filtering)
    ghost_filter_ = new dpll::GhostFilter(this, config_->minimize_model);
}

void DpllSolver::set_theory_manager(dpll::TheoryInterface* tm) {
  theory_manager_ = tm;
  if (ghost_filter_ != nullptr) ghost_filter_->set_theory_manager(tm);
}

// A variable listed twice is inserted once, because the second pass finds it in the heap.
void DpllSolver::restore_ghost_skipped() {
  for (int v : ghost_skipped_)
    if (decision_[v] && !order_heap_.in_heap(v)) order_heap_.insert(v);
  ghost_skipped_.clear();
}

void DpllSolver::allsat_minimize(std::vector<Lit>& block) {
  model_.assign(assigns_.begin(), assigns_.end());
  auto true_in_model = [&](Lit l) {
    const lbool m = model_[dpll::var(l)];
    return (m & 2) == 0 && (m ^ static_cast<lbool>(l & 1)) == l_True;
  };
  const std::size_t before = block.size();
  std::size_t j = 0;
  // Each variable is made undefined on trial. With the clause (x or y) and the block (not x, not
  // y), x goes first: y still satisfies the clause, so not x is dropped. Now x stays undefined, y
  // is needed, and the block ends as (not y).
  for (Lit b : block) {
    const int v = dpll::var(b);
    // Literals fixed at or below the base level stay in the block untested.
    if (level_[v] <= base_level()) {
      block[j++] = b;
      continue;
    }
    const lbool value = model_[v];
    model_[v] = l_Undef;
    bool needed = false;
    if (const std::vector<dpll::Clause*>* list = ghost_filter_->get_clauses_of(b ^ 1))
      for (const dpll::Clause* c : *list) {
        bool sat = false;
        for (std::uint32_t k = 0; k < c->size() && !sat; ++k)
          sat = true_in_model((*c)[k]);
        if (!sat) {
          needed = true;
          break;
        }
      }
    if (needed) {
      model_[v] = value;
      block[j++] = b;
    }
  }
  block.resize(j);
  if (log_on(4))
    log(4) << "allsat minimization, orig: " << before << ", now: " << block.size() << endlog;
}

} // namespace qrx
