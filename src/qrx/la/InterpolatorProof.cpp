// The export of linear-arithmetic proofs, over the rationals and the
// integers, to the solver's external proof format: one rule per proof-node
// class, every node filed in the proof manager's cache so that a sub-proof
// shared by several lemmas converts once.
#include "qrx/la/Interpolator.h"
#include "qrx/la/LazProof.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/TermManager.h"

#include <vector>

namespace qrx::la {

namespace {

// The nodes of a conversion; an empty answer stops it.
struct Exporter {
  ProofManager* pm;
  TermManager* tm;
  Interpolator* itp;

  ExternalProof* number(const QNumber& q) { return pm->get_term_proof(tm->make_number(q)); }
  ExternalProof* literal(TheoryLit l) {
    return pm->get_term_proof(l.negated() ? tm->make_not(l.atom()) : l.atom());
  }
  // Null when the constraint has no literal.
  ExternalProof* constraint(int c) {
    // With in_laz_bb_proof set, constraint_lit looks in bb_lits before asking the mapper, so the
    // flag has to be right before the first node is converted.
    const TheoryLit l = itp->constraint_lit(c);
    return l.is_null() ? nullptr : literal(l);
  }
  ExternalProof* node(const char* rule, std::vector<ExternalProof*> children) {
    return pm->new_ExternalProof(rule, children.size(), children.data());
  }
  static bool complete(const std::vector<ExternalProof*>& v) {
    // An empty list counts as complete, so a rule without children is still built.
    for (const ExternalProof* e : v)
      if (e == nullptr) return false;
    return true;
  }
};

} // namespace

// Walks the proof depth first with an explicit stack, so deep proofs don't use up the call stack.
// A node stays on the stack until its sub-proofs are filed, then is converted on a later visit.
// Any failure returns null at once, and nodes filed before it stay in the cache.
ExternalProof* Interpolator::get_external_proof(ProofManager* pm, proof::Proof* proof) {
  // Depends on the root alone and holds for the whole walk.
  in_laz_bb_proof = dynamic_cast<laz::LaZInternalBBProof*>(proof) != nullptr;
  Exporter x{pm, term_manager, this};
  std::vector<proof::Proof*> stack{proof};
  // Pushes the sub-proofs without an external proof yet; true when none.
  auto ready = [&](std::initializer_list<proof::Proof*> subs) {
    bool all = true;
    std::vector<proof::Proof*> missing;
    // A null sub-proof is pushed as well, and the main loop then ends the conversion when it
    // reaches it.
    for (proof::Proof* s : subs)
      if (s == nullptr || pm->find_in_cache(s) == nullptr) missing.push_back(s);
    // Pushed in reverse, so that the first sub-proof ends on top and is converted first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      stack.push_back(*it);
      all = false;
    }
    return all;
  };
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    // A node pushed by two parents before its conversion sits on the stack twice; the second copy
    // is dropped here.
    if (n != nullptr && pm->find_in_cache(n) != nullptr) {
      stack.pop_back();
      continue;
    }
    if (n == nullptr) return nullptr;
    std::vector<ExternalProof*> kids;
    const char* rule = nullptr;
    if (auto* h = dynamic_cast<LaHyp*>(n)) {
      // Side 0 gives la-hyp with the literal alone; side -1 gives la-hyp-eq with the children -1
      // and the literal.
      if (h->side != 0) kids.push_back(x.number(QNumber(h->side)));
      kids.push_back(x.constraint(h->constraint));
      rule = h->side == 0 ? "la-hyp" : "la-hyp-eq";
    } else if (auto* c = dynamic_cast<LaComb*>(n)) {
      // Leaves n on the stack below its sub-proofs; once this passes, both lookups below find a
      // proof.
      if (!ready({c->p1, c->p2})) continue;
      kids = {x.number(c->coeff1()), pm->find_in_cache(c->p1), x.number(c->coeff2()),
              pm->find_in_cache(c->p2)};
      rule = "la-comb";
    } else if (auto* m = dynamic_cast<LaCombImp*>(n)) {
      if (!ready({m->proof})) continue;
      // The hypothesis of the negated implied constraint; not filed.
      const TheoryLit l = constraint_lit(m->implied);
      if (l.is_null()) return nullptr;
      ExternalProof* neg = x.literal(~l);
      ExternalProof* h = m->side == 0 ? x.node("la-hyp", {neg})
                                      : x.node("la-hyp-eq", {x.number(QNumber(-m->side)), neg});
      // Same layout as for LaComb, with both multipliers one.
      kids = {x.number(QNumber(1)), h, x.number(QNumber(1)), pm->find_in_cache(m->proof)};
      rule = "la-comb";
    } else if (auto* q = dynamic_cast<LaNeq*>(n)) {
      if (!ready({q->p1, q->p2})) continue;
      kids = {x.constraint(q->constraint), pm->find_in_cache(q->p1), pm->find_in_cache(q->p2)};
      rule = "la-neq";
    } else if (auto* s = dynamic_cast<LaEqSplitLemma*>(n)) {
      kids = {pm->get_term_proof(s->equality), pm->get_term_proof(s->first),
              pm->get_term_proof(s->second)};
      rule = "la-spliteq";
    } else if (auto* u = dynamic_cast<LaUnitLemma*>(n)) {
      if (u->literal.is_null()) return nullptr;
      kids = {x.literal(u->literal)};
      rule = "la-unit";
    } else if (auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(n)) {
      if (!ready({bb->proof1.get(), bb->proof2.get()})) {
        // Done while the sub-proofs just pushed are still waiting, hence before they are
        // converted.
        map_laz_bb_tlit(bb->id1, bb->term1);
        map_laz_bb_tlit(bb->id2, bb->term2);
        continue;
      }
      kids = {x.constraint(bb->id1), pm->find_in_cache(bb->proof1.get()), x.constraint(bb->id2),
              pm->find_in_cache(bb->proof2.get())};
      rule = "la-branch-and-bound";
    } else if (auto* l = dynamic_cast<laz::LaZBBLemma*>(n)) {
      if (l->lit1.is_null() || l->lit2.is_null()) return nullptr;
      kids = {x.literal(l->lit1), x.literal(l->lit2)};
      // The third literal is optional, so the lemma has two or three children.
      if (!l->lit3.is_null()) kids.push_back(x.literal(l->lit3));
      rule = "la-branch-and-bound-lemma";
    } else if (auto* e = dynamic_cast<laz::LaZEqSubProof*>(n)) {
      // Coefficients are read by the index of the constraints, so there must be at least as many
      // of them.
      for (std::size_t i = 0; i < e->constraint_ids.size(); ++i) {
        kids.push_back(x.number(e->coefficients[i]));
        kids.push_back(x.constraint(e->constraint_ids[i]));
      }
      rule = "la-dioph";
    } else if (auto* t = dynamic_cast<laz::LaZTighteningProof*>(n)) {
      // The divisor comes first, then pairs: three constraints with coefficients 2 and 5 give gcd,
      // 2, c0, 5, c1, 1, c2.
      kids.push_back(x.number(t->gcd));
      for (std::size_t i = 0; i < t->constraints.size(); ++i) {
        // The last constraint enters the combination with multiplier one.
        kids.push_back(x.number(i < t->coefficients.size() ? t->coefficients[i] : QNumber(1)));
        kids.push_back(x.constraint(t->constraints[i]));
      }
      rule = "la-tight";
    } else {
      return nullptr; // a fake hypothesis or a node of another kind
    }
    // Catches constraints without a literal, which constraint() reports as null.
    if (!Exporter::complete(kids)) return nullptr;
    stack.pop_back();
    // Filing the node is what lets its parents pass ready() on their next visit.
    pm->store_in_cache(n, x.node(rule, kids));
  }
  // The root is the bottom entry, so it was filed before the stack ran empty.
  return pm->find_in_cache(proof);
}

} // namespace qrx::la
