#include "qrx/env/TCCEnvironment.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/ScopeExit.h"

namespace qrx {

TCCEnvironment::TCCEnvironment(const Environment* env) {
  env->get_config().copy_to(&config_);
  config_.preprocessor.toplevel_propagation = false;
  config_.proof_generation = false;
  config_.interpolation = false;
  config_.unsat_core_generation = 0;
  env_ = std::make_unique<Environment>(&config_, env->get_term_manager(), false);
}

TCCEnvironment::~TCCEnvironment() = default;

const Term_* TCCEnvironment::atom_of(const Term_* t, int* negations) const {
  const TermManager* tm = env_->get_term_manager();
  int n = 0;
  while (tm->get_tag(t->get_symbol()) == SymbolTag::NOT) {
    t = t->get_child(0);
    ++n;
  }
  if (negations) *negations = n;
  return t;
}

int TCCEnvironment::var_of(const Term_* atom) const {
  return engine()->term_var(atom);
}

void TCCEnvironment::enable_dpll_branching(bool on) {
  DpllSolver* e = engine();
  for (int v = 0; v < e->next_var(); ++v)
    e->set_decision_var(v, on);
}

void TCCEnvironment::add_constraint(const Term_* t) {
  const Term_* a = atom_of(t, nullptr);
  atoms_[a] = t;
  int v = -1;
  engine()->make_proxy(a, &v);
  enable_dpll_branching(false);
}

void TCCEnvironment::assert_formula(const Term_* f) {
  asserted_.push_back(f);
  env_->assert_formula(f);
  enable_dpll_branching(false);
  // Assertion is lazy: the check is what turns f into clauses.
  env_->check();
}

void TCCEnvironment::assume(const Term_* t, bool value) {
  int negations = 0;
  const Term_* a = atom_of(t, &negations);
  if (negations % 2 != 0) value = !value;
  int v = var_of(a);
  if (v < 0) {
    // Registered on the fly, as add_constraint would.
    engine()->make_proxy(a, &v);
    engine()->set_decision_var(v, false);
  }
  atoms_.insert({a, t});
  assumptions_.push_back(dpll::mk_lit(v, !value));
}

void TCCEnvironment::undo(const Term_* t) {
  const int v = var_of(atom_of(t, nullptr));
  while (!assumptions_.empty()) {
    const bool hit = dpll::var(assumptions_.back()) == v;
    assumptions_.pop_back();
    if (hit) break;
  }
  if (consistent_ > assumptions_.size()) consistent_ = assumptions_.size();
}

void TCCEnvironment::undo_all() {
  assumptions_.clear();
  consistent_ = 0;
}

void TCCEnvironment::blame(const Term_* atom, const Term_** blamed) const {
  if (atom == nullptr || blamed == nullptr) return;
  auto it = atoms_.find(atom);
  *blamed = it == atoms_.end() ? atom : it->second;
}

int TCCEnvironment::check(const Term_** blamed) {
  if (env_->engine_solve(assumptions_)) {
    consistent_ = assumptions_.size();
    return 1;
  }
  if (consistent_ >= assumptions_.size()) return 0;
  blame(engine()->var_term(dpll::var(assumptions_[consistent_])), blamed);
  return 0;
}

int TCCEnvironment::solve(const Term_** blamed) {
  enable_dpll_branching(true);
  ScopeExit off([&] { enable_dpll_branching(false); });
  if (env_->engine_solve(assumptions_)) {
    consistent_ = assumptions_.size();
    return 1;
  }
  hsh::HashSet<dpll::Lit> conflict;
  for (dpll::Lit l : engine()->final_conflict())
    conflict.insert(l);
  for (std::size_t i = assumptions_.size(); i-- > 0;) {
    if (conflict.count(assumptions_[i] ^ 1) == 0) continue;
    blame(engine()->var_term(dpll::var(assumptions_[i])), blamed);
    break;
  }
  return 0;
}

lbool TCCEnvironment::get_value(const Term_* t) const {
  int negations = 0;
  const Term_* a = atom_of(t, &negations);
  const int v = var_of(a);
  if (v < 0) return l_Undef;
  lbool value = engine()->get_model_value(v);
  if ((value & 2) != 0) return l_Undef;
  if (negations % 2 != 0) value = value == l_True ? l_False : l_True;
  return value;
}

} // namespace qrx
