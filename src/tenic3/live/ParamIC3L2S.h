// Parameter synthesis for a liveness property: liveness to safety around
// parametric IC3, handing out that engine's blocking clauses.
//
//   tenic3::ParamIC3L2S e(opts, &model, justice_index);
//   if (e.prove() == tenic3::Verdict::HOLDS) e.get_final_invariant(&clauses);
#pragma once

#include "tenic3/live/L2S.h"

namespace tenic3 {

class ParamIC3L2S : public L2S {
public:
  ParamIC3L2S(const Options& options, Model* model, std::uint64_t prop_index)
      : L2S("paramic3", options, model, prop_index) {}

  // The blocking clauses of the inner parametric IC3; false before it exists.
  bool get_final_invariant(Clauses* out) override {
    return prover_ ? prover_->get_final_invariant(out) : false;
  }
};

} // namespace tenic3
