// Equality elimination over the constraint stack: the active equalities as
// an incremental Diophantine system, and the other integer constraints
// rewritten with its substitutions and tightened.
#include "qrx/infrastructure/Logger.h"
#include "qrx/laz/Solver.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx::laz {

Equation* Solver::get_equation(int c) {
  auto cached = equation_cache.find(c);
  if (cached != equation_cache.end()) return cached->second;
  const la::LinearTerm& t = get_linear_term(c);
  Equation* e = nullptr;
  if (t.relation != la::LinearTerm::NE && t.linear_sum.size() != 0) {
    e = new Equation();
    QNumber l(1);
    for (const la::Equation::VarCoeff& m : t.linear_sum.monomials()) {
      if (!has_int_term(m.var)) {
        delete e;
        e = nullptr;
        break;
      }
      e->add_monomial(m.coeff, m.var);
      const QNumber d = QNumber::den(m.coeff);
      if (!(d == QNumber(1))) l = QNumber::lcm(l, d);
    }
    if (e != nullptr) {
      e->mult(l);
      QNumber c0 = t.rhs_value * l;
      if (t.relation == la::LinearTerm::LT) c0 -= QNumber(1);
      if (t.relation == la::LinearTerm::GT) c0 += QNumber(1);
      c0 = -c0;
      if (!c0.is_integer()) {
        e->mult(QNumber::den(c0));
        c0 = QNumber::num(c0);
      }
      if (!c0.is_zero()) e->add_constant(c0);
    }
  }
  equation_cache[c] = e;
  return e;
}

bool Solver::eval_to_zero(la::Solver* s, const Equation& e) {
  const QNumber* k = e.get_constant();
  la::DNumber sum(k != nullptr ? *k : QNumber(), 0);
  for (const la::Equation::VarCoeff& m : e.monomials()) {
    la::DNumber v;
    s->get_abstract_value(m.var, &v);
    sum += v * m.coeff;
  }
  return sum.rational().is_zero() && sum.delta().is_zero();
}

void Solver::report_eq_conflict() {
  conflict.clear();
  conflict_coeffs.clear();
  eq_system.get_unsat_proof(&conflict, proofs_enabled ? &conflict_coeffs : nullptr);
  if (proofs_enabled) {
    conflict_proof = ProofRef::adopt(new LaZEqSubProof(conflict, conflict_coeffs));
    conflict_proof_ready = true;
  }
  ++num_eq_conflicts;
}

bool Solver::check_equalities() {
  if (model_kind != 0 || !config->laz_equality_elimination) return true;
  bool ok = eq_system.check();
  if (ok) {
    for (int c : active_constraints(*la_solver)) {
      if (get_linear_term(c).relation != la::LinearTerm::EQ) continue;
      Equation* e = get_equation(c);
      if (e == nullptr || eq_system.has_equation(c)) continue;
      eq_system_changed = true;
      if (!eq_system.add_equation(c, *e)) {
        ok = false;
        break;
      }
    }
    if (ok) ok = eq_system.check();
  }
  if (!ok) report_eq_conflict();
  if (eq_system_changed) {
    substitute_scan_pos = -1;
    checked_constraints.clear();
  }
  eq_system_changed = false;
  return ok;
}

unsigned Solver::internal_bb_limit() const {
  const int opt = config->laz_internal_branch_and_bound_limit;
  if (opt != 1) return static_cast<unsigned>(opt);
  const std::size_t n = constraint_mapper->get_all_vars().size();
  return static_cast<unsigned>(std::clamp<std::size_t>(n, 100, 1000));
}

void Solver::pop_pushed(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int id = la_solver->pop_constraint();
    auto r = la_solver->constraints.find(id);
    if (r != la_solver->constraints.end())
      r->second.flags &= static_cast<std::uint8_t>(~la::RangeConstraint::INACTIVE);
  }
}

int Solver::check_substitute_equalities(const hsh::HashSet<TheoryLit>& ignored,
                                        bool allow_internal_bb) {
  if (model_kind != 0) return 0;
  std::vector<int> pushed;
  bool walk_conflict = false;
  const auto tell_derived = [&](int d) {
    la::LinearTerm& t = get_linear_term(d);
    if (t.is_true()) return;
    if (!la_solver->knows(d)) constraint_mapper->tell_constraint(la_solver, d, t, true);
    la_solver->constraints.find(d)->second.flags |= la::RangeConstraint::INTERFACE_EQUALITY;
    pushed.push_back(d);
  };
  const std::vector<int> stack = active_constraints(*la_solver);
  for (int p = 0; p < static_cast<int>(stack.size()) && !walk_conflict; ++p) {
    const int c = stack[static_cast<std::size_t>(p)];
    const TheoryLit lit = term_mapper->constraint_to_lit(c);
    if (!ignored.empty() && !lit.is_null() && ignored.find(lit) != ignored.end()) {
      log(4) << "ignoring constraint: " << c << " (linear: " << get_linear_term(c) << ")" << endlog;
      continue;
    }
    if (p > substitute_scan_pos) {
      const la::LinearTerm t = get_linear_term(c);
      Equation* e = t.relation == la::LinearTerm::EQ ? nullptr : get_equation(c);
      Equation out;
      std::vector<int> ids;
      std::vector<QNumber> multipliers;
      QNumber g;
      // The position counts as rewritten only once the substitution is
      // through: a termination test firing inside it leaves it to the
      // next call.
      const bool changed =
          e != nullptr && eq_system.apply_substitution(*e, out, &ids, proofs_enabled ? &g : nullptr,
                                                       proofs_enabled ? &multipliers : nullptr);
      substitute_scan_pos = p;
      if (e == nullptr) continue;
      if (!changed) {
        checked_constraints.erase(c);
        continue;
      }
      ids.push_back(c);
      log(4) << "substitution: " << *e << " --> " << out << endlog;
      la::LinearTerm derived;
      // The equation already holds the strictness: x < k became x <= k - 1.
      derived.relation = t.relation == la::LinearTerm::LT   ? la::LinearTerm::LE
                         : t.relation == la::LinearTerm::GT ? la::LinearTerm::GE
                                                            : t.relation;
      for (const la::Equation::VarCoeff& m : out.monomials())
        if (!m.coeff.is_zero()) derived.linear_sum.add_monomial(m.coeff, m.var);
      const QNumber* k = out.get_constant();
      const QNumber r0 = k != nullptr ? -*k : QNumber();
      derived.rhs_value = QNumber::floor(r0);
      if (derived.relation == la::LinearTerm::GE && !r0.is_integer())
        derived.rhs_value += QNumber(1);
      if (derived.is_false()) {
        conflict = ids;
        derived_from[0] = ids;
        checked_constraints[c] = 0;
        walk_conflict = true;
        break;
      }
      const int d = term_mapper->new_constraint();
      linear_terms[d] = derived;
      derived_from[d] = ids;
      if (proofs_enabled) tightenings[d] = Tightening{g, multipliers};
      tell_derived(d);
      checked_constraints[c] = d;
      continue;
    }
    auto cached = checked_constraints.find(c);
    if (cached == checked_constraints.end() || cached->second < 0) continue;
    const int o = cached->second;
    Logger& out = log(4) << "substitution found in cache: " << get_linear_term(c) << " --> ";
    if (o > 0)
      out << get_linear_term(o) << endlog;
    else
      out << "false" << endlog;
    if (o > 0) {
      tell_derived(o);
    } else {
      conflict = derived_from[0];
      walk_conflict = true;
    }
  }
  if (walk_conflict) {
    ++num_elim_tightening_conflicts;
    log(4) << "conflict found while substituting equalities" << endlog;
    return 1;
  }
  int result = 2;
  // The derived constraints leave the simplex on every way out, a
  // termination test firing in a check included.
  struct PopOnExit {
    Solver* solver;
    std::size_t n = 0;
    ~PopOnExit() { solver->pop_pushed(n); }
  } popped{this};
  bool failed = false;
  for (int d : pushed) {
    ++popped.n;
    if (!la_solver->push_constraint(d) || !la_solver->check(false)) {
      failed = true;
      break;
    }
  }
  if (failed) {
    ++num_elim_tightening_conflicts;
    std::vector<int> ids;
    std::swap(ids, la_solver->conflict);
    la_solver->conflict.clear();
    if (proofs_enabled) {
      conflict_proof = ProofRef::adopt(get_tightening_proof(la_solver->get_conflict_proof()));
      conflict_proof_ready = true;
    }
    map_back_conflict(ids, false);
    result = 1;
  } else if (allow_internal_bb && config->laz_internal_branch_and_bound) {
    const int rc = internal_bb(ignored, internal_bb_limit());
    if (rc > 0) {
      model_kind = rc == 1 ? 3 : 4;
      result = 0;
    } else if (rc == 0) {
      result = 2;
    } else {
      ++num_ibb_conflicts;
      result = 1;
    }
  }
  return result;
}

// conflict = ids with every derived constraint replaced by its sources:
// in place, or (derived_at_end) the sources appended after the others.
void Solver::map_back_conflict(const std::vector<int>& ids, bool derived_at_end) {
  conflict.clear();
  std::vector<int> tail;
  for (int id : ids) {
    auto d = derived_from.find(id);
    if (d == derived_from.end()) {
      conflict.push_back(id);
      continue;
    }
    std::vector<int>& into = derived_at_end ? tail : conflict;
    into.insert(into.end(), d->second.begin(), d->second.end());
  }
  conflict.insert(conflict.end(), tail.begin(), tail.end());
}

bool Solver::model_is_integral() {
  if (la_solver->values_integral && la_solver->tableau.eliminated_integral) {
    model_kind = 2;
    return true;
  }
  return fixed_vars.empty() ? model_is_integral(true) : false;
}

bool Solver::is_int_constraint(int c) {
  const TheoryLit lit = term_mapper->constraint_to_lit(c);
  if (!lit.is_null()) {
    const Term_* a = lit.atom();
    for (unsigned long i = 0; i < a->get_arity(); ++i)
      if (a->get_child(i)->get_symbol()->get_output_type() != term_manager->get_int_type())
        return false;
    return a->get_arity() != 0;
  }
  const la::LinearTerm& t = get_linear_term(c);
  if (!t.rhs_value.is_integer()) return false;
  for (const la::Equation::VarCoeff& m : t.linear_sum.monomials())
    if (!has_int_term(m.var) || !m.coeff.is_integer()) return false;
  return true;
}

void Solver::mark_extended_bb_constraint(const Term_* atom) {
  if (term_mapper->is_mapped(atom)) return;
  extended_bb_constraints.insert(term_mapper->map_term(atom, false, nullptr, false));
  extended_bb_constraints.insert(term_mapper->map_term(atom, true, nullptr, false));
}

const Term_* Solver::get_term_for_var(int v) {
  if (!constraint_mapper->is_equation_var(v)) return term_mapper->term(v);
  const la::Equation* row = constraint_mapper->get_equation(v);
  const Term_* sum = nullptr;
  for (const la::Equation::VarCoeff& m : row->monomials()) {
    if (m.var == v) continue;
    const Term_* mt = term_manager->make_times(number(m.coeff), term_mapper->term(m.var));
    sum = sum == nullptr ? mt : term_manager->make_plus(sum, mt);
  }
  return sum;
}

} // namespace qrx::laz
