// Interpolants of array lemmas. A lemma whose atoms all lie on one side
// gives a constant (false for A and shared atoms, true for B); a lemma
// split between A and B goes to equality substitution. Extensionality
// lemmas are not supported.
//
//   qrx::arr::Interpolator itp(&tm);
//   const qrx::Term_* i = itp.get_interpolant(&classifier, proof);
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/terms/TheoryLit.h"

#include <string>
#include <vector>

namespace qrx {
class Term_;
class TermManager;
namespace itp {
class TheoryAtomClassifier;
}

namespace arr {

class LemmaProof;
class WriteProof;

class Interpolator {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  explicit Interpolator(TermManager* tm) : term_manager(tm) {}

  const Term_* get_interpolant(itp::TheoryAtomClassifier* c, LemmaProof* proof);
  // The atoms of the lemma's clause, appended to out; false for a lemma
  // whose clause the proof does not name (extensionality).
  bool get_lemma_atoms(LemmaProof* proof, std::vector<const Term_*>& out);
  // The rule for one atom p, or two atoms p and q (q may be null).
  const Term_* get_trivial_interpolant(itp::TheoryAtomClassifier* c, const Term_* p,
                                       const Term_* q);
  // The rule for a clause of literals.
  const Term_* get_trivial_interpolant(itp::TheoryAtomClassifier* c,
                                       const std::vector<TheoryLit>& lits);

private:
  // The atom store(a, i, e)[i] = e of a write lemma (e itself over a
  // constant array).
  const Term_* write_lemma_atom(const WriteProof* w);

  TermManager* term_manager;
};

} // namespace arr
} // namespace qrx
