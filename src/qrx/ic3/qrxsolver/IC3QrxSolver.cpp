// IC3QrxSolver: the IC3 solver contract over qrx::Environment. The
// environment queues assertions and backtrack points until its next check;
// add_clause hands the queue over first, so that a clause added inside a
// temporary section is guarded by that section's backtrack literal and goes
// with it.
#include "qrx/ic3/qrxsolver/IC3QrxSolver.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/laz/Solver.h"
#include "qrx/simplification/PolarityChecker.h"

namespace qrx::ic3 {

namespace {

// True when every variable of the model is Boolean and no formula of it
// uses a theory symbol (uninterpreted functions included).
bool is_propositional(const ModelManager& model) {
  constexpr unsigned theories = FEATURE_LA | FEATURE_UF | FEATURE_BV | FEATURE_ARR | FEATURE_INT |
                                FEATURE_RAT | FEATURE_NA | FEATURE_TRAN | FEATURE_FP;
  return model.is_boolean_only() && (model.get_features() & theories) == 0;
}

} // namespace

IC3QrxSolver::IC3QrxSolver(ModelManager* model, const Configuration* config,
                           const TerminationTest* termination_test)
    : model(model), termination_test(termination_test) {
  config->copy_to(&this->config);
  const bool propositional = is_propositional(*model);
  if (propositional) {
    // No atom of such a model belongs to a theory: the search runs without
    // the theory solvers and without asking the theory manager at each step.
    Configuration::Theory& th = this->config.theory;
    th.euf.enabled = th.la.enabled = th.bv.enabled = th.fp.enabled = th.arr.enabled =
        th.na.enabled = false;
  }
  env = new Environment(&this->config, model->get_term_manager(), true);
  if (propositional) env->get_dpll_solver()->set_theory_manager(nullptr);
  env->set_termination_test(termination_test);
}

IC3QrxSolver::~IC3QrxSolver() {
  delete env;
}

TheoryLit IC3QrxSolver::new_var() {
  TermManager* tm = model->get_term_manager();
  const Symbol* s =
      env->declare_function(".!" + std::to_string(next_var_id++), tm->get_bool_type());
  return TheoryLit(tm->make_constant(s), false);
}

void IC3QrxSolver::add_formula(const Term_* f, TheoryLit label) {
  if (label.is_null()) {
    env->assert_formula(f);
    return;
  }
  TermManager* tm = model->get_term_manager();
  const Term_* off = label.negated() ? label.atom() : tm->make_not(label.atom());
  env->assert_formula(tm->make_or(off, f));
}

const void* IC3QrxSolver::add_clause(const std::vector<TheoryLit>& lits) {
  env->do_assert_stack();
  clause_buf.clear();
  defs.clear();
  PolarityChecker* pol = env->get_polarity_checker();
  for (TheoryLit lit : lits) {
    const TheoryLit l = as_literal(lit);
    const Term_* a = l.atom();
    if (pol != nullptr) pol->add_literal(a, l.negated());
    clause_buf.push_back(dpll::mk_lit(proxy_var(a), l.negated()));
  }
  for (const Term_* d : defs)
    env->assert_formula(d);
  return env->get_dpll_solver()->add_clause_inplace(clause_buf, false, true);
}

int IC3QrxSolver::proxy_var(const Term_* a) {
  int v = -1;
  if (env->claim_atom_definition(a, &v)) {
    // A Boolean constant (a label, a state variable) is its own encoding.
    const TermManager* tm = model->get_term_manager();
    if (a->get_arity() == 0 && tm->is_constant(a->get_symbol())) return v;
    const Term_* e = env->get_constraint_encoder()->encode(a, &defs);
    if (e != a) defs.push_back(model->get_term_manager()->make_iff(a, e));
  }
  return v;
}

TheoryLit IC3QrxSolver::as_literal(TheoryLit l) {
  const Term_* a = l.atom();
  TermManager* tm = model->get_term_manager();
  if (!tm->is_bool_connective(a->get_symbol())) return l;
  auto it = formula_label.find(a);
  if (it != formula_label.end()) return TheoryLit(it->second, l.negated());
  const Term_* label = new_var().atom();
  env->assert_formula(tm->make_iff(label, a));
  formula_label[a] = label;
  label_formula[label] = a;
  label_log.emplace_back(a, env->num_backtrack_points());
  return TheoryLit(label, l.negated());
}

void IC3QrxSolver::drop_labels() {
  const std::size_t depth = env->num_backtrack_points();
  while (!label_log.empty() && label_log.back().second > depth) {
    const Term_* a = label_log.back().first;
    label_formula.erase(formula_label[a]);
    formula_label.erase(a);
    label_log.pop_back();
  }
}

bool IC3QrxSolver::solve(const std::vector<TheoryLit>& assumptions) {
  try {
    return solve_query(assumptions);
  } catch (const laz::Solver::limit_reached& e) {
    throw undecided_query(e.what());
  }
}

void IC3QrxSolver::enable_model(bool on) {
  model_wanted = on;
  env->set_theory_model_wanted(on);
}

bool IC3QrxSolver::solve_query(const std::vector<TheoryLit>& assumptions) {
  if (termination_test != nullptr) (*termination_test)();
  theory_model = model_wanted;
  const TermManager* tm = model->get_term_manager();
  bool plain = true;
  known_buf.clear();
  for (TheoryLit l : assumptions) {
    auto it = label_vars.empty() ? label_vars.end() : label_vars.find(l.atom());
    if (it != label_vars.end() && it->second >= 0) {
      known_buf.push_back(dpll::mk_lit(it->second, l.negated()));
      continue;
    }
    known_buf.push_back(dpll::lit_Undef);
    if (plain && tm->is_bool_connective(l.atom()->get_symbol())) plain = false;
  }
  const std::vector<TheoryLit>* given = &assumptions;
  if (!plain) {
    assumption_buf.clear();
    for (TheoryLit l : assumptions)
      assumption_buf.push_back(as_literal(l));
    given = &assumption_buf;
  }
  const int answer = env->check_with_assumptions(*given, known_buf);
  if (unconverted_labels != 0) {
    // The labels this check converted are taken as they are from now on.
    const DpllSolver* dpll = env->get_dpll_solver();
    for (TheoryLit l : assumptions) {
      auto it = label_vars.find(l.atom());
      if (it == label_vars.end() || it->second >= 0) continue;
      it->second = dpll->term_var(l.atom());
      --unconverted_labels;
    }
  }
  return decided_sat(answer, "a query");
}

lbool IC3QrxSolver::get_model_value(TheoryLit lit) {
  TheoryLit l = lit;
  // Only a formula has a label (a label, a state variable, a theory atom
  // stands for itself).
  if (model->get_term_manager()->is_bool_connective(lit.atom()->get_symbol())) {
    auto it = formula_label.find(lit.atom());
    if (it != formula_label.end()) l = TheoryLit(it->second, lit.negated());
  }
  const DpllSolver* dpll = env->get_dpll_solver();
  const int v = dpll->term_var(l.atom());
  if (v < 0) return l_Undef;
  const lbool value = dpll->get_model_value(v);
  lbool answer = value ^ (l.negated() ? 1 : 0);
  const PolarityChecker* pol = env->get_polarity_checker();
  if (undefined(value) || pol == nullptr) return answer;
  // An atom seen in one polarity only may take the other value freely in a
  // model; that value says nothing. A Boolean constant's value is its own.
  // (The polarity first: the constant test is the dearer one.)
  const int p = (*pol)(l.atom());
  if ((p != 1 || answer != l_True) && (p != 2 || answer != l_False)) return answer;
  return model->get_term_manager()->is_constant(l.atom()->get_symbol()) ? answer : l_Undef;
}

void IC3QrxSolver::get_unsat_core(hsh::HashSet<TheoryLit>& out) {
  out.clear();
  for (auto it = env->unsat_assumptions_begin(), end = env->unsat_assumptions_end(); it != end;
       ++it) {
    const TheoryLit u = *it;
    auto f = label_formula.find(u.atom());
    out.insert(f != label_formula.end() ? TheoryLit(f->second, !u.negated()) : ~u);
  }
}

void IC3QrxSolver::reset_heuristics() {
  DpllSolver* dpll = env->get_dpll_solver();
  dpll->remove_learnt_clauses();
  dpll->reset_var_order();
}

void IC3QrxSolver::begin_temp_clauses() {
  env->push_backtrack_point();
}

void IC3QrxSolver::end_temp_clauses() {
  env->pop_backtrack_point();
  drop_labels();
}

void IC3QrxSolver::begin_perm_clauses() {
  in_perm = true;
  if (env->num_backtrack_points() > 0) {
    reopen_temp = true;
    env->pop_backtrack_point();
    drop_labels();
  }
}

void IC3QrxSolver::end_perm_clauses() {
  if (reopen_temp) env->push_backtrack_point();
  in_perm = false;
  reopen_temp = false;
}

const void* IC3QrxSolver::gc_mark_clause(const void* handle, const std::vector<TheoryLit>* lits,
                                         bool keep) {
  (void)lits;
  if (!keep && handle != nullptr) gc_set.insert(static_cast<const dpll::Clause*>(handle));
  return handle;
}

TheoryLit IC3QrxSolver::end_gc_clauses() {
  if (gc_set.size() != 0) {
    env->get_dpll_solver()->remove_clauses(gc_set);
    gc_set.clear();
  }
  return TheoryLit();
}

bool IC3QrxSolver::add_preferred_for_branching(TheoryLit l) {
  env->add_preferred_for_branching(l.atom(), l.negated() ? l_False : l_True);
  return true;
}

lbool IC3QrxSolver::solve_approx(const std::vector<TheoryLit>& assumptions, std::uint64_t limit) {
  (void)limit;
  return solve(assumptions) ? l_True : l_False;
}

const Term_* IC3QrxSolver::get_smt_model_value(const Term_* t) {
  return build_smt_model() ? env->get_model_value(t) : nullptr;
}

bool IC3QrxSolver::has_var(const Term_* t) {
  return env->get_dpll_solver()->term_var(t) >= 0;
}

void IC3QrxSolver::ensure_var(const Term_* t) {
  // A new atom is encoded as add_clause would, so that its value in later
  // models is the theory's.
  env->do_assert_stack();
  defs.clear();
  const TheoryLit l = as_literal(TheoryLit(t, false));
  proxy_var(l.atom());
  for (const Term_* d : defs)
    env->assert_formula(d);
}

void IC3QrxSolver::set_assumption_label(TheoryLit label) {
  ensure_var(label.atom());
  DpllSolver* dpll = env->get_dpll_solver();
  dpll->set_never_decided(dpll->term_var(label.atom()));
  if (env->num_backtrack_points() == 0 && label_vars.insert({label.atom(), -1}).second)
    ++unconverted_labels;
}

} // namespace qrx::ic3
