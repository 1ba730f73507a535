// The combined parametric BMC / IC3 engine.
#include "tenic3/ic3/ParamBMCIC3.h"

#include "tenic3/model/Cardinality.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/Params.h"

namespace tenic3 {

// Runs parametric BMC first, then passes its clauses to IC3 as a constraint on the shared model. A
// plain IC3 run tries to prove what is left, and parametric IC3 is built only when that fails. The
// result methods therefore use ic3_ to tell which stages ran. prove() puts the model's constraint
// back afterwards, so a later query must add again what it needs.
ParamBMCIC3::ParamBMCIC3(const Options& options, Model* model, std::uint64_t prop)
    : options_(options), model_(model), prop_(prop),
      bmc_(std::make_unique<ParamBMC>(options, model, prop, true)),
      init_constraint_(model->constraint()), bmc_constraint_(model->aig_mgr->aig_true()) {}

Verdict ParamBMCIC3::prove() {
  if (region_callback_) bmc_->set_param_region_callback(region_callback_);
  Verdict result = bmc_->prove();
  if (result != Verdict::UNDECIDED) return result;
  Clauses found;
  bmc_->get_final_invariant(&found);
  const unsigned long c = clauses_to_aig(model_->aig_mgr, found);
  model_->add_aiger_constraint(c);
  bmc_constraint_ = c;
  // Saved before the cardinality bound is added, so that parametric IC3 starts from the BMC
  // clauses and applies the bound itself.
  const unsigned long with_bmc = model_->constraint();
  if (options_.paramic3_monotonic_atmost >= 0) {
    std::vector<unsigned long> negated;
    for (unsigned long x : bmc_->parameters())
      negated.push_back(AigManager::aig_not(x));
    model_->add_aiger_constraint(make_atmost(
        model_, negated, static_cast<unsigned>(options_.paramic3_monotonic_atmost), false));
  }
  {
    IC3 plain(options_, model_, prop_);
    result = plain.prove();
  }
  model_->set_aiger_constraint(with_bmc);
  if (result != Verdict::HOLDS) {
    // With 2, the layered search checks the remaining space by a plain IC3 run instead of through
    // a layer's invariant.
    if (options_.paramic3_monotonic_layering != 0) options_.paramic3_monotonic_layering = 2;
    ic3_ = std::make_unique<ParamIC3>(options_, model_, prop_);
    if (region_callback_) ic3_->set_param_region_callback(region_callback_);
    result = ic3_->prove();
  }
  model_->set_aiger_constraint(init_constraint_);
  return result;
}

int ParamBMCIC3::get_counterexample_trace(Trace* out) {
  if (!ic3_) return bmc_->get_counterexample_trace(out);
  // The trace is read under the BMC clauses that were in force while ic3_ ran.
  model_->set_aiger_constraint(model_->aig_mgr->aig_and(model_->constraint(), bmc_constraint_));
  const int r = ic3_->get_counterexample_trace(out);
  model_->set_aiger_constraint(init_constraint_);
  return r;
}

bool ParamBMCIC3::get_final_invariant(Clauses* out) {
  if (!bmc_->get_final_invariant(out)) return false;
  if (!ic3_) return true;
  Clauses more;
  const bool ok = ic3_->get_final_invariant(&more);
  out->insert(out->end(), more.begin(), more.end());
  return ok;
}

Stats ParamBMCIC3::get_stats() {
  Stats s;
  for (const auto& [name, value] : bmc_->get_stats())
    s.emplace_back("bmc_" + name, value);
  if (ic3_)
    for (const auto& [name, value] : ic3_->get_stats())
      s.emplace_back("ic3_" + name, value);
  return s;
}

} // namespace tenic3
