#include "qrx/ic3/rlive/RLiveRefiner.h"

#include "qrx/ic3/prover/Prover.h"

namespace qrx::ic3 {

RLiveRefiner::RLiveRefiner(Logger* logger, ModelManager* model, OptionsManager* options)
    : logger(logger), model(model), options(options) {}

RLiveRefiner::RefineResult RLiveRefiner::refine(std::size_t loop_start, const Stack& stack) {
  (void)loop_start;
  (void)stack;
  throw Prover::error("rlive refinement is not available yet", -1);
}

int RLiveRefiner::counterexample(Trace* out) {
  (void)out;
  return -2;
}

} // namespace qrx::ic3
