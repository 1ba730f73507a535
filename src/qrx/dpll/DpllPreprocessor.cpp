// The preprocessor's tables, clause states and the bookkeeping through
// which the engine keeps it informed of variables and clauses.
#include "qrx/dpll/DpllPreprocessor.h"

#include "qrx/dpll/DpllSolver.h"

#include <algorithm>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;

namespace {

// Keeps the tables for SAT-level elimination and subsumption in step with the solver's variables
// and clauses. Clauses enter through tell_clause and leave through retract_clause; between these,
// the transition methods change a clause's state and adjust the watches, occurrence counts and
// owning lists as that change requires. Clauses are reference counted: leaving the active set
// lowers the counts at once but only marks the occurrence lists dirty, and a later cleaning gives
// their references back. The per-variable tables grow and shrink at their ends, in step with the
// solver's own variable stack.
std::uint64_t widen(int x) {
  // A negative setting wraps to a huge value, -1 to 2^64 - 1, which no clause size reaches.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
}

} // namespace

DpllPreprocessor::DpllPreprocessor(Configuration::Dpll::Preprocessor* config, DpllSolver& solver)
    : config_(config), solver_(solver), elimination_heap_(ElimLt{&occurence_count_}),
      grow_limit_(widen(config->elimination_grow_limit)),
      clause_size_limit_(widen(config->clause_size_limit)),
      subsumption_size_limit_(widen(config->subsumption_size_limit)) {
  ignored_clauses_.emplace_back();
}

// Each entry of these lists stands for one reference, so a clause found in several lists is
// released once for each.
DpllPreprocessor::~DpllPreprocessor() {
  release_list(subsumption_queue_);
  for (auto& l : occurences_.lists)
    release_list(l);
  for (RewriteStep* s : model_reconstruction_stack_)
    delete s;
  for (auto& l : saved_pos_clauses_)
    release_list(l);
  for (auto& l : saved_neg_clauses_)
    release_list(l);
  for (auto& l : ignored_clauses_)
    release_list(l);
  release_list(pending_units_);
  release_list(pending_shortend_clauses_);
}

void DpllPreprocessor::release_list(std::vector<Clause*>& cs) {
  for (Clause* c : cs)
    Clause::release(c);
  cs.clear();
}

void DpllPreprocessor::remove_with_btvar(std::vector<Clause*>& list, int var) {
  std::size_t j = 0;
  for (Clause* c : list) {
    if (btvar(*c) == var)
      Clause::release(c);
    else
      list[j++] = c;
  }
  list.resize(j);
}

// Entries whose clause is no longer ACTIVE give up their reference here; the rest keep their
// order. A clause without preprocessor words has no state to read and stays.
void DpllPreprocessor::OccurenceLists::clean(Lit l) {
  std::vector<Clause*>& cs = lists[l];
  std::size_t j = 0;
  for (Clause* c : cs) {
    if (c->has_preprocessor_words() && state(*c) != ACTIVE)
      Clause::release(c);
    else
      cs[j++] = c;
  }
  cs.resize(j);
  dirty[l] = 0;
}

void DpllPreprocessor::clean_dirty_occurences() {
  // A queued literal may belong to a variable popped since, or may have been cleaned already; the
  // bound and the flag skip both.
  for (Lit l : occurences_.dirty_lits)
    if (static_cast<std::size_t>(l) < occurences_.dirty.size() && occurences_.dirty[l])
      occurences_.clean(l);
  occurences_.dirty_lits.clear();
}

int DpllPreprocessor::clean_occurences_of(int var) {
  occurences_.clean(dpll::mk_lit(var, true));
  occurences_.clean(dpll::mk_lit(var, false));
  return var;
}

// ---------------------------------------------------------------------------
// Variables

void DpllPreprocessor::new_var() {
  // The solver must have counted the variable already. Literal tables get two entries, one for
  // each sign, and offer comes last because it reads the entries made here.
  const int v = solver_.next_var() - 1;
  frozen_.push_back(false);
  elimination_failed_.push_back(false);
  touched_.push_back(false);
  restore_requested_.push_back(false);
  for (int k = 0; k < 2; ++k) {
    occurences_.lists.emplace_back();
    occurences_.dirty.push_back(0);
    occurence_count_.push_back(0);
  }
  saved_pos_clauses_.emplace_back();
  saved_neg_clauses_.emplace_back();
  elimination_index_.push_back(-1);
  offer(v);
}

void DpllPreprocessor::pop_var() {
  // Runs while the solver still counts the variable, otherwise the index would name the one below
  // it.
  const int v = solver_.next_var() - 1;
  occurence_count_.resize(occurence_count_.size() - 2);
  clean_dirty_occurences();
  for (int k = 0; k < 2; ++k) {
    release_list(occurences_.lists.back());
    occurences_.lists.pop_back();
    occurences_.dirty.pop_back();
  }
  frozen_.pop_back();
  elimination_failed_.pop_back();
  touched_.pop_back();
  restore_requested_.pop_back();
  release_list(saved_neg_clauses_.back());
  saved_neg_clauses_.pop_back();
  release_list(saved_pos_clauses_.back());
  saved_pos_clauses_.pop_back();
  const int idx = elimination_index_.back();
  elimination_index_.pop_back();
  // The queue entry is only marked dead, so the positions that elimination_index_ holds for other
  // variables stay valid.
  if (idx != -1) elimination_queue_[static_cast<std::size_t>(idx)]->live = false;
  if (first_reappeared_ >= v) first_reappeared_ = -1;
  if (last_reappeared_ >= v) last_reappeared_ = -1;
  recent_vars_start_ = v;
}

bool DpllPreprocessor::is_bt_point(int var) const {
  return solver_.btpoint_vars_.count(var) != 0;
}

int DpllPreprocessor::level_of(int var) const {
  return solver_.level_[var];
}

// With open points on variables 4 and 9, a clause tied to 9 gets level 2 and a clause tied to no
// point gets 0. A variable that is not an open point falls back to its assignment level, with
// negative levels raised to 0.
int DpllPreprocessor::btvar_level(const Clause& c) const {
  const int bt = btvar(c);
  if (bt < 0) return 0;
  // The level of an open point is its place among the points, also while
  // its literal is false or not yet asserted again.
  const std::vector<Lit>& points = solver_.btpoint_lits_;
  for (std::size_t i = points.size(); i-- > 0;)
    if (dpll::var(points[i]) == bt) return static_cast<int>(i) + 1;
  return std::max(level_of(bt), 0);
}

// A variable already in the heap is only moved to fit its changed counts. A new one enters only if
// it is unassigned, not frozen, not eliminated and not marked as failed.
void DpllPreprocessor::offer(int var) {
  if (elimination_heap_.in_heap(var)) {
    elimination_heap_.update(var);
    return;
  }
  if (frozen_[var] || elimination_index_[var] != -1 || elimination_failed_[var]) return;
  if ((solver_.assigns_[var] & 2) == 0) return;
  elimination_heap_.insert(var);
}

// Requires an eliminated variable, as its queue position is used for comparison. If variables at
// positions 5, 2 and 3 reappear, first_reappeared_ ends at the one in position 2 and
// last_reappeared_ at the one in position 5.
void DpllPreprocessor::mark_reappeared(int var) {
  const int pos = elimination_index_[var];
  if (first_reappeared_ == -1 || elimination_index_[first_reappeared_] > pos)
    first_reappeared_ = var;
  if (last_reappeared_ == -1 || elimination_index_[last_reappeared_] < pos) last_reappeared_ = var;
}

bool DpllPreprocessor::locked_reason(const Clause& c) const {
  return c.size() >= 1 && solver_.locked(c);
}

// ---------------------------------------------------------------------------
// Clauses from the engine and the bookkeeping of the active set

void DpllPreprocessor::tell_clause(Clause* c) {
  if (c->learnt()) return;
  set_state(*c, ACTIVE);
  add_to_occurence_and_update_following_clause_addition(c);
}

void DpllPreprocessor::retract_clause(Clause* c) {
  // The old state is read before it is overwritten, since it decides whether the counts still
  // include this clause.
  const bool was_active = state(*c) == ACTIVE;
  set_state(*c, DROPPED);
  // A clause already set aside has left the counts before.
  if (was_active) updates_occurence_stats_following_clause_removal(c);
}

// Takes one reference for each literal, plus one if the clause joins the subsumption queue: a
// queued clause of three literals gains four.
void DpllPreprocessor::add_to_occurence_and_update_following_clause_addition(Clause* c) {
  add_to_subsumption_queue(*c);
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    const Lit l = (*c)[i];
    const int v = dpll::var(l);
    c->add_ref();
    occurences_.lists[l].push_back(c);
    occurence_count_[l] += 1;
    touched_[v] = true;
    if (elimination_index_[v] != -1) mark_reappeared(v);
    offer(v);
  }
}

// The caller has to take the clause out of ACTIVE before the dirty lists are cleaned; otherwise
// cleaning would keep its entries and clear the dirty flags.
void DpllPreprocessor::updates_occurence_stats_following_clause_removal(Clause* c) {
  ++clauses_removed;
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    const Lit l = (*c)[i];
    occurence_count_[l] -= 1;
    offer(dpll::var(l));
    occurences_.mark_dirty(l);
    elimination_failed_[dpll::var(l)] = false;
  }
}

void DpllPreprocessor::add_to_subsumption_queue(Clause& c) {
  // A clause_size_limit_ of 0 switches this test off, even if subsumption_size_limit_ is set.
  // Otherwise a clause exactly at the limit already stays out.
  if (clause_size_limit_ != 0 && c.size() >= subsumption_size_limit_) return;
  c.add_ref();
  subsumption_queue_.push_back(&c);
}

// The state must be ACTIVE before this call, because both the unit test and is_pending look at it.
// The clause joins clauses_ without a new reference.
void DpllPreprocessor::add_clause_to_problem(Clause* c) {
  if (c->size() > 0) solver_.order_literals_for_watching(c->lits(), c->size());
  // A one-literal clause is never watched: it waits for the next
  // propagation of pending units unless level 0 already satisfies it.
  const bool unit_clause = c->size() == 1 && state(*c) == ACTIVE &&
                           !(solver_.is_true((*c)[0]) && level_of(dpll::var((*c)[0])) == 0);
  if (unit_clause || is_pending(*c)) {
    // The level of the second literal picks the queue: if it is 0, the clause is filed with the
    // plain units, otherwise with the shortened clauses.
    if (c->size() > 1 && level_of(dpll::var((*c)[1])) != 0)
      push_pending(pending_shortend_clauses_, c);
    else
      push_pending(pending_units_, c);
  }
  ++clauses_added;
  if (c->size() >= 2) solver_.attach_clause(*c);
  solver_.clauses_.push_back(c);
}

// ---------------------------------------------------------------------------
// State transitions

void DpllPreprocessor::make_active_clause_inactive(Clause* c, bool release) {
  // Changing the state first lets any later cleaning of the occurrence lists recognise the clause
  // as gone.
  set_state(*c, INACTIVE);
  if (c->size() >= 2) solver_.detach_clause(*c);
  updates_occurence_stats_following_clause_removal(c);
  if (release) Clause::release(c);
}

void DpllPreprocessor::ensure_ignored_level(std::size_t level) {
  if (ignored_clauses_.size() <= level) ignored_clauses_.resize(level + 1);
}

// The push adds no reference, yet the destructor releases every entry, so the caller must leave
// one reference to the list. The release flag gives up a further one.
void DpllPreprocessor::make_active_clause_ignored(Clause* c, unsigned long level, bool release) {
  set_state(*c, IGNORED);
  if (c->size() >= 2) solver_.detach_clause(*c);
  ensure_ignored_level(level);
  ignored_clauses_[level].push_back(c);
  updates_occurence_stats_following_clause_removal(c);
  if (release) Clause::release(c);
}

// Unlike the ignored case, the clause stays in the watch lists: it is still the reason of an
// assignment, and watches_correct expects LOCKED clauses to be watched.
void DpllPreprocessor::make_active_clause_locked(Clause* c, unsigned long level, bool release) {
  set_state(*c, LOCKED);
  ensure_ignored_level(level);
  ignored_clauses_[level].push_back(c);
  updates_occurence_stats_following_clause_removal(c);
  if (release) Clause::release(c);
}

void DpllPreprocessor::make_active_clause_dropped(Clause* c, bool release) {
  set_state(*c, DROPPED);
  if (c->size() >= 2) solver_.detach_clause(*c);
  updates_occurence_stats_following_clause_removal(c);
  if (release) Clause::release(c);
}

// An inactive clause has already left the watches and the counts, so it only needs filing under
// its level.
void DpllPreprocessor::make_inactive_clause_ignored(Clause* c, unsigned long level) {
  set_state(*c, IGNORED);
  ensure_ignored_level(level);
  ignored_clauses_[level].push_back(c);
}

void DpllPreprocessor::make_inactive_clause_dropped(Clause* c) {
  set_state(*c, DROPPED);
  Clause::release(c);
}

// Returns true when every literal is false, which means a conflict the caller has to handle; an
// empty clause also gives true.
bool DpllPreprocessor::make_inactive_clause_active(Clause* c) {
  set_state(*c, ACTIVE);
  add_clause_to_problem(c);
  add_to_occurence_and_update_following_clause_addition(c);
  for (std::uint32_t i = 0; i < c->size(); ++i)
    if (!solver_.is_false((*c)[i])) return false;
  return true;
}

void DpllPreprocessor::make_ignored_clause_active(Clause* c) {
  set_state(*c, ACTIVE);
  add_clause_to_problem(c);
  add_to_occurence_and_update_following_clause_addition(c);
}

void DpllPreprocessor::make_ignored_clause_dropped(Clause* c) {
  set_state(*c, DROPPED);
  Clause::release(c);
}

// The clause kept its watches while locked, so it goes straight into clauses_;
// add_clause_to_problem would attach it a second time.
void DpllPreprocessor::make_locked_clause_active(Clause* c) {
  set_state(*c, ACTIVE);
  solver_.clauses_.push_back(c);
  add_to_occurence_and_update_following_clause_addition(c);
}

// ---------------------------------------------------------------------------
// Queries

int DpllPreprocessor::check_satsified(const Clause& c, int& level, Lit& unit) const {
  const int l0 = btvar_level(c);
  // One above any level in use, so the first true literal always lowers it.
  level = solver_.decision_level() + 1;
  unit = lit_Undef;
  int unassigned = 0, falses = 0, trues = 0;
  Lit last = lit_Undef;
  bool repeated = false;
  // This scratch array belongs to the solver and must be all zero on entry. Only the first i
  // literals were marked, so clearing stops there, also after an early break.
  std::vector<std::uint8_t>& seen = solver_.seen_;
  std::uint32_t i = 0;
  for (; i < c.size(); ++i) {
    const Lit l = c[i];
    const int v = dpll::var(l);
    if (seen[v]) {
      repeated = true;
      break;
    }
    seen[v] = 1;
    if (solver_.is_undef(l)) {
      ++unassigned;
      last = l;
    } else if (solver_.is_false(l)) {
      ++falses;
    } else {
      ++trues;
      level = std::min(level, level_of(v));
    }
  }
  for (std::uint32_t k = 0; k < i; ++k)
    seen[dpll::var(c[k])] = 0;
  if (repeated) return 4;
  // In a clause of three literals this needs one unassigned and two false; unit then names the
  // literal still to be asserted.
  if (unassigned == 1 && falses + 1 == static_cast<int>(c.size())) unit = last;
  if (trues == 0) return 0;
  if (locked_reason(c)) {
    // Filed no lower than its own point, so that the point's pop sees it.
    level = std::max(level, l0);
    return 3;
  }
  return l0 < level ? 2 : 4;
}

// True once the unit has been asserted: one literal true, all others false. is_pending covers the
// stage before, with the last literal still unassigned.
bool DpllPreprocessor::is_unit(const Clause& c) const {
  int trues = 0;
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    if (solver_.is_true(c[i]))
      ++trues;
    else if (!solver_.is_false(c[i]))
      return false;
  }
  return trues == 1;
}

bool DpllPreprocessor::is_pending(const Clause& c) const {
  if (state(c) != ACTIVE || c.size() == 0) return false;
  int unassigned = 0;
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    if (solver_.is_undef(c[i]))
      ++unassigned;
    else if (!solver_.is_false(c[i]))
      return false;
  }
  return unassigned == 1;
}

bool DpllPreprocessor::is_pending_unit_clause(int var) const {
  for (const Clause* c : pending_units_)
    if (c->size() > 0 && dpll::var((*c)[0]) == var) return true;
  return false;
}

bool DpllPreprocessor::should_drop_learnt_clause(const Clause& c) const {
  // A true literal counts at any level, not just at level 0.
  for (std::uint32_t i = 0; i < c.size(); ++i)
    if (solver_.is_true(c[i]) || has_been_eliminated(dpll::var(c[i]))) return true;
  return false;
}

bool DpllPreprocessor::no_outstanding_units() {
  for (const Clause* c : solver_.clauses_)
    if (is_pending(*c)) {
      if (solver_.log_on(2)) solver_.log(2) << "A-Error: " << *c << " is pending .." << endlog;
      return false;
    }
  return true;
}

bool DpllPreprocessor::watches_correct() {
  auto watched_in = [&](const Clause* c, Lit l) {
    // A watch is filed under the negation of its literal, so the list to search is that of l ^ 1.
    // The two watched literals must be the clause's first two.
    dpll::WatchList& ws = solver_.watches_[l ^ 1];
    for (std::size_t i = 0; i < ws.size(); ++i)
      if (ws[i].clause() == c) return true;
    return false;
  };
  for (const Clause* c : solver_.clauses_) {
    if (c->size() < 2) continue;
    const std::uint32_t st = state(*c);
    if (st != ACTIVE && st != LOCKED) continue;
    if (!watched_in(c, (*c)[0])) {
      if (solver_.log_on(2))
        solver_.log(2) << "A-Error: " << *c << " watches are corrupt .." << endlog;
      return false;
    }
    if (!watched_in(c, (*c)[1])) {
      if (solver_.log_on(2))
        solver_.log(2) << "B-Error: " << *c << " watches are corrupt .." << endlog;
      return false;
    }
  }
  return true;
}

} // namespace qrx
