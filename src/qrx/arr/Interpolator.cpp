// Interpolants of array lemmas by the colours of their atoms.
#include "qrx/arr/Interpolator.h"

#include "qrx/arr/LemmaProof.h"
#include "qrx/euf/EqSubstInterpolator.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

namespace qrx::arr {

namespace {
using Status = itp::TheoryAtomClassifier::status;

const char* const kUncolored = "uncolored atom found in Array proof";
const char* const kUncolorable = "uncolorable Array proof";
} // namespace

// The class of the proof picks the rule: a write lemma is a single atom, a constant lemma one or
// two, a read-over-write lemma a whole clause. Extensionality proofs and unknown kinds throw.
const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* c, LemmaProof* proof) {
  if (proof == nullptr) throw error("no array lemma proof to interpolate");
  if (auto* w = dynamic_cast<WriteProof*>(proof))
    return get_trivial_interpolant(c, write_lemma_atom(w), nullptr);
  if (auto* k = dynamic_cast<ConstProof*>(proof))
    return get_trivial_interpolant(c, k->premise, k->conclusion);
  if (auto* r = dynamic_cast<RoWProof*>(proof)) return get_trivial_interpolant(c, r->literals);
  if (dynamic_cast<ExtProof*>(proof) != nullptr)
    throw error("the interpolation of arrays does not support extensionality proofs");
  throw error("unknown proof type: not a proof of the array theory");
}

const Term_* Interpolator::write_lemma_atom(const WriteProof* w) {
  const Term_* read;
  if (term_manager->is_array_const(w->write->get_symbol())) {
    read = w->write->get_child(0);
  } else {
    // The flag is state of the shared term manager, so its former value is put back on both ways
    // out. With simplification on, the read of a write at its own index could collapse to the
    // element, and the atom with it.
    const bool saved = term_manager->get_simplification();
    term_manager->set_simplification(false);
    try {
      read = term_manager->make_array_read(w->write, w->index);
    } catch (...) {
      term_manager->set_simplification(saved);
      throw;
    }
    term_manager->set_simplification(saved);
  }
  const Term_* e = w->write->get_child(2);
  const Term_* atom = TermManager::type_of(e) == term_manager->get_bool_type()
                          ? term_manager->make_iff(read, e)
                          : make_interface_equality(term_manager, read, e);
  return atom;
}

// Tells the proof kinds apart as get_interpolant does, but does not throw: a null proof fails each
// cast and ends in false. Signs of clause literals are dropped.
bool Interpolator::get_lemma_atoms(LemmaProof* proof, std::vector<const Term_*>& out) {
  if (auto* w = dynamic_cast<WriteProof*>(proof)) {
    out.push_back(write_lemma_atom(w));
    return true;
  }
  if (auto* k = dynamic_cast<ConstProof*>(proof)) {
    out.push_back(k->premise);
    // Without a conclusion the lemma is the unit clause (not p).
    if (k->conclusion != nullptr) out.push_back(k->conclusion);
    return true;
  }
  if (auto* r = dynamic_cast<RoWProof*>(proof)) {
    for (TheoryLit l : r->literals)
      out.push_back(l.atom());
    return true;
  }
  return false;
}

const Term_* Interpolator::get_trivial_interpolant(itp::TheoryAtomClassifier* c, const Term_* p,
                                                   const Term_* q) {
  const Status a = c->classify_atom(p);
  Status b = Status::UNKNOWN;
  Status s = a;
  if (q != nullptr) {
    b = c->classify_atom(q);
    s = itp::TheoryAtomClassifier::get_common_status(a, b);
  }
  // The negated lemma is contradictory by itself. If it can be counted wholly to A, then A alone
  // is refuted and false is an interpolant; if it belongs to B, true is one. Shared atoms are
  // counted to A.
  if (s == Status::A_LOCAL || s == Status::AB_COMMON) return term_manager->get_false_term();
  if (s == Status::B_LOCAL) return term_manager->get_true_term();
  if (q == nullptr) throw error(kUncolored);
  std::vector<TheoryLit> a_lits, b_lits;
  auto place = [&](const Term_* atom, Status st) {
    if (st == Status::A_LOCAL) a_lits.emplace_back(atom, false);
    if (st == Status::B_LOCAL) b_lits.emplace_back(atom, false);
  };
  place(p, a);
  place(q, b);
  // Both atoms need a side. An uncoloured one is in neither list, so the sum is 1 and control
  // falls to the throw, as it does when the substitution finds no interpolant.
  if (a_lits.size() + b_lits.size() == 2) {
    itp::EqSubstInterpolator e(term_manager, c);
    if (const Term_* i = e.get_interpolant(a_lits, b_lits)) return i;
  }
  throw error(kUncolored);
}

const Term_* Interpolator::get_trivial_interpolant(itp::TheoryAtomClassifier* c,
                                                   const std::vector<TheoryLit>& lits) {
  // The fold below starts from lits[0], so an empty clause has to be refused first.
  if (lits.empty()) throw error(kUncolorable);
  Status s = c->classify_atom(lits[0].atom());
  // The fold stops at the first UNKNOWN, which neither test below accepts, so the clause goes on
  // to the split.
  for (std::size_t i = 1; i < lits.size() && s != Status::UNKNOWN; ++i)
    s = itp::TheoryAtomClassifier::get_common_status(s, c->classify_atom(lits[i].atom()));
  if (s == Status::A_LOCAL || s == Status::AB_COMMON) return term_manager->get_false_term();
  if (s == Status::B_LOCAL) return term_manager->get_true_term();
  std::vector<TheoryLit> a_lits, b_lits;
  for (TheoryLit l : lits) {
    const Status st = c->classify_atom(l.atom());
    // The interpolator gets the conjunction that the lemma refutes, so each literal enters
    // negated: the clause l1 or l2 gives ~l1 and ~l2, each to its own side.
    if (st == Status::A_LOCAL) a_lits.push_back(~l);
    if (st == Status::B_LOCAL) b_lits.push_back(~l);
  }
  // Three literals of which one is uncoloured give 2 < 3 and throw, since an interpolant from the
  // other two would ignore a part of the lemma.
  if (a_lits.size() + b_lits.size() < lits.size()) throw error(kUncolorable);
  itp::EqSubstInterpolator e(term_manager, c);
  const Term_* i = e.get_interpolant(a_lits, b_lits);
  if (i == nullptr) throw error(kUncolorable);
  return i;
}

} // namespace qrx::arr
