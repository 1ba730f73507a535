// One preprocessing run: removal of satisfied clauses, propagation of
// pending units, backward subsumption with self-subsuming strengthening,
// bounded variable elimination, and the cleanup of the engine's lists.
#include "qrx/dpll/DpllPreprocessor.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/os.h"

#include <algorithm>
#include <iomanip>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;

// The remaining reelimination counters are reset by perform_reelimination itself, and only when
// some variable has reappeared.
void DpllPreprocessor::reset_elimination_stats() {
  reeliminated = eliminated_vars = elimination_calls = clauses_removed = clauses_added = 0;
  strengthened_clauses = subsumptions = subsumption_full_checks = subsumption_half_checks = 0;
}

bool DpllPreprocessor::boolean_preprocessing() {
  // Above the base level the assignment contains search decisions, and clauses must not be removed
  // because of those. True only means that no contradiction was found.
  if (solver_.decision_level() != solver_.base_level()) return true;
  if (solver_.log_on(2))
    solver_.log(2) << "starting preprocessing with " << elimination_heap_.size() << " candidates"
                   << endlog;
  const double t0 = get_cpu_time_sec();
  const bool ok = boolean_preprocessing_loop();
  // The cleanup also follows an unsatisfiable result, because the loop changes clause states and
  // leaves the entries in the engine's list.
  clean_solver_database();
  clean_learnt_clauses(solver_.learnts_);
  const double t1 = get_cpu_time_sec();
  // This must not be 0, as it is used as a divisor. With a phase of 3, statistics are printed at
  // checks 0, 3, 6 and so on, if the run changed something.
  const auto phase = static_cast<std::uint64_t>(config_->elimination_phase);
  if ((eliminated_vars != 0 || subsumptions != 0 || strengthened_clauses != 0 ||
       clauses_removed != 0) &&
      solver_.stat_checks_ % phase == 0)
    print_stats(t1 - t0, !ok);
  // With elimination_recent_vars_only, the next run considers only variables created from here on.
  recent_vars_start_ = solver_.next_var();
  return ok;
}

bool DpllPreprocessor::boolean_preprocessing_loop() {
  // With theory lemmas waiting the run is put off, and true lets the engine go on.
  if (solver_.pending_theory_lemmas()) return true;
  if (!add_pending_shortend_clauses()) return false;
  clean_dirty_occurences();
  reset_elimination_stats();
  // Reappeared variables are settled before new eliminations start, so that the occurrence counts
  // used below include the returned clauses and new resolvents.
  if (!backward_subsumption_check() || !perform_reelimination()) return false;
  // Subsumption and reelimination happen at every check that gets this far, elimination only when
  // the count of checks is a multiple of the phase.
  if (solver_.stat_checks_ % static_cast<std::uint64_t>(config_->elimination_phase) != 0)
    return true;
  // Alternates elimination and subsumption until nothing is left to try: once the heap is empty,
  // clauses of touched variables are queued again, and the loop ends when there are none.
  for (;;) {
    if (!backward_subsumption_check()) return false;
    while (!elimination_heap_.empty()) {
      // Strengthening changes occurrence counts and offers variables again, so the queue is worked
      // off before the next candidate is chosen.
      if (!backward_subsumption_check()) return false;
      const int v = elimination_heap_.remove_top();
      // The range is tested first, so the tables are not read for a variable that no longer
      // exists. The heap may also hold variables that were assigned, frozen, eliminated or refused
      // after they were inserted.
      if (v >= solver_.next_var() || elimination_index_[v] != -1 ||
          (solver_.assigns_[v] & 2) == 0 || frozen_[v] || elimination_failed_[v])
        continue;
      if (is_pending_unit_clause(v)) continue;
      if (config_->elimination_recent_vars_only && v < recent_vars_start_) continue;
      if (!eliminate(v)) return false;
    }
    if (subsumption_queue_.empty()) gather_touched_clauses();
    if (subsumption_queue_.empty()) {
      // Assigned variables, and eliminated ones whose decision flag is off, leave the engine's
      // decision order.
      solver_.order_heap_.filter(
          [&](int x) { return (solver_.assigns_[x] & 2) != 0 && solver_.decision_[x]; });
      return true;
    }
  }
}

// ---------------------------------------------------------------------------
// Subsumption and strengthening

bool DpllPreprocessor::backward_subsumption_check() {
  // The queue is walked by index because strenghten_clause appends to it. A clause shortened here
  // is thus tried against the others in the same pass.
  for (std::size_t qi = 0; qi < subsumption_queue_.size(); ++qi) {
    Clause* c = subsumption_queue_[qi];
    const bool active = state(*c) == ACTIVE;
    // An active clause is still held by the engine's problem list.
    Clause::release(c);
    if (!active) continue;
    // The variable with the fewest active occurrences keeps the scan short: with counts 9, 4 and 7
    // the second one is taken.
    int d = c->size() > 0 ? dpll::var((*c)[0]) : -1;
    for (std::uint32_t k = 1; k < c->size(); ++k) {
      const int x = dpll::var((*c)[k]);
      if (get_number_of_active_occurences(x) < get_number_of_active_occurences(d)) d = x;
    }
    if (d < 0) continue;
    clean_occurences_of(d);
    // Both signs are scanned, since the clause to be strengthened may contain d with the opposite
    // sign.
    for (Lit scan : {dpll::mk_lit(d, true), dpll::mk_lit(d, false)}) {
      std::vector<Clause*>& list = occurences_.lists[scan];
      for (std::size_t i = 0; i < list.size(); ++i) {
        Clause* e = list[i];
        if (clause_size_limit_ != 0 && e->size() >= subsumption_size_limit_) continue;
        // A clause that is the reason of an assignment must keep its literals, so it is neither
        // dropped nor shortened.
        if (e == c || state(*e) != ACTIVE || locked_reason(*e)) continue;
        const int m = subsumes_or_strengthens(c, e);
        if (m == -1) continue;
        if (m == -2) {
          ++subsumptions;
          // The entry stays in the list being scanned and its reference is kept; the later
          // cleaning of the dirty literal releases both.
          make_active_clause_dropped(e, false);
        } else if (dpll::var(m) == btvar(*c)) {
          // Here c was added under a later point than e. It covers e only while that point is
          // open, so e is set aside instead of dropped and can return after the pop.
          make_active_clause_ignored(e, static_cast<unsigned long>(solver_.decision_level()),
                                     false);
        } else {
          ++strengthened_clauses;
          // m is the literal of c that occurs negated in e, and the negation is removed: c = (a b)
          // and e = (-a b d) leave e = (b d).
          if (!strenghten_clause(e, m ^ 1)) {
            // Entries up to qi have already given up their references; those behind it must do so
            // before the queue is cleared.
            for (std::size_t r = qi + 1; r < subsumption_queue_.size(); ++r)
              Clause::release(subsumption_queue_[r]);
            subsumption_queue_.clear();
            return false;
          }
          // The next entry has moved into position i. At i = 0 the unsigned decrement wraps
          // around, and the loop's increment brings it back to 0.
          if (dpll::var(m) == d) --i; // e has left the list being scanned
        }
      }
    }
  }
  subsumption_queue_.clear();
  // Units found by strengthening are assigned first, so that the trail scan that follows sees the
  // clauses they satisfy.
  if (!add_pending_shortend_clauses()) return false;
  mark_satisfied_clauses_as_dropped();
  return true;
}

// Compares c with e and returns -1 for no relation, -2 if c subsumes e, and otherwise a literal. A
// literal of c's backtrack variable means subsumption while that point is open; another one is the
// literal of c whose negation can leave e.
int DpllPreprocessor::subsumes_or_strengthens(Clause* c, Clause* e) {
  // A clause shorter than c cannot contain it, and one-literal clauses are left alone, so
  // strengthening leaves at least one literal.
  if (e->size() < c->size() || e->size() > subsumption_size_limit_ || e->size() == 1) {
    ++subsumption_half_checks;
    return -1;
  }
  ++subsumption_full_checks;
  const int b = btvar(*c), k = btvar(*e);
  const int lb = btvar_level(*c);
  // Two kinds of literals of c need no partner in e: the one of its own backtrack variable, and
  // those already false at or below the level of its point, which cannot help c as long as that
  // point is open.
  auto counts = [&](Lit x) {
    const int v = dpll::var(x);
    return v != b && !(solver_.is_false(x) && level_of(v) <= lb);
  };
  auto find_var = [&](int v) {
    for (std::uint32_t i = 0; i < e->size(); ++i)
      if (dpll::var((*e)[i]) == v) return (*e)[i];
    return lit_Undef;
  };
  // e belongs to an earlier point and may outlive c. Only full containment is accepted then, since
  // a literal removed from e could not be given back when c goes.
  if (k < b) {
    for (std::uint32_t i = 0; i < c->size(); ++i)
      if (counts((*c)[i]) && find_var(dpll::var((*c)[i])) != (*c)[i]) return -1;
    return dpll::mk_lit(b, false);
  }
  // s holds the single literal that may differ in sign, -2 while there is none. For c = (a b) and
  // e = (-a b d), a sets s, b matches, and a is returned. A second difference gives -1.
  int s = -2;
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    const Lit x = (*c)[i];
    if (!counts(x)) continue;
    const Lit y = find_var(dpll::var(x));
    if (s == -2) {
      if (y == x) continue;
      if (y == (x ^ 1)) {
        s = x;
        continue;
      }
      return -1;
    }
    if (y != x) return -1;
  }
  return s;
}

// Removes the literal from e and brings watches, signature, occurrences and assignment into line.
// False means that the formula is unsatisfiable under the open points.
bool DpllPreprocessor::strenghten_clause(Clause* e, Lit l) {
  add_to_subsumption_queue(*e);
  // Must precede the removal, because the removed literal may be one of the two watched ones.
  solver_.detach_clause(*e);
  for (std::uint32_t i = 0; i < e->size(); ++i)
    if ((*e)[i] == l) {
      e->remove_lit_at(i);
      break;
    }
  // The signature is computed from the literals and the backtrack variable, so it is out of date
  // once a literal is gone.
  e->set_signature(e->compute_signature(btvar(*e)));
  std::vector<Clause*>& occ = occurences_.lists[l];
  // Removed at once rather than by the lazy cleaning, which takes out only clauses that left the
  // active set; e stays active.
  auto it = std::find(occ.begin(), occ.end(), e);
  if (it != occ.end()) {
    occ.erase(it);
    Clause::release(e);
  }
  occurence_count_[l] -= 1;
  // With one occurrence less the variable is cheaper to eliminate, so it becomes a candidate again
  // even after an earlier refusal.
  offer(dpll::var(l));
  elimination_failed_[dpll::var(l)] = false;
  auto no_conflict = [&] {
    Clause* confl = solver_.propagate();
    if (confl == nullptr) return true;
    Clause::release(confl);
    return false;
  };
  if (e->size() == 1) {
    const Lit u = (*e)[0];
    // At level 0 the unit can be assigned at once; if it already has a value, only true is
    // consistent. Above level 0 it has to wait, or the assignment would be lost on backtracking.
    if (solver_.decision_level() == 0) {
      if (solver_.is_undef(u)) {
        solver_.unchecked_enqueue(u, nullptr);
        return no_conflict();
      }
      return solver_.is_true(u);
    }
    push_pending(pending_units_, e);
    // A clause left with a point's negation alone denies the point: it is
    // kept pending, so that it is asserted at level 0 like a learnt unit
    // and the answer lasts as long as the point.
    return !is_bt_point(dpll::var(u));
  }
  solver_.order_literals_for_watching(e->lits(), e->size());
  solver_.attach_clause(*e);
  // Every literal false: the formula is unsatisfiable under the points.
  bool all_false = true;
  for (std::uint32_t i = 0; i < e->size() && all_false; ++i)
    all_false = solver_.is_false((*e)[i]);
  if (all_false) return false;
  if (is_pending(*e)) {
    // The level of the second literal is taken as the one where e became a unit. If it is the
    // current level, the first literal can be assigned right here; otherwise the clause waits
    // until add_pending_shortend_clauses rebuilds the levels.
    const int lv = level_of(dpll::var((*e)[1]));
    if (lv == solver_.decision_level()) {
      solver_.unchecked_enqueue((*e)[0], e);
      return no_conflict();
    }
    push_pending(lv == 0 ? pending_units_ : pending_shortend_clauses_, e);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Variable elimination

bool DpllPreprocessor::test_merge(const Clause& a, const Clause& b, int var,
                                  unsigned long& size) const {
  // Computes the size of the resolvent without building it. It starts with the longer clause less
  // the resolved variable and adds the literals found only in the shorter one: (v a b) and (-v b c
  // d) start at 3, b is shared, a adds one, giving 4.
  const Clause& s = b.size() <= a.size() ? b : a;
  const Clause& t = b.size() <= a.size() ? a : b;
  size = t.size() - 1;
  for (std::uint32_t i = 0; i < s.size(); ++i) {
    const Lit x = s[i];
    if (dpll::var(x) == var) continue;
    bool found = false;
    for (std::uint32_t k = 0; k < t.size(); ++k) {
      if (dpll::var(t[k]) != dpll::var(x)) continue;
      // A second variable with opposite signs makes the resolvent a tautology. The size is
      // incomplete in that case and must not be used.
      if (t[k] != x) return false;
      found = true;
      break;
    }
    if (!found) ++size;
  }
  return true;
}

// Builds the resolvent from the literals found only in the shorter clause, followed by those of
// the longer one, so shared literals appear once. It returns 4 for a tautology, with out only
// partly filled, 2 if a literal is true now, and 0 otherwise.
int DpllPreprocessor::merge(const Clause& a, const Clause& b, int var,
                            std::vector<Lit>& out) const {
  out.clear();
  const Clause& s = b.size() <= a.size() ? b : a;
  const Clause& t = b.size() <= a.size() ? a : b;
  for (std::uint32_t i = 0; i < s.size(); ++i) {
    const Lit x = s[i];
    if (dpll::var(x) == var) continue;
    bool in_t = false;
    for (std::uint32_t k = 0; k < t.size(); ++k) {
      if (dpll::var(t[k]) != dpll::var(x)) continue;
      if (t[k] != x) return 4;
      in_t = true;
      break;
    }
    if (!in_t) out.push_back(x);
  }
  for (std::uint32_t k = 0; k < t.size(); ++k)
    if (dpll::var(t[k]) != var) out.push_back(t[k]);
  for (Lit x : out)
    if (solver_.is_true(x)) return 2;
  return 0;
}

DpllPreprocessor::Clause* DpllPreprocessor::make_resolvent(const std::vector<Lit>& lits, int bt,
                                                           int st) {
  // The clause gets its words here rather than through tell_clause, so backtrack variable,
  // signature and state must be set before add_resolvant reads the state.
  Clause* r = Clause::create(true, static_cast<int>(solver_.next_clause_id_++), lits, false, false);
  set_btvar(*r, bt);
  r->set_signature(r->compute_signature(bt));
  set_state(*r, static_cast<std::uint32_t>(st));
  return r;
}

void DpllPreprocessor::add_resolvant(Clause* r) {
  // A satisfied resolvent stays out of the problem and occurrence lists. It goes into the topmost
  // ignored list, so the next pop checks it again and passes it down if it is still satisfied.
  if (state(*r) == IGNORED) {
    ignored_clauses_.back().push_back(r);
    return;
  }
  add_clause_to_problem(r);
  add_to_occurence_and_update_following_clause_addition(r);
}

// Replaces the clauses of v by their resolvents if the bounds allow it. True also covers a
// refusal, which leaves the clauses as they were; false means that a resolvent has no literal that
// could still become true.
bool DpllPreprocessor::eliminate(int v) {
  ++elimination_calls;
  const Lit pos = dpll::mk_lit(v, false), neg = dpll::mk_lit(v, true);
  // Refused without counting pairs only if both signs are frequent: 21 and 21 would mean 441
  // pairs, while 21 and 20 are still examined.
  if (occurence_count_[pos] >= 21 && occurence_count_[neg] >= 21) {
    elimination_failed_[v] = true;
    return true;
  }
  clean_occurences_of(v);
  const std::vector<Clause*> P = occurences_.lists[pos];
  const std::vector<Clause*> N = occurences_.lists[neg];
  // With one sign absent there are no resolvents, so the clauses can be set aside without any
  // bound.
  if (!P.empty() && !N.empty()) {
    // With 3 positive and 2 negative clauses and a grow limit of 0 the limit is 5. Of the 6 pairs
    // at least one must be a tautology, or the variable is refused. A clause size limit of 0 means
    // no limit.
    const std::uint64_t limit = grow_limit_ + static_cast<std::uint64_t>(occurence_count_[pos]) +
                                static_cast<std::uint64_t>(occurence_count_[neg]);
    std::uint64_t k = 0;
    for (Clause* p : P)
      for (Clause* n : N) {
        unsigned long size = 0;
        if (!test_merge(*p, *n, v, size)) continue;
        ++k;
        if (k > limit || (clause_size_limit_ != 0 && size > clause_size_limit_)) {
          elimination_failed_[v] = true;
          return true;
        }
      }
  }
  ++eliminated_vars;
  // The decision flag is recorded before it is switched off below, so that a restore can bring it
  // back.
  auto* step = new VariableEliminationStep(*this, v, solver_.decision_[v] != 0);
  elimination_queue_.push_back(step);
  // The queue gives the order for reelimination, the stack the one for model extension. Only the
  // stack deletes steps.
  model_reconstruction_stack_.push_back(step);
  bool all_false = false;
  std::vector<Lit> lits;
  for (Clause* p : P)
    for (Clause* n : N) {
      const int r = merge(*p, *n, v, lits);
      if (r == 4) continue;
      Clause* c = make_resolvent(lits, std::max(btvar(*p), btvar(*n)), r);
      // An empty resolvent, as from (v) and (-v), counts as falsified too.
      bool falsified = true;
      for (Lit x : lits)
        falsified = falsified && solver_.is_false(x);
      all_false = all_false || falsified;
      add_resolvant(c);
      c->add_ref();
      step->resolvents.push_back(c);
    }
  // The parents become inactive only after all pairs have been merged. They are kept for model
  // extension and for a later reelimination.
  for (Clause* n : N) {
    make_active_clause_inactive(n, true);
    saved_neg_clauses_[v].push_back(n);
  }
  for (Clause* p : P) {
    make_active_clause_inactive(p, true);
    saved_pos_clauses_[v].push_back(p);
  }
  // The references were dropped one by one above, so the lists are just emptied.
  occurences_.lists[pos].clear();
  occurences_.lists[neg].clear();
  elimination_index_[v] = static_cast<int>(elimination_queue_.size()) - 1;
  if (all_false) return false;
  // The engine need not decide v any more; extend_model supplies its value.
  solver_.set_decision_var(v, false);
  return true;
}

// ---------------------------------------------------------------------------
// Satisfied clauses, gathering, pending units

void DpllPreprocessor::mark_satisfied_clauses_as_dropped() {
  const std::vector<Lit>& trail = solver_.trail_;
  // Resumes where the last call stopped, so only newly assigned literals cost time. Clauses
  // containing such a literal are satisfied and leave the active set, except for reasons.
  for (; trail_scanned_ < trail.size(); ++trail_scanned_) {
    const Lit a = trail[trail_scanned_];
    std::vector<Clause*> list;
    // The list is taken out and the entries that stay are put back, so the state changes cannot
    // disturb the walk.
    list.swap(occurences_.lists[a]);
    std::vector<Clause*>& kept = occurences_.lists[a];
    for (Clause* c : list) {
      if (state(*c) != ACTIVE) {
        Clause::release(c);
        continue;
      }
      int level = 0;
      Lit unit = lit_Undef;
      const int r = check_satsified(*c, level, unit);
      const auto lv = static_cast<unsigned long>(level);
      if (r == 3)
        // A reason stays in the formula: once its literal is taken back it
        // must constrain the variables, which elimination then sees.
        kept.push_back(c);
      else if (r == 2)
        make_active_clause_ignored(c, lv, true);
      else
        make_active_clause_dropped(c, true);
    }
    // The negated occurrences have lost a usable literal. Marking the variable lets
    // gather_touched_clauses queue its clauses for another subsumption pass.
    touched_[dpll::var(a)] = true;
  }
}

void DpllPreprocessor::gather_touched_clauses() {
  const int n = solver_.next_var();
  for (int i = 0; i < n; ++i) {
    if (!touched_[i] || elimination_index_[i] != -1) continue;
    for (Lit l : {dpll::mk_lit(i, false), dpll::mk_lit(i, true)})
      for (Clause* c : occurences_.lists[l]) {
        // A clause with several touched variables is met several times; the bit lets it into the
        // queue once. It lies outside the state mask, so state() is not affected, and the last
        // loop clears it.
        if (state(*c) != ACTIVE || (c->preprocessor_word(0) & QUEUED_BIT) != 0) continue;
        add_to_subsumption_queue(*c);
        c->preprocessor_word(0) |= QUEUED_BIT;
      }
    touched_[i] = false;
  }
  for (Clause* c : subsumption_queue_)
    c->preprocessor_word(0) &= ~QUEUED_BIT;
}

// Assigns pending units at level 0 and then rebuilds the levels of the open points. False means
// that a contradiction was found on the way.
bool DpllPreprocessor::add_pending_shortend_clauses() {
  if (pending_units_.empty() && pending_shortend_clauses_.empty()) return true;
  // A unit must be assigned below the open points to outlast them, so their levels are undone
  // first.
  solver_.cancel_until(0);
  for (Clause* c : pending_units_) {
    if (state(*c) != ACTIVE) continue;
    bool satisfied = false;
    int undef = 0;
    for (std::uint32_t i = 0; i < c->size(); ++i) {
      satisfied = satisfied || solver_.is_true((*c)[i]);
      undef += solver_.is_undef((*c)[i]) ? 1 : 0;
    }
    if (satisfied) continue;
    // All literals are false at level 0, so the clause cannot be satisfied under any point.
    if (undef == 0) return false;
    if (undef > 1) continue; // no longer unit: its watches take care of it
    if (!solver_.is_undef((*c)[0])) {
      solver_.detach_clause(*c);
      solver_.order_literals_for_watching(c->lits(), c->size());
      solver_.attach_clause(*c);
    }
    // A one-literal clause is no reason: it may be freed while its literal
    // stays assigned.
    solver_.unchecked_enqueue((*c)[0], c->size() > 1 ? c : nullptr);
  }
  auto conflict = [&] {
    Clause* confl = solver_.propagate();
    if (confl == nullptr) return false;
    Clause::release(confl);
    return true;
  };
  if (conflict()) return false;
  // The points are reopened in their old order, one level each. Propagating after each of them
  // places the implied literals at the lowest level that yields them.
  for (Lit b : solver_.btpoint_lits_) {
    if (!solver_.is_undef(b)) return false;
    solver_.new_decision_level();
    solver_.unchecked_enqueue(b, nullptr);
    if (conflict()) return false;
  }
  release_list(pending_units_);
  // The shortened clauses need no step of their own: they are attached, so the propagation above
  // has already used them.
  release_list(pending_shortend_clauses_);
  return true;
}

// ---------------------------------------------------------------------------
// Cleanup and statistics

void DpllPreprocessor::clean_learnt_clauses(std::vector<Clause*>& learnts) {
  std::size_t removed = 0;
  // Learnt clauses with an lbd of 1 or 2 and those that are reasons stay, even if
  // should_drop_learnt_clause would let them go.
  solver_.filter_clauses(learnts, 0, [&](Clause* c) {
    if (c->lbd() == 1 || c->lbd() == 2 || locked_reason(*c) || !should_drop_learnt_clause(*c))
      return true;
    solver_.remove_clause(*c, true);
    ++removed;
    return false;
  });
  if (solver_.log_on(learnt_log_level_))
    solver_.log(learnt_log_level_) << "We could remove " << removed
                                   << " learnt clauses that now have become obsolete .." << endlog;
}

void DpllPreprocessor::clean_solver_database() {
  solver_.filter_clauses(solver_.clauses_, 0, [&](Clause* c) {
    const std::uint32_t st = state(*c);
    // Clauses without the extra words have no state to examine and stay.
    if (!c->has_preprocessor_words() || st == ACTIVE) return true;
    if (st == DROPPED) Clause::release(c);
    // Inactive, ignored and locked clauses: their list holds the reference.
    return false;
  });
}

void DpllPreprocessor::print_stats(double seconds, bool unsat) {
  if (!solver_.log_on(2)) return;
  auto line = [&]() -> Logger& { return solver_.log(2); };
  line() << "number of calls to the elimination method: " << elimination_calls << endlog;
  line() << "number of eliminated vars: " << eliminated_vars << endlog;
  line() << "subsumption calls: " << subsumption_full_checks + subsumption_half_checks << " ("
         << subsumption_half_checks << " half, " << subsumption_full_checks << " full)" << endlog;
  line() << "number of subsumptions: " << subsumptions << endlog;
  line() << "strengthened clauses: " << strengthened_clauses << endlog;
  line() << "clauses added: " << clauses_added << endlog;
  line() << "clauses removed: " << clauses_removed << endlog;
  line() << "elapsed time: " << std::fixed << std::setprecision(3) << seconds << " s" << endlog;
  // boolean_preprocessing calls this after the cleanup, so the clause count is that of the reduced
  // formula.
  line() << "result: " << solver_.order_heap_.size() << " vars, " << solver_.clauses_.size()
         << " clauses" << endlog;
  if (unsat) line() << "simplification resulted in UNSAT classification" << endlog;
}

} // namespace qrx
