// Proof records of the non-linear lemmas and their trivial interpolants.
// A lemma is an axiom of its kind: the record names the rule and keeps a
// copy of the clause. A lemma is interpolated only when all of its atoms
// lie on one side of the partition (false for A and common atoms, true
// for B atoms), those of its ground literals aside that never hold; a
// ground literal that always holds colours the lemma alone.
//
//   clauses.push_back(c);
//   if (proofs != nullptr) proofs->push_back(new qrx::na::MulSignLemma(c));
#pragma once

#include "qrx/dpll/Proof.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/terms/TheoryLit.h"

#include <ostream>
#include <string>
#include <vector>

namespace qrx {

class Term_;
class TermManager;
namespace itp {
class TheoryAtomClassifier;
}

using Clause = std::vector<TheoryLit>;
using ClauseVec = std::vector<Clause>;
using ProofVec = std::vector<proof::Proof*>;

namespace na {

// "[ " each literal and a blank "]", a negative literal as "(not " atom ")".
std::string clause_text(const Clause& c);

class NaProof : public proof::Proof {
public:
  explicit NaProof(Clause c) : clause(std::move(c)) {}
  virtual const char* get_rule_name() const = 0;
  Clause clause;
};

#define QRX_NA_LEMMA(Class, Rule)                                                                  \
  class Class : public NaProof {                                                                   \
  public:                                                                                          \
    using NaProof::NaProof;                                                                        \
    const char* get_rule_name() const override { return Rule; }                                    \
  };
QRX_NA_LEMMA(MulTangentLemma, "na-mul-tangent")
QRX_NA_LEMMA(MulSignLemma, "na-mul-sign")
QRX_NA_LEMMA(MulZeroLemma, "na-mul-zero")
QRX_NA_LEMMA(MulNeutralLemma, "na-mul-neutral")
QRX_NA_LEMMA(MulProportionalityLemma, "na-mul-proportionality")
QRX_NA_LEMMA(MulMonotonicityLemma, "na-mul-monotonicity")
QRX_NA_LEMMA(MulBoundLemma, "na-mul-bound")
QRX_NA_LEMMA(ExpLemma, "na-exp")
QRX_NA_LEMMA(PiBoundsLemma, "na-pi-bound")
QRX_NA_LEMMA(SinLemma, "na-sin")
#undef QRX_NA_LEMMA

class Interpolator {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };
  explicit Interpolator(TermManager* tm) : tm(tm) {}
  const Term_* get_interpolant(itp::TheoryAtomClassifier* c, NaProof* p);
  // False for a lemma of A and common atoms, true for one of B and common
  // atoms; failing that, the same over the valid part of the clause that
  // its ground comparisons of numbers leave (a literal that never holds
  // left out, or one that always holds alone); "uncolorable NA lemma: "
  // with the clause when its atoms still lie on both sides, "uncolorable
  // atom found in NA proof: " for a mixed atom.
  const Term_* get_trivial_interpolant(itp::TheoryAtomClassifier* c, const Clause& clause);

private:
  TermManager* tm;
};

} // namespace na
} // namespace qrx
