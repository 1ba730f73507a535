// Lemmas of products.
#include "qrx/na/MultAxioms.h"

#include "qrx/terms/TermManager.h"

namespace qrx::na {

namespace {
const Term_* arg(const Term_* t, int i) {
  return t->get_child(static_cast<unsigned long>(i));
}
} // namespace

// Works in stages. Unless all is set, a later kind is tried only while the earlier ones have added
// nothing, so cheap sign facts come before proportionality. A filtered term adds nothing and
// returns 0.
unsigned MultAxioms::make_initial_axioms(bool all, const Term_* t, ClauseVec& clauses,
                                         ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(t)) return 0;
  unsigned n = make_sign_lemma(t, clauses, proofs);
  if (n == 0 || all) n += make_zero_lemma(t, clauses, proofs);
  if (n == 0 || all) n += make_neutral_lemma(t, clauses, proofs);
  if (!all && n > 0) return n;
  const Term_* x = arg(t, 0);
  const Term_* y = arg(t, 1);
  n += make_proportionality_lemma(t, x, y, clauses, proofs);
  // For a square the swapped call would build the same clauses again.
  if (x != y) n += make_proportionality_lemma(t, y, x, clauses, proofs);
  return n;
}

// States that moving signs between the factors keeps the product: t equals (-x)(-y), -((-x)y) and
// -(x(-y)). The forms are new product terms, tied to t by a one-literal equality.
unsigned MultAxioms::make_sign_lemma(const Term_* t, ClauseVec& clauses, ProofVec* proofs) {
  const Term_* x = arg(t, 0);
  const Term_* y = arg(t, 1);
  const Term_* nx = make_neg(x);
  const Term_* ny = make_neg(y);
  const Term_* forms[3] = {make_mul(nx, ny), make_neg(make_mul(nx, y)), make_neg(make_mul(x, ny))};
  unsigned n = 0;
  for (const Term_* e : forms) {
    // An equality is added only when both sides have model values and these differ; an undefined
    // value skips the form.
    if (ev->cmp_model(t, e, CmpOp::NE, false) != l_True) continue;
    LemmaBuilder b = builder();
    b.eq(t, e, false, false);
    n += commit<MulSignLemma>(b, clauses, proofs, num_sign, false);
  }
  return n;
}

// Relates the sign of t to the signs of its factors. The third argument of eq and leq negates the
// literal, so a premise is passed with true and a conclusion with false, or a strict relation is
// written as the negation of the reverse leq.
unsigned MultAxioms::make_zero_lemma(const Term_* t, ClauseVec& clauses, ProofVec* proofs) {
  const Term_* x = arg(t, 0);
  const Term_* y = arg(t, 1);
  const Term_* zero = tm->make_number(0);
  unsigned n = 0;
  auto done = [&](const LemmaBuilder& b) {
    n += commit<MulZeroLemma>(b, clauses, proofs, num_zero);
  };
  // A square needs four clauses: x = 0 gives t = 0, t = 0 gives x = 0, and x > 0 or x < 0 gives t
  // > 0.
  if (x == y) {
    LemmaBuilder b1 = builder();
    b1.eq(x, zero, true);
    b1.eq(t, zero, false);
    done(b1);
    LemmaBuilder b2 = builder();
    b2.eq(t, zero, true);
    b2.eq(x, zero, false);
    done(b2);
    LemmaBuilder b3 = builder();
    b3.leq(x, zero, false);
    b3.leq(t, zero, true);
    done(b3);
    LemmaBuilder b4 = builder();
    b4.leq(zero, x, false);
    b4.leq(t, zero, true);
    done(b4);
    return n;
  }
  {
    LemmaBuilder b = builder();
    b.eq(x, zero, true);
    b.eq(t, zero, false);
    done(b);
  }
  {
    LemmaBuilder b = builder();
    b.eq(y, zero, true);
    b.eq(t, zero, false);
    done(b);
  }
  {
    // The converse of the two clauses above: a zero product needs a zero factor, and either one
    // may be it.
    LemmaBuilder b = builder();
    b.eq(t, zero, true);
    b.eq(x, zero, false);
    b.eq(y, zero, false);
    done(b);
  }
  // (l0 op), with each literal given as (u, v, negated) of u <= v.
  struct L {
    const Term_* u;
    const Term_* v;
    bool neg;
  };
  // Read a row as two premises and a conclusion. Row one says y >= 0 and x <= 0 give t <= 0; row
  // three says x > 0 and y > 0 give t > 0. Rows 1, 2, 5 and 6 have closed premises and
  // conclusions, the others strict ones. With x = 2, y = 3 and t = -1 the model breaks rows three
  // and five.
  const L rows[8][3] = {
      {{t, zero, false}, {zero, y, true}, {x, zero, true}},
      {{t, zero, false}, {zero, x, true}, {y, zero, true}},
      {{x, zero, false}, {y, zero, false}, {t, zero, true}},
      {{zero, x, false}, {zero, y, false}, {t, zero, true}},
      {{zero, t, false}, {zero, y, true}, {zero, x, true}},
      {{zero, t, false}, {x, zero, true}, {y, zero, true}},
      {{x, zero, false}, {zero, y, false}, {zero, t, true}},
      {{zero, x, false}, {y, zero, false}, {zero, t, true}},
  };
  for (const auto& row : rows) {
    LemmaBuilder b = builder();
    for (const L& l : row)
      b.leq(l.u, l.v, l.neg);
    done(b);
  }
  return n;
}

// Captures when a product equals one of its factors. For t = y this happens exactly when x = 1 or
// y = 0, which takes two implications and a converse.
unsigned MultAxioms::make_neutral_lemma(const Term_* t, ClauseVec& clauses, ProofVec* proofs) {
  const Term_* x = arg(t, 0);
  const Term_* y = arg(t, 1);
  const Term_* zero = tm->make_number(0);
  const Term_* one = tm->make_number(1);
  unsigned n = 0;
  // Builds a = av implies c = cv.
  auto two = [&](const Term_* a, const Term_* av, const Term_* c, const Term_* cv) {
    LemmaBuilder b = builder();
    b.eq(a, av, true);
    b.eq(c, cv, false);
    n += commit<MulNeutralLemma>(b, clauses, proofs, num_neutral);
  };
  // Builds c = cv implies a = av or d = dv, the converse direction.
  auto three = [&](const Term_* c, const Term_* cv, const Term_* a, const Term_* av, const Term_* d,
                   const Term_* dv) {
    LemmaBuilder b = builder();
    b.eq(c, cv, true);
    b.eq(a, av, false);
    b.eq(d, dv, false);
    n += commit<MulNeutralLemma>(b, clauses, proofs, num_neutral);
  };
  // With equal factors both roles fall together: t = x holds just for x = 1 or x = 0, so three
  // clauses are enough.
  if (x == y) {
    two(x, one, t, x);
    two(x, zero, t, x);
    three(t, x, x, one, x, zero);
    return n;
  }
  two(x, one, t, y);
  // At y = 0 both t and y are zero, which is why the conclusion can be t = y and not t = 0.
  two(y, zero, t, y);
  three(t, y, x, one, y, zero);
  two(y, one, t, x);
  two(x, zero, t, x);
  three(t, x, y, one, x, zero);
  return n;
}

// Compares |t| with |y| according to whether |x| is above or below 1. The absolute values are not
// terms; they are replaced by x, y and t with signs chosen from the model, and guards make the
// clause hold under that choice alone. Example: x = -2, y = 3, t = -1 gives xp = 2, yp = 3, tp =
// 1, and the first clause (xp >= 1 implies yp <= tp) is violated.
unsigned MultAxioms::make_proportionality_lemma(const Term_* t, const Term_* x, const Term_* y,
                                                ClauseVec& clauses, ProofVec* proofs) {
  const Term_* zero = tm->make_number(0);
  const Term_* one = tm->make_number(1);
  const Term_* minus = tm->make_number(-1);
  // An undefined value counts as not negative here, so the term itself is used and the guard says
  // it is >= 0.
  const bool negx = ev->cmp_model(x, zero, CmpOp::LT, false) == l_True;
  const bool negy = ev->cmp_model(y, zero, CmpOp::LT, false) == l_True;
  const Term_* xp = negx ? tm->make_times(minus, x) : x;
  const Term_* yp = negy ? tm->make_times(minus, y) : y;
  // The product is negated only if exactly one factor is, so that tp = xp * yp stays true.
  const Term_* tp = negx == negy ? t : tm->make_times(minus, t);
  unsigned n = 0;
  // The guards are the negated literals 0 <= xp and 0 <= yp. Without them the clause would claim
  // the relation for signs where it does not hold.
  auto start = [&]() {
    LemmaBuilder b = builder();
    b.leq(zero, xp, true, false);
    b.leq(zero, yp, true, false);
    return b;
  };
  auto done = [&](const LemmaBuilder& b) {
    n += commit<MulProportionalityLemma>(b, clauses, proofs, num_proportionality);
  };
  {
    LemmaBuilder b = start();
    b.leq(one, xp, true);
    b.leq(yp, tp, false);
    done(b);
  }
  {
    // For y = 0 both yp and tp are zero, so the order holds whatever x is; a later block gives the
    // other direction.
    LemmaBuilder b = start();
    b.eq(y, zero, true);
    b.leq(yp, tp, false);
    done(b);
  }
  {
    LemmaBuilder b = start();
    b.leq(xp, one, true);
    b.leq(tp, yp, false);
    done(b);
  }
  {
    LemmaBuilder b = start();
    b.eq(y, zero, true);
    b.leq(tp, yp, false);
    done(b);
  }
  {
    // The converse of the first clause: |y| <= |t| forces |x| >= 1, except at y = 0, where both
    // sides are zero and x is free.
    LemmaBuilder b = start();
    b.leq(yp, tp, true);
    b.leq(one, xp, false);
    b.eq(y, zero, false);
    done(b);
  }
  {
    LemmaBuilder b = start();
    b.leq(tp, yp, true);
    b.leq(xp, one, false);
    b.eq(y, zero, false);
    done(b);
  }
  return n;
}

// The plane touches the surface x * y along x = a and y = b, because x y - T = (x - a)(y - b). The
// sign of that product tells on which side of the plane t lies, which is what make_tangent_lemma
// uses.
const Term_* MultAxioms::make_tangent_plane(const Term_* t, const QNumber& a, const QNumber& b) {
  const Term_* x = arg(t, 0);
  const Term_* y = arg(t, 1);
  const Term_* ah = tm->make_number(a);
  const Term_* bh = tm->make_number(b);
  return tm->make_plus(tm->make_plus(tm->make_times(bh, x), tm->make_times(ah, y)),
                       tm->make_times(tm->make_number(-1), tm->make_times(ah, bh)));
}

// Adds the exact lines through the point (a, b) and the half-spaces cut by the plane. Example with
// a = 2, b = 3 at x = 1, y = 5: T = 3 + 10 - 6 = 7 and x y = 5, so t < T, matching (1 - 2)(5 - 3)
// = -2. A filtered term adds nothing.
unsigned MultAxioms::make_tangent_lemma(const Term_* t, const QNumber& a, const QNumber& b,
                                        bool check, ClauseVec& clauses, ProofVec* proofs) {
  if (filter != nullptr && filter->filter_term(t)) return 0;
  const Term_* x = arg(t, 0);
  const Term_* y = arg(t, 1);
  const Term_* ah = tm->make_number(a);
  const Term_* bh = tm->make_number(b);
  const Term_* T = make_tangent_plane(t, a, b);
  unsigned n = 0;
  // Each clause starts from a builder carrying the caller's check flag, so the setting reaches
  // lines and planes alike.
  auto fresh = [&]() {
    LemmaBuilder lb = builder();
    lb.check = check;
    return lb;
  };
  auto done = [&](const LemmaBuilder& lb) {
    n += commit<MulTangentLemma>(lb, clauses, proofs, num_tangent);
  };
  // x = c -> t = c * z
  auto line = [&](const Term_* v, const Term_* c, const Term_* z) {
    LemmaBuilder lb = fresh();
    lb.eq(v, c, true);
    lb.eq(t, tm->make_times(c, z), false);
    done(lb);
  };
  // The plane clause: literals (l1) (l2) and the conclusion on t, each
  // with the test the model must meet.
  struct Side {
    const Term_* u;
    const Term_* v; // literal (u <= v)
    const Term_* tu;
    const Term_* tv;
    CmpOp top; // test [tu top tv] is true
  };
  // The side literals are the negated premises: (a <= x) stands for the premise x < a. With below
  // set the conclusion is t < T, otherwise t > T, both written as a negated leq.
  auto plane = [&](std::initializer_list<Side> sides, bool below) {
    LemmaBuilder lb = fresh();
    lb.strict_single = false;
    for (const Side& s : sides) {
      lb.leq(s.u, s.v, false, false);
      // The literals are added without their own test, and the model test is given separately, on
      // the operands and operator named by the side.
      lb.test(s.tu, s.tv, s.top, true);
    }
    if (below) {
      lb.leq(T, t, true, false); // t < T
      lb.test(t, T, CmpOp::LE, false);
    } else {
      lb.leq(t, T, true, false); // t > T
      lb.test(t, T, CmpOp::GE, false);
    }
    done(lb);
  };
  if (x != y) {
    line(x, ah, y);
    line(y, bh, x);
    // The four quadrants around (a, b). Where x - a and y - b differ in sign t lies below the
    // plane, as in these first two; where they agree it lies above, as in the last two.
    plane({{ah, x, x, ah, CmpOp::LE}, {y, bh, y, bh, CmpOp::GE}}, true);
    plane({{x, ah, x, ah, CmpOp::GE}, {bh, y, y, bh, CmpOp::LE}}, true);
    plane({{ah, x, x, ah, CmpOp::LE}, {bh, y, y, bh, CmpOp::LE}}, false);
    plane({{x, ah, x, ah, CmpOp::GE}, {y, bh, y, bh, CmpOp::GE}}, false);
    return n;
  }
  // For a square, a and b are two points on one parabola and T is (a + b) x - a b: the chord
  // through them, or the tangent when they are equal.
  const bool same = a == b;
  const bool a_low = a < b;
  const Term_* lh = a_low ? ah : bh;
  const Term_* hh = a_low ? bh : ah;
  line(x, ah, x);
  // With a = b there is no second line and no interval between the points. Example of the chord: a
  // = 1, b = 3, x = 2 gives T = 8 - 3 = 5, above x x = 4.
  if (!same) {
    line(x, bh, x);
    // Between the two points the square lies below the plane; the
    // literal of a comes first.
    if (a_low)
      plane({{x, lh, x, lh, CmpOp::GE}, {hh, x, x, hh, CmpOp::LE}}, true);
    else
      plane({{hh, x, x, hh, CmpOp::LE}, {x, lh, x, lh, CmpOp::GE}}, true);
  }
  // Outside the points the parabola lies above T. Both branches add the same two clauses; the
  // order follows a, so the clause for the side of a comes first.
  if (a_low || same) {
    plane({{lh, x, x, lh, CmpOp::LE}}, false);
    plane({{x, hh, x, hh, CmpOp::GE}}, false);
  } else {
    plane({{x, hh, x, hh, CmpOp::GE}}, false);
    plane({{lh, x, x, lh, CmpOp::LE}}, false);
  }
  return n;
}

// States that larger factors give a larger product, with t1 as the smaller one. It covers one
// direction, so a caller wanting both must also pass the pair swapped.
unsigned MultAxioms::make_monotonicity_lemma(const Term_* t1, const Term_* t2, ClauseVec& clauses,
                                             ProofVec* proofs) {
  if (filter != nullptr && filter->filter_pair(t1, t2)) return 0;
  const Term_* x1 = arg(t1, 0);
  const Term_* y1 = arg(t1, 1);
  const Term_* x2 = arg(t2, 0);
  const Term_* y2 = arg(t2, 1);
  // Orders the factors of each product by absolute model value, so that small is compared with
  // small and large with large. If a value is missing the factors stay in place.
  const bool sw1 = ev->cmp_model(x1, y1, CmpOp::GT, true) == l_True;
  const bool sw2 = ev->cmp_model(x2, y2, CmpOp::GT, true) == l_True;
  const Term_* s1 = sw1 ? y1 : x1;
  const Term_* l1 = sw1 ? x1 : y1;
  const Term_* s2 = sw2 ? y2 : x2;
  const Term_* l2 = sw2 ? x2 : y2;
  const Term_* c = nullptr;
  const Term_* d = nullptr;
  const Term_* e = nullptr;
  // Looks for a factor common to both products, leaving d in t1 and e in t2. The pair then reduces
  // to multiplying d < e by c, a shorter clause than the general form.
  if (s1 == s2) {
    c = s1, d = l1, e = l2;
  } else if (s1 == l2) {
    c = s1, d = l1, e = s2;
  } else if (l1 == s2) {
    c = l1, d = s1, e = l2;
  } else if (l1 == l2) {
    c = l1, d = s1, e = s2;
  }
  if (c != nullptr) {
    const std::uint64_t before = num_bound;
    // The literal not (e <= d) is d < e, so it agrees with the operator LT that is passed beside
    // it.
    const unsigned k = make_bound_lemma(c, d, e, TheoryLit(tm->make_leq(e, d), true), CmpOp::LT, t1,
                                        t2, clauses, proofs);
    if (k > 0) {
      // The lemma was counted as a bound lemma; the count is moved, so that it appears once, under
      // monotonicity.
      num_monotonicity += num_bound - before;
      num_bound = before;
      return k;
    }
  }
  // Reached when no factor is shared or the bound lemma was not made.
  const Term_* zero = tm->make_number(0);
  const Term_* minus = tm->make_number(-1);
  const Term_* f[4] = {s1, l1, s2, l2};
  bool neg[4];
  const Term_* fp[4];
  for (int i = 0; i < 4; ++i) {
    neg[i] = ev->cmp_model(f[i], zero, CmpOp::LT, false) == l_True;
    fp[i] = neg[i] ? tm->make_times(minus, f[i]) : f[i];
  }
  const Term_* t1p = neg[0] == neg[1] ? t1 : tm->make_times(minus, t1);
  const Term_* t2p = neg[2] == neg[3] ? t2 : tm->make_times(minus, t2);
  // strict[i]: the guard of factor i is strict.
  auto start = [&](bool small_strict, bool large_strict) {
    LemmaBuilder b = builder();
    for (int i = 0; i < 4; ++i) {
      const bool strict = i % 2 == 0 ? small_strict : large_strict;
      if (neg[i])
        b.leq(zero, f[i], false, false);
      else if (strict)
        b.leq(f[i], zero, false, false);
      else
        b.leq(zero, f[i], true, false);
    }
    return b;
  };
  unsigned n = 0;
  auto done = [&](const LemmaBuilder& b) {
    n += commit<MulMonotonicityLemma>(b, clauses, proofs, num_monotonicity);
  };
  {
    // |s1| <= |s2| and |l1| <= |l2| give |t1| <= |t2|.
    LemmaBuilder b = start(false, false);
    b.leq(fp[0], fp[2], true);
    b.leq(fp[1], fp[3], true);
    b.leq(t1p, t2p, false);
    done(b);
  }
  {
    // |s1| < |s2| makes the result strict, but only if the large factors are nonzero: with s1 = 1,
    // s2 = 2 and l1 = l2 = 0 both products are 0. Hence the strict guard on them.
    LemmaBuilder b = start(false, true);
    b.leq(fp[2], fp[0], false);
    b.leq(fp[1], fp[3], true);
    b.leq(t2p, t1p, true);
    done(b);
  }
  {
    // The mirror case: the large factors differ strictly, so the small ones must be nonzero.
    LemmaBuilder b = start(true, false);
    b.leq(fp[0], fp[2], true);
    b.leq(fp[3], fp[1], false);
    b.leq(t2p, t1p, true);
    done(b);
  }
  return n;
}

// Multiplies q op r by p, using the sign p has in the model. A numeral p, a p without a value and
// a p that is zero give no lemma; the last has no sign to guard with.
unsigned MultAxioms::make_bound_lemma(const Term_* p, const Term_* q, const Term_* r, TheoryLit lit,
                                      CmpOp op, const Term_* s, const Term_* s2, ClauseVec& clauses,
                                      ProofVec* proofs) {
  if (filter != nullptr && filter->filter_bound(p, q, r, lit, op)) return 0;
  if (tm->is_number(p->get_symbol())) return 0;
  QNumber pv;
  if (!ev->get_model(p, pv) || pv.is_zero()) return 0;
  const bool positive = pv.sign() > 0;
  // A negative multiplier turns the relation: with p = -2, q = 1, r = 4, the bound q < r becomes p
  // q > p r, that is -2 > -8.
  const CmpOp op2 = positive ? op : static_cast<CmpOp>(la::LinearTerm::flip_op(op));
  const Term_* atom;
  bool cneg = false;
  // The literal (atom, cneg) states s op2 s2. Strict relations are written as a negated leq in the
  // other direction; an operator without a case gives no lemma.
  switch (op2) {
  case CmpOp::LT:
    atom = tm->make_leq(s2, s), cneg = true;
    break;
  case CmpOp::LE:
    atom = tm->make_leq(s, s2);
    break;
  case CmpOp::EQ:
    atom = tm->make_equal(s, s2);
    break;
  case CmpOp::GE:
    atom = tm->make_leq(s2, s);
    break;
  case CmpOp::GT:
    atom = tm->make_leq(s, s2), cneg = true;
    break;
  default:
    return 0;
  }
  const lbool premise = ev->cmp_model(q, r, op, false);
  const lbool conclusion = ev->cmp_model(s, s2, op2, false);
  const Term_* zero = tm->make_number(0);
  // The literal p <= 0, or 0 <= p for a negative p, excuses the clause once p loses the sign
  // assumed here.
  auto guard = [&](LemmaBuilder& b) {
    if (positive)
      b.leq(p, zero, false, false);
    else
      b.leq(zero, p, false, false);
  };
  unsigned n = 0;
  // The bound holds in the model but its product does not: the clause derives the product relation
  // from the bound.
  if (premise == l_True && conclusion == l_False) {
    LemmaBuilder b = builder();
    guard(b);
    b.lit(lit.atom(), !lit.negated());
    b.lit(atom, cneg);
    // The opposite mismatch: the product relation holds and the bound does not. Since p is
    // strictly nonzero the step can be undone, so the clause derives the bound. If either side is
    // undefined, neither case applies.
    n += commit<MulBoundLemma>(b, clauses, proofs, num_bound, false);
  } else if (premise == l_False && conclusion == l_True) {
    LemmaBuilder b = builder();
    b.lit(atom, !cneg);
    b.lit(lit.atom(), lit.negated());
    guard(b);
    n += commit<MulBoundLemma>(b, clauses, proofs, num_bound, false);
  }
  return n;
}

// Opens nested products, left child first, until f is met once; what is left on the stack is then
// multiplied in whole. From (x y)(x z), taking out x gives (1 y)(x z). If f does not occur, the
// full product is rebuilt. Products are opened before they are compared, so f has to be a
// non-product to be found.
const Term_* MultAxioms::remove_factor(const Term_* t, const Term_* f) {
  const Symbol* rt = tm->get_times_symbol(false);
  const Symbol* it = tm->get_times_symbol(true);
  const Term_* result = tm->make_number(1);
  bool skipped = false;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!skipped && (u->get_symbol() == rt || u->get_symbol() == it)) {
      stack.push_back(u->get_child(1));
      stack.push_back(u->get_child(0));
      continue;
    }
    if (!skipped && u == f) {
      skipped = true;
      continue;
    }
    result = tm->make_times(result, u);
  }
  return result;
}

// Bound lemmas made on behalf of make_monotonicity_lemma appear under monotonicity here.
TheoryStats MultAxioms::get_stats() const {
  return {{"num_zero_lemmas", std::to_string(num_zero)},
          {"num_sign_lemmas", std::to_string(num_sign)},
          {"num_neutral_lemmas", std::to_string(num_neutral)},
          {"num_proportionality_lemmas", std::to_string(num_proportionality)},
          {"num_bound_lemmas", std::to_string(num_bound)},
          {"num_tangent_lemmas", std::to_string(num_tangent)},
          {"num_monotonicity_lemmas", std::to_string(num_monotonicity)}};
}

} // namespace qrx::na
