// Proves or refutes a safety property by interpolation with over-approximated
// images ("itp"): for a bound k, a path of k steps from the current
// approximation that reaches a bad state in the last frames is refuted, the
// interpolant of its first step against the rest over-approximates the
// image and widens the approximation, until the approximation is closed
// (holds), a path from the initial states reaches a bad state (violated),
// or the approximation reaches one (the bound grows).
//
//   tenic3::ItpMc itp(options, &model, 0);
//   switch (itp.prove()) {
//   case tenic3::Verdict::VIOLATED: itp.get_counterexample_trace(&trace); break;   // finite: -1
//   default: break;
//   }
//
// It needs a SAT back end that records resolution proofs; with one that
// does not (the MiniSat back ends), prove throws Prover::error "no proof
// generation available for solver <name>" once the initial states are
// checked: a violation there is still reported. Liveness properties are not
// handled (2). Options: -sat-solver, -cnf-algo, -verb, -maxdepth,
// -ic3-sat-reset (the reset threshold of the proof solver), -itp-bad-window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tenic3/itp/ItpEngine.h"

namespace tenic3 {

class ItpManager;
class ItpUnroll;
class Model;

class ItpMc : public ItpProver {
public:
  // Copies the options; the model is not owned and must outlive the engine.
  ItpMc(const Options& options, Model* model, std::uint64_t prop_index);
  ~ItpMc() override;

  Verdict prove() override;
  // reached_depth, num_interpolants, num_resets, clausify_time, solve_time,
  // itp_time, prove_time, memory_used_mb.
  Stats get_stats() override;

  // The interpolant of the last refutation against the groups `b`, over the
  // model's current-state variables.
  unsigned long interpolant(std::uint64_t root, const std::vector<int>& b);

private:
  // A fresh proof solver and interpolation manager with T at frame 0.
  void reset_itp();
  // The bound k: 0 violated, 1 holds, 2 undecided.
  Verdict finite_run(int k);
  // The counterexample of the bound k from the proof solver.
  void extract_cex(int k);

  std::unique_ptr<ItpUnroll> unroll_;
  std::unique_ptr<SatSolver> proof_;
  std::unique_ptr<ItpManager> itp_;
  Verdict result_ = Verdict::UNDECIDED;
  std::vector<SatLit> assumptions_;
  int group_a_ = 0, group_b_ = 0, group_t0_ = 0;
  int reached_depth_ = 0, num_itps_ = 0, num_resets_ = 0;
  double prove_time_ = 0, clausify_time_ = 0, solve_time_ = 0, itp_time_ = 0;
};

} // namespace tenic3
