// The linear-arithmetic theory solver during the search: decision levels,
// assumptions of literals and interface equalities, the rational check
// followed by the integer layer, conflicts, implied literals with lazy
// explanations, and lemmas (branch and bound, unit, equality split).
#include "qrx/infrastructure/Logger.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/la/LaProof.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/la/LazProof.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>

namespace qrx {

namespace {

std::string lit_text(TheoryLit l) {
  const std::string a = l.atom()->to_str();
  return l.negated() ? "(not " + a + ")" : a;
}

std::string lits_text(const std::vector<TheoryLit>& lits) {
  std::string s = "[ ";
  for (TheoryLit l : lits)
    s += lit_text(l) + " ";
  return s + "]";
}

} // namespace

// Takes over the caller's reference to p without adding one, and gives up the reference to the
// proof held before.
void LaSolverInterface::set_last_proof(proof::Proof* p) {
  proof::release(last_proof);
  last_proof = p;
}

// Each push is counted in level_pushes even when it makes the rational solver inconsistent,
// because the constraint is on the stack then too and cancel_until pops exactly as many as were
// counted. The integer layer is told in both cases, so that its stack stays in step.
bool LaSolverInterface::push_constraint(int c) {
  ++level_pushes;
  if (verbose(4)) {
    const TheoryLit l = term_mapper.constraint_to_lit(c);
    if (!l.is_null()) log(4, "LA") << "assume: " << lit_text(l) << endlog;
  }
  const bool r = la_solver->push_constraint(c);
  if (laz_solver != nullptr) laz_solver->notify_pushed_constraint(c);
  return r;
}

// Removes c from wherever it lies in the stack: what lies above it is popped, c is dropped, and
// the rest is pushed back in its old order. The outer loop repeats this because c may have been
// pushed more than once.
void LaSolverInterface::unpush_constraint(int c) {
  const auto on_stack = [&] {
    for (auto it = la_solver->constraint_stack_begin(), end = la_solver->constraint_stack_end();
         !(it == end); ++it)
      if (*it == c) return true;
    return false;
  };
  while (on_stack()) {
    std::vector<int> above; // newest first
    for (int k = la_solver->pop_constraint();; k = la_solver->pop_constraint()) {
      if (laz_solver != nullptr) laz_solver->pop_constraint(k);
      if (k == c) break;
      above.push_back(k);
    }
    // The level that made the push counts one push less.
    std::size_t depth = above.size() + 1;
    // The removed push is charged to the level that made it, found by counting down from the top.
    // With level_push_counts = [2], level_pushes = 1 and one constraint above c, depth is 2; that
    // exceeds 1, the remainder 1 fits in the 2 of the level below, and its count becomes 1.
    if (depth <= static_cast<std::size_t>(level_pushes)) {
      --level_pushes;
    } else {
      depth -= static_cast<std::size_t>(level_pushes);
      for (std::size_t i = level_push_counts.size(); i-- > 0;) {
        if (depth <= static_cast<std::size_t>(level_push_counts[i])) {
          --level_push_counts[i];
          break;
        }
        depth -= static_cast<std::size_t>(level_push_counts[i]);
      }
    }
    for (std::size_t i = above.size(); i-- > 0;) {
      // Goes to the solvers directly and not through push_constraint, since these pushes are still
      // included in the level counts.
      la_solver->push_constraint(above[i]);
      if (laz_solver != nullptr) laz_solver->notify_pushed_constraint(above[i]);
    }
  }
  // Queued copies of c must go as well, or a later check would push it again. The -1 level marks
  // stay in place.
  for (std::deque<int>* q : {&pending_teq_pushes, &delayed_alien_pushes, &euf_deferred_pushes})
    q->erase(std::remove(q->begin(), q->end(), c), q->end());
}

// ---------------------------------------------------------------------------
// Levels

void LaSolverInterface::new_decision_level() {
  pop_temporary_pushes();
  // Within the fragment a level is just a -1 mark in the queue, and the solvers' stacks are not
  // touched.
  if (euf_fragment) {
    euf_deferred_pushes.push_back(-1);
    ++num_euf_levels;
    return;
  }
  // The equalities received at the current level are pushed at it: pushed
  // at the next check they would go with the level opened now, and their
  // sender, whose equality stays while the current level does, does not
  // send them again (an equality the E-graph found at a backtrack point
  // was lost with the next point's pop).
  while (!pending_teq_pushes.empty()) {
    const int k = pending_teq_pushes.front();
    pending_teq_pushes.pop_front();
    push_constraint(k);
  }
  // Entry i holds the number of pushes made at level i, while level_pushes counts those of the
  // current level, so the size of the vector is the number of levels opened outside the EUF
  // fragment.
  level_push_counts.push_back(level_pushes);
  level_pushes = 0;
  if (config->delay_alien) {
    ++num_delayed_levels;
    delayed_alien_pushes.push_back(-1);
  }
}

// A teq_constraints value is twice the constraint number plus an active bit. The bit is set again
// here once the atom over the same pair is no longer assumed, so that the next theory equality for
// the pair gets pushed.
void LaSolverInterface::set_pair_active(const Term_* atom) {
  const TheoryEq key(atom->get_child(0), atom->get_child(1));
  auto it = teq_constraints.find(TermPair(key.lhs, key.rhs));
  if (it != teq_constraints.end()) it->second |= 1;
}

void LaSolverInterface::cancel_until(int level) {
  pop_temporary_pushes();
  model_disequalities.clear();
  if (euf_fragment)
    while (num_euf_levels > 0 &&
           static_cast<std::size_t>(level) < num_euf_levels + level_push_counts.size()) {
      while (!euf_deferred_pushes.empty()) {
        const int k = euf_deferred_pushes.back();
        euf_deferred_pushes.pop_back();
        if (k < 0) break;
      }
      --num_euf_levels;
    }
  if (static_cast<std::size_t>(level) < level_push_counts.size()) {
    while (level_push_counts.size() > static_cast<std::size_t>(level)) {
      // Both solvers drop the same constraint at each step. Its theory equality is forgotten only
      // if the pair has left teq_constraints; otherwise the entry is still needed to explain the
      // constraint when it is pushed again.
      for (; level_pushes > 0; --level_pushes) {
        const int k = la_solver->pop_constraint();
        if (laz_solver != nullptr) laz_solver->pop_constraint(k);
        auto t = teq_by_constraint.find(k);
        if (t != teq_by_constraint.end() &&
            teq_constraints.find(TermPair(t->second->lhs, t->second->rhs)) == teq_constraints.end())
          teq_by_constraint.erase(k);
        if (!teq_constraints.empty() &&
            teq_atom_constraints.find(k) != teq_atom_constraints.end()) {
          const TheoryLit l = term_mapper.constraint_to_lit(k);
          if (!l.is_null()) set_pair_active(l.atom());
        }
      }
      // The level below becomes the current one, and its saved count says how many pushes now
      // belong to it.
      level_pushes = level_push_counts.back();
      level_push_counts.pop_back();
    }
    // Equalities still waiting are dropped, not pushed: they belonged to a level that is gone.
    // Their pairs become active again.
    while (!pending_teq_pushes.empty()) {
      const int k = pending_teq_pushes.back();
      pending_teq_pushes.pop_back();
      activate_theory_eq(k);
    }
  }
  // Entries are removed until enough marks are gone, so what was delayed at the surviving levels
  // stays queued.
  while (static_cast<std::size_t>(level) < num_delayed_levels && !delayed_alien_pushes.empty()) {
    const int k = delayed_alien_pushes.back();
    delayed_alien_pushes.pop_back();
    if (k < 0) {
      --num_delayed_levels;
    } else if (!teq_constraints.empty() &&
               teq_atom_constraints.find(k) != teq_atom_constraints.end()) {
      const TheoryLit l = term_mapper.constraint_to_lit(k);
      if (!l.is_null()) set_pair_active(l.atom());
    }
  }
  if (false_teq != nullptr) {
    false_teq->destroy();
    false_teq = nullptr;
  }
}

void LaSolverInterface::push_backtrack_point() {
  // The temporary pushes must not become part of the state the solver is initialised from.
  pop_temporary_pushes();
  la_solver->initialize();
}

void LaSolverInterface::activate_theory_eq(int c) {
  if (teq_constraints.empty() || teq_atom_constraints.find(c) == teq_atom_constraints.end()) return;
  const TheoryLit l = term_mapper.constraint_to_lit(c);
  if (!l.is_null()) set_pair_active(l.atom());
}

// ---------------------------------------------------------------------------
// Assumptions

bool LaSolverInterface::assume(TheoryLit lit) {
  pop_temporary_pushes();
  const Term_* atom = lit.atom();
  // Bit 0 of eq_status says that a split lemma stands in for the disequality, so the negated atom
  // is not pushed; bit 1 says that the split has yet to be queued. Clearing bit 1 after queueing
  // keeps a second assumption from queueing it again.
  if (!eq_status.empty() && lit.negated()) {
    auto st = eq_status.find(atom);
    if (st != eq_status.end() && (st->second & 1) != 0) {
      if (verbose(4)) log(4, "LA") << "ignoring: " << lit_text(lit) << endlog;
      if (!euf_fragment && (st->second & 2) != 0 && !only_positive(atom)) {
        queue_split(atom);
        st->second &= ~std::uintptr_t(2);
      }
      return true;
    }
  }
  bool delayed = false;
  if (config->delay_alien && term_manager->is_equality(atom->get_symbol())) {
    const Term_* a = atom->get_child(0);
    const Term_* b = atom->get_child(1);
    const bool da = is_alien(a), db = is_alien(b);
    const auto plain = [&](const Term_* t) {
      return term_manager->is_constant(t->get_symbol()) ||
             term_manager->is_term_ite(t->get_symbol());
    };
    // With delay_alien, equalities between two alien terms, or between an alien term and a
    // constant or if-then-else, wait for the final check. So f(x) = f(y) and f(x) = c wait, while
    // f(x) = y + 1 is pushed at once.
    delayed = (da && db) || (da && plain(b)) || (db && plain(a));
  }
  const int c = term_mapper.lit_to_constraint(lit);
  if (!teq_constraints.empty() && teq_atom_constraints.find(c) != teq_atom_constraints.end()) {
    const TheoryEq key(atom->get_child(0), atom->get_child(1));
    auto it = teq_constraints.find(TermPair(key.lhs, key.rhs));
    // The atom now brings this constraint itself, so the pair is made inactive and a theory
    // equality for it will not push the constraint a second time.
    if (it != teq_constraints.end()) it->second &= ~std::uintptr_t(1);
  }
  if (!delayed) {
    if (euf_fragment) {
      euf_deferred_pushes.push_back(c);
      return true;
    }
    return push_constraint(c);
  }
  (euf_fragment ? euf_deferred_pushes : delayed_alien_pushes).push_back(c);
  return true;
}

// Returns false only when a contradiction is already known here or arises from the push; an
// equality that is irrelevant to arithmetic is accepted and ignored. A pair seen before is queued
// again under its old constraint, while a new pair is mapped first.
bool LaSolverInterface::assume(TheoryEq* eq) {
  pop_temporary_pushes();
  if (!has_alien_vars) return true;
  if (la_solver->inconsistent) return false;
  std::deque<int>& target = euf_fragment          ? euf_deferred_pushes
                            : config->delay_alien ? delayed_alien_pushes
                                                  : pending_teq_pushes;
  auto known = teq_constraints.find(TermPair(eq->lhs, eq->rhs));
  if (known != teq_constraints.end()) {
    // For constraint 7 the stored value is 15 while active: 15 / 2 gives 7 and bit 0 is set. While
    // the atom itself is assumed the value is 14, and nothing is queued.
    if ((known->second & 1) != 0) target.push_back(static_cast<int>(known->second / 2));
    return true;
  }
  if (!is_arithmetic(eq->lhs)) return true;
  const Term_* e = term_manager->make_equal(eq->lhs, eq->rhs);
  if (e == term_manager->get_true_term()) return true;
  if (e == term_manager->get_false_term()) {
    if (false_teq != nullptr) false_teq->destroy();
    // The sender's object may not outlive this call, so a clone is kept for get_conflict to
    // explain; until it is cleared, check fails at once.
    false_teq = eq->clone();
    return false;
  }
  if (verbose(4)) log(4, "LA") << "assume theory eq: " << e->to_str() << endlog;
  ensure_laz_solver();
  la::LinearTerm lt;
  const int k = term_mapper.map_teq(eq, &lt);
  TheoryEq* copy = eq->clone();
  // The stored clone, not the sender's eq, backs both maps. The slot owns it, so a clone left
  // there from an earlier use of the same constraint is destroyed before it is replaced.
  teq_constraints[TermPair(copy->lhs, copy->rhs)] = 2 * static_cast<std::uintptr_t>(k) + 1;
  const TheoryEq*& slot = teq_by_constraint[k];
  if (slot != nullptr) const_cast<TheoryEq*>(slot)->destroy();
  slot = copy;
  // Both solvers must know the linear form of k before it is pushed, now or later from a queue.
  constraint_mapper.tell_constraint(la_solver, k, lt);
  set_interface_flag(k, true);
  if (laz_solver != nullptr) laz_solver->set_linear_term(k, lt);
  if (euf_fragment || config->delay_alien) {
    target.push_back(k);
    return true;
  }
  return push_constraint(k);
}

// ---------------------------------------------------------------------------
// Checks

void LaSolverInterface::pop_temporary_pushes() {
  for (; temporary_pushes > 0; --temporary_pushes) {
    const int k = la_solver->pop_constraint();
    if (laz_solver != nullptr) laz_solver->pop_constraint(k);
  }
}

// Runs in stages: queued equalities, the rational check, the delayed equalities if the check is
// final, and then the integer layer on a rational model. An approximate check may return true with
// the integers undecided; a final one activates postponed splits or leaves a branching clause to
// be fetched as a lemma.
bool LaSolverInterface::check(bool approx) {
  pop_temporary_pushes();
  if (false_teq != nullptr) return false;
  bool pushed = !pending_teq_pushes.empty();
  bool ok = true;
  while (ok && !pending_teq_pushes.empty()) {
    const int k = pending_teq_pushes.front();
    pending_teq_pushes.pop_front();
    ok = push_constraint(k);
  }
  ok = ok && la_solver->check(approx);
  bool result = ok;
  // The delayed equalities pushed for this check stay while the check
  // holds, so that the model built after it keeps them; the next change
  // of the assignment takes them off first.
  struct PopOnExit {
    LaSolverInterface* s;
    bool keep = false;
    ~PopOnExit() {
      if (!keep) s->pop_temporary_pushes();
    }
  } pop_on_exit{this};
  if (!approx && ok) {
    for (int k : delayed_alien_pushes) {
      if (k < 0) continue;
      if (verbose(4)) {
        const TheoryLit l = term_mapper.constraint_to_lit(k);
        if (!l.is_null()) log(4, "LA") << "assume: " << lit_text(l) << endlog;
      }
      // Counted before the push, so that a push that fails is popped as well. The solver is called
      // directly to keep level_pushes unchanged.
      ++temporary_pushes;
      pushed = true;
      ok = la_solver->push_constraint(k);
      if (laz_solver != nullptr) laz_solver->notify_pushed_constraint(k);
      if (!ok) break;
    }
    result = ok && la_solver->check(approx);
  }
  if (verbose(4)) log(4, "LA") << "check(" << approx << "): " << result << endlog;
  // Has to be set before has_lemmas is called below, which reads it. It is set again once the
  // integer layer has had its say.
  last_check_sat = result;
  ensure_laz_solver();
  bool run_splits = true;
  if (laz_solver != nullptr) {
    if (!result) {
      ++num_rational_conflicts;
    } else if (!has_lemmas()) {
      // During an approximate check the integer layer runs only while its failures outnumber the
      // rational conflicts. With 5 failures, 2 conflicts and 6 runs, d is 3, which lies between 0
      // and 6, so it runs; with 2 failures and 2 conflicts, d is 0 and it is skipped. A final
      // check ignores this measure.
      const auto d = static_cast<std::int32_t>(num_int_failures - num_rational_conflicts);
      const bool go = !approx || (d > 0 && static_cast<std::size_t>(d) < num_int_runs);
      if (!go) {
        run_splits = false;
      } else if (laz_solver->model_is_integral()) {
        if (!approx && wants_postponed_splits()) activate_postponed_splits();
        run_splits = false;
      } else {
        laz_solver->check_branch_limit();
        // From 10000 variables on, the equality reasoning is passed over and branching is tried
        // directly.
        bool branch = constraint_mapper.get_all_vars().size() >= 10000;
        if (!branch) {
          // The base is the number of constraints pushed at level 0: the first saved count, or the
          // running one if no level has been opened.
          laz_solver->set_base_constraints(static_cast<std::size_t>(
              level_push_counts.empty() ? level_pushes : level_push_counts.front()));
          if (!laz_solver->check_equalities() || !laz_solver->check_mixed_equalities()) {
            ++num_int_failures;
            ++num_int_runs;
            result = false;
          } else {
            // The result 1 means a conflict and 0 means that nothing is left to branch on; any
            // other value leaves the question to branch and bound.
            const int r = laz_solver->check_substitute_equalities(lemma_atoms, !approx);
            if (r == 1) {
              ++num_int_failures;
              ++num_int_runs;
              result = false;
            } else if (r == 0) {
              if (!approx && wants_postponed_splits()) activate_postponed_splits();
              run_splits = false;
            } else {
              branch = true;
            }
          }
        }
        if (branch) {
          // An approximate check does not branch; it counts the run and lets the rational answer
          // stand.
          if (approx) {
            ++num_int_runs;
          } else if (laz_solver->branch_and_bound(lemma_atoms, classifier)) {
            ++num_int_runs;
          } else {
            ++num_int_failures;
            ++num_int_runs;
            result = false;
          }
        }
      }
      last_check_sat = result;
    }
  }
  if (run_splits) {
    // New constraints may have changed the model, so rows recorded against the old one no longer
    // apply.
    if (pushed && !approx) model_disequalities.clear();
    if (!approx && result && wants_postponed_splits()) activate_postponed_splits();
  }
  pop_on_exit.keep = result;
  return result;
}

// A final check that holds activates the splits postponed at telling: an
// integer equality told only as its two rational constraints leaves its
// disequality to the rational solver, which may satisfy it at a value no
// integer takes. With interface terms the deferred splits go first.
bool LaSolverInterface::wants_postponed_splits() const {
  return !interface_terms.empty() || !postponed_splits.empty();
}

// Handles told equalities with status 3 first and turns them into status 1 as they are queued. If
// that queued anything, the postponed list waits for a later check, since the new lemmas will
// change the assignment anyway.
void LaSolverInterface::activate_postponed_splits() {
  bool queued = false;
  if (!interface_terms.empty())
    for (const auto& [atom, next_var] : told_atoms) {
      auto it = eq_status.find(atom);
      if (it == eq_status.end() || it->second != 3 || only_positive(atom)) continue;
      queue_split(atom);
      it->second = 1;
      queued = true;
    }
  if (queued || !has_int_atoms || !config->laz_enabled) return;
  std::vector<const Term_*> kept;
  for (const Term_* atom : postponed_splits) {
    if (!config->interpolation_laz_split_mixed_eq && classifier != nullptr &&
        classifier->term_is_mixed(atom)) {
      // Not split, its disequality is left to the rational solver: a model
      // that gives its sides one value satisfies no integer assignment the
      // search knows of, and sat would be no answer.
      if (model_breaks_disequality(atom))
        throw laz::Solver::limit_reached(
            "unknown (an integer disequality no interpolation group covers is not split)");
      kept.push_back(atom);
      continue;
    }
    // Queued now: the check that holds hands the split out as a lemma
    // before the search may answer sat.
    if (only_positive(atom)) {
      eq_status[atom] = 3;
      continue;
    }
    eq_status[atom] = 1;
    queue_split(atom);
  }
  postponed_splits.swap(kept);
}

// Only a disequality the rational solver currently holds can be broken. An unknown value counts as
// broken, so the caller gives up rather than accept the model. For a bound of 3, the value 3 plus
// an infinitesimal is broken and 7/2 is not.
bool LaSolverInterface::model_breaks_disequality(const Term_* atom) {
  const int g = term_mapper.lit_to_constraint(TheoryLit(atom, true));
  if (g == 0) return false;
  const std::vector<int>& diseqs = la_solver->disequalities;
  if (std::find(diseqs.begin(), diseqs.end(), g) == diseqs.end()) return false;
  const la::RangeConstraint& r = la_solver->constraint(g);
  la::DNumber v;
  const bool known = laz_solver != nullptr ? laz_solver->get_abstract_model_value(r.var, &v)
                                           : la_solver->get_abstract_value(r.var, &v);
  // A value apart from the bound by an infinitesimal only is no integer one.
  return !known || (!v.is_infinite() && v.rational() == r.bound.rational());
}

// ---------------------------------------------------------------------------
// Conflicts and explanations

bool LaSolverInterface::ids_to_literals(const std::vector<int>& ids, std::vector<TheoryLit>& out,
                                        proof::Proof** proof, long limit) {
  proof::TheoryCombinationChain* chain = nullptr;
  std::vector<TheoryLit> scratch;
  for (int k : ids) {
    auto t = teq_by_constraint.find(k);
    if (t == teq_by_constraint.end()) {
      const TheoryLit l = term_mapper.constraint_to_lit(k);
      if (l.is_null()) throw error("no literal for constraint " + std::to_string(k));
      out.push_back(l);
    } else {
      scratch.clear();
      dpll::proof::TheoryProof* tp = nullptr;
      // The copies are this solver's own: explaining may update them.
      auto* eq = const_cast<TheoryEq*>(t->second);
      if (!eq->explain(scratch, proof != nullptr ? &tp : nullptr))
        throw error("can't explain " + t->second->to_str());
      out.insert(out.end(), scratch.begin(), scratch.end());
      if (proof != nullptr) {
        // The chain is made only when the first theory equality turns up. It wraps the proof
        // passed in and takes over that reference, so the caller's pointer is replaced by the
        // chain.
        if (chain == nullptr) {
          chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(this, *proof));
          *proof = chain;
        }
        chain->add_to_chain(t->second->clone(), tp);
      }
    }
    if (limit >= 0 && static_cast<long>(out.size()) > limit) return false;
  }
  return true;
}

// A contradictory theory equality is reported first and used up by the call. Otherwise the integer
// layer is asked before the rational solver, whose conflict is the fallback. The proof ends up in
// last_proof for get_conflict_proof.
void LaSolverInterface::get_conflict(std::vector<TheoryLit>& out) {
  set_last_proof(nullptr);
  out.clear();
  if (false_teq != nullptr) {
    dpll::proof::TheoryProof* tp = nullptr;
    false_teq->explain(out, proofs() ? &tp : nullptr);
    last_proof = tp;
    false_teq->destroy();
    false_teq = nullptr;
    return;
  }
  std::vector<int> ids;
  const char* tag = "Q";
  if (laz_solver != nullptr && laz_solver->get_conflict(&ids)) {
    tag = "Z";
    if (proofs()) last_proof = laz_solver->get_conflict_proof();
  } else {
    ids = la_solver->conflict;
    if (proofs()) last_proof = la_solver->get_conflict_proof();
  }
  out.reserve(ids.size());
  ids_to_literals(ids, out, proofs() ? &last_proof : nullptr, -1);
  if (verbose(4)) log(4, "LA") << "get_conflict(" << tag << "): " << lits_text(out) << endlog;
}

proof::Proof* LaSolverInterface::get_conflict_proof() {
  // The caller gets a reference of its own, while last_proof keeps the one it has.
  if (last_proof != nullptr) ++last_proof->refcount;
  return last_proof;
}

// Moves the cursor num_reported_implications past each record, also past those without a literal,
// and returns a null literal at the end. The constraint is remembered in last_implied so that
// get_explanation knows its cached reasons may be out of date.
TheoryLit LaSolverInterface::get_next_implied() {
  for (;;) {
    if (la_solver->num_reported_implications >= la_solver->num_implications) {
      last_implied = 0;
      return TheoryLit();
    }
    const int k = la_solver->implications[la_solver->num_reported_implications++].implied;
    last_implied = k;
    const TheoryLit l = term_mapper.constraint_to_lit(k);
    if (k == 0 || l.is_null()) continue;
    if (verbose(4)) log(4, "LA") << "get_next_implied: " << lit_text(l) << endlog;
    return l;
  }
}

void LaSolverInterface::fetch_implication_reasons(Explanation& entry, int k) {
  const std::size_t n = la_solver->num_implications;
  // The implication reported last sits just below the cursor, so the search starts there and wraps
  // around. With 5 reported and 8 in all it tries 4 to 7 and then 0 to 3.
  const std::size_t from =
      la_solver->num_reported_implications > 0 ? la_solver->num_reported_implications - 1 : 0;
  const auto take = [&](std::size_t i) {
    if (la_solver->implications[i].implied != k) return false;
    entry.reasons = la_solver->implications[i].reasons;
    return true;
  };
  for (std::size_t i = from; i < n; ++i)
    if (take(i)) return;
  for (std::size_t i = 0; i < from && i < n; ++i)
    if (take(i)) return;
  throw error("no implication record for constraint " + std::to_string(k));
}

bool LaSolverInterface::get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out) {
  const int k = term_mapper.lit_to_constraint(lit);
  auto found = explanations.find(k);
  // The constraint just reported may have been implied before for other reasons, so its entry is
  // fetched afresh even if one exists.
  if (k == last_implied || found == explanations.end()) {
    Explanation& fresh = explanations[k];
    fetch_implication_reasons(fresh, k);
    if (proofs()) {
      proof::release(fresh.proof);
      fresh.proof = la_solver->get_implication_proof(k);
    }
  }
  Explanation& entry = explanations.find(k)->second;
  const long limit = force ? -1 : static_cast<long>(config->lazy_expl_threshold);
  // Without force a long explanation is refused early. The same limit is passed on to
  // ids_to_literals, because one theory equality among the reasons may expand into several
  // literals.
  if (!force && entry.reasons.size() > config->lazy_expl_threshold) return false;
  out.clear();
  out.reserve(entry.reasons.size());
  set_last_proof(nullptr);
  proof::Proof* p = entry.proof;
  // Building a chain consumes a reference, and the entry must keep its own until the chain has
  // replaced the proof.
  if (p != nullptr) ++p->refcount;
  const bool done = ids_to_literals(entry.reasons, out, proofs() ? &p : nullptr, limit);
  if (done && p != entry.proof) {
    // The chain took over the extra reference; it becomes the entry's proof.
    proof::release(entry.proof);
    entry.proof = p;
  } else {
    // Gives back the extra reference when no chain was needed, and drops a partly built chain when
    // the limit stopped the work.
    proof::release(p);
  }
  return done;
}

// Reads only the cache, so get_explanation has to run first; without an entry the result is null.
// A proof that is returned carries an extra reference for the caller.
proof::Proof* LaSolverInterface::get_implied_proof(TheoryLit lit) {
  auto it = explanations.find(term_mapper.lit_to_constraint(lit));
  if (it == explanations.end()) return nullptr;
  proof::Proof* p = it->second.proof;
  if (p != nullptr) ++p->refcount;
  return p;
}

// ---------------------------------------------------------------------------
// Lemmas

bool LaSolverInterface::has_lemmas() {
  if (last_check_sat && (!split_queue.empty() || !trivial_lits.empty())) return true;
  if (laz_solver == nullptr) return false;
  if (!bb_clause.empty()) return true;
  bool extended = false;
  return laz_solver->get_branch_and_bound_clause(&bb_clause, &extended);
}

// Must be called only after has_lemmas returned true, since the last case takes from split_queue
// without testing that it is non-empty. Literals are appended to out.
TheoryLemmaInfo LaSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  set_last_proof(nullptr);
  if (!bb_clause.empty()) {
    for (const Term_* t : bb_clause)
      out.push_back(term_manager->get_tag(t->get_symbol()) == SymbolTag::NOT
                        ? TheoryLit(t->get_child(0), true)
                        : TheoryLit(t, false));
    // out may have held literals before the call, so the clause is indexed back from the end: with
    // 2 old literals and a clause of 3, n is 5 and the clause starts at index 2.
    const std::size_t n = out.size();
    if (proofs())
      last_proof =
          new laz::LaZBBLemma(out[n - bb_clause.size()],
                              bb_clause.size() > 1 ? out[n - bb_clause.size() + 1] : TheoryLit(),
                              bb_clause.size() > 2 ? out[n - bb_clause.size() + 2] : TheoryLit());
    TheoryLemmaInfo info{const_cast<Term_*>(bb_clause.front()), 11,
                         bb_clause.size() == 3 ? out[n - 3].atom() : nullptr};
    bb_clause.clear();
    return info;
  }
  if (!trivial_lits.empty()) {
    const TheoryLit l = trivial_lits.back();
    trivial_lits.pop_back();
    out.push_back(l);
    if (proofs()) {
      auto* u = new la::LaUnitLemma();
      u->literal = l;
      last_proof = u;
    }
    return TheoryLemmaInfo{const_cast<Term_*>(l.atom()), 0, nullptr};
  }
  const Term_* e = split_queue.back();
  split_queue.pop_back();
  // The member set must match the queue, so that the equality can be queued again later.
  split_queue_members.erase(e);
  ++num_eq_splits;
  const Term_* a = e->get_child(0);
  const Term_* b = e->get_child(1);
  const bool simplifying = term_manager->get_simplification();
  // With simplification on, the two order atoms might come back rewritten; the lemma needs them as
  // plain comparisons. The former setting is restored right after.
  term_manager->set_simplification(false);
  const Term_* l1 = term_manager->make_leq(a, b);
  const Term_* l2 = term_manager->make_leq(b, a);
  term_manager->set_simplification(simplifying);
  for (const Term_* l : {l1, l2})
    if (!term_mapper.is_mapped(l)) {
      lemma_atoms.insert(TheoryLit(l, false));
      // The status of a new order atom is the address of its equality. An aligned address has bit
      // 0 clear, so the atom is not taken for a split equality in assume or retract_lemma.
      eq_status[l] = reinterpret_cast<std::uintptr_t>(e);
    }
  // The clause reads: a = b, or not a <= b, or not b <= a. If the equality is false, one strict
  // order must hold: for x = 3 with x = 5, it is not x <= 3 that becomes true.
  out.push_back(TheoryLit(e, false));
  out.push_back(TheoryLit(l1, true));
  out.push_back(TheoryLit(l2, true));
  if (proofs()) {
    auto* s = new la::LaEqSplitLemma();
    s->equality = e;
    s->first = l1;
    s->second = l2;
    last_proof = s;
  }
  return TheoryLemmaInfo{const_cast<Term_*>(e), 15, e};
}

// Hands the reference itself to the caller, so a second call returns null, unlike
// get_conflict_proof.
proof::Proof* LaSolverInterface::get_lemma_proof(void*) {
  return std::exchange(last_proof, nullptr);
}

void LaSolverInterface::retract_lemma(void* handle) {
  // Only a split equality that is still told goes back to the queue: the
  // handles of the other lemmas are atoms too, and an atom may be gone.
  const auto* t = static_cast<const Term_*>(handle);
  // The handle is used only as a lookup key until it is found in eq_status; its symbol is read
  // after that.
  auto st = eq_status.find(t);
  if (st != eq_status.end() && (st->second & 1) != 0 && term_manager->is_equality(t->get_symbol()))
    queue_split(t);
}

} // namespace qrx
