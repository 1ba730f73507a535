// Proves or refutes a safety property by k-induction: for k = 0, 1, ... a
// base case (a path of length k from an initial state to a bad state) and a
// step case (a path of k steps where the property holds before the last
// step and fails at it, with no state repeated). Simple-path constraints are
// added lazily, only for the pairs of steps a satisfying assignment shows
// equal, and compare the latches of the property's cone only.
//
//   tenic3::KInduction ind(options, &model, 0);
//   switch (ind.prove()) {
//   case tenic3::Verdict::VIOLATED: ind.get_counterexample_trace(&trace); break;   // finite: -1
//   default: break;
//   }
//
// Liveness properties are not handled (UNDECIDED). -maxdepth bounds k (0: none).
#pragma once

#include <cstdint>

#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"

namespace tenic3 {

class BmcCnfUnroll;
class Model;
class SatSolver;
class SatSolverFactory;

class KInduction : public Prover {
public:
  // Copies the options; the model is not owned and must outlive the engine.
  KInduction(const Options& options, Model* model, std::uint64_t prop_index);
  ~KInduction() override = default;

  Verdict prove() override;
  // reached_depth, num_simple_path_constraints, clausify_time, base_time,
  // step_time, preprocess_time (with preprocessing), prove_time,
  // memory_used_mb.
  Stats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* callback) override;
  // The counterexample of the last prove, one step per depth from 0, each
  // the latches then the inputs with a value, sorted by aig_lt: -1, or -2
  // when there is none.
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Clauses* out) override;

private:
  Options options_;
  Model* model_;
  std::uint64_t prop_index_;
  SatSolverFactory* factory_;
  const SearchBoundCallback* bound_callback_;
  Trace trace_;
  std::int32_t verbosity_;
  std::int32_t max_depth_;
  std::uint64_t reached_depth_;
  std::uint64_t num_simple_path_constraints_;
  // The latches that tell the states of a path apart.
  std::vector<unsigned long> path_latches_;
  double prove_time_;
  double clausify_time_;
  double base_time_;
  double step_time_;
  double preprocess_time_;

  // Adds a simple-path constraint for every pair of steps up to k that the
  // solver's model does not tell apart; true when it added any.
  void find_path_latches(unsigned long property);
  bool add_simple_path_constraints(SatSolver& solver, BmcCnfUnroll& unroll, int k);
  // Whether no path of the unrolling to step k under the assumptions has
  // pairwise different states, adding the constraints that rule out the
  // repeating ones found on the way.
  bool no_loop_free_path(SatSolver& solver, BmcCnfUnroll& unroll, int k,
                         const std::vector<SatLit>& assumptions);
  void extract_trace(SatSolver& solver, BmcCnfUnroll& unroll);
};

} // namespace tenic3
