// Engines by algorithm name: one table gives both the names and the makers.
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

namespace {

template <class Engine>
Prover* make(const std::string&, const Options& options, Model* model, uint64_t prop_index) {
  return new Engine(options, model, prop_index);
}

Prover* make_parambmc(const std::string&, const Options& options, Model* model,
                      uint64_t prop_index) {
  return new ParamBMC(options, model, prop_index, false);
}

// Liveness to safety around the engine named after the prefix.
Prover* make_l2s(const std::string& name, const Options& options, Model* model,
                 uint64_t prop_index) {
  return new L2S(name.substr(4), options, model, prop_index);
}

// Every engine: its name (in the order of the name list) and its maker.
struct Engine {
  const char* name;
  Prover* (*make)(const std::string&, const Options&, Model*, uint64_t);
};

constexpr Engine kEngines[] = {
    {"ic3", make<IC3>},
    {"aic3", make<AbsIC3>},
    {"bmc", make<BMC>},
    {"ind", make<KInduction>},
    {"itp", make<ItpMc>},
    {"itps", make<ItpSeq>},
    {"dar", make<ItpDar>},
    {"avy", make<Avy>},
    {"paramic3", make<ParamIC3>},
    {"parambmc", make_parambmc},
    {"parambmcic3", make<ParamBMCIC3>},
    {"l2s-paramic3", make<ParamIC3L2S>},
    {"l2s-ic3", make_l2s},
    {"l2s-ind", make_l2s},
    {"l2s-itp", make_l2s},
    {"l2s-avy", make_l2s},
    {"l2s-aic3", make_l2s},
    {"l2s-itps", make_l2s},
    {"l2s-dar", make_l2s},
    {"rarity", make<RaritySimulationProver>},
    {"rlive", make<RLive>},
};

} // namespace

std::vector<std::string> Prover::getnames() {
  std::vector<std::string> names;
  for (const Engine& e : kEngines)
    names.emplace_back(e.name);
  return names;
}

Prover* Prover::get(const std::string& name, const Options& options, Model* model,
                    uint64_t prop_index) {
  for (const Engine& e : kEngines)
    if (name == e.name) return e.make(name, options, model, prop_index);
  // A name outside the list makes no engine.
  return nullptr;
}

} // namespace tenic3
