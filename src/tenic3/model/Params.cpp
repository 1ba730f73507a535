// Reading the parameter list of parameter synthesis.
#include "tenic3/model/Params.h"

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/prover/Prover.h"

#include <sstream>
#include <unordered_set>

namespace tenic3 {

std::vector<unsigned long> read_parameters(Model* model, const std::string& list,
                                           bool merge_repeated) {
  std::vector<unsigned long> params;
  std::unordered_set<unsigned long> seen;
  std::istringstream in(list);
  int i;
  while (in >> i) {
    const unsigned long x = model->aig_mgr->aig_var(i);
    // Must precede the frozen check: next_value gives 0 for a variable that is no latch, which
    // would be reported as not frozen.
    if (!model->is_statevar(x)) throw Prover::error("parameter is not a state var");
    // The literals must match exactly, so a latch that steps to its own negation is refused.
    if (model->next_value(x) != x) throw Prover::error("parameter is not a frozen var");
    // For "3 4 3" merging yields variables 3 and 4; otherwise the second 3 throws.
    if (!seen.insert(x).second) {
      if (merge_repeated) continue;
      throw Prover::error("duplicate parameter");
    }
    params.push_back(x);
  }
  return params;
}

unsigned long clauses_to_aig(AigManager* mgr, const std::vector<std::vector<unsigned long>>& list) {
  unsigned long c = mgr->aig_true();
  for (const auto& clause : list) {
    unsigned long d = mgr->aig_false();
    // Each step is d or l by De Morgan: from false, literals a and b give a, then !(!a & !b).
    for (unsigned long l : clause)
      d = AigManager::aig_not(mgr->aig_and(AigManager::aig_not(d), AigManager::aig_not(l)));
    c = mgr->aig_and(c, d);
  }
  return c;
}

} // namespace tenic3
