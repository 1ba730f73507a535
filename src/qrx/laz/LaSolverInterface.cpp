// The linear-arithmetic theory solver: construction from the options, and
// the atoms it is told and forgets. Assumptions, checks, conflicts and
// lemmas are in LaSolverSearch.cpp; models, interface terms and the
// optimisation hooks in LaSolverModel.cpp.
#include "qrx/laz/LaSolverInterface.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

namespace qrx {

// Goes through the mapper from variable id to term, since the interface set holds terms. A
// variable without a term, or an empty set, answers false before any lookup.
bool LaSolverInterface::InterfaceTermChecker::is_interface_var(int var) const {
  const Term_* t = mapper->term(var);
  if (t == nullptr || interface_terms->empty()) return false;
  return interface_terms->find(t) != interface_terms->end();
}

// Swapping the 32-bit halves of the first id before adding the second makes the hash depend on the
// order: ids 3 and 5 give 3·2^32 + 5, the reverse gives 5·2^32 + 3.
std::uint64_t LaSolverInterface::PairHash::operator()(const TermPair& p) const {
  const auto a = static_cast<std::uint64_t>(p.first->get_id());
  const auto b = static_cast<std::uint64_t>(p.second->get_id());
  return ((a << 32) | (a >> 32)) + b;
}

LaSolverInterface::LaSolverInterface(const Configuration::Theory::La* cfg, TermManager* manager,
                                     Services* services)
    : TheorySolver(manager, services), config(cfg), term_mapper(manager),
      constraint_mapper(&term_mapper) {
  la_solver = new la::Solver(proofs(), 0);
  la_solver->deduction_level = config->deduction_enabled ? 2 : 0;
  // Clamped before the cast, because a negative setting converted straight to size_t would turn
  // into a huge threshold.
  la_solver->pivoting_greedy_threshold =
      static_cast<std::size_t>(std::max(0, config->pivoting_greedy_threshold));
  term_mapper.set_logger(logger);
  euf_fragment = config->detect_euf_fragment;
  constraint_mapper.set_proof_logging(proofs());
}

// Teardown runs from user to used: the interpolator goes before the mapper made with it, and the
// integer layer, which was given pointers to the simplex and both mappers, goes before the
// simplex.
LaSolverInterface::~LaSolverInterface() {
  interpolator.reset();
  itp_mapper.reset();
  delete laz_solver;
  proof::release(last_proof);
  for (auto& [id, entry] : explanations)
    proof::release(entry.proof);
  // The simplex goes before the mappers it was told through.
  delete la_solver;
  teq_constraints.clear();
  // The owned equalities are gathered first and destroyed only once both maps are empty, so
  // neither map ever holds a pointer to a destroyed equality.
  std::vector<TheoryEq*> copies;
  for (auto& [id, eq] : teq_by_constraint)
    copies.push_back(const_cast<TheoryEq*>(eq));
  teq_by_constraint.clear();
  for (TheoryEq* eq : copies)
    eq->destroy();
  if (false_teq != nullptr) false_teq->destroy();
}

bool LaSolverInterface::proofs() const {
  return config->owner->owner->proof_generation;
}

bool LaSolverInterface::verbose(int level) const {
  return logger != nullptr && logger->verbosity >= level;
}

void LaSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  term_mapper.set_logger(l);
  if (laz_solver != nullptr) laz_solver->set_logger(l);
}

// The integer layer may not exist yet. The base class call comes first, and ensure_laz_solver
// hands the stored test to a layer made later.
void LaSolverInterface::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  la_solver->termination_test = t;
  if (laz_solver != nullptr) laz_solver->set_termination_test(t);
}

// ---------------------------------------------------------------------------
// Term shapes

bool LaSolverInterface::is_arithmetic(const Term_* t) const {
  const Type* ty = TermManager::type_of(t);
  return ty == term_manager->get_int_type() || ty == term_manager->get_real_type();
}

bool LaSolverInterface::is_numeral(const Term_* t) const {
  return term_manager->is_number(t->get_symbol());
}

bool LaSolverInterface::is_arithmetic_atom(const Term_* atom) const {
  const Symbol* s = atom->get_symbol();
  if (s == term_manager->get_leq_symbol(false) || s == term_manager->get_leq_symbol(true))
    return true;
  const Type* arg = nullptr;
  return term_manager->is_equality(s, &arg) &&
         (arg == term_manager->get_int_type() || arg == term_manager->get_real_type());
}

// Without a polarity checker the answer is false, so callers treat the negation as possible and do
// not hold a split back.
bool LaSolverInterface::only_positive(const Term_* atom) const {
  return polarity_checker != nullptr && (*polarity_checker)(atom) == 2;
}

void LaSolverInterface::set_interface_flag(int c, bool on) {
  auto it = la_solver->constraints.find(c);
  if (it == la_solver->constraints.end()) return;
  if (on)
    it->second.flags |= la::RangeConstraint::INTERFACE_EQUALITY;
  else {
    // The complement is computed as int by promotion, hence the cast back to the width of the
    // flags. Only clearing the flag reopens the constraint; setting it does not.
    it->second.flags &= static_cast<std::uint8_t>(~la::RangeConstraint::INTERFACE_EQUALITY);
    la_solver->reopen(it->second);
  }
}

void LaSolverInterface::queue_split(const Term_* atom) {
  if (split_queue_members.insert(atom).second) split_queue.push_back(atom);
}

void LaSolverInterface::unqueue_split(const Term_* atom) {
  if (split_queue_members.erase(atom) == 0) return;
  for (auto it = split_queue.rbegin(); it != split_queue.rend(); ++it)
    if (*it == atom) {
      // A reverse iterator's base() lies one element past the one it refers to, so the step
      // forward by std::next makes base() land on the atom itself. The search starts at the back
      // because atoms are retracted newest first.
      split_queue.erase(std::next(it).base());
      return;
    }
}

// ---------------------------------------------------------------------------
// Atoms

bool LaSolverInterface::check_int(const la::LinearTerm& lt) const {
  // One integer variable is enough. An Int if-then-else with two numeral branches, such as ite(p,
  // 0, 1), does not count, and a sum without variables yields false.
  for (const la::Equation::VarCoeff& m : lt.linear_sum.monomials()) {
    const Term_* t = term_mapper.term(m.var);
    if (t == nullptr || TermManager::type_of(t) != term_manager->get_int_type()) continue;
    if (!term_manager->is_term_ite(t->get_symbol())) return true;
    if (!is_numeral(t->get_child(1)) || !is_numeral(t->get_child(2))) return true;
  }
  return false;
}

std::pair<bool, bool> LaSolverInterface::tell_atom(const Term_* atom) {
  if (!is_arithmetic_atom(atom)) return {false, false};
  if (verbose(4)) log(4, "LA") << "tell_atom: " << atom->to_shallow_str() << endlog;
  // The next variable id is saved before mapping creates any variables. If it is 7 and the atom
  // adds 7 and 8, retract_atom later frees everything from 7 on.
  told_atoms.emplace_back(atom, term_mapper.get_next_var_id());
  la::LinearTerm lt;
  const int c = term_mapper.map_term(atom, false, &lt, true);
  // The second argument of TheoryLit is the negation: 0 <= 1 is recorded as the atom itself, 1 <=
  // 0 as its negation.
  if (lt.is_true())
    trivial_lits.emplace_back(atom, false);
  else if (lt.is_false())
    trivial_lits.emplace_back(atom, true);
  constraint_mapper.tell_constraint(la_solver, c, lt);
  set_interface_flag(c, false);

  const bool is_eq = term_manager->is_equality(atom->get_symbol());
  bool split = false, postpone = false;
  if (!is_eq) {
    if (!has_int_atoms) has_int_atoms = check_int(lt);
  } else {
    const bool int_eq = check_int(lt);
    has_int_atoms = has_int_atoms || int_eq;
    const bool mixed = classifier != nullptr && classifier->term_is_mixed(atom);
    // An equality is split, postponed or neither. With split_rat_eq off and laz_enabled on, a
    // rational equality told before any integer atom is neither, and its negation goes to the
    // simplex below; told after one, it is split. A mixed integer equality is never split here but
    // postponed.
    split = !mixed && (config->split_rat_eq || (has_int_atoms && config->laz_enabled));
    postpone = !split && (int_eq || config->split_rat_eq);
  }
  if (split) {
    // The negation is never a simplex constraint: the split lemma stands
    // for it.
    eq_status[atom] = 3;
    // In eq_status an odd value is the status of a split equality: 1 means its split has been
    // queued, and the added 2 that it is deferred. An even value is a pointer to the equality
    // whose split lemma made the atom. So 3 stays while the atom occurs only positively under
    // filtering, or while the pure equality fragment lasts.
    const bool filtering = config->pure_equality_filtering || config->owner->pure_literal_filtering;
    if (!(filtering && only_positive(atom)) && !euf_fragment) {
      eq_status[atom] = 1;
      queue_split(atom);
    }
  } else {
    la::LinearTerm neg;
    const int g = term_mapper.map_term(atom, true, &neg, true);
    constraint_mapper.tell_constraint(la_solver, g, neg);
    set_interface_flag(g, false);
    if (postpone) postponed_splits.push_back(atom);
  }

  if (!has_alien_vars)
    for (const la::Equation::VarCoeff& m : lt.linear_sum.monomials()) {
      const Term_* t = term_mapper.term(m.var);
      if (t != nullptr && !term_manager->is_constant(t->get_symbol()) &&
          !term_manager->is_term_ite(t->get_symbol())) {
        has_alien_vars = true;
        // Remembering the first such atom is enough: retraction runs in reverse, so when this one
        // goes, all later atoms with alien variables are already gone and the flag can be cleared.
        first_alien_constraint = c;
        break;
      }
    }

  // The fragment holds only equalities whose sides are each a numeral or a term with a variable of
  // its own. The first other atom ends it, and the pushes held back so far must then reach the
  // simplex.
  if (euf_fragment) {
    const auto side_ok = [&](const Term_* s) {
      return is_numeral(s) || term_mapper.variable(s, true) != 0;
    };
    if (!is_eq || !side_ok(atom->get_child(0)) || !side_ok(atom->get_child(1))) {
      euf_fragment = false;
      euf_breaking_constraint = c;
      if (split) {
        // Status 3 becomes 1 before the flush, whose loop looks for 3 and therefore passes over
        // this atom.
        eq_status[atom] &= ~std::uintptr_t(2);
        queue_split(atom);
      }
      flush_euf_deferred();
    }
  }

  if (is_eq && !teq_constraints.empty()) {
    // The pair is read back from a TheoryEq so that the lookup uses the sides as that type stores
    // them, matching the keys of teq_constraints.
    const TheoryEq key(atom->get_child(0), atom->get_child(1));
    if (teq_constraints.find(TermPair(key.lhs, key.rhs)) != teq_constraints.end())
      teq_atom_constraints.insert(c);
  }
  return {true, true};
}

// Replays the deferred queue in order, with negative entries opening levels. Starting from
// level_pushes 0, the queue 5, -1, 8 pushes 5, saves the count 1 for the level below, then pushes
// 8 and ends with a count of 1.
void LaSolverInterface::flush_euf_deferred() {
  while (!euf_deferred_pushes.empty()) {
    const int k = euf_deferred_pushes.front();
    euf_deferred_pushes.pop_front();
    if (k < 0) {
      // The fragment is left, so this opens an ordinary level.
      level_push_counts.push_back(level_pushes);
      level_pushes = 0;
      if (config->delay_alien) {
        ++num_delayed_levels;
        delayed_alien_pushes.push_back(-1);
      }
    } else {
      ++level_pushes;
      la_solver->push_constraint(k);
      if (laz_solver != nullptr) laz_solver->notify_pushed_constraint(k);
    }
  }
  num_euf_levels = 0;
  if (eq_status.empty()) return;
  // Walking told_atoms instead of the hash map queues the splits in the order the atoms were told.
  // Atoms that occur only positively keep status 3.
  for (const auto& [atom, next_var] : told_atoms) {
    auto it = eq_status.find(atom);
    if (it == eq_status.end() || it->second != 3 || only_positive(atom)) continue;
    queue_split(atom);
    it->second = 1;
  }
}

// Atoms must be retracted in the reverse order of telling: the entry popped from told_atoms below
// is taken to be this atom's without a check.
void LaSolverInterface::retract_atom(const Term_* atom) {
  pop_temporary_pushes();
  if (verbose(4)) log(4, "LA") << "retract_atom: " << atom->to_shallow_str() << endlog;
  auto st = eq_status.find(atom);
  const int e = term_mapper.lit_to_constraint(TheoryLit(atom, false));
  // No negation is told for an equality split at telling; one postponed
  // and split later has its negation as well.
  const int n = term_mapper.lit_to_constraint(TheoryLit(atom, true));
  // Constraints made after the atom have higher ids and must go first. With ids 10 and 11 for the
  // atom and 14 next, 13 and then 12 are removed.
  retract_internal_constraints_upto(std::max(n, e));
  if (laz_solver != nullptr) {
    if (n != 0) laz_solver->retract_constraint(n);
    laz_solver->retract_constraint(e);
  }
  if (n != 0) constraint_mapper.retract_constraint(la_solver, n);
  constraint_mapper.retract_constraint(la_solver, e);
  if (st != eq_status.end() && (st->second & 1) != 0) {
    eq_status.erase(atom);
  } else if (st != eq_status.end()) {
    // A <= atom of a split lemma: its equality's split is deferred again.
    const Term_* from = reinterpret_cast<const Term_*>(st->second);
    // The pointer has been copied out above, as erasing the entry invalidates st.
    eq_status.erase(atom);
    auto f = eq_status.find(from);
    if (f != eq_status.end()) f->second |= 2;
    lemma_atoms.erase(TheoryLit(atom, false));
  }
  term_mapper.unmap_term(atom);
  const int v = told_atoms.back().second;
  told_atoms.pop_back();
  if (const int end = term_mapper.get_next_var_id(); v < end) {
    term_mapper.free_vars_upto(v);
    la_solver->reset_free_values(v, end);
  }
  constraint_mapper.free_vars_upto(v);
  if (has_alien_vars && e == first_alien_constraint) {
    has_alien_vars = false;
    first_alien_constraint = -1;
  }
  // Only the atom that ended the fragment can restore it; by the reverse order, no later atom
  // remains that could also break it.
  if (!euf_fragment && e == euf_breaking_constraint) {
    euf_fragment = true;
    euf_breaking_constraint = -1;
  }
  if (term_manager->is_equality(atom->get_symbol())) unqueue_split(atom);
  teq_atom_constraints.erase(e);
  if (!postponed_splits.empty() && postponed_splits.back() == atom) postponed_splits.pop_back();
  // A unit lemma not handed out yet must not outlive its atom.
  for (std::size_t i = trivial_lits.size(); i-- > 0;)
    if (trivial_lits[i].atom() == atom) trivial_lits.erase(trivial_lits.begin() + i);
}

void LaSolverInterface::retract_internal_constraints_upto(int c) {
  for (int k = term_mapper.get_next_constraint_id() - 1; k > c; --k) {
    auto it = teq_by_constraint.find(k);
    if (it != teq_by_constraint.end()) {
      auto* eq = const_cast<TheoryEq*>(it->second);
      // The equality may still be pushed at some level, so it comes off the simplex before its
      // constraint is dropped. The copy is destroyed last, because the steps between still read
      // its sides.
      unpush_constraint(k);
      teq_constraints.erase(TermPair(eq->lhs, eq->rhs));
      teq_by_constraint.erase(k);
      if (laz_solver != nullptr) laz_solver->retract_constraint(k);
      constraint_mapper.retract_constraint(la_solver, k);
      term_mapper.unmap_teq(eq);
      eq->destroy();
    } else {
      if (laz_solver != nullptr) laz_solver->retract_constraint(k);
      constraint_mapper.retract_constraint(la_solver, k);
      term_mapper.free_constraint(k);
    }
  }
}

void LaSolverInterface::ensure_laz_solver() {
  if (laz_solver != nullptr || !has_int_atoms || !config->laz_enabled) return;
  laz_solver =
      new laz::Solver(config, term_manager, logger, la_solver, &term_mapper, &constraint_mapper);
  laz_solver->set_interface_term_checker(&interface_term_checker);
  if (termination_test != nullptr) laz_solver->set_termination_test(termination_test);
  // Interface equalities mapped before the layer existed were never passed to it, so their linear
  // terms are computed again and handed over under their existing ids.
  for (const auto& [id, eq] : teq_by_constraint) {
    la::LinearTerm lt;
    term_mapper.map_teq(eq, &lt);
    laz_solver->set_linear_term(id, lt);
  }
}

} // namespace qrx
