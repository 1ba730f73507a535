// Models of the simplex: abstract (delta-rational) values, disequalities
// kept apart, and a rational model with one concrete δ.
#include "qrx/infrastructure/Exception.h"
#include "qrx/la/Solver.h"

#include <algorithm>
#include <map>

namespace qrx::la {

// An eliminated variable gets its value from its equation, recursively, and is cached until the
// next check clears the cache. Terms without a value count as zero. False means that var is
// neither eliminated nor within the table of values.
bool Solver::get_abstract_value(int var, DNumber* out) {
  auto cached = abstract_value_cache.find(var);
  if (cached != abstract_value_cache.end()) {
    *out = cached->second;
    return true;
  }
  if (tableau.is_eliminated(var)) {
    DNumber sum;
    for (const Equation::VarCoeff& m : tableau.get_eliminated_equation(var).monomials()) {
      if (m.var == var) continue;
      DNumber v;
      if (get_abstract_value(m.var, &v)) sum += v * m.coeff;
    }
    abstract_value_cache[var] = sum;
    *out = sum;
    return true;
  }
  if (static_cast<std::size_t>(var) < values.size()) {
    *out = values.get(var);
    return true;
  }
  return false;
}

// Reads the rational model left by build_model, not the current assignment; false for a variable
// that has no entry there.
bool Solver::get_value(int var, QNumber* out) const {
  auto it = model_values.find(var);
  if (it == model_values.end()) return false;
  *out = it->second;
  return true;
}

bool Solver::get_floor_value(int var, QNumber* out) {
  *out = values[var].floor();
  return true;
}

// Compares the δ parts too, so 3 and 3 + δ differ. Also false when either variable has no value.
bool Solver::are_equal(int a, int b) {
  DNumber x, y;
  if (!get_abstract_value(a, &x) || !get_abstract_value(b, &y)) return false;
  return DNumber::compare(x, y) == 0;
}

// Picks a step e no larger than any nonzero δ coefficient among the model disequalities, so that
// the sides are chosen with a small shift. Coefficients 1/2 and then 1/3 give e = 1/4: the first
// halves to 1/4, and 1/3 is not below that.
void Solver::separate_disequalities(const std::vector<Equation>& model_diseqs,
                                    std::vector<int>& bound_vars) {
  QNumber e(1);
  for (const Equation& d : model_diseqs) {
    const DNumber r = eval_equation(d, values, false);
    if (r.delta().is_zero()) continue;
    const QNumber a = QNumber::abs(r.delta());
    if (a < e) e = a / 2L;
  }
  bound_vars.clear();
  if (disequalities.empty()) return;
  const int saved_level = deduction_level;
  // The trial bounds are temporary, so the checks on them should derive no implications.
  deduction_level = 0;
  choose_disequality_sides(bound_vars, DNumber(QNumber(0), e));
  deduction_level = saved_level;
}

// Depth-first search that puts each active disequality on one side of its value. For x != 3 and a
// step of δ/4 the sides are x >= 3 + δ/4 and x <= 3 - δ/4. A choice has side -1 before it is
// tried, 1 with the preferred side and 0 with the other one.
void Solver::choose_disequality_sides(std::vector<int>& bound_vars, const DNumber& eps) {
  struct Choice {
    int var;
    int constraint;
    DNumber value;
    bool prefer_lower;
    bool pushed;
    int side;
    std::size_t index;
  };
  // The assignment before the search, restored when no choice of sides
  // passes.
  const ValueMap start_values = values;
  const ValueMap start_saved = saved_values;
  std::vector<Choice> stack;
  const std::size_t n = disequalities.size();
  std::size_t i = 0;
  bool advancing = true;
  auto push_side = [&](Choice& c, bool lower) {
    const std::size_t height = ensure_var_bounds(c.var).entries.size();
    if (lower) {
      const DNumber b = c.value + eps;
      push_lower_bound(c.constraint, &b, true);
    } else {
      const DNumber b = c.value - eps;
      push_upper_bound(c.constraint, &b, true);
    }
    // A push may add no entry; popping regardless would then remove a bound that belongs to
    // another constraint.
    c.pushed = ensure_var_bounds(c.var).entries.size() > height;
    return check(true);
  };
  bool failed = false;
  while (i < n) {
    if (advancing) {
      const RangeConstraint& r = constraint(disequalities[i]);
      // The side the current value already lies on comes first, as it is likely to need the least
      // repair; a value equal to the bound goes up.
      stack.push_back(Choice{r.var, disequalities[i], r.bound,
                             DNumber::compare(values[r.var], r.bound) >= 0, false, -1, i});
      ++i;
    }
    Choice& c = stack.back();
    if (c.side == -1) {
      c.side = 1;
      if (push_side(c, c.prefer_lower)) {
        advancing = true;
        continue;
      }
    }
    if (c.side == 1) {
      c.side = 0;
      if (c.pushed) pop_bound_entry(c.var);
      // Without this reset do_check would return false at once and the other side would never be
      // tried.
      inconsistent = false;
      if (push_side(c, !c.prefer_lower)) {
        advancing = true;
        continue;
      }
    }
    if (c.pushed) pop_bound_entry(c.var);
    inconsistent = false;
    // Both sides failed. The next round returns to the previous choice, and once that one has
    // switched sides, the search resumes at this index.
    i = c.index;
    stack.pop_back();
    advancing = false;
    if (stack.empty()) {
      failed = true;
      break;
    }
  }
  // By now all trial bounds are popped, so the starting assignment is back in force and no basic
  // variable needs to stay marked.
  if (failed) {
    values = start_values;
    saved_values = start_saved;
    violated_basics.clear();
    return;
  }
  // Filled after the last check because build_model passes next_violated as bound_vars, and
  // select_leaving_variable clears that list. The caller must pop one entry for each variable
  // listed.
  while (!stack.empty()) {
    if (stack.back().pushed) bound_vars.push_back(stack.back().var);
    stack.pop_back();
  }
}

// Drops the trial bounds but keeps the assignment found under them, which check has already
// committed.
void Solver::adjust_model_for_disequalities() {
  separate_disequalities({}, model_bound_vars);
  for (int v : model_bound_vars)
    pop_bound_entry(v);
  model_bound_vars.clear();
}

// A nonzero δ part rules out equality; otherwise the constant, zero when absent, is added before
// the test.
bool Solver::equation_holds_exactly(const Equation& e, ValueMap& m) {
  const DNumber r = eval_equation(e, m, false);
  if (!r.delta().is_zero()) return false;
  const QNumber* k = e.get_constant();
  return (r.rational() + (k != nullptr ? *k : QNumber())).is_zero();
}

// Turns the delta-rational assignment into rationals by choosing one positive δ that keeps the
// bounds, then halves it until different abstract values and the model disequalities stay apart.
void Solver::build_model(const std::vector<Equation>& model_diseqs) {
  model_values.clear();
  separate_disequalities(model_diseqs, next_violated);
  std::vector<bool> exact;
  exact.reserve(model_diseqs.size());
  for (const Equation& d : model_diseqs)
    exact.push_back(equation_holds_exactly(d, values));
  const std::size_t nvars = std::max(bounds.size(), values.size());
  QNumber delta(1);
  bool have = false;
  // Reads only: growing the tables here (they grow by doubling) made every
  // model build double them again.
  static const VariableBounds unbounded;
  for (std::size_t k = 0; k < nvars; ++k) {
    const int x = static_cast<int>(k);
    const DNumber& v = values.get(x);
    const VariableBounds::Entry& t = (k < bounds.size() ? bounds[k] : unbounded).top();
    const QNumber& vc = v.rational();
    const QNumber& vk = v.delta();
    // The first candidate replaces the initial 1 even if it is larger; later ones can only lower
    // it.
    auto offer = [&](const QNumber& cand) {
      if (!have || cand < delta) delta = cand;
      have = true;
    };
    // With equal rational parts the δ order already decides for every positive δ. A limit arises
    // when the rational gap could be eaten up: value 2 over lower bound 1 + 2δ gives (2 - 1) / (2
    // - 0) = 1/2.
    if (!t.lower.is_infinite() && t.lower.rational() < vc && vk < t.lower.delta())
      offer((vc - t.lower.rational()) / (t.lower.delta() - vk));
    if (!t.upper.is_infinite() && vc < t.upper.rational() && t.upper.delta() < vk)
      offer((t.upper.rational() - vc) / (vk - t.upper.delta()));
  }
  adjust_model_delta(delta);
  // Popped after the scan, so that the chosen disequality sides limit δ as well.
  for (int v : next_violated)
    pop_bound_entry(v);
  next_violated.clear();

  // Variables grouped by abstract value: different values must stay
  // different in the rational model.
  std::map<DNumber, int> groups;
  // An entry of tableau.eliminated counts only while elim_index still points at its position.
  auto is_current = [&](std::size_t idx) {
    auto it = tableau.elim_index.find(tableau.eliminated[idx].first);
    return it != tableau.elim_index.end() && it->second == idx;
  };
  for (std::size_t k = 0; k < nvars; ++k) {
    DNumber v;
    // emplace keeps the first variable seen for a value; one per group is enough for the test
    // below.
    if (get_abstract_value(static_cast<int>(k), &v)) groups.emplace(v, static_cast<int>(k));
  }
  for (std::size_t idx = tableau.eliminated.size(); idx-- > 0;) {
    if (!is_current(idx)) continue;
    DNumber v;
    const int x = tableau.eliminated[idx].first;
    if (get_abstract_value(x, &v)) groups.emplace(v, x);
  }
  const std::size_t limit = std::max<std::size_t>(100, nvars);
  // Halving cannot break a bound, since a smaller positive δ stays within the limits found above.
  // Two different values meet at one δ at most: 1 + δ and 2 collide at δ = 1, but at 1/2 they are
  // 3/2 and 2.
  for (std::size_t attempt = 0;; ++attempt) {
    for (std::size_t k = 0; k < nvars; ++k) {
      const DNumber& v = values.get(static_cast<int>(k));
      model_values[static_cast<int>(k)] = v.rational() + v.delta() * delta;
    }
    // Newest first, so that an equation can use the value of a variable eliminated after its own.
    for (std::size_t idx = tableau.eliminated.size(); idx-- > 0;) {
      if (!is_current(idx)) continue;
      const int x = tableau.eliminated[idx].first;
      QNumber sum;
      for (const Equation::VarCoeff& m : tableau.eliminated[idx].second->monomials()) {
        if (m.var == x) continue;
        auto it = model_values.find(m.var);
        if (it != model_values.end()) sum += m.coeff * it->second;
      }
      model_values[x] = sum;
    }
    bool fail = false;
    std::vector<QNumber> firsts;
    firsts.reserve(groups.size());
    for (const auto& g : groups)
      firsts.push_back(model_values[g.second]);
    // After sorting, equal values are neighbours, so one pass finds a collision between groups.
    std::sort(firsts.begin(), firsts.end());
    for (std::size_t k = 1; k < firsts.size() && !fail; ++k)
      fail = firsts[k - 1] == firsts[k];
    for (std::size_t j = 0; j < model_diseqs.size() && !fail; ++j) {
      // Such an equation is zero for every δ; testing it would fail each attempt until the limit
      // throws.
      if (exact[j]) continue;
      QNumber s;
      for (const Equation::VarCoeff& m : model_diseqs[j].monomials())
        s += m.coeff * model_values[m.var];
      const QNumber* k = model_diseqs[j].get_constant();
      if (k != nullptr) s += *k;
      fail = s.is_zero();
    }
    if (!fail) return;
    if (attempt >= limit) throw Exception("build_model: too many iterations", true);
    model_values.clear();
    delta /= 2L;
  }
}

} // namespace qrx::la
