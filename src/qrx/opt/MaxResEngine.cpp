/*
 * Finds the best cost of a set of weighted literals by asking for all of them at first and giving
 * up only what unsatisfiable cores prove must be lost. The entry point checks the settings and
 * starts the search, which fills the soft map and the cost from the objective and then alternates
 * a solver check with a relaxation step. A step edits the soft map and queues hard clauses; the
 * next round asserts both. The step reads the core of the check just made, so no other check may
 * come between the two.
 */
#include "qrx/opt/MaxResEngine.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/opt/Objective.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/opt/PBManager.h"

namespace qrx::opt {

void MaxResEngine::reset() {
  soft_.clear();
  hard_.clear();
  cost_ = QNumber(0);
}

bool MaxResEngine::should_handle(OptSearch* const* pos) {
  return env_->get_config().optimization.maxsat_engine == 1 &&
         env_->get_pb_manager()->is_tracked_pseudo_boolean((*pos)->get_objective()->term);
}

// Weights add up because a literal can arrive more than once, from the recorded formulas or from a
// relaxation: entered with 2 and again with 3 it weighs 5, which costs the same as two separate
// entries.
bool MaxResEngine::update_soft_clause(const Term_* lit, const QNumber& w) {
  auto it = soft_.find(lit);
  if (it != soft_.end()) {
    it->second += w;
    return true;
  }
  soft_.emplace(lit, w);
  return false;
}

void MaxResEngine::replace_soft_clause(const Term_* lit, const QNumber& w) {
  soft_[lit] = w;
}

void MaxResEngine::assert_hard_clauses() {
  const Term_* all = tm_->get_true_term();
  for (const Term_* h : hard_)
    all = tm_->make_and(all, h);
  hard_.clear();
  env_->assert_formula(all);
}

void MaxResEngine::assert_soft_clauses() {
  for (const auto& [lit, w] : soft_)
    env_->assert_formula(lit);
}

std::vector<const Term_*>::const_iterator MaxResEngine::hard_find(const Term_* t) const {
  auto it = hard_.begin();
  while (it != hard_.end() && *it != t)
    ++it;
  return it;
}

SoftClauseIter MaxResEngine::soft_find(const Term_* lit) const {
  SoftClauseIter it = soft_begin();
  const SoftClauseIter end = soft_end();
  while (it != end && it->first != lit)
    ++it;
  return it;
}

int MaxResEngine::check(OptSearch* const* first, OptSearch* const* last) {
  const int cores = env_->get_config().unsat_core_generation;
  const std::size_t depth = env_->num_backtrack_points();
  // A disabled solver answers before the core setting is looked at, so that case never throws.
  if (!env_->get_config().solver_enabled) return -1;
  if (cores == 0)
    throw Exception(std::string("maximum resolution requires") +
                    "`unsat_core_generation' to be enabled");
  if (first == last) return -1;
  return run_in_backtrack_point(depth, [&] { return do_maxres_search(*first); });
}

void MaxResEngine::do_init_maxres_search(OptSearch* s) {
  reset();
  const Objective* o = s->get_objective();
  goal_ = o->goal;
  PBManager* pb = env_->get_pb_manager();
  for (auto it = pb->softclauses_begin(o->term), end = pb->softclauses_end(o->term); it != end;
       ++it) {
    const Term_* lit = nullptr;
    QNumber w;
    fold_soft_clause(*it, goal_, lit, w, cost_);
    update_soft_clause(lit, w);
  }
}

int MaxResEngine::do_maxres_search(OptSearch* s) {
  do_init_maxres_search(s);
  s->search_start();
  int r = -1;
  for (;;) {
    assert_hard_clauses();
    // The hard clauses asserted above must outlive this point, as later rounds build on them. The
    // soft literals go inside it because the next step may drop or replace them.
    env_->push_backtrack_point();
    assert_soft_clauses();
    r = env_->do_check();
    env_->reset_model();
    if (r != 0) break;
    const bool progress = do_maxres_search_step();
    env_->pop_backtrack_point();
    // The inner point is already popped here, unlike on the way out through break, so this return
    // must not pop again.
    if (!progress) {
      s->search_step_unsat();
      return 0;
    }
  }
  if (r == 1) {
    s->candidate_optimum_store(tm_->make_number(cost_));
    s->search_step_sat(false);
    if (s->search_should_continue()) s->search_step_unsat();
  }
  env_->pop_backtrack_point();
  return r;
}

QNumber
MaxResEngine::compute_unsat_core_progress(std::vector<std::pair<const Term_*, QNumber>>& out) {
  out.clear();
  QNumber least(0);
  for (auto it = env_->unsat_core_begin(), end = env_->unsat_core_end(); it != end; ++it) {
    auto soft = soft_.find(*it);
    // Core members without an entry in the soft map have no weight to give up and do not count
    // towards the minimum.
    if (soft == soft_.end()) continue;
    out.emplace_back(soft->first, soft->second);
    if (out.size() == 1 || soft->second < least) least = soft->second;
  }
  return least;
}

bool MaxResEngine::do_maxres_search_step() {
  std::vector<std::pair<const Term_*, QNumber>> core;
  const QNumber m = compute_unsat_core_progress(core);
  if (m.sign() == 0) return false;
  // The core proves that a further m is lost whatever the model: a minimised cost rises by it, a
  // maximised one falls.
  if (goal_ == Objective::MAXIMIZE)
    cost_ -= m;
  else
    cost_ += m;
  const Term_* d = tm_->get_false_term();
  std::vector<const Term_*> lits;
  for (const auto& [l, w] : core) {
    // With core weights 3 and 5, m is 3: the first literal leaves the map and the second stays
    // with 2. The weights are read from the copies in core, so the map can be edited during the
    // loop.
    const QNumber rest = w - m;
    if (rest.sign() > 0)
      replace_soft_clause(l, rest);
    else
      soft_.erase(l);
    d = tm_->make_or(d, tm_->make_not(l));
    lits.push_back(l);
  }
  hard_.push_back(d);
  // A core of one literal needs no relaxation: its negation is now hard and its m is already in
  // the cost.
  if (lits.size() >= 2) {
    update_soft_clause(tm_->make_or(lits[1], lits[0]), m);
    const Term_* c = tm_->make_and(lits[0], lits[1]);
    // Here c is the conjunction of the literals before j, and dj can be true only if c holds. For
    // three literals the soft clauses are l1 or l0, and l2 or d2. If only l2 is false both can
    // hold, its m being paid already; if all three are false both fail, which adds the remaining
    // 2m.
    for (std::size_t j = 2; j < lits.size(); ++j) {
      const Term_* dj =
          tm_->make_constant(tm_->make_unique_symbol(".maxres", tm_->get_bool_type()));
      hard_.push_back(tm_->make_or(tm_->make_not(dj), c));
      c = tm_->make_and(c, lits[j]);
      update_soft_clause(tm_->make_or(lits[j], dj), m);
    }
  }
  return true;
}

} // namespace qrx::opt
