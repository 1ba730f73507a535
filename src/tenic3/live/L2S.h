// Decides a liveness property by reducing it to safety: an enlarged copy
// of the model guesses a loop start, remembers the state there and records
// whether the justice signal was seen after it; its safety property says
// that no run closes such a loop. The copy is handed to another engine of
// the library, made by name through Prover::get, and its counterexample is
// mapped back to a lasso of the model.
//
//   tenic3::L2S l2s("ic3", options, &model, 1);   // property 1: liveness
//   if (l2s.prove() == tenic3::Verdict::VIOLATED) {
//     tenic3::Prover::Trace trace;
//     int loop = l2s.get_counterexample_trace(&trace);   // the loop start
//   }
//
// -l2s-kind chooses the encoding: 0 an oracle input saves the state, 1 a
// frozen guess compared on the next state, 2 the same compared on the
// current state (the last step repeats the loop start, and is dropped).
// In encoding 0 the loop starts at the last step where the oracle input
// saved the state, or at step 0 when it never did (the shadows start as a
// copy of the initial state).
// The shadows and the loop check cover only the latches of the cone of the
// justice signal, the fairness conditions and the constraint: the other
// latches cannot change whether a loop is fair, and a loop that closes on
// the cone closes on the whole state once repeated often enough (the
// latches outside are driven by the cone and the repeated inputs alone, in
// a finite system). The lasso handed out is repeated that far, with the
// inputs the wrapped engine left open taken false.
// The search-bound callback is handed to the wrapped engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

namespace tenic3 {

class L2S : public Prover {
public:
  // The model is not owned, never changed, and must outlive the engine.
  L2S(const std::string& engine, const Options& options, Model* model, std::uint64_t prop_index);
  ~L2S() override;

  // 2 for a property that is not liveness, an unknown encoding or an
  // engine name the factory does not know; otherwise the wrapped engine's
  // answer.
  Verdict prove() override;
  // The wrapped engine's statistics; empty before the first prove.
  Stats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* callback) override;
  // Appends the lasso over the model's variables and returns the index of
  // its loop start; -2 when the wrapped engine has no finite trace or the
  // trace shows no loop start.
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Clauses* out) override;

protected:
  std::string engine_name_;
  Options options_;
  Model* model_;
  std::uint64_t prop_index_;
  const SearchBoundCallback* bound_callback_;
  Model l2s_model_;
  std::unique_ptr<Prover> prover_;
  // The latches the loop check compares, and their shadows.
  std::vector<unsigned long> loop_latches_;
  std::vector<unsigned long> shadows_;
  unsigned long save_input_;
  int kind_;

  // Builds the copy and the wrapped engine; false when there is nothing to
  // build.
  bool initialize();
  unsigned long encode_0();
  unsigned long encode_1();
  unsigned long encode_2();

private:
  unsigned long fresh();
  unsigned long iff(unsigned long a, unsigned long b);
  unsigned long or2(unsigned long a, unsigned long b);
  // Shadows frozen at a free initial value, and the state-equals-shadows
  // formula.
  unsigned long frozen_shadows();
  // Replays the lasso, which closes on the loop latches, and repeats its
  // loop until the whole state at its start repeats; every step then lists
  // every input and latch. Returns the new loop start.
  int close_lasso(Trace& lasso, int loop) const;
};

} // namespace tenic3
