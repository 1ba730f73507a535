// Trivial interpolants of non-linear lemmas, and the clause text.
#include "qrx/na/NaProof.h"

#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/terms/TermManager.h"

namespace qrx::na {

std::string clause_text(const Clause& c) {
  std::string s = "[ ";
  for (TheoryLit l : c) {
    if (l.negated())
      s += "(not " + l.atom()->to_str() + ")";
    else
      s += l.atom()->to_str();
    s += ' ';
  }
  return s + "]";
}

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* c, NaProof* p) {
  return get_trivial_interpolant(c, p->clause);
}

const Term_* Interpolator::get_trivial_interpolant(itp::TheoryAtomClassifier* c,
                                                   const Clause& clause) {
  using S = itp::TheoryAtomClassifier;
  S::status s = c->classify_atom(clause.front().atom());
  for (std::size_t i = 1; i < clause.size() && s != S::UNKNOWN; ++i) {
    s = S::get_common_status(s, c->classify_atom(clause[i].atom()));
    if (s == S::AB_MIXED) throw error("uncolorable atom found in NA proof: ");
  }
  if (s == S::A_LOCAL || s == S::AB_COMMON) return tm->get_false_term();
  if (s == S::B_LOCAL) return tm->get_true_term();
  throw Exception("uncolorable NA lemma: ") << clause_text(clause);
}

} // namespace qrx::na
