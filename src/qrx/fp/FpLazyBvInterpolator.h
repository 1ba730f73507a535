// Interpolants of the lazy engine's conflicts: by equality substitution
// when that applies, otherwise by refuting the conflict's literals again
// with a private interval engine with proofs on and interpolating its
// refutation.
//
//   qrx::fp::FpLazyBvInterpolator itp(&tm, true, qrx::itp::Interpolator::MCMILLAN);
//   const qrx::Term_* i = itp.get_interpolant(&classifier, fp_bv_proof);
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/itp/Interpolator.h"

#include <string>

namespace qrx {
class TermManager;
class Term_;
namespace itp {
class TheoryAtomClassifier;
}

namespace fp {

class FpBvProof;

class FpLazyBvInterpolator {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  FpLazyBvInterpolator(TermManager* tm, bool eq_inlining, itp::Interpolator::Algorithm a)
      : term_manager(tm), eq_inlining(eq_inlining), algorithm(a) {}

  const Term_* get_interpolant(itp::TheoryAtomClassifier* c, const FpBvProof* proof);
  const Term_* get_eq_interpolant(const FpBvProof* proof);
  const Term_* get_interval_interpolant(const FpBvProof* proof);

  TermManager* term_manager;
  bool eq_inlining;
  itp::Interpolator::Algorithm algorithm;
  itp::TheoryAtomClassifier* classifier = nullptr;
};

} // namespace fp
} // namespace qrx
