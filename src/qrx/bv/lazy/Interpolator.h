// The interpolation front end of the lazy bit-vector engine: for one
// conflict (a BvProof) and the colouring of its atoms it tries equality
// substitution, the LA(Z) encoding and the bit level in the order of its
// mode; the bit level ends every order and always answers. It also splits
// conflicts over AB-mixed interface equalities, and on an explicit debug
// call writes the interpolation problem, or the check of an interpolant,
// as SMT-LIB files into a directory the caller chooses.
//
//   qrx::bv::lazy::Interpolator itp(&tm, &atoms, Interpolator::mode_of_option(v), false);
//   const qrx::Term_* i = itp.get_interpolant(classifier, proof);   // never null
//
// Options: "theory.bv.interpolation_mode" chooses the mode (mode_of_option),
// "theory.bv.proof_simplification" simplifies the private refutation of the
// bit level.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/theory/Services.h"

#include <memory>
#include <string>

namespace qrx {
class Term_;
class TermManager;
namespace proof {
class Proof;
}
namespace itp {
class EqItpMap;
class TheoryAtomClassifier;
} // namespace itp

namespace bv::lazy {

class AtomMap;
class BitInterpolator;
class BvProof;
class EqSubstInterpolator;
class LiaInterpolator;
class LiaSolverSource;

class Interpolator {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };
  // The techniques in the order tried; the bit level is always last.
  enum Mode { EQ_LIA_BIT = 0, LIA_EQ_BIT = 1, EQ_BIT = 2, LIA_BIT = 3, BIT = 4 };

  // The mode of a "theory.bv.interpolation_mode" value: 1 LIA_BIT, 2 BIT,
  // 3 LIA_EQ_BIT, 4 EQ_BIT, anything else EQ_LIA_BIT.
  static Mode mode_of_option(int value);

  // The dump files are numbered by the run's services (a fresh record of
  // the interpolator's own when null).
  Interpolator(TermManager* tm, AtomMap* atoms, Mode mode, bool proof_simplification,
               Services* services = nullptr);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  void set_logger(Logger* l);
  // Where the LA(Z) technique builds its private solvers; without one it
  // answers null and the next technique runs.
  void set_lia_solvers(LiaSolverSource* s);
  Mode mode() const { return mode_; }
  bool has_lia() const { return lia_ != nullptr; }
  bool has_eq_subst() const { return eq_ != nullptr; }

  // Never null; failures are exceptions.
  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, const BvProof* proof);
  // A new conflict (one reference, the caller's) in which every positive
  // mixed equality of eq_map (a = b, shared term c) is replaced by a = c
  // and b = c.
  proof::Proof* split_mixed_proof(itp::TheoryAtomClassifier* classifier, const BvProof* proof,
                                  itp::EqItpMap& eq_map);

  // Debugging aids that no solving path calls. Each writes into the
  // existing directory dir, creating its files exclusively (an existing
  // file is an error, never replaced): "itp_query.<n>.smt" poses the
  // interpolation problem; "a_implies_itp.<n>.smt" and "b_and_itp.<n>.smt"
  // are both unsatisfiable exactly when itp is an interpolant. n counts the
  // calls of each operation in the process, from 1. The path written.
  std::string dump_interpolation_problem(itp::TheoryAtomClassifier* classifier,
                                         const BvProof* proof, const std::string& dir);
  std::pair<std::string, std::string>
  dump_interpolation_check(itp::TheoryAtomClassifier* classifier, const BvProof* proof,
                           const Term_* itp, const std::string& dir);

private:
  TermManager* tm_;
  std::unique_ptr<BitInterpolator> bit_;
  std::unique_ptr<LiaInterpolator> lia_;
  std::unique_ptr<EqSubstInterpolator> eq_;
  Logger own_logger_;
  Logger* logger_;
  Mode mode_;
  ServicesHandle services_;
};

} // namespace bv::lazy
} // namespace qrx
