// What the preprocessor keeps of its eliminations and how it undoes them:
// model extension over eliminated variables, the bookkeeping of backtrack
// points, and the reelimination or restoration of eliminated variables
// that reappear in new clauses.
#include "qrx/dpll/DpllPreprocessor.h"

#include "qrx/dpll/DpllSolver.h"

#include <algorithm>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;

// ---------------------------------------------------------------------------
// Model extension

DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep() {
  // The step owns one reference per resolvent and returns it here. The saved clauses belong to the
  // preprocessor's per-variable lists and are left alone.
  for (Clause* c : resolvents)
    Clause::release(c);
}

namespace {

// Tells whether the model satisfies the clause. An empty clause gives false.
bool true_in_model(const DpllSolver& s, const dpll::Clause& c) {
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    const lbool m = s.get_model_value(dpll::var(c[i]));
    // A value with bit 1 set is undefined and satisfies neither literal of its variable. The xor
    // with the sign bit turns the variable's value into that of the literal, so a negative literal
    // is true when its variable is false.
    if ((m & 2) == 0 && (m ^ static_cast<lbool>(c[i] & 1)) == l_True) return true;
  }
  return false;
}

} // namespace

// Gives the eliminated variable a value that satisfies the clauses saved for both signs. If some
// clause of the scanned sign is not yet true, the variable must make it true. The clauses of the
// other sign then hold without it, because the resolvents hold in the model.
void DpllPreprocessor::VariableEliminationStep::extend_model_based_on_this_rewrite() {
  const std::vector<Clause*>& P = owner.saved_pos_clauses_[var];
  const std::vector<Clause*>& N = owner.saved_neg_clauses_[var];
  // The shorter list is scanned, the positive one on a tie. With 3 positive clauses and 1 negative
  // clause only the negative one is tested: if it is unsatisfied the variable becomes false,
  // otherwise true, which satisfies all 3 positive ones.
  const bool negative = N.size() < P.size();
  const std::vector<Clause*>& S = negative ? N : P;
  for (const Clause* c : S) {
    const bool sat = true_in_model(owner.solver_, *c);
    if (owner.solver_.log_on(3))
      owner.solver_.log(3) << "Checking: " << *c << " satisfied:" << (sat ? 1 : 0) << " .."
                           << endlog;
    if (!sat) {
      owner.extend_model_with_assignment(dpll::mk_lit(var, negative));
      return;
    }
  }
  // The scanned sign needs no help, so the variable takes the value that satisfies the other sign.
  // With both lists empty it becomes false.
  owner.extend_model_with_assignment(dpll::mk_lit(var, !negative));
}

bool DpllPreprocessor::VariableEliminationStep::resolvants_satisfied() const {
  for (const Clause* c : resolvents) {
    if (true_in_model(owner.solver_, *c)) continue;
    if (owner.solver_.log_on(2)) {
      owner.solver_.log(2) << "Error: Resolvant " << *c << " was not satisfied by original model .."
                           << endlog;
      owner.solver_.log(2) << "Showing status:" << endlog;
      const std::uint32_t st = state(*c);
      // Locked and dropped resolvents are logged with an empty letter.
      const char* letter = st == ACTIVE ? "A" : st == INACTIVE ? "I" : st == IGNORED ? "T" : "";
      owner.solver_.log(2) << letter << endlog;
    }
    return false;
  }
  return true;
}

// The answer means something only after this step has extended the model, since a saved clause may
// depend on the literal of var alone.
bool DpllPreprocessor::VariableEliminationStep::saved_clause_satisfied() const {
  for (const auto* list : {&owner.saved_pos_clauses_[var], &owner.saved_neg_clauses_[var]})
    for (const Clause* c : *list)
      if (!true_in_model(owner.solver_, *c)) {
        if (owner.solver_.log_on(2))
          owner.solver_.log(2) << "Error: " << *c << " is not satisfied !!" << endlog;
        return false;
      }
  return true;
}

void DpllPreprocessor::extend_model() {
  // The walk runs from the newest step to the oldest. A clause saved for an early elimination can
  // mention a variable eliminated later, whose value must then be known already: if x went before
  // y, y is set first and x after it. Dead steps are skipped because their variable is back in the
  // formula.
  for (std::size_t i = model_reconstruction_stack_.size(); i-- > 0;)
    if (model_reconstruction_stack_[i]->live)
      model_reconstruction_stack_[i]->extend_model_based_on_this_rewrite();
}

void DpllPreprocessor::extend_model_with_assignment(Lit l) {
  solver_.model_[static_cast<std::size_t>(dpll::var(l))] = dpll::sign(l) ? l_False : l_True;
}

// ---------------------------------------------------------------------------
// Backtrack points

void DpllPreprocessor::push_backtrack_point() {
  ignored_clauses_.emplace_back();
}

void DpllPreprocessor::flush_pending_shortend_clauses(int var) {
  remove_with_btvar(pending_shortend_clauses_, var);
  remove_with_btvar(pending_units_, var);
}

void DpllPreprocessor::flush_subsumption_queue_of_clauses_to_be_deleted(int var) {
  remove_with_btvar(subsumption_queue_, var);
}

// Sweeps the whole table, as a clause of the popped point may be listed under any literal. Entries
// whose clause left the active set go in the same pass, and the survivors are moved forward in
// place.
void DpllPreprocessor::flush_occurence_and_remove_references_containing(int var) {
  for (std::vector<Clause*>& list : occurences_.lists) {
    std::size_t j = 0;
    for (Clause* c : list) {
      if (state(*c) != ACTIVE || btvar(*c) == var)
        Clause::release(c);
      else
        list[j++] = c;
    }
    list.resize(j);
  }
  // After the full sweep no list holds a clause outside the active set, so no literal is left
  // dirty.
  std::fill(occurences_.dirty.begin(), occurences_.dirty.end(), 0);
  occurences_.dirty_lits.clear();
}

void DpllPreprocessor::delete_resolvents_containing(int var) {
  // The kind is tested before the cast because the stack holds steps through their base class; 2
  // is the kind of a variable elimination.
  for (RewriteStep* s : model_reconstruction_stack_)
    if (s->get_kind() == 2)
      remove_with_btvar(static_cast<VariableEliminationStep*>(s)->resolvents, var);
}

void DpllPreprocessor::delete_saved_clauses_containing(int var) {
  for (auto& list : saved_neg_clauses_)
    remove_with_btvar(list, var);
  for (auto& list : saved_pos_clauses_)
    remove_with_btvar(list, var);
}

// Sorts the clauses set aside under the popped point. Those added under that point are released,
// and the others are checked against the current assignment and become active again, move to the
// list below, or are dropped.
void DpllPreprocessor::update_ignored_clauses_following_a_pop(int var) {
  // The bottom list has none below it to receive its clauses, so it stays.
  if (ignored_clauses_.size() < 2) return;
  std::vector<Clause*> popped;
  // The entries are swapped out first, so the last list can be removed and its predecessor filled
  // while they are walked.
  popped.swap(ignored_clauses_.back());
  ignored_clauses_.pop_back();
  std::vector<Clause*>& below = ignored_clauses_.back();
  for (Clause* c : popped) {
    const std::uint32_t st = state(*c);
    if (btvar(*c) == var) {
      // A locked clause may still be watched and must leave the watch lists before its reference
      // goes. One-literal clauses have no watches.
      if (st == LOCKED && c->size() >= 2) solver_.detach_clause(*c);
      Clause::release(c);
      continue;
    }
    int level = 0;
    Lit unit = lit_Undef;
    const int r = check_satsified(*c, level, unit);
    // An ignored clause that is no longer satisfied constrains the formula again. Satisfied at a
    // remaining level, it waits for the next pop; otherwise it is droppable and goes for good.
    if (st == IGNORED) {
      if (r == 0)
        make_ignored_clause_active(c);
      else if (r == 2 || r == 3)
        below.push_back(c);
      else
        make_ignored_clause_dropped(c);
      continue;
    }
    // A locked clause that is still satisfied keeps its state and just moves down one list.
    if (r != 0) {
      below.push_back(c);
    } else if (unit != lit_Undef) {
      // The implied literal goes first, as in every reason.
      if (c->size() >= 2 && (*c)[0] != unit) {
        // Reordering changes which literals are watched, so the clause is detached before and
        // attached again after it.
        solver_.detach_clause(*c);
        solver_.order_literals_for_watching(c->lits(), c->size());
        solver_.attach_clause(*c);
      }
      // The clause implies its last open literal again and so remains a locked reason, kept in the
      // list below. A one-literal clause is enqueued without a reason.
      solver_.unchecked_enqueue(unit, c->size() >= 2 ? c : nullptr);
      below.push_back(c);
    } else {
      make_locked_clause_active(c);
    }
  }
}

void DpllPreprocessor::pop_backtrack_point() {
  // The engine must still have the point on btpoint_lits_ at this moment, since its variable
  // selects what the calls below remove.
  const int b = dpll::var(solver_.btpoint_lits_.back());
  flush_pending_shortend_clauses(b);
  flush_subsumption_queue_of_clauses_to_be_deleted(b);
  flush_occurence_and_remove_references_containing(b);
  delete_resolvents_containing(b);
  delete_saved_clauses_containing(b);
  update_ignored_clauses_following_a_pop(b);
  // Trail positions may now hold other literals, and clauses may have become active again, so
  // mark_satisfied_clauses_as_dropped has to start from the beginning.
  trail_scanned_ = 0;
}

// Closes the gaps left by dead steps and renumbers the rest, because elimination_index_ must equal
// the position in the queue. With steps x, y, z and y dead, the index of z goes from 2 to 1.
// Nothing is deleted here.
void DpllPreprocessor::flush_elimination_queue() {
  std::size_t j = 0;
  for (VariableEliminationStep* s : elimination_queue_) {
    if (!s->live) continue;
    elimination_index_[s->var] = static_cast<int>(j);
    elimination_queue_[j++] = s;
  }
  elimination_queue_.resize(j);
}

void DpllPreprocessor::flush_model_reconstruction_stack() {
  // Both containers point to the same steps. The queue has to let go of the dead ones before the
  // loop below deletes them, or it would read freed memory.
  flush_elimination_queue();
  std::size_t j = 0;
  for (RewriteStep* s : model_reconstruction_stack_) {
    if (s->live)
      model_reconstruction_stack_[j++] = s;
    else
      delete s;
  }
  model_reconstruction_stack_.resize(j);
}

// ---------------------------------------------------------------------------
// Reelimination

void DpllPreprocessor::request_restore(int var) {
  // Freezing comes first and applies even to a variable that is not eliminated, so that
  // boolean_preprocessing_loop will not pick it.
  frozen_[var] = true;
  if (elimination_index_[var] == -1) return;
  restore_requested_[var] = true;
  mark_reappeared(var);
}

// Walks the eliminations from the first reappeared variable to the last and lets reeliminate
// repeat or undo them. The result is false when the formula is found unsatisfiable under the open
// points.
bool DpllPreprocessor::perform_reelimination() {
  if (first_reappeared_ == -1) return true;
  bool unsat = false;
  // Waiting units are assigned first, because an assigned variable has to be restored rather than
  // eliminated again.
  if (!solver_.pending_clauses_.empty() && !solver_.add_pending_units()) unsat = true;
  reeliminated = not_reeliminated = not_reappeared = reelimination_calls = 0;
  const auto start = static_cast<std::size_t>(elimination_index_[first_reappeared_]);
  if (solver_.log_on(2)) solver_.log(2) << "starting an elimination at step " << start << endlog;
  std::size_t pos = start;
  for (; pos < elimination_queue_.size(); ++pos) {
    VariableEliminationStep& step = *elimination_queue_[pos];
    if (!step.live) continue;
    const int v = step.var;
    // A variable is brought back when it has a value, when a pending unit is about to give it one,
    // when reelimination is switched off, or when a restore was requested.
    const bool restore = (solver_.assigns_[v] & 2) == 0 || is_pending_unit_clause(v) ||
                         !config_->try_reelimination || restore_requested_[v];
    reeliminate(step, restore, unsat);
    // The bound is read anew after each step, so a change to it during the walk takes effect.
    if (v == last_reappeared_) break;
  }
  if (solver_.log_on(2)) {
    solver_.log(2) << "stopped @ elimination step " << pos << " / " << elimination_queue_.size()
                   << endlog;
    solver_.log(2) << "rewrite trail size: " << model_reconstruction_stack_.size() << endlog;
    solver_.log(2) << "reliminate calls made: " << reelimination_calls << endlog;
    solver_.log(2) << "did not reappear: " << not_reappeared << endlog;
    solver_.log(2) << "reeliminated: " << reeliminated << endlog;
    solver_.log(2) << "not_reeliminated: " << not_reeliminated << endlog;
    solver_.log(2) << "UNSAT: " << (unsat ? 1 : 0) << endlog;
  }
  first_reappeared_ = last_reappeared_ = -1;
  // The pending clauses are worked off even if unsat is already set, since that call stands first
  // in the condition.
  if (!add_pending_shortend_clauses() || unsat) return false;
  if (Clause* confl = solver_.propagate()) {
    Clause::release(confl);
    return false;
  }
  return backward_subsumption_check();
}

// Returns true if the variable stays eliminated and false if it was restored. Unsatisfiability is
// reported separately through unsat, which is only ever raised.
bool DpllPreprocessor::reeliminate(VariableEliminationStep& step, bool restore, bool& unsat) {
  const int v = step.var;
  const Lit pos = dpll::mk_lit(v, false), neg = dpll::mk_lit(v, true);
  // No active clause mentions the variable, so its elimination stands unchanged.
  if (!restore && occurence_count_[pos] == 0 && occurence_count_[neg] == 0) {
    ++not_reappeared;
    return true;
  }
  ++reelimination_calls;
  clean_occurences_of(v);
  // Copies keep the walks independent of what the state changes below do to the occurrence lists.
  const std::vector<Clause*> P = occurences_.lists[pos];
  const std::vector<Clause*> N = occurences_.lists[neg];
  std::vector<Clause*>& SP = saved_pos_clauses_[v];
  std::vector<Clause*>& SN = saved_neg_clauses_[v];
  // The pairs to resolve: new positive with new negative occurrences, and
  // each new occurrence with the saved clauses of the other sign.
  const std::pair<const std::vector<Clause*>*, const std::vector<Clause*>*> pairs[] = {
      {&P, &N}, {&SN, &P}, {&SP, &N}};
  if (!restore) {
    // The old resolvents count too, and the limit covers old and new clauses of the variable. With
    // 3 resolvents, 2 saved clauses per sign, 1 new positive clause and a grow limit of 0, the
    // limit is 5; the new clause meets 2 saved negative ones, k reaches at most 5, and the
    // elimination is repeated.
    std::uint64_t k = step.resolvents.size();
    const std::uint64_t limit = grow_limit_ + P.size() + SP.size() + SN.size() + N.size();
    for (const auto& [outer, inner] : pairs) {
      for (Clause* a : *outer)
        for (Clause* b : *inner) {
          unsigned long size = 0;
          if (!test_merge(*a, *b, v, size)) continue;
          ++k;
          if (k > limit || (clause_size_limit_ != 0 && size > clause_size_limit_)) restore = true;
          if (restore) break;
        }
      if (restore) break;
    }
  }
  if (!restore) {
    std::vector<Lit> lits;
    for (const auto& [outer, inner] : pairs)
      for (Clause* a : *outer)
        for (Clause* b : *inner) {
          const int r = merge(*a, *b, v, lits);
          if (r == 4) continue;
          // A resolvent depends on both parents, so it takes the larger backtrack variable and
          // goes with that point: parents with -1 and 12 give 12. The merge results 0 and 2 equal
          // the ACTIVE and IGNORED states.
          Clause* c = make_resolvent(lits, std::max(btvar(*a), btvar(*b)), r);
          // False under the base levels: unsatisfiable under the points.
          bool falsified = true;
          for (Lit x : lits)
            falsified = falsified && solver_.is_false(x);
          unsat = unsat || falsified;
          add_resolvant(c);
          // This reference is the step's own, apart from the one that went into the problem or
          // ignored list.
          c->add_ref();
          step.resolvents.push_back(c);
        }
    ++reeliminated;
    for (Clause* p : P) {
      // The occurrence entry's reference is dropped here. The saved list takes over the one of the
      // problem list, which clean_solver_database later forgets without releasing.
      make_active_clause_inactive(p, true);
      SP.push_back(p);
    }
    for (Clause* n : N) {
      make_active_clause_inactive(n, true);
      SN.push_back(n);
    }
    if (!solver_.pending_clauses_.empty() && !solver_.add_pending_units()) unsat = true;
    occurences_.lists[pos].clear();
    occurences_.lists[neg].clear();
    return true;
  }
  // Reset before the clauses return, so that has_been_eliminated is already false for v when they
  // become active.
  elimination_index_[v] = -1;
  restore_requested_[v] = false;
  // The call stands before the `||` so that the clauses return even if unsat is already set.
  unsat = return_saved_clauses(v) || unsat;
  // The step is only marked, because the callers are still walking the queue; the flush methods
  // take it out.
  step.live = false;
  // The variable is decided again, as it was before its elimination.
  if (step.was_decision) solver_.set_decision_var(v, true);
  // The resolvents stay in the formula: strengthened, they may no longer
  // follow from the returned clauses alone, and clauses they subsumed are
  // gone.
  release_list(step.resolvents);
  // Keeps the next run from eliminating the variable straight away. strenghten_clause clears the
  // mark when an occurrence disappears.
  elimination_failed_[v] = true;
  if (elimination_heap_.in_heap(v))
    elimination_heap_.update(v);
  else
    elimination_heap_.insert(v);
  ++not_reeliminated;
  return false;
}

// Empties both saved lists of a variable by the current assignment: unsatisfied clauses become
// active, droppable ones go, and the rest are ignored at the level that satisfies them. True means
// that a returned clause was reported as falsified.
bool DpllPreprocessor::return_saved_clauses(int var) {
  bool falsified = false;
  for (std::vector<Clause*>* list : {&saved_neg_clauses_[var], &saved_pos_clauses_[var]}) {
    for (Clause* c : *list) {
      int level = 0;
      Lit unit = lit_Undef;
      const int r = check_satsified(*c, level, unit);
      if (r == 0)
        falsified = make_inactive_clause_active(c) || falsified;
      else if (r == 4)
        make_inactive_clause_dropped(c);
      else
        make_inactive_clause_ignored(c, static_cast<unsigned long>(level));
    }
    // The entries are not released here; their references are left to the transitions above.
    list->clear();
  }
  return falsified;
}

// Brings back the eliminated variables of the clause. Unlike perform_reelimination it walks to the
// end of the queue, so later eliminations can take in the clauses returned by earlier ones.
void DpllPreprocessor::refine_formula_on_conflict(Clause* c) {
  for (std::uint32_t i = 0; i < c->size(); ++i)
    if (has_been_eliminated(dpll::var((*c)[i]))) {
      restore_requested_[dpll::var((*c)[i])] = true;
      mark_reappeared(dpll::var((*c)[i]));
    }
  if (first_reappeared_ == -1) return;
  bool unsat = false;
  const auto start = static_cast<std::size_t>(elimination_index_[first_reappeared_]);
  for (std::size_t pos = start; pos < elimination_queue_.size(); ++pos) {
    VariableEliminationStep& step = *elimination_queue_[pos];
    if (step.live) reeliminate(step, restore_requested_[step.var], unsat);
  }
  first_reappeared_ = last_reappeared_ = -1;
  flush_elimination_queue();
}

} // namespace qrx
