// Engines by algorithm name.
#include <algorithm>

#include "tenic3/bmc/BMC.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/kind/KInduction.h"
#include "tenic3/live/L2S.h"
#include "tenic3/prover/Prover.h"

namespace tenic3 {

Prover* Prover::get(const std::string& name, const Options& options, Model* model,
                    uint64_t prop_index) {
  if (name == "bmc") return new BMC(options, model, prop_index);
  if (name == "ic3") return new IC3(options, model, prop_index);
  if (name == "ind") return new KInduction(options, model, prop_index);
  // The other listed names are engines of the library not built yet; a name
  // outside the list names no engine.
  std::vector<std::string> names = getnames();
  if (std::find(names.begin(), names.end(), name) == names.end()) return nullptr;
  if (name.compare(0, 4, "l2s-") == 0 && name != "l2s-paramic3")
    return new L2S(name.substr(4), options, model, prop_index);
  throw Prover::error("algorithm `" + name + "' is not available yet");
}

} // namespace tenic3
