// Bounded model checking turned into a search for bad parameter values:
// each counterexample's parameter values (a region) are reported, blocked by
// a clause at step 0, and the same bound is checked again until no
// counterexample is left there; then the next bound.
//
//   opts.parse({"-paramic3-params-list", "3 4", "-parambmc-maxdepth", "20"});
//   tenic3::ParamBMC bmc(opts, &model, 0, false);
//   bmc.set_param_region_callback(&cb);
//   bmc.prove();                       // VIOLATED: a violation no valuation avoids
//   bmc.get_final_invariant(&clauses); // one blocking clause per region
//
// The layering mode (for the combined BMC/IC3 engine) asserts the bad state
// at any step up to the maximum depth at once and enumerates the regions in
// layers of growing numbers of false parameters.
#pragma once

#include "tenic3/bmc/BMC.h"

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

namespace tenic3 {

class ParamBMC : public BMC {
public:
  // Throws Prover::error "parameter is not a state var" or "parameter is
  // not a frozen var"; repeated entries are merged.
  ParamBMC(const Options& options, Model* model, std::uint64_t prop_index, bool layering);

  Verdict prove() override;
  Stats get_stats() override;
  bool set_param_region_callback(ParamRegionCallback* callback) override {
    region_callback_ = callback;
    return true;
  }
  bool get_final_invariant(Clauses* out) override;

  Verdict do_prove_generic();
  Verdict do_prove_layering_invar();
  // Reads, reports and blocks the region of the current SAT model; false
  // when the search must stop (refused or empty region).
  bool block_param_region();

  // The parameters, sorted by aig_lt.
  const std::vector<unsigned long>& parameters() const { return params_; }

private:
  // Prefers the parameters true at step 0 and, with a bound a > 0, asserts
  // that at most a of them are false.
  void monotonic_setup();
  void prefer_params();
  std::vector<unsigned long> negated_params() const;

  std::unordered_set<unsigned long> param_set_;
  std::vector<unsigned long> params_;
  Clauses regions_;
  std::uint64_t num_regions_ = 0;
  ParamRegionCallback* region_callback_ = nullptr;
  bool layering_;
  std::map<std::uint32_t, int> cardinalities_;
};

} // namespace tenic3
