/*
 * Builds branch-and-bound lemmas from a non-integral simplex assignment, and keeps the cached
 * equations, derived constraints, conflicts and model state in step as constraints are pushed,
 * popped and retracted. A lemma starts with the integrality test, which fills violated_int_vars;
 * on some calls the constraints tight at the current point then go to defining_system, whose
 * refutation yields a cut or a split on one of them. When that gives nothing, the lemma splits on
 * a violated variable. Lemmas and conflicts wait in bb_clause and conflict until the caller takes
 * them, which empties both. model_kind is the shared record of whether a model is known: 0 means
 * none, and several of the bookkeeping calls reset or consult it.
 */
#include "qrx/laz/Solver.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <cstdlib>

namespace qrx::laz {

TermMapperFreshVarProvider::~TermMapperFreshVarProvider() {
  for (int v : vars)
    mapper->unpin_var(v);
}

// The id is recorded in vars so that whatever is not released by hand is unpinned by the
// destructor; the mapper has to outlive this object.
int TermMapperFreshVarProvider::new_var() {
  const int v = mapper->new_var();
  mapper->pin_var(v);
  vars.insert(v);
  return v;
}

// An id that is not held, or was released before, is ignored, so no variable is unpinned twice for
// one pin.
void TermMapperFreshVarProvider::release_var(int v) {
  auto it = vars.find(v);
  if (it == vars.end()) return;
  vars.erase(it);
  mapper->unpin_var(v);
}

bool IntegerContext::is_int_var(int v) const {
  if (renumbered != nullptr) {
    // A number outside the table, a negative one included since the cast makes it huge, maps to 0
    // and counts as not integer.
    const auto k = static_cast<std::size_t>(v);
    v = k < renumbered->size() ? (*renumbered)[k] : 0;
    if (v == 0) return false;
  }
  if (substitutions_define && eq_system->has_substitution(v)) return false;
  // Tested before the term lookup, as an artificial variable counts as integer whatever the mapper
  // holds for it.
  if (eq_system->is_artificial_var(v, false)) return true;
  const Term_* t = term_mapper->term(v);
  return t != nullptr && t->get_symbol()->get_output_type() == term_manager->get_int_type();
}

std::vector<int> active_constraints(const la::Solver& s) {
  std::vector<int> out;
  // Only neighbours are compared, which is enough because the two entries of an equality lie next
  // to each other: 4, 7, 7, 9 gives 4, 7, 9.
  for (auto it = s.constraint_stack_begin(), end = s.constraint_stack_end(); !(it == end); ++it)
    if (out.empty() || out.back() != *it) out.push_back(*it);
  return out;
}

// Both Diophantine systems draw from the one fresh_vars. The class declares it ahead of them, and
// members are initialised in declaration order, so it exists when they receive it.
Solver::Solver(const Configuration::Theory::La* cfg, TermManager* tm, Logger* l,
               la::Solver* simplex, la::LinearTermMapper* mapper, la::ConstraintMapper* cm)
    : config(cfg), term_manager(tm), logger(l), la_solver(simplex), term_mapper(mapper),
      constraint_mapper(cm), fresh_vars(new TermMapperFreshVarProvider(mapper)),
      proofs_enabled(cfg->owner->owner->proof_generation), eq_system(fresh_vars, true),
      defining_system(fresh_vars, false),
      rand_seed(static_cast<std::uint32_t>(cfg->owner->owner->random_seed)) {}

Solver::~Solver() {
  ibb_branches.clear();
  ibb_branch_proofs.clear();
  delete ibb_solver;
  delete ibb_constraint_mapper;
  delete ibb_vars;
  delete derived_solver;
  delete derived_mapper;
  delete derived_vars;
  if (ibb_var_mark.mapper != nullptr && ibb_var_mark.mapper->get_next_var_id() > ibb_var_mark.first)
    ibb_var_mark.mapper->free_vars_upto(ibb_var_mark.first);
  conflict_proof.reset();
  tightening_proofs.clear();
  // The cache owns its equations; defining_constraints holds the same pointers and must not delete
  // them.
  for (auto& [id, e] : equation_cache)
    delete e;
  // The systems are members, destroyed only after this body has run, so they are emptied here
  // while the provider they were given still exists.
  eq_system.reset();
  defining_system.reset();
  delete fresh_vars;
}

bool Solver::equality_elimination_enabled() {
  return config->laz_equality_elimination;
}

void Solver::set_termination_test(const TerminationTest* t) {
  termination_test = t;
  eq_system.set_termination_test(t);
  defining_system.set_termination_test(t);
  // The derived simplex may not exist yet, in which case there is nothing to pass the test on to.
  if (derived_solver != nullptr) derived_solver->termination_test = t;
}

void Solver::poll() const {
  if (termination_test != nullptr) (*termination_test)();
}

Logger& Solver::log(int level) {
  return (*logger)("LAZ") << loglevel(level) << "LAZ - ";
}

bool Solver::logs(int level) const {
  return logger->enabled(level, "LAZ");
}

// Multiplication and addition wrap modulo 2^64. The sequence depends on nothing but the configured
// random_seed, so a run can be repeated with the same choices.
std::uint64_t Solver::draw() {
  const std::uint64_t v = rand_seed * 0x5DEECE66DULL + 0xBULL;
  rand_seed = v & 0xFFFDFFFFFFFFFFFFULL;
  return v;
}

// n must not be 0, which is why callers check that their candidate list has entries. The low 16
// bits of the draw are dropped before the remainder is taken.
unsigned Solver::draw_index(unsigned n) {
  return static_cast<std::uint32_t>(draw() >> 16) % n;
}

bool Solver::has_int_term(int v) const {
  const Term_* t = term_mapper->term(v);
  return t != nullptr && t->get_symbol()->get_output_type() == term_manager->get_int_type();
}

// The score is the better of the two negated averages, so it is never above 0, and a variable
// without counts gets that top score. With sum1 = 6, count1 = 2, sum2 = 4 and count2 = 4 the
// averages give -3 and -1, and the result is -1.
double Solver::BBVarScore::operator()() const {
  if (count1 == 0 && count2 == 0) return 0.0;
  double best = 0.0;
  bool any = false;
  if (count1 > 0) {
    best = -(static_cast<double>(sum1) / static_cast<double>(count1));
    any = true;
  }
  if (count2 > 0) {
    const double c = -(static_cast<double>(sum2) / static_cast<double>(count2));
    // Without the flag the initial 0.0 would beat any negative average when only the second side
    // has counts.
    if (!any || c > best) best = c;
  }
  return best;
}

std::uint64_t Solver::Equation_hash_eq::operator()(const Equation& e) const {
  const QNumber* k = e.get_constant();
  // A missing constant hashes as zero, in agreement with the equality test below, which treats the
  // two as the same.
  std::uint64_t h = k != nullptr ? k->hash() : QNumber().hash();
  for (const la::Equation::VarCoeff& m : e.monomials())
    h ^= h * 64 + (h >> 2) + m.coeff.hash() + static_cast<std::uint64_t>(m.var);
  return h;
}

bool Solver::Equation_hash_eq::operator()(const Equation& a, const Equation& b) const {
  if (a.size() != b.size()) return false;
  const QNumber* ka = a.get_constant();
  const QNumber* kb = b.get_constant();
  const QNumber zero;
  if (!((ka != nullptr ? *ka : zero) == (kb != nullptr ? *kb : zero))) return false;
  // Monomials are compared position by position, so the same sum written in another order counts
  // as a different equation, and the hash depends on the order too.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.monomials()[i].var != b.monomials()[i].var ||
        !(a.monomials()[i].coeff == b.monomials()[i].coeff))
      return false;
  return true;
}

// --- conflicts and bookkeeping ---

bool Solver::get_conflict(std::vector<int>* out) {
  if (conflict.empty()) return false;
  // The swap hands the ids over without a copy; the clear then drops whatever the caller's vector
  // held before.
  std::swap(conflict, *out);
  conflict.clear();
  // A conflict that brought no proof of its own gets a LaZConflict made from its ids. They are
  // read from out, since the swap has emptied the member.
  if (proofs_enabled && !conflict_proof_ready)
    conflict_proof = ProofRef::adopt(new LaZConflict(*out));
  return true;
}

proof::Proof* Solver::get_conflict_proof() {
  // Lowering the flag makes the next conflict start without a proof, so get_conflict will build
  // one unless a new one is supplied.
  conflict_proof_ready = false;
  return conflict_proof.detach();
}

void Solver::notify_pushed_constraint(int c) {
  // A model of the internal search (kinds 3 and 4) stands for the problem
  // that search was given. A constraint pushed after it is not in that
  // problem: separating the interface values and the model's
  // disequalities moves the internal values without regard to it, even
  // when it holds at the push (an equality the E-graph sends after the
  // search, between array reads, came out false in the model handed to
  // the array solver). The next complete check searches again, over every
  // pushed constraint. The simplex's own model (kind 2) has the constraint
  // and keeps to it.
  if (la_solver->inconsistent || eq_system_changed || model_kind >= 3)
    model_kind = 0;
  else if (model_kind != 0 && !is_true_in_model(c))
    model_kind = 0;
}

void Solver::pop_constraint(int c) {
  // Equations leave the system in the reverse of the order they entered, so one is popped only
  // when c is the last added. The changed flag makes the next pushed constraint discard a known
  // model.
  if (c != 0 && eq_system.get_last_added_equation() == c) {
    eq_system.pop_equation();
    eq_system_changed = true;
    base_pair_partners.erase(c);
  }
  if (substitute_scan_pos >= static_cast<int>(la_solver->num_pushed)) --substitute_scan_pos;
  checked_constraints.erase(c);
}

void Solver::retract_constraint(int c) {
  // Unlike a pop, this forgets everything kept under the id, because the id can come back for
  // another constraint and would otherwise meet stale entries.
  auto e = equation_cache.find(c);
  if (e != equation_cache.end()) {
    delete e->second;
    equation_cache.erase(e);
  }
  forget_derived_simplex(c);
  bb_constraints.erase(c);
  extended_bb_constraints.erase(c);
  linear_terms.erase(c);
  // Records that may rest on the retracted constraint are dropped whole, and the substitution scan
  // returns to its initial position.
  checked_constraints.clear();
  substitute_scan_pos = -1;
  derived_from.erase(c);
  paired_bounds_checked.clear();
  superseded.erase(std::remove(superseded.begin(), superseded.end(), c), superseded.end());
  // The ids go back to the mapper: neither side of a pair stays.
  if (auto d = derived_ids.find(c); d != derived_ids.end()) {
    // The two maps are inverses of each other, so the partner's entry goes first, while d still
    // names it. The second block does the same when c is the derived side.
    derived_sources.erase(d->second);
    derived_ids.erase(d);
  }
  if (auto s = derived_sources.find(c); s != derived_sources.end()) {
    derived_ids.erase(s->second);
    derived_sources.erase(s);
  }
  // Only models of kind 3 and 4 need the list trimmed here: c is taken out of each entry, and a
  // variable left with no constraint drops out.
  if (model_kind <= 2) return;
  std::vector<FixedVar> kept;
  for (FixedVar& f : fixed_vars) {
    f.constraints.erase(std::remove(f.constraints.begin(), f.constraints.end(), c),
                        f.constraints.end());
    if (!f.constraints.empty()) kept.push_back(std::move(f));
  }
  fixed_vars = std::move(kept);
}

la::LinearTerm& Solver::get_linear_term(int c) {
  // A term stored earlier, also one put there by set_linear_term, wins over the mapper's. The
  // reference leads into the cache, so a change made through it stays.
  auto it = linear_terms.find(c);
  if (it != linear_terms.end()) return it->second;
  return linear_terms[c] = term_mapper->linear_term(c);
}

// --- integrality ---

// The simplex assignment is what the integral model is read from: the
// fresh variables of the equality system have no row in the simplex, so the
// definitions of substituted variables cannot be evaluated at its values,
// and every integer variable must be integral there.
bool Solver::model_is_integral(bool full) {
  // Unless a full test is asked for, a model already known is accepted without another look at the
  // simplex.
  if (!full && model_kind != 0) return true;
  violated_int_vars.clear();
  candidate_equations.clear();
  model_kind = 0;
  for (int v : constraint_mapper->get_all_vars()) {
    if (skip_var(v) || eq_system.is_artificial_var(v, false)) continue;
    la::DNumber val;
    // Variables the simplex has no value for are passed over, and a fractional value matters only
    // for those of integer type.
    if (!la_solver->get_abstract_value(v, &val) || is_integral(val)) continue;
    if (has_int_term(v)) violated_int_vars.push_back(v);
  }
  if (!full) {
    for (int r : constraint_mapper->get_all_equation_vars()) {
      la::DNumber val;
      if (skip_var(r) || !la_solver->get_abstract_value(r, &val) || is_integral(val)) continue;
      // An equation variable with a fractional value is a candidate only if all the other
      // variables in its equation have integer terms and none is artificial.
      bool qualifies = true;
      for (const la::Equation::VarCoeff& m : constraint_mapper->get_equation(r)->monomials())
        if (m.var != r && (eq_system.is_artificial_var(m.var, false) || !has_int_term(m.var))) {
          qualifies = false;
          break;
        }
      if (qualifies) {
        log(3) << "CANDIDATE EQUATION: " << r << endlog;
        candidate_equations.push_back(r);
      }
    }
  }
  if (!violated_int_vars.empty()) return false;
  model_kind = 2;
  return true;
}

// --- branch and bound lemmas ---

const Term_* Solver::number(const QNumber& q) {
  // Each distinct number is made into a term once and then served from number_terms.
  auto it = number_terms.find(q);
  if (it != number_terms.end()) return it->second;
  const Term_* t = term_manager->make_number(q);
  number_terms[q] = t;
  return t;
}

const Term_* Solver::monomial_term(const QNumber& a, int v) {
  return term_manager->make_times(number(a), get_term_for_var(v));
}

void Solver::check_branch_limit() const {
  // A limit of 0 or less means no limit. With 100, the check throws as soon as 100 branches have
  // been counted.
  const int limit = config->laz_branch_and_bound_limit;
  if (limit > 0 && search_branches >= static_cast<std::uint64_t>(limit))
    throw limit_reached("unknown (integer branch and bound limit reached)");
}

bool Solver::branch_and_bound(const hsh::HashSet<TheoryLit>&, itp::AtomClassifier* classifier) {
  // The result is true on every path, so it does not tell whether a lemma was made;
  // get_branch_and_bound_clause does, by returning false when there is none.
  if (model_is_integral(false)) {
    log(4) << "found integral model" << endlog;
    return true;
  }
  ++search_branches;
  log(4) << "non-integral solution found,"
         << " determining constraints for B&B" << endlog;
  bool attempted = false;
  // With the initial countdown 1 and period 2, the first, third and fifth calls that get here try
  // the proof. Mode 0 stops the test before the countdown ticks, and a countdown of 0 never starts
  // one.
  if (config->laz_cuts_from_proofs_mode != 0 && cuts_countdown != 0 && --cuts_countdown == 0) {
    cuts_countdown = cuts_period;
    attempted = true;
    identify_defining_constraints(la_solver);
    bool refused = false;
    for (const auto& [id, e] : defining_constraints) {
      if (!defining_system.add_equation(id, *e)) {
        refused = true;
        break;
      }
    }
    // A lemma from the proof needs three things in order: each equation accepted, the system
    // without an integer solution, and coefficients small enough for good_unsat_proof, which also
    // prepares proof_equation and proof_gcd for the builders.
    if (!refused && !defining_system.check() && good_unsat_proof()) {
      const bool cut = unsat_proof_cut_allowed(classifier);
      if (cut)
        build_branch_and_bound_clause_from_unsat_proof();
      else
        build_branch_and_bound_clause_from_defining_constraint();
      // The split on a defining constraint leaves the clause empty when it finds no inequality to
      // split on, and the split on a variable takes over.
      if (!bb_clause.empty()) {
        cut_after_split = !cut;
        ++num_extended_bb_lemmas;
        defining_system.reset();
        return true;
      }
    }
  }
  build_branch_and_bound_clause_from_var();
  ++num_bb_lemmas;
  if (attempted) defining_system.reset();
  return true;
}

void Solver::identify_defining_constraints(la::Solver* simplex) {
  defining_system.reset();
  defining_constraints.clear();
  alpha = QNumber();
  int count = 0;
  for (auto it = simplex->constraint_stack_begin(), end = simplex->constraint_stack_end();
       !(it == end); ++it) {
    const int c = *it;
    auto next = it;
    ++next;
    // The first of an equality's two entries is skipped, so that it is counted and added once.
    if (!(next == end) && *next == c) continue;
    Equation* e = get_equation(c);
    if (e == nullptr) continue;
    // Constraints from splits on a variable are left out altogether. Those from extended lemmas
    // may still be defining constraints, but they do not raise alpha, so earlier lemmas cannot
    // loosen the limit for later ones.
    if (bb_constraints.find(c) != bb_constraints.end()) continue;
    if (extended_bb_constraints.find(c) == extended_bb_constraints.end()) {
      ++count;
      for (const la::Equation::VarCoeff& m : e->monomials())
        alpha = std::max(alpha, QNumber::abs(m.coeff));
    }
    // A constraint is defining when its equation holds with equality at the simplex's present
    // values.
    if (eval_to_zero(simplex, *e)) {
      defining_constraints[c] = e;
      log(4) << "found defining constraint: " << c << ", eq: " << *e << endlog;
    }
  }
  // Three counted constraints with 4 as the largest absolute coefficient give alpha = 4 * 300 =
  // 1200.
  alpha *= QNumber(static_cast<long>(static_cast<std::int32_t>(count * 100)));
  log(4) << "alpha = " << alpha << " (on " << count << " constraints)" << endlog;
}

bool Solver::good_unsat_proof() {
  proof_constraints.clear();
  std::vector<QNumber> multipliers;
  defining_system.get_unsat_proof(&proof_constraints, &multipliers);
  log(4) << "defining constraints infeasible, conflict of size " << proof_constraints.size()
         << endlog;
  // Summing the defining equations with the proof's multipliers gives the single row that has no
  // integer solution.
  proof_equation = Equation();
  for (std::size_t i = 0; i < proof_constraints.size(); ++i)
    proof_equation.comb_with(*defining_constraints.find(proof_constraints[i])->second,
                             multipliers[i]);
  log(4) << "def_unsat_proof: " << proof_equation << endlog;
  proof_gcd = QNumber();
  for (const la::Equation::VarCoeff& m : proof_equation.monomials())
    proof_gcd = QNumber::gcd(proof_gcd, m.coeff);
  // A coefficient may be at most alpha times the gcd. With alpha 1200 and gcd 2, 2400 still passes
  // and 2402 rejects the proof, which keeps cuts with huge coefficients out of the search.
  const QNumber threshold = proof_gcd * alpha;
  log(4) << "threshold: " << threshold << endlog;
  // A row without variables gives no cut to branch on.
  if (proof_gcd.is_zero()) return false;
  for (const la::Equation::VarCoeff& m : proof_equation.monomials())
    if (threshold < QNumber::abs(m.coeff)) return false;
  return true;
}

bool Solver::violated_var_unbounded() {
  for (int x : violated_int_vars)
    if (la_solver->lower_bound(x).is_infinite() || la_solver->upper_bound(x).is_infinite())
      return true;
  return false;
}

bool Solver::unsat_proof_cut_allowed(itp::AtomClassifier* classifier) {
  // A split on a defining inequality keeps the vertex (its equality branch
  // holds there), so where a violated variable is unbounded splits alone
  // can follow a lattice direction for ever; there, without partitions to
  // keep apart, every second extended lemma of mode 3 is the cut, which
  // removes the vertex.
  if (config->laz_cuts_from_proofs_mode == 3)
    return classifier == nullptr && cut_after_split && violated_var_unbounded();
  // In the other modes the cut is free without a classifier; with one, its term must be compatible
  // with at least one group.
  if (classifier == nullptr) return true;
  const Term_* t = nullptr;
  for (const la::Equation::VarCoeff& m : proof_equation.monomials()) {
    const Term_* mt = monomial_term(m.coeff, m.var);
    t = t == nullptr ? mt : term_manager->make_plus(t, mt);
  }
  return t != nullptr && !classifier->get_compatible_groups(t, false).empty();
}

void Solver::build_branch_and_bound_clause_from_unsat_proof() {
  log(4) << "building B&B clause from unsat proof: " << proof_equation << endlog;
  // Dividing by the gcd, which good_unsat_proof has shown to be nonzero, moves the contradiction
  // into the constant. The row 2x + 4y - 1 = 0 becomes x + 2y - 1/2 = 0, so k = 0 and the clause
  // reads x + 2y <= 0 or 1 <= x + 2y.
  proof_equation.mult(QNumber::inv(proof_gcd));
  const Term_* t = nullptr;
  for (const la::Equation::VarCoeff& m : proof_equation.monomials()) {
    const Term_* mt = monomial_term(m.coeff, m.var);
    t = t == nullptr ? mt : term_manager->make_plus(t, mt);
  }
  const QNumber* c = proof_equation.get_constant();
  const QNumber k = QNumber::floor(c != nullptr ? -*c : QNumber());
  bb_clause = {term_manager->make_leq(t, number(k)),
               term_manager->make_leq(number(k + QNumber(1)), t)};
  if (logs(4))
    log(4) << "B&B clause is: " << bb_clause[0]->to_str() << " | " << bb_clause[1]->to_str()
           << endlog;
  bb_clause_extended = true;
  mark_extended_bb_constraint(bb_clause[0]);
  mark_extended_bb_constraint(bb_clause[1]);
}

void Solver::build_branch_and_bound_clause_from_defining_constraint() {
  log(4) << "building extended B&B clause from defining constraint" << endlog;
  std::vector<int> candidates;
  // Equalities, and pairs of bounds that act as one, are no candidates, because a split on them
  // gives no branch.
  for (const auto& [id, e] : defining_constraints)
    if (get_linear_term(id).relation != la::LinearTerm::EQ && !in_base_pair(id))
      candidates.push_back(id);
  // Every defining constraint an equality: the split on a variable.
  if (candidates.empty()) return;
  const int d = candidates[draw_index(static_cast<unsigned>(candidates.size()))];
  const la::LinearTerm lt = get_linear_term(d);
  const Term_* t = number(QNumber());
  for (const la::Equation::VarCoeff& m : lt.linear_sum.monomials())
    t = term_manager->make_plus(t, monomial_term(m.coeff, m.var));
  QNumber k = lt.rhs_value;
  int rel = lt.relation;
  // Over the integers a strict bound is the next whole one: t < 5 becomes t <= 4, and t > 5
  // becomes t >= 6.
  if (rel == la::LinearTerm::LT) {
    k -= QNumber(1);
    rel = la::LinearTerm::LE;
  } else if (rel == la::LinearTerm::GT) {
    k += QNumber(1);
    rel = la::LinearTerm::GE;
  }
  const Term_* bound = rel == la::LinearTerm::LE
                           ? term_manager->make_leq(t, number(k - QNumber(1)))
                           : term_manager->make_leq(number(k + QNumber(1)), t);
  const TheoryLit lit = term_mapper->constraint_to_lit(d);
  // A literal that is already negated is undone by taking its atom, which avoids a double
  // negation.
  const Term_* negation = lit.negated() ? lit.atom() : term_manager->make_not(lit.atom());
  // For t <= 4 the clause says that the constraint is false, or t = 4, or t <= 3. The first part
  // is the existing literal, so only the two new atoms are marked as extended.
  bb_clause = {negation, term_manager->make_equal(t, number(k)), bound};
  if (logs(4))
    log(4) << "B&B clause is: " << bb_clause[0]->to_str() << " | " << bb_clause[1]->to_str()
           << " | " << bb_clause[2]->to_str() << endlog;
  bb_clause_extended = true;
  mark_extended_bb_constraint(bb_clause[1]);
  mark_extended_bb_constraint(bb_clause[2]);
  violated_int_vars.clear();
}

void Solver::build_branch_and_bound_clause_from_var() {
  log(4) << "building B&B clause from violated int var" << endlog;
  const int x = violated_int_vars[draw_index(static_cast<unsigned>(violated_int_vars.size()))];
  const Term_* t = get_term_for_var(x);
  if (logs(4)) log(4) << "found violated var: " << x << ", term: " << t->to_str() << endlog;
  // The floor of the value the integrality test saw: the stored value of
  // a variable the tableau has eliminated is stale.
  la::DNumber value;
  la_solver->get_abstract_value(x, &value);
  const QNumber k = value.floor();
  // A value of 7/2 gives x <= 3 or 4 <= x, and the present value satisfies neither side.
  bb_clause = {term_manager->make_leq(t, number(k)),
               term_manager->make_leq(number(k + QNumber(1)), t)};
  // A random bit decides which half comes first; the clause means the same either way.
  if ((draw() & (1ULL << 16)) != 0) std::swap(bb_clause[0], bb_clause[1]);
  if (logs(4))
    log(4) << "B&B clause is: " << bb_clause[0]->to_str() << " | " << bb_clause[1]->to_str()
           << endlog;
  bb_clause_extended = false;
  // Both ids of each atom are recorded, so identify_defining_constraints will pass over the split
  // whichever side the search takes.
  for (const Term_* atom : bb_clause) {
    bb_constraints.insert(term_mapper->map_term(atom, false, nullptr, false));
    bb_constraints.insert(term_mapper->map_term(atom, true, nullptr, false));
  }
  violated_int_vars.clear();
}

bool Solver::get_branch_and_bound_clause(std::vector<const Term_*>* out, bool* extended) {
  if (bb_clause.empty()) return false;
  // Clearing out before the swap leaves bb_clause empty, so a lemma is delivered once and the next
  // call returns false until another is built.
  out->clear();
  std::swap(bb_clause, *out);
  *extended = bb_clause_extended;
  return true;
}

void Solver::get_stats(std::vector<std::pair<std::string, std::string>>& out) const {
  const std::pair<const char*, std::uint64_t> rows[] = {
      {"num equational conflicts", num_eq_conflicts},
      {"num equality elimination + tightening conflicts", num_elim_tightening_conflicts},
      {"num internal branch and bound calls", num_ibb_calls},
      {"num internal branch and bound timeouts", num_ibb_timeouts},
      {"num internal branch and bound conflicts", num_ibb_conflicts},
      {"num internal branch and bound branches", num_ibb_branches},
      {"num normal branch and bound lemmas", num_bb_lemmas},
      {"num extended branch and bound lemmas", num_extended_bb_lemmas}};
  // Rows are appended in the order of the table, after whatever out already holds.
  for (const auto& [name, n] : rows)
    out.emplace_back(name, std::to_string(n));
}

} // namespace qrx::laz
