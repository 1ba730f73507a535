// Bounded model checking of one property of a model.
//
//   tenic3::BMC bmc(options, &model, 0);
//   tenic3::Verdict r = bmc.prove();      // VIOLATED or UNDECIDED
//   tenic3::Prover::Trace trace;
//   int loop = bmc.get_counterexample_trace(&trace);   // -1 finite, k lasso
//
// A SAFETY property is refuted by a finite path from an initial state to a
// state where the constraint holds and the property fails; a LIVENESS
// property by a lasso on which the property's accepting signal recurs. The
// search goes bound by bound from 0 (-bmc-mindepth: bounds below it are
// unrolled but not checked) up to -maxdepth (0: no limit), incrementally in
// one solver, or in passes of -bmc-non-incremental bounds with a new solver
// each. prove_step checks one further bound at a time for callers that
// interleave BMC with other work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"

namespace tenic3 {

class BmcCnfUnroll;
class Model;

class BMC : public Prover {
public:
  // Copies the options; the model is not owned and must outlive the engine.
  // Throws Prover::error when -sat-solver names no solver.
  BMC(const Options& options, Model* model, uint64_t prop_index);
  ~BMC() override;

  Verdict prove() override;
  Stats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override;
  // The stored counterexample, one step per bound from 0, each step the
  // latches then the inputs with a value (negated: false), sorted by
  // aig_lt. Returns -1 for a finite trace, the loop-back step of a lasso,
  // or -2 (output untouched) when there is none.
  int get_counterexample_trace(Trace* out) override;
  // The same, leaving out every literal whose variable is in hide (may be null).
  int get_counterexample_trace(Trace* out, const std::vector<unsigned long>* hide);
  // BMC finds no invariants: false.
  bool get_final_invariant(Clauses* out) override;

  // Searches bound by bound for a path on which target holds at the last
  // step (a lasso when live). Returns the status: VIOLATED found,
  // UNDECIDED not found.
  Verdict do_prove(unsigned long target, bool live);
  // Checks the next bound for the property's own formula (without the
  // constraint). Returns VIOLATED when a counterexample of that bound was
  // found (stored), otherwise UNDECIDED.
  Verdict prove_step();
  // Bounds done so far; the next bound prove_step checks.
  int bound() const { return bound_; }

  // Search limits, read from the options; callers may overwrite them.
  int32_t min_depth;
  int32_t max_depth;

protected:
  Options options_;
  Model* model_;
  uint64_t prop_index_;
  SatSolverFactory* factory_;
  std::unique_ptr<SatSolver> solver_;
  std::unique_ptr<BmcCnfUnroll> unroller_;
  Verdict status_;
  std::vector<SatLit> assumptions_;
  const SearchBoundCallback* bound_callback_;
  Trace trace_;
  int32_t cex_loop_;
  int32_t verbosity_;
  std::vector<SatLit> loop_state_;
  std::vector<SatLit> loop_start_;
  SatLit started_;
  SatLit fair_seen_;
  int32_t bound_;
  bool init_sent_ = false; // the initial states are in the current search
  double prove_time_;
  double clausify_time_;
  double preprocess_time_;

  Verdict do_prove_noninc(unsigned long target, bool live, int step);
  Verdict do_prove_step(unsigned long target, int k, bool live, bool check);
  Verdict do_prove_step(unsigned long target, int k, bool live) {
    return do_prove_step(target, k, live, k >= min_depth);
  }
  void extract_cex(int k, bool live);
  void init_liveness();
  void step_liveness(unsigned long target, int k);
  void reset_search();
};

} // namespace tenic3
