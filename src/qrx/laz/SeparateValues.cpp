// Spreading apart the abstract values of interface variables, so that
// theory combination sees two interface terms as equal only when the
// constraints force it.
#include "qrx/laz/Solver.h"

#include <algorithm>
#include <map>

namespace qrx::laz {

namespace {

using la::DNumber;

// Strict order through DNumber::compare, which lets values serve as the keys of the groups map.
struct DLess {
  bool operator()(const DNumber& a, const DNumber& b) const { return DNumber::compare(a, b) < 0; }
};

// Accepts 3, but neither 5/2 nor 3 with a delta part, nor an infinite value.
bool integral(const DNumber& d) {
  return !d.is_infinite() && d.delta().is_zero() && d.rational().is_integer();
}

// The eliminated variables whose equations name each variable.
hsh::HashMap<int, std::vector<int>> eliminated_users(const la::Tableau& tab) {
  hsh::HashMap<int, std::vector<int>> users;
  for (const auto& [e, idx] : tab.elim_index)
    for (const la::Equation::VarCoeff& m : tab.eliminated[idx].second->monomials())
      if (m.var != e) users[m.var].push_back(e);
  return users;
}

// Whether moving v kept the integer basic variables of its column, and the
// integer eliminated variables whose value follows from either (directly or
// through other eliminated ones), integral.
bool move_kept_integral(la::Solver& s, int v, const IntegerContext& ctx,
                        const hsh::HashMap<int, std::vector<int>>& users) {
  const la::VarSet& column = s.tableau.column(v);
  for (int b : column)
    if (ctx.is_int_var(b) && !integral(s.values.get(b))) return false;
  if (users.empty()) return true;
  // An eliminated variable can follow from v, from a basic variable of its column or from another
  // eliminated one, so the walk starts with the first two and adds each eliminated variable it
  // meets.
  std::vector<int> pending(column.begin(), column.end());
  pending.push_back(v);
  hsh::HashSet<int> seen;
  // Values cached before the move would hide what it did to the eliminated variables.
  s.clear_abstract_value_cache();
  while (!pending.empty()) {
    const int x = pending.back();
    pending.pop_back();
    auto it = users.find(x);
    if (it == users.end()) continue;
    for (int e : it->second) {
      // Each eliminated variable is checked once, however many equations lead to it, which also
      // ends the walk.
      if (!seen.insert(e).second) continue;
      la::DNumber d;
      if (ctx.is_int_var(e) && s.get_abstract_value(e, &d) && !integral(d)) return false;
      pending.push_back(e);
    }
  }
  return true;
}

} // namespace

void separate_abstract_values(la::Solver* s, const IntegerContext& ctx) {
  const la::Tableau& tab = s->tableau;
  const auto movable = [&](int v) { return !tab.is_basic(v) && !tab.is_eliminated(v); };
  const std::vector<int> vars(s->interface_vars.begin(), s->interface_vars.end());
  // The ranges are worked out once, before anything moves. A later move can shift a basic variable
  // that several of them rest on, so attempt still tests violated_basics after its update.
  hsh::HashMap<int, std::pair<DNumber, DNumber>> ranges;
  for (int v : vars) {
    if (!movable(v)) continue;
    const DNumber val = s->values.get(v);
    bool has_lo = false, has_hi = false;
    DNumber lo, hi;
    const auto raise_lo = [&](const DNumber& c) {
      if (!has_lo || DNumber::compare(c, lo) > 0) lo = c;
      has_lo = true;
    };
    const auto lower_hi = [&](const DNumber& c) {
      if (!has_hi || DNumber::compare(c, hi) < 0) hi = c;
      has_hi = true;
    };
    for (int b : tab.column(v)) {
      const QNumber& a = tab.row(b).get_coeff(v);
      const DNumber lb = s->lower_bound(b), ub = s->upper_bound(b);
      if (lb.is_infinite() && ub.is_infinite()) continue;
      const QNumber inv = QNumber::inv(a);
      const DNumber vb = s->values.get(b);
      if (!ub.is_infinite()) {
        // A basic b changes by a times the change of v, so v meets the bound at val + (ub - vb) /
        // a. With val 2, a = -2, vb = 1 and ub = 5 that is 2 + 4 * (-1/2) = 0, a limit from below
        // because a is negative.
        const DNumber c = val + (ub - vb) * inv;
        if (a.sign() < 0)
          raise_lo(c);
        else
          lower_hi(c);
      }
      if (!lb.is_infinite()) {
        const DNumber c = val + (lb - vb) * inv;
        if (a.sign() > 0)
          raise_lo(c);
        else
          lower_hi(c);
      }
    }
    const DNumber lv = s->lower_bound(v), uv = s->upper_bound(v);
    if (!lv.is_infinite()) raise_lo(lv);
    if (!uv.is_infinite()) lower_hi(uv);
    if (!has_lo) lo = DNumber::minus_inf;
    if (!has_hi) hi = DNumber::plus_inf;
    if (ctx.is_int_var(v)) {
      // An integer variable's range shrinks to whole ends: 5/2 becomes 3 as the lower end and 2 as
      // the upper.
      if (!lo.is_infinite() && !integral(lo)) lo = DNumber(lo.floor() + QNumber(1), 0);
      if (!hi.is_infinite() && !integral(hi)) hi = DNumber(hi.floor(), 0);
    }
    ranges[v] = {lo, hi};
  }

  std::map<DNumber, std::vector<int>, DLess> groups;
  DNumber min_val = DNumber::plus_inf, max_val = DNumber::minus_inf;
  for (int v : vars) {
    const DNumber val = s->values.get(v);
    groups[val].push_back(v);
    if (DNumber::compare(val, min_val) < 0) min_val = val;
    if (DNumber::compare(val, max_val) > 0) max_val = val;
  }
  // Without variables min_val and max_val are still infinite, so this return comes before they are
  // rounded.
  if (vars.empty()) return;
  min_val = DNumber(min_val.floor(), 0);
  max_val = DNumber(max_val.floor() + QNumber(1), 0);

  const hsh::HashMap<int, std::vector<int>> users = eliminated_users(tab);
  bool changed = false;
  for (int v : vars) {
    if (!movable(v)) continue;
    const DNumber old = s->values.get(v);
    // A variable alone at its value stays. Of three movable ones sharing a value, the last is left
    // in place once the other two have moved away.
    if (groups[old].size() == 1) continue;
    const auto [lo, hi] = ranges[v];
    const auto attempt = [&](const DNumber& c) {
      // The move is made on the live assignment and undone when a basic variable breaks a bound or
      // an integer value turns fractional. The groups change only on success.
      s->update(v, c, s->values);
      if (!s->violated_basics.empty() || !move_kept_integral(*s, v, ctx, users)) {
        s->update(v, old, s->values);
        return false;
      }
      std::vector<int>& g = groups[old];
      g.erase(std::find(g.begin(), g.end(), v));
      groups[c].push_back(v);
      return true;
    };
    if (lo.is_infinite()) {
      const DNumber c = min_val - DNumber(QNumber(1), 0);
      if (attempt(c)) {
        min_val = c;
        changed = true;
      }
    } else if (hi.is_infinite()) {
      const DNumber c = max_val + DNumber(QNumber(1), 0);
      if (attempt(c)) {
        max_val = c;
        changed = true;
      }
    } else {
      // Integer variables try whole numbers from lo upwards, the others lo, lo + delta, lo + 2
      // delta and so on. Taken values count towards the 100 candidates too, which bounds the work
      // on a wide range.
      const DNumber step = ctx.is_int_var(v) ? DNumber(QNumber(1), 0) : DNumber(QNumber(), 1);
      int counted = 0;
      for (DNumber c = lo; DNumber::compare(c, hi) <= 0 && counted < 100; c = c + step, ++counted) {
        if (groups.find(c) != groups.end()) continue;
        if (attempt(c)) {
          changed = true;
          break;
        }
      }
    }
  }
  for (int v : s->changed_vars)
    s->saved_values[v] = s->values[v];
  s->changed_vars.clear();
  // The checks of eliminated variables read values of attempts undone.
  if (changed || !users.empty()) s->clear_abstract_value_cache();
}

} // namespace qrx::laz
