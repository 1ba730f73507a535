/*
 * Splits a conflict into A and B literals and hands both lists to the general interpolator in itp,
 * whose answer, null included, is returned unchanged.
 */
#include "qrx/bv/lazy/EqSubstInterpolator.h"

#include "qrx/bv/lazy/ConflictPartition.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/euf/EqSubstInterpolator.h"
#include "qrx/infrastructure/Logger.h"

namespace qrx::bv::lazy {

const Term_* EqSubstInterpolator::get_interpolant(itp::TheoryAtomClassifier* classifier,
                                                  const BvProof* proof) {
  // Must be set before partition, which reads the classifier from the member.
  classifier_ = classifier;
  std::vector<TheoryLit> a, b;
  partition(proof, a, b);
  itp::EqSubstInterpolator general(tm_, classifier_);
  return general.get_interpolant(a, b);
}

void EqSubstInterpolator::partition(const BvProof* proof, std::vector<TheoryLit>& a,
                                    std::vector<TheoryLit>& b) {
  // Gives the same split as partition_conflict; the logger affects only the trace.
  for (TheoryLit l : proof->literals) {
    const bool in_b = literal_in_b(*classifier_, l);
    (in_b ? b : a).push_back(l);
    if (logger_ != nullptr && logger_->verbosity >= 4)
      (*logger_)("BV") << loglevel(4) << (in_b ? " B" : " A") << endlog;
  }
}

} // namespace qrx::bv::lazy
