#include "qrx/ic3/abs/SmtAbsRLiveInvarChecker.h"

namespace qrx::ic3 {

RLiveInvarChecker* SmtAbsRLiveInvarCheckerFactory::new_invar_checker(Logger* logger,
                                                                     ModelManager* model,
                                                                     OptionsManager* opts) {
  (void)logger;
  (void)model;
  (void)opts;
  throw Prover::error("rlive over implicit abstraction is not available yet", -1);
}

} // namespace qrx::ic3
