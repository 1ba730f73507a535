// The RLive engine's side solvers: the one-step solver that finds dead
// states (every successor inside a shoal) and makes shoals of them, and the
// bounded unrolling that finds short paths from a reached state to a fair
// state without running IC3.
#include "tenic3/live/RLive.h"

#include "tenic3/cnf/CnfConv.h"
#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace tenic3 {

// Must run before the other side-solver methods. The shoals are blocked last because block_dead
// substitutes through next_map and both block methods add clauses to solvers that have to be
// rebuilt first.
void RLive::reset_side_solvers(const RLiveData& data, bool initial) {
  IC3Solver::reset(dead_solver, model->aig_mgr, factory, options, false);
  // One step beyond the bound: the fair state found must have a successor
  // outside the shoals that satisfies the constraint, as in the engines.
  const int n = options.rlive_prove_bounded;
  if (n > 0) {
    IC3Solver::reset(bounded_solver, unroller.target(), factory, options, false);
    for (int t = 0; t <= n + 1; ++t) {
      bounded_solver.solver->add_clause(
          {bounded_solver.conv->clausify(unroller.unroll(model->constraint(), t))});
      // State variables and inputs are frozen at each step because prove_bounded assumes them or
      // reads their values after solving, which a variable removed by preprocessing would not
      // allow. Converting them here also gives its later lookups a literal to find.
      for (unsigned long v : model->statevars())
        bounded_solver.solver->set_frozen(
            std::abs(bounded_solver.conv->clausify(unroller.unroll(v, t))), true);
      for (unsigned long v : model->inputs())
        bounded_solver.solver->set_frozen(
            std::abs(bounded_solver.conv->clausify(unroller.unroll(v, t))), true);
    }
  }
  next_map.clear();
  for (unsigned long x : model->statevars()) {
    const unsigned long nx = model->next(x);
    next_map[x] = nx;
    dead_solver.solver->set_frozen(std::abs(dead_solver.conv->clausify(x)), true);
    dead_solver.solver->set_frozen(std::abs(dead_solver.conv->clausify(nx)), true);
  }
  dead_solver.solver->add_clause({dead_solver.conv->clausify(model->trans_relation())});
  if (!initial) {
    block_dead(data.shoals);
    block_bounded(data.shoals);
  }
}

// Replaces each latch in the shoal by its next-state function, so the clause forbids stepping into
// the shoal but not standing in it. For a shoal x & !y with next functions a and b, the clause is
// !(a & !b).
void RLive::block_dead(unsigned long shoal) {
  const unsigned long next = model->aig_mgr->apply_subst(shoal, next_map);
  dead_solver.solver->add_clause({dead_solver.conv->clausify(AigManager::aig_not(next))});
}

void RLive::block_bounded(unsigned long shoal) {
  const int n = options.rlive_prove_bounded;
  for (int t = 0; n > 0 && t <= n + 1; ++t)
    bounded_solver.solver->add_clause(
        {bounded_solver.conv->clausify(AigManager::aig_not(unroller.unroll(shoal, t)))});
}

// Asks for a successor of r outside the shoals. If there is none, r is dead; otherwise that
// successor s gets the same test, and a dead s becomes a shoal before r is tried again. Each round
// excludes at least s, so the loop ends. False means only that some successor can itself step
// outside the shoals. Shoals found before that stay in the vector and remain valid.
bool RLive::prune_dead(const Cube& r, std::vector<unsigned long>& shoals) {
  if (options.rlive_prune_dead == 0) return false;
  ScopedTimer timer(&times[DEAD_PRUNING_TIME]);
  shoals.clear();
  SatSolver& solver = *dead_solver.solver;
  CnfConv& conv = *dead_solver.conv;
  std::vector<SatLit> a;
  for (unsigned long l : r)
    a.push_back(conv.clausify(l));
  for (;;) {
    ++counters[NUM_DEAD_PRUNING_CALLS];
    if (!solver.solve(a)) {
      ++counters[NUM_DEAD_PRUNING_BLOCKED];
      // Relies on the core of the solve that just failed, so no other query may come in between.
      if (options.rlive_prune_dead > 1) generalize_dead(r, a, shoals);
      return true;
    }
    // The successor is read from the next-state literals and rewritten over the current latches.
    // All values must be taken before the next solve replaces the model.
    Cube s;
    std::vector<SatLit> sa;
    for (unsigned long x : model->statevars()) {
      const bool low = solver.get_model_value(conv.lookup(next_map.at(x))) == SAT_FALSE;
      const SatLit l = conv.lookup(x);
      s.push_back(low ? AigManager::aig_not(x) : x);
      sa.push_back(low ? -l : l);
    }
    if (solver.solve(sa)) return false;
    generalize_dead(s, sa, shoals);
  }
}

// The last solve must have failed under exactly these assumptions, with assumptions[k] standing
// for cube[k]. The core holds negated assumptions. A literal outside it was not needed for the
// failure, so the shorter cube still has no successor outside the shoals.
unsigned long RLive::generalize_dead(Cube cube, std::vector<SatLit> assumptions,
                                     std::vector<unsigned long>& shoals) {
  SatSolver& solver = *dead_solver.solver;
  CnfConv& conv = *dead_solver.conv;
  std::unordered_set<SatLit, Hasher> core;
  for (;;) {
    core.clear();
    solver.get_unsat_core(core);
    Cube kept;
    for (std::size_t k = 0; k < cube.size(); ++k)
      if (core.count(-assumptions[k])) kept.push_back(cube[k]);
    const bool dropped = kept.size() < cube.size();
    cube.swap(kept);
    if (!dropped || options.rlive_prune_dead <= 2) break;
    // Another core from a random order of the kept literals.
    const std::size_t n = cube.size();
    // A Fisher-Yates shuffle: with n = 3 the draws are taken modulo 3, 2 and 1, so j stays within
    // k..n-1 and the divisor is never zero.
    for (std::size_t k = 0; k < n; ++k) {
      generator_state = generator_state * 25214903917ULL + 11ULL;
      const std::uint32_t draw = static_cast<std::uint32_t>(generator_state) >> 16;
      const std::size_t j = k + draw % static_cast<std::uint32_t>(n - k);
      std::swap(cube[k], cube[j]);
      generator_state &= ~(1ULL << 49);
    }
    assumptions.clear();
    for (unsigned long l : cube)
      assumptions.push_back(conv.lookup(l));
    // The result needs no check: the kept literals contain a whole core, so the query fails again
    // and leaves a fresh core.
    solver.solve(assumptions);
  }
  // Sorting undoes the shuffle, so the same set of literals is conjoined in the same order.
  std::sort(cube.begin(), cube.end(), aig_lt);
  AigManager& m = *model->aig_mgr;
  unsigned long g = m.aig_true();
  for (unsigned long l : cube)
    g = m.aig_and(g, l);
  shoals.push_back(g);
  if (verbosity >= 3)
    options.logger().out() << "rlive - dead pruning shoal: " << m.aig2str(g) << std::endl;
  // Only the dead solver learns the shoal here; the bounded solver needs its own block_bounded
  // call.
  block_dead(g);
  return g;
}

// Tries the lengths in rising order, so the first hit is a shortest path under the clauses
// present. Steps 0 to n + 1 are constrained whatever k is: with n = 3, a fair state at step 1
// still needs steps 2 to 4 outside the shoals. A false result therefore does not prove that no
// fair state is reachable.
bool RLive::prove_bounded(const RLiveData& data, Trace& out) {
  ScopedTimer timer(&times[PROVE_BOUNDED_TIME]);
  const int n = options.rlive_prove_bounded;
  SatSolver& solver = *bounded_solver.solver;
  CnfConv& conv = *bounded_solver.conv;
  std::vector<SatLit> a;
  for (unsigned long l : data.reached)
    a.push_back(conv.lookup(unroller.unroll(l, 0)));
  const unsigned long fair = AigManager::aig_not(model->properties()[prop].formula);
  for (int k = 1; k <= n; ++k) {
    a.push_back(conv.clausify(unroller.unroll(fair, k)));
    const bool found = solver.solve(a);
    // The fair state is assumed for this length only; the literals of the reached state stay for
    // the next one.
    a.pop_back();
    if (!found) continue;
    ++counters[NUM_PROVE_BOUNDED];
    out.clear();
    auto value = [&](unsigned long v, int t) {
      return solver.get_model_value(conv.lookup(unroller.unroll(v, t))) == SAT_FALSE
                 ? AigManager::aig_not(v)
                 : v;
    };
    for (int t = 1; t <= k; ++t) {
      out.emplace_back();
      for (unsigned long v : model->statevars())
        out.back().push_back(value(v, t));
      // The last step gets no inputs, since the path ends in that state. For k = 2, out[0] holds
      // state and inputs of step 1 and out[1] only the state of step 2.
      if (t < k)
        for (unsigned long v : model->inputs())
          out.back().push_back(value(v, t));
    }
    return true;
  }
  return false;
}

} // namespace tenic3
