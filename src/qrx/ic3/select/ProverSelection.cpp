// The choice of the prover: from the prover mode and the model's theories
// (purely Boolean, linear, non-linear, uninterpreted functions, bit-vectors,
// arrays), the prover that runs, or a refusal of the model.
#include "qrx/ic3/select/ProverSelection.h"

#include "qrx/ic3/bmc/BmcProver.h"
#include "qrx/ic3/ctigar/CTIGAR.h"
#include "qrx/ic3/kind/KInductionProver.h"
#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"
#include "qrx/ic3/param/IC3SmtParam.h"
#include "qrx/ic3/rlive/RLive.h"
#include "qrx/ic3/sat/IC3Sat.h"
#include "qrx/ic3/smt/IC3Smt.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/ScopeExit.h"

namespace qrx::ic3 {

namespace {

// The purely Boolean marker of the feature word.
constexpr unsigned boolean_marker = 0x1;

unsigned features_of(const ModelManager* model) {
  return model->get_features() | (model->is_boolean_only() ? boolean_marker : 0u);
}

// Uninterpreted functions, bit-vectors or arrays; reals mixed with integers
// or non-linear terms; non-linear terms at all.
bool unsuitable_for_ic3(unsigned f) {
  if ((f & (FEATURE_UF | FEATURE_BV | FEATURE_ARR)) != 0) return true;
  if ((f & FEATURE_RAT) != 0) return (f & (FEATURE_INT | FEATURE_NA)) != 0;
  return (f & FEATURE_NA) != 0;
}

} // namespace

Prover* make_param_prover(Logger* logger, ModelManager* model, OptionsManager* opts,
                          bool implicit_abstraction) {
  // Undefined truth value and no bound on the layers.
  if (implicit_abstraction) return new IC3SmtAbsParam(logger, model, opts, l_Undef, -1);
  return new IC3SmtParam(logger, model, opts, l_Undef, -1);
}

Prover* new_ic3_prover(Logger* logger, ModelManager* model, OptionsManager* opts,
                       ProverMode::Mode mode) {
  const unsigned f = features_of(model);
  const bool boolean = f == boolean_marker;
  const bool nonlinear = (f & FEATURE_NA) != 0;
  switch (mode) {
  case ProverMode::PARAM_SYNTHESIS_IA:
    if (boolean) {
      // Concrete parameter synthesis over a Boolean model widens no cube by
      // interpolation; the option has its old value again afterwards.
      bool& itp = opts->ic3smt.generalizer.cubegen_use_itp;
      const bool saved = itp;
      itp = false;
      ScopeExit restore([&] { itp = saved; });
      return make_param_prover(logger, model, opts, false);
    }
    return make_param_prover(logger, model, opts, true);
  case ProverMode::PARAM_SYNTHESIS:
    if ((f & (FEATURE_UF | FEATURE_BV | FEATURE_ARR | FEATURE_INT)) != 0)
      throw qrx::Exception("model features incompatible with parameter synthesis");
    return make_param_prover(logger, model, opts, false);
  case ProverMode::CONCRETE_IC3:
  case ProverMode::IMPLICIT_ABSTRACTION:
    if (opts->live.mode == 4) return new RLive(logger, model, opts, mode);
    if (mode == ProverMode::IMPLICIT_ABSTRACTION && !boolean)
      return new IC3SmtAbsAxioms(logger, model, opts);
    break;
  case ProverMode::CTIGAR:
    if (!boolean && !nonlinear) return new CTIGAR(logger, model, opts);
    // CTIGAR has no non-linear refinement; the refusal names it.
    if (nonlinear) throw qrx::Exception("model features incompatible with ctigar");
    break;
  default:
    break;
  }
  if (mode == ProverMode::KINDUCTION) return new KInductionProver(logger, model, opts);
  if (mode == ProverMode::BMC) return new BmcProver(logger, model, opts);
  if (boolean) return new IC3Sat(logger, model, opts);
  if (unsuitable_for_ic3(f)) throw qrx::Exception("model features incompatible with concrete ic3");
  return new IC3Smt(logger, model, opts);
}

} // namespace qrx::ic3
