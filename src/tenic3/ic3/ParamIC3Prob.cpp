// The probability of the bad regions found by parametric IC3: each
// parameter is an independent random variable, true with its given
// probability; the union of the regions is converted to a BDD over the
// parameters and its probability summed over the paths, bottom-up.
#include "tenic3/aig/BddBridge.h"
#include "tenic3/ic3/ParamIC3.h"
#include "tenic3/model/Cardinality.h"
#include "tenic3/model/Params.h"
#include "tenic3/utils/Utils.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <unordered_map>
#include <vector>

namespace tenic3 {

// Computes how likely a random parameter valuation is to be bad, and from that how much
// probability the search may still have to find. Blocking clauses are conjoined and negated, which
// gives the union of the regions, so overlapping regions are not counted twice. bdd_probability
// turns such a formula into a BDD and weighs it; the other methods feed it formulas or use the
// stored results for the stop test and the report.
double ParamIC3::bdd_probability(unsigned long formula) {
  BDDManager bm(0);
  BDDAigEncoder enc(&bm, model->aig_mgr);
  const BDD root = enc.to_bdd(formula);
  std::unordered_map<int, double> var_probs;
  var_probs.max_load_factor(1.0f);
  // The encoder maps BDD variables to AIG variables, the key of param_probs. A parameter without
  // an entry gets 0.0.
  for (auto it = enc.var_map_begin(); it != enc.var_map_end(); ++it)
    var_probs[it->first] = param_probs[it->second];
  std::unordered_map<BDD, double, BDDHash> memo;
  memo.max_load_factor(1.0f);
  memo[bm.bdd_zero()] = 0.0;
  memo[bm.bdd_one()] = 1.0;
  std::vector<BDD> stack{root};
  while (!stack.empty()) {
    const BDD t = stack.back();
    if (memo.count(t)) {
      stack.pop_back();
      continue;
    }
    // A node stays on the stack until both children have values. A shared node may be pushed
    // twice, which the memo test above absorbs.
    const BDD e = t.else_child(), th = t.then_child();
    auto ei = memo.find(e), ti = memo.find(th);
    if (ei == memo.end()) stack.push_back(e);
    if (ti == memo.end()) stack.push_back(th);
    if (ei == memo.end() || ti == memo.end()) continue;
    stack.pop_back();
    const double p = var_probs.at(t.index());
    // With p = 0.2, a then value of 1 and an else value of 0.5 give 0.2 + 0.4 = 0.6.
    memo[t] = ti->second * p + ei->second * (1.0 - p);
  }
  return memo.at(root);
}

double ParamIC3::compute_current_prob() {
  AigManager* mgr = model->aig_mgr;
  unsigned long c = clauses_to_aig(model->aig_mgr, clauses);
  if (outer_clauses) c = mgr->aig_and(c, clauses_to_aig(model->aig_mgr, *outer_clauses));
  return bdd_probability(AigManager::aig_not(c));
}

double ParamIC3::estimate_missing_prob(unsigned long k) {
  AigManager* mgr = model->aig_mgr;
  std::vector<unsigned long> negated;
  for (unsigned long x : params)
    negated.push_back(AigManager::aig_not(x));
  // At least k of the negated parameters true means at least k parameters false.
  const unsigned long at_least =
      make_atleast(model, negated, static_cast<unsigned>(k), options.paramic3_card_adder);
  unsigned long c = clauses_to_aig(model->aig_mgr, clauses);
  if (outer_clauses) c = mgr->aig_and(c, clauses_to_aig(model->aig_mgr, *outer_clauses));
  return bdd_probability(mgr->aig_and(at_least, AigManager::aig_not(c)));
}

bool ParamIC3::reached_prob_threshold() const {
  const double e = options.paramic3_params_prob_err;
  // A bound of 0 or less turns the test off, and a zero current_prob must not reach the division.
  if (e <= 0 || current_prob <= 0) return false;
  return e > std::fabs(current_prob - missing_prob) / current_prob;
}

void ParamIC3::print_prob(const char* prefix) const {
  options.logger().out() << prefix << std::scientific << std::setprecision(10) << current_prob
                         << ", missing <= " << missing_prob
                         << ", total <= " << current_prob + missing_prob
                         << ", pruned = " << 1 - (missing_prob + current_prob)
                         << ", time = " << std::fixed << std::setprecision(3) << get_cpu_time_sec()
                         << std::endl;
}

} // namespace tenic3
