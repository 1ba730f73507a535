/*
 * Turns linear constraints into simplex bounds, adding a row with a slack variable where a sum
 * needs one. map_constraint chooses the variable, and tell_constraint sends the row first and then
 * the bound, adjusted for sign. retract_constraint undoes this in reverse order, while
 * forget_constraint removes constraints in any order. slack_rows owns the equations, and the
 * tables for row ids, owners and cached sums must change together with it.
 */
#include "qrx/la/ConstraintMapper.h"

#include "qrx/la/Solver.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx::la {

// The hash depends on the order of the monomials, as does the equality below, which compares them
// position by position. A multiple such as 2x + 2y does not match x + y.
std::uint64_t ConstraintMapper::Equation_hash_eq::operator()(const Equation* e) const {
  std::uint64_t h = 0;
  for (const Equation::VarCoeff& m : e->monomials())
    h ^= (h << 6) + (h >> 2) + m.coeff.hash() +
         static_cast<std::uint64_t>(static_cast<std::int64_t>(m.var));
  return h;
}

bool ConstraintMapper::Equation_hash_eq::operator()(const Equation* a, const Equation* b) const {
  const auto& x = a->monomials();
  const auto& y = b->monomials();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i].var != y[i].var || x[i].coeff != y[i].coeff) return false;
  return true;
}

ConstraintMapper::~ConstraintMapper() {
  for (auto& r : slack_rows)
    delete r.second;
}

// Only the constraint that creates a slack is entered in constraint_slacks. One that finds its sum
// in row_cache gets the slack without owning it, so mapping it again goes through the cache and
// counts its variables again.
int ConstraintMapper::map_constraint(int id, const LinearTerm& lt) {
  auto known = constraint_slacks.find(id);
  if (known != constraint_slacks.end()) return known->second;
  for (const Equation::VarCoeff& m : lt.linear_sum.monomials()) {
    auto it = std::lower_bound(known_vars.begin(), known_vars.end(), m.var);
    if (it == known_vars.end() || *it != m.var) known_vars.insert(it, m.var);
    ++var_uses[m.var];
  }
  // While proofs are logged, an equality or disequality gets a row even for a single variable and
  // is not given a negated slack. It still shares the row of an identical sum.
  const bool own_slack =
      log_proofs && (lt.relation == LinearTerm::EQ || lt.relation == LinearTerm::NE);
  if (!own_slack && lt.linear_sum.is_simple()) return 0;
  auto cached = row_cache.find(&lt.linear_sum);
  if (cached != row_cache.end()) return cached->second;
  Equation* r = lt.linear_sum.new_copy();
  if (!own_slack) {
    // The copy is negated for the lookup and turned back if nothing is found. With slack 5
    // standing for x + y, the sum -x - y returns -5.
    r->mult(QNumber(-1));
    auto opposite = row_cache.find(r);
    if (opposite != row_cache.end()) {
      delete r;
      return -opposite->second;
    }
    r->mult(QNumber(-1));
  }
  const int s = lt_mapper->new_var();
  slack_rows[s] = r;
  row_cache[r] = s;
  slack_equation_ids[s] = next_equation_id--;
  constraint_slacks[id] = s;
  slack_owners[s] = id;
  return s;
}

bool ConstraintMapper::tell_constraint(Solver* simplex, int id, const LinearTerm& lt, bool is_int) {
  if (simplex->knows(id)) return false;
  const int s = map_constraint(id, lt);
  if (s > 0) {
    // The row is extended on a copy, since the stored equation is also the key in row_cache and
    // must keep its hash.
    Equation row(*slack_rows.find(s)->second);
    row.add_monomial(QNumber(-1), s);
    row.set_basic_var(s);
    simplex->tell_equation(slack_equation_ids.find(s)->second, row);
  }
  QNumber k = lt.rhs_value;
  int var = s, rel = lt.relation;
  // Negating the sum negates the bound and turns the relation round: with slack 5 for x + y, -x -
  // y <= 3 becomes a lower bound of -3 on variable 5.
  if (s < 0) {
    var = -s;
    k = -k;
    rel = LinearTerm::flip_op(rel);
  } else if (s == 0) {
    for (const Equation::VarCoeff& m : lt.linear_sum.monomials()) {
      var = m.var;
      if (m.coeff.sign() < 0) {
        k = -k;
        rel = LinearTerm::flip_op(rel);
      }
    }
  }
  switch (rel) {
  case LinearTerm::LT:
    // Over the integers x < 4 becomes x <= 3. Otherwise the bound is 4 with a delta of -1, just
    // below 4.
    simplex->tell_upper_bound(id, var, is_int ? DNumber(k - 1L, 0) : DNumber(k, -1));
    break;
  case LinearTerm::LE:
    simplex->tell_upper_bound(id, var, DNumber(k, 0));
    break;
  case LinearTerm::EQ:
    simplex->tell_equal_bound(id, var, DNumber(k, 0));
    break;
  case LinearTerm::NE:
    simplex->tell_diseq_bound(id, var, DNumber(k, 0));
    break;
  case LinearTerm::GE:
    simplex->tell_lower_bound(id, var, DNumber(k, 0));
    break;
  case LinearTerm::GT:
    simplex->tell_lower_bound(id, var, is_int ? DNumber(k + 1L, 0) : DNumber(k, 1));
    break;
  default:
    break;
  }
  return true;
}

bool ConstraintMapper::constraint_is_int(const LinearTerm& lt) const {
  const TermManager* tm = lt_mapper->get_term_manager();
  const Term_* t = lt.source_term;
  return TermManager::type_of(t->get_child(0)) == tm->get_int_type() &&
         TermManager::type_of(t->get_child(1)) == tm->get_int_type();
}

void ConstraintMapper::retract_constraint(Solver* simplex, int id) {
  auto it = constraint_slacks.find(id);
  if (it != constraint_slacks.end()) {
    const int s = it->second;
    // The row goes with the variables from its slack up: no row made after
    // it may be left (row ids count down; forgotten rows leave gaps).
    const int row_id = slack_equation_ids.find(s)->second;
    // The newest row normally has id next_equation_id + 1: after rows -1, -2 and -3 the counter is
    // -4. The scan is needed only when that does not hold, for instance when row -3 was forgotten
    // and -2 is retracted.
    if (row_id != next_equation_id + 1)
      for (const auto& [slack, other] : slack_equation_ids)
        if (other < row_id) retraction_out_of_order("ConstraintMapper::retract_constraint", id);
    if (simplex != nullptr) simplex->retract_equation(row_id, s);
    // The counter stays below every remaining row id, even across gaps, so the next row gets an
    // unused one.
    ++next_equation_id;
    slack_equation_ids.erase(s);
    constraint_slacks.erase(id);
    slack_owners.erase(s);
    lt_mapper->free_vars_upto(s);
    free_vars_upto(s);
    Equation* row = slack_rows.find(s)->second;
    // The cache entry goes before the delete, because finding it hashes and compares the equation
    // itself.
    row_cache.erase(row);
    slack_rows.erase(s);
    delete row;
  }
  if (simplex != nullptr && simplex->knows(id)) simplex->retract_bound(id);
}

void ConstraintMapper::forget_constraint(Solver* simplex, int id, const LinearTerm& lt) {
  // The variable is read and the bound dropped before the test below, which must see only the
  // constraints that remain. If two constraints share slack 5, forgetting the first, even the
  // owner, keeps the row, and forgetting the second removes it with the owner's entry.
  const int x = simplex->constraint(id).var;
  simplex->retract_bound(id);
  auto row = slack_rows.find(x);
  if (row != slack_rows.end() && !simplex->has_constraints_on(x)) {
    // The slack's constraints are all gone, its owner among them.
    simplex->retract_equation(slack_equation_ids.find(x)->second, x);
    slack_equation_ids.erase(x);
    constraint_slacks.erase(slack_owners.find(x)->second);
    slack_owners.erase(x);
    row_cache.erase(row->second);
    delete row->second;
    slack_rows.erase(row);
  }
  for (const Equation::VarCoeff& m : lt.linear_sum.monomials()) {
    auto uses = var_uses.find(m.var);
    if (uses == var_uses.end() || --uses->second > 0) continue;
    var_uses.erase(uses);
    if (lt_mapper->is_pinned(m.var)) continue;
    auto it = std::lower_bound(known_vars.begin(), known_vars.end(), m.var);
    if (it != known_vars.end() && *it == m.var) known_vars.erase(it);
  }
}

std::vector<int> ConstraintMapper::get_all_equation_vars() const {
  std::vector<int> out;
  for (const auto& r : slack_rows)
    out.push_back(r.first);
  return out;
}

void ConstraintMapper::free_vars_upto(int v) {
  // Removes v itself and everything above it except pinned variables. The rest keep their order,
  // which the binary searches in known_vars rely on.
  known_vars.erase(std::remove_if(known_vars.begin(), known_vars.end(),
                                  [&](int x) { return x >= v && !lt_mapper->is_pinned(x); }),
                   known_vars.end());
}

} // namespace qrx::la
