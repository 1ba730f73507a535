// All-SAT enumeration: every complete, theory-consistent assignment is
// reported to the hook, blocked by a clause over the important variables,
// and the search goes on from the backjump that clause forces.
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/GhostFilter.h"

namespace qrx {

using dpll::Lit;

int DpllSolver::allsat(const AllSatModelFoundHook* hook, const std::vector<int>& important_vars,
                       lbool polarity) {
  struct Reset {
    DpllSolver* s;
    ~Reset() {
      s->allsat_models_ = 0;
      s->allsat_running_ = false;
      s->allsat_hook_ = nullptr;
      s->important_vars_.clear();
    }
  } reset{this};
  important_vars_ = important_vars;
  allsat_polarity_ = polarity;
  allsat_hook_ = hook;
  allsat_running_ = true;
  allsat_models_ = 0;
  if (next_var() == 0) return -2;
  // Every model is read on the important variables (every variable with a
  // term when none is named): the preprocessor may not eliminate them, and
  // brings back those it had eliminated before the search.
  if (preprocessor_ != nullptr && important_vars.empty()) {
    for (int v = 0; v < next_var(); ++v)
      if (var_term(v) != nullptr) preprocessor_->request_restore(v);
  } else if (preprocessor_ != nullptr) {
    for (int v : important_vars)
      preprocessor_->request_restore(v);
  }
  const bool sat = solve();
  return sat ? -2 : allsat_models_;
}

bool DpllSolver::allsat_backjump_and_learn() {
  ++allsat_models_;
  std::vector<Lit> block;
  auto consider = [&](int v) {
    if (var_term(v) == nullptr) return;
    const lbool val = assigns_[v];
    if ((allsat_polarity_ == l_True || allsat_polarity_ == l_False) && val != allsat_polarity_)
      return;
    if (val == l_False)
      block.push_back(dpll::mk_lit(v, false));
    else if (val == l_True)
      block.push_back(dpll::mk_lit(v, true));
  };
  if (important_vars_.empty()) {
    for (int v = 0; v < next_var(); ++v)
      consider(v);
  } else {
    for (int v : important_vars_)
      consider(v);
  }
  if (config_->allsat_minimize_model && ghost_filter_ != nullptr) allsat_minimize(block);
  if (allsat_hook_ != nullptr) {
    allsat_cube_.clear();
    for (Lit b : block)
      allsat_cube_.emplace_back(var_term(dpll::var(b)), !dpll::sign(b));
    if (!(*allsat_hook_)(allsat_cube_)) throw interrupted("AllSat hook returned false, aborting");
  }
  if (!btpoint_lits_.empty()) block.push_back(btpoint_lits_.back() ^ 1);
  if (block.empty()) return false;
  order_literals_for_watching(block.data(), block.size());
  Clause* c = new_clause(block, true, false);
  if (!config_->allsat_allow_duplicates) {
    c->add_ref();
    clauses_.push_back(c);
    if (proof_logging_) store_hyp_proof(c);
    if (c->size() >= 2) attach_clause(*c);
    if (config_->allsat_minimize_model && ghost_filter_ != nullptr) ghost_filter_->tell_clause(c);
  }
  // With duplicates allowed the clause is watched nowhere: analysing it
  // must not move its watches.
  unattached_conflict_ = config_->allsat_allow_duplicates;
  const bool ok = backjump_and_learn(c);
  unattached_conflict_ = false;
  return ok;
}

} // namespace qrx
