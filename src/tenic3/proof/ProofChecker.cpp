#include "tenic3/proof/ProofChecker.h"

#include <algorithm>
#include <ostream>
#include <memory>
#include <sstream>

#include "tenic3/aig/AigManager.h"
#include "tenic3/bmc/SeqSimpl.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/unroll/ModelUnroll.h"

namespace tenic3 {

std::unique_ptr<SatSolver> new_proof_solver(const Options& options) {
  SatSolverFactory* factory = options.sat_factory();
  if (!factory) throw Prover::error("unknown solver `" + options.sat_solver + "'");
  std::unique_ptr<SatSolver> solver(factory->new_satsolver(false));
  if (!solver) throw Prover::error("solver " + options.sat_solver + " made no solver");
  return solver;
}

unsigned long clauses_to_aig(AigManager& m, const Prover::Clauses& clauses) {
  unsigned long result = m.aig_true();
  for (const std::vector<unsigned long>& clause : clauses) {
    unsigned long c = m.aig_false();
    for (unsigned long l : clause) {
      unsigned long v = m.aig_var(AigManager::aig_var_index(l));
      if (AigManager::aig_is_negated(l)) v = AigManager::aig_not(v);
      c = AigManager::aig_not(m.aig_and(AigManager::aig_not(c), AigManager::aig_not(v)));
    }
    result = m.aig_and(result, c);
  }
  return result;
}

unsigned long next_state(Model& model, unsigned long f,
                         const std::unordered_map<unsigned long, unsigned long>& extra) {
  AigManager::NodeMap subst(extra.begin(), extra.end());
  for (unsigned long l : model.statevars())
    subst[l] = model.next(l);
  return model.aig_mgr->apply_subst(f, subst);
}

namespace {

// A -> B as !(A /\ !B).
unsigned long implies(AigManager& m, unsigned long a, unsigned long b) {
  return AigManager::aig_not(m.aig_and(a, AigManager::aig_not(b)));
}

// The obligations of an invariant, in the order they are decided.
struct Obligation {
  unsigned long a;
  unsigned long b;
  std::string log;
  // Printed whatever the verbosity, when it is not 0.
  bool always;
};

// A certificate that leaves K > 0 steps to the checker (no simplifier):
// for each m < K, no path of m steps from an initial state, the constraint
// holding on the way, violates the property at its end; and no path of K
// steps from a state of the invariant, with the constraint and the
// property at every state before the last, violates it at the last. The
// steps are unrolled over the model's functions, each with inputs of its own.
// With the invariant's closure under the transitions this excludes every
// reachable violation: the first one, at step n, is either within the first
// K steps or the end of K steps from the reachable state of step n - K.
std::vector<Obligation> lookahead_obligations(Model& model, unsigned long init, unsigned long inv,
                                              unsigned long prop, int steps) {
  AigManager& m = *model.aig_mgr;
  ModelUnroll unroll(&model, false);
  const unsigned long constraint = model.constraint();
  std::vector<Obligation> out;
  unsigned long path = init;
  for (int k = 0; k < steps; ++k) {
    const std::string n = std::to_string(k);
    out.push_back({path, unroll.unroll(prop, k),
                   k == 0 ? std::string("checking init -> prop")
                          : "checking init & /\\_{k=0}^" + std::to_string(k - 1) +
                                " X^k trans -> X^" + n + " prop",
                   false});
    path = m.aig_and(path, unroll.unroll(constraint, k));
  }
  unsigned long ahead = inv;
  for (int k = 0; k < steps; ++k)
    ahead = m.aig_and(ahead, m.aig_and(unroll.unroll(constraint, k), unroll.unroll(prop, k)));
  const std::string below = std::to_string(steps - 1);
  out.push_back({ahead, unroll.unroll(prop, steps),
                 "checking inv & /\\_{k=0}^" + below + " X^k (trans & prop) -> X^" +
                     std::to_string(steps) + " prop",
                 false});
  return out;
}

std::vector<Obligation> invariant_obligations(Model& model, const ProofFormulas& f,
                                              unsigned long region, int lookahead) {
  AigManager& m = *model.aig_mgr;
  const unsigned long init = m.aig_and(model.init_relation(), region);
  std::vector<Obligation> out;
  if (f.depth > 0) {
    const std::string d = std::to_string(f.depth);
    for (std::size_t n = 0; n < f.prefix_steps.size(); ++n) {
      const auto& [trans, prop] = f.prefix_steps[n];
      out.push_back({m.aig_and(init, trans), prop,
                     n == 0 ? std::string("checking init -> prop")
                            : "checking init & /\\_{k=0}^" + std::to_string(n - 1) +
                                  " X^k trans -> X^" + std::to_string(n) + " prop",
                     true});
    }
    out.push_back({m.aig_and(init, f.trans_chain), f.inv_at_depth,
                   "checking init & /\\_{k=0}^" + std::to_string(f.depth - 1) + " X^k trans & X^" +
                       d + " constraint -> X^" + d + " inv",
                   true});
  } else {
    out.push_back({init, f.inv, "checking init -> inv", false});
  }
  out.push_back({m.aig_and(f.inv, f.step_trans), next_state(model, f.inv, {}),
                 "checking inv & trans -> X inv", false});
  if (lookahead > 0) {
    const std::vector<Obligation> ahead =
        lookahead_obligations(model, init, f.inv, f.prop, lookahead);
    out.insert(out.end(), ahead.begin(), ahead.end());
    return out;
  }
  out.push_back({m.aig_and(f.inv, f.simpl_invar), f.prop, "checking inv -> prop", false});
  return out;
}

// The simplifier's obligations: (a, b, log).
std::vector<Obligation> simpl_obligations(const ProofFormulas& f) {
  if (!f.simpl) return {};
  Model& model = *f.model;
  AigManager& m = *model.aig_mgr;
  const unsigned long init = model.init_relation();
  const std::string d = std::to_string(f.depth);
  std::string reach = f.depth > 0
                          ? "checking init & /\\_{k=0}^" + std::to_string(f.depth - 1) +
                                " X^k trans & X^" + d + " constraint -> X^" + d + " simpl_ind_invar"
                          : std::string("checking init -> simpl_ind_invar");
  return {{f.simpl_ind_invar, f.simpl_invar, "checking simpl_ind_invar -> simpl_invar", false},
          {m.aig_and(init, f.trans_chain), f.simpl_ind_at_depth, reach, false},
          {m.aig_and(f.simpl_ind_invar, model.trans_relation()),
           next_state(model, f.simpl_ind_invar, {}),
           "checking simpl_ind_invar & trans -> X simpl_ind_invar", false}};
}

} // namespace

ProofFormulas::ProofFormulas(Model* model, const SeqSimpl* simpl, unsigned long inv,
                             unsigned long prop)
    : model(model), simpl(simpl), inv(inv), prop(prop),
      depth(simpl ? std::max(0, simpl->get_td_depth()) : 0), frame_vars(model->statevars()),
      trans_chain(model->aig_mgr->aig_true()), step_trans(model->aig_mgr->aig_true()),
      inv_at_depth(inv), simpl_invar(model->aig_mgr->aig_true()),
      simpl_ind_invar(model->aig_mgr->aig_true()), simpl_ind_at_depth(model->aig_mgr->aig_true()) {}

void ProofFormulas::build() {
  AigManager& m = *model->aig_mgr;
  const unsigned long T = model->trans_relation();
  prefix_steps.clear();
  inv_at_depth = inv;
  if (!simpl) {
    trans_chain = T;
    step_trans = T;
    simpl_invar = simpl_ind_invar = simpl_ind_at_depth = m.aig_true();
    return;
  }
  const unsigned long S =
      model->aig_mgr->import(simpl->get_simpl_invariant(false), simpl->original_manager());
  const unsigned long SI =
      model->aig_mgr->import(simpl->get_simpl_invariant(true), simpl->original_manager());
  simpl_invar = S;
  simpl_ind_invar = SI;
  simpl_ind_at_depth = SI;
  step_trans = m.aig_and(T, m.aig_and(S, next_state(*model, S, {})));
  trans_chain = m.aig_true();
  if (depth == 0) return;
  // Frame k reads its own inputs: the prefix covers every input sequence,
  // not only the constant ones. Frame 0 reads the model's inputs.
  const int32_t remembered = model->next_var_index;
  const std::vector<unsigned long>& latches = model->statevars();
  const std::vector<unsigned long>& inputs = model->inputs();
  std::vector<unsigned long> frame_inputs = inputs;
  prefix_steps.emplace_back(m.aig_true(), prop);
  for (int k = 0; k < depth; ++k) {
    subst_.clear();
    for (std::size_t i = 0; i < inputs.size(); ++i)
      subst_[inputs[i]] = frame_inputs[i];
    for (std::size_t u = 0; u < latches.size(); ++u) {
      const unsigned long fresh = m.aig_var(model->next_var_index++);
      subst_[model->next(latches[u])] = fresh;
      subst_[latches[u]] = frame_vars[u];
      frame_vars[u] = fresh;
    }
    AigManager::NodeMap map(subst_.begin(), subst_.end());
    trans_chain = m.aig_and(trans_chain, m.apply_subst(T, map));
    for (unsigned long& i : frame_inputs)
      i = m.aig_var(model->next_var_index++);
    if (k + 1 == depth) break;
    // The property at frame k + 1: the latches of frame k + 1 and its inputs.
    AigManager::NodeMap pmap;
    for (std::size_t i = 0; i < inputs.size(); ++i)
      pmap[inputs[i]] = frame_inputs[i];
    for (std::size_t u = 0; u < latches.size(); ++u)
      pmap[latches[u]] = frame_vars[u];
    prefix_steps.emplace_back(trans_chain, m.apply_subst(prop, pmap));
  }
  model->next_var_index = remembered;
  subst_.clear();
  for (std::size_t i = 0; i < inputs.size(); ++i)
    subst_[inputs[i]] = frame_inputs[i];
  for (std::size_t u = 0; u < latches.size(); ++u)
    subst_[latches[u]] = frame_vars[u];
  // One map for every formula at frame d: it is the memo of the walks too,
  // so the cones they share are rebuilt once.
  AigManager::NodeMap at_frame(subst_.begin(), subst_.end());
  inv_at_depth = m.apply_subst(inv, at_frame);
  prefix_steps.emplace_back(trans_chain, m.apply_subst(prop, at_frame));
  simpl_ind_at_depth = m.apply_subst(SI, at_frame);
  trans_chain = m.aig_and(trans_chain, m.apply_subst(model->constraint(), at_frame));
}

unsigned long ProofFormulas::at_depth(unsigned long f) {
  if (depth == 0) return f;
  if (at_depth_.empty()) at_depth_.insert(subst_.begin(), subst_.end());
  return model->aig_mgr->apply_subst(f, at_depth_);
}

void decide_obligation(AigManager& m, SatSolver& solver, CnfConv& cnf, unsigned long a,
                       unsigned long b, const Options& options, const std::string& log) {
  if (options.verbosity >= 1) options.logger().out() << log << std::endl;
  std::vector<SatLit> assumption(1, -cnf.clausify(implies(m, a, b)));
  if (solver.solve(assumption)) throw ProofChecker::invalid();
}

void check_simpl_obligations(const ProofFormulas& f, SatSolver& solver, CnfConv& cnf,
                             const Options& options) {
  for (const Obligation& o : simpl_obligations(f))
    decide_obligation(*f.model->aig_mgr, solver, cnf, o.a, o.b, options, o.log);
}

void dump_simpl_obligations(const ProofFormulas& f, Smt2Writer& w) {
  if (!f.simpl) return;
  w.define(";; preprocessing simplifications inductive invariant", "simpl_ind_invar",
           f.simpl_ind_invar);
  for (const Obligation& o : simpl_obligations(f))
    w.obligation(o.a, o.b);
}

namespace {

// Whether every variable of the formula is a latch that keeps its value.
bool over_frozen_latches(Model& model, unsigned long f) {
  std::vector<unsigned long> stack(1, AigManager::aig_positive(f));
  std::unordered_map<unsigned long, bool> seen;
  while (!stack.empty()) {
    const unsigned long n = stack.back();
    stack.pop_back();
    if (!seen.emplace(n, true).second || n == model.aig_mgr->aig_true()) continue;
    const AigManager::Aig_* node = AigManager::aig_node(n);
    if (node->right == 0) {
      if (!model.is_statevar(n) || model.next_value(n) != n) return false;
      continue;
    }
    stack.push_back(AigManager::aig_positive(node->left));
    stack.push_back(AigManager::aig_positive(node->right));
  }
  return true;
}

// One SAT solver and its converter, for the obligations that share what is
// asserted in it.
struct Query {
  std::unique_ptr<SatSolver> solver;
  std::unique_ptr<CnfConv> cnf;
  AigManager& m;

  Query(const Options& options, AigManager& manager)
      : solver(new_proof_solver(options)),
        cnf(std::make_unique<CnfConv>(&manager, solver.get(), false, false, false)), m(manager) {}

  void assert_formula(unsigned long f) { solver->add_clause({cnf->clausify(f)}); }
  // The clauses as solver clauses, each literal mapped by `map` first.
  template <typename Map> void assert_clauses(const Prover::Clauses& clauses, Map map) {
    std::vector<SatLit> lits;
    for (const std::vector<unsigned long>& clause : clauses) {
      lits.clear();
      for (unsigned long l : clause)
        lits.push_back(cnf->clausify(map(l)));
      if (lits.empty()) lits.push_back(cnf->clausify(m.aig_false()));
      solver->add_clause(lits);
    }
  }
  // Whether every clause, its literals mapped by `map`, follows from what is
  // asserted: one query per clause under its negated literals.
  template <typename Map> bool entails_clauses(const Prover::Clauses& clauses, Map map) {
    std::vector<SatLit> assumptions;
    for (const std::vector<unsigned long>& clause : clauses) {
      assumptions.clear();
      for (unsigned long l : clause)
        assumptions.push_back(-cnf->clausify(map(l)));
      if (solver->solve(assumptions)) return false;
    }
    return true;
  }
  // Whether f follows from what is asserted.
  bool entails(unsigned long f) { return !solver->solve({-cnf->clausify(f)}); }
};

// A clause literal as a literal of the manager.
unsigned long literal(AigManager& m, unsigned long l) {
  const unsigned long v = m.aig_var(AigManager::aig_var_index(l));
  return AigManager::aig_is_negated(l) ? AigManager::aig_not(v) : v;
}

void log(const Options& options, const std::string& text, bool always) {
  if (options.verbosity >= 1 || (always && options.verbosity < 0))
    options.logger().out() << text << std::endl;
}

} // namespace

void InvarProofChecker::check(const Options& options, Model* model, int prop_index,
                              const Prover::Clauses& invariant) {
  ScopedTimer timer(&proof_check_time_);
  if (lookahead_ > 0 && simpl_)
    throw Prover::error("a certificate with look-ahead steps over a simplified model");
  AigManager& m = *model->aig_mgr;
  const unsigned long region = has_region_ ? region_ : m.aig_true();
  if (!over_frozen_latches(*model, region)) throw ProofChecker::invalid();
  ProofFormulas f(model, simpl_, m.aig_and(clauses_to_aig(m, invariant), region),
                  model->prop_formula(prop_index));
  if (options.verbosity >= 1) options.logger().out() << "checking invariant proof" << std::endl;
  f.build();
  // In their order: the property at each step of the prefix (with one),
  // initiation, consecution, the property.
  const std::vector<Obligation> obligations = invariant_obligations(*model, f, region, lookahead_);
  std::size_t o = 0;
  auto plain = [&m](unsigned long l) { return literal(m, l); };

  // The initial states (and the simplifier's prefix) lead into the
  // invariant; the prefix's property obligation as it is.
  {
    Query q(options, m);
    for (std::size_t n = 0; n < f.prefix_steps.size(); ++n) {
      const Obligation& prefix = obligations[o++];
      if (prefix.always && options.verbosity < 0) options.logger().out() << prefix.log << std::endl;
      decide_obligation(m, *q.solver, *q.cnf, prefix.a, prefix.b, options, prefix.log);
    }
    log(options, obligations[o].log, obligations[o].always);
    q.assert_formula(obligations[o++].a);
    const bool holds = q.entails_clauses(invariant, [&](unsigned long l) {
      return f.at_depth(literal(m, l));
    }) && (f.depth == 0 || q.entails(f.at_depth(region)));
    if (!holds) throw ProofChecker::invalid();
  }
  // Consecution: inv & trans -> X inv, one query per clause.
  {
    log(options, obligations[o].log, obligations[o].always);
    ++o;
    std::unordered_map<unsigned long, unsigned long> nexts;
    for (unsigned long v : model->statevars())
      nexts[v] = model->next(v);
    auto next = [&](unsigned long l) {
      const unsigned long a = literal(m, l);
      const auto it = nexts.find(AigManager::aig_positive(a));
      if (it == nexts.end()) return a;
      return AigManager::aig_is_negated(a) ? AigManager::aig_not(it->second) : it->second;
    };
    Query q(options, m);
    q.assert_clauses(invariant, plain);
    q.assert_formula(region);
    q.assert_formula(f.step_trans);
    if (!q.entails_clauses(invariant, next) || !q.entails(next_state(*model, region, {})))
      throw ProofChecker::invalid();
  }
  // The property within the first K steps, in one solver: the steps'
  // antecedents and consequents are frozen literals of it, preprocessed
  // once, and each step is one query under its two literals (the steps
  // share their unrolling and what the solver learns). Then the property K
  // steps ahead of the invariant, preprocessed in a solver of its own.
  if (lookahead_ > 0) {
    const std::size_t ahead = obligations.size() - 1;
    {
      Query q(options, m);
      std::vector<std::pair<SatLit, SatLit>> steps;
      for (std::size_t i = o; i < ahead; ++i) {
        const SatLit a = q.cnf->clausify(obligations[i].a);
        const SatLit b = q.cnf->clausify(obligations[i].b);
        q.solver->set_frozen(a < 0 ? -a : a, true);
        q.solver->set_frozen(b < 0 ? -b : b, true);
        steps.emplace_back(a, b);
      }
      q.solver->preprocess();
      for (const auto& [a, b] : steps) {
        log(options, obligations[o++].log, false);
        if (q.solver->solve({a, -b})) throw ProofChecker::invalid();
      }
    }
    log(options, obligations[ahead].log, false);
    Query q(options, m);
    q.assert_formula(obligations[ahead].a);
    const SatLit b = q.cnf->clausify(obligations[ahead].b);
    q.solver->set_frozen(b < 0 ? -b : b, true);
    q.solver->preprocess();
    if (q.solver->solve({-b})) throw ProofChecker::invalid();
    return;
  }
  // The invariant implies the property.
  {
    log(options, obligations[o].log, obligations[o].always);
    Query q(options, m);
    q.assert_clauses(invariant, plain);
    q.assert_formula(region);
    q.assert_formula(f.simpl_invar);
    if (!q.entails(f.prop)) throw ProofChecker::invalid();
  }
  Query q(options, m);
  check_simpl_obligations(f, *q.solver, *q.cnf, options);
}

void InvarProofChecker::dump_smt2(std::ostream& out, const Options&, Model* model, int prop_index,
                                  const Prover::Clauses& invariant) {
  ScopedTimer timer(&proof_check_time_);
  out << "(set-logic ALL)\n";
  AigManager& m = *model->aig_mgr;
  const unsigned long region = has_region_ ? region_ : m.aig_true();
  ProofFormulas f(model, simpl_, m.aig_and(clauses_to_aig(m, invariant), region),
                  model->prop_formula(prop_index));
  Smt2Writer w(*model, out);
  w.declare_variables();
  w.define(";; initial states", "init", model->init_relation());
  w.define(";; transition relation", "trans", model->trans_relation());
  w.define(";; property", "prop", f.prop);
  w.define(";; inductive invariant", "inv", f.inv);
  f.build();
  w.define(";; simplification invariant", "simpl-inv", f.simpl_invar);
  if (lookahead_ > 0 && simpl_)
    throw Prover::error("a certificate with look-ahead steps over a simplified model");
  for (const Obligation& o : invariant_obligations(*model, f, region, lookahead_))
    w.obligation(o.a, o.b);
  dump_simpl_obligations(f, w);
}

Stats InvarProofChecker::get_stats() const {
  Stats stats;
  add_stat(stats, "proof_check_time", proof_check_time_);
  return stats;
}

Smt2Writer::Smt2Writer(Model& model, std::ostream& out) : model_(model), out_(out), counter_(0) {
  names_[model.aig_mgr->aig_true()] = "true";
}

void Smt2Writer::declare(unsigned long node, const std::string& name) {
  names_[node] = name;
  out_ << "(declare-const " << name << " Bool)\n";
}

void Smt2Writer::declare_variables() {
  for (unsigned long i : model_.inputs())
    declare(AigManager::aig_positive(i), "i" + std::to_string(AigManager::aig_var_index(i)));
  for (unsigned long l : model_.statevars()) {
    const std::string name = "l" + std::to_string(AigManager::aig_var_index(l));
    declare(AigManager::aig_positive(l), name);
    declare(AigManager::aig_positive(model_.next(l)), name + ".next");
  }
}

std::string Smt2Writer::text(unsigned long lit) const {
  const std::string& name = names_.at(AigManager::aig_positive(lit));
  return AigManager::aig_is_negated(lit) ? "(not " + name + ")" : name;
}

std::string Smt2Writer::formula(unsigned long f) {
  stack_.assign(1, AigManager::aig_positive(f));
  while (!stack_.empty()) {
    const unsigned long n = stack_.back();
    if (names_.count(n)) {
      stack_.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::aig_node(n);
    if (node->right == 0) {
      stack_.pop_back();
      declare(n, "v" + std::to_string(AigManager::aig_var_index(n)));
      continue;
    }
    const unsigned long c0 = AigManager::aig_positive(node->left);
    const unsigned long c1 = AigManager::aig_positive(node->right);
    bool pushed = false;
    if (!names_.count(c1)) {
      stack_.push_back(c1);
      pushed = true;
    }
    if (!names_.count(c0)) {
      stack_.push_back(c0);
      pushed = true;
    }
    if (pushed) continue;
    stack_.pop_back();
    const std::string name = "a" + std::to_string(node->id);
    names_[n] = name;
    out_ << "(define-fun " << name << " () Bool (and " << text(node->left) << " "
         << text(node->right) << "))\n";
  }
  return text(f);
}

void Smt2Writer::define(const std::string& comment, const std::string& name, unsigned long f) {
  out_ << comment << "\n";
  const std::string t = formula(f);
  out_ << "(define-fun " << name << " () Bool " << t << ")\n";
}

void Smt2Writer::obligation(unsigned long a, unsigned long b) {
  const std::string t = formula(implies(*model_.aig_mgr, a, b));
  const int n = static_cast<int>(counter_++);
  out_ << "(declare-const proof-obligation-" << n << " Bool)\n"
       << "(assert (= proof-obligation-" << n << " (not " << t << ")))\n"
       << "(check-sat-assuming (proof-obligation-" << n << "))\n";
}

} // namespace tenic3
