// The decision procedure: the repair loop with greedy and Bland pivoting,
// conflict explanation, and pops.
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/la/Solver.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>

namespace qrx::la {

namespace {

// True for 4 without a δ part; 4 + δ and 7/2 both fail.
bool integral(const DNumber& v) {
  return v.delta().is_zero() && v.rational().is_integer();
}

} // namespace

// Repairs values in place, then commits or rolls back through changed_vars: saved_values takes the
// new assignment on success, and on failure values goes back to the last one that passed. With
// approx the disequalities and the on_check_result hook are left out, so the search over
// disequality sides can test its trial bounds without entering do_check_disequalities.
bool Solver::check(bool approx) {
  check_called = true;
  abstract_value_cache.clear();
  bool ok = do_check(values);
  if (ok && !approx && !disequalities.empty()) ok = do_check_disequalities();
  if (ok && deduction_level != 0) {
    const std::vector<int> touched(touched_rows.begin(), touched_rows.end());
    for (int v : touched) {
      // A variable recorded during the repair may have left the basis in a later pivot and then
      // has no row to derive from.
      if (!tableau.is_basic(v)) continue;
      if (!try_range_implications(v)) {
        ok = false;
        break;
      }
    }
  }
  if (ok) {
    for (int v : changed_vars) {
      saved_values[v] = values[v];
      // The first committed value with a fraction or a δ part clears the flag, and nothing here
      // sets it again.
      if (values_integral && !integral(saved_values.get(v))) values_integral = false;
    }
  } else {
    for (int v : changed_vars)
      values[v] = saved_values[v];
  }
  changed_vars.clear();
  touched_rows.clear();
  if (!approx) on_check_result(&ok);
  return ok;
}

// Each round moves one basic variable onto the bound it breaks and swaps it with a nonbasic
// variable of its row that has room to compensate. The bounds hold once no basic variable is
// violated; a row without room proves a conflict. While inconsistent is set, the answer is false
// at once and conflict stays as it was.
bool Solver::do_check(ValueMap& m) {
  if (inconsistent) return false;
  if (!initialized) initialize();
  for (unsigned n = 1;; ++n) {
    if (termination_test != nullptr) (*termination_test)();
    const int x = select_leaving_variable(m, n);
    if (x <= 0) {
      inconsistent = false;
      return true;
    }
    const DNumber& v = m[x];
    int y;
    DNumber target;
    if (DNumber::compare(v, lower_bound(x)) < 0) {
      y = select_entering_variable(m, x, true, n);
      target = lower_bound(x);
    } else if (DNumber::compare(v, upper_bound(x)) > 0) {
      y = select_entering_variable(m, x, false, n);
      target = upper_bound(x);
    } else {
      continue;
    }
    if (y <= 0) {
      build_conflict_set(x, m[x], m);
      inconsistent = true;
      return false;
    }
    if (deduction_level != 0) {
      // Recorded before the pivot, while column(y) still lists the rows that the change of y
      // alters; afterwards y is basic and owns a row itself.
      touched_rows.insert(y);
      if (deduction_level >= 2)
        for (int r : tableau.column(y))
          touched_rows.insert(r);
    }
    pivot_and_update(x, y, target, m);
    unmark_violated(x);
    // pivot_and_update tests the other rows of y's column but not y, which has just become basic
    // and may have passed its own bound.
    if (out_of_bounds(y, m[y])) mark_violated(y);
  }
}

// With a threshold of 20, rounds 1 to 19 are greedy: shortest row first, then smallest violation.
// From round 20 on the first violated entry is taken, which is Bland's choice as long as
// violated_basics is ascending.
int Solver::select_leaving_variable(ValueMap& m, unsigned n) {
  next_violated.clear();
  const std::size_t threshold =
      pivoting_greedy_threshold != 0 ? pivoting_greedy_threshold : auto_greedy_threshold;
  if (n < threshold) {
    int best = -1;
    std::size_t best_len = 0;
    DNumber best_violation;
    for (int x : violated_basics) {
      if (!tableau.is_basic(x)) {
        next_violated.push_back(x);
        continue;
      }
      const DNumber& v = m[x];
      DNumber violation;
      if (DNumber::compare(v, lower_bound(x)) < 0)
        violation = lower_bound(x) - v;
      else if (DNumber::compare(v, upper_bound(x)) > 0)
        violation = v - upper_bound(x);
      else {
        next_violated.push_back(x);
        continue;
      }
      const std::size_t len = tableau.row(x).size();
      if (best < 0 || len < best_len ||
          (len == best_len && DNumber::compare(violation, best_violation) < 0)) {
        best = x;
        best_len = len;
        best_violation = violation;
      }
    }
    // Drops the entries that are no longer basic or are back within bounds. set_difference needs
    // both ranges sorted; next_violated was filled while walking violated_basics and so shares its
    // order.
    if (!next_violated.empty()) {
      std::vector<int> rest;
      rest.reserve(violated_basics.size());
      std::set_difference(violated_basics.begin(), violated_basics.end(), next_violated.begin(),
                          next_violated.end(), std::back_inserter(rest));
      violated_basics.swap(rest);
    }
    return best;
  }
  for (int x : violated_basics)
    if (tableau.is_basic(x) && out_of_bounds(x, m[x])) return x;
  return -1;
}

// A row reads x = sum of coeff * y. For x = 2y - 3z below its lower bound, y qualifies when under
// its upper bound and z when over its lower one. Greedy rounds take the shortest column, hence the
// fewest rows to update; later rounds take the first eligible variable. The result -1 means the
// whole row is stuck.
int Solver::select_entering_variable(ValueMap& m, int x, bool increase, unsigned n) {
  const std::size_t threshold =
      pivoting_greedy_threshold != 0 ? pivoting_greedy_threshold : auto_greedy_threshold;
  const bool greedy = n < threshold;
  int best = -1;
  std::size_t best_count = 0;
  for (const Equation::VarCoeff& mono : tableau.row(x).monomials()) {
    const int y = mono.var;
    if (y == x) continue;
    if (tableau.is_basic(y)) {
      std::cout << "ERROR: x" << y << " IS BASIC!" << std::endl;
      dump_debug_status(std::cout);
      std::cout.flush();
    }
    const int s = mono.coeff.sign();
    const bool below_upper = DNumber::compare(m[y], upper_bound(y)) < 0;
    const bool above_lower = DNumber::compare(m[y], lower_bound(y)) > 0;
    const bool eligible = increase ? ((s > 0 && below_upper) || (s < 0 && above_lower))
                                   : ((s < 0 && below_upper) || (s > 0 && above_lower));
    if (!eligible) continue;
    if (!greedy) return y;
    const std::size_t count = tableau.column(y).size();
    if (best < 0 || count < best_count) {
      best = y;
      best_count = count;
    }
  }
  return best;
}

// Needs x basic and y with a nonzero coefficient in its row. For x = 2y + z going from 1 to 3,
// theta is (3 - 1) / 2 = 1, so y grows by 1 and a row w = 5y by 5. The values move first because
// they need the coefficients as they are before tableau.pivot rewrites the rows.
void Solver::pivot_and_update(int x, int y, const DNumber& v, ValueMap& m) {
  ++num_pivots;
  pivot_coeff = QNumber::inv(tableau.row(x).get_coeff(y));
  const DNumber theta = (v - m[x]) * pivot_coeff;
  m[x] = v;
  changed_vars.push_back(x);
  m[y] += theta;
  changed_vars.push_back(y);
  for (int z : tableau.column(y)) {
    if (z == x) continue;
    m[z] += theta * tableau.row(z).get_coeff(y);
    changed_vars.push_back(z);
    if (out_of_bounds(z, m.get(z)))
      mark_violated(z);
    else
      unmark_violated(z);
  }
  tableau.pivot(x, y);
}

// Expects each variable in the row of x to sit at the bound that blocks it. For x = y - z with x
// >= 5, y <= 3 and z >= 0, x reaches at most 3, so the conflict holds the ids of x's lower, y's
// upper and z's lower bound.
void Solver::build_conflict_set(int x, const DNumber& value, ValueMap& m) {
  conflict.clear();
  if (proof_logging) set_conflict_proof(nullptr);
  const bool below = DNumber::compare(value, lower_bound(x)) < 0;
  const VariableBounds& bx = ensure_var_bounds(x);
  const int own = below ? bx.lower_reason() : bx.upper_reason();
  if (own < 0) std::abort(); // a violated bound without its entry: broken state
  conflict.push_back(own);
  if (proof_logging) set_conflict_proof(get_or_create_hyp_proof(own, below));
  for (const Equation::VarCoeff& mono : tableau.row(x).monomials()) {
    const int y = mono.var;
    if (y == x || mono.coeff.is_zero()) continue;
    const bool pos = mono.coeff.sign() > 0;
    const bool upper = below == pos;
    const VariableBounds& by = ensure_var_bounds(y);
    const int id = upper ? by.upper_reason() : by.lower_reason();
    if (id < 0) std::abort();
    // The hook can keep an id out of conflict; the proof still gets its link.
    if (accept_conflict_bound(y, m, upper, pos)) conflict.push_back(id);
    if (proof_logging) {
      const DNumber& vy = m[y];
      const int cmp = DNumber::compare(vy, DNumber::zero);
      // The new link takes over the reference of the chain so far.
      conflict_proof =
          new LaComb(nullptr, conflict_proof, new QNumber(pos ? mono.coeff : -mono.coeff),
                     get_or_create_hyp_proof(id, !upper), below ? 1 : 2, pos ? 1 : -1, cmp);
    }
  }
}

// Adds a reference for the caller, who has to release it; null when there is no proof.
LaProof* Solver::get_conflict_proof() {
  if (conflict_proof != nullptr) ++conflict_proof->refcount;
  return conflict_proof;
}

// A negative id asks for the implication reported last: with 3 reported, that is entry 2. A proof
// found is returned with an extra reference.
LaProof* Solver::get_implication_proof(int id) {
  LaProof* p = nullptr;
  if (id >= 0) {
    for (std::size_t i = 0; i < implication_proofs.size() && p == nullptr; ++i)
      if (implication_proofs[i].first == id) p = implication_proofs[i].second;
  } else if (num_reported_implications > 0 &&
             num_reported_implications - 1 < implication_proofs.size()) {
    p = implication_proofs[num_reported_implications - 1].second;
  }
  if (p != nullptr) ++p->refcount;
  return p;
}

void Solver::pop_bound_entry(int x) {
  VariableBounds& vb = ensure_var_bounds(x);
  // The base entry stays, so top() remains valid.
  if (vb.entries.size() > 1) vb.entries.pop_back();
}

// Needs a nonempty stack. Undoes the newest push: its bounds, its active state and the
// implications that depended on it.
int Solver::pop_constraint() {
  const int id = constraint_stack.back().first;
  const int var = constraint_stack.back().second;
  // Removes the entry of id and whatever was pushed above it. An entry of id has to exist on v, or
  // the loop would strip the stack down to its base.
  auto pop_to = [&](int v) {
    VariableBounds& vb = ensure_var_bounds(v);
    while (vb.entries.size() > 1) {
      const int c = vb.entries.back().constraint;
      vb.entries.pop_back();
      if (c == id) break;
    }
  };
  if (var > 0) pop_to(var);
  constraint_stack.pop_back();
  if (equations.find(id) == equations.end()) {
    RangeConstraint& r = constraints.find(id)->second;
    r.flags |= RangeConstraint::INACTIVE;
    reopen(r);
    if (r.kind() == RangeConstraint::DISEQ) {
      disequalities.pop_back();
    } else if (r.kind() == RangeConstraint::EQUAL) {
      // An active equality occupies two places on the constraint stack, one per half, yet counts
      // once in num_pushed.
      const int v2 = constraint_stack.back().second;
      if (v2 > 0) pop_to(v2);
      constraint_stack.pop_back();
    }
  }
  inconsistent = false;
  // With 2 constraints left, records of height 2 or more go and one of height 1 stays. The slots
  // remain in the vector; num_implications alone marks the live ones.
  while (num_implications > 0 &&
         implications[num_implications - 1].stack_height >= constraint_stack.size()) {
    if (const int implied = implications[num_implications - 1].implied; implied != 0) {
      RangeConstraint& r = constraints.find(implied)->second;
      r.flags &= static_cast<std::uint8_t>(~RangeConstraint::IMPLIED);
      reopen(r);
    }
    --num_implications;
    if (proof_logging && !implication_proofs.empty()) {
      proof::release(implication_proofs.back().second);
      implication_proofs.pop_back();
    }
  }
  // Keeps the reported count from pointing past the records that survived.
  num_reported_implications = std::min(num_reported_implications, num_implications);
  --num_pushed;
  return id;
}

} // namespace qrx::la
