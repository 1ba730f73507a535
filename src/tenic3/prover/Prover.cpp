/*
 * Spells out the accepted engine names as string literals.
 */
#include "tenic3/prover/Prover.h"

namespace tenic3 {

// Each call builds a new vector, so a caller may reorder or edit its copy.
std::vector<std::string> Prover::getnames() {
  return {"ic3",     "aic3",     "bmc",      "ind",         "itp",          "itps",    "dar",
          "avy",     "paramic3", "parambmc", "parambmcic3", "l2s-paramic3", "l2s-ic3", "l2s-ind",
          "l2s-itp", "l2s-avy",  "l2s-aic3", "l2s-itps",    "l2s-dar",      "rarity",  "rlive"};
}

} // namespace tenic3
