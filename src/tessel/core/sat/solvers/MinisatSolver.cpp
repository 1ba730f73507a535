// The solve loop follows MiniSat's own (simplification, then restarts of
// Luby length with the learnt-clause limits growing across them) so that
// the search is MiniSat's; it only cuts a restart into slices of
// kPollConflicts conflicts, asking the poll function between them.
#include "tessel/core/sat/solvers/MinisatSolver.h"

#include <cmath>
#include <cstdint>

using Minisat::Lit;
using Minisat::Var;
using Minisat::vec;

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

} // namespace

MinisatSolver::lbool MinisatSolver::userPolarity() const {
  // MiniSat's user polarity is the sign of the decision literal: l_True
  // decides the variable false.
  if (default_polarity == l_True) return l_False;
  if (default_polarity == l_False) return l_True;
  return l_Undef;
}

Var MinisatSolver::newVariable() {
  Var v = newVar(userPolarity(), true);
  setFrozen(v, true);
  return v;
}

void MinisatSolver::addPreferred(Var v) {
  preferred.push(v);
}

void MinisatSolver::clearPreferred() {
  preferred.clear();
}

void MinisatSolver::setDefaultPolarity(lbool value) {
  rnd_pol = false;
  default_polarity = value;
  lbool user = userPolarity();
  for (Var v = 0; v < nVars(); ++v)
    setPolarity(v, user);
}

void MinisatSolver::setRandomPolarity() {
  setDefaultPolarity(l_Undef);
  rnd_pol = true;
}

// Lifts the preferred variables above every other one, the first of the
// list highest, and rebuilds the decision order.
void MinisatSolver::applyPreferred() {
  const int n = preferred.size();
  if (n == 0) return;
  double top = 0;
  for (Var v = 0; v < nVars(); ++v)
    if (activity[v] > top) top = activity[v];
  if (top > 1e90) {
    // MiniSat's own rescaling, so that the lifted values stay finite.
    for (Var v = 0; v < nVars(); ++v)
      activity[v] *= 1e-100;
    var_inc *= 1e-100;
    top *= 1e-100;
  }
  const double base = top > 0 ? top : 1.0;
  // From the back, so that the first occurrence of a duplicate wins.
  for (int i = n - 1; i >= 0; --i)
    activity[preferred[i]] = base * (2.0 + static_cast<double>(n - i) / n);
  rebuildOrderHeap();
}

MinisatSolver::lbool MinisatSolver::searchLoop() {
  model.clear();
  conflict.clear();
  if (!ok) return l_False;
  ++solves;
  max_learnts = nClauses() * learntsize_factor;
  learntsize_adjust_confl = learntsize_adjust_start_confl;
  learntsize_adjust_cnt = static_cast<int>(learntsize_adjust_confl);

  lbool status = l_Undef;
  bool stopped = false;
  for (int restarts = 0; status == l_Undef && !stopped; ++restarts) {
    const double base =
        luby_restart ? luby(restart_inc, restarts) : std::pow(restart_inc, restarts);
    const std::int64_t length = static_cast<std::int64_t>(base * restart_first);
    std::int64_t used = 0;
    while (status == l_Undef && used < length) {
      if (stopRequested()) {
        stopped = true;
        break;
      }
      const std::uint64_t before = conflicts;
      setConfBudget(kPollConflicts);
      status = search(static_cast<int>(length - used));
      used += static_cast<std::int64_t>(conflicts - before);
    }
  }
  budgetOff();

  if (status == l_True) {
    model.growTo(nVars());
    for (Var v = 0; v < nVars(); ++v)
      model[v] = value(v);
  } else if (status == l_False && conflict.size() == 0) {
    ok = false;
  }
  cancelUntil(0);
  return status;
}

MinisatSolver::lbool MinisatSolver::solveInterruptible(const vec<Lit>& assumps) {
  budgetOff();
  assumps.copyTo(assumptions);
  if (stopRequested()) return l_Undef;

  // Assumptions are frozen while the simplifier runs, as MiniSat does.
  vec<Var> extra_frozen;
  lbool result = l_True;
  if (use_simplification) {
    for (int i = 0; i < assumptions.size(); ++i) {
      Var v = Minisat::var(assumptions[i]);
      if (!frozen[v]) {
        setFrozen(v, true);
        extra_frozen.push(v);
      }
    }
    result = lbool(eliminate(false));
  }
  if (result == l_True) {
    applyPreferred();
    result = searchLoop();
  }
  if (result == l_True) extendModel();
  for (int i = 0; i < extra_frozen.size(); ++i)
    setFrozen(extra_frozen[i], false);
  return result;
}
