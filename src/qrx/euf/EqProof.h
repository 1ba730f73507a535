// Proof nodes of the E-graph. A hypothesis names an asserted atom, a
// transitivity chain joins steps end to end, a congruence step equates two
// applications of one symbol from proofs of their arguments, and the root
// nodes name the contradiction (or the implied atom) the tree justifies.
//
//   EqHyp* h = ...;                       // x = y, held by the E-graph
//   auto* t = new EqTrans(x, z);          // steps x = y, y = z
//   ++h->refcount; t->steps.push_back(h);
//   auto* n = new EqNeq(atom, t, nullptr); // atom x = z asserted false
//   qrx::proof::release(n);
//
// Every node holds one reference on each sub-proof it stores; nodes are
// freed through qrx::proof::release, which never recurses.
#pragma once

#include "qrx/dpll/Proof.h"

#include <deque>
#include <vector>

namespace qrx {

class Term_;

namespace euf {

class EqProof : public qrx::proof::Proof {
public:
  EqProof(const Term_* l, const Term_* r) : left(l), right(r) {}
  virtual const Term_* get_left() const { return left; }
  virtual const Term_* get_right() const { return right; }

  const Term_* left;
  const Term_* right;
};

// left = right justified by the asserted `atom` (for a Boolean atom t:
// left t, right true).
class EqHyp : public EqProof {
public:
  EqHyp(const Term_* l, const Term_* r, const Term_* a) : EqProof(l, r), atom(a) {}
  const Term_* atom;
};

// left = x1 = ... = right, one step per link; a step may be oriented
// either way. No steps: left and right are the same node.
class EqTrans : public EqProof {
public:
  using EqProof::EqProof;
  ~EqTrans() override;
  std::deque<EqProof*> steps;
};

// f(a1..an) = f(b1..bn); args[i] proves ai = bi, null when they are the
// same term.
class EqCongr : public EqProof {
public:
  using EqProof::EqProof;
  ~EqCongr() override;
  std::vector<EqProof*> args;
};

// The proof p shows get_left() = get_right() about the atom t: with u
// given, t = u (a Boolean atom and true); otherwise t's two arguments.
class EqNeq : public EqProof {
public:
  EqNeq(const Term_* t, EqProof* p, const Term_* u);
  ~EqNeq() override;
  const Term_* get_left() const override;
  const Term_* get_right() const override;
  const Term_* atom() const { return left; }
  EqProof* proof() const { return proof_; }
  const Term_* third() const { return third_; }

private:
  EqProof* proof_;
  const Term_* third_;
};

// Two distinct constants that `proof` shows equal (null allowed).
class EqNumericNeq : public EqProof {
public:
  EqNumericNeq(const Term_* c1, const Term_* c2, EqProof* p) : EqProof(c1, c2), proof(p) {}
  ~EqNumericNeq() override;
  EqProof* proof;
};

// `atom` x <= y asserted false while x's class holds the numeral left and
// y's the numeral right, left not above right.
class EqNumericRel : public EqProof {
public:
  EqNumericRel(const Term_* c1, const Term_* c2, const Term_* a, EqProof* pl, EqProof* pr)
      : EqProof(c1, c2), atom(a), proof_left(pl), proof_right(pr) {}
  ~EqNumericRel() override;
  const Term_* atom;
  EqProof* proof_left;
  EqProof* proof_right;
};

// The Ackermann lemma of the applications left and right: their argument
// equalities imply left = right.
class EqDynAck : public EqProof {
public:
  using EqProof::EqProof;
};

} // namespace euf
} // namespace qrx
