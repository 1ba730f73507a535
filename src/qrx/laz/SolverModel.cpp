// Integer models: values from the simplex, through the substitutions of
// the equality system, or from the internal search (rounded after the
// unit cube test), and values of the variables that search left out.
#include "qrx/infrastructure/Exception.h"
#include "qrx/laz/Solver.h"
#include "qrx/terms/TermManager.h"

namespace qrx::laz {

// Rounds only variables that must be integers: artificial ones of the equality system and those
// with an integer term. Others, and infinite values, come back unchanged. The nearest integer wins
// and a tie goes down: 11/4 has floor 2 and fraction 3/4, giving 3, while 5/2 gives 2 and -5/2
// gives -3.
la::DNumber Solver::round_internal(const la::DNumber& x, int v, bool from_model) const {
  if (x.is_infinite() || is_integral(x)) return x;
  if (!eq_system.is_artificial_var(v, from_model) && !has_int_term(v)) return x;
  const QNumber f = x.floor();
  const la::DNumber frac = x - la::DNumber(f, 0);
  const bool up = la::DNumber::compare(frac, la::DNumber(QNumber(1) / QNumber(2), 0)) > 0;
  return la::DNumber(up ? f + QNumber(1) : f, 0);
}

// A variable that has no value in the internal simplex (it is not in the
// internal problem, or was numbered after the simplex was sized) has the
// value 0 when it existed at the set-up, and none otherwise.
bool Solver::get_internal_model_value(int x, QNumber* out) {
  if (ibb_solver == nullptr) return false;
  // The internal simplex has its own numbering, and 0 means that x has no number there. Passing
  // false only looks the number up, so the bound on x below decides between 0 and no value.
  const int local = ibb_var(x, false);
  if (local == 0 || !ibb_solver->get_value(local, out)) {
    if (x <= 0 || x >= ibb_var_mark.first) return false;
    *out = QNumber();
  }
  if (model_kind == 4) *out = round_internal(la::DNumber(*out, 0), x, true).rational();
  return true;
}

bool Solver::get_internal_abstract_value(int x, la::DNumber* out) {
  // Fixed variables are answered first, even without an internal simplex. Their values come from
  // floors in compute_fixed_values, so they skip the rounding below.
  auto fixed = fixed_var_abstract_values.find(x);
  if (fixed != fixed_var_abstract_values.end()) {
    *out = la::DNumber(fixed->second, 0);
    return true;
  }
  if (ibb_solver == nullptr) return false;
  const int local = ibb_var(x, false);
  if (local == 0 || !ibb_solver->get_abstract_value(local, out)) {
    if (x <= 0 || x >= ibb_var_mark.first) return false;
    *out = la::DNumber();
  }
  if (model_kind == 4) *out = round_internal(*out, x, false);
  return true;
}

// Whether the internal simplex has x in a row or a told constraint. Its value
// there satisfies what was told; a definition through the equality system
// can disagree with it when the fresh variables of the definition were
// not tied to x in the internal problem (with proofs, the eliminated
// equalities stay in it as they are).
bool Solver::internal_knows(int x) const {
  if (ibb_solver == nullptr || x <= 0) return false;
  auto local = ibb_local.find(x);
  if (local == ibb_local.end()) return false;
  // From here on x is the local number, the one that indexes the tableau and var_constraints of
  // the internal simplex.
  x = local->second;
  const la::Tableau& t = ibb_solver->tableau;
  if (t.is_basic(x) || t.cols.find(x) != t.cols.end()) return true;
  const auto k = static_cast<std::size_t>(x);
  return k < ibb_solver->var_constraints.size() && !ibb_solver->var_constraints[k].empty();
}

// model_kind picks the source: 2 reads the simplex directly, 1 goes through the substitutions to
// the simplex, 3 and above use the internal search. For the last, a value the internal simplex
// really holds comes before a definition, then fixed values, then the default of 0 for variables
// that existed at the set-up. An integer variable that ends up with a fraction throws, except on
// the direct simplex reads.
bool Solver::get_model_value(int x, QNumber* out, bool allow_unknown) {
  if (model_kind == 2) return la_solver->get_value(x, out);
  if (model_kind == 0) throw Exception("unexpected call to laz::Solver::get_model_value()");
  Equation def;
  if (model_kind >= 3 && internal_knows(x) && get_internal_model_value(x, out)) {
    if (has_int_term(x) && !out->is_integer()) throw Exception("non-integer model value");
    return true;
  }
  // The definition is a constant plus a linear sum, evaluated here. With x = 2y + 3 and y = 4 the
  // sum starts at 3 and ends at 11.
  if (eq_system.get_model_value(x, def)) {
    const QNumber* k = def.get_constant();
    QNumber sum = k != nullptr ? *k : QNumber();
    for (const la::Equation::VarCoeff& m : def.monomials()) {
      QNumber v;
      bool known;
      if (model_kind == 1) {
        known = la_solver->get_value(m.var, &v);
      } else {
        auto fixed = fixed_var_values.find(m.var);
        known = fixed != fixed_var_values.end();
        if (known)
          v = fixed->second;
        else
          known = get_internal_model_value(m.var, &v);
      }
      // A variable without a value is left out of the sum, which amounts to giving it the value 0.
      if (known) sum += m.coeff * v;
    }
    if (has_int_term(x) && !sum.is_integer()) throw Exception("non-integer model value");
    *out = sum;
    return true;
  }
  if (model_kind == 1) return la_solver->get_value(x, out);
  auto fixed = fixed_var_values.find(x);
  if (fixed != fixed_var_values.end()) {
    *out = fixed->second;
    return true;
  }
  if (get_internal_model_value(x, out)) {
    if (has_int_term(x) && !out->is_integer()) throw Exception("non-integer model value");
    return true;
  }
  // With allow_unknown, a variable that the main tableau has in a row or column but that got no
  // value above is reported as 0. Callers that pass false can tell this case from a real 0.
  if (!allow_unknown) return false;
  const la::Tableau& t = la_solver->tableau;
  if (t.is_basic(x) || t.cols.find(x) != t.cols.end()) {
    *out = QNumber();
    return true;
  }
  return false;
}

// Evaluates the linear sum of c with get_model_value and compares it with the right-hand side. A
// missing value or an exception also gives false, so false does not prove that the negation of c
// holds.
bool Solver::is_true_in_model(int c) {
  const la::LinearTerm& t = get_linear_term(c);
  QNumber sum;
  try {
    for (const la::Equation::VarCoeff& m : t.linear_sum.monomials()) {
      QNumber v;
      if (!get_model_value(m.var, &v, false)) return false;
      sum += m.coeff * v;
    }
  } catch (const Exception&) {
    return false;
  }
  const QNumber& b = t.rhs_value;
  switch (t.relation) {
  case la::LinearTerm::LT:
    return sum < b;
  case la::LinearTerm::LE:
    // The relations are built from < and == alone, so LE reads as "b is not less than the sum".
    return !(b < sum);
  case la::LinearTerm::EQ:
    return sum == b;
  case la::LinearTerm::NE:
    return !(sum == b);
  case la::LinearTerm::GE:
    return !(sum < b);
  case la::LinearTerm::GT:
    return b < sum;
  default:
    return false;
  }
}

// Recomputes the values of variables left out of the search from the constraints saved with each.
// The sign of f.var tells the direction: positive takes the largest integer the bounds allow from
// above, negative one that lies above the lower bounds.
void Solver::compute_fixed_values(hsh::HashMap<int, QNumber>& into, bool abstract) {
  into.clear();
  // Runs from the last fixed variable to the first, so that a constraint mentioning a variable
  // fixed later finds its value already in the map.
  for (auto f = fixed_vars.rbegin(); f != fixed_vars.rend(); ++f) {
    const int x = f->var < 0 ? -f->var : f->var;
    QNumber value;
    bool first = true;
    for (int c : f->constraints) {
      const la::LinearTerm& t = get_linear_term(c);
      // r collects the rest of the constraint, with the right-hand side moved to the left. A
      // variable with no value adds nothing.
      QNumber r = -t.rhs_value;
      QNumber a;
      for (const la::Equation::VarCoeff& m : t.linear_sum.monomials()) {
        if (m.var == x) {
          a = QNumber::abs(m.coeff);
          continue;
        }
        auto known = into.find(m.var);
        if (known != into.end()) {
          r += m.coeff * known->second;
          continue;
        }
        if (abstract) {
          la::DNumber d;
          // Only the rational part is used; the delta part of an abstract value is dropped.
          if (get_internal_abstract_value(m.var, &d)) r += m.coeff * d.rational();
        } else {
          QNumber v;
          if (get_internal_model_value(m.var, &v)) r += m.coeff * v;
        }
      }
      // Negating a GE row turns it into "at most 0" form, so that the formulas below cover both
      // directions.
      if (t.relation == la::LinearTerm::GE) r = -r;
      // For 2x - 7 <= 0, r is -7 and a is 2, so the candidate is floor(7/2) = 3. For -2x + 7 <= 0,
      // r is 7 and the candidate is floor(7/2) + 1 = 4.
      const QNumber cand = f->var > 0 ? QNumber::floor(-r / a) : QNumber::floor(r / a) + QNumber(1);
      // The tightest bound wins: the smallest candidate for upper bounds, the largest for lower
      // ones.
      if (first || (f->var > 0 ? cand < value : value < cand)) value = cand;
      first = false;
    }
    into[x] = value;
  }
}

void Solver::build_model(const std::vector<la::Equation>& model_disequalities) {
  if (model_kind == 2) {
    la_solver->build_model(model_disequalities);
    return;
  }
  if (model_kind == 0) throw Exception("unexpected call to laz::Solver::build_model()");
  eq_system.build_model();
  if (model_kind == 1) {
    la_solver->build_model(model_disequalities);
    return;
  }
  std::vector<la::Equation> rows = model_disequalities;
  // The equality system works in the solver's numbering, so its model is applied before
  // ibb_equation translates the row for the internal simplex. The rows are a copy, and the
  // caller's disequalities stay as they were.
  for (la::Equation& r : rows) {
    eq_system.apply_model(r);
    r = ibb_equation(r);
  }
  ibb_solver->build_model(rows);
  // Abstract values of an earlier model would otherwise still be answered first by
  // get_internal_abstract_value.
  fixed_var_abstract_values.clear();
  // Must follow the build of the internal model, whose values it reads.
  compute_fixed_values(fixed_var_values, false);
}

bool Solver::get_abstract_model_value(int x, la::DNumber* out) {
  if (model_kind == 2) return la_solver->get_abstract_value(x, out);
  if (model_kind >= 3 && internal_knows(x) && get_internal_abstract_value(x, out)) return true;
  Equation def;
  if (eq_system.get_model_value(x, def)) {
    const QNumber* k = def.get_constant();
    la::DNumber sum(k != nullptr ? *k : QNumber(), 0);
    for (const la::Equation::VarCoeff& m : def.monomials()) {
      la::DNumber v;
      const bool known = model_kind < 3 ? la_solver->get_abstract_value(m.var, &v)
                                        : get_internal_abstract_value(m.var, &v);
      // Unlike get_model_value, this keeps the delta part and makes no check for integers.
      if (known) sum += v * m.coeff;
    }
    *out = sum;
    return true;
  }
  return model_kind < 3 ? la_solver->get_abstract_value(x, out)
                        : get_internal_abstract_value(x, out);
}

void Solver::build_abstract_model(const hsh::HashSet<const Term_*>& interface_terms) {
  if (model_kind == 0) throw Exception("unexpected call to laz::Solver::build_abstract_model()");
  if (model_kind != 2) eq_system.build_model();
  la::Solver* chosen = model_kind <= 2 ? la_solver : ibb_solver;
  // The number of v in the chosen simplex.
  const auto in_chosen = [&](int v) { return chosen == ibb_solver ? ibb_var(v, true) : v; };
  for (const Term_* t : interface_terms) {
    const int v = term_mapper->variable(t, true);
    if (v == 0) continue;
    Equation def;
    if (model_kind == 2 || !eq_system.has_substitution(v)) {
      la_solver->interface_vars.insert(v);
      chosen->interface_vars.insert(in_chosen(v));
      continue;
    }
    // The value of a substituted variable follows from its definition, so the variables of the
    // definition take its place: for v = a + 2b, v is removed and a and b are inserted.
    la_solver->interface_vars.erase(v);
    chosen->interface_vars.erase(in_chosen(v));
    eq_system.get_model_value(v, def);
    for (const la::Equation::VarCoeff& m : def.monomials()) {
      la_solver->interface_vars.insert(m.var);
      chosen->interface_vars.insert(in_chosen(m.var));
    }
  }
  // A model of kind 2 reads every variable from the simplex.
  const IntegerContext ctx{term_manager, term_mapper, &eq_system,
                           chosen == ibb_solver ? &ibb_global : nullptr, model_kind != 2};
  if (!chosen->interface_vars.empty()) {
    separate_abstract_values(chosen, ctx);
    chosen->adjust_model_for_disequalities();
  }
  if (model_kind <= 2) return;
  // Drops constraints with neither a literal nor a linear term left, since compute_fixed_values
  // asks for the linear term of each one it finds. The pruning is permanent.
  for (FixedVar& f : fixed_vars) {
    std::vector<int> kept;
    for (int c : f.constraints)
      if (!term_mapper->constraint_to_lit(c).is_null() ||
          linear_terms.find(c) != linear_terms.end())
        kept.push_back(c);
    f.constraints = std::move(kept);
  }
  compute_fixed_values(fixed_var_abstract_values, true);
}

bool Solver::equal_in_model(int a, int b) {
  la::DNumber x, y;
  if (!get_abstract_model_value(a, &x) || !get_abstract_model_value(b, &y)) return false;
  // Infinite values are equal only when they are the same node. Finite ones must agree in both
  // parts, so 3 and 3 plus a delta differ.
  if (x.is_infinite() || y.is_infinite()) return x.same_node(y);
  return x.rational() == y.rational() && x.delta() == y.delta();
}

} // namespace qrx::laz
