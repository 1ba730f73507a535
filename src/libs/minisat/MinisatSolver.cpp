// The solve loop follows MiniSat's own (restarts of Luby length with the
// learnt-clause limits growing across them) so that the search is
// MiniSat's; it only cuts a restart into slices of kPollConflicts
// conflicts, asking the poll function and lifting the preferred variables
// again between them.
#include "libs/minisat/MinisatSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

using Minisat::Lit;
using Minisat::Var;
using Minisat::vec;

namespace wardex_minisat {

namespace {

// The x-th element (from 0) of the Luby sequence scaled by powers of y.
double luby(double y, int x) {
  int size = 1;
  int seq = 0;
  while (size < x + 1) {
    ++seq;
    size = 2 * size + 1;
  }
  while (size - 1 != x) {
    size = (size - 1) >> 1;
    --seq;
    x = x % size;
  }
  return std::pow(y, seq);
}

// How far above the most active other variable the preferred ones are
// lifted, so that the bumps of one slice rarely overtake them.
constexpr double kLift = 1024.0;

} // namespace

template <class Base> Minisat::lbool PreferringSolver<Base>::userPolarity() const {
  // MiniSat's user polarity is the sign of the decision literal: l_True
  // decides the variable false.
  if (default_polarity == l_True) return l_False;
  if (default_polarity == l_False) return l_True;
  return l_Undef;
}

template <class Base> Var PreferringSolver<Base>::newVariable() {
  Var v = this->newVar(userPolarity(), true);
  if constexpr (kSimplifying) {
    this->setFrozen(v, true);
    // A frozen variable is never eliminated: out of the elimination heap,
    // its clauses do not reorder the heap as they come, and the
    // simplification does not take it out again one by one. It goes back
    // in if it is unfrozen. (Only when it is alone there: a variable made
    // apart is left where it is.)
    if (this->elim_heap.size() == 1 && this->elim_heap[0] == v) this->elim_heap.clear();
  }
  return v;
}

template <class Base> bool PreferringSolver<Base>::releaseScope(Lit l, int first) {
  if constexpr (kSimplifying) {
    vec<Minisat::CRef>& cs = this->clauses;
    // The plain form removes satisfied clauses itself; so does the
    // simplifying one once its elimination is off. Elimination may also
    // have removed clauses since `first` was taken: nothing is deleted then.
    if (this->use_simplification && this->decisionLevel() == 0 && first >= 0 &&
        first <= cs.size()) {
      int j = first;
      for (int i = first; i < cs.size(); ++i) {
        const Minisat::Clause& c = this->ca[cs[i]];
        bool labelled = false;
        for (int k = 0; k < c.size() && !labelled; ++k)
          labelled = c[k] == l;
        if (!labelled) {
          cs[j++] = cs[i];
          continue;
        }
        deleteReleased(cs[i]);
        ++released_clauses;
      }
      cs.shrink(cs.size() - j);
    }
  }
  return releaseVariable(l);
}

template <class Base> void PreferringSolver<Base>::deleteReleased(Minisat::CRef cr) {
  if constexpr (kSimplifying) {
    Minisat::Clause& c = this->ca[cr];
    const int size = c.size();
    // The simplifier's occurrence counts, as its removeClause keeps them.
    for (int k = 0; k < size; ++k) {
      --this->n_occ[Minisat::toInt(c[k])];
      this->updateElimHeap(Minisat::var(c[k]));
      this->occurs.smudge(Minisat::var(c[k]));
    }
    // Off the two watch lists at once: a lazy detach would have the next
    // propagation read the clause of every watcher in both lists.
    this->detachClause(cr, true);
    if (this->locked(c)) this->vardata[Minisat::var(c[0])].reason = Minisat::CRef_Undef;
    c.mark(1);
    this->ca.free(cr);
    // detachClause took them off the count the simplification schedule reads.
    this->clauses_literals += static_cast<std::uint64_t>(size);
  } else {
    (void)cr;
  }
}

template <class Base> void PreferringSolver<Base>::setDefaultPolarity(lbool value) {
  this->rnd_pol = false;
  default_polarity = value;
  lbool user = userPolarity();
  for (Var v = 0; v < this->nVars(); ++v)
    this->setPolarity(v, user);
}

template <class Base> void PreferringSolver<Base>::setRandomPolarity() {
  setDefaultPolarity(l_Undef);
  this->rnd_pol = true;
}

// Lifts the preferred variables above every other one, the first of the
// list highest, and rebuilds the decision order.
template <class Base> void PreferringSolver<Base>::applyPreferred() {
  // Variables the solver does not have are dropped from the list.
  int kept = 0;
  for (int i = 0; i < preferred.size(); ++i)
    if (preferred[i] >= 0 && preferred[i] < this->nVars()) preferred[kept++] = preferred[i];
  preferred.shrink(preferred.size() - kept);
  const int n = preferred.size();
  if (n == 0) return;
  vec<double>& activity = this->activity;
  is_preferred.growTo(this->nVars(), 0);
  for (int i = 0; i < n; ++i)
    is_preferred[preferred[i]] = 1;
  double top = 0;
  for (Var v = 0; v < this->nVars(); ++v)
    if (!is_preferred[v] && activity[v] > top) top = activity[v];
  if (top * kLift * 2 > 1e90) {
    // MiniSat's own rescaling, so that the lifted values stay finite.
    for (Var v = 0; v < this->nVars(); ++v)
      activity[v] *= 1e-100;
    this->var_inc *= 1e-100;
    top *= 1e-100;
  }
  const double base = (top > 0 ? top : 1.0) * kLift;
  // From the back, so that the first occurrence of a duplicate wins.
  for (int i = n - 1; i >= 0; --i)
    activity[preferred[i]] = base * (1.0 + static_cast<double>(n - i) / n);
  for (int i = 0; i < n; ++i)
    is_preferred[preferred[i]] = 0;
  this->rebuildOrderHeap();
}

template <class Base> Minisat::lbool PreferringSolver<Base>::searchLoop() {
  this->model.clear();
  this->conflict.clear();
  if (!this->ok) return l_False;
  ++this->solves;
  this->max_learnts =
      static_cast<double>(this->nClauses() + released_clauses) * this->learntsize_factor;
  this->learntsize_adjust_confl = this->learntsize_adjust_start_confl;
  this->learntsize_adjust_cnt = static_cast<int>(this->learntsize_adjust_confl);

  lbool status = l_Undef;
  bool stopped = false;
  const std::uint64_t start = this->propagations;
  for (int restarts = 0; status == l_Undef && !stopped; ++restarts) {
    const double base = this->luby_restart ? luby(this->restart_inc, restarts)
                                           : std::pow(this->restart_inc, restarts);
    const std::int64_t length = static_cast<std::int64_t>(base * this->restart_first);
    std::int64_t used = 0;
    while (status == l_Undef && used < length) {
      const std::int64_t left =
          propagation_limit - static_cast<std::int64_t>(this->propagations - start);
      if ((propagation_limit > 0 && left <= 0) || stopRequested()) {
        stopped = true;
        break;
      }
      // Each slice starts at level 0, where the order may be rebuilt.
      applyPreferred();
      const std::uint64_t before = this->conflicts;
      this->setConfBudget(kPollConflicts);
      if (propagation_limit > 0) this->setPropBudget(left);
      status = this->search(static_cast<int>(length - used));
      used += static_cast<std::int64_t>(this->conflicts - before);
    }
  }
  this->budgetOff();

  if (status == l_True) {
    // The assignment as it stands, one byte per variable.
    const int n = this->nVars();
    this->model.growTo(n);
    if (n > 0)
      std::memcpy(&this->model[0], &this->assigns[0], static_cast<std::size_t>(n) * sizeof(lbool));
  } else if (status == l_False && this->conflict.size() == 0) {
    this->ok = false;
  }
  this->cancelUntil(0);
  return status;
}

template <class Base>
Minisat::lbool PreferringSolver<Base>::solveInterruptible(const vec<Lit>& assumps, bool simplify) {
  this->budgetOff();
  assumps.copyTo(this->assumptions);
  if (stopRequested()) return l_Undef;
  if constexpr (!kSimplifying) {
    (void)simplify;
    return searchLoop();
  } else {
    // Assumptions are frozen while the simplifier runs, as MiniSat does.
    vec<Var> extra_frozen;
    lbool result = l_True;
    simplify = simplify && this->use_simplification;
    if (simplify) {
      for (int i = 0; i < this->assumptions.size(); ++i) {
        Var v = Minisat::var(this->assumptions[i]);
        if (!this->frozen[v]) {
          this->setFrozen(v, true);
          extra_frozen.push(v);
        }
      }
      result = lbool(eliminate(false));
    }
    if (result == l_True) result = searchLoop();
    if (result == l_True && extend_model) this->extendModel();
    for (int i = 0; i < extra_frozen.size(); ++i)
      this->setFrozen(extra_frozen[i], false);
    return result;
  }
}

// Why the check may pass over scans: a clause c subsumes or strengthens a
// clause d only if it does so to every clause d is part of. So once c has
// been checked against every clause (its scan met each of them unchanged,
// or changed it: then d lost a variable of c), c can only subsume or
// strengthen clauses made after that scan, as long as c itself was not
// shortened since (its record is then dropped). A candidate past the size
// limit is never checked, so never shortened, and stays past it. The
// clauses made since are the tail of each candidate list (the lists are in
// the order the clauses were made), and there are none when one variable
// of c is in no clause made since. The checks left out all fail, so the
// removals and strengthenings, and their order, are MiniSat's.
template <class Base> bool PreferringSolver<Base>::eliminate(bool turn_off_elim) {
  if constexpr (!kSimplifying) {
    (void)turn_off_elim;
    return this->simplify();
  } else {
    bool frozen = !turn_off_elim && this->use_simplification && !this->use_asymm;
    for (Var v = 0; v < this->nVars() && frozen; ++v)
      frozen = this->frozen[v] || this->isEliminated(v);
    if (frozen) return eliminateFrozen();
    // MiniSat's own check changes clauses these records do not see: they
    // are dropped (a clause made before the next scan then counts as made
    // before it, which it is).
    forgetScans();
    created.clear();
    return Base::eliminate(turn_off_elim);
  }
}

template <class Base> bool PreferringSolver<Base>::eliminateFrozen() {
  if constexpr (kSimplifying) {
    if (!this->simplify()) return false;
    if (this->subsumption_lim != scan_limit) {
      forgetScans();
      scan_limit = this->subsumption_lim;
    }
    // The queue holds the clauses made since the last simplification.
    Minisat::Queue<Minisat::CRef>& queue = this->subsumption_queue;
    for (int i = 0; i < queue.size(); ++i) {
      const Minisat::CRef cr = queue[i];
      if (cr == this->bwdsub_tmpunit || this->ca[cr].mark() != 0) continue;
      const std::uint32_t t = nextTick();
      setRecord(created, cr, t);
      setRecord(scanned, cr, 0);
      stampVariables(this->ca[cr], t, var_made);
    }
    // SimpSolver::eliminate's loop; no variable is eliminated.
    while (this->n_touched > 0 || this->bwdsub_assigns < this->trail.size() ||
           this->elim_heap.size() > 0) {
      this->gatherTouchedClauses();
      if ((this->subsumption_queue.size() > 0 || this->bwdsub_assigns < this->trail.size()) &&
          !subsumeBackward()) {
        this->ok = false;
        break;
      }
      if (this->asynch_interrupt) {
        this->elim_heap.clear();
        break;
      }
      while (!this->elim_heap.empty()) {
        const Var elim = this->elim_heap.removeMin();
        if (this->asynch_interrupt) break;
        if (this->isEliminated(elim) || this->value(elim) != l_Undef) continue;
        this->checkGarbage(this->simp_garbage_frac);
      }
    }
    this->cleanUpClauses();
    this->checkGarbage();
    if (this->verbosity >= 1 && this->elimclauses.size() > 0)
      std::printf("|  Eliminated clauses:     %10.2f Mb                                      |\n",
                  static_cast<double>(this->elimclauses.size() * sizeof(std::uint32_t)) /
                      (1024 * 1024));
    return this->ok;
  } else {
    return this->simplify();
  }
}

template <class Base> bool PreferringSolver<Base>::subsumeBackward() {
  if constexpr (kSimplifying) {
    using Minisat::CRef;
    Minisat::ClauseAllocator& ca = this->ca;
    Minisat::Queue<CRef>& queue = this->subsumption_queue;
    const int limit = this->subsumption_lim;
    while (queue.size() > 0 || this->bwdsub_assigns < this->trail.size()) {
      if (this->asynch_interrupt) {
        queue.clear();
        this->bwdsub_assigns = this->trail.size();
        break;
      }
      // A top-level assignment is checked as a unit clause.
      if (queue.size() == 0 && this->bwdsub_assigns < this->trail.size()) {
        const Lit l = this->trail[this->bwdsub_assigns++];
        ca[this->bwdsub_tmpunit][0] = l;
        ca[this->bwdsub_tmpunit].calcAbstraction();
        queue.insert(this->bwdsub_tmpunit);
      }
      const CRef cr = queue.peek();
      queue.pop();
      Minisat::Clause& c = ca[cr];
      if (c.mark()) continue;

      const bool unit = cr == this->bwdsub_tmpunit;
      const std::uint32_t met = unit ? 0 : record(scanned, cr);
      if (met != 0 && noneMadeSince(c, met)) {
        setRecord(scanned, cr, nextTick());
        continue;
      }
      // The list scanned is the shortest as MiniSat picks it, looked up (so
      // cleaned) before the scan. Which list it is does not change what the
      // scan does: every clause c can subsume or strengthen holds all of c's
      // variables, so it is in each of their lists, and each list is in the
      // order the clauses were made. So a candidate passed over whole needs
      // neither the pick nor the lookup.
      Var best = Minisat::var(c[0]);
      for (int i = 1; i < c.size(); ++i)
        if (this->occurs[Minisat::var(c[i])].size() < this->occurs[best].size())
          best = Minisat::var(c[i]);
      vec<CRef>& candidates = this->occurs.lookup(best);
      int j = met != 0 ? firstMadeAfter(met, candidates) : 0;
      CRef* cs = static_cast<CRef*>(candidates);
      // Candidates shortened by best's literal leave this list once the
      // scan is over, in one pass (one at a time, each removal shifted the
      // rest of the list: quadratic for a unit over a long list).
      left_list.clear();
      bool ok = true;
      for (; j < candidates.size(); ++j) {
        if (c.mark()) break;
        if (ca[cs[j]].mark() || cs[j] == cr || (limit != -1 && ca[cs[j]].size() >= limit)) continue;
        const Lit l = c.subsumes(ca[cs[j]]);
        if (l == Minisat::lit_Undef) {
          this->removeClause(cs[j]);
        } else if (l != Minisat::lit_Error) {
          const CRef d = cs[j];
          if (Minisat::var(l) == best) {
            if (ca[d].size() > 2) left_list.push_back(j);
            ok = strengthenInScannedList(d, ~l);
          } else {
            flushDetached();
            ok = this->strengthenClause(d, ~l);
          }
          if (!ok) break;
          // Shortened: its own scan no longer stands.
          setRecord(scanned, d, 0);
        }
      }
      flushDetached();
      if (!left_list.empty()) {
        int to = left_list.front();
        std::size_t next = 0;
        for (int from = to; from < candidates.size(); ++from) {
          if (next < left_list.size() && left_list[next] == from) {
            ++next;
            continue;
          }
          cs[to++] = cs[from];
        }
        candidates.shrink(candidates.size() - to);
      }
      if (!ok) return false;
      if (!unit && !c.mark()) setRecord(scanned, cr, nextTick());
    }
    return true;
  } else {
    return true;
  }
}

template <class Base>
bool PreferringSolver<Base>::strengthenInScannedList(Minisat::CRef cr, Minisat::Lit l) {
  if constexpr (kSimplifying) {
    // SimpSolver::strengthenClause but for the removal of cr from l's
    // occurrence list, which the caller makes.
    Minisat::Clause& c = this->ca[cr];
    this->subsumption_queue.insert(cr);
    if (c.size() == 2) {
      // It becomes a unit, propagated below: the lists must be whole.
      flushDetached();
      this->removeClause(cr);
      c.strengthen(l);
    } else {
      detachLater(cr);
      c.strengthen(l);
      this->attachClause(cr);
      this->n_occ[Minisat::toInt(l)]--;
      this->updateElimHeap(Minisat::var(l));
    }
    return c.size() == 1 ? this->enqueue(c[0]) && this->propagate() == Minisat::CRef_Undef : true;
  } else {
    (void)cr;
    (void)l;
    return true;
  }
}

template <class Base> void PreferringSolver<Base>::detachLater(Minisat::CRef cr) {
  const Minisat::Clause& c = this->ca[cr];
  detached.emplace_back(Minisat::toInt(~c[0]), cr);
  detached.emplace_back(Minisat::toInt(~c[1]), cr);
  // The literal counts, as the strict detach keeps them.
  if (c.learnt())
    this->learnts_literals -= static_cast<std::uint64_t>(c.size());
  else
    this->clauses_literals -= static_cast<std::uint64_t>(c.size());
}

// Each clause leaves a list once, at its first watcher there: the one it
// had when detached (a watcher attached since sits after it, at the end).
template <class Base> void PreferringSolver<Base>::flushDetached() {
  if (detached.empty()) return;
  std::sort(detached.begin(), detached.end());
  std::vector<Minisat::CRef> leaving; // sorted
  std::vector<char> gone;             // by position in leaving
  for (std::size_t i = 0; i < detached.size();) {
    const int list = detached[i].first;
    leaving.clear();
    for (; i < detached.size() && detached[i].first == list; ++i)
      leaving.push_back(detached[i].second);
    gone.assign(leaving.size(), 0);
    auto& ws = this->watches[Minisat::toLit(list)];
    int to = 0;
    std::size_t left = 0;
    for (int from = 0; from < ws.size(); ++from) {
      if (left < leaving.size()) {
        auto hit = std::lower_bound(leaving.begin(), leaving.end(), ws[from].cref);
        while (hit != leaving.end() && *hit == ws[from].cref && gone[hit - leaving.begin()] != 0)
          ++hit;
        if (hit != leaving.end() && *hit == ws[from].cref) {
          gone[hit - leaving.begin()] = 1; // its later watchers stay
          ++left;
          continue;
        }
      }
      ws[to++] = ws[from];
    }
    ws.shrink(ws.size() - to);
  }
  detached.clear();
}

template <class Base> void PreferringSolver<Base>::forgetScans() {
  scanned.clear();
}

template <class Base> std::uint32_t PreferringSolver<Base>::nextTick() {
  if (tick == std::numeric_limits<std::uint32_t>::max()) {
    // Ticks start afresh: every record is dropped, the lists stay in order.
    std::fill(scanned.begin(), scanned.end(), 0);
    std::fill(created.begin(), created.end(), 0);
    std::fill(var_made.begin(), var_made.end(), 0);
    tick = 0;
  }
  return ++tick;
}

template <class Base>
void PreferringSolver<Base>::stampVariables(const Minisat::Clause& c, std::uint32_t t,
                                            std::vector<std::uint32_t>& by_var) {
  for (int k = 0; k < c.size(); ++k) {
    const auto v = static_cast<std::size_t>(Minisat::var(c[k]));
    if (v >= by_var.size()) by_var.resize(v + 1, 0);
    by_var[v] = t;
  }
}

template <class Base>
void PreferringSolver<Base>::setRecord(std::vector<std::uint32_t>& by_clause, Minisat::CRef cr,
                                       std::uint32_t t) {
  if (cr >= by_clause.size()) {
    if (t == 0) return;
    by_clause.resize(std::max<std::size_t>(this->ca.size(), std::size_t{cr} + 1), 0);
  }
  by_clause[cr] = t;
}

template <class Base>
bool PreferringSolver<Base>::noneMadeSince(const Minisat::Clause& c, std::uint32_t s) const {
  for (int k = 0; k < c.size(); ++k)
    if (record(var_made, static_cast<std::uint32_t>(Minisat::var(c[k]))) < s) return true;
  return false;
}

template <class Base>
int PreferringSolver<Base>::firstMadeAfter(std::uint32_t s,
                                           const vec<Minisat::CRef>& candidates) const {
  int lo = 0;
  int hi = candidates.size();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (record(created, candidates[mid]) > s)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

template <class Base> void PreferringSolver<Base>::garbageCollect() {
  if constexpr (kSimplifying) {
    if (!this->use_simplification || (scanned.empty() && created.empty())) {
      forgetScans();
      created.clear();
      Base::garbageCollect();
      return;
    }
    // SimpSolver::garbageCollect, reading each clause's new place between
    // the two relocations.
    Minisat::ClauseAllocator to(this->ca.size() - this->ca.wasted());
    this->cleanUpClauses();
    to.extra_clause_field = this->ca.extra_clause_field;
    Base::relocAll(to);
    std::vector<std::uint32_t> moved_scanned(scanned.empty() ? 0 : to.size(), 0);
    std::vector<std::uint32_t> moved_created(to.size(), 0);
    for (int i = 0; i < this->clauses.size(); ++i) {
      const Minisat::CRef cr = this->clauses[i];
      const Minisat::Clause& c = this->ca[cr];
      if (!c.reloced() || c.relocation() >= to.size()) continue;
      if (!moved_scanned.empty()) moved_scanned[c.relocation()] = record(scanned, cr);
      moved_created[c.relocation()] = record(created, cr);
    }
    this->Minisat::Solver::relocAll(to);
    if (this->verbosity >= 2)
      std::printf("|  Garbage collection:   %12d bytes => %12d bytes             |\n",
                  this->ca.size() * Minisat::ClauseAllocator::Unit_Size,
                  to.size() * Minisat::ClauseAllocator::Unit_Size);
    to.moveTo(this->ca);
    scanned.swap(moved_scanned);
    created.swap(moved_created);
  } else {
    Base::garbageCollect();
  }
}

template class PreferringSolver<Minisat::SimpSolver>;
template class PreferringSolver<Minisat::Solver>;

} // namespace wardex_minisat
