// Proof nodes of linear arithmetic: the leaves and steps of a Farkas-style
// derivation. Nodes are reference-counted (qrx::proof::Proof); a node
// starts with one reference, its maker's, and constructors take over the
// references they are handed. Kinds are told apart by run-time type.
//
//   LaHyp(c, side)           the told constraint c (side: 0 for a bound; +1
//                            the lower, −1 the upper half of an equality or
//                            disequality)
//   LaComb(c1, p1, c2, p2)   c1·p1 + c2·p2 (a null coefficient is 1)
//   LaCombImp(c, side, p)    constraint c follows from p
//   LaNeq(c, p1, p2)         c: x ≠ b is refuted by refutations of x < b
//                            and of x > b
#pragma once

#include "qrx/dpll/Proof.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/Equation.h"
#include "qrx/terms/TheoryLit.h"

namespace qrx {
class Term_;
}

namespace qrx::la {

class LaProof : public proof::Proof {};

class LaHyp final : public LaProof {
public:
  LaHyp(int c, int s) : constraint(c), side(s) {}
  int constraint;
  int side;
};

class LaComb final : public LaProof {
public:
  LaComb(QNumber* c1, proof::Proof* p1, QNumber* c2, proof::Proof* p2, int violation, int sign,
         int comparison);
  ~LaComb() override;

  const QNumber& coeff1() const { return c1 != nullptr ? *c1 : one; }
  const QNumber& coeff2() const { return c2 != nullptr ? *c2 : one; }

  QNumber* c1;
  QNumber* c2;
  LaProof* p1;
  LaProof* p2;
  int violation;
  int sign;
  int comparison;

  static const QNumber one;
};

class LaCombImp : public LaProof {
public:
  LaCombImp(int implied, int side, proof::Proof* p);
  ~LaCombImp() override;
  int implied;
  int side;
  LaProof* proof;
};

class LaNeq : public LaProof {
public:
  LaNeq(int c, LaProof* a, LaProof* b) : constraint(c), p1(a), p2(b) {}
  ~LaNeq() override;
  int constraint;
  LaProof* p1;
  LaProof* p2;
};

class LaFakeHyp : public LaProof {
public:
  ~LaFakeHyp() override { delete equation; }
  int constraint = 0;
  int side = 0;
  Equation* equation = nullptr;
};

class LaUnitLemma : public LaProof {
public:
  TheoryLit literal;
};

class LaEqSplitLemma : public LaProof {
public:
  const Term_* equality = nullptr;
  const Term_* first = nullptr;
  const Term_* second = nullptr;
};

// What the rule of an arithmetic proof node is, in words, for messages:
// "a combination of constraints", "an integer equality split", ...;
// "no proof" for null and "a proof of another theory" for a node of none
// of the arithmetic kinds.
const char* rule_name(const proof::Proof* p);

} // namespace qrx::la
