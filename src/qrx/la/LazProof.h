// Proof nodes of the integer layer, beside the rational ones of the
// simplex (qrx/la/LaProof.h); they are kept with the arithmetic core, below
// the integer layer that makes them, so that the interpolator can read
// them. All are reference-counted proof nodes told apart by run-time type:
//
//   LaZConflict          a conflict over the listed constraint ids
//   LaZBBLemma           a branch-and-bound lemma handed to the SAT search
//   LaZEqSubProof        equalities with no common integer solution, with
//                        the multiplier of each in the infeasible combination
//   LaZTighteningProof   a derived constraint: the equalities substituted
//                        into the last constraint of the list, their
//                        multipliers, and the divisor of the result
//   LaZInternalBBProof   a refuted split of the internal search: two branch
//                        constraints covering every integer point, each
//                        refuted by its sub-proof
//
// Children are held through ProofRef, an intrusive handle that owns one
// reference and releases it when it goes:
//
//   qrx::laz::ProofRef p = qrx::laz::ProofRef::adopt(simplex.get_conflict_proof());
//   qrx::laz::ProofRef q = p;            // a second reference
//   qrx::proof::Proof* out = q.detach(); // the reference passes to the caller
#pragma once

#include "qrx/dpll/Proof.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/LaProof.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/terms/TheoryLit.h"

#include <utility>
#include <vector>

namespace qrx::laz {

class ProofRef {
public:
  ProofRef() = default;
  // Takes over a reference the caller owns.
  static ProofRef adopt(proof::Proof* p) {
    ProofRef r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static ProofRef share(proof::Proof* p) {
    if (p != nullptr) ++p->refcount;
    return adopt(p);
  }
  ProofRef(const ProofRef& o) : p_(o.p_) {
    if (p_ != nullptr) ++p_->refcount;
  }
  ProofRef(ProofRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ProofRef& operator=(ProofRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ProofRef() { proof::release(p_); }

  proof::Proof* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller; the handle becomes empty.
  proof::Proof* detach() { return std::exchange(p_, nullptr); }
  void reset() { ProofRef().swap(*this); }
  void swap(ProofRef& o) noexcept { std::swap(p_, o.p_); }

private:
  proof::Proof* p_ = nullptr;
};

class LaZConflict : public dpll::proof::TheoryProof {
public:
  explicit LaZConflict(std::vector<int> ids) : constraints(std::move(ids)) {}
  std::vector<int> constraints;
};

class LaZBBLemma : public dpll::proof::TheoryProof {
public:
  LaZBBLemma(TheoryLit a, TheoryLit b, TheoryLit c) : lit1(a), lit2(b), lit3(c) {}
  TheoryLit lit1;
  TheoryLit lit2;
  TheoryLit lit3; // null for a lemma of two literals
};

class LaZEqSubProof : public dpll::proof::TheoryProof {
public:
  LaZEqSubProof(std::vector<int> ids, std::vector<QNumber> coeffs)
      : constraint_ids(std::move(ids)), coefficients(std::move(coeffs)) {}
  std::vector<int> constraint_ids;
  std::vector<QNumber> coefficients;
};

class LaZTighteningProof : public la::LaProof {
public:
  LaZTighteningProof(std::vector<int> ids, std::vector<QNumber> coeffs, QNumber divisor)
      : constraints(std::move(ids)), coefficients(std::move(coeffs)), gcd(std::move(divisor)) {}
  std::vector<int> constraints;      // the equalities, then the rewritten constraint
  std::vector<QNumber> coefficients; // one per equality
  QNumber gcd;                       // 0 when no variable was left
};

class LaZInternalBBProof : public dpll::proof::TheoryProof {
public:
  LaZInternalBBProof(int i1, const la::LinearTerm& t1, ProofRef p1, int i2,
                     const la::LinearTerm& t2, ProofRef p2)
      : proof1(std::move(p1)), proof2(std::move(p2)), id1(i1), id2(i2), term1(t1), term2(t2) {}
  ProofRef proof1;
  ProofRef proof2;
  int id1;
  int id2;
  la::LinearTerm term1;
  la::LinearTerm term2;
};

} // namespace qrx::laz
