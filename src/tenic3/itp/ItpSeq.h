// Proves or refutes a safety property with interpolation sequences
// ("itps"): bounded model checking bound by bound on one growing,
// frame-partitioned unrolling; each refuted bound k gives a sequence of
// interpolants I_1 ... I_k, one per frame cut, from one resolution proof.
// A reachability sequence R_j (over-approximating the states reachable in
// exactly j steps, none of them bad) takes each I_j; the property holds once
// some R_i lies inside R_1 | ... | R_(i-1), and fails when a bound is
// satisfiable.
//
//   tenic3::ItpSeq itps(options, &model, 0);   // throws without proofs
//   switch (itps.prove()) {
//   case tenic3::Verdict::VIOLATED: itps.get_counterexample_trace(&trace); break;   // finite: -1
//   default: break;
//   }
//
// The constructor throws Prover::error "no proof generation available for
// solver <name>" when the SAT back end records no proofs (the MiniSat back
// ends). Liveness properties are not handled (2). Options: -sat-solver,
// -cnf-algo, -verb, -maxdepth.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tenic3/itp/ItpEngine.h"

namespace tenic3 {

class ItpManager;
class ItpUnroll;
class Model;

class ItpSeq : public ItpProver {
public:
  // Copies the options; the model is not owned and must outlive the engine.
  ItpSeq(const Options& options, Model* model, std::uint64_t prop_index);
  ~ItpSeq() override;

  Verdict prove() override;
  // reached_depth, num_sat_checks, num_fixpoint_checks, num_interpolants,
  // clausify_time, solve_time, itp_time, fixpoint_time, prove_time,
  // memory_used_mb.
  Stats get_stats() override;

  // Self-check of the element at `position` of the reachability sequence
  // (0: R_1): I & !R, R & bad and R & !R' are all unsatisfiable.
  bool debug_check_invar(std::size_t position);

private:
  // Bound k: false when it is satisfiable (the trace is then stored).
  bool update_reachable(int k);
  // True when some R_i lies inside the union of the earlier ones.
  bool fixpoint();
  // The counterexample of the bound k from the proof solver.
  void extract_cex(int k);

  std::unique_ptr<SatSolver> proof_;
  std::unique_ptr<ItpUnroll> unroll_;
  std::unique_ptr<ItpManager> itp_;
  Verdict result_ = Verdict::UNDECIDED;
  std::vector<SatLit> assumptions_;
  std::vector<unsigned long> reach_; // R_1 first, over the model's variables
  std::vector<int> groups_;          // G_0 first
  int reached_depth_ = 0, num_sat_checks_ = 0, num_fixpoint_checks_ = 0, num_itps_ = 0;
  double prove_time_ = 0, clausify_time_ = 0, solve_time_ = 0, itp_time_ = 0, fixpoint_time_ = 0;
};

} // namespace tenic3
