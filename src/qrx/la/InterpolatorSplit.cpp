// Splitting of linear-arithmetic proofs over AB-mixed interface equalities.
// An equality x = y between an A-local x and a B-local y can appear in no
// interpolant; a refutation of x != y is split into a refutation of
// x != t from A's hypotheses and one of y != t from B's, t a term over the
// shared symbols read off the A part of the proof. The map of split
// equalities passes through every lemma of a theory-combination chain:
// later proofs see their hypotheses of a recorded x = y replaced by the
// fake hypotheses of x = t and t = y.
//
// The proof DAG is walked once with the interpolator's work stack; each
// node gets one SplitParts entry, its parts shared by reference count.
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/la/LazProof.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

namespace qrx::la {

namespace {

// Null literals compare unequal even to each other, so a hypothesis without a literal is not
// mistaken for the disequality being split.
bool same_atom(TheoryLit a, TheoryLit b) {
  return !a.is_null() && !b.is_null() && a.atom() == b.atom();
}

// A null multiplier stays null and counts as one: the split divides by c_last only when it is set.
// New nodes get their own copy of a multiplier instead of sharing the old node's.
QNumber* copy_of(const QNumber* q) {
  return q == nullptr ? nullptr : new QNumber(*q);
}

} // namespace

// No variable except delta may be left, and the remainder must be negative, with delta deciding
// when the constant is zero. So -1 refutes and 0 - 2*delta refutes, while a plain 0 or 3 - delta
// does not.
bool Interpolator::refutes(const Equation* e) const {
  for (const Equation::VarCoeff& m : e->monomials())
    if (m.var != delta_var && !m.coeff.is_zero()) return false;
  const QNumber* k = e->get_constant();
  const int ks = k == nullptr ? 0 : k->sign();
  return ks < 0 || (ks == 0 && e->get_coeff(delta_var).sign() < 0);
}

LaProof* Interpolator::kept(LaProof* p) {
  if (p != nullptr) ++p->refcount;
  return p;
}

// The walk recognises this node by its address, so zero parts must come from here and not from
// another LaHyp(-1, 0).
LaProof* Interpolator::get_zero_proof() {
  if (zero_proof == nullptr) zero_proof = new LaHyp(-1, 0);
  return zero_proof;
}

// While in_laz_bb_proof is set, a constraint with a non-null entry in bb_lits is read as that atom
// taken positively; otherwise the mapper answers.
LinearTerm Interpolator::hyp_linear_term(const LaHyp* h) {
  if (in_laz_bb_proof) {
    auto it = bb_lits.find(h->constraint);
    if (it != bb_lits.end() && it->second != nullptr)
      return mapper->make_linear(TheoryLit(it->second, false));
  }
  return mapper->linear_term(h->constraint);
}

// The entries hold counted references to their proofs, but their sums are borrowed from zero_eq, a
// fake hypothesis or the interpolator's store. So the proofs are released and the sums are simply
// dropped.
void Interpolator::clear_split_cache() {
  for (auto& entry : split_cache) {
    proof::release(entry.second.a_proof);
    proof::release(entry.second.b_proof);
    entry.second.a_proof = nullptr;
    entry.second.b_proof = nullptr;
  }
  split_cache.clear();
}

// A proof of a kind not tested here yields false, so an unfamiliar lemma counts as touched.
bool Interpolator::is_untouched_lemma(const proof::Proof* p, const itp::EqItpMap& map) {
  const auto recorded = [&](const Term_* a) { return a != nullptr && map.entries.count(a) != 0; };
  const auto lit_recorded = [&](TheoryLit l) { return !l.is_null() && recorded(l.atom()); };
  if (const auto* s = dynamic_cast<const LaEqSplitLemma*>(p))
    return !recorded(s->equality) && !recorded(s->first) && !recorded(s->second);
  if (const auto* b = dynamic_cast<const laz::LaZBBLemma*>(p))
    return !lit_recorded(b->lit1) && !lit_recorded(b->lit2) && !lit_recorded(b->lit3);
  if (const auto* u = dynamic_cast<const LaUnitLemma*>(p)) return !lit_recorded(u->literal);
  return false;
}

// Returns the A and B refutations when the root is a disequality over a mixed equality, and then
// records the equality in the map. Otherwise the first part is the proof rewritten under the map
// and the second is null. The walk fills split_cache bottom up, and the result is assembled from
// the entries of the root's operands.
std::pair<LaProof*, LaProof*> Interpolator::split_mixed_proof(itp::TheoryAtomClassifier* c,
                                                              LaProof* proof, itp::EqItpMap& map) {
  // A whole lemma over atoms the map leaves alone needs no splitting; one
  // over a recorded equality has no rule that divides it.
  if (dynamic_cast<LaEqSplitLemma*>(proof) != nullptr ||
      dynamic_cast<LaUnitLemma*>(proof) != nullptr) {
    if (!is_untouched_lemma(proof, map))
      throw error(std::string("interpolation has no rule for ") + rule_name(proof) +
                  " of an interface equality it splits");
    return {kept(proof), nullptr};
  }
  // The guard puts the caller's setting back on a throw as well as on a return.
  const bool simplifying = term_manager->get_simplification();
  term_manager->set_simplification(false);
  ScopeExit restore([&] { term_manager->set_simplification(simplifying); });

  classifier = c;
  clear_cache();
  // A split that threw has not reached the cleanup at the end, so its entries and stacked nodes
  // may still be here. Cached parts hold for one map and one disequality and must not be reused
  // for another.
  clear_split_cache();
  proof_stack.clear();

  auto* neq = dynamic_cast<LaNeq*>(proof);
  TheoryLit lit;
  bool mixed = false;
  if (neq != nullptr) {
    lit = constraint_lit(neq->constraint);
    if (lit.is_null()) throw error("disequality without a literal in a split");
    const Term_* a = lit.atom();
    const int s = classify(a);
    if (s == itp::TheoryAtomClassifier::UNKNOWN) throw error("atom unknown to the classifier");
    if (s == itp::TheoryAtomClassifier::AB_MIXED) {
      if (!term_manager->is_equality(a->get_symbol()))
        throw error("Only AB-mixed equalities can be split");
      mixed = true;
    } else if (classifier->classify_atom(a) == itp::TheoryAtomClassifier::UNKNOWN) {
      // B is asked first, so an atom that fits both sides is recorded on B.
      if (classifier->is_B_colorable(static_cast<itp::TheoryAtomClassifier::status>(s)))
        classifier->add_B_atom(a);
      else
        classifier->add_A_atom(a);
    }
    // The stack is last in, first out, so p2's subtree is walked before p1's. That is why h_first
    // and c_first go with p2, and h_last and c_last with p1, when the parts are put together.
    // Swapping these two lines would pair the multipliers with the wrong sums.
    proof_stack.push_back(neq->p1);
    proof_stack.push_back(neq->p2);
  } else {
    proof_stack.push_back(proof);
  }

  if (!mixed && map.entries.empty()) {
    // Nothing to replace: every part is the node itself.
    for (proof::Proof* p : proof_stack) {
      if (p == nullptr) throw error("a split proof without a part");
      SplitParts& e = split_entry(p);
      // p1 and p2 can be the same node; the test keeps the second visit from taking a reference
      // that the single release would not give back.
      if (e.a_proof == nullptr) e.a_proof = kept(static_cast<LaProof*>(p));
    }
    proof_stack.clear();
  }

  LaHyp* h_first = nullptr;
  LaHyp* h_last = nullptr;
  const QNumber* c_last = nullptr;
  const QNumber* c_first = nullptr;
  while (!proof_stack.empty()) {
    // A node stays on the stack until its operands are cached. Two parents can push the same node,
    // and the copy met later is dropped by the test below.
    proof::Proof* p = proof_stack.back();
    if (split_cache.count(p) != 0) {
      proof_stack.pop_back();
      continue;
    }
    if (auto* n = dynamic_cast<LaComb*>(p)) {
      // A combination is met again once its operands are cached, and by then the hypothesis has
      // been noted, so its multiplier is picked up on that visit. If the hypothesis is itself an
      // operand of the disequality, no combination stands above it and the multiplier stays null.
      if (mixed && h_last != nullptr) {
        if (n->p1 == h_last) c_last = n->c1;
        if (n->p2 == h_last) c_last = n->c2;
      }
      if (mixed && h_first != nullptr) {
        if (n->p1 == h_first) c_first = n->c1;
        if (n->p2 == h_first) c_first = n->c2;
      }
      split_mixed_handle_comb(n, lit, mixed, map);
    } else if (auto* n = dynamic_cast<LaHyp*>(p)) {
      if (mixed && n != zero_proof && same_atom(constraint_lit(n->constraint), lit)) {
        // A hypothesis node shared by both operands is cached after its first visit, so h_last
        // stays null and the split ends in the missing hypothesis error.
        if (h_first == nullptr)
          h_first = n;
        else
          h_last = n;
      }
      split_mixed_handle_hyp(n, lit, mixed, map);
    } else if (auto* n = dynamic_cast<LaFakeHyp*>(p)) {
      split_mixed_handle_fakehyp(n, lit, mixed, map);
    } else if (auto* n = dynamic_cast<LaCombImp*>(p)) {
      // During a mixed split this condition fails and a tightening falls through to the error at
      // the end, since its entry carries no sum that could be divided.
      split_mixed_handle_comb_imp(n, lit, mixed, map);
    } else if (auto* n = dynamic_cast<laz::LaZTighteningProof*>(p); n != nullptr && !mixed) {
      // A tightening of constraints none of which the map records is
      // derived as it was.
      for (int c : n->constraints)
        if (const TheoryLit l = constraint_lit(c); l.is_null() || map.entries.count(l.atom()) != 0)
          throw error("interpolation has no rule to split an integer tightening of an interface "
                      "equality it splits");
      proof_stack.pop_back();
      split_entry(n).a_proof = kept(n);
    } else {
      if (p == nullptr) throw error("a split proof without a part");
      throw error(std::string("interpolation has no rule to split ") + rule_name(p) +
                  " inside a proof");
    }
  }

  std::pair<LaProof*, LaProof*> result{nullptr, nullptr};
  if (neq == nullptr) {
    result.first = kept(split_entry(proof).a_proof);
  } else if (!mixed) {
    result.first = new LaNeq(neq->constraint, kept(split_entry(neq->p1).a_proof),
                             kept(split_entry(neq->p2).a_proof));
  } else {
    // Each side of the disequality must have been refuted with its own
    // hypothesis: they become the fake hypotheses of x = t and y = t.
    if (h_first == nullptr || h_last == nullptr)
      throw error("missing hypothesis of the split disequality");
    SplitParts& s1 = split_entry(neq->p1);
    SplitParts& s2 = split_entry(neq->p2);
    if (s1.a_sum == nullptr || s1.b_sum == nullptr)
      throw error("a LaCombImp operand has no sum to split");

    const Term_* atom = lit.atom();
    const Term_* p_side = atom->get_child(0);
    const Term_* q_side = atom->get_child(1);
    // x becomes the A-local side and y the B-local one, whichever way the equality was written:
    // for b = a with b local to B, q_side is a, so x is a and y is b.
    const bool q_is_b = classifier->is_B_colorable(
        static_cast<itp::TheoryAtomClassifier::status>(classify(q_side)));
    const Term_* x = q_is_b ? p_side : q_side;
    const Term_* y = q_is_b ? q_side : p_side;

    const LinearTerm lt = hyp_linear_term(h_last);
    Equation lx, ly;
    // w is true when the hypothesis reads y - x. One form is then negated, so that subtracting it
    // below adds it: with w the sums end as A's rest + Lx and B's rest - Ly, without it as A's
    // rest - Lx and B's rest + Ly.
    const bool w = make_linear_exprs(x, y, lt, lx, ly);
    if (w)
      lx.mult(QNumber(-1));
    else
      ly.mult(QNumber(-1));
    // The sums are changed in place: work on copies, the originals may be
    // the zero equation or a fake hypothesis's own.
    Equation* a_sum = own(s1.a_sum->new_copy());
    Equation* b_sum = own(s1.b_sum->new_copy());
    // Dividing by the multiplier gives the sums per single use of the hypothesis. For y - x with
    // c_last = 2 and an A sum of 2s - 2x, division gives s - x, and subtracting the negated Lx,
    // -x, leaves s, which becomes t.
    if (c_last != nullptr) {
      const QNumber inv = 1L / *c_last;
      a_sum->mult(inv);
      b_sum->mult(inv);
    }
    sub_equation(a_sum, lx);
    sub_equation(b_sum, ly);
    // t is read off an equality: a strict summary gives no term.
    if (!a_sum->get_coeff(delta_var).is_zero()) throw error("strict summary in a split");
    const Term_* t = build_leq_term(a_sum, false);
    // Without w the A sum ends as the negation of t: an A sum of x - s less x is -s, so the factor
    // -1 gives back s.
    if (!w) t = term_manager->make_times(term_manager->make_number(QNumber(-1)), t);
    // A sum the proof did not reduce to shared symbols gives no term either.
    // t is classified by its symbols: a numeral the lemma's A side also
    // holds as a term of its own (the 1 of x = 1) is shared all the same.
    if (classifier->classify(t, false) != itp::TheoryAtomClassifier::AB_COMMON)
      throw error("the term of a split equality is not shared");

    auto [fa1, fb1] = make_fake_hyp(x, y, t, h_last, a_sum, b_sum);
    std::pair<LaFakeHyp*, LaFakeHyp*> second{nullptr, nullptr};
    try {
      // Both pairs are made with the same t and the same sums, since p1 and p2 must be refuted
      // against one shared term. The first pair is not yet held by a proof node, so a throw here
      // has to release it.
      second = make_fake_hyp(x, y, t, h_first, a_sum, b_sum);
    } catch (...) {
      proof::release(fa1);
      proof::release(fb1);
      throw;
    }
    auto [fa2, fb2] = second;
    // Each side of each part must still sum to a contradiction (the two
    // sides of the disequality may have reached x through different
    // shared terms); a part that does not is refused, never returned.
    const std::pair<const QNumber*, const Equation*> sides[] = {{c_last, fa1->equation},
                                                                {c_first, fa2->equation},
                                                                {c_last, fb1->equation},
                                                                {c_first, fb2->equation}};
    // Entry k here is joined with entry k of sides: the A parts of p1 and p2, then the B parts. If
    // p1 gave t = s but p2's A sum is x - r, adding the fake hypothesis s - x leaves s - r, and
    // the split is refused.
    const Equation* rests[] = {s1.a_sum, s2.a_sum, s1.b_sum, s2.b_sum};
    for (int k = 0; k < 4; ++k) {
      if (rests[k] == nullptr ||
          refutes(get_comb(sides[k].first, sides[k].second, nullptr, rests[k])))
        continue;
      proof::release(fa1);
      proof::release(fb1);
      proof::release(fa2);
      proof::release(fb2);
      throw error("a part of the split is not a refutation");
    }
    const int a_id = fa1->constraint, b_id = fb1->constraint;
    // The fake hypotheses are handed over with the reference they were made with, while the cached
    // proofs are shared and take a further one, because clear_split_cache gives up the cache's
    // own.
    result.first =
        new LaNeq(a_id, new LaComb(copy_of(c_last), fa1, nullptr, kept(s1.a_proof), 0, 0, 0),
                  new LaComb(copy_of(c_first), fa2, nullptr, kept(s2.a_proof), 0, 0, 0));
    result.second =
        new LaNeq(b_id, new LaComb(copy_of(c_last), fb1, nullptr, kept(s1.b_proof), 0, 0, 0),
                  new LaComb(copy_of(c_first), fb2, nullptr, kept(s2.b_proof), 0, 0, 0));
    map.insert(atom, {x, y, t});
    // These are the equalities make_fake_hyp gave to the fake constraints. Recording their sides
    // lets a later walk classify the fake hypotheses as belonging to A or B.
    classifier->add_A_atom(make_interface_equality(term_manager, x, t));
    classifier->add_B_atom(make_interface_equality(term_manager, y, t));
  }
  clear_split_cache();
  clear_cache();
  return result;
}

// The first visit pushes the missing operands and leaves n on the stack; the visit after them
// finds both cached and combines their parts under n's multipliers.
void Interpolator::split_mixed_handle_comb(LaComb* n, TheoryLit, bool mixed, itp::EqItpMap&) {
  bool wait = false;
  if (split_cache.count(n->p1) == 0) {
    proof_stack.push_back(n->p1);
    wait = true;
  }
  if (split_cache.count(n->p2) == 0) {
    proof_stack.push_back(n->p2);
    wait = true;
  }
  if (wait) return;
  proof_stack.pop_back();
  // These are copies, because split_entry(n) adds an entry to the table that the operands' parts
  // are read from.
  const SplitParts s1 = split_entry(n->p1);
  const SplitParts s2 = split_entry(n->p2);
  SplitParts& e = split_entry(n);
  e.a_proof =
      new LaComb(copy_of(n->c1), kept(s1.a_proof), copy_of(n->c2), kept(s2.a_proof), 0, 0, 0);
  if (mixed)
    e.b_proof =
        new LaComb(copy_of(n->c1), kept(s1.b_proof), copy_of(n->c2), kept(s2.b_proof), 0, 0, 0);
  // The sums serve the split of a mixed disequality only: elsewhere a node
  // over an operand without one (an implied constraint, a tightening) is
  // rewritten all the same.
  if (s1.a_sum == nullptr || s2.a_sum == nullptr) {
    if (mixed) throw error("a LaCombImp operand has no sum to split");
    return;
  }
  e.a_sum = get_comb(n->c1, s1.a_sum, n->c2, s2.a_sum);
  if (mixed) e.b_sum = get_comb(n->c1, s1.b_sum, n->c2, s2.b_sum);
}

// A hypothesis is a leaf, so it is popped at once. The tests go from the special to the general:
// the zero node, the disequality's own atom, an equality in the map, and last the classifier's
// side.
void Interpolator::split_mixed_handle_hyp(LaHyp* h, TheoryLit lit, bool mixed, itp::EqItpMap& map) {
  proof_stack.pop_back();
  SplitParts& e = split_entry(h);
  if (h == get_zero_proof()) {
    e.a_proof = kept(h);
    e.a_sum = &zero_eq;
    if (mixed) {
      e.b_proof = kept(h);
      e.b_sum = &zero_eq;
    }
    return;
  }
  const TheoryLit hl = constraint_lit(h->constraint);
  if (hl.is_null()) {
    // Outside a disequality split a hypothesis without literal stays as
    // it is; inside one it has no side.
    if (!lit.is_null()) throw error("premise without a literal in a split");
    e.a_proof = kept(h);
    e.a_sum = get_as_rhs(h->constraint, h->side);
    return;
  }
  const Term_* a = hl.atom();
  if (same_atom(hl, lit)) {
    // In a mixed split the disequality's own hypothesis counts as zero on both sides. What the
    // combinations then add up is the rest of each refutation, from which t is computed and to
    // which the fake hypotheses are joined at the root.
    if (mixed) {
      e.a_proof = kept(get_zero_proof());
      e.b_proof = kept(get_zero_proof());
      e.a_sum = e.b_sum = &zero_eq;
    } else {
      e.a_proof = kept(h);
      e.a_sum = get_as_rhs(h->constraint, h->side);
    }
    return;
  }
  // The map is asked before the classifier, because a recorded equality is itself AB-mixed and
  // would end in the error further down.
  if (!map.entries.empty()) {
    auto it = map.entries.find(a);
    if (it != map.entries.end()) {
      if (hl.negated()) throw error("can't handle negated AB-mixed equality");
      const itp::EqItpInfo info = it->second;
      // Here t is one opaque variable, passed as both sums, so it cancels when the halves are
      // joined: (v - x) + (y - v) gives back y - x.
      Equation* v = own(new Equation());
      v->add_monomial(QNumber(1), mapper->get_fake_variable(info.c_term));
      auto [fa, fb] = make_fake_hyp(info.a_term, info.b_term, info.c_term, h, v, v);
      // In a mixed split A gets the half over x and t, and B the half over y and t. Otherwise a
      // single proof has to carry both, and their combination stands in for the old hypothesis.
      if (mixed) {
        e.a_proof = fa;
        e.b_proof = fb;
        e.a_sum = fa->equation;
        e.b_sum = fb->equation;
      } else {
        e.a_proof = new LaComb(nullptr, fa, nullptr, fb, 0, 0, 0);
        e.a_sum = get_comb(nullptr, fa->equation, nullptr, fb->equation);
      }
      return;
    }
  }
  const auto s = static_cast<itp::TheoryAtomClassifier::status>(classify(a));
  if (mixed) {
    // The side that does not own the atom gets the zero proof and the zero sum, so the
    // combinations above find both parts filled in. B is asked first, so an atom that fits both
    // goes to B.
    if (classifier->is_B_colorable(s)) {
      e.a_proof = kept(get_zero_proof());
      e.b_proof = kept(h);
      e.a_sum = &zero_eq;
      e.b_sum = get_as_rhs(h->constraint, h->side);
    } else if (classifier->is_A_colorable(s)) {
      e.a_proof = kept(h);
      e.b_proof = kept(get_zero_proof());
      e.a_sum = get_as_rhs(h->constraint, h->side);
      e.b_sum = &zero_eq;
    } else {
      throw error("AB-mixed term not found in eq_itp map");
    }
    return;
  }
  if (s == itp::TheoryAtomClassifier::AB_MIXED || s == itp::TheoryAtomClassifier::UNKNOWN)
    throw error("AB-mixed term not found in eq_itp map");
  e.a_proof = kept(h);
  e.a_sum = get_as_rhs(h->constraint, h->side);
}

// Fake hypotheses met here come from proofs that were already split. Their sum is the equation
// stored in the node, not one derived from the constraint.
void Interpolator::split_mixed_handle_fakehyp(LaFakeHyp* f, TheoryLit, bool mixed, itp::EqItpMap&) {
  proof_stack.pop_back();
  const TheoryLit fl = constraint_lit(f->constraint);
  if (fl.is_null() || f->equation == nullptr) throw error("premise without a literal in a split");
  const auto s = static_cast<itp::TheoryAtomClassifier::status>(classify(fl.atom()));
  SplitParts& e = split_entry(f);
  if (mixed) {
    if (classifier->is_B_colorable(s)) {
      e.a_sum = &zero_eq;
      e.b_sum = f->equation;
    } else if (classifier->is_A_colorable(s)) {
      e.a_sum = f->equation;
      e.b_sum = &zero_eq;
    } else {
      throw error("AB-mixed term in a LaFakeHyp");
    }
    e.a_proof = kept(f);
    e.b_proof = kept(f);
    return;
  }
  if (s == itp::TheoryAtomClassifier::AB_MIXED || s == itp::TheoryAtomClassifier::UNKNOWN)
    throw error("AB-mixed term in a LaFakeHyp");
  e.a_proof = kept(f);
  e.a_sum = f->equation;
}

// The implied constraint is kept and the proof below it is rewritten. The entry gets no sum, which
// the combinations above accept outside a mixed split.
void Interpolator::split_mixed_handle_comb_imp(LaCombImp* i, TheoryLit, bool mixed,
                                               itp::EqItpMap& map) {
  if (mixed) throw error("can't split a LaCombImp");
  if (split_cache.count(i->proof) == 0) {
    proof_stack.push_back(i->proof);
    return;
  }
  proof_stack.pop_back();
  // If the implied constraint were a recorded equality, it would itself have to be divided, and
  // there is no rule for that.
  const TheoryLit il = constraint_lit(i->implied);
  if (!map.entries.empty() && !il.is_null() && map.entries.count(il.atom()) != 0)
    throw error("constraint implied by LaCombImp is in the EqItpMap");
  LaProof* q = kept(split_entry(i->proof).a_proof);
  split_entry(i).a_proof = new LaCombImp(i->implied, i->side, q);
}

// Divides hypothesis h over x and y into one over x and t and one over t and y. Both are built
// from a copy of e1 when the linear term reads y - x and of e2 otherwise, so the caller must put
// t, not its negation, in the one chosen. The caller owns the two nodes.
std::pair<LaFakeHyp*, LaFakeHyp*> Interpolator::make_fake_hyp(const Term_* x, const Term_* y,
                                                              const Term_* t, LaHyp* h,
                                                              const Equation* e1,
                                                              const Equation* e2) {
  const LinearTerm lt = hyp_linear_term(h);
  Equation lx, ly;
  const bool w = make_linear_exprs(x, y, lt, lx, ly);
  const int ca =
      mapper->new_fake_constraint(TheoryLit(make_interface_equality(term_manager, x, t), false));
  const int cb =
      mapper->new_fake_constraint(TheoryLit(make_interface_equality(term_manager, y, t), false));
  auto* fa = new LaFakeHyp();
  auto* fb = new LaFakeHyp();
  fa->constraint = ca;
  fb->constraint = cb;
  fa->side = fb->side = h->side;
  fa->equation = (w ? e1 : e2)->new_copy();
  fb->equation = (w ? e1 : e2)->new_copy();
  // Either way the two halves add up to h, with t cancelling. For x = a, y = b + 3, side 1 and a
  // term y - x, they are t - a and b + 3 - t, whose sum is b + 3 - a.
  const bool plus = (w && h->side >= 0) || (!w && h->side < 0);
  if (plus) {
    // Ea - Lx and Ly - Eb
    add_equation(fa->equation, QNumber(-1), lx);
    fb->equation->mult(QNumber(-1));
    add_equation(fb->equation, QNumber(1), ly);
  } else {
    // Lx - Ea and Eb - Ly
    fa->equation->mult(QNumber(-1));
    add_equation(fa->equation, QNumber(1), lx);
    add_equation(fb->equation, QNumber(-1), ly);
  }
  // A disequality is refuted through strict bounds, so both halves carry -delta. Without it a part
  // summing to exactly 0 would not pass refutes.
  if (lt.relation == LinearTerm::NE) {
    fa->equation->add_monomial(QNumber(-1), delta_var);
    fb->equation->add_monomial(QNumber(-1), delta_var);
  }
  return {fa, fb};
}

// Fills ex and ey and tells whether lt is exactly y - x. False means just that the match failed;
// the callers then take the term as x - y.
bool Interpolator::make_linear_exprs(const Term_* x, const Term_* y, const LinearTerm& lt,
                                     Equation& ex, Equation& ey) {
  do_make_linear_expr(x, ex);
  do_make_linear_expr(y, ey);
  LinearTerm l;
  l.relation = lt.relation;
  add_to_linear(l, ex, true);
  add_to_linear(l, ey, false);
  return linear_equal(l, lt);
}

// Flattens t without recursion, with mults running parallel to var_stack: the two must be pushed
// and popped together. For 2 * (x + 3) the sum is taken up with factor 2, giving 2x and the
// constant 6.
void Interpolator::do_make_linear_expr(const Term_* t, Equation& e) {
  var_stack.clear();
  std::vector<QNumber> mults;
  var_stack.push_back(t);
  mults.emplace_back(1);
  QNumber k;
  while (!var_stack.empty()) {
    const Term_* u = var_stack.back();
    var_stack.pop_back();
    const QNumber c = mults.back();
    mults.pop_back();
    // The lookup comes before the operator is examined, so a sum or product that has a variable of
    // its own is kept whole.
    if (const int v = mapper->to_variable(u, false); v != 0) {
      e.add_monomial(c, v);
      continue;
    }
    const Symbol* s = u->get_symbol();
    const SymbolTag::tag tag = term_manager->get_tag(s);
    QNumber n;
    if (tag == SymbolTag::PLUS && u->get_arity() == 2) {
      var_stack.push_back(u->get_child(0));
      mults.push_back(c);
      var_stack.push_back(u->get_child(1));
      mults.push_back(c);
    } else if (tag == SymbolTag::TIMES && u->get_arity() == 2) {
      if (term_manager->is_number(u->get_child(0)->get_symbol(), &n)) {
        var_stack.push_back(u->get_child(1));
        mults.push_back(n * c);
      } else if (term_manager->is_number(u->get_child(1)->get_symbol(), &n)) {
        var_stack.push_back(u->get_child(0));
        mults.push_back(n * c);
      } else {
        throw error("non-linear term in a split equality");
      }
    } else if (term_manager->is_number(s, &n)) {
      k += c * n;
    } else {
      // Fake variables are tried last, after the term has failed to read as a sum, a product or a
      // number.
      const int w = mapper->to_variable(u, true);
      if (w == 0) throw error("term without a linear form in a split equality");
      e.add_monomial(c, w);
    }
  }
  if (!k.is_zero()) e.add_constant(k);
}

// The constant moves to the other side of the relation, so its sign is the reverse of the
// monomials': adding x + 3 puts x in the sum and takes 3 from the right-hand value.
void Interpolator::add_to_linear(LinearTerm& l, const Equation& e, bool negate) {
  for (const Equation::VarCoeff& m : e.monomials())
    l.linear_sum.add_monomial(negate ? -m.coeff : m.coeff, m.var);
  if (const QNumber* k = e.get_constant(); k != nullptr) l.rhs_value += negate ? *k : -*k;
}

// The match is exact, not up to a factor: 2y - 2x does not equal y - x. With equal sizes, checking
// the coefficients of a against b is enough.
bool Interpolator::linear_equal(const LinearTerm& a, const LinearTerm& b) const {
  if (a.linear_sum.size() != b.linear_sum.size() || a.relation != b.relation ||
      a.rhs_value != b.rhs_value)
    return false;
  for (const Equation::VarCoeff& m : a.linear_sum.monomials())
    if (b.linear_sum.get_coeff(m.var) != m.coeff) return false;
  return true;
}

void Interpolator::sub_equation(Equation* e, const Equation& f) {
  add_equation(e, QNumber(-1), f);
}

// e and f must be different equations, since f's monomials are walked while e is being changed.
void Interpolator::add_equation(Equation* e, const QNumber& q, const Equation& f) {
  for (const Equation::VarCoeff& m : f.monomials())
    e->add_monomial(q * m.coeff, m.var);
  if (const QNumber* k = f.get_constant(); k != nullptr) e->add_constant(q * *k);
}

} // namespace qrx::la
