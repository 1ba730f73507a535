// Theory reasoning in the search: trail literals are handed to the theory
// manager, whose conflicts become learnt clauses, whose implied literals are
// enqueued with reasons built at once or when analysis needs them, and
// whose lemmas enter the clause database with the backjumps they force.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/GhostFilter.h"
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/dpll/Proof.h"
#include "qrx/dpll/TheoryInterface.h"

#include <algorithm>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;

void DpllSolver::check_theory(bool approx) {
  if (theory_manager_ == nullptr) return;
  const std::size_t n = trail_.size();
  for (std::size_t i = theory_head_; i < n; ++i) {
    const Lit lit = trail_[i];
    if (theory_manager_->is_theory_var(dpll::var(lit))) theory_manager_->do_assume(lit, true);
  }
  theory_head_ = n;
  if (approx)
    theory_manager_->check_approx();
  else
    theory_manager_->check_complete();
}

// Adds the literal of the innermost backtrack point below the clause's
// highest variable (negated for a lemma, whose literals are already in
// clause form), then orders the literals for watching.
void DpllSolver::make_theory_clause(std::vector<Lit>& lits, bool negate_btpoint) const {
  if (!btpoint_lits_.empty() && !lits.empty()) {
    int m = -1;
    for (Lit l : lits)
      m = std::max(m, dpll::var(l));
    for (std::size_t i = btpoint_lits_.size(); i-- > 0;) {
      const Lit b = btpoint_lits_[i];
      if (b == lit_Undef) break;
      if (dpll::var(b) < m) {
        lits.push_back(negate_btpoint ? b ^ 1 : b);
        break;
      }
    }
  }
  order_literals_for_watching(lits.data(), lits.size());
}

// Negates lits[from..], dropping a literal equal to its predecessor.
static void negate_tail(std::vector<Lit>& lits, std::size_t from) {
  std::size_t j = from;
  for (std::size_t i = from; i < lits.size(); ++i) {
    if (j > 0 && (lits[i] ^ 1) == lits[j - 1]) continue;
    lits[j++] = lits[i] ^ 1;
  }
  lits.resize(j);
}

DpllSolver::Clause* DpllSolver::get_theory_conflict() {
  theory_buf_.clear();
  theory_manager_->get_conflict(theory_buf_);
  make_theory_clause(theory_buf_, false);
  negate_tail(theory_buf_, 0);
  Clause* c = new_clause(theory_buf_, true, true);
  c->set_lbd(count_lbd(theory_buf_));
  if (c->size() >= 2) {
    c->add_ref();
    learnts_.push_back(c);
    attach_clause(*c);
    clause_bump(*c);
  } else if (proof_logging_) {
    c->add_ref();
    learnt_units_.push_back(c);
  }
  if (config_->store_tlemmas) {
    c->add_ref();
    stored_tlemmas_.push_back(c);
  }
  if (proof_logging_) store_lemma_proof(c, theory_manager_->get_conflict_proof());
  ++stat_theory_conflicts_;
  return c;
}

DpllSolver::Clause* DpllSolver::get_theory_reason(Lit implied, bool needed) {
  theory_buf_.clear();
  if (!theory_manager_->get_explanation(implied, needed, theory_buf_)) return nullptr;
  theory_buf_.push_back(implied);
  // The implied literal is unassigned now or, during analysis, the latest
  // of them on the trail: ordering puts it first.
  make_theory_clause(theory_buf_, false);
  negate_tail(theory_buf_, 1);
  Clause* c = new_clause(theory_buf_, true, true);
  const int v = dpll::var(implied);
  if (is_undef(implied)) level_[v] = decision_level();
  c->set_lbd(count_lbd(theory_buf_));
  if (c->size() >= 2) {
    learnts_.push_back(c);
    attach_clause(*c);
    clause_bump(*c);
  } else {
    // A literal the theory implies outright: its reason has nothing to
    // watch, so it is kept apart from the watched clauses.
    theory_unit_reasons_.push_back(c);
  }
  if (config_->store_tlemmas) {
    c->add_ref();
    stored_tlemmas_.push_back(c);
  }
  if (proof_logging_) store_lemma_proof(c, theory_manager_->get_implied_proof(implied));
  return c;
}

void DpllSolver::store_lemma_proof(Clause* c, dpll::proof::TheoryProof* p) {
  c->add_ref();
  store_proof(c, new dpll::proof::TheoryLemma(c, p));
}

DpllSolver::Clause* DpllSolver::explain_lazy(int v) {
  const Lit p = dpll::mk_lit(v, assigns_[v] == l_False);
  Clause* c = get_theory_reason(p, true);
  if (c == nullptr) throw Exception("a theory gave no explanation of an implied literal");
  reason_[v] = c;
  return c;
}

bool DpllSolver::enqueue_theory_implications() {
  if (theory_manager_ == nullptr || decision_level() < base_level()) return false;
  Lit lit = theory_manager_->get_next_implied();
  if (lit == lit_Undef) return false;
  while (lit != lit_Undef) {
    Clause* reason = get_theory_reason(lit, false);
    unchecked_enqueue(lit, reason != nullptr ? reason : lazy_reason_);
    ++stat_theory_propagations_;
    lit = theory_manager_->get_next_implied();
  }
  return true;
}

bool DpllSolver::pending_theory_lemmas() {
  if (theory_manager_ != nullptr && theory_manager_->has_lemmas()) return true;
  return allsat_running_ && allsat_hook_ != nullptr && allsat_hook_->has_new_clauses();
}

unsigned DpllSolver::next_theory_lemma(std::vector<Lit>& out, bool* tell_ghost, bool* permanent) {
  if (theory_manager_ != nullptr && theory_manager_->has_lemmas())
    return theory_manager_->get_lemma(out, tell_ghost, permanent);
  // A clause handed over by the all-SAT hook.
  allsat_cube_.clear();
  allsat_hook_->get_new_clause(allsat_cube_);
  out.clear();
  for (TheoryLit l : allsat_cube_) {
    int v = -1;
    make_proxy(l.atom(), &v);
    out.push_back(dpll::mk_lit(v, l.negated()));
  }
  *tell_ghost = true;
  *permanent = false;
  return 0;
}

int DpllSolver::add_theory_lemmas() {
  if ((theory_manager_ == nullptr && allsat_hook_ == nullptr) || decision_level() < base_level())
    return 2;
  int result = 2;
  int backjump_level = -1;
  std::vector<Clause*> conflicts;
  bool top_conflict = false;
  while (pending_theory_lemmas()) {
    theory_buf_.clear();
    bool tell_ghost = false, permanent = false;
    const unsigned id = next_theory_lemma(theory_buf_, &tell_ghost, &permanent);
    // A repeated literal would be watched twice.
    std::sort(theory_buf_.begin(), theory_buf_.end());
    theory_buf_.erase(std::unique(theory_buf_.begin(), theory_buf_.end()), theory_buf_.end());
    const bool ghost = tell_ghost && ghost_filter_ != nullptr;
    if (ghost && !btpoint_lits_.empty() && !theory_buf_.empty()) {
      // Told to the ghost filter: the lemma goes with the innermost point.
      theory_buf_.push_back(btpoint_lits_.back() ^ 1);
      order_literals_for_watching(theory_buf_.data(), theory_buf_.size());
    } else {
      make_theory_clause(theory_buf_, true);
    }
    const std::vector<Lit>& lits = theory_buf_;
    // The search never assigns an eliminated variable, and learnt clauses
    // over one are dropped: a lemma's eliminated variables are restored
    // (at the base level, below) and kept from elimination, so that the
    // theory that handed out the lemma sees it take effect.
    if (preprocessor_ != nullptr)
      for (Lit l : lits)
        if (preprocessor_->has_been_eliminated(dpll::var(l)))
          preprocessor_->request_restore(dpll::var(l));
    Clause* c = new_clause(lits, !permanent, true);
    if (id != 0) theory_lemma_ids_[c->id()] = id;
    if (log_on(3)) log(3) << "adding theory lemma: " << *c << endlog;
    if (proof_logging_) {
      if (id != 0) {
        store_lemma_proof(c, theory_manager_->get_lemma_proof(id));
      } else {
        c->add_ref();
        store_proof(c, new proof::AllSatNewClause(c));
      }
    }
    for (std::size_t i = lits.size(); i-- > 0;)
      if (is_true(lits[i]) || (ghost_filter_ != nullptr && is_false(lits[i]) &&
                               ghost_filter_->is_ghost(lits[i] ^ 1, true))) {
        const int lv = level_[dpll::var(lits[i])];
        if (!(backjump_level >= 0 && backjump_level < lv)) backjump_level = std::max(lv - 1, 0);
        break;
      }
    // A unit lemma is asserted at level 0 and kept with the problem
    // clauses, which are the ones that hold unattached units.
    (permanent || lits.size() < 2 ? clauses_ : learnts_).push_back(c);
    if (ghost) {
      ghost_filter_->tell_clause(c);
      restore_ghost_skipped();
    }
    if (preprocessor_ != nullptr && (permanent || lits.size() < 2)) preprocessor_->tell_clause(c);
    if (config_->store_tlemmas) {
      c->add_ref();
      stored_tlemmas_.push_back(c);
    }
    result = 0;
    if (lits.empty()) {
      // Valid in the theory and empty: unsatisfiable whatever is assumed.
      cancel_until(0);
      build_toplevel_conflict_proof(c);
      unsat_level_ = 0;
      result = 1;
      top_conflict = true;
      break;
    }
    if (lits.size() == 1) {
      if (log_on(3)) log(3) << "unit lemma, backtracking to level zero" << endlog;
      pending_clauses_.push_back(c);
      continue;
    }
    attach_clause(*c);
    const bool rest_false =
        std::all_of(lits.begin() + 1, lits.end(), [&](Lit l) { return is_false(l); });
    if (is_undef(lits[0]) && !is_undef(lits[1])) {
      if (rest_false) {
        if (log_on(3)) log(3) << "unit lemma, adding to pending" << endlog;
        pending_clauses_.push_back(c);
      }
    } else if (is_false(lits[0]) && rest_false) {
      if (log_on(3)) log(3) << "conflict lemma!" << endlog;
      conflicts.push_back(c);
      if (level_[dpll::var(lits[0])] == 0) {
        cancel_until(0);
        build_toplevel_conflict_proof(c);
        unsat_level_ = 0;
        result = 1;
        top_conflict = true;
        break;
      }
    }
  }
  if (!top_conflict && !conflicts.empty()) {
    Clause* c = conflicts[0];
    for (Clause* k : conflicts)
      if (trail_pos_[dpll::var((*k)[0])] < trail_pos_[dpll::var((*c)[0])]) c = k;
    const int l0 = level_[dpll::var((*c)[0])];
    const int l1 = level_[dpll::var((*c)[1])];
    if (l1 == l0) {
      if (l1 < 1 || l1 - 1 < base_level()) {
        analyze_final((*c)[0], final_conflict_);
        build_toplevel_conflict_proof(c);
        unsat_level_ = l1;
        return 1;
      }
      if (log_on(3)) log(3) << "backtracking to level " << l1 - 1 << endlog;
      cancel_until(static_cast<unsigned long>(l1 - 1));
    } else {
      if (log_on(3)) log(3) << "backtracking to level " << l1 << endlog;
      cancel_until(static_cast<unsigned long>(l1));
      unchecked_enqueue((*c)[0], c);
    }
    // The other conflicting lemmas lie at or above the backjump: their
    // watches move to their best literals, and one that is now unit or
    // still false waits for the search's next pass at the top.
    for (Clause* k : conflicts) {
      if (k == c) continue;
      detach_clause(*k);
      order_literals_for_watching(k->lits(), k->size());
      attach_clause(*k);
      if (!is_undef((*k)[1]) && !is_true((*k)[0])) pending_clauses_.push_back(k);
    }
  }
  if (backjump_level >= 0 && backjump_level < decision_level())
    cancel_until(static_cast<unsigned long>(backjump_level));
  if (preprocessor_ != nullptr && preprocessor_->first_reappeared() != -1 && result != 1) {
    if (!reeliminate_at_base_level()) {
      repropagate_after_preprocessing();
      result = 1;
    } else {
      // The reelimination backtracked (to level 0 for pending units): the
      // search takes its backtrack points and propagates again.
      result = 0;
    }
  }
  max_learnts_ = std::max(max_learnts_, learnt_limit());
  return result;
}

int DpllSolver::theory_step(bool approx, const char* conflict_text) {
  if (theory_manager_ != nullptr) {
    check_theory(approx);
    if (theory_manager_->conflict()) {
      Clause* confl = get_theory_conflict();
      if (log_on(3)) log(3) << conflict_text << *confl << endlog;
      return backjump_and_learn(confl) ? 0 : 1;
    }
  }
  const int r = add_theory_lemmas();
  if (r == 1) return 1;
  if (enqueue_theory_implications() || r == 0) return 0;
  return -1;
}

} // namespace qrx
