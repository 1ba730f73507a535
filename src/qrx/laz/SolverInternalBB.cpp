// Internal branch and bound: a reduced copy of the integer problem in a
// private simplex, the unit cube test, and a depth-first search with
// backjumping over branch constraints pushed on that simplex; the unit
// cube test alone where the search is off.
#include "qrx/infrastructure/Logger.h"
#include "qrx/laz/Solver.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx::laz {

// Copies the active constraints into ibb_solver under local variable numbers, then looks for an
// integer point, first by shrinking the bounds and then by splitting on fractional values.
// Initialization yields 0 when the shrunken problem is feasible, 1 when the copy itself conflicts
// and 2 when neither is settled. While ibb_deferring holds, told constraints wait in ibb_pending,
// so ibb_number_variables has to run before anything is pushed. The search keeps one pushed branch
// constraint per started frame and hands conflicts from a frame to its parent. Constraint ids made
// along the way collect in ibb_pushed and go back in internal_bb_deinit, whereas ibb_solver stays
// until the next ibb_reset.
int Solver::internal_bb_init(const hsh::HashSet<TheoryLit>& ignored, bool cube_only) {
  ibb_reset();
  const bool elim = equality_elimination_enabled();

  const std::vector<int> active = active_constraints(*la_solver);
  hsh::HashSet<int> redundant = ibb_redundant_constraints(active, ignored, elim);
  const std::vector<int> vars = known_vars();
  const std::size_t total = ibb_leave_out_one_sided(active, vars, redundant);
  // Equalities dropped as redundant still tie the variables of the told constraints together. They
  // return as one equation per substituted variable, but just when a told constraint mentions such
  // a variable.
  if (ibb_tell_constraints(active, redundant, elim)) ibb_tell_equations(vars);
  ibb_number_variables();

  // internal_bb_branch splits on a proof equation when it meets it again within the same run, so
  // the record of met equations starts empty here.
  ibb_proof_equations.clear();
  if (cube_only) {
    // From the fresh simplex's start: checked after the problem's own
    // constraints, from their optimum, the cube took more pivots.
    bool ok = true;
    // The push stands left of the && so that it happens even after an earlier one has failed.
    for (int id : ibb_cube_constraints)
      ok = ibb_solver->push_constraint(id) && ok;
    ok = ok && ibb_solver->check(false);
    ibb_solver->conflict.clear();
    ibb_cube_constraints.clear();
    return ok ? 0 : 2;
  }
  int r = 2;
  for (int id : ibb_told_constraints)
    if (!ibb_solver->push_constraint(id)) r = 1;
  // The check comes first in the condition and so runs even when a push has already failed. The
  // conflict is moved out of the simplex and then expressed in terms of the original problem.
  if (!ibb_solver->check(false) || r == 1) {
    std::vector<int> ids;
    std::swap(ids, ibb_solver->conflict);
    ibb_solver->conflict.clear();
    map_back_conflict(ids, true);
    r = 1;
  }
  log(4) << "internal BB: tot_redundant: " << total << endlog;
  if (r == 2 && config->laz_unit_cube_test) {
    for (int id : ibb_cube_constraints)
      ibb_solver->push_constraint(id);
    if (ibb_solver->check(false)) {
      r = 0;
    } else {
      // A failed cube says nothing about the problem itself. Its constraints come off again, one
      // pop per push, so that the search starts from the told constraints alone; after a success
      // they stay pushed.
      for (std::size_t i = 0; i < ibb_cube_constraints.size(); ++i)
        ibb_solver->pop_constraint();
      ibb_solver->conflict.clear();
    }
  }
  ibb_cube_constraints.clear();
  return r;
}

// Drops what the previous run left for its model and sets up an empty simplex with its own
// variable numbers. ibb_vars itself is reused between runs; the solver and the constraint mapper
// are built anew.
void Solver::ibb_reset() {
  delete ibb_solver;
  ibb_solver = nullptr;
  delete ibb_constraint_mapper;
  ibb_constraint_mapper = nullptr;
  // Variables added to term_mapper since the mark belong to the previous run. internal_bb_deinit
  // clears the mapper pointer after freeing them, so nothing is freed twice.
  if (ibb_var_mark.mapper != nullptr && ibb_var_mark.mapper->get_next_var_id() > ibb_var_mark.first)
    ibb_var_mark.mapper->free_vars_upto(ibb_var_mark.first);
  ibb_var_mark = VarMark{};
  fixed_vars.clear();
  ibb_branch_proofs.clear();
  ibb_cube_constraints.clear();
  log(4) << "initializing internal Branch&Bound" << endlog;

  ibb_var_mark = VarMark{term_mapper, term_mapper->get_next_var_id()};
  if (ibb_vars == nullptr) ibb_vars = new la::LinearTermMapper(term_manager);
  // Local number 0 means "no such variable" in ibb_var, so it must stay unused. The two
  // translation tables are cleared together with the numbers, since old entries would point at
  // numbers that are handed out again.
  ibb_vars->free_vars_upto(1);
  ibb_local.clear();
  ibb_global.clear();
  ibb_pending.clear();
  // From here until ibb_number_variables, tells are queued rather than carried out.
  ibb_deferring = true;
  ibb_constraint_mapper = new la::ConstraintMapper(ibb_vars);
  ibb_solver = new_la_solver();
  ibb_solver->deduction_level = 0;
  if (!ibb_solver->initialized) ibb_solver->remove_unconstrained = false;
  ibb_solver->termination_test = termination_test;
  ibb_solver->proof_logging = proofs_enabled;
  ibb_constraint_mapper->set_proof_logging(proofs_enabled);
}

// Gives the id of the simplified form of c, or -1 both when c has no entry and when its entry is
// negative. Callers then fall back to c itself.
int Solver::simplified_constraint(int c) const {
  auto it = checked_constraints.find(c);
  return it != checked_constraints.end() && it->second >= 0 ? it->second : -1;
}

// Collects what need not be told: constraints of ignored literals, trivially true ones and, with
// elimination on and proofs off, integer equalities, which the equation system already holds.
hsh::HashSet<int> Solver::ibb_redundant_constraints(const std::vector<int>& active,
                                                    const hsh::HashSet<TheoryLit>& ignored,
                                                    bool elim) {
  hsh::HashSet<int> redundant;
  for (int c : active) {
    if (!ignored.empty()) {
      const TheoryLit lit = term_mapper->constraint_to_lit(c);
      if (!lit.is_null() && ignored.find(lit) != ignored.end()) {
        redundant.insert(c);
        continue;
      }
    }
    const int s = simplified_constraint(c);
    const int cc = s >= 0 ? s : c;
    const la::LinearTerm& t = get_linear_term(cc);
    if (t.is_true()) {
      redundant.insert(cc);
    } else if (elim && !proofs_enabled && is_int_constraint(cc)) {
      if (t.relation == la::LinearTerm::NE) {
        // A disequality stays in. Being no LE or GE, it also stops ibb_leave_out_one_sided from
        // leaving anything out.
        log(4) << "not checking NE constraint " << cc << endlog;
      } else if (t.relation == la::LinearTerm::EQ) {
        log(4) << (cc == c ? "original " : "") << "constraint " << cc << ", (linear: " << t << ")"
               << " redundant because EQ" << endlog;
        redundant.insert(cc);
      }
    }
  }
  return redundant;
}

// Variables bounded from one side only: they and their constraints can
// be left out, their values set from those bounds afterwards. Only
// inequalities can leave a variable one-sided: with any other constraint
// left in, none is. Each variable's occurrences are listed once, in the
// order of the constraints, so that a sweep costs the size of the
// constraints rather than their number times the number of variables.
std::size_t Solver::ibb_leave_out_one_sided(const std::vector<int>& active,
                                            const std::vector<int>& vars,
                                            hsh::HashSet<int>& redundant) {
  std::size_t total = 0;
  struct Occurrence {
    int constraint;
    int direction; // +1: bounds the variable from above, -1: from below
  };
  hsh::HashMap<int, std::vector<Occurrence>> occurrences;
  bool only_inequalities = true;
  for (int c : active) {
    const int s = proofs_enabled ? -1 : simplified_constraint(c);
    const int cc = s >= 0 ? s : c;
    if (redundant.find(cc) != redundant.end()) continue;
    const la::LinearTerm& t = get_linear_term(cc);
    if (t.relation != la::LinearTerm::LE && t.relation != la::LinearTerm::GE) {
      // One relation other than LE or GE, a strict bound included, disables the whole reduction;
      // the occurrences gathered so far are then ignored.
      only_inequalities = false;
      break;
    }
    for (const la::Equation::VarCoeff& m : t.linear_sum.monomials()) {
      if (m.coeff.is_zero()) continue;
      // In 2x - y <= 3 the direction is +1 for x and -1 for y; in 2x - y >= 3 both signs flip.
      const int d = t.relation == la::LinearTerm::LE ? m.coeff.sign() : -m.coeff.sign();
      occurrences[m.var].push_back(Occurrence{cc, d});
    }
  }
  // Leaving out constraints can make further variables one-sided, so sweeps repeat until one
  // removes nothing. With x + y <= 5 and z - y <= 0, x takes out the first constraint, after which
  // y is bounded from below only and takes out the second.
  for (std::size_t swept = 1; only_inequalities && swept != 0;) {
    swept = 0;
    for (int v : vars) {
      poll();
      // A substituted variable gets its value from the equations, so it cannot be moved freely to
      // satisfy its bounds.
      if (eq_system.has_substitution(v) && !proofs_enabled) continue;
      // Interface variables matter outside these constraints as well, so their values are not left
      // open.
      if (interface_term_checker != nullptr && interface_term_checker->is_interface_var(v))
        continue;
      auto occ = occurrences.find(v);
      if (occ == occurrences.end()) continue;
      int h = 0;
      std::vector<int> list;
      bool one_directional = true;
      for (const Occurrence& o : occ->second) {
        if (redundant.find(o.constraint) != redundant.end()) continue;
        if (h == 0) h = o.direction;
        if (o.direction != h) {
          one_directional = false;
          break;
        }
        list.push_back(o.constraint);
      }
      // h stays 0 when the variable's constraints are already gone; there is nothing left to
      // record then.
      if (!one_directional || h == 0) continue;
      log(4) << "found " << list.size() << " redundant constraints "
             << "because of var: " << h * v << endlog;
      if (logger->verbosity > 3)
        for (int id : list)
          log(4) << "   " << id << endlog;
      for (int id : list)
        redundant.insert(id);
      swept += list.size();
      total += list.size();
      // The sign of the stored variable gives the direction: positive when its constraints bound
      // it from above. The order of the entries carries meaning, because the constraints listed in
      // one entry may mention variables that a later entry leaves out.
      fixed_vars.push_back(FixedVar{h * v, std::move(list)});
    }
  }
  return total;
}

// Tells what is not redundant, in simplified form unless proofs are on, together with its cube
// version. The result says whether a told constraint mentions a variable that the equation system
// has substituted.
bool Solver::ibb_tell_constraints(const std::vector<int>& active,
                                  const hsh::HashSet<int>& redundant, bool elim) {
  ibb_told_constraints.clear();
  ibb_told_set.clear();
  bool need_equations = false;
  for (int c : active) {
    const int s = proofs_enabled ? -1 : simplified_constraint(c);
    const int cc = s >= 0 ? s : c;
    const bool is_int = s >= 0 ? true : is_int_constraint(c);
    if (redundant.find(cc) != redundant.end()) {
      if (logger->verbosity > 3)
        log(4) << "skipping redundant " << (cc == c ? "original " : "") << "constraint: " << cc
               << ", linear: " << get_linear_term(cc) << endlog;
      continue;
    }
    // A derived constraint is on the stack itself as well as through the
    // constraint it stands for: it is told once.
    if (!ibb_told_set.insert(cc).second) continue;
    la::LinearTerm& t = get_linear_term(cc);
    ibb_tell(cc, t, is_int);
    ibb_told_constraints.push_back(cc);
    log(4) << "adding simplified constraint: " << cc << " (original: " << c << ")"
           << ", linear: " << t << endlog;
    if (elim && !need_equations && !proofs_enabled)
      for (const la::Equation::VarCoeff& m : t.linear_sum.monomials())
        need_equations = need_equations || eq_system.has_substitution(m.var);
    // This changes t for a moment and restores it, which is why t is taken by non-const reference
    // above.
    internal_bb_push_cube_constraints(0, t, is_int);
  }
  return need_equations;
}

// States each substitution as an equality constraint of its own, since the simplex knows nothing
// of the equation system. The equations a substitution rests on are noted in derived_from, so that
// a conflict can name them in place of the new id.
void Solver::ibb_tell_equations(const std::vector<int>& vars) {
  log(4) << "internal BB: adding equations "
         << "in the diophantine tableau" << endlog;
  for (int v : vars) {
    if (!eq_system.has_substitution(v)) continue;
    la::Equation one;
    one.add_monomial(QNumber(1), v);
    Equation out;
    std::vector<int> ids;
    QNumber g;
    eq_system.apply_substitution(one, out, &ids, &g, nullptr);
    add_pair_partners(ids);
    la::LinearTerm t;
    t.relation = la::LinearTerm::EQ;
    const QNumber* k = out.get_constant();
    t.rhs_value = k != nullptr ? -*k : QNumber();
    for (const la::Equation::VarCoeff& m : out.monomials())
      t.linear_sum.add_monomial(m.coeff, m.var);
    // The substituted form stands for v divided by g. With g = 2 and the form w + 2, the
    // constraint becomes w - v/2 = -2; a zero g counts as 1.
    t.linear_sum.add_monomial(g.is_zero() ? QNumber(-1) : -QNumber::inv(g), v);
    const int id = term_mapper->new_constraint();
    ibb_pushed.push_back(id);
    // The stored element is told, not the local t: while tells are deferred the queue keeps a
    // pointer to the term, which has to outlive this loop.
    la::LinearTerm& stored = linear_terms[id] = t;
    ibb_tell(id, stored, true);
    ibb_told_constraints.push_back(id);
    derived_from[id] = ids;
    log(4) << "  adding diophantine equation: " << id << ", linear: " << t << endlog;
    internal_bb_push_cube_constraints(0, stored, true);
  }
}

void Solver::ibb_number_variables() {
  // The variables are numbered in their order in term_mapper, and the
  // slack variables after them in the order the constraints are told, so
  // that the internal simplex lists its variables in the order of their
  // original numbers.
  std::vector<int> originals;
  for (const PendingTell& p : ibb_pending)
    for (const la::Equation::VarCoeff& m : p.term->linear_sum.monomials())
      originals.push_back(m.var);
  std::sort(originals.begin(), originals.end());
  // Repeated variables in the list are harmless, as ibb_var returns the existing number on the
  // second call.
  for (int v : originals)
    ibb_var(v, true);
  // Constraints told from now on, such as those of the branches, reach the simplex at once.
  ibb_deferring = false;
  std::vector<PendingTell> pending;
  std::swap(pending, ibb_pending);
  for (const PendingTell& p : pending)
    ibb_tell(p.id, *p.term, p.relation, p.rhs, p.is_int);
}

// Translates an original variable to its local number and, with create set, assigns one on first
// use and records both directions. Without create, 0 means that the internal simplex does not have
// the variable.
int Solver::ibb_var(int v, bool create) {
  auto it = ibb_local.find(v);
  if (it != ibb_local.end()) return it->second;
  if (!create) return 0;
  if (ibb_vars == nullptr) ibb_vars = new la::LinearTermMapper(term_manager);
  const int local = ibb_vars->new_var();
  ibb_local[v] = local;
  const auto k = static_cast<std::size_t>(local);
  // Slots skipped by the resize hold 0: those local numbers have no original variable.
  if (k >= ibb_global.size()) ibb_global.resize(k + 1, 0);
  ibb_global[k] = v;
  return local;
}

void Solver::ibb_tell(int id, const la::LinearTerm& t, bool is_int) {
  // Relation and bound are copied into the queue while the sum is kept by pointer. The cube code
  // depends on this, as it alters those two fields of a term and puts them back before the queue
  // is replayed.
  if (ibb_deferring)
    ibb_pending.push_back(PendingTell{id, &t, t.relation, t.rhs_value, is_int});
  else
    ibb_tell(id, t, t.relation, t.rhs_value, is_int);
}

void Solver::ibb_tell(int id, const la::LinearTerm& t, int relation, const QNumber& rhs,
                      bool is_int) {
  // ibb_term is a shared scratch term overwritten by the next tell. Just the variables change in
  // it; the constraint id stays the same, so conflicts need no translation of ids.
  la::LinearTerm& local = ibb_term;
  local.source_term = t.source_term;
  local.negative = t.negative;
  local.relation = relation;
  local.rhs_value = rhs;
  local.linear_sum = ibb_equation(t.linear_sum);
  ibb_constraint_mapper->tell_constraint(ibb_solver, id, local, is_int);
}

la::Equation Solver::ibb_equation(const la::Equation& e) {
  la::Equation local;
  for (const la::Equation::VarCoeff& m : e.monomials())
    local.add_monomial(m.coeff, ibb_var(m.var, true));
  if (const QNumber* k = e.get_constant()) local.add_constant(*k);
  return local;
}

// Lets callers ask with original variable numbers whichever simplex is used. A variable that was
// never told to the internal one has no value there, and the result is false.
bool Solver::abstract_value_in(la::Solver* s, int v, la::DNumber* out) {
  if (s != ibb_solver) return s->get_abstract_value(v, out);
  const int local = ibb_var(v, false);
  return local != 0 && s->get_abstract_value(local, out);
}

// Tells a version of t whose bound is tightened so far that rounding a solution to the nearest
// integers keeps t true. The new constraints are told and collected here; internal_bb_init pushes
// them.
void Solver::internal_bb_push_cube_constraints(int, la::LinearTerm& t, bool is_int) {
  if (!config->laz_unit_cube_test) return;
  const QNumber c = t.rhs_value;
  const int op = t.relation;
  QNumber h;
  for (const la::Equation::VarCoeff& m : t.linear_sum.monomials())
    h += QNumber::abs(m.coeff);
  h /= 2L;
  // Rounding moves each variable by at most 1/2, the sum by at most h. Where
  // the sum takes integer values only (integer variables and coefficients,
  // an integer bound), a point with the sum at most k + 1/2 - h rounds to
  // one at most k (the sum then below k + 1), and likewise from below: a
  // cube half a unit wider on each side than k - h and k + h allow. (A
  // strict k + 1 - h would give a whole unit, but a bound strict by an
  // infinitesimal rounds apart in the abstract and the concrete model.)
  bool integral =
      is_int && c.is_integer() &&
      (op == la::LinearTerm::LE || op == la::LinearTerm::GE || op == la::LinearTerm::EQ);
  for (const la::Equation::VarCoeff& m : t.linear_sum.monomials())
    integral = integral && m.coeff.is_integer() && has_int_term(m.var);
  // For integer 2x + 3y <= 7, h is 5/2 and drops to 2, so the cube constraint is 2x + 3y <= 5.
  if (integral) h -= QNumber(1) / QNumber(2);
  std::vector<std::pair<int, QNumber>> shrunk;
  if (op == la::LinearTerm::EQ) {
    // Both halves can hold together when h is 0, as for an integer x = 4. For x - y = 0, h is 1/2
    // and the halves ask for at most -1/2 and at least 1/2, so such an equality makes the cube
    // test fail.
    shrunk = {{la::LinearTerm::LE, c - h}, {la::LinearTerm::GE, c + h}};
  } else if (op == la::LinearTerm::GE || op == la::LinearTerm::GT) {
    shrunk = {{op, c + h}};
  } else {
    shrunk = {{op, c - h}};
  }
  for (const auto& [o, k] : shrunk) {
    t.relation = o;
    t.rhs_value = k;
    const int id = term_mapper->new_constraint();
    ibb_pushed.push_back(id);
    ibb_tell(id, t, is_int);
    ibb_cube_constraints.push_back(id);
  }
  // t is the term of a live constraint, so its relation and bound must be put back.
  t.relation = op;
  t.rhs_value = c;
}

// Gives back what a run took from the shared tables, newest id first, and leaves the internal
// simplex in place with its model. It has to run on each way out of a run, exceptions included.
void Solver::internal_bb_deinit() {
  // The internal simplex keeps the rows of the retracted constraints for
  // the model: their slack numbers are not handed out again.
  const int high = ibb_vars != nullptr ? ibb_vars->get_next_var_id() : 0;
  while (!ibb_pushed.empty()) {
    const int x = ibb_pushed.back();
    ibb_pushed.pop_back();
    linear_terms.erase(x);
    // The id is handed out again: its cached equation goes with it.
    auto e = equation_cache.find(x);
    if (e != equation_cache.end()) {
      delete e->second;
      equation_cache.erase(e);
    }
    ibb_constraint_mapper->retract_constraint(nullptr, x);
    term_mapper->free_constraint(x);
    derived_from.erase(x);
  }
  while (ibb_vars != nullptr && ibb_vars->get_next_var_id() < high)
    ibb_vars->new_var();
  destroy_frames();
  ibb_branch_proofs.clear();
  defining_system.reset();
  if (ibb_var_mark.mapper != nullptr && ibb_var_mark.mapper->get_next_var_id() > ibb_var_mark.first)
    ibb_var_mark.mapper->free_vars_upto(ibb_var_mark.first);
  // Tells the next ibb_reset that the variables above the mark are already freed.
  ibb_var_mark.mapper = nullptr;
}

// Gathers the integer variables with a fractional value into violated_int_vars, which the
// branching step reads afterwards. Artificial variables of the equation system count as integer
// too.
bool Solver::internal_bb_model_is_integral() {
  violated_int_vars.clear();
  const std::vector<int> vars = ibb_solver->tableau.get_all_variables();
  for (int scan = 0; scan < 2; ++scan) {
    for (int local : vars) {
      const int v = ibb_original_var(local);
      // Local variables without an original number, such as slacks, are not tested.
      if (v == 0 || skip_var(v)) continue;
      la::DNumber val;
      if (!ibb_solver->get_abstract_value(local, &val) || is_integral(val)) continue;
      if (eq_system.is_artificial_var(v, false) || has_int_term(v)) violated_int_vars.push_back(v);
    }
    if (!violated_int_vars.empty() || scan == 1 || ibb_solver->disequalities.empty()) break;
    // Moving the model away from violated disequalities may make an integral value fractional,
    // hence the second scan. It is skipped when the first scan already found a fractional
    // variable.
    ibb_solver->adjust_model_for_disequalities();
  }
  return violated_int_vars.empty();
}

// Adds a frame with two constraints that exclude the current fractional point but no integer
// point. The split is on an equation from an unsatisfiability proof if one qualifies, otherwise on
// a single variable; false means that no variable was available.
bool Solver::internal_bb_branch(bool try_proof_split) {
  log(4) << "internal BB: building BBFrame" << endlog;
  la::LinearTerm first, second;
  int var = -1;
  if (try_proof_split) {
    identify_defining_constraints(ibb_solver);
    bool refused = false;
    for (const auto& [id, e] : defining_constraints)
      if (!defining_system.add_equation(id, *e)) {
        refused = true;
        break;
      }
    if (!refused && !defining_system.check() && good_unsat_proof()) {
      log(4) << "internal BB: branching on unsat proof: " << proof_equation << endlog;
      proof_equation.mult(QNumber::inv(proof_gcd));
      // The insertion succeeds the first time an equation is seen, and then a variable is used
      // instead. An equation that turns up again is split on.
      if (!ibb_proof_equations.insert(proof_equation).second) {
        const QNumber* c = proof_equation.get_constant();
        // With a proof_gcd of 3, 3x + 6y - 4 = 0 becomes x + 2y = 4/3, so k is 1 and the branches
        // are x + 2y <= 1 and x + 2y >= 2.
        const QNumber k = QNumber::floor(c != nullptr ? -*c : QNumber());
        for (const la::Equation::VarCoeff& m : proof_equation.monomials())
          first.linear_sum.add_monomial(m.coeff, m.var);
        second.linear_sum = first.linear_sum;
        first.relation = la::LinearTerm::LE;
        first.rhs_value = k;
        second.relation = la::LinearTerm::GE;
        second.rhs_value = k + QNumber(1);
        var = 0;
      }
    }
  }
  if (var < 0) {
    var = internal_bb_pick_variable();
    if (var == 0) return false;
    QNumber k;
    // A value of 5/2 gives k = 2 and the branches x <= 2 and x >= 3.
    ibb_solver->get_floor_value(ibb_var(var, false), &k);
    violated_int_vars.clear();
    first.linear_sum.add_monomial(QNumber(1), var);
    second.linear_sum = first.linear_sum;
    first.relation = la::LinearTerm::LE;
    first.rhs_value = k;
    second.relation = la::LinearTerm::GE;
    second.rhs_value = k + QNumber(1);
  }
  int ids[2];
  const la::LinearTerm* terms[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    ids[i] = term_mapper->new_constraint();
    linear_terms[ids[i]] = *terms[i];
    ibb_tell(ids[i], *terms[i], true);
  }
  ibb_pushed.push_back(ids[0]);
  ibb_pushed.push_back(ids[1]);
  // One drawn bit decides which side is tried first.
  if ((draw() & (1ULL << 16)) != 0) std::swap(ids[0], ids[1]);
  // Positive ids mark sides still to be tried. The search negates an id once it is pushed, and
  // backjumping negates the second id to skip it, so readers of a frame take absolute values.
  ibb_branches.push_back(BBFrame{var, ids[0], ids[1], {}});
  return true;
}

// Prefers the fractional variable with the highest score and draws one at random when none has a
// score. The scores outlast a single run, as neither reset nor clean-up here clears them.
int Solver::internal_bb_pick_variable() {
  if (violated_int_vars.empty()) return 0;
  if (!ibb_var_scores.empty()) {
    int best = 0;
    double best_score = 0.0;
    for (int v : violated_int_vars) {
      auto it = ibb_var_scores.find(v);
      if (it == ibb_var_scores.end()) continue;
      if (proofs_enabled && eq_system.is_artificial_var(v, false)) continue;
      if (skip_var(v)) continue;
      const double s = it->second();
      if (best == 0 || s > best_score) {
        best = v;
        best_score = s;
      }
    }
    if (best != 0) return best;
  }
  const unsigned n = static_cast<unsigned>(violated_int_vars.size());
  int v = violated_int_vars[draw_index(n)];
  if (proofs_enabled && eq_system.is_artificial_var(v, false)) {
    // With proofs on, an artificial variable is replaced by the first ordinary one in the list and
    // kept just when there is no other.
    v = violated_int_vars.back();
    for (int c : violated_int_vars)
      if (!eq_system.is_artificial_var(c, false)) {
        v = c;
        break;
      }
  }
  return v;
}

// Moves the simplex's conflict after branch c into the current frame. The frame's set gathers the
// conflicts of both sides, and with proofs on the refutation is filed under c for
// frame_refutation.
void Solver::take_branch_conflict(int c) {
  conflict.clear();
  std::swap(conflict, ibb_solver->conflict);
  if (proofs_enabled) {
    ibb_branch_proofs[c] = ProofRef::adopt(get_tightening_proof(ibb_solver->get_conflict_proof()));
    log(4) << "internal BB: attached proof to "
           << "constraint: " << c << endlog;
  }
  for (int id : conflict)
    ibb_branches.back().conflict_set.insert(id);
}

// The refutation of an exhausted frame: a split node over both branches,
// or the first branch's proof alone when the second was skipped.
ProofRef Solver::frame_refutation(const BBFrame& f) {
  const int i1 = std::abs(f.first), i2 = std::abs(f.second);
  ProofRef a = ibb_branch_proofs[i1];
  auto b = ibb_branch_proofs.find(i2);
  if (b == ibb_branch_proofs.end() || !b->second) return a;
  return ProofRef::adopt(
      new LaZInternalBBProof(i1, get_linear_term(i1), a, i2, get_linear_term(i2), b->second));
}

// Called when both sides of the top frame are refuted or skipped. At the root it produces the
// final conflict; otherwise it hands conflict and proof to the parent. The caller removes the
// frame afterwards.
void Solver::frame_exhausted(ProofRef& final_proof) {
  BBFrame& f = ibb_branches.back();
  const int i1 = std::abs(f.first), i2 = std::abs(f.second);
  if (ibb_branches.size() == 1) {
    log(4) << "internal BB: final conflict!" << endlog;
    conflict.clear();
    for (int x : f.conflict_set) {
      // The root's own branch constraints are left out: the two together cover every integer case,
      // so the conflict holds without them.
      if (x == i1 || x == i2) continue;
      log(4) << " BB: constr: " << x << endlog;
      auto d = derived_from.find(x);
      if (d != derived_from.end())
        conflict.insert(conflict.end(), d->second.begin(), d->second.end());
      else
        conflict.push_back(x);
    }
    if (proofs_enabled) final_proof = frame_refutation(f);
    return;
  }
  BBFrame& p = ibb_branches[ibb_branches.size() - 2];
  f.conflict_set.erase(i1);
  f.conflict_set.erase(i2);
  int target;
  // The parent is already on its second side, so this refutation belongs to that side.
  if (p.second < 1) {
    target = -p.second;
  } else if (!f.conflict_set.empty() &&
             f.conflict_set.find(p.first < 0 ? -p.first : p.first) != f.conflict_set.end()) {
    target = std::abs(p.first);
  } else {
    log(4) << "internal BB: backjumping over "
           << "constraint: " << p.second << endlog;
    // The conflict does not involve the parent's first branch, so it would hold on the second side
    // just as well. Marking that side as tried skips it; without a proof filed for it,
    // frame_refutation returns the first side's proof alone.
    p.second = -p.second;
    p.conflict_set.clear();
    target = std::abs(p.first);
  }
  if (proofs_enabled) {
    ibb_branch_proofs[target] = frame_refutation(f);
    log(4) << "internal BB: "
           << "attached proof to constraint: " << target << endlog;
  }
  if (p.conflict_set.empty())
    p.conflict_set = f.conflict_set;
  else
    for (int x : f.conflict_set)
      p.conflict_set.insert(x);
}

int Solver::internal_bb(const hsh::HashSet<TheoryLit>& ignored, unsigned limit) {
  try {
    return internal_bb_search(ignored, limit);
  } catch (...) {
    // A termination test fired: the run ends as a run that gave up, so
    // that nothing it made outlives it.
    conflict.clear();
    destroy_frames();
    internal_bb_deinit();
    throw;
  }
}

// Lists the active constraints minus those of ignored literals, sorted by id so that the result
// does not depend on their order on the stack. Constraints without a literal are kept.
std::vector<int> Solver::internal_problem(const hsh::HashSet<TheoryLit>& ignored) {
  std::vector<int> out;
  for (int c : active_constraints(*la_solver)) {
    const TheoryLit lit = ignored.empty() ? TheoryLit() : term_mapper->constraint_to_lit(c);
    if (lit.is_null() || ignored.find(lit) == ignored.end()) out.push_back(c);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int Solver::internal_cube_test(const hsh::HashSet<TheoryLit>& ignored) {
  try {
    const int r = internal_bb_init(ignored, true);
    internal_bb_deinit();
    // 2 means that the cube was feasible. A failed test decides nothing and gives 0, not a
    // conflict.
    return r == 0 ? 2 : 0;
  } catch (...) {
    // A termination test fired: nothing of the test outlives it.
    conflict.clear();
    internal_bb_deinit();
    throw;
  }
}

// Depth-first search over the frames. Returns 2 when the cube test succeeded, 1 for an integral
// model, -1 when the problem has no integer solution and 0 when it gave up.
int Solver::internal_bb_search(const hsh::HashSet<TheoryLit>& ignored, unsigned limit) {
  ++num_ibb_calls;
  const int r = internal_bb_init(ignored);
  if (r == 0 || r == 1) {
    internal_bb_deinit();
    return r == 0 ? 2 : -1;
  }
  destroy_frames();
  conflict.clear();
  const int mode = config->laz_cuts_from_proofs_mode;
  std::uint64_t checks = 0;
  std::size_t depth = 0;
  ProofRef final_proof;
  // A limit of 0 wraps to 4294967295 and so hardly limits at all. With a limit of 10, stop is 9
  // and the search ends once 10 checks are counted; a pass may check both sides, so the count can
  // reach 11.
  const std::uint32_t stop = static_cast<std::uint32_t>(limit) - 1U;
  bool after_backtrack = false;
  const auto finish = [&](int result) {
    if (result != 1) conflict.clear();
    destroy_frames();
    internal_bb_deinit();
    num_ibb_branches += checks;
    search_branches += checks;
    return result;
  };
  for (;;) {
    if (!after_backtrack) {
      if (internal_bb_model_is_integral()) {
        log(4) << "internal BB: found integral model" << endlog;
        // depth equals the number of branch constraints now pushed, so this takes off exactly
        // those.
        for (std::size_t i = 0; i < depth; ++i)
          ibb_solver->pop_constraint();
        conflict.clear();
        destroy_frames();
        internal_bb_deinit();
        num_ibb_branches += checks;
        search_branches += checks;
        return 1;
      }
      log(4) << "internal BB: non-integral solution found,"
             << " determining constraints for B&B" << endlog;
      // The top frame's branch has just been checked without conflict. Its variable is scored by
      // how many integer variables are still fractional after it.
      if (!ibb_branches.empty()) {
        BBVarScore& s = ibb_var_scores[ibb_branches.back().var];
        s.sum1 += violated_int_vars.size();
        s.count1 += 1;
      }
      if (!internal_bb_branch(mode == 1)) {
        log(4) << "internal BB: couldn't find "
               << "a suitable variable for branching" << endlog;
        violated_int_vars.clear();
        ++num_ibb_timeouts;
        return finish(0);
      }
      violated_int_vars.clear();
    }
    after_backtrack = false;
    if (stop < checks) {
      log(4) << "internal BB: reached limit on branches" << endlog;
      ++num_ibb_timeouts;
      return finish(0);
    }
    BBFrame* f = &ibb_branches.back();
    if (f->first > 0) {
      log(4) << "internal BB: going left, constraint: " << f->first << ", "
             << get_linear_term(f->first) << endlog;
      const bool pushed = ibb_solver->push_constraint(f->first);
      f->first = -f->first;
      // The check stands first so that it runs even when the push reported a conflict.
      const bool ok = ibb_solver->check(false) && pushed;
      ++checks;
      ++depth;
      if (ok) continue;
      log(4) << "internal BB: conflict left!" << endlog;
      take_branch_conflict(-f->first);
    }
    f = &ibb_branches.back();
    if (f->second >= 1) {
      // The second side replaces the first on the simplex, so depth stays as it is.
      ibb_solver->pop_constraint();
      log(4) << "internal BB: going right, constraint: " << f->second << ", "
             << get_linear_term(f->second) << endlog;
      const bool pushed = ibb_solver->push_constraint(f->second);
      f->second = -f->second;
      const bool ok = ibb_solver->check(false) && pushed;
      ++checks;
      if (ok) continue;
      log(4) << "internal BB: conflict right!" << endlog;
      take_branch_conflict(-f->second);
    }
    // Removes whichever side is still pushed: the second, or the first when a backjump skipped the
    // second.
    ibb_solver->pop_constraint();
    frame_exhausted(final_proof);
    log(4) << "internal BB: backtracking" << endlog;
    const bool root = ibb_branches.size() == 1;
    ibb_branches.pop_back();
    --depth;
    if (root) {
      std::vector<int> keep;
      // The final conflict is set aside during clean-up and restored afterwards for the caller.
      std::swap(keep, conflict);
      internal_bb_deinit();
      std::swap(keep, conflict);
      num_ibb_branches += checks;
      search_branches += checks;
      if (proofs_enabled && final_proof) {
        conflict_proof = std::move(final_proof);
        conflict_proof_ready = true;
      }
      return -1;
    }
    // The parent frame is now on top. The model is stale after a conflict, so the next pass skips
    // the integrality test and goes on with the parent's remaining side, or exhausts it as well.
    after_backtrack = true;
  }
}

} // namespace qrx::laz
