// The equality-substitution interpolator over a private E-graph.
#include "qrx/euf/EqSubstInterpolator.h"

#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

namespace qrx::itp {

namespace {

// Roots by priority: built-in constants, then common terms, then the root
// of the larger class.
class EqSubstItpRootSelector : public euf::EqRootSelector {
public:
  EqSubstItpRootSelector(TermManager* mgr, TheoryAtomClassifier* classifier)
      : mgr_(mgr), classifier_(classifier) {}
  // The choice is handed back by swapping the references, so that first is the root on return.
  // Nodes of another kind than TERM go straight to the size test, which leaves first in place when
  // the sizes are equal.
  void select_root(euf::EqNode*& first, euf::EqNode*& second) override {
    if (first->kind() == euf::EqNode::TERM) {
      if (builtin(first->term)) return;
      if (builtin(second->term)) {
        std::swap(first, second);
        return;
      }
      const bool c1 = common(first->term), c2 = common(second->term);
      if (c1 != c2) {
        if (c2) std::swap(first, second);
        return;
      }
    }
    if (first->size < second->size) std::swap(first, second);
  }

private:
  bool builtin(const Term_* t) const {
    // select_root tests the kind of first alone, so a null term has to be answered here.
    return t != nullptr && t->get_symbol()->get_arity() == 0 &&
           mgr_->is_interpreted(t->get_symbol());
  }
  bool common(const Term_* t) const {
    return t != nullptr && classifier_->classify(t, false) == TheoryAtomClassifier::AB_COMMON;
  }
  TermManager* mgr_;
  TheoryAtomClassifier* classifier_;
};

} // namespace

const Term_* EqSubstInterpolator::get_interpolant(const std::vector<TheoryLit>& a_lits,
                                                  const std::vector<TheoryLit>& b_lits) {
  // What A implies serves as the interpolant directly. What B implies contradicts A, so its
  // negation follows from A. B is worked through only when A yields null.
  if (const Term_* i = inline_equalities(a_lits)) return i;
  if (const Term_* j = inline_equalities(b_lits)) return mgr_->make_not(j);
  return nullptr;
}

bool EqSubstInterpolator::as_constant(const Term_* t) const {
  return mgr_->is_constant(t->get_symbol()) || mgr_->is_term_ite(t->get_symbol());
}

bool EqSubstInterpolator::check_good(const Term_* result, const std::vector<TheoryLit>&) const {
  return result != nullptr;
}

// Works in rounds: assert the equalities known so far, map local constants to the common roots of
// their classes, and rewrite the literals. With a = c and a = d, where only a is local and c is
// the root, a maps to c and c = d joins the result.
const Term_* EqSubstInterpolator::inline_equalities(const std::vector<TheoryLit>& lits) {
  auto common = [&](const Term_* t) {
    return classifier_->classify(t, false) == TheoryAtomClassifier::AB_COMMON;
  };
  auto term_of = [&](TheoryLit l) { return l.negated() ? mgr_->make_not(l.atom()) : l.atom(); };
  EqSubstItpRootSelector selector(mgr_, classifier_);
  euf::Solver e(mgr_);
  e.root_selector = &selector;
  ToplevelPropagator p(*mgr_, nullptr, false, true, true);
  hsh::HashSet<const Term_*> eqs;
  std::vector<const Term_*> eq_order; // eqs in insertion order
  for (TheoryLit l : lits)
    if (!l.negated() && mgr_->is_equality(l.atom()->get_symbol()) && eqs.insert(l.atom()).second)
      eq_order.push_back(l.atom());
  e.push_checkpoint();
  const Term_* res = nullptr;
  std::vector<const Term_*> reps, from, to, conj, cls;
  for (;;) {
    // The checkpoint pushed before the loop gives the first backtrack something to undo. Each
    // round then asserts the whole list afresh.
    e.backtrack(1);
    e.push_checkpoint();
    for (const Term_* t : eq_order) {
      e.tell_atom(t);
      e.push_constraint(t, true);
    }
    if (!e.check()) {
      res = mgr_->get_false_term();
      break;
    }
    reps.clear();
    e.get_all_representatives(&reps);
    from.clear();
    to.clear();
    conj.clear();
    for (const Term_* r : reps) {
      if (TermManager::type_of(r) == mgr_->get_bool_type() || !common(r)) continue;
      e.get_congruence_class(r, cls);
      for (const Term_* u : cls) {
        if (u == r) continue;
        if (common(u)) {
          conj.push_back(mgr_->make_equal(r, u));
        } else if (as_constant(u) && !p.occurs(u, r, false)) {
          // The occurs test keeps out a root that contains u itself, since the rewritten literal
          // would still hold the local constant.
          from.push_back(u);
          to.push_back(r);
        }
      }
    }
    res = mgr_->get_true_term();
    for (const Term_* c : conj)
      res = mgr_->make_and(res, c);
    bool grown = false;
    for (TheoryLit l : lits) {
      const Term_* t = term_of(l);
      if (common(t)) {
        if (res != nullptr) res = mgr_->make_and(res, t);
        continue;
      }
      const Term_* s = mgr_->substitute(t, from, to);
      // A rewritten equality counts as growth just once, which keeps the rounds from repeating on
      // the same facts.
      if (s != t && mgr_->is_equality(s->get_symbol()) && eqs.insert(s).second) {
        eq_order.push_back(s);
        grown = true;
      }
      // A literal that stays local makes res null for the rest of the round, but the loop goes on
      // so that later literals can still add equalities.
      res = res != nullptr && common(s) ? mgr_->make_and(res, s) : nullptr;
    }
    // Without a new equality the next round would build the same substitution, so a null result is
    // final.
    if (res != nullptr || !grown) break;
  }
  return check_good(res, lits) ? res : nullptr;
}

} // namespace qrx::itp
