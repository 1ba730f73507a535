// The hybrid of sequence interpolation and IC3 ("avy"): each iteration
// unrolls the model over all current frames in one incremental proof
// solver, every frame's transition and blocked cubes switched on by an
// activation label. When the bad state at the last frame is reachable
// through all frames the property fails; otherwise the shortest refuted
// suffix of frames yields a sequence interpolant, which an embedded IC3
// (AvyIC3) turns into blocked cubes, propagates, and hands back as frames.
// The property holds when a frame beyond the first becomes empty.
//
//   tenic3::Avy avy(options, &model, 0);    // throws Prover::error without proofs
//   switch (avy.prove()) {                  // UNDECIDED: not handled
//   case tenic3::Verdict::VIOLATED: avy.get_counterexample_trace(&trace); break;
//   case tenic3::Verdict::HOLDS: avy.get_final_invariant(&clauses); break;
//   default: break;
//   }
//
// Liveness properties and initial states that depend on inputs are not
// handled (answer 2). There is no depth or time limit.
#pragma once

#include "tenic3/ic3/AvyIC3.h"
#include "tenic3/itp/ItpManager.h"
#include "tenic3/itp/ItpUnroll.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tenic3 {

class Avy : public Prover {
public:
  typedef AvyIC3::Frames Frames;

  Avy(const Options& options, Model* model, std::uint64_t prop);
  ~Avy() override;
  Avy(const Avy&) = delete;
  Avy& operator=(const Avy&) = delete;

  Verdict prove() override;
  Stats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* callback) override {
    bound_callback_ = callback;
    return true;
  }
  int get_counterexample_trace(Trace* out) override;
  // After a proof: appends, as clauses, the cubes of the non-empty frames
  // above the first empty one. False (nothing appended) without a proof.
  bool get_final_invariant(Clauses* out) override;

  // Fetches the relations once; false when the initial states depend on
  // inputs.
  bool setup_init_trans();
  bool init_has_inputs();
  // True when no initial state violates the property; else the trace
  // holds the one-step counterexample.
  bool check_init();
  // Appends a frame with its group, label and transition.
  void new_frame();
  // Sends the clauses of the cubes not yet in the solver to every step
  // they block.
  void unroll_frames();
  // The lowest frame j0 from which the bad state is unreachable, with the
  // interpolants of the cuts (j0 copies of true first); -1 when the bad
  // state is reachable (the trace then holds the path).
  int get_interpolants();
  // Fills the trace from the solver's model, one step per frame.
  void extract_cex();
  bool seen(const Cube& cube, int frame) const;
  void print_frames() const;

  // Self-checks that the engine's own flow does not call; true when every
  // query is unsatisfiable: S_0 .. S_m is a safe inductive sequence; the
  // frames are one; the interpolants fit the labelled unrolling.
  bool debug_check_safe(const std::vector<unsigned long>& sequence);
  bool debug_check_trace(const Frames& frames);
  bool debug_check_interpolants(const std::vector<unsigned long>& interpolants);

  // The frames, which mksafe rewrites in place.
  Frames& frames() { return frames_; }
  const std::vector<unsigned long>& interpolants() const { return interpolants_; }

private:
  // Converted in frame j's group, timed.
  SatLit clausify(unsigned long a, int frame);
  // The conjunction of the clauses of the cubes of frames k and above,
  // over the model's variables.
  unsigned long frame_formula(const Frames& frames, std::size_t k);

  Options options_;
  Model* model_;                        // not owned
  std::uint64_t prop_;                  // index of the property checked
  unsigned long init_ = 0;              // I of the model, 0 until fetched
  unsigned long trans_ = 0;             // T of the model, 0 until fetched
  unsigned long property_ = 0;          // the property formula
  SatSolverFactory* factory_;           // back end of "-sat-solver"
  std::unique_ptr<ItpUnroll> unroller_; // frame copies of the model
  std::unique_ptr<SatSolver> solver_;   // the one proof solver of the unrolling
  std::unique_ptr<ItpManager> manager_; // one group per frame
  Verdict result_ = Verdict::UNDECIDED;
  std::vector<SatLit> clause_;              // scratch for cube clauses
  std::vector<SatLit> assumptions_;         // of the unrolling query
  std::vector<unsigned long> interpolants_; // entry m: the states at step m+1
  Frames frames_;                           // cubes blocked per level, frame 0 empty
  std::vector<int> groups_;                 // manager group of each frame
  std::vector<SatLit> labels_;              // activation label of each frame
  Frames sent_;                             // per frame: cubes already in the solver
  const SearchBoundCallback* bound_callback_ = nullptr;
  Trace trace_; // the counterexample, one step per frame
  unsigned verbosity_;
  unsigned reached_depth_ = 0; // iterations begun
  int num_interpolants_ = 0;
  double prove_time_ = 0, clausify_time_ = 0, solve_time_ = 0, itp_time_ = 0, ic3_time_ = 0;
};

} // namespace tenic3
