// After a consistent repair: active disequalities tried by splitting, and
// the bounds that a row's other variables force on its basic variable.
#include "qrx/la/Solver.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace qrx::la {

namespace {

// Takes its argument by value so the caller's list stays as it is. The sort must come first, since
// std::unique drops only adjacent duplicates.
std::vector<int> sorted_unique(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

} // namespace

// Each disequality x != b is tested on its own, newest first, with the temporary bound popped
// before the next. That is enough over a convex solution set: finitely many hyperplanes cover it
// only if one of them does. With b = 3 and x at 3, it tries x just under 3, then just over 3, and
// fails if neither side is feasible.
bool Solver::do_check_disequalities() {
  const DNumber unit(QNumber(0), 1);
  // From here changed_vars lists only what the splits move, so restore can rewind them without
  // touching the changes the caller had pending.
  const std::vector<int> entry_changed = std::move(changed_vars);
  changed_vars.clear();
  std::optional<ValueMap> snapshot;
  bool result = true;
  auto restore = [&] {
    for (int v : changed_vars)
      values[v] = snapshot->get(v);
    changed_vars.clear();
  };
  for (auto it = disequalities.rbegin(); it != disequalities.rend(); ++it) {
    const int id = *it;
    const RangeConstraint& r = constraint(id);
    const int x = r.var;
    const DNumber b = r.bound;
    // A value already off b is itself the witness that this disequality can hold.
    if (DNumber::compare(values[x], b) != 0) continue;
    // Copied once, at the first split. Later restores also go back to this point, past any split
    // that succeeded in between.
    if (!snapshot) snapshot = values;
    conflict.clear();
    // A push adds no entry when the bound is not tighter or when it conflicts at once, so the
    // stack height, not the return value, decides whether there is one to pop.
    const std::size_t height = ensure_var_bounds(x).entries.size();
    const DNumber below = b - unit;
    push_upper_bound(id, &below, true);
    bool pushed = ensure_var_bounds(x).entries.size() > height;
    if (do_check(values)) {
      if (pushed) pop_bound_entry(x);
      continue;
    }
    const std::vector<int> first = sorted_unique(conflict);
    restore();
    LaProof* first_proof = nullptr;
    if (proof_logging) {
      // Taken out of conflict_proof because a conflict on the other side would release whatever is
      // still held there.
      first_proof = conflict_proof;
      conflict_proof = nullptr;
    }
    conflict.clear();
    if (pushed) pop_bound_entry(x);
    // The second push would return at once while this flag is set.
    inconsistent = false;
    const DNumber above = b + unit;
    push_lower_bound(id, &above, true);
    pushed = ensure_var_bounds(x).entries.size() > height;
    if (do_check(values)) {
      if (pushed) pop_bound_entry(x);
      // The upper side is feasible, so the refutation of the lower side is no longer needed.
      proof::release(first_proof);
      continue;
    }
    restore();
    LaProof* second_proof = nullptr;
    if (proof_logging) {
      second_proof = conflict_proof;
      conflict_proof = nullptr;
    }
    std::vector<int> both;
    std::set_union(first.begin(), first.end(), conflict.begin(), conflict.end(),
                   std::back_inserter(both));
    conflict = sorted_unique(std::move(both));
    if (pushed) pop_bound_entry(x);
    if (proof_logging) conflict_proof = new LaNeq(id, first_proof, second_proof);
    result = false;
    break;
  }
  // When the hook returns true, the values and the caller's list of changes go back together; one
  // without the other would not match.
  if (on_disequality_result(result, snapshot ? &*snapshot : nullptr, &entry_changed)) {
    if (snapshot) values = std::move(*snapshot);
    changed_vars = entry_changed;
  }
  if (result) {
    inconsistent = false;
    conflict.clear();
  }
  return result;
}

// Needs x basic, and returns false only on a conflict. For x = 2y - z with y in [1, 3] and z in
// [0, 4], up is 2·3 - 0 = 6 and lo is 2·1 - 4 = -2.
bool Solver::try_range_implications(int x) {
  // Nothing to imply: the sums below would be made for no walk.
  if (!may_have_range_candidates(x)) return true;
  const Equation& row = tableau.row(x);
  // A row holding its basic variable alone pins it to 0: the sums stay 0.
  DNumber lo, up;
  for (const Equation::VarCoeff& m : row.monomials()) {
    if (m.var == x) continue;
    const bool pos = m.coeff.sign() >= 0;
    if (!up.is_infinite()) up.add_product(pos ? upper_bound(m.var) : lower_bound(m.var), m.coeff);
    if (!lo.is_infinite()) lo.add_product(pos ? lower_bound(m.var) : upper_bound(m.var), m.coeff);
    if (up.is_infinite() && lo.is_infinite()) break;
  }
  // Gives an infinite sum the sign of its side, so that the comparisons below find nothing implied
  // there.
  if (up.is_infinite()) up = DNumber::plus_inf;
  if (lo.is_infinite()) lo = DNumber::minus_inf;
  if (up.is_infinite() && lo.is_infinite()) return true;
  // The open constraints the row's range may imply, in telling order; each
  // one left open again below goes back into the index as open.
  std::vector<BoundIndex::Item>& found = implied_scratch;
  collect_range_candidates(x, lo, up, found);
  std::size_t closed = 0;
  // Collecting took the candidates out of the index's open window. On an early exit, those not yet
  // handled, the current one included, must return to it or later walks would miss them.
  auto reopen_rest = [&] {
    for (std::size_t i = closed; i < found.size(); ++i)
      if (found[i].r->is_open()) reopen(*found[i].r);
  };
  for (; closed < found.size(); ++closed) {
    const int c = found[closed].id;
    RangeConstraint& r = *found[closed].r;
    const DNumber b = r.bound;
    const DNumber& lx = lower_bound(x);
    const DNumber& ux = upper_bound(x);
    // Implied by the row and contradicted by x's active bound means a conflict: with lo = 5 and ux
    // = 2, the constraint x >= 3 is both.
    bool implied = false, conflicting = false;
    int code = 0;
    switch (r.kind()) {
    case RangeConstraint::LOWER:
      implied = lo >= b;
      conflicting = b > ux;
      code = 1;
      break;
    case RangeConstraint::UPPER:
      implied = up <= b;
      conflicting = b < lx;
      code = 3;
      break;
    case RangeConstraint::EQUAL:
      if (proof_logging) break;
      implied = lo == b && up == b;
      conflicting = b < lx || b > ux;
      code = 2;
      break;
    case RangeConstraint::DISEQ:
      if (proof_logging) break;
      // The active bound must be at least as tight as the row's: with lo = 2 and b = 1, lx = 3
      // gives an implication, while lx = 0 leaves the constraint open.
      if (b < lo && lo <= lx) {
        implied = true;
        code = 1;
      } else if (up < b && up >= ux) {
        implied = true;
        code = 3;
      }
      break;
    default:
      break;
    }
    if (!implied) {
      reopen(r);
      continue;
    }
    if (!conflicting) {
      ImplicationRecord& rec = new_implication(c);
      LaProof* p = nullptr;
      explain_row_bound(row, code, rec.reasons, proof_logging ? &p : nullptr);
      r.flags |= RangeConstraint::IMPLIED;
      if (proof_logging) implication_proofs.emplace_back(c, new LaCombImp(c, 0, p));
      continue;
    }
    reopen_rest();
    LaProof* p = nullptr;
    // This call clears conflict before filling it, so the opposing reason can only be added
    // afterwards.
    explain_row_bound(row, code, conflict, proof_logging ? &p : nullptr);
    const VariableBounds& bx = ensure_var_bounds(x);
    const bool against_upper =
        r.kind() == RangeConstraint::LOWER || (r.kind() == RangeConstraint::EQUAL && !(b < lx));
    const int opposite = against_upper ? bx.upper_reason() : bx.lower_reason();
    conflict.push_back(opposite);
    inconsistent = true;
    if (proof_logging) {
      // The derived bound of x against the active bound it contradicts.
      set_conflict_proof(new LaComb(nullptr, p, nullptr,
                                    get_or_create_hyp_proof(opposite, !against_upper), 0, 0, 0));
    }
    return false;
  }
  return true;
}

// Code 1 explains the lower bound, 3 the upper and 2 both. For x = 2y - z, code 1 gathers the
// reasons of y's lower and z's upper bound.
void Solver::explain_row_bound(const Equation& row, int code, std::vector<int>& reasons,
                               LaProof** proof) {
  row_scratch.clear();
  reasons.clear();
  std::vector<std::pair<QNumber, LaProof*>> pairs;
  const int basic = row.get_basic_var();
  auto visit = [&](int y, const QNumber& a, bool lower) {
    const DNumber& bound = lower ? lower_bound(y) : upper_bound(y);
    if (a.sign() < 0 && bound.is_infinite()) return;
    const VariableBounds& vb = ensure_var_bounds(y);
    const int id = lower ? vb.lower_reason() : vb.upper_reason();
    // One constraint may be the reason for several bounds, as an equality is for both sides. It is
    // listed once, but the proof still takes a term for each bound.
    if (row_scratch.insert(id).second) reasons.push_back(id);
    if (proof != nullptr) pairs.emplace_back(QNumber::abs(a), get_or_create_hyp_proof(id, lower));
  };
  for (const Equation::VarCoeff& m : row.monomials()) {
    if (m.var == basic) continue;
    const bool pos = m.coeff.sign() > 0;
    if (code == 1) {
      visit(m.var, m.coeff, pos);
    } else if (code == 3) {
      visit(m.var, m.coeff, !pos);
    } else {
      visit(m.var, m.coeff, pos);
      visit(m.var, m.coeff, !pos);
    }
  }
  if (proof == nullptr) return;
  LaProof* p = nullptr;
  if (pairs.size() == 1) {
    if (pairs[0].first == QNumber(1)) {
      p = pairs[0].second;
    } else {
      // a·h as (a/2)·h + (a/2)·h: a combination has two sub-proofs.
      ++pairs[0].second->refcount;
      const QNumber half = pairs[0].first / QNumber(2);
      p = new LaComb(new QNumber(half), pairs[0].second, new QNumber(half), pairs[0].second, 0, 0,
                     0);
    }
  } else if (pairs.size() >= 2) {
    p = new LaComb(new QNumber(pairs[0].first), pairs[0].second, new QNumber(pairs[1].first),
                   pairs[1].second, 0, 0, 0);
    // Folds the remaining terms in one by one. The running proof goes in with a null coefficient,
    // its own terms being weighted already.
    for (std::size_t i = 2; i < pairs.size(); ++i)
      p = new LaComb(nullptr, p, new QNumber(pairs[i].first), pairs[i].second, 0, 0, 0);
  }
  *proof = p;
}

} // namespace qrx::la
