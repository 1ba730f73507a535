// Incremental use of the engine: backtrack points, decision and problem
// variables, and the removal of clauses by variable, by set and of every
// learnt clause.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/GhostFilter.h"
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/dpll/TheoryInterface.h"

#include <algorithm>
#include <cassert>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;

static const std::pair<int, int> deps_marker{-1, -1};

void DpllSolver::set_decision_var(int v, bool on) {
  auto set = [&](int x) {
    const bool d = on && never_decided_[x] == 0;
    put_decision_flag(x, d);
    if (d && !order_heap_.in_heap(x)) order_heap_.insert(x);
  };
  set(v);
  if (decision_deps_.size() == 0 || decision_deps_.find(v) == decision_deps_.end()) return;
  // The dependencies may form cycles: each variable is set once.
  std::vector<int> stack{v};
  hsh::HashSet<int> visited;
  visited.insert(v);
  while (!stack.empty()) {
    auto it = decision_deps_.find(stack.back());
    stack.pop_back();
    if (it == decision_deps_.end()) continue;
    for (int d : it->second)
      if (visited.insert(d).second) {
        set(d);
        stack.push_back(d);
      }
  }
}

void DpllSolver::set_never_decided(int v) {
  never_decided_[v] = 1;
  put_decision_flag(v, false);
}

void DpllSolver::set_decision_var_dep(int var, int on) {
  set_decision_var(var, decision_[on] != 0);
  std::vector<int>& deps = decision_deps_[on];
  if (std::find(deps.begin(), deps.end(), var) != deps.end()) return;
  deps.push_back(var);
  decision_deps_log_.emplace_back(on, var);
}

void DpllSolver::get_backtrack_points(std::vector<int>& out) const {
  out.clear();
  for (Lit b : btpoint_lits_)
    out.push_back(dpll::var(b));
}

void DpllSolver::unproxy(int var) {
  const Term_* t = var_term(var);
  if (t == nullptr) return;
  term_var_.erase(t);
  note_var_change(var);
  var_term_[var] = nullptr;
}

void DpllSolver::reset_var_order() {
  const int n = next_var();
  if (config_->pop_btpoint_reset_var_order) {
    // The order breaks ties by the variable: the same removals as
    // inserting the variables one by one. Activities still zero since the
    // last reset need no walk (pops in a row cost what they remove).
    if (!activities_zero_) {
      for (int v = 0; v < n; ++v)
        activity_[v] = 0.0;
      activities_zero_ = true;
    }
    order_heap_.assign_first(n, true);
  } else {
    order_heap_.filter([n](int v) { return v < n; });
  }
}

int DpllSolver::push_backtrack_point() {
  const int n = base_level();
  if (after_solve_) {
    cancel_until(static_cast<unsigned long>(std::max(n - 1, 0)));
    after_solve_ = false;
  }
  const int v = new_var();
  btpoint_lits_.push_back(dpll::mk_lit(v, false));
  if (preprocessor_ != nullptr) preprocessor_->set_frozen(v, true);
  btpoint_vars_.insert(v);
  btpoint_clause_ids_.push_back(next_clause_id_);
  btpoint_clause_marks_.push_back(clauses_.size());
  btpoint_learnt_marks_.push_back(learnts_.size());
  decision_deps_log_.push_back(deps_marker);
  // The outer points' levels come back first, the new point's after the
  // theories have opened their scope.
  assert_points(static_cast<std::size_t>(n));
  if (config_->store_tlemmas) stored_tlemmas_marks_.push_back(stored_tlemmas_.size());
  if (ghost_filter_ != nullptr) ghost_filter_->push_backtrack_point();
  if (preprocessor_ != nullptr) preprocessor_->push_backtrack_point();
  if (theory_manager_ != nullptr) theory_manager_->push_backtrack_point();
  assert_points(btpoint_lits_.size());
  return v;
}

void DpllSolver::assert_points(std::size_t count) {
  if (unsat_level_ != -1) return;
  // One level per point; a point literal that is already false stays for
  // the search to report.
  for (auto i = static_cast<std::size_t>(decision_level()); i < count; ++i) {
    const Lit b = btpoint_lits_[i];
    if (is_false(b)) break;
    new_decision_level();
    if (is_undef(b)) unchecked_enqueue(b, nullptr);
  }
}

int DpllSolver::pop_backtrack_point() {
  const int n = base_level();
  const Lit a = btpoint_lits_.back();
  const int v = dpll::var(a);
  // The theories take back every assignment before the point's atoms go:
  // an atom told again after a backtrack to level 0 lies below the outer
  // points' levels in a theory's undo records, and retracting it at level
  // n - 1 would take those levels' records with it. The outer points come
  // back with assert_points below. A point that made no atom retracts
  // nothing: its own level goes, the outer ones stay (so that popping many
  // points costs no walk over all of them each).
  bool retracts_atoms = false;
  for (int w = v + 1; w < next_var() && !retracts_atoms; ++w)
    retracts_atoms = var_term(w) != nullptr;
  cancel_until(theory_manager_ != nullptr && retracts_atoms ? 0UL
                                                            : static_cast<unsigned long>(n - 1));
  bool false_at_level0 = false;
  if (is_false(a)) {
    const int l = level_[v];
    cancel_until(l >= 2 ? static_cast<unsigned long>(l - 1) : 0);
    false_at_level0 = l <= 0;
  }
  // Literals that the preprocessor asserts from clauses it takes back are
  // left for the search to propagate.
  const std::size_t propagated = trail_.size();
  if (preprocessor_ != nullptr) preprocessor_->pop_backtrack_point();
  remove_clauses_containing(v);
  // Level 0 is rebuilt while the popped variables still have their slots.
  if (false_at_level0)
    restore_level0(v);
  else
    qhead_ = preprocessor_ != nullptr ? std::min(propagated, trail_.size()) : trail_.size();
  while (next_var() > v + 1) {
    const int w = next_var() - 1;
    const Term_* t = var_term(w);
    pop_var();
    if (t != nullptr) {
      if (theory_manager_ != nullptr) theory_manager_->retract_atom(t, w);
      unproxy(w);
    }
  }
  pop_var();
  reset_var_order();
  if (preprocessor_ != nullptr) preprocessor_->flush_model_reconstruction_stack();
  preferred_vars_.erase(std::remove_if(preferred_vars_.begin(), preferred_vars_.end(),
                                       [&](int x) { return x >= next_var(); }),
                        preferred_vars_.end());
  if (config_->store_tlemmas && !stored_tlemmas_marks_.empty()) {
    const std::size_t m = stored_tlemmas_marks_.back();
    stored_tlemmas_marks_.pop_back();
    std::size_t j = m;
    for (std::size_t i = m; i < stored_tlemmas_.size(); ++i) {
      Clause* c = stored_tlemmas_[i];
      bool has = false;
      for (std::uint32_t k = 0; k < c->size() && !has; ++k)
        has = (*c)[k] == (a ^ 1);
      if (has)
        Clause::release(c);
      else
        stored_tlemmas_[j++] = c;
    }
    stored_tlemmas_.resize(j);
  }
  btpoint_vars_.erase(v);
  btpoint_lits_.pop_back();
  btpoint_clause_ids_.pop_back();
  btpoint_clause_marks_.pop_back();
  btpoint_learnt_marks_.pop_back();
  if (unsat_level_ >= 0 && base_level() < unsat_level_) unsat_level_ = -1;
  while (!decision_deps_log_.empty()) {
    const std::pair<int, int> e = decision_deps_log_.back();
    decision_deps_log_.pop_back();
    if (e == deps_marker) break;
    auto it = decision_deps_.find(e.first);
    if (it == decision_deps_.end()) continue;
    std::vector<int>& deps = it->second;
    deps.erase(std::remove(deps.begin(), deps.end(), e.second), deps.end());
    if (deps.empty()) decision_deps_.erase(e.first);
  }
  if (theory_manager_ != nullptr) theory_manager_->pop_backtrack_point();
  assert_points(btpoint_lits_.size());
  if (ghost_filter_ != nullptr) ghost_filter_->pop_backtrack_point();
  after_solve_ = false;
  return v;
}

// Level 0 without the popped point's variable, false there: the literals
// assigned after it are taken off and those that still follow (without
// reason, or with a reason whose other literals are false) come back in
// their former order.
void DpllSolver::restore_level0(int btvar) {
  struct Entry {
    Lit lit;
    Clause* reason;
  };
  std::vector<Entry> later;
  for (;;) {
    const Lit p = trail_.back();
    const int x = dpll::var(p);
    trail_.pop_back();
    if (x != btvar) later.push_back({p, reason_[x]});
    unassign(x);
    if (x == btvar) break;
  }
  qhead_ = trail_.size();
  for (std::size_t i = later.size(); i-- > 0;) {
    const Lit p = later[i].lit;
    Clause* r = later[i].reason;
    if (dpll::var(p) > btvar) continue; // a variable of the popped point
    bool follows = true;
    if (r != nullptr && r->size() >= 2) {
      if (r->size() == 2 && (*r)[0] != p) std::swap((*r)[0], (*r)[1]);
      for (std::uint32_t k = 0; k < r->size() && follows; ++k)
        if ((*r)[k] != p && !is_false((*r)[k])) follows = false;
    }
    if (follows) unchecked_enqueue(p, r);
  }
  if (theory_manager_ != nullptr) theory_head_ = std::min(theory_head_, trail_.size());
}

void DpllSolver::remove_clauses_containing(int var) {
  if (log_on(4)) log(4) << "removing clauses containing: " << var << endlog;
  // Clauses made before the innermost point cannot contain its variable,
  // and the lists hold none of them past the point's marks.
  std::int64_t w = -1;
  std::size_t first_clause = 0, first_learnt = 0;
  if (!btpoint_lits_.empty() && dpll::var(btpoint_lits_.back()) == var) {
    w = btpoint_clause_ids_.back();
    first_clause = std::min(btpoint_clause_marks_.back(), clauses_.size());
    first_learnt = std::min(btpoint_learnt_marks_.back(), learnts_.size());
  }
  auto contains = [&](const Clause* c) {
    if (c->size() == 0 || c->id() < w) return false;
    for (std::uint32_t k = 0; k < c->size(); ++k)
      if (dpll::var((*c)[k]) == var) return true;
    return false;
  };
#ifndef NDEBUG
  for (std::size_t i = 0; i < first_clause; ++i)
    assert(!contains(clauses_[i]));
  for (std::size_t i = 0; i < first_learnt; ++i)
    assert(learnts_[i] == nullptr || !contains(learnts_[i]));
#endif
  pending_clauses_.erase(std::remove_if(pending_clauses_.begin(), pending_clauses_.end(), contains),
                         pending_clauses_.end());
  // Detached one at a time, each clause would cost a scan of two whole
  // watch lists; they leave them together, in the order found.
  std::vector<Clause*> removed;
  auto keep = [&](Clause* c) {
    if (!contains(c)) return true;
    removed.push_back(c);
    return false;
  };
  filter_clauses(clauses_, first_clause, keep);
  if (w >= 0) {
    // The innermost point's own entries, in the order of the list: a
    // clause that no longer has the variable is entered again.
    enter_learnts();
    const std::vector<std::pair<std::size_t, Clause*>> entries = std::move(learnt_entries_.back());
    learnt_entries_.pop_back();
    std::size_t again = learnts_.size();
    removed.reserve(removed.size() + entries.size());
    for (const auto& [i, c] : entries) {
      if (i >= learnts_.size() || learnts_[i] != c) continue;
      if (keep(c)) {
        again = std::min(again, i);
        continue;
      }
      if (learnt_holes_++ == 0 || i < learnt_first_hole_) learnt_first_hole_ = i;
      learnts_[i] = nullptr;
    }
    learnts_moved_from(again);
  } else {
    filter_clauses(learnts_, first_learnt, keep);
  }
  filter_clauses(learnt_units_, 0, keep);
  detach_clauses(removed);
  int count = 0;
  for (Clause* c : removed) {
    if (reason_[var] == c) reason_[var] = nullptr;
    remove_clause(*c, true, true);
    ++count;
  }
  if (log_on(4))
    log(4) << "removed " << count << ", clauses; clauses_ = " << clauses_.size()
           << ", learnts_ = " << learnts_.size() - learnt_holes_ << endlog;
}

void DpllSolver::enter_learnts() {
  learnt_entries_.resize(btpoint_lits_.size());
  if (learnt_entered_ > learnts_.size()) learnts_moved_from(learnts_.size());
  std::size_t from = learnt_entered_;
  if (!btpoint_learnt_marks_.empty()) from = std::max(from, btpoint_learnt_marks_.front());
  learnt_entered_ = learnts_.size();
  if (from >= learnts_.size()) return;
  // The points' variables in ascending order with their places.
  std::vector<std::pair<int, std::size_t>> points;
  for (std::size_t k = 0; k < btpoint_lits_.size(); ++k)
    if (btpoint_lits_[k] != lit_Undef) points.emplace_back(dpll::var(btpoint_lits_[k]), k);
  std::sort(points.begin(), points.end());
  if (points.empty()) return;
  const int lowest = points.front().first;
  for (std::size_t i = from; i < learnts_.size(); ++i) {
    Clause* c = learnts_[i];
    if (c == nullptr) continue;
    int m = -1;
    for (std::uint32_t k = 0; k < c->size(); ++k) {
      const int x = dpll::var((*c)[k]);
      if (x > m && x >= lowest && btpoint_vars_.count(x) != 0) m = x;
    }
    if (m < 0) continue;
    const auto it =
        std::lower_bound(points.begin(), points.end(), std::make_pair(m, std::size_t{0}));
    learnt_entries_[it->second].emplace_back(i, c);
  }
}

void DpllSolver::learnts_moved_from(std::size_t first) {
  if (learnt_entered_ <= first) return;
  learnt_entered_ = first;
  for (auto& entries : learnt_entries_)
    while (!entries.empty() && entries.back().first >= first)
      entries.pop_back();
}

void DpllSolver::compact_learnts() {
  if (learnt_holes_ != 0)
    filter_clauses(learnts_, learnt_first_hole_, [](Clause*) { return true; });
}

int DpllSolver::remove_clauses(const hsh::HashSet<const Clause*>& set) {
  if (clauses_.empty() || set.size() == 0) return 0;
  int count = 0;
  filter_clauses(clauses_, 0, [&](Clause* c) {
    if (set.count(c) == 0 || (c->size() >= 1 && locked(*c))) return true;
    remove_clause(*c, true);
    ++count;
    return false;
  });
  return count;
}

std::vector<std::size_t>* DpllSolver::marks_of(const std::vector<Clause*>& list) {
  if (&list == &clauses_) return &btpoint_clause_marks_;
  if (&list == &learnts_) return &btpoint_learnt_marks_;
  return nullptr;
}

void DpllSolver::place_marks(const std::vector<Clause*>& list) {
  std::vector<std::size_t>* marks = marks_of(list);
  if (marks == nullptr || marks->empty()) return;
  // The points' first clause ids never decrease from the outer points in:
  // a clause newer than a point is newer than every point outside it, and
  // each point's mark is the position of the first clause newer than it.
  const std::size_t points = marks->size();
  std::size_t placed = 0;
  for (std::size_t i = 0; i < list.size() && placed < points; ++i) {
    const auto id = static_cast<std::int64_t>(list[i]->id());
    while (placed < points && static_cast<std::int64_t>(btpoint_clause_ids_[placed]) <= id)
      (*marks)[placed++] = i;
  }
  for (; placed < points; ++placed)
    (*marks)[placed] = list.size();
}

int DpllSolver::remove_learnt_clauses() {
  // A reason of a current assignment stays: analysis may still read it.
  // The others leave the watch lists together, in their order (one at a
  // time, each would cost a scan of two whole watch lists).
  std::vector<Clause*> removed;
  filter_clauses(learnts_, 0, [&](Clause* c) {
    if (c->size() >= 1 && locked(*c)) return true;
    removed.push_back(c);
    return false;
  });
  detach_clauses(removed);
  for (Clause* c : removed)
    remove_clause(*c, true, true);
  return static_cast<int>(removed.size());
}

} // namespace qrx
