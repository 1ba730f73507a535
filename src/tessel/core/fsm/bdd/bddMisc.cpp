// Names of the BDD-based language-emptiness algorithms, as options list them.
#include "tessel/core/fsm/bdd/bdd.h"

const char* Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int algorithm) {
  switch (algorithm) {
  case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD:
    return "EL_bwd";
  case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD:
    return "EL_fwd";
  default:
    return "Unknown";
  }
}
