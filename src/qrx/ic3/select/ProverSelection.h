// The one place that chooses and makes the prover for a prover mode and the
// theories of the model: the engine's facade calls it for every prove.
//
//   std::unique_ptr<qrx::ic3::Prover> p(
//       qrx::ic3::new_ic3_prover(&logger, &model, &options, qrx::ic3::ProverMode::CTIGAR));
//   p->prove(0);
//
// The logger, the model and the options are shared with the prover, which
// does not own them; they outlive it.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/prover/ProverMode.h"
#include "qrx/infrastructure/Logger.h"

namespace qrx::ic3 {

// A new prover owned by the caller; qrx::Exception "model features
// incompatible with concrete ic3", "model features incompatible with
// ctigar" (non-linear terms in mode 5) or "model features incompatible with
// parameter synthesis" for models the mode cannot take, and the
// constructors' own exceptions.
Prover* new_ic3_prover(Logger* logger, ModelManager* model, OptionsManager* opts,
                       ProverMode::Mode mode);

// The parameter-synthesis prover (with implicit abstraction or over concrete
// IC3), made with the undefined truth value and the bound -1.
Prover* make_param_prover(Logger* logger, ModelManager* model, OptionsManager* opts,
                          bool implicit_abstraction);

} // namespace qrx::ic3
