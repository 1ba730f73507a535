// The BDD machines: names of the algorithms of BDD-based language emptiness
// of Buchi fair transition systems.
//
//   Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD);
//   // "EL_fwd"
#pragma once

typedef enum BddOregJusticeEmptinessBddAlgorithmType {
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD = 0,
  BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD = 1,
} BddOregJusticeEmptinessBddAlgorithmType;

// "EL_bwd" for 0, "EL_fwd" for 1, "Unknown" otherwise.
const char* Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int algorithm);
