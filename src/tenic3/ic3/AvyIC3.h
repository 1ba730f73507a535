// IC3 as the frame store and cube blocker of the hybrid interpolation
// engine (`Avy`): given that engine's frames (cubes blocked per level, in
// delta form) and a sequence of interpolants, it blocks every state of
// frame i that lies neither in frame i-1 nor in the interpolant of step i,
// pushes blocked cubes forward and hands its frames back.
//
//   tenic3::AvyIC3 ic3(options, &model, 0);
//   ic3.init();
//   ic3.mksafe(frames, j0, interpolants);   // rewrites frames 1 .. K
//
// It reuses IC3's contexts, blocking and generalisation with one frame
// context for all levels and the property checked at the current step
// ("-ic3-unroll" 0). It is never run as a prover: the Prover operations
// are inert (prove answers 2, no statistics, no trace, no invariant).
#pragma once

#include "tenic3/ic3/IC3.h"

#include <cstdint>
#include <vector>

namespace tenic3 {

class AvyIC3 : public IC3 {
public:
  // The hybrid engine's frame k: the cubes blocked at level k.
  typedef std::vector<std::vector<Cube>> Frames;

  // Sets "-ic3-unroll" 0 and "-ic3-single-trans-solver" on in its own
  // copy of the options and runs one verbosity level below the caller.
  AvyIC3(const Options& options, Model* model, std::uint64_t prop);

  Verdict prove() override { return Verdict::UNDECIDED; }
  Stats get_stats() override { return Stats(); }
  bool set_search_bound_callback(const SearchBoundCallback* callback) override {
    (void)callback;
    return false;
  }
  int get_counterexample_trace(Trace* out) override {
    (void)out;
    return -2;
  }
  bool get_final_invariant(Clauses* out) override {
    (void)out;
    return false;
  }

  // IC3's initialisation: contexts and frame 0.
  bool init() { return initialize(); }
  // The full frame k in the model's manager: the initial relation for
  // k = 0, else the clauses of the active cubes of levels k and above.
  unsigned long frame(int k);
  // Rebuilds the property context so that a bad cube is a state of the
  // full frame i (i >= 1) outside frame i-1 and outside interpolant i-1
  // (which describes the states at step i); the current level becomes i.
  void reset_prop_solver(int i, const std::vector<unsigned long>& interpolants);
  // Adds the levels the frames have beyond IC3's, makes levels j0+1 .. K
  // safe with respect to their interpolants, propagates, and rewrites
  // levels 1 .. K of `frames` with IC3's active cubes. False when some bad
  // cube could not be blocked (the frames are complete all the same).
  bool mksafe(Frames& frames, int j0, const std::vector<unsigned long>& interpolants);
  // Pushes the active cubes of levels a .. top-1 one level up where they
  // stay blocked; the current level becomes top.
  void strengthen(int a, int top);
};

} // namespace tenic3
