// LA(Z) interpolation of lazy bit-vector conflicts: the conflict's A and B
// parts are encoded into linear integer arithmetic over a private term
// manager, a private solver with LA(Z) interpolation interpolates the
// encodings, and the integer interpolant is translated back into
// bit-vector terms and checked against the bit-vector semantics before it
// is returned. Null whenever no checked interpolant comes out; the front
// end then tries its next technique.
//
//   qrx::bv::lazy::LiaInterpolator lia(&tm);
//   lia.set_solvers(&source);               // made by the environment
//   lia.init(classifier, proof);
//   if (const qrx::Term_* i = lia.get_interpolant()) ...
//
// The private solvers come from the environment package, which sits above
// the theory solvers: the LiaSolverSource interface below.
#pragma once

#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <memory>

namespace qrx {
class Logger;
class StdTermSimplifier;
class Term_;
class TermManager;
namespace itp {
class TheoryAtomClassifier;
}

namespace bv::lazy {

class BvLiaEncoder;
class BvProof;

// The private solvers of the LA(Z) technique.
class LiaSolverSource {
public:
  virtual ~LiaSolverSource() = default;
  // A McMillan interpolant of a_part against b_part (formulas of lia, which
  // may be true but not false) from a solver with LA(Z) interpolation over
  // lia; null when a_part and b_part are satisfiable together.
  virtual const Term_* lia_interpolant(TermManager* lia, const Term_* a_part,
                                       const Term_* b_part) = 0;
  // Whether a bit-vector solver over tm refutes f within the given number
  // of propagations; false when f is satisfiable or the budget runs out.
  virtual bool bv_refutes(TermManager* tm, const Term_* f, std::uint64_t propagations) = 0;
};

class LiaInterpolator {
public:
  explicit LiaInterpolator(TermManager* tm);
  ~LiaInterpolator();
  LiaInterpolator(const LiaInterpolator&) = delete;
  LiaInterpolator& operator=(const LiaInterpolator&) = delete;

  void set_logger(Logger* l) { logger_ = l; }
  void set_solvers(LiaSolverSource* s) { solvers_ = s; }
  // Prepares one query; decides it at once when one side is empty or
  // already colourable by the other.
  void init(itp::TheoryAtomClassifier* classifier, const BvProof* proof);
  const Term_* get_interpolant();
  // The encodings of a and b, with one shared constant per compound
  // bit-vector term common to both.
  void encode_into_lia(const Term_* a, const Term_* b);
  // The back translation, null when there is none.
  const Term_* make_bv_interpolant(const Term_* lia_itp);
  // (A and not I) or (B and I) refuted within the propagation budget.
  bool check_bv_interpolant(const Term_* itp);

  // The check's budget of propagations.
  static constexpr std::uint64_t check_propagations = 10000000;

  TermManager* lia_manager() const { return lia_tm_.get(); }
  BvLiaEncoder* encoder() const { return encoder_.get(); }
  const Term_* a_encoding() const { return a_enc_; }
  const Term_* b_encoding() const { return b_enc_; }

private:
  void reset();

  TermManager* tm_;
  Logger* logger_ = nullptr;
  LiaSolverSource* solvers_ = nullptr;
  itp::TheoryAtomClassifier* classifier_ = nullptr;
  std::unique_ptr<TermManager> lia_tm_;
  std::unique_ptr<StdTermSimplifier> simplifier_;
  std::unique_ptr<BvLiaEncoder> encoder_;
  const Term_* a_enc_ = nullptr;
  const Term_* b_enc_ = nullptr;
  const Term_* ready_ = nullptr;
  const Term_* a_ = nullptr;
  const Term_* b_ = nullptr;
};

} // namespace bv::lazy
} // namespace qrx
