#include "tenic3/proof/KLiveProofChecker.h"

#include <iostream>
#include <memory>
#include <string>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/sat/SatSolver.h"

namespace tenic3 {

// A named definition (a is the formula, name non-empty) or an obligation
// a -> b with its log line.
struct KLiveProofChecker::Step {
  std::string name;
  unsigned long a;
  unsigned long b;
  std::string log;
};

unsigned long KLiveProofChecker::instantiate(Model* model, unsigned i, unsigned j,
                                             unsigned long f) {
  subst_ = counter_.getsubst(model, i);
  AigManager& m = *model->aig_mgr;
  for (size_t p = 0; p < fairness_.size(); ++p)
    if (fairness_[p].second != 0)
      subst_[AigManager::aig_positive(fairness_[p].second)] = p < j ? m.aig_true() : m.aig_false();
  AigManager::NodeMap map(subst_.begin(), subst_.end());
  return m.apply_subst(f, map);
}

void KLiveProofChecker::fill_fairness(Model* model, int prop_index) {
  const Property& prop = model->properties().at(static_cast<size_t>(prop_index));
  fairness_.clear();
  if (extractor_ && !extractor_->fairness().empty()) {
    AigManager* from = extractor_->model()->aig_mgr;
    for (const auto& [condition, monitor] : extractor_->fairness())
      fairness_.emplace_back(model->aig_mgr->import(condition, from),
                             monitor ? model->aig_mgr->import(monitor, from) : 0);
  } else if (prop.fairness && !prop.fairness->empty())
    fairness_.assign(prop.fairness->begin(), prop.fairness->end());
  else
    fairness_.emplace_back(AigManager::aig_not(prop.formula), 0);
}

std::vector<KLiveProofChecker::Step> KLiveProofChecker::steps(Model* model, unsigned long inv,
                                                              const ProofFormulas& f) {
  AigManager& m = *model->aig_mgr;
  const unsigned long init = model->init_relation();
  const unsigned long trans = f.step_trans;
  const unsigned k = counter_.k;
  const unsigned n = static_cast<unsigned>(fairness_.size());
  std::vector<Step> out;
  for (unsigned p = 0; p < n; ++p)
    out.push_back({"|fair[" + std::to_string(p) + "]|", fairness_[p].first, 0, ""});
  out.push_back({"", m.aig_and(init, f.trans_chain), f.inv_at_depth,
                 f.depth > 0 ? "checking init & /\\_{k=0}^" + std::to_string(f.depth - 1) +
                                   " X^k trans -> X^" + std::to_string(f.depth) + " inv[0][0]"
                             : std::string("checking init -> inv[0][0]")});
  auto stage = [](unsigned i, unsigned j) {
    return "inv[" + std::to_string(i) + "][" + std::to_string(j) + "]";
  };
  for (unsigned i = 0; i <= k; ++i) {
    for (unsigned t = 1; t <= n; ++t) {
      const unsigned long u = instantiate(model, i, t - 1, inv);
      const unsigned long fair = fairness_[t - 1].first;
      out.push_back({"|" + stage(i, t - 1) + "|", u, 0, ""});
      out.push_back({"", m.aig_and(u, m.aig_and(trans, AigManager::aig_not(fair))),
                     next_state(*model, u, {}),
                     "checking " + stage(i, t - 1) + " & trans & !fair[" + std::to_string(t) +
                         "] -> X " + stage(i, t - 1)});
      out.push_back({"", m.aig_and(u, m.aig_and(trans, fair)),
                     next_state(*model, instantiate(model, i, t, inv), {}),
                     "checking " + stage(i, t - 1) + " & trans & fair[" + std::to_string(t) +
                         "] -> X " + stage(i, t)});
    }
    const unsigned long h = instantiate(model, i, n, inv);
    const unsigned long target = i < k ? instantiate(model, i + 1, 0, inv) : m.aig_false();
    out.push_back({"", m.aig_and(h, m.aig_and(trans, fairness_[n - 1].first)),
                   next_state(*model, target, {}),
                   "checking " + stage(i, n) + " & trans & fair[" + std::to_string(n) + "] -> " +
                       (i < k ? "X " + stage(i + 1, 0) : std::string("false"))});
  }
  if (!extractor_ || extractor_->constraints().empty()) return out;
  // The next state's inputs are fresh variables; the index is given back.
  const int32_t remembered = model->next_var_index;
  std::unordered_map<unsigned long, unsigned long> inputs;
  for (unsigned long i : model->inputs())
    inputs[i] = m.aig_var(model->next_var_index++);
  model->next_var_index = remembered;
  AigManager* from = extractor_->model()->aig_mgr;
  unsigned long acc = m.aig_true();
  unsigned c = 0;
  for (const LiveConstraintExtractor::Constraint& r : extractor_->constraints()) {
    const unsigned long lit = m.import(r.lit, from);
    unsigned long phi, settled;
    if (r.kind == 0) {
      const unsigned long next = next_state(*model, lit, inputs);
      phi = AigManager::aig_not(m.aig_and(lit, AigManager::aig_not(next)));
      const unsigned long both = m.aig_and(lit, next);
      const unsigned long neither = m.aig_and(AigManager::aig_not(lit), AigManager::aig_not(next));
      settled =
          AigManager::aig_not(m.aig_and(AigManager::aig_not(both), AigManager::aig_not(neither)));
    } else {
      const unsigned long guard = m.import(r.guard, from);
      phi = AigManager::aig_not(m.aig_and(AigManager::aig_not(lit), guard));
      settled = lit;
    }
    out.push_back({"", m.aig_and(trans, acc), phi,
                   "checking stabilizing constraint " + std::to_string(c++) + " (" +
                       (r.kind == 0 ? "monotonic" : "fixed") + ")"});
    acc = m.aig_and(acc, settled);
  }
  return out;
}

void KLiveProofChecker::check(const Options& options, Model* model, int prop_index,
                              const Prover::Clauses& invariant) {
  proof_check_time_ = 0;
  ScopedTimer timer(&proof_check_time_);
  std::unique_ptr<SatSolver> solver = new_proof_solver(options);
  CnfConv cnf(model->aig_mgr, solver.get(), false, false, false);
  AigManager& m = *model->aig_mgr;
  const unsigned long inv = clauses_to_aig(m, invariant);
  fill_fairness(model, prop_index);
  ProofFormulas f(model, simpl_, instantiate(model, 0, 0, inv), m.aig_true());
  if (options.verbosity >= 1)
    std::cout << "checking k-liveness proof with bound " << counter_.k << " and "
              << fairness_.size() << " fairness constraints" << std::endl;
  f.build();
  for (const Step& s : steps(model, inv, f))
    if (s.name.empty()) decide_obligation(m, *solver, cnf, s.a, s.b, options.verbosity, s.log);
  check_simpl_obligations(f, *solver, cnf, options.verbosity);
}

void KLiveProofChecker::dump_smt2(std::ostream& out, const Options&, Model* model, int prop_index,
                                  const Prover::Clauses& invariant) {
  proof_dump_time_ = 0;
  ScopedTimer timer(&proof_dump_time_);
  out << "(set-logic ALL)\n";
  AigManager& m = *model->aig_mgr;
  const unsigned long inv = clauses_to_aig(m, invariant);
  fill_fairness(model, prop_index);
  ProofFormulas f(model, simpl_, instantiate(model, 0, 0, inv), m.aig_true());
  Smt2Writer w(*model, out);
  w.declare_variables();
  w.define(";; initial states", "init", model->init_relation());
  w.define(";; transition relation", "trans", model->trans_relation());
  out << ";; fairness constraints\n";
  for (std::size_t p = 0; p < fairness_.size(); ++p) {
    // The gates the condition needs go before its definition.
    const std::string text = w.formula(fairness_[p].first);
    out << "(define-fun |fair[" << p << "]| () Bool " << text << ")\n";
  }
  f.build();
  for (const Step& s : steps(model, inv, f)) {
    if (s.name.empty())
      w.obligation(s.a, s.b);
    else if (s.name[1] != 'f')
      w.define(";; " + s.name.substr(1, s.name.size() - 2), s.name, s.a);
  }
  dump_simpl_obligations(f, w);
}

Stats KLiveProofChecker::get_stats() const {
  Stats stats;
  if (proof_check_time_ >= 0) add_stat(stats, "proof_check_time", proof_check_time_);
  if (proof_dump_time_ >= 0) add_stat(stats, "proof_dump_time", proof_dump_time_);
  return stats;
}

} // namespace tenic3
