// Engines by algorithm name.
#include "tenic3/bmc/BMC.h"
#include "tenic3/bmc/ParamBMC.h"
#include "tenic3/ic3/AbsIC3.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/ParamBMCIC3.h"
#include "tenic3/ic3/ParamIC3.h"
#include "tenic3/itp/Avy.h"
#include "tenic3/itp/ItpDar.h"
#include "tenic3/itp/ItpMc.h"
#include "tenic3/itp/ItpSeq.h"
#include "tenic3/kind/KInduction.h"
#include "tenic3/live/L2S.h"
#include "tenic3/live/ParamIC3L2S.h"
#include "tenic3/live/RLive.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sim/RaritySimulationProver.h"

namespace tenic3 {

Prover* Prover::get(const std::string& name, const Options& options, Model* model,
                    uint64_t prop_index) {
  if (name == "bmc") return new BMC(options, model, prop_index);
  if (name == "ic3") return new IC3(options, model, prop_index);
  if (name == "aic3") return new AbsIC3(options, model, prop_index);
  if (name == "paramic3") return new ParamIC3(options, model, prop_index);
  if (name == "parambmc") return new ParamBMC(options, model, prop_index, false);
  if (name == "parambmcic3") return new ParamBMCIC3(options, model, prop_index);
  if (name == "l2s-paramic3") return new ParamIC3L2S(options, model, prop_index);
  if (name == "ind") return new KInduction(options, model, prop_index);
  if (name == "itp") return new ItpMc(options, model, prop_index);
  if (name == "itps") return new ItpSeq(options, model, prop_index);
  if (name == "rlive") return new RLive(options, model, prop_index);
  if (name == "dar") return new ItpDar(options, model, prop_index);
  if (name == "avy") return new Avy(options, model, prop_index);
  // Liveness to safety around an engine that exists.
  if (name == "l2s-ic3" || name == "l2s-ind" || name == "l2s-aic3" || name == "l2s-itp" ||
      name == "l2s-itps" || name == "l2s-dar" || name == "l2s-avy")
    return new L2S(name.substr(4), options, model, prop_index);
  if (name == "rarity") return new RaritySimulationProver(options, model, prop_index);
  // A name outside the list makes no engine.
  return nullptr;
}

} // namespace tenic3
