// The solve loop follows MiniSat's own (restarts of Luby length with the
// learnt-clause limits growing across them) so that the search is
// MiniSat's; it only cuts a restart into slices of kPollConflicts
// conflicts, asking the poll function and lifting the preferred variables
// again between them.
#include "libs/minisat/MinisatSolver.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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
  if constexpr (kSimplifying) this->setFrozen(v, true);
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
      result = lbool(this->eliminate(false));
    }
    if (result == l_True) result = searchLoop();
    if (result == l_True && extend_model) this->extendModel();
    for (int i = 0; i < extra_frozen.size(); ++i)
      this->setFrozen(extra_frozen[i], false);
    return result;
  }
}

template class PreferringSolver<Minisat::SimpSolver>;
template class PreferringSolver<Minisat::Solver>;

} // namespace wardex_minisat
