/*
 * Relaxes a property step by step, each increment adding one latch to the model that lets prop
 * survive one more failing step.
 */
#include "tenic3/ic3/KLiveness.h"

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"

#include <algorithm>

namespace tenic3 {

void KLivenessCounter::init(Model* model, unsigned long p) {
  (void)model;
  k = 0;
  prop = p;
}

unsigned long KLivenessCounter::increment(Model* model) {
  AigManager* m = model->aig_mgr;
  ++k;
  const unsigned long v = m->aig_var(model->next_var_index++);
  latches.push_back(v);
  const unsigned long q = prop;
  // Stays true while the old property held at every earlier step.
  model->add_aiger_latch(v, m->aig_true(), m->aig_and(q, v));
  // New property: q or v. If q fails at steps 2 and 5, v is false from step 3, so prop first fails
  // at 5.
  prop = AigManager::aig_not(m->aig_and(AigManager::aig_not(q), AigManager::aig_not(v)));
  return v;
}

std::unordered_map<unsigned long, unsigned long> KLivenessCounter::getsubst(Model* model,
                                                                            unsigned j) const {
  std::unordered_map<unsigned long, unsigned long> subst;
  subst.max_load_factor(1.0f);
  AigManager* m = model->aig_mgr;
  // A larger j is capped. With three latches, j = 2 gives false, false, true; j = 0 gives the
  // initial values.
  const std::size_t reached = std::min<std::size_t>(j, latches.size());
  for (std::size_t i = 0; i < latches.size(); ++i)
    subst[m->aig_var(AigManager::aig_var_index(latches[i]))] =
        i < reached ? m->aig_false() : m->aig_true();
  return subst;
}

} // namespace tenic3
