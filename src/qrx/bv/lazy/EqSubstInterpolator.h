// Equality substitution for lazy bit-vector conflicts: the conflict's A
// and B literals go to the general equality-substitution interpolator,
// which inlines the equalities of one side. Null when it finds nothing.
//
//   qrx::bv::lazy::EqSubstInterpolator e(&tm);
//   if (const qrx::Term_* i = e.get_interpolant(classifier, proof)) ...
#pragma once

#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx {
class Logger;
class Term_;
class TermManager;
namespace itp {
class TheoryAtomClassifier;
}

namespace bv::lazy {

class BvProof;

class EqSubstInterpolator {
public:
  explicit EqSubstInterpolator(TermManager* tm) : tm_(tm) {}

  void set_logger(Logger* l) { logger_ = l; }
  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, const BvProof* proof);
  // The conflict partition, with one trace line (" A" or " B") per literal.
  void partition(const BvProof* proof, std::vector<TheoryLit>& a, std::vector<TheoryLit>& b);

private:
  TermManager* tm_;
  Logger* logger_ = nullptr;
  itp::TheoryAtomClassifier* classifier_ = nullptr;
};

} // namespace bv::lazy
} // namespace qrx
