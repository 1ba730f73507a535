// The relational-encoding pattern finder: four scans of the model's latches
// and of the property's top node, run in order by the constructor (later
// scans read what the earlier ones found). The rarity simulation reads the
// result to recode such a model before simulating it.
#include "tenic3/model/PatternRel2Fn.h"

#include <ostream>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"

namespace tenic3 {

PatternRel2Fn::PatternRel2Fn(const Options& options, const Model& model)
    : options(options), model(model), prop_idx(model.properties().size() == 1 ? 0 : -1),
      has_init(false), init_latch(0), has_del_init(false), del_init_latch(0), valid(false),
      valid_latch(0) {
  l2i_pairs.max_load_factor(1.0);
  find_l2i_pairs();
  find_init();
  find_del_init();
  find_valid();
}

void PatternRel2Fn::find_l2i_pairs() {
  l2i_pairs.clear();
  for (unsigned long s : model.statevars()) {
    const unsigned long n = AigManager::aig_positive(model.next_value(s));
    if (model.is_inputvar(n)) l2i_pairs[n] = AigManager::aig_positive(s);
  }
}

void PatternRel2Fn::find_init() {
  has_init = false;
  for (unsigned long s : model.statevars())
    if (model.next_value(s) == model.aig_mgr->aig_true()) {
      has_init = true;
      init_latch = AigManager::aig_positive(s);
      return;
    }
}

void PatternRel2Fn::find_del_init() {
  has_del_init = false;
  if (!has_init) return;
  for (unsigned long s : model.statevars())
    if (model.next_value(s) == init_latch) {
      has_del_init = true;
      del_init_latch = AigManager::aig_positive(s);
      return;
    }
}

void PatternRel2Fn::find_valid() {
  valid = false;
  if (!has_init || prop_idx < 0) return;
  if (static_cast<std::size_t>(prop_idx) >= model.properties().size()) {
    options.logger().out() << "Specified a property index out of bouds" << std::endl;
    return;
  }
  const unsigned long p = model.properties()[static_cast<std::size_t>(prop_idx)].formula;
  if (!AigManager::aig_is_and(p)) return;
  const AigManager::Aig_* top = AigManager::aig_node(p);
  unsigned long c;
  if (model.is_statevar(AigManager::aig_positive(top->left)))
    c = top->left;
  else if (model.is_statevar(AigManager::aig_positive(top->right)))
    c = top->right;
  else
    return;
  // The next-state function must be !(!A & !B) with A and B AND nodes.
  const unsigned long n = model.next_value(AigManager::aig_positive(c));
  if (!AigManager::aig_is_negated(n) || !AigManager::aig_is_and(n)) return;
  const AigManager::Aig_* disj = AigManager::aig_node(n);
  for (unsigned long operand : {disj->left, disj->right})
    if (!AigManager::aig_is_negated(operand) || !AigManager::aig_is_and(operand)) return;
  valid_latch = c;
  valid = true;
}

} // namespace tenic3
