// IC3 over a localisation abstraction: each frame keeps a set of visible
// latches, and only their next-state functions take part in the queries
// whose source states lie in that frame; every other latch is free in the
// next state, like an input. The run starts with no visible latch. An
// abstract counterexample is tested on the concrete model, by a bounded
// model check along it (-aic3-ref-bmc, the default) or by a concrete IC3
// seeded with the abstract lemmas; a real one ends the run, a spurious one
// makes latches visible and the search goes on at the same depth.
//
//   tenic3::AbsIC3 aic3(options, &model, 0);
//   tenic3::Verdict result = aic3.prove();
//   aic3.refinement_vars.back().size(); // latches visible in the top frame
//
// The visible sets only grow, along the frame index and over time.
#pragma once

#include "tenic3/ic3/IC3.h"
#include "tenic3/unroll/BmcCnfUnroll.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tenic3 {

class AbsIC3 : public IC3 {
public:
  AbsIC3(const Options& options, Model* model, std::uint64_t prop);
  ~AbsIC3() override;

  // IC3's statistics with the refinement figures before the run time and memory.
  Stats get_stats() override;
  // A new frame starts with the visible latches of the frame below it.
  void new_frame() override;
  // Next-state form under the abstraction of frame `level`: the next-state
  // function for a visible latch, the constant true for any other.
  void get_next(const Cube& cube, Cube& out, int level) override;
  // An obligation at level 0, or above it meeting the initial states, is an
  // abstract counterexample: it is refined, and the queue emptied unless it
  // is real. A chain longer than the depth plus one empties the queue.
  bool is_cex(ProofObligationQueue& queue) override;
  // The template of the BMC refinement belongs to the model before the extension.
  int extend_k_liveness() override;

  // Tests one abstract counterexample; true when it was spurious (latches
  // may have become visible), false when it is real (the trace is then final).
  bool refine_cex(const ProofObligation& po);
  bool refine_cex_bmc(const ProofObligation& po);
  bool refine_cex_ic3(const ProofObligation& po);
  // The transition of one step as a clause template, built once.
  void init_bmc_sink();
  // Constrains the current step of the converter to frame `level`: the
  // initial states for 0, the lemmas of the frames from `level` up below the
  // number of frames, nothing past them.
  void refine_bmc_add_frame(SatSolver& solver, CnfConv& conv, int level);
  // The states of frame `level` of `list` as an AIG: the initial states for
  // level 0, true past the last frame, else the active lemmas of the frames
  // from `level` up (over next-state variables when `primed`).
  unsigned long get_frame_formula(const std::vector<Frame>& list, int level, bool primed);
  // Makes the latch visible in the frames from `from` to the top.
  void make_visible(unsigned long latch, int from);

  // The visible latches of each frame (positive literals), one set per frame.
  std::vector<std::unordered_set<unsigned long>> refinement_vars;
  std::unique_ptr<BmcCnfSink> bmc_sink;
  // Per latch (model order), the template literal of "next-state variable
  // equals next-state function".
  std::vector<SatLit> bmc_eq_lits;
  std::uint64_t num_refinements = 0;
  double refinement_time = 0;

private:
  // The equality of the latch's next-state variable and its next-state function.
  unsigned long latch_eq(unsigned long latch);
};

} // namespace tenic3
