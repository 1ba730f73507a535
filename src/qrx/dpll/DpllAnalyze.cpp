// Conflict analysis: first-UIP learning with minimisation, LBD, activities,
// backjumping, and the final analysis of failed assumptions.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/infrastructure/ScopeExit.h"

#include <algorithm>

namespace qrx {

using dpll::Lit;
using dpll::lit_Hole;
using dpll::lit_Undef;

// Adds var_inc_ to the activity of v. Once a value passes 1e100, every activity and the increment
// are scaled by 1e-100, so 1e100 becomes 1 and the doubles cannot overflow. The common factor
// keeps the order of the activities, so the heap needs fixing only for v, and only while v is in
// it.
void DpllSolver::var_bump(int v) {
  activities_zero_ = false;
  if ((activity_[v] += var_inc_) > 1e100) {
    for (double& a : activity_)
      a *= 1e-100;
    var_inc_ *= 1e-100;
  }
  if (order_heap_.in_heap(v)) order_heap_.increased(v);
}

// Only for learnt clauses: in the others the same word holds the signature. The limit of 1e20
// stays well inside the range of a float, and the rescaling skips the null slots learnts_ may
// have.
void DpllSolver::clause_bump(Clause& c) {
  float a = c.activity() + static_cast<float>(cla_inc_);
  c.set_activity(a);
  if (a > 1e20f) {
    for (Clause* l : learnts_)
      if (l != nullptr) l->set_activity(l->activity() * 1e-20f);
    cla_inc_ *= 1e-20;
  }
}

// Counts the distinct decision levels among lits. A level counts as met when its mark equals the
// current stamp, so raising the stamp forgets all earlier marks without clearing the array. Levels
// 5, 5, 3 and 0 give 3; negative levels are skipped.
unsigned DpllSolver::count_lbd(const std::vector<Lit>& lits) {
  ++level_stamp_;
  unsigned count = 0;
  for (Lit l : lits) {
    int lv = level_[dpll::var(l)];
    if (lv < 0) continue;
    if (static_cast<std::size_t>(lv) >= level_marks_.size())
      level_marks_.resize(std::max(2 * level_marks_.size(), static_cast<std::size_t>(lv) + 1), 0);
    if (level_marks_[lv] != level_stamp_) {
      level_marks_[lv] = level_stamp_;
      ++count;
    }
  }
  return count;
}

// Resolves confl backwards along the trail until one literal of the current level is left, then
// shrinks the result. On return out_learnt[0] is the asserting literal, out_learnt[1] has the
// highest level of the rest, and out_btlevel is that level, or 0 for a unit. At least one literal
// of confl must be at the current level, or the walk down the trail has nothing to stop at.
void DpllSolver::analyze(Clause* confl, std::vector<Lit>& out_learnt, int& out_btlevel) {
  const bool drop_level0 = !proof_logging_ && !config_->store_tlemmas;
  const bool glucose_bump = config_->glucose_var_activity;
  out_learnt.push_back(lit_Hole);
  out_btlevel = 0;
  int path_c = 0;
  Lit p = lit_Undef;
  int index = static_cast<int>(trail_.size()) - 1;
  const int cur = decision_level();
  if (proof_logging_) {
    proof::Proof* f = get_proof_of(confl);
    if (f != nullptr) ++f->refcount;
    analyze_chain_ = new dpll::proof::BooleanResolutionChain(f);
  }
  do {
    // The loop below starts at 1 for a reason clause because position 0 holds the implied literal.
    // A binary clause may have it second, so it is swapped to the front first.
    if (p != lit_Undef && confl->size() == 2 && dpll::var((*confl)[0]) != dpll::var(p))
      std::swap((*confl)[0], (*confl)[1]);
    if (confl->learnt()) clause_bump(*confl);
    for (std::uint32_t j = (p == lit_Undef) ? 0 : 1; j < confl->size(); ++j) {
      Lit q = (*confl)[j];
      int v = dpll::var(q);
      if (seen_[v] || (drop_level0 && level_[v] < 1)) continue;
      var_bump(v);
      seen_[v] = 1;
      if (level_[v] < cur) {
        out_learnt.push_back(q);
        if (level_[v] > out_btlevel) out_btlevel = level_[v];
      } else {
        // path_c counts the marked literals of the current level not yet resolved away; literals
        // of lower levels go straight into the learnt clause.
        ++path_c;
        if (glucose_bump && reason_[v] != nullptr && reason_[v]->learnt())
          glucose_bump_vars_.push_back(q);
      }
    }
    while (!seen_[dpll::var(trail_[index--])]) {
    }
    p = trail_[index + 1];
    // With a single open literal left, p is the first UIP. At path_c 2, p is replaced by the rest
    // of its reason: if that adds no new literal of this level, the count drops to 1 and the next
    // marked literal ends the loop.
    if (path_c < 2) break;
    confl = reason_of(dpll::var(p));
    seen_[dpll::var(p)] = 0;
    --path_c;
    if (proof_logging_) add_chain_step(p, confl);
  } while (true);
  seen_[dpll::var(p)] = 0;
  out_learnt[0] = p ^ 1;

  // Minimisation.
  if (proof_logging_)
    analyze_toclear_.clear();
  else
    analyze_toclear_ = out_learnt;
  if (config_->learnt_clause_minimization) {
    unsigned abstract_levels = 0;
    // One bit per level modulo 32. Levels 3 and 35 share bit 3, so a set bit may mislead the
    // search into a longer walk, but a clear bit proves that the level is absent from the clause.
    for (std::size_t i = 1; i < out_learnt.size(); ++i)
      abstract_levels |= 1u << (level_[dpll::var(out_learnt[i])] & 31);
    std::size_t j = 1;
    for (std::size_t i = 1; i < out_learnt.size(); ++i)
      if (!lit_redundant(out_learnt[i], abstract_levels, true)) out_learnt[j++] = out_learnt[i];
    out_learnt.resize(j);
  } else {
    std::size_t j = 1;
    for (std::size_t i = 1; i < out_learnt.size(); ++i) {
      Clause* c = reason_[dpll::var(out_learnt[i])];
      bool keep = true;
      // Local test: a literal goes when all other literals of its reason are already marked, or
      // dropped at level 0. Decisions and literals with lazy_reason_ have no clause to look at
      // here and stay.
      if (c != nullptr && c != lazy_reason_) {
        if (c->size() == 2 && dpll::var((*c)[0]) != dpll::var(out_learnt[i]))
          std::swap((*c)[0], (*c)[1]);
        keep = false;
        for (std::uint32_t k = 1; k < c->size(); ++k) {
          int v = dpll::var((*c)[k]);
          if (!seen_[v] && !(drop_level0 && level_[v] < 1)) {
            keep = true;
            break;
          }
        }
      }
      if (keep)
        out_learnt[j++] = out_learnt[i];
      else if (proof_logging_)
        analyze_toclear_.push_back(out_learnt[i]);
    }
    out_learnt.resize(j);
  }
  if (proof_logging_) {
    // The removed literals are resolved away by their reasons, the latest
    // implied first.
    std::sort(analyze_toclear_.begin(), analyze_toclear_.end(),
              [&](Lit x, Lit y) { return trail_pos_[dpll::var(x)] > trail_pos_[dpll::var(y)]; });
    for (Lit q : analyze_toclear_) {
      Clause* r = reason_[dpll::var(q)];
      add_chain_step((*r)[0], r);
    }
    // The kept literals join only now: they need their marks cleared, but must not become steps of
    // the chain above.
    analyze_toclear_.insert(analyze_toclear_.end(), out_learnt.begin(), out_learnt.end());
  }

  // Shrinking by binary clauses of the asserting literal.
  if (config_->glucose_learnt_minimization && !proof_logging_ && out_learnt.size() <= 30 &&
      count_lbd(out_learnt) <= 6) {
    for (std::size_t i = 1; i < out_learnt.size(); ++i) {
      seen_[dpll::var(out_learnt[i])] = 3;
      analyze_toclear_.push_back(out_learnt[i]);
    }
    dpll::WatchList& ws = watches_[out_learnt[0] ^ 1];
    int removed = 0;
    for (std::size_t k = 0; k < ws.size(); ++k) {
      if (!ws[k].binary()) continue;
      Lit b = ws[k].blocker;
      // All learnt literals are false at this point, so a true b is the negation of one of them.
      // Resolving (u b) with (u ~b rest) leaves (u rest). Mark 4 keeps a second binary clause with
      // the same blocker from being counted twice.
      if (seen_[dpll::var(b)] == 3 && is_true(b)) {
        seen_[dpll::var(b)] = 4;
        ++removed;
      }
    }
    if (removed > 0) {
      std::size_t last = out_learnt.size() - 1;
      // Moves the literals marked 4 to the end and looks at position i again after each swap. With
      // a marked in (u a b c), the swap gives (u c b a) and the resize leaves (u c b).
      for (std::size_t i = 1; i < out_learnt.size() - removed; ++i) {
        if (seen_[dpll::var(out_learnt[i])] == 4) {
          std::swap(out_learnt[i], out_learnt[last]);
          --last;
          --i;
        }
      }
      out_learnt.resize(out_learnt.size() - removed);
    }
  }
  // Minimisation may have removed the literal that set out_btlevel, so it is computed afresh. For
  // levels 9, 2, 5, 4 the level-5 literal moves to position 1 and the backjump goes to 5, where
  // the two watched literals are the right ones.
  if (out_learnt.size() > 1) {
    std::size_t max_i = 1;
    for (std::size_t i = 2; i < out_learnt.size(); ++i)
      if (level_[dpll::var(out_learnt[i])] > level_[dpll::var(out_learnt[max_i])]) max_i = i;
    std::swap(out_learnt[1], out_learnt[max_i]);
    out_btlevel = level_[dpll::var(out_learnt[1])];
  } else {
    out_btlevel = 0;
  }

  for (Lit l : analyze_toclear_)
    seen_[dpll::var(l)] = 0;
}

// Tells whether p follows from other marked literals, by walking its reasons with an explicit
// stack. The walk fails at an unmarked literal that has no usable reason or whose level cannot be
// in the clause. Marks of a successful walk stay and shorten later ones.
bool DpllSolver::lit_redundant(Lit p, unsigned abstract_levels, bool allow_level0) {
  Clause* r = reason_[dpll::var(p)];
  if (r == nullptr || r == lazy_reason_) return false;
  if (!allow_level0 && level_[dpll::var(p)] == 0) return false;
  analyze_stack_.clear();
  analyze_stack_.push_back(p);
  const std::size_t top = analyze_toclear_.size();
  while (!analyze_stack_.empty()) {
    Lit q = analyze_stack_.back();
    analyze_stack_.pop_back();
    Clause* c = reason_[dpll::var(q)];
    if (c->size() == 2 && dpll::var((*c)[0]) != dpll::var(q)) std::swap((*c)[0], (*c)[1]);
    if (c->size() < 2) continue;
    for (std::uint32_t i = 1; i < c->size(); ++i) {
      Lit l = (*c)[i];
      int v = dpll::var(l);
      if (seen_[v] || (!proof_logging_ && level_[v] <= 0)) continue;
      if (reason_[v] != nullptr && reason_[v] != lazy_reason_ &&
          ((abstract_levels >> (level_[v] & 31)) & 1u)) {
        seen_[v] = 1;
        analyze_stack_.push_back(l);
        analyze_toclear_.push_back(l);
      } else {
        // Undoes only the marks of this walk; those below top belong to literals already shown
        // redundant or to the clause itself.
        for (std::size_t k = top; k < analyze_toclear_.size(); ++k)
          seen_[dpll::var(analyze_toclear_[k])] = 0;
        analyze_toclear_.resize(top);
        return false;
      }
    }
  }
  // With proofs on, analyze resolves away whatever is in this list, so p itself must be in it.
  // Without proofs it was copied there beforehand.
  if (proof_logging_) analyze_toclear_.push_back(p);
  return true;
}

// Resets the scratch state of an analysis left halfway. Marks set while resolving are not yet in
// analyze_toclear_, so the whole of seen_ is wiped.
void DpllSolver::abandon_analysis() {
  std::fill(seen_.begin(), seen_.end(), 0);
  analyze_toclear_.clear();
  analyze_stack_.clear();
  glucose_bump_vars_.clear();
  proof::release(analyze_chain_);
  analyze_chain_ = nullptr;
}

void DpllSolver::add_chain_step(Lit pivot, Clause* reason) {
  proof::Proof* q = get_proof_of(reason);
  if (q != nullptr) ++q->refcount;
  analyze_chain_->add_to_chain(pivot, q);
}

// Returns false when the conflict holds at level 0, with unsat_level_ set to 0, and true once a
// literal has been asserted and the search can go on.
bool DpllSolver::backjump_and_learn(Clause* confl, bool) {
  // The caller's reference to the conflict is released on the way out,
  // also when a theory's explanation raises during the analysis.
  ScopeExit release([confl] { Clause::release(confl); });
  if (confl->size() == 0) {
    ++stat_conflicts_;
    ++solve_conflicts_;
    build_toplevel_conflict_proof(confl);
    unsat_level_ = 0;
    return false;
  }
  // The conflict may lie below the current level. With its first two literals at levels 4 and 2
  // and the search at 7, it goes back to 4 first, so that analyze finds a literal of the current
  // level.
  int lvl = level_[dpll::var((*confl)[0])];
  if (confl->size() > 1) lvl = std::max(lvl, level_[dpll::var((*confl)[1])]);
  if (lvl < decision_level()) {
    cancel_until(static_cast<unsigned long>(lvl));
    // A conflict clause of two or more literals is attached: its watches
    // follow its first two literals.
    if (confl->size() >= 2 && !unattached_conflict_) {
      detach_clause(*confl);
      order_literals_for_watching(confl->lits(), confl->size());
      attach_clause(*confl);
    }
  }
  ++stat_conflicts_;
  ++solve_conflicts_;
  if (decision_level() == 0) {
    build_toplevel_conflict_proof(confl);
    unsat_level_ = 0;
    return false;
  }
  if (confl->size() == 1) {
    if (log_on(3)) log(3) << "unit conflict, backtracking to level zero" << endlog;
    cancel_until(0);
    // The reason names the clause without a reference of its own, as every
    // reason does: its list keeps it (the learnt units, for a theory's).
    unchecked_enqueue((*confl)[0], proof_logging_ ? confl : nullptr);
    if (restart_strategy_ == 2) update_agility((*confl)[0]);
    return true;
  }
  learnt_buf_.clear();
  int btlevel = 0;
  analyze(confl, learnt_buf_, btlevel);
  if (proof_logging_) {
    // A chain without steps proves the conflict clause itself.
    proof::Proof* p = analyze_chain_;
    if (analyze_chain_->num_steps() == 0) {
      p = analyze_chain_->first();
      // The reference is taken before the chain is released, which could otherwise free the proof
      // along with it.
      if (p != nullptr) ++p->refcount;
      proof::release(analyze_chain_);
    }
    analyze_chain_ = nullptr;
    proof::release(pending_learnt_proof_);
    pending_learnt_proof_ = p;
  }
  const unsigned lbd = count_lbd(learnt_buf_);
  if (config_->glucose_var_activity) {
    // Variables of the conflict level implied by a learnt clause of lower LBD than the new one get
    // a second bump.
    for (Lit q : glucose_bump_vars_) {
      Clause* r = reason_[dpll::var(q)];
      if (r != nullptr && r->lbd() < lbd) var_bump(dpll::var(q));
    }
    glucose_bump_vars_.clear();
  }
  cancel_until(static_cast<unsigned long>(btlevel));
  if (log_on(3)) {
    log(3) << "backtracking to level " << btlevel << endlog;
    log(3) << "learnt clause: " << dpll::LitsText{learnt_buf_} << endlog;
  }
  if (restart_strategy_ == 3) record_lbd(lbd);
  if (learnt_buf_.size() == 1 && !proof_logging_) {
    unchecked_enqueue(learnt_buf_[0], nullptr);
  } else {
    // With proofs on even a unit becomes a clause, so that its proof can be stored. It goes to
    // learnt_units_ unattached, having no second literal to watch.
    Clause* c = new_clause(learnt_buf_, true, false);
    c->set_lbd(lbd);
    if (c->size() == 1) {
      learnt_units_.push_back(c);
    } else {
      learnts_.push_back(c);
      attach_clause(*c);
      clause_bump(*c);
    }
    unchecked_enqueue(learnt_buf_[0], c);
    if (proof_logging_) {
      store_proof(c, pending_learnt_proof_);
      pending_learnt_proof_ = nullptr;
    }
  }
  if (restart_strategy_ == 2) update_agility(learnt_buf_[0]);
  // Scaling the increments changes the weight of later bumps against earlier ones without touching
  // every stored activity.
  var_inc_ *= config_->var_activity_factor;
  cla_inc_ *= config_->clause_activity_factor;
  return true;
}

// Collects the negated decisions and assumptions that p rests on, by marking reason literals from
// the end of the trail down to level 1. Variables of btpoint_lits_ are left out.
void DpllSolver::analyze_final(Lit p, std::vector<Lit>& out_conflict) {
  auto is_btvar = [&](int v) {
    for (Lit b : btpoint_lits_)
      if (dpll::var(b) == v) return true;
    return false;
  };
  out_conflict.clear();
  if (!is_btvar(dpll::var(p))) out_conflict.push_back(p);
  // At level 0 trail_lim_ has no first entry for the loop below to read.
  if (decision_level() == 0) return;
  seen_[dpll::var(p)] = 1;
  for (int i = static_cast<int>(trail_.size()) - 1; i >= trail_lim_[0]; --i) {
    int x = dpll::var(trail_[i]);
    if (!seen_[x]) continue;
    Clause* c = reason_of(x);
    if (c != nullptr) {
      if (c->size() == 2 && dpll::var((*c)[0]) != x) std::swap((*c)[0], (*c)[1]);
      for (std::uint32_t k = 1; k < c->size(); ++k)
        if (level_[dpll::var((*c)[k])] > 0) seen_[dpll::var((*c)[k])] = 1;
    } else {
      // Only decisions and assumptions (the first literal of their level)
      // are reported; a reasonless literal deeper in a level is a unit that
      // was asserted there and depends on no assumption.
      int lv = level_[x];
      if (lv > 0 && trail_lim_[lv - 1] == i && !is_btvar(x)) {
        out_conflict.push_back(trail_[i] ^ 1);
        if (proof_logging_) create_assumption_proof(trail_[i]);
      }
    }
    seen_[x] = 0;
  }
  // The variable of p may be assigned at level 0, below the part of the trail the loop visits, so
  // its mark is cleared here.
  seen_[dpll::var(p)] = 0;
}

} // namespace qrx
