// What an IC3 prover hands to a later prover of the same model: clauses
// that hold in the states it searched (its invariant, or its last frame).
//
//   std::unique_ptr<Prover::LearntInfo> info(first.get_learnt_info());
//   second.set_learnt_info(info.get());   // takes the clauses; info is left empty
#pragma once

#include "qrx/ic3/prover/Prover.h"

#include <vector>

namespace qrx::ic3 {

class IC3SatLearntInfo : public Prover::LearntInfo {
public:
  IC3SatLearntInfo* clone() const override { return new IC3SatLearntInfo(*this); }

  std::vector<std::vector<TheoryLit>> clauses; // each read as the disjunction of its literals
};

} // namespace qrx::ic3
