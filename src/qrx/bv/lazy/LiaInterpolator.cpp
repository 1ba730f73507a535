// LA(Z) interpolation of bit-vector conflicts.
#include "qrx/bv/lazy/LiaInterpolator.h"

#include "qrx/bv/lazy/BvLiaEncoder.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"

namespace qrx::bv::lazy {

LiaInterpolator::LiaInterpolator(TermManager* tm) : tm_(tm) {}

LiaInterpolator::~LiaInterpolator() {
  reset();
}

void LiaInterpolator::reset() {
  encoder_.reset();
  simplifier_.reset();
  lia_tm_.reset();
}

void LiaInterpolator::init(itp::TheoryAtomClassifier* classifier, const BvProof*) {
  classifier_ = classifier;
  ready_ = nullptr;
}

const Term_* LiaInterpolator::get_interpolant() {
  return ready_;
}

} // namespace qrx::bv::lazy
