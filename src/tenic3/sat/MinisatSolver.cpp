/*
 * Adapts MiniSat to the solver interface and registers it under two names. One of two MiniSat
 * solvers sits behind each object, and calls go to that one, through base() where both forms share
 * the member. Clauses and assumptions are translated into the shared buffer_, which each call
 * refills. An open scope adds the negated activation literal to new clauses and assumes the
 * literal in solves, so push, add_clause, solve, core reading and pop depend on that order.
 */
#include "tenic3/sat/MinisatSolver.h"

#include <cstdlib>

namespace tenic3 {

using Minisat::lbool;
using Minisat::Lit;
using Minisat::Var;

// SatLit counts variables from 1 and MiniSat from 0, with the sign kept apart: 3 becomes variable
// 2 unsigned, -3 variable 2 signed. 0 must not get here, as it would give variable -1.
Minisat::Lit MinisatSolver::to_minisat(SatLit lit) {
  return Minisat::mkLit(std::abs(lit) - 1, lit < 0);
}

SatLit MinisatSolver::from_minisat(Minisat::Lit lit) {
  const SatLit v = Minisat::var(lit) + 1;
  return Minisat::sign(lit) ? -v : v;
}

MinisatSolver::MinisatSolver(bool simplifying, bool unused) : simplifying_(simplifying) {
  (void)unused;
  // Exactly one of simp_ and core_ is set, for the object's whole life; the other methods pick the
  // form by testing simp_.
  if (simplifying_) {
    simp_ = std::make_unique<wardex_minisat::MinisatSolver>();
    // Eliminated variables are never queried.
    simp_->setExtendModel(false);
  } else {
    core_ = std::make_unique<wardex_minisat::MinisatCoreSolver>();
  }
  base().phase_saving = 2;
}

MinisatSolver::~MinisatSolver() = default;

Minisat::Solver& MinisatSolver::base() {
  if (simp_) return *simp_;
  return *core_;
}

SatLit MinisatSolver::new_var() {
  const Var v = simp_ ? simp_->newVar(l_Undef, true) : core_->newVar(l_Undef, true);
  return v + 1;
}

SatLit MinisatSolver::new_label_var() {
  // Outside the branching heap: a solve with thousands of labels assumed
  // does not pop and reinsert each of them.
  const Var v = simp_ ? simp_->newVar(l_Undef, false) : core_->newVar(l_Undef, false);
  return v + 1;
}

void MinisatSolver::add_clause(const std::vector<SatLit>& clause, SatLit extra) {
  buffer_.clear();
  // Room for the two literals that may follow the clause: `extra` and the negated activation.
  buffer_.capacity(static_cast<int>(clause.size()) + 2);
  for (SatLit l : clause)
    buffer_.push(to_minisat(l));
  if (extra != 0) buffer_.push(to_minisat(extra));
  // The clause C is stored as "C or not activation": it binds only while the activation is
  // assumed, and is satisfied for good once pop asserts the negation.
  if (scope_open_) buffer_.push(~activation_);
  if (simp_)
    simp_->addClause_(buffer_);
  else
    core_->addClause_(buffer_);
}

void MinisatSolver::set_frozen(SatLit var, bool frozen) {
  if (!simp_ || var < 1 || var > simp_->nVars()) return;
  simp_->setFrozen(var - 1, frozen);
}

void MinisatSolver::set_all_frozen(bool frozen) {
  if (!simp_) return;
  for (Var v = 0; v < simp_->nVars(); ++v)
    simp_->setFrozen(v, frozen);
}

void MinisatSolver::preprocess() {
  if (simp_) simp_->eliminate(false);
}

void MinisatSolver::set_random_seed(int seed) {
  base().random_seed = seed;
}

SatValue MinisatSolver::solve_approx(const std::vector<SatLit>& assumptions,
                                     std::uint64_t decision_limit) {
  // MiniSat always searches to a definite answer here.
  (void)decision_limit;
  buffer_.clear();
  if (scope_open_) buffer_.push(activation_);
  for (SatLit l : assumptions)
    buffer_.push(to_minisat(l));
  Minisat::Solver& s = base();
  // Zeroed before each search so that the num_ methods report the last call alone.
  s.decisions = 0;
  s.propagations = 0;
  s.conflicts = 0;
  s.budgetOff();
  const lbool r =
      simp_ ? simp_->solveInterruptible(buffer_, false) : core_->solveInterruptible(buffer_);
  if (r == l_True) return SAT_TRUE;
  if (r == l_False) return SAT_FALSE;
  return SAT_UNDEF;
}

bool MinisatSolver::solve(const std::vector<SatLit>& assumptions) {
  return solve_approx(assumptions, 0) == SAT_TRUE;
}

SatValue MinisatSolver::get_model_value(SatLit lit) {
  const Minisat::Solver& s = base();
  const Var v = std::abs(lit) - 1;
  // 0 would index -1, and a variable made after the last solve can lie past the end of the model;
  // both count as undefined.
  if (lit == 0 || v >= s.model.size()) return SAT_UNDEF;
  // The xor flips the value for a negative literal: with variable 2 true, 3 gives SAT_TRUE and -3
  // gives SAT_FALSE.
  const lbool m = s.model[v] ^ (lit < 0);
  if (m == l_True) return SAT_TRUE;
  if (m == l_False) return SAT_FALSE;
  return SAT_UNDEF;
}

template <class F> void MinisatSolver::each_core_literal(F&& f) {
  const Minisat::Solver& s = base();
  for (int i = 0; i < s.conflict.size(); ++i) {
    const Lit l = s.conflict[i];
    // The activation is an assumption the caller never made. It is dropped only while the scope is
    // open, so read the core before pop.
    if (scope_open_ && Minisat::var(l) == Minisat::var(activation_)) continue;
    f(from_minisat(l));
  }
}

void MinisatSolver::get_unsat_core(std::unordered_set<SatLit, Hasher>& out) {
  each_core_literal([&](SatLit l) { out.insert(l); });
}

void MinisatSolver::append_unsat_core(std::vector<SatLit>& out) {
  each_core_literal([&](SatLit l) { out.push_back(l); });
}

// Close a scope before opening another: a second push replaces activation_, and the earlier
// scope's clauses are then no longer switched on by solves.
void MinisatSolver::push() {
  // newVariable freezes it in the simplifying form, so elimination keeps it.
  const Var v = simp_ ? simp_->newVariable() : core_->newVariable();
  activation_ = Minisat::mkLit(v);
  scope_first_clause_ = base().nClauses();
  scope_open_ = true;
}

void MinisatSolver::pop() {
  if (!scope_open_) return;
  scope_open_ = false;
  if (simp_)
    simp_->releaseScope(~activation_, scope_first_clause_);
  else
    core_->releaseVariable(~activation_);
  activation_ = Minisat::lit_Undef;
}

void MinisatSolver::release(SatLit lit) {
  if (scope_open_) {
    // add_clause appends the negated activation, so here the literal holds only until pop.
    add_clause({lit});
  } else if (simp_) {
    // A label has no recorded first clause, hence 0 where pop passes the count taken by push.
    simp_->releaseScope(to_minisat(lit), 0);
  } else {
    core_->releaseVariable(to_minisat(lit));
  }
}

std::uint64_t MinisatSolver::num_propagations() {
  return base().propagations;
}

std::uint64_t MinisatSolver::num_conflicts() {
  return base().conflicts;
}

std::uint64_t MinisatSolver::num_decisions() {
  return base().decisions;
}

void MinisatSolver::set_random_polarity(bool on) {
  base().rnd_pol = on;
}

void MinisatSolver::add_preferred(SatLit var, SatValue value) {
  // Variables out of range are ignored without an error.
  if (var < 1 || var > base().nVars()) return;
  const Var v = var - 1;
  // MiniSat's user polarity is the sign of the decision literal.
  const lbool user = value == SAT_TRUE ? l_False : value == SAT_FALSE ? l_True : l_Undef;
  if (simp_)
    simp_->addPreferred(v);
  else
    core_->addPreferred(v);
  base().setPolarity(v, user);
}

void MinisatSolver::clear_preferred() {
  if (simp_)
    simp_->clearPreferred();
  else
    core_->clearPreferred();
}

void MinisatSolver::set_relevant(const std::vector<std::unordered_set<SatLit, Hasher>*>& groups) {
  // No effect with this back end.
  (void)groups;
}

SatSolver* MinisatSolverFactory::new_satsolver(bool proof) {
  if (proof) return nullptr;
  return new MinisatSolver(simplifying_);
}

namespace {

struct Registered {
  const char* name;
  SatSolverFactory* factory;
};

// Built on first use and kept for the life of the process.
const std::vector<Registered>& registry() {
  // Held through a pointer that is not deleted, so factories handed out by get stay valid even
  // while other statics are destroyed at exit.
  static const std::vector<Registered>* all = new std::vector<Registered>{
      {"minisat", new MinisatSolverFactory(true)},
      {"minisat-core", new MinisatSolverFactory(false)},
  };
  return *all;
}

} // namespace

SatSolverFactory* SatSolverFactory::get(const std::string& name) {
  for (const Registered& r : registry())
    if (name == r.name) return r.factory;
  return nullptr;
}

namespace {
SatSolverFactory* proof_fallback_factory = nullptr;
} // namespace

void SatSolverFactory::set_proof_fallback(SatSolverFactory* factory) {
  proof_fallback_factory = factory;
}

SatSolverFactory* SatSolverFactory::proof_fallback() {
  return proof_fallback_factory;
}

std::vector<std::string> SatSolverFactory::getnames() {
  std::vector<std::string> names;
  for (const Registered& r : registry())
    names.emplace_back(r.name);
  return names;
}

} // namespace tenic3
