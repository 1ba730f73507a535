// Parameter synthesis in two stages: parametric BMC finds the regions that
// shallow counterexamples reveal; plain IC3 then checks whether the rest of
// the parameter space is safe, and only when it is not does parametric IC3
// run on what remains.
//
//   tenic3::ParamBMCIC3 e(opts, &model, 0);
//   e.set_param_region_callback(&cb);
//   tenic3::Verdict r = e.prove();   // HOLDS: the remaining space is safe
//   e.get_final_invariant(&clauses); // BMC's clauses, then IC3's
#pragma once

#include "tenic3/bmc/ParamBMC.h"
#include "tenic3/ic3/ParamIC3.h"

#include <cstdint>
#include <memory>

namespace tenic3 {

class ParamBMCIC3 : public Prover {
public:
  ParamBMCIC3(const Options& options, Model* model, std::uint64_t prop);

  Verdict prove() override;
  Stats get_stats() override;
  bool set_param_region_callback(ParamRegionCallback* callback) override {
    region_callback_ = callback;
    return true;
  }
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Clauses* out) override;

private:
  Options options_;
  Model* model_;
  std::uint64_t prop_;
  std::unique_ptr<ParamBMC> bmc_;
  std::unique_ptr<ParamIC3> ic3_;
  unsigned long init_constraint_;
  unsigned long bmc_constraint_;
  ParamRegionCallback* region_callback_ = nullptr;
};

} // namespace tenic3
