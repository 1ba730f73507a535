#include "qrx/ic3/linearize/NtaAbstractor.h"

namespace qrx::ic3 {

NtaAbstractor::NtaAbstractor(Logger* logger, OptionsManager* options, ModelManager* model)
    : logger(logger), options(options), mgr(model->get_term_manager()) {}

NtaAbstractor::~NtaAbstractor() {
  delete abs_ts;
}

void NtaAbstractor::init(const TransitionSystem* ts, ModelManager* mm) {
  (void)mm;
  delete abs_ts;
  abs_ts = ts->clone();
}

} // namespace qrx::ic3
