// Optimisation of one variable over the current bounds: the primal simplex
// on the variable's linear form over the nonbasic variables, smallest-index
// choices against cycling.
#include "qrx/la/Solver.h"

#include <map>

namespace qrx::la {

namespace {
constexpr unsigned kMaxOptimizationPivots = 100000;
constexpr unsigned kMaxEliminationDepth = 10000;
} // namespace

bool Solver::optimize(int t, bool increase, DNumber* out) {
  if (inconsistent || !violated_basics.empty()) return false;
  // t as a linear form over variables of the tableau: an eliminated
  // variable stands for its saved equation, whose variables may be
  // eliminated in turn.
  std::map<int, QNumber> form;
  form[t] = QNumber(1);
  for (unsigned n = 0;; ++n) {
    if (n == kMaxEliminationDepth) return false;
    auto it = form.begin();
    while (it != form.end() && !tableau.is_eliminated(it->first))
      ++it;
    if (it == form.end()) break;
    const int x = it->first;
    const QNumber c = it->second;
    form.erase(it);
    for (const Equation::VarCoeff& mono : tableau.get_eliminated_equation(x).monomials())
      if (mono.var != x) {
        QNumber& d = form[mono.var];
        d += c * mono.coeff;
        if (d.is_zero()) form.erase(mono.var);
      }
  }
  ValueMap& m = values;
  bool found = false;
  std::map<int, QNumber> reduced;
  for (unsigned round = 0; round < kMaxOptimizationPivots; ++round) {
    // The form over the nonbasic variables.
    reduced.clear();
    for (const auto& [v, c] : form) {
      if (!tableau.is_basic(v)) {
        reduced[v] += c;
        continue;
      }
      for (const Equation::VarCoeff& mono : tableau.row(v).monomials())
        if (mono.var != v) reduced[mono.var] += c * mono.coeff;
    }
    // The entering variable (the smallest that improves the form) and the
    // direction it moves in.
    int y = -1;
    int dir = 0;
    for (const auto& [v, d] : reduced) {
      if (d.is_zero()) continue;
      const int s = (d.sign() > 0) == increase ? 1 : -1;
      const bool room = s > 0 ? DNumber::compare(m[v], upper_bound(v)) < 0
                              : DNumber::compare(m[v], lower_bound(v)) > 0;
      if (room) {
        y = v;
        dir = s;
        break;
      }
    }
    if (y < 0) {
      DNumber sum;
      for (const auto& [v, c] : form)
        sum += m[v] * c;
      *out = sum;
      found = true;
      break;
    }
    // How far y can move: its own bound, then every row it appears in.
    const DNumber own = dir > 0 ? upper_bound(y) : lower_bound(y);
    bool limited = !own.is_infinite();
    DNumber limit = limited ? (dir > 0 ? own - m[y] : m[y] - own) : DNumber::zero;
    int leaving = -1;
    DNumber leaving_value;
    for (int z : tableau.column(y)) {
      const QNumber& a = tableau.row(z).get_coeff(y);
      if (a.is_zero()) continue;
      const bool up = (a.sign() > 0) == (dir > 0);
      const DNumber bz = up ? upper_bound(z) : lower_bound(z);
      if (bz.is_infinite()) continue;
      const DNumber room = (up ? bz - m[z] : m[z] - bz) * QNumber::inv(QNumber::abs(a));
      const int c = limited ? DNumber::compare(room, limit) : -1;
      if (c < 0 || (c == 0 && leaving >= 0 && z < leaving)) {
        limit = room;
        limited = true;
        leaving = z;
        leaving_value = bz;
      }
    }
    if (!limited) {
      *out = increase ? DNumber::plus_inf : DNumber::minus_inf;
      found = true;
      break;
    }
    if (leaving < 0)
      update(y, dir > 0 ? m[y] + limit : m[y] - limit, m);
    else
      pivot_and_update(leaving, y, leaving_value, m);
  }
  // The assignment goes back to where it was: it satisfies the rows of
  // any basis.
  for (int v : changed_vars) {
    values[v] = saved_values[v];
    unmark_violated(v);
  }
  changed_vars.clear();
  abstract_value_cache.clear();
  return found;
}

} // namespace qrx::la
