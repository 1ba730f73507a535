/*
 * Poses two queries per bound k on one incremental solver: a base query that assumes the initial
 * states and the negated property at step k, and a step query that assumes the initial-state
 * literal negated instead. A satisfiable base query refutes the property; a step query without a
 * loop-free path proves it. Otherwise the property at step k and the transition become permanent
 * clauses and the unrolling advances. The distinct-state constraints come from the solver's latest
 * model and stay in the solver for later bounds, so the order of solving, reading the model and
 * adding clauses matters.
 */
#include "tenic3/kind/KInduction.h"

#include "tenic3/model/COIManager.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <memory>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/unroll/BmcCnfUnroll.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

KInduction::KInduction(const Options& options, Model* model, std::uint64_t prop_index)
    : options_(options), model_(model), prop_index_(prop_index), factory_(nullptr),
      bound_callback_(nullptr), verbosity_(options.verbosity), max_depth_(options.maxdepth),
      reached_depth_(0), num_simple_path_constraints_(0), prove_time_(0), clausify_time_(0),
      base_time_(0), step_time_(0), preprocess_time_(0) {}

Verdict KInduction::prove() {
  if (model_->properties().at(prop_index_).kind != Property::SAFETY) return Verdict::UNDECIDED;
  ScopedTimer prove_timer(&prove_time_);
  factory_ = options_.sat_factory();
  if (!factory_) throw Prover::error("unknown solver `" + options_.sat_solver + "'");
  std::unique_ptr<SatSolver> solver(factory_->new_satsolver(false));
  if (!solver) throw Prover::error("solver " + options_.sat_solver + " made no solver");
  BmcCnfUnroll unroll(model_, solver.get(), options_.bmc_incr_unroll, options_.cnf_algo);
  trace_.clear();
  const bool pre = options_.sat_preproc && options_.bmc_incr_unroll;
  SatLit a;
  {
    ScopedTimer timer(&clausify_time_);
    a = unroll.get_init();
    // This literal is assumed at each bound, so preprocessing must not eliminate its variable.
    solver->set_frozen(std::abs(a), true);
  }
  const int prop = static_cast<int>(prop_index_);
  find_path_latches(model_->prop_formula(prop));
  reached_depth_ = 0;
  Verdict result = Verdict::UNDECIDED;
  for (int k = 0; result == Verdict::UNDECIDED && !(max_depth_ > 0 && k > max_depth_); ++k) {
    reached_depth_ = static_cast<std::uint64_t>(k);
    if (verbosity_ > 0) options_.logger().out() << "checking bound " << k << std::endl;
    SatLit p;
    {
      ScopedTimer timer(&clausify_time_);
      p = unroll.get_prop(prop);
    }
    bool base_sat;
    {
      ScopedTimer timer(&base_time_);
      base_sat = solver->solve({a, -p});
    }
    if (base_sat) {
      result = Verdict::VIOLATED;
      break;
    }
    if (bound_callback_) bound_callback_->on_bound(static_cast<unsigned>(k));
    // The step case: initial states switched off.
    if (no_loop_free_path(*solver, unroll, k, {-a, -p})) {
      result = Verdict::HOLDS;
      break;
    }
    // From here on p holds at step k in both queries. The base query loses nothing, since it has
    // just shown that no initial path violates p at k, and the step query needs it as its
    // induction hypothesis.
    solver->add_clause({p});
    if (SatLit t = unroll.get_trans()) solver->add_clause({t});
    // The inputs of finished steps stay frozen: once eliminated by
    // preprocessing, their values in later models no longer replay.
    unroll.next();
    if (pre) {
      ScopedTimer timer(&preprocess_time_);
      solver->preprocess();
    }
  }
  // The loop was left right after the satisfiable base query, so the solver's model is still that
  // of the counterexample.
  if (result == Verdict::VIOLATED) extract_trace(*solver, unroll);
  return result;
}

// The latches of the property's sequential cone (the constraint's
// included): the others can neither change the property nor the cone's
// steps, so states are told apart by these alone, and paths through
// latches outside the cone are not counted as new ones.
void KInduction::find_path_latches(unsigned long property) {
  path_latches_ = COIManager(model_).cone_latches({property});
}

bool KInduction::no_loop_free_path(SatSolver& solver, BmcCnfUnroll& unroll, int k,
                                   const std::vector<SatLit>& assumptions) {
  for (;;) {
    bool sat;
    {
      ScopedTimer timer(&step_time_);
      sat = solver.solve(assumptions);
    }
    if (!sat) return true;
    // At k = 0 there is only one state and nothing to compare. If no pair was equal, the model is
    // a real loop-free path and the step case fails at this k.
    if (k == 0 || !add_simple_path_constraints(solver, unroll, k)) return false;
  }
}

bool KInduction::add_simple_path_constraints(SatSolver& solver, BmcCnfUnroll& unroll, int k) {
  // Both timers run, so this time is counted as step time and as clausify time.
  ScopedTimer step_timer(&step_time_);
  ScopedTimer timer(&clausify_time_);
  const std::vector<unsigned long>& latches = path_latches_;
  // Whether some latch has a value at both steps and the values differ.
  auto told_apart = [&](int i, int j) {
    for (unsigned long l : latches) {
      SatLit x = unroll.lit(l, i, false), y = unroll.lit(l, j, false);
      if (x == 0 || y == 0) continue;
      SatValue vx = solver.get_model_value(x), vy = solver.get_model_value(y);
      if (vx != SAT_UNDEF && vy != SAT_UNDEF && vx != vy) return true;
    }
    return false;
  };
  // Pairs are collected before clauses are added, since a solver need not keep its model
  // afterwards. For k = 2 the candidates are (0,1), (0,2) and (1,2).
  std::vector<std::pair<int, int>> equal;
  for (int i = 0; i < k; ++i)
    for (int j = i + 1; j <= k; ++j)
      if (!told_apart(i, j)) equal.emplace_back(i, j);
  for (const auto& [i, j] : equal) {
    std::vector<SatLit> differ;
    bool always_differ = false;
    for (unsigned long l : latches) {
      SatLit x = unroll.lit(l, i, true), y = unroll.lit(l, j, true);
      if (x == -y) always_differ = true;
      if (std::abs(x) == std::abs(y)) continue;
      SatLit d = solver.new_var();
      // d implies that x and y differ: x = y = 0 breaks the first clause, x = y = 1 the second.
      // The converse is not needed, because d occurs elsewhere only as a positive literal in the
      // clause over differ.
      solver.add_clause({-d, x, y});
      solver.add_clause({-d, -x, -y});
      differ.push_back(d);
    }
    // A latch that is the negation of itself at the other step already
    // tells the two states apart.
    if (always_differ) continue;
    // If no latch can differ, this is the empty clause and the step query becomes unsatisfiable,
    // which fits two steps that must share one state. The constraint also binds later base queries
    // but costs no counterexample: cutting out a repeated state would give a shorter one, which an
    // earlier bound would have found.
    solver.add_clause(differ);
    ++num_simple_path_constraints_;
  }
  return !equal.empty();
}

void KInduction::extract_trace(SatSolver& solver, BmcCnfUnroll& unroll) {
  for (std::uint64_t i = 0; i <= reached_depth_; ++i)
    trace_.push_back(read_trace_step(unroll, solver, model_->statevars(), model_->inputs(),
                                     static_cast<int>(i)));
}

bool KInduction::set_search_bound_callback(const SearchBoundCallback* callback) {
  bound_callback_ = callback;
  return true;
}

int KInduction::get_counterexample_trace(Trace* out) {
  // out is replaced, not appended to, and is left alone when there is no trace.
  if (trace_.empty()) return -2;
  *out = trace_;
  return -1;
}

bool KInduction::get_final_invariant(Clauses*) {
  return false;
}

Stats KInduction::get_stats() {
  Stats stats;
  add_stat(stats, "reached_depth", reached_depth_);
  add_stat(stats, "num_simple_path_constraints", num_simple_path_constraints_);
  add_stat(stats, "clausify_time", clausify_time_);
  add_stat(stats, "base_time", base_time_);
  add_stat(stats, "step_time", step_time_);
  if (options_.sat_preproc && options_.bmc_incr_unroll)
    add_stat(stats, "preprocess_time", preprocess_time_);
  add_stat(stats, "prove_time", prove_time_);
  add_stat(stats, "memory_used_mb", get_mem_used_bytes() >> 20);
  return stats;
}

} // namespace tenic3
