#include "tenic3/proof/ProofChecker.h"

#include <iostream>
#include <memory>
#include <sstream>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/sat/SatSolver.h"

namespace tenic3 {

std::unique_ptr<SatSolver> new_proof_solver(const Options& options) {
  SatSolverFactory* factory = SatSolverFactory::get(options.sat_solver);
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

// The three obligations of an invariant, in the order they are decided.
struct Obligation {
  unsigned long a;
  unsigned long b;
  const char* log;
};

std::vector<Obligation> invariant_obligations(Model& model, unsigned long inv, int prop_index) {
  AigManager& m = *model.aig_mgr;
  const unsigned long init = model.init_relation();
  const unsigned long trans = model.trans_relation();
  const unsigned long prop = model.prop_formula(prop_index);
  return {{init, inv, "checking init -> inv"},
          {m.aig_and(inv, trans), next_state(model, inv, {}), "checking inv & trans -> X inv"},
          {m.aig_and(inv, m.aig_true()), prop, "checking inv -> prop"}};
}

} // namespace

void InvarProofChecker::check(const Options& options, Model* model, int prop_index,
                              const Prover::Clauses& invariant) {
  ScopedTimer timer(&proof_check_time_);
  std::unique_ptr<SatSolver> solver = new_proof_solver(options);
  CnfConv cnf(model->aig_mgr, solver.get(), false, false, false);
  AigManager& m = *model->aig_mgr;
  const unsigned long inv = clauses_to_aig(m, invariant);
  if (options.verbosity >= 1) std::cout << "checking invariant proof" << std::endl;
  std::vector<SatLit> assumption(1);
  for (const Obligation& o : invariant_obligations(*model, inv, prop_index)) {
    if (options.verbosity >= 1) std::cout << o.log << std::endl;
    assumption[0] = -cnf.clausify(implies(m, o.a, o.b));
    if (solver->solve(assumption)) throw invalid();
  }
}

void InvarProofChecker::dump_smt2(std::ostream& out, const Options&, Model* model, int prop_index,
                                  const Prover::Clauses& invariant) {
  ScopedTimer timer(&proof_check_time_);
  out << "(set-logic ALL)\n";
  AigManager& m = *model->aig_mgr;
  const unsigned long inv = clauses_to_aig(m, invariant);
  Smt2Writer w(*model, out);
  w.declare_variables();
  w.define(";; initial states", "init", model->init_relation());
  w.define(";; transition relation", "trans", model->trans_relation());
  w.define(";; property", "prop", model->prop_formula(prop_index));
  w.define(";; inductive invariant", "inv", inv);
  w.define(";; simplification invariant", "simpl-inv", m.aig_true());
  for (const Obligation& o : invariant_obligations(*model, inv, prop_index))
    w.obligation(o.a, o.b);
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
