// The parameters of parameter synthesis: latches whose next state is
// themselves, named by variable index in a white-space separated list.
//
//   std::vector<unsigned long> ps = tenic3::read_parameters(&model, "3 4 5", false);
#pragma once

#include <string>
#include <vector>

namespace tenic3 {

class Model;

// The variables listed, in list order, read until the first token that is
// not an integer. Throws Prover::error "parameter is not a state var" or
// "parameter is not a frozen var"; a repeated variable throws "duplicate
// parameter", or is left out when `merge_repeated`.
std::vector<unsigned long> read_parameters(Model* model, const std::string& list,
                                           bool merge_repeated);

class AigManager;

// The conjunction of the clauses in list order, each the disjunction of its
// literals in order: the true literal for no clause, false for an empty one.
unsigned long clauses_to_aig(AigManager* mgr, const std::vector<std::vector<unsigned long>>& list);

} // namespace tenic3
