// The invariant checker of the recurrence-based liveness prover over IC3
// with implicit predicate abstraction. Its recurrence mode is not available
// yet: new_invar_checker throws Prover::error
// "rlive over implicit abstraction is not available yet" (code -1).
//
//   qrx::ic3::SmtAbsRLiveInvarCheckerFactory f;
//   f.new_invar_checker(&logger, &model, &opts);   // throws meanwhile
#pragma once

#include "qrx/ic3/reduce/RLiveInvarChecker.h"

namespace qrx::ic3 {

class SmtAbsRLiveInvarCheckerFactory : public RLiveInvarCheckerFactory {
public:
  RLiveInvarChecker* new_invar_checker(Logger* logger, ModelManager* model,
                                       OptionsManager* opts) override;
};

} // namespace qrx::ic3
