/*
 * Builds an interpolant from the literal list of a conflict proof, without reading any of the
 * proof's steps. The entry point stores the classifier that both routes read, so it has to run
 * before either route is used directly. A null from the equality route falls through to the solver
 * route, while an exception from either reaches the caller.
 */
#include "qrx/fp/FpLazyBvInterpolator.h"

#include "qrx/euf/EqSubstInterpolator.h"
#include "qrx/fp/FpAcdclSolver.h"
#include "qrx/fp/FpBvLazySolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/itp/TheoryAtomClassifier.h"

#include <vector>

namespace qrx::fp {

const Term_* FpLazyBvInterpolator::get_interpolant(itp::TheoryAtomClassifier* c,
                                                   const FpBvProof* proof) {
  classifier = c;
  if (eq_inlining) {
    if (const Term_* i = get_eq_interpolant(proof)) return i;
  }
  return get_interval_interpolant(proof);
}

const Term_* FpLazyBvInterpolator::get_eq_interpolant(const FpBvProof* proof) {
  std::vector<TheoryLit> a, b;
  // Shared atoms join the B side, so a holds only A-local literals. Any other class throws, which
  // also skips the interval route.
  for (TheoryLit l : proof->literals) {
    const auto s = classifier->classify_atom(l.atom());
    if (s == itp::TheoryAtomClassifier::A_LOCAL)
      a.push_back(l);
    else if (s == itp::TheoryAtomClassifier::B_LOCAL || s == itp::TheoryAtomClassifier::AB_COMMON)
      b.push_back(l);
    else
      throw error("bad status hyp");
  }
  return itp::EqSubstInterpolator(term_manager, classifier).get_interpolant(a, b);
}

const Term_* FpLazyBvInterpolator::get_interval_interpolant(const FpBvProof* proof) {
  Configuration config;
  config.proof_generation = true;
  config.interpolation = true;
  config.theory.fp.mode = 2;
  config.theory.fp.interpolation_mode = algorithm == itp::Interpolator::MCMILLAN_PRIME ? 4
                                        : algorithm == itp::Interpolator::SYMMETRIC    ? 2
                                                                                       : 0;
  config.theory.fp.acdcl_single_propagation_limit = 100;
  // The solver is given the address of a part of config, so config is declared first and outlives
  // it.
  FpAcdclSolver acdcl(&config.theory.fp, term_manager);
  for (TheoryLit l : proof->literals) {
    acdcl.tell_atom(l.atom());
    acdcl.assume(l);
  }
  if (acdcl.check(false)) throw error("Impossible to get an unsat proof with ACDCL");
  proof::Proof* p = acdcl.get_conflict_proof();
  const Term_* i = nullptr;
  if (p != nullptr) {
    try {
      i = acdcl.get_theory_interpolant(classifier, p);
    } catch (...) {
      // The proof is released by hand on both paths, here before the exception travels on.
      proof::release(p);
      throw;
    }
    proof::release(p);
  }
  if (i == nullptr) throw error("Impossible to get an interpolant with ACDCL");
  return i;
}

} // namespace qrx::fp
