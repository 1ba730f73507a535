// Equality elimination over the constraint stack: the active equalities as
// an incremental Diophantine system, and the other integer constraints
// rewritten with its substitutions and tightened; and the equalities with
// their real variables eliminated, for the integer consequences they hide.
#include "qrx/infrastructure/Logger.h"
#include "qrx/laz/Solver.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <sstream>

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
    abstract_value_in(s, m.var, &v);
    sum += v * m.coeff;
  }
  return sum.rational().is_zero() && sum.delta().is_zero();
}

namespace {

// Integer coefficients and constant: e times the lcm of their denominators.
Equation integral(const Equation& e) {
  QNumber l(1);
  for (const la::Equation::VarCoeff& m : e.monomials())
    l = QNumber::lcm(l, QNumber::den(m.coeff));
  if (const QNumber* k = e.get_constant()) l = QNumber::lcm(l, QNumber::den(*k));
  Equation r = e;
  r.mult(l);
  return r;
}

// A system of one check: its fresh variables go back when it goes out of
// scope.
struct ScratchSystem {
  DiophantineSystem system;
  ScratchSystem(FreshVarProvider* fresh, const TerminationTest* t) : system(fresh, false) {
    system.set_termination_test(t);
  }
  ScratchSystem(const ScratchSystem&) = delete;
  ScratchSystem& operator=(const ScratchSystem&) = delete;
  ~ScratchSystem() { system.reset(); }
};

} // namespace

bool Solver::paired_bound_equation(int c, hsh::HashMap<int, PairedBounds>& seen, Equation* out,
                                   int* partner) const {
  auto found = la_solver->constraints.find(c);
  if (found == la_solver->constraints.end()) return false;
  const la::RangeConstraint& r = found->second;
  const int kind = r.kind();
  // Bounds on a variable of its own fix it in the simplex already (they
  // come and go with every split of branch and bound); on a slack they
  // give an equation over its row's variables.
  if ((kind != la::RangeConstraint::UPPER && kind != la::RangeConstraint::LOWER) ||
      !r.bound.delta().is_zero() || !constraint_mapper->is_equation_var(r.var))
    return false;
  PairedBounds& b = seen[r.var];
  if (b.met) return false;
  if (kind == la::RangeConstraint::UPPER) {
    if (b.upper != 0 && !(r.bound < b.up)) return false;
    b.upper = c;
    b.up = r.bound;
  } else {
    if (b.lower != 0 && !(b.low < r.bound)) return false;
    b.lower = c;
    b.low = r.bound;
  }
  if (b.upper == 0 || b.lower == 0 || !(b.up == b.low)) return false;
  b.met = true;
  // The slack stands for its row: an equation over integer variables.
  const la::Equation& row = *constraint_mapper->get_equation(r.var);
  Equation e;
  for (const la::Equation::VarCoeff& m : row.monomials()) {
    if (!has_int_term(m.var)) return false;
    e.add_monomial(m.coeff, m.var);
  }
  if (const QNumber* k = row.get_constant()) e.add_constant(*k);
  e.add_constant(-r.bound.rational());
  *out = integral(e);
  *partner = kind == la::RangeConstraint::UPPER ? b.lower : b.upper;
  return true;
}

void Solver::add_pair_partners(std::vector<int>& ids) const {
  if (base_pair_partners.empty()) return;
  for (std::size_t i = 0, n = ids.size(); i < n; ++i) {
    auto p = base_pair_partners.find(ids[i]);
    if (p != base_pair_partners.end() && eq_system.has_equation(ids[i]) &&
        std::find(ids.begin(), ids.end(), p->second) == ids.end())
      ids.push_back(p->second);
  }
}

bool Solver::in_base_pair(int c) const {
  if (base_pair_partners.empty()) return false;
  if (base_pair_partners.find(c) != base_pair_partners.end()) return true;
  for (const auto& [later, partner] : base_pair_partners)
    if (partner == c) return true;
  return false;
}

bool Solver::check_equalities() {
  if (model_kind != 0 || !config->laz_equality_elimination) {
    // Nothing eliminated: no check is told apart from the others.
    stack_has_equalities = true;
    return true;
  }
  bool ok = eq_system.check();
  // Two inequalities bounding one term from both sides at one value make an
  // equality too (the later one names it, the earlier one is its partner).
  // Below the search's first decision such a pair stays as long as an
  // equality would: the equality system takes it as an equation (named by
  // the later constraint; every conflict and substitution that uses it
  // names the partner too). Pairs above come and go with the splits of the
  // search: they are checked with the equalities in a system of their own,
  // for the conflicts they bring, and are not used for substitution (that
  // moves the search from one substitution to the next at every split).
  std::vector<std::pair<int, int>> pairs;
  std::vector<Equation> pair_equations;
  std::vector<int> equalities;
  bool transient_pairs = false;
  if (ok) {
    hsh::HashMap<int, PairedBounds> paired;
    const std::vector<int> active = active_constraints(*la_solver);
    // A new equation goes above every one the system holds, so that the
    // pops of the constraint stack take them out newest first.
    std::size_t first_new = 0;
    for (std::size_t i = active.size(); i-- > 0;)
      if (eq_system.has_equation(active[i])) {
        first_new = i + 1;
        break;
      }
    for (std::size_t i = 0; i < active.size(); ++i) {
      const int c = active[i];
      if (get_linear_term(c).relation != la::LinearTerm::EQ) {
        Equation pair;
        int partner = 0;
        if (!proofs_enabled && paired_bound_equation(c, paired, &pair, &partner)) {
          const bool held = eq_system.has_equation(c);
          if (held || (i < base_constraints && i >= first_new)) {
            if (!held) {
              eq_system_changed = true;
              // Named once the system holds it (a termination test may
              // fire before).
              const bool added = eq_system.add_equation(c, pair);
              base_pair_partners[c] = partner;
              if (!added) {
                ok = false;
                break;
              }
            }
          } else {
            transient_pairs = true;
          }
          pairs.emplace_back(c, partner);
          pair_equations.push_back(std::move(pair));
        }
        continue;
      }
      Equation* e = get_equation(c);
      if (e == nullptr) continue;
      equalities.push_back(c);
      if (eq_system.has_equation(c)) continue;
      eq_system_changed = true;
      if (!eq_system.add_equation(c, *e)) {
        ok = false;
        break;
      }
    }
    if (ok) ok = eq_system.check();
    // The equalities of the branch-and-bound lemmas' own splits (t = k
    // beside t <= k - 1 and t >= k + 1) are not the problem's.
    for (std::size_t i = 0; i < equalities.size() && !stack_has_equalities; ++i)
      if (extended_bb_constraints.find(equalities[i]) == extended_bb_constraints.end())
        stack_has_equalities = true;
  }
  if (!ok) report_eq_conflict();
  if (eq_system_changed) {
    substitute_scan_pos = -1;
    checked_constraints.clear();
  }
  eq_system_changed = false;
  if (ok && transient_pairs) ok = check_paired_bounds(equalities, pairs, pair_equations);
  return ok;
}

bool Solver::check_paired_bounds(const std::vector<int>& equalities,
                                 const std::vector<std::pair<int, int>>& pairs,
                                 const std::vector<Equation>& pair_equations) {
  // The same equalities and pairs as at the last check that found a
  // solution are not solved again.
  std::vector<int> key = equalities;
  for (const auto& [c, partner] : pairs)
    key.push_back(-c);
  if (key == paired_bounds_checked) return true;
  ScratchSystem scratch(fresh_vars, termination_test);
  DiophantineSystem& system = scratch.system;
  bool ok = true;
  for (std::size_t i = 0; i < equalities.size() && ok; ++i)
    ok = system.add_equation(equalities[i], *get_equation(equalities[i]));
  for (std::size_t i = 0; i < pairs.size() && ok; ++i)
    ok = system.add_equation(pairs[i].first, pair_equations[i]);
  if (ok) ok = system.check();
  if (ok) {
    paired_bounds_checked = std::move(key);
    return true;
  }
  std::vector<int> used;
  system.get_unsat_proof(&used, nullptr);
  conflict.clear();
  conflict_coeffs.clear();
  for (int id : used) {
    conflict.push_back(id);
    for (const auto& [c, partner] : pairs)
      if (c == id) conflict.push_back(partner);
  }
  ++num_eq_conflicts;
  log(4) << "no integer solution with the pairs of opposite bounds as equalities" << endlog;
  return false;
}

void Solver::report_eq_conflict() {
  conflict.clear();
  conflict_coeffs.clear();
  eq_system.get_unsat_proof(&conflict, proofs_enabled ? &conflict_coeffs : nullptr);
  add_pair_partners(conflict);
  if (proofs_enabled) {
    conflict_proof = ProofRef::adopt(new LaZEqSubProof(conflict, conflict_coeffs));
    conflict_proof_ready = true;
  }
  ++num_eq_conflicts;
}

namespace {

// Σ a·x + k rel 0 over integer variables as Σ (a/g)·x rel' r with integer
// coefficients without a common divisor and the bound rounded inward.
la::LinearTerm tightened(const Equation& e, int relation) {
  const Equation n = integral(e);
  QNumber g;
  for (const la::Equation::VarCoeff& m : n.monomials())
    g = g.is_zero() ? QNumber::abs(m.coeff) : QNumber::gcd(g, m.coeff);
  if (g.is_zero()) g = QNumber(1);
  const QNumber* k = n.get_constant();
  QNumber rhs = k != nullptr ? -*k : QNumber();
  la::LinearTerm t;
  for (const la::Equation::VarCoeff& m : n.monomials())
    t.linear_sum.add_monomial(m.coeff / g, m.var);
  rhs /= g;
  const QNumber down = QNumber::floor(rhs);
  const bool whole = rhs.is_integer();
  switch (relation) {
  case la::LinearTerm::LT:
    t.relation = la::LinearTerm::LE;
    t.rhs_value = whole ? down - QNumber(1) : down;
    break;
  case la::LinearTerm::LE:
    t.relation = la::LinearTerm::LE;
    t.rhs_value = down;
    break;
  case la::LinearTerm::GT:
    t.relation = la::LinearTerm::GE;
    t.rhs_value = down + QNumber(1);
    break;
  default:
    t.relation = la::LinearTerm::GE;
    t.rhs_value = whole ? down : down + QNumber(1);
    break;
  }
  return t;
}

} // namespace

bool Solver::check_mixed_equalities() {
  if (model_kind != 0 || !config->laz_equality_elimination || proofs_enabled) return true;
  // Beyond this many constraints the elimination costs more than it saves.
  constexpr std::size_t max_constraints = 1000;
  struct Row {
    Equation eq; // Σ a·x + k = 0
    std::vector<int> ids;
  };
  const std::vector<int> active = active_constraints(*la_solver);
  if (active.size() > max_constraints) return true;
  const auto row_of = [&](int c) {
    const la::LinearTerm& t = get_linear_term(c);
    Row r;
    for (const la::Equation::VarCoeff& m : t.linear_sum.monomials())
      r.eq.add_monomial(m.coeff, m.var);
    if (const QNumber* k = t.linear_sum.get_constant()) r.eq.add_constant(*k);
    r.eq.add_constant(-t.rhs_value);
    r.ids.push_back(c);
    return r;
  };
  std::vector<Row> rows;
  std::vector<int> inequalities;
  bool mixed = false;
  for (int c : active) {
    const la::LinearTerm& t = get_linear_term(c);
    if (t.linear_sum.size() == 0) continue;
    if (t.relation != la::LinearTerm::EQ) {
      if (t.relation != la::LinearTerm::NE) inequalities.push_back(c);
      continue;
    }
    bool ints = false, reals = false;
    for (const la::Equation::VarCoeff& m : t.linear_sum.monomials())
      (has_int_term(m.var) ? ints : reals) = true;
    mixed = mixed || (ints && reals);
    rows.push_back(row_of(c));
  }
  if (!mixed) return true;
  const auto add_row = [](Row& into, const Row& from, int v) {
    const QNumber a = into.eq.get_coeff(v);
    if (a.is_zero()) return;
    into.eq.comb_with(from.eq, -(a / from.eq.get_coeff(v)));
    into.ids.insert(into.ids.end(), from.ids.begin(), from.ids.end());
  };
  // Forward elimination of the real variables: the rows left without one
  // span every combination of the equalities that has none.
  std::vector<std::pair<int, std::size_t>> pivots;
  std::vector<std::size_t> integer_rows;
  bool any_derived = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    poll();
    Row& r = rows[i];
    for (const auto& [v, j] : pivots)
      add_row(r, rows[j], v);
    int pivot = -1;
    for (const la::Equation::VarCoeff& m : r.eq.monomials())
      if (!has_int_term(m.var)) {
        pivot = m.var;
        break;
      }
    if (pivot >= 0) {
      pivots.emplace_back(pivot, i);
    } else if (r.eq.size() != 0) {
      integer_rows.push_back(i);
      any_derived = any_derived || r.ids.size() > 1;
    }
  }
  // Back substitution: each pivot row names its pivot and no other pivot.
  for (std::size_t p = pivots.size(); p-- > 0;)
    for (std::size_t q = 0; q < p; ++q)
      add_row(rows[pivots[q].second], rows[pivots[p].second], pivots[p].first);

  std::vector<int> conflict_ids;
  const auto set_conflict = [&](const std::vector<int>& ids) {
    hsh::HashSet<int> seen;
    conflict_ids.clear();
    for (int c : ids)
      if (seen.insert(c).second) conflict_ids.push_back(c);
    map_back_conflict(conflict_ids, false);
    conflict_coeffs.clear();
    ++num_eq_conflicts;
    log(4) << "no integer solution once the real variables are eliminated" << endlog;
  };

  // The integer equations that follow, as a Diophantine system.
  if (any_derived) {
    ScratchSystem scratch(fresh_vars, termination_test);
    DiophantineSystem& system = scratch.system;
    bool ok = true;
    for (std::size_t n = 0; n < integer_rows.size() && ok; ++n)
      ok = system.add_equation(static_cast<int>(n) + 1, integral(rows[integer_rows[n]].eq));
    if (ok) ok = system.check();
    if (!ok) {
      std::vector<int> used, ids;
      system.get_unsat_proof(&used, nullptr);
      for (int n : used) {
        const Row& r = rows[integer_rows[static_cast<std::size_t>(n - 1)]];
        ids.insert(ids.end(), r.ids.begin(), r.ids.end());
      }
      set_conflict(ids);
      return false;
    }
  }

  // The inequalities over real pivots that become integer ones, tightened,
  // with their sources.
  std::vector<std::pair<la::LinearTerm, std::vector<int>>> derived;
  for (int c : inequalities) {
    Row r = row_of(c);
    bool touched = false;
    for (const auto& [v, j] : pivots)
      if (!r.eq.get_coeff(v).is_zero()) {
        add_row(r, rows[j], v);
        touched = true;
      }
    if (!touched) continue;
    bool integer = true;
    for (const la::Equation::VarCoeff& m : r.eq.monomials())
      integer = integer && has_int_term(m.var);
    if (!integer) continue;
    const la::LinearTerm t = tightened(r.eq, get_linear_term(c).relation);
    if (t.is_true()) continue;
    if (t.is_false()) {
      set_conflict(r.ids);
      return false;
    }
    std::sort(r.ids.begin(), r.ids.end());
    r.ids.erase(std::unique(r.ids.begin(), r.ids.end()), r.ids.end());
    derived.emplace_back(t, std::move(r.ids));
  }
  if (derived.empty()) return true;
  // The derived constraints live for this check only: their ids go back to
  // the mapper (the newest first) after they left the simplex.
  struct Released {
    Solver* solver;
    std::vector<int> ids;
    ~Released() {
      for (std::size_t i = ids.size(); i-- > 0;) {
        solver->linear_terms.erase(ids[i]);
        solver->derived_from.erase(ids[i]);
        solver->constraint_mapper->retract_constraint(solver->la_solver, ids[i]);
        solver->term_mapper->free_constraint(ids[i]);
      }
    }
  } released{this, {}};
  PoppedOnExit popped{this};
  for (auto& [t, sources] : derived) {
    const int d = term_mapper->new_constraint();
    released.ids.push_back(d);
    linear_terms[d] = t;
    derived_from[d] = std::move(sources);
    constraint_mapper->tell_constraint(la_solver, d, linear_terms[d], true);
    la_solver->constraints.find(d)->second.flags |= la::RangeConstraint::INTERFACE_EQUALITY;
    ++popped.n;
    if (!la_solver->push_constraint(d) || !la_solver->check(false)) {
      std::vector<int> ids;
      std::swap(ids, la_solver->conflict);
      la_solver->conflict.clear();
      map_back_conflict(ids, false);
      ++num_eq_conflicts;
      log(4) << "no integer solution once the real variables are eliminated" << endlog;
      return false;
    }
  }
  return true;
}

unsigned Solver::internal_bb_limit() const {
  const int opt = config->laz_internal_branch_and_bound_limit;
  unsigned limit = static_cast<unsigned>(opt);
  if (opt == 1) {
    const std::size_t n = known_vars().size();
    limit = static_cast<unsigned>(std::clamp<std::size_t>(n, 100, 1000));
  }
  // The internal search takes no more than what is left of the search's
  // branches (0 is no limit on either).
  const int total = config->laz_branch_and_bound_limit;
  if (total <= 0) return limit;
  const std::uint64_t left = search_branches < static_cast<std::uint64_t>(total)
                                 ? static_cast<std::uint64_t>(total) - search_branches
                                 : 1;
  return limit == 0 || left < limit ? static_cast<unsigned>(left) : limit;
}

void Solver::pop_pushed(la::Solver* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int id = s->pop_constraint();
    auto r = s->constraints.find(id);
    if (r != s->constraints.end())
      r->second.flags &= static_cast<std::uint8_t>(~la::RangeConstraint::INACTIVE);
  }
}

la::Solver* Solver::derived_simplex() {
  if (derived_solver != nullptr) return derived_solver;
  derived_vars = new la::LinearTermMapper(term_manager);
  derived_mapper = new la::ConstraintMapper(derived_vars);
  derived_solver = new la::Solver(false, 0);
  derived_solver->deduction_level = 0;
  derived_solver->remove_unconstrained = false;
  derived_solver->termination_test = termination_test;
  return derived_solver;
}

bool Solver::tell_derived_simplex(int id, const la::LinearTerm& t, bool is_int) {
  la::Solver* s = derived_simplex();
  auto told = derived_told.find(id);
  if (told != derived_told.end()) {
    const la::LinearTerm& had = told->second;
    const QNumber* k0 = had.linear_sum.get_constant();
    const QNumber* k1 = t.linear_sum.get_constant();
    bool same = had.relation == t.relation && had.rhs_value == t.rhs_value &&
                had.linear_sum.size() == t.linear_sum.size() &&
                (k0 == nullptr) == (k1 == nullptr) && (k0 == nullptr || *k0 == *k1);
    for (const la::Equation::VarCoeff& m : t.linear_sum.monomials()) {
      if (!same) break;
      auto l = derived_local.find(m.var);
      same = l != derived_local.end() && had.linear_sum.get_coeff(l->second) == m.coeff;
    }
    if (same) return true;
    forget_derived_simplex(id);
  }
  if (t.is_true()) return false;
  la::LinearTerm local;
  local.source_term = t.source_term;
  local.negative = t.negative;
  local.relation = t.relation;
  local.rhs_value = t.rhs_value;
  for (const la::Equation::VarCoeff& m : t.linear_sum.monomials()) {
    auto l = derived_local.find(m.var);
    int v = 0;
    if (l != derived_local.end()) {
      v = l->second;
    } else {
      v = derived_vars->new_var();
      derived_local[m.var] = v;
      const auto k = static_cast<std::size_t>(v);
      if (k >= derived_global.size()) derived_global.resize(k + 1, 0);
      derived_global[k] = m.var;
    }
    local.linear_sum.add_monomial(m.coeff, v);
  }
  if (const QNumber* k = t.linear_sum.get_constant()) local.linear_sum.add_constant(*k);
  derived_mapper->tell_constraint(s, id, local, is_int);
  s->constraints.find(id)->second.flags |= la::RangeConstraint::INTERFACE_EQUALITY;
  derived_told[id] = std::move(local);
  return true;
}

void Solver::forget_derived_simplex(int id) {
  auto told = derived_told.find(id);
  if (told == derived_told.end()) return;
  if (derived_solver->knows(id))
    derived_mapper->forget_constraint(derived_solver, id, told->second);
  derived_told.erase(told);
}

std::vector<int> Solver::known_vars() const {
  const std::vector<int>& main_vars = constraint_mapper->get_all_vars();
  if (derived_mapper == nullptr) return main_vars;
  std::vector<int> vars;
  for (int local : derived_mapper->get_all_vars()) {
    const auto k = static_cast<std::size_t>(local);
    if (k < derived_global.size() && derived_global[k] != 0) vars.push_back(derived_global[k]);
  }
  std::sort(vars.begin(), vars.end());
  std::vector<int> all;
  all.reserve(vars.size() + main_vars.size());
  std::set_union(main_vars.begin(), main_vars.end(), vars.begin(), vars.end(),
                 std::back_inserter(all));
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

bool Solver::retire_superseded() {
  if (superseded.size() < retire_batch) return false;
  bool any = false;
  for (int d : superseded) {
    auto t = linear_terms.find(d);
    if (t == linear_terms.end()) continue;
    if (derived_told.find(d) != derived_told.end()) {
      forget_derived_simplex(d);
      any = true;
    } else if (la_solver->knows(d)) {
      constraint_mapper->forget_constraint(la_solver, d, t->second);
      any = true;
    }
    linear_terms.erase(t);
    derived_from.erase(d);
    tightenings.erase(d);
    if (auto e = equation_cache.find(d); e != equation_cache.end()) {
      delete e->second;
      equation_cache.erase(e);
    }
  }
  superseded.clear();
  return any;
}

bool Solver::same_linear_term(const la::LinearTerm& a, const la::LinearTerm& b) {
  if (a.relation != b.relation || a.rhs_value != b.rhs_value ||
      a.linear_sum.size() != b.linear_sum.size())
    return false;
  const auto& x = a.linear_sum.monomials();
  const auto& y = b.linear_sum.monomials();
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i].var != y[i].var || x[i].coeff != y[i].coeff) return false;
  return true;
}

int Solver::derived_constraint(int c, const la::LinearTerm& derived) {
  // The cache of a source constraint goes when the constraint is popped,
  // but its derived constraint stays told to the simplex: the next check
  // that derives the same constraint from it takes that one again instead
  // of piling up copies, which every push scans. A derived constraint that
  // gives way to a new one (the equalities changed) is never taken again:
  // such constraints leave the simplex in batches (retire_superseded), so
  // that rows over the fresh variables of equality systems long gone do not
  // fill the tableau.
  auto it = derived_ids.find(c);
  if (it != derived_ids.end()) {
    auto t = linear_terms.find(it->second);
    if (t != linear_terms.end() && same_linear_term(t->second, derived)) return it->second;
  }
  const int d = term_mapper->new_constraint();
  linear_terms[d] = derived;
  if (it != derived_ids.end()) {
    derived_sources.erase(it->second);
    superseded.push_back(it->second);
  }
  derived_ids[c] = d;
  derived_sources[d] = c;
  return d;
}

int Solver::check_substitute_equalities(const hsh::HashSet<TheoryLit>& ignored,
                                        bool allow_internal_bb) {
  if (model_kind != 0) return 0;
  const bool own = own_derived_simplex();
  std::vector<int> pushed;
  // With a derived simplex of its own: the integer constraints of the
  // stack that no substitution rewrites, checked there beside the derived
  // ones.
  std::vector<int> kept;
  bool walk_conflict = false;
  const auto tell_derived = [&](int d) {
    la::LinearTerm& t = get_linear_term(d);
    if (t.is_true()) return;
    if (own) {
      if (!tell_derived_simplex(d, t, true)) return;
    } else {
      if (!la_solver->knows(d)) constraint_mapper->tell_constraint(la_solver, d, t, true);
      la_solver->constraints.find(d)->second.flags |= la::RangeConstraint::INTERFACE_EQUALITY;
    }
    pushed.push_back(d);
  };
  const auto keep = [&](int c) {
    if (!own) return;
    const la::LinearTerm& t = get_linear_term(c);
    if (t.relation == la::LinearTerm::EQ || t.relation == la::LinearTerm::NE ||
        get_equation(c) == nullptr)
      return;
    if (tell_derived_simplex(c, t, is_int_constraint(c))) kept.push_back(c);
  };
  // The substitutions of the variable parts met in this walk: constraints
  // that differ in their bounds alone (the many bounds of the splits on one
  // variable or sum) share one.
  struct Substituted {
    bool applied = false;
    Equation result;
  };
  hsh::HashMap<Equation, Substituted, Equation_hash_eq, Equation_hash_eq> substituted;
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
      bool changed = false;
      if (e != nullptr) {
        // Keyed by the variable part: the constant is added after.
        Equation vars;
        for (const la::Equation::VarCoeff& m : e->monomials())
          vars.add_monomial(m.coeff, m.var);
        auto done = substituted.find(vars);
        if (done == substituted.end()) {
          Substituted r;
          r.applied = eq_system.substitute_variables(vars, r.result);
          done = substituted.insert(std::make_pair(std::move(vars), std::move(r))).first;
        }
        changed = done->second.applied;
        eq_system.finish_substitution(done->second.result, e->get_constant(), out, &ids,
                                      proofs_enabled ? &g : nullptr,
                                      proofs_enabled ? &multipliers : nullptr);
      }
      substitute_scan_pos = p;
      if (e == nullptr) continue;
      if (!changed) {
        checked_constraints.erase(c);
        keep(c);
        continue;
      }
      add_pair_partners(ids);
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
      const int d = derived_constraint(c, derived);
      derived_from[d] = ids;
      if (proofs_enabled) tightenings[d] = Tightening{g, multipliers};
      tell_derived(d);
      checked_constraints[c] = d;
      continue;
    }
    auto cached = checked_constraints.find(c);
    if (cached == checked_constraints.end()) keep(c);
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
    // The assignment is repaired after retired constraints left: it
    // satisfies the constraints on the stack, which a conflict leaves.
    PoppedOnExit quiet{this};
    if (retire_superseded() && !own) la_solver->check(false);
    ++num_elim_tightening_conflicts;
    log(4) << "conflict found while substituting equalities" << endlog;
    return 1;
  }
  return check_derived_constraints(ignored, allow_internal_bb, own, pushed, kept);
}

// The second half of the substitution pass: checks the derived constraints
// (pushed) with the stack's kept integer constraints, in the derived simplex
// when it is the pass's own, else in the main one; without a conflict, runs
// the internal search or the unit cube test on what is left. 1 on a
// conflict, 0 with a model, 2 otherwise.
int Solver::check_derived_constraints(const hsh::HashSet<TheoryLit>& ignored,
                                      bool allow_internal_bb, bool own,
                                      const std::vector<int>& pushed,
                                      const std::vector<int>& kept) {
  int result = 2;
  // The derived constraints leave the simplex on every way out, a
  // termination test firing in a check included.
  la::Solver* const s = own ? derived_simplex() : la_solver;
  PoppedOnExit popped{this, s};
  bool failed = false;
  if (own) {
    // Without a derived constraint there is nothing to check: the stack's
    // own constraints hold at the main simplex's assignment.
    retire_superseded();
    if (!pushed.empty()) {
      for (int c : kept) {
        ++popped.n;
        failed = !s->push_constraint(c);
        if (failed) break;
      }
      for (std::size_t i = 0; i < pushed.size() && !failed; ++i) {
        ++popped.n;
        failed = !s->push_constraint(pushed[i]);
      }
      failed = failed || !s->check(false);
    }
  } else {
    failed = retire_superseded() && pushed.empty() && !la_solver->check(false);
    for (int d : pushed) {
      ++popped.n;
      if (!la_solver->push_constraint(d) || !la_solver->check(false)) {
        failed = true;
        break;
      }
    }
  }
  if (failed) {
    ++num_elim_tightening_conflicts;
    std::vector<int> ids;
    std::swap(ids, s->conflict);
    s->conflict.clear();
    if (proofs_enabled) {
      conflict_proof = ProofRef::adopt(get_tightening_proof(la_solver->get_conflict_proof()));
      conflict_proof_ready = true;
    }
    map_back_conflict(ids, false);
    result = 1;
  } else if (allow_internal_bb && config->laz_internal_branch_and_bound &&
             (stack_has_equalities || proofs_enabled ||
              config->laz_internal_branch_and_bound_without_equalities)) {
    // The internal search takes the problem left by eliminating the
    // equalities, of fewer variables than the SAT search's lemmas see.
    // Over inequalities alone it would only repeat what the lemmas search,
    // without their learning: measured, that made thin slabs and sparse
    // systems several times slower and left some undecided. Once a
    // problem's equality was seen the search stays on for good, so that no
    // check runs without it after one that ran with it. With proofs it
    // always runs: the lemmas' proofs it spares are those interpolation
    // has been checked on least.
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
  } else if (allow_internal_bb && config->laz_internal_branch_and_bound &&
             config->laz_unit_cube_test && ++checks_without_search >= next_cube_test) {
    // Without the search, the unit cube test alone still ends a problem
    // roomy enough for it in one simplex check, where the lemmas take
    // hundreds. It runs at the first such check; after a failure, again
    // only on a problem without some constraint of the one it failed on
    // (the cube of more constraints lies inside the failed one: with the
    // branches of the lemmas on top, a conjunction is tested once), and no
    // sooner than at twice the count of the last test (the 2nd check, the
    // 4th, the 8th...), so that a search through many problems too thin
    // for it pays a number of tests logarithmic in its checks. A test that
    // fails leaves everything as it was.
    std::vector<int> problem = internal_problem(ignored);
    if (failed_cube_problem.empty() ||
        !std::includes(problem.begin(), problem.end(), failed_cube_problem.begin(),
                       failed_cube_problem.end())) {
      next_cube_test = 2 * checks_without_search;
      if (internal_cube_test(ignored) > 0) {
        model_kind = 4;
        result = 0;
      } else {
        failed_cube_problem = std::move(problem);
      }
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
  // A model of the simplex values (kind 2) holds only for the values it was
  // found at: a pop's retracted bounds and the pivots of later checks move
  // them, so a final check finds it again rather than trust an earlier one.
  if (model_kind == 2) model_kind = 0;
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
