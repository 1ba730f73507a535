// Parameter synthesis by IC3. Parameters are latches whose next state is
// themselves; every counterexample IC3 finds becomes a bad region (a cube
// over the parameters), which is reported, blocked by its negation in every
// context that meets the initial states or the frames, and the search goes
// on until the remaining parameter space is proved safe.
//
//   opts.parse({"-paramic3-params-list", "3 4 5", "-paramic3-monotonic", "1"});
//   tenic3::ParamIC3 e(opts, &model, 0);
//   e.set_param_region_callback(&cb);   // told of each region
//   tenic3::Verdict r = e.prove();      // HOLDS: what remains is safe
//   e.get_final_invariant(&clauses);    // the blocking clauses
//
// Under the monotonicity assumption a region is the set of parameters false
// in the counterexample; a cardinality bound restricts the search to
// counterexamples with at most k parameters false, and layering repeats the
// search with k = 1, 2, ... each in a fresh engine. With probabilities for
// the parameters the engine weighs the regions found on a BDD.
#pragma once

#include "tenic3/ic3/IC3.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tenic3 {

class ParamIC3 : public IC3 {
public:
  // Ends a run: by the region or layer callback (1) or by reaching the
  // bound on the probability error (0).
  struct Interrupted {
    int by_callback;
  };

  ParamIC3(const Options& options, Model* model, std::uint64_t prop);

  Verdict prove() override;
  Stats get_stats() override;
  bool set_param_region_callback(ParamRegionCallback* callback) override {
    region_callback = callback;
    return true;
  }
  bool get_final_invariant(Clauses* out) override;

  // The IC3 operations this engine changes.
  void send_init(IC3Solver& ctx, SatLit lit) override;
  void reset_trans_solver(IC3Solver& ctx, int k) override;
  IC3Solver& get_prop_solver(bool violated) override;
  void new_frame() override;
  bool check_init() override;
  bool get_bad_cube(Cube* out) override;
  void get_model_necessary(int level, const Cube& state, const Cube& inputs, const Cube* succ,
                           Cube& out) override;
  bool is_cex(ProofObligationQueue& queue) override;
  void print_frames_extra() override;

  // Reports and blocks the region of the front obligation; true when it is
  // a counterexample no parameter valuation avoids.
  bool block_bad_region(ProofObligationQueue& queue);
  // Adds the clause to the init context and, while initial states remain,
  // to the frame context; false when no initial state is left.
  bool add_blocking_clause(Cube& clause);
  bool block_bad_init_region(IC3Solver& ctx);
  void make_atmost_bound(unsigned long bound);
  void assume_atmost_bound(IC3Solver& ctx);
  bool increase_atmost_bound(IC3Solver& ctx);
  bool get_invariant_clauses(Clauses* out);
  void update_stats(const ParamIC3& other);
  bool invariant_is_ok(ParamIC3& layer, const Clauses& blocking, Clauses& invariant);

  // Region probability (over a BDD of the parameters).
  double compute_current_prob();
  double estimate_missing_prob(unsigned long k);
  bool reached_prob_threshold() const;
  // One report line with the given prefix.
  void print_prob(const char* prefix) const;

  const std::vector<unsigned long>& parameters() const { return params; }
  bool monotonic() const { return options.paramic3_monotonic; }

  std::unordered_set<unsigned long> param_set;
  std::vector<unsigned long> params;
  Clauses clauses;
  unsigned long atmost_constraint;
  std::vector<unsigned long> bound_bits;
  std::int32_t atmost_bound = -1;
  bool prefer_params;
  std::unordered_map<int, double> param_probs;
  const Clauses* outer_clauses = nullptr;
  double current_prob = 0;
  double missing_prob = 1.0;
  ParamRegionCallback* region_callback = nullptr;
  std::uint64_t num_bad_regions = 0;
  std::uint64_t min_region_size = 0;
  std::uint64_t max_region_size = 0;

private:
  Verdict prove_layers();
  // The variables of the bound bits, fixed to the bound when assumed.
  std::vector<unsigned long> bound_vars;
  // Prefers and freezes the parameters in a context and asserts the
  // cardinality constraint there (monotonic mode).
  void send_monotonic(IC3Solver& ctx);
  // Adds the blocking clauses to a context, under the label when not 0.
  void send_clauses(IC3Solver& ctx, SatLit lit);
  double bdd_probability(unsigned long formula);
};

// The certificate of a parametric proof on the model the engine ran on:
// the region proved safe (the blocking clauses, within the cardinality
// bound when "-paramic3-monotonic-atmost" is 0 or more) as an AIG literal,
// and an inductive invariant of the model restricted to that region, found
// by a plain IC3 run. The region is over parameters only, so a run that
// starts in it stays in it. False when that run does not prove the
// property there (the region is not safe); the model's constraint is kept.
bool param_certificate(const Options& options, Model* model, std::uint64_t prop,
                       const Prover::Clauses& blocking, unsigned long* region,
                       Prover::Clauses* invariant);

} // namespace tenic3
