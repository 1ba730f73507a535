/*
 * Turns a k-liveness invariant into implications between AIG formulas, then either decides them
 * with a SAT solver or writes them as SMT-LIB queries. Both routes fill in the fairness
 * conditions, find the counted signal and the added latches, build the transition formulas and
 * walk the same ordered list of steps, with the simplifier's obligations last. The formulas live
 * in the checked model's manager, into which those of the extractor are imported first. A check
 * stops with an exception at the first implication that fails.
 */
#include "tenic3/proof/KLiveProofChecker.h"

#include <ostream>
#include <memory>
#include <string>
#include <unordered_set>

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
  // Stays 0 for a definition, which has no right-hand side.
  unsigned long b;
  std::string log;
};

unsigned long KLiveProofChecker::instantiate(Model* model, unsigned i, unsigned long f) {
  subst_ = counter_.getsubst(model, i);
  // The map is built anew for each call because apply_subst also keeps its memo in it, and results
  // for one counter value do not hold for another.
  AigManager::NodeMap map(subst_.begin(), subst_.end());
  return model->aig_mgr->apply_subst(f, map);
}

// The extractor's pairs take precedence over the property's own, and the negated formula serves
// when both are empty, so the list has at least one entry. A monitor of 0 means none and is not
// imported.
void KLiveProofChecker::fill_fairness(Model* model, int prop_index) {
  // An index out of range throws here, even when the extractor supplies the pairs.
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

// The signal the counter counts, and the latches the engine's model has
// beyond the checked one (those the extractor added), counter excepted.
KLiveProofChecker::Extension KLiveProofChecker::extension(Model* model, int prop_index) const {
  AigManager& m = *model->aig_mgr;
  Extension e;
  const Model* engine = extractor_ ? extractor_->model() : model;
  e.signal = AigManager::aig_not(
      m.import(engine->properties().at(static_cast<size_t>(prop_index)).formula, engine->aig_mgr));
  // True is neutral in the initiation obligation, so without an extractor the extension adds
  // nothing to it.
  e.init = m.aig_true();
  if (!extractor_) return e;
  // Counter latches are left out because each stage replaces them with the constants of its
  // counter value.
  std::unordered_set<int> counter;
  for (unsigned long v : counter_.latches)
    counter.insert(AigManager::aig_var_index(v));
  for (unsigned long v : engine->statevars()) {
    const unsigned long w = m.import(v, engine->aig_mgr);
    if (counter.count(AigManager::aig_var_index(v)) || model->is_statevar(w)) continue;
    // latches and next are filled in step: entry i of one belongs to entry i of the other.
    e.latches.push_back(w);
    e.init =
        m.aig_and(e.init, m.import(const_cast<Model*>(engine)->init_formula(v), engine->aig_mgr));
    e.next.push_back(m.import(engine->next_value(v), engine->aig_mgr));
  }
  return e;
}

// Needs fairness_ filled and f already built, since f's transition formulas are plain true before
// that.
std::vector<KLiveProofChecker::Step> KLiveProofChecker::steps(Model* model, unsigned long inv,
                                                              const ProofFormulas& f,
                                                              const Extension& e) {
  AigManager& m = *model->aig_mgr;
  const unsigned long init = model->init_relation();
  const unsigned k = counter_.k;
  const unsigned long s = e.signal;
  const int32_t remembered = model->next_var_index;
  // The added latches step with the model: each gets a next-state variable
  // of its own, fresh for the checks.
  std::unordered_map<unsigned long, unsigned long> added;
  unsigned long trans = f.step_trans;
  for (std::size_t i = 0; i < e.latches.size(); ++i) {
    const unsigned long next = m.aig_var(model->next_var_index++);
    added[e.latches[i]] = next;
    trans = m.aig_and(trans, m.aig_iff(next, e.next[i]));
  }
  std::vector<Step> out;
  for (std::size_t p = 0; p < fairness_.size(); ++p)
    out.push_back({"|fair[" + std::to_string(p) + "]|", fairness_[p].first, 0, ""});
  // For depth 2 the log reads "init & /\_{k=0}^1 X^k trans & X^2 constraint -> X^2 inv[0]": the
  // invariant is only required after the steps the simplifier dropped.
  out.push_back({"", m.aig_and(m.aig_and(init, e.init), f.trans_chain), f.inv_at_depth,
                 f.depth > 0 ? "checking init & /\\_{k=0}^" + std::to_string(f.depth - 1) +
                                   " X^k trans & X^" + std::to_string(f.depth) +
                                   " constraint -> X^" + std::to_string(f.depth) + " inv[0]"
                             : std::string("checking init -> inv[0]")});
  auto stage = [](unsigned i) { return "inv[" + std::to_string(i) + "]"; };
  // Stage k is included, giving k + 1 stages with two obligations each. With k = 2 the signal
  // leads from inv[0] to inv[1], then to inv[2], and from there to false, so a path that has
  // entered inv[0] can see it at most twice.
  for (unsigned i = 0; i <= k; ++i) {
    const unsigned long u = instantiate(model, i, inv);
    out.push_back({"|" + stage(i) + "|", u, 0, ""});
    out.push_back({"", m.aig_and(u, m.aig_and(trans, AigManager::aig_not(s))),
                   next_state(*model, u, added),
                   "checking " + stage(i) + " & trans & !fair -> X " + stage(i)});
    const unsigned long target = i < k ? instantiate(model, i + 1, inv) : m.aig_false();
    out.push_back({"", m.aig_and(u, m.aig_and(trans, s)), next_state(*model, target, added),
                   "checking " + stage(i) + " & trans & fair -> " +
                       (i < k ? "X " + stage(i + 1) : std::string("false"))});
  }
  if (extractor_ && !extractor_->constraints().empty()) {
    // The next state's inputs are fresh variables.
    std::unordered_map<unsigned long, unsigned long> inputs;
    for (unsigned long i : model->inputs())
      inputs[i] = m.aig_var(model->next_var_index++);
    AigManager* from = extractor_->model()->aig_mgr;
    unsigned long acc = m.aig_true();
    unsigned c = 0;
    // Each constraint is shown under the assumption that the earlier ones have settled, so their
    // order matters: the third may rely on the first two, never the reverse.
    for (const LiveConstraintExtractor::Constraint& r : extractor_->constraints()) {
      const unsigned long lit = m.import(r.lit, from);
      unsigned long phi, settled;
      // A monotonic literal, once true, stays true, so it changes at most once on a path and has
      // settled when it equals its next value. The other kind must hold whenever its guard does,
      // and has settled when it is true.
      if (r.kind == 0) {
        const unsigned long next = next_state(*model, lit, inputs);
        phi = AigManager::aig_not(m.aig_and(lit, AigManager::aig_not(next)));
        settled = m.aig_iff(lit, next);
      } else {
        const unsigned long guard = m.import(r.guard, from);
        phi = AigManager::aig_not(m.aig_and(AigManager::aig_not(lit), guard));
        settled = lit;
      }
      out.push_back({"", m.aig_and(f.step_trans, acc), phi,
                     "checking stabilizing constraint " + std::to_string(c++) + " (" +
                         (r.kind == 0 ? "monotonic" : "fixed") + ")"});
      acc = m.aig_and(acc, settled);
    }
  }
  // Gives the fresh indices back, as build() does with its prefix variables, so the same variable
  // can stand for both. They do not meet in one obligation: only initiation reads trans_chain, and
  // it reads no next-state variable made here.
  model->next_var_index = remembered;
  return out;
}

void KLiveProofChecker::check(const Options& options, Model* model, int prop_index,
                              const Prover::Clauses& invariant) {
  proof_check_time_ = 0;
  ScopedTimer timer(&proof_check_time_);
  // One solver serves the whole list: an obligation is only assumed false for its own query, not
  // asserted, so it does not constrain the next.
  std::unique_ptr<SatSolver> solver = new_proof_solver(options);
  CnfConv cnf(model->aig_mgr, solver.get(), false, false, false);
  AigManager& m = *model->aig_mgr;
  const unsigned long inv = clauses_to_aig(m, invariant);
  fill_fairness(model, prop_index);
  const Extension e = extension(model, prop_index);
  // The property is given as true because the per-step property checks made from it are not used
  // here.
  ProofFormulas f(model, simpl_, instantiate(model, 0, inv), m.aig_true());
  if (options.verbosity >= 1)
    options.logger().out() << "checking k-liveness proof with bound " << counter_.k << " and "
                           << fairness_.size() << " fairness constraints" << std::endl;
  f.build();
  for (const Step& s : steps(model, inv, f, e))
    if (s.name.empty()) decide_obligation(m, *solver, cnf, s.a, s.b, options, s.log);
  check_simpl_obligations(f, *solver, cnf, options);
}

void KLiveProofChecker::dump_smt2(std::ostream& out, const Options&, Model* model, int prop_index,
                                  const Prover::Clauses& invariant) {
  // Replaces the -1 that tells get_stats there has been no dump yet.
  proof_dump_time_ = 0;
  ScopedTimer timer(&proof_dump_time_);
  out << "(set-logic ALL)\n";
  AigManager& m = *model->aig_mgr;
  const unsigned long inv = clauses_to_aig(m, invariant);
  fill_fairness(model, prop_index);
  const Extension e = extension(model, prop_index);
  ProofFormulas f(model, simpl_, instantiate(model, 0, inv), m.aig_true());
  Smt2Writer w(*model, out);
  // Has to precede the definitions, which refer to these names. Added latches and fresh variables
  // are not covered; the writer declares them as v plus their index on first use.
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
  for (const Step& s : steps(model, inv, f, e)) {
    // The second character tells the definitions apart: |fair[0]| was written above and is
    // skipped, while |inv[0]| is defined here under the comment "inv[0]", its bars cut off.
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
