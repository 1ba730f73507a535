#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"

#include "qrx/infrastructure/Exception.h"

namespace qrx::ic3 {

IC3SmtAbsAxioms::IC3SmtAbsAxioms(Logger* logger, ModelManager* model, OptionsManager* opts)
    : IC3SmtAbs(logger, linear_model(model), opts) {}

ModelManager* IC3SmtAbsAxioms::linear_model(ModelManager* model) {
  if ((model->get_features() & (FEATURE_NA | FEATURE_TRAN)) != 0)
    throw qrx::Exception("the linearisation prover is not available yet");
  return model;
}

} // namespace qrx::ic3
