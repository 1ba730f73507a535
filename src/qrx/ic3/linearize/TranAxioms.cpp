// Lemmas about the abstract exp, sin and pi. Each builder returns its
// lemmas in a fixed order; the sine lemmas that rely on one period hold
// for the shifted applications, whose argument the shift invariant keeps
// in [-pi, pi).
#include "qrx/ic3/linearize/TranAxioms.h"

#include "qrx/infrastructure/Exception.h"

namespace qrx::ic3 {

namespace {

// lo <= x <= hi for the two different points, strict at an end that is 0.
const Term_* secant_range(FunctionAxioms& ax, const Term_* x, const QNumber& c1,
                          const QNumber& c2) {
  // The two points may come in either order, so they are sorted here and the callers need not do
  // it. They must differ, since a chord needs two points.
  const bool ordered = c1 < c2;
  const QNumber& lo = ordered ? c1 : c2;
  const QNumber& hi = ordered ? c2 : c1;
  const Term_* zero = ax.make_num(QNumber(0));
  // At 0 both functions have an exact rational value (exp 1, sin 0), so a chord can touch the
  // curve there and a strict lemma would be false at that point; the end is therefore left out. At
  // another rational point the value is irrational, so a rational bound misses it and the end can
  // stay. Points 2 and 0 give 0 < x and x <= 2.
  const Term_* a = lo.is_zero() ? ax.make_gt(x, zero) : ax.make_leq(ax.make_num(lo), x);
  const Term_* b = hi.is_zero() ? ax.make_lt(x, zero) : ax.make_leq(x, ax.make_num(hi));
  return ax.manager->make_and(a, b);
}

} // namespace

// ---- exp ------------------------------------------------------------------------------

FunctionAxioms::Terms ExpAxioms::make_initial_axioms(const Term_* e) {
  Terms out;
  const Term_* x = e->get_child(0);
  const Term_* zero = make_num(QNumber(0));
  const Term_* one = make_num(QNumber(1));
  if (add_lower_bound) out.push_back(make_gt(e, zero));
  if (add_zero) {
    // This fact is about the application to the numeral 0, not about e, and so holds whatever x
    // is.
    out.push_back(make_eq(fun_app(zero), one));
    out.push_back(make_eq(make_eq(x, zero), make_eq(e, one)));
    out.push_back(make_eq(make_lt(x, zero), make_lt(e, one)));
    // The line x + 1 touches exp at 0 alone and lies strictly below it elsewhere, which makes this
    // an equivalence and not just an implication.
    out.push_back(
        make_eq(manager->make_not(make_eq(x, zero)), make_gt(e, manager->make_plus(x, one))));
  }
  return out;
}

FunctionAxioms::Terms ExpAxioms::make_tangent_lemma(const Term_* e, const QNumber& c,
                                                    const QBounds& b, const QBounds& db) {
  // With a positive slope, the line stays below exp when b.first <= db.first <= exp(c); the two
  // pairs must therefore fit together, as they do when both are the same bounds of exp(c).
  const Term_* line = make_tangent(e, c, b.first, db.first);
  // The left side is the height of the line at x = 0. If it is 1, line and curve share the point
  // (0, 1) and only <= holds there: c = 0 with value and slope 1 gives x + 1 <= e. For c = 1 with
  // value and slope 2.7 the height is 0, and the strict e > 2.7 x is returned.
  if (b.first - db.first * c == QNumber(1)) return {make_leq(line, e)};
  return {make_gt(e, line)};
}

FunctionAxioms::Terms ExpAxioms::make_secant_lemma(const Term_* e, const QNumber& c1,
                                                   const QBounds& b1, const QNumber& c2,
                                                   const QBounds& b2) {
  const Term_* range = secant_range(*this, e->get_child(0), c1, c2);
  // Exp is convex, so a chord through points on or above the curve stays above it between them;
  // lower bounds would not give that. Points 0 (upper bound 1) and 1 (upper bound 2.72) give e < 1
  // + 1.72 x for 0 < x <= 1.
  const Term_* chord = make_secant(e, c1, b1.second, c2, b2.second);
  return {make_impl(range, make_lt(e, chord))};
}

FunctionAxioms::Terms ExpAxioms::make_monotone_lemma(const Term_* e1, const Term_* e2) {
  // Being an equivalence, this also yields x1 >= x2 exactly when e1 >= e2, so the order of the
  // values can be used to order the arguments.
  return {make_eq(make_lt(e1->get_child(0), e2->get_child(0)), make_lt(e1, e2))};
}

// ---- pi -------------------------------------------------------------------------------

FunctionAxioms::Terms PiAxioms::make_initial_axioms(const Term_* pi) {
  // The two fractions are only 1/11978 apart, and both comparisons can be strict because pi is
  // irrational.
  return {make_lt(pi, make_num(QNumber(355) / QNumber(113))),
          make_lt(make_num(QNumber(333) / QNumber(106)), pi)};
}

FunctionAxioms::Terms PiAxioms::make_bounds(const Term_* pi, const QBounds& b) {
  return {manager->make_and(make_gt(pi, make_num(b.first)), make_lt(pi, make_num(b.second)))};
}

// ---- sin ------------------------------------------------------------------------------

FunctionAxioms::Terms SinAxioms::make_initial_axioms(const Term_* s) {
  Terms out;
  if (add_bound) {
    out.push_back(make_leq(s, make_num(QNumber(1))));
    out.push_back(make_leq(make_num(QNumber(-1)), s));
  }
  if (add_zero) out.push_back(make_eq(fun_app(make_num(QNumber(0))), make_num(QNumber(0))));
  return out;
}

// Apart from the symmetry lemma, these facts rest on -pi <= v < pi and are false for an
// unrestricted argument: at v = 4 the sine is negative although v > 0. Pass only an application
// whose shift invariant is asserted too.
FunctionAxioms::Terms SinAxioms::make_shift_initial_axioms(const Term_* s) {
  Terms out;
  const Term_* v = s->get_child(0);
  const Term_* zero = make_num(QNumber(0));
  const Term_* m1 = make_num(QNumber(-1));
  const Term_* p = pi();
  const Term_* mp = manager->make_times(m1, p);
  const Term_* mv = manager->make_times(m1, v);
  const auto both = [&](const Term_* a, const Term_* b) { return manager->make_and(a, b); };
  const auto either = [&](const Term_* a, const Term_* b) { return manager->make_or(a, b); };
  // This brings in a second application, at -v.
  if (add_symmetry) out.push_back(make_eq(s, manager->make_times(m1, fun_app(mv))));
  if (add_phase) {
    out.push_back(make_eq(make_gt(v, zero), make_gt(s, zero)));
    // v = -pi has to be excluded, because the sine is 0 there and not negative.
    out.push_back(make_eq(both(make_gt(v, mp), make_lt(v, zero)), make_lt(s, zero)));
  }
  if (add_zero) {
    out.push_back(make_eq(make_gt(v, zero), make_gt(v, s)));
    out.push_back(make_eq(make_lt(v, zero), make_gt(s, v)));
  }
  if (add_pi) {
    // sin(v) equals sin(pi - v), which is below pi - v as long as pi - v > 0. The strict upper end
    // v < pi is what makes this lemma hold without a guard.
    out.push_back(make_lt(s, manager->make_plus(mv, p)));
    // At v = -pi both sides of the inner comparison are 0, so this end, which belongs to the
    // range, needs the equivalence.
    out.push_back(make_eq(make_gt(v, mp), make_gt(s, manager->make_plus(mv, mp))));
  }
  if (add_significant_values) {
    const Term_* half = pi_times(QNumber(1) / QNumber(2));
    // The zero at pi is not listed because the range stops short of it; -pi stands for both.
    out.push_back(make_eq(make_eq(s, zero), either(make_eq(v, zero), make_eq(v, mp))));
    out.push_back(make_eq(make_eq(s, make_num(QNumber(1))), make_eq(v, half)));
    out.push_back(make_eq(make_eq(s, m1), make_eq(v, manager->make_times(m1, half))));
    const QNumber sixth = QNumber(1) / QNumber(6);
    const QNumber five = QNumber(5) / QNumber(6);
    out.push_back(make_eq(make_eq(s, make_num(QNumber(1) / QNumber(2))),
                          either(make_eq(v, pi_times(sixth)), make_eq(v, pi_times(five)))));
    out.push_back(make_eq(make_eq(s, make_num(QNumber(-1) / QNumber(2))),
                          either(make_eq(v, pi_times(-sixth)), make_eq(v, pi_times(-five)))));
  }
  return out;
}

FunctionAxioms::Terms SinAxioms::make_shift_invariant(const Term_* s, const Term_* t) {
  const Term_* x = s->get_child(0);
  const Term_* v = t->get_child(0);
  const Term_* p = pi();
  const Term_* mp = manager->make_times(make_num(QNumber(-1)), p);
  // The last lemma ties v to x directly in the base period, so no shift lemma is needed for n = 0.
  return {make_leq(mp, v), make_lt(v, p), make_eq(s, t),
          make_impl(manager->make_and(make_lt(x, p), make_leq(mp, x)), make_eq(x, v))};
}

// n must be an integer, as only whole multiples of 2 pi leave the sine unchanged. For n = 1 the
// lemma reads: if pi <= x < 3 pi then v = x - 2 pi, so x = 7 gives v of about 0.717. The ranges of
// successive n meet without overlap, hence <= on the left and < on the right.
FunctionAxioms::Terms SinAxioms::make_shift_lemma(const Term_* s, const Term_* t,
                                                  const QNumber& n) {
  const QNumber lo = QNumber(2) * n - QNumber(1);
  const QNumber hi = QNumber(2) * n + QNumber(1);
  const QNumber off = QNumber(-2) * n;
  const Term_* x = s->get_child(0);
  const Term_* v = t->get_child(0);
  const Term_* p = pi();
  const auto times_pi = [&](const QNumber& c) { return manager->make_times(make_num(c), p); };
  const Term_* range = manager->make_and(make_leq(times_pi(lo), x), make_lt(x, times_pi(hi)));
  return {make_impl(range, make_eq(v, manager->make_plus(x, times_pi(off))))};
}

FunctionAxioms::Terms SinAxioms::make_monotone_lemma(const Term_* s1, const Term_* s2, int zone) {
  const Term_* x1 = s1->get_child(0);
  const Term_* x2 = s2->get_child(0);
  const auto both = [&](const Term_* a, const Term_* b) { return manager->make_and(a, b); };
  // The order of the two applications matters: with x1 >= x2 the premise is false and the lemma
  // says nothing.
  const Term_* up = make_gt(x2, x1);
  switch (zone) {
  case -1:
    return {make_impl(both(both(make_leq(pi_times(QNumber(-1)), x1), up),
                           make_leq(x2, pi_times(QNumber(-1) / QNumber(2)))),
                      make_gt(s1, s2))};
  case 0:
    return {make_impl(both(both(make_leq(pi_times(QNumber(-1) / QNumber(2)), x1), up),
                           make_leq(x2, pi_times(QNumber(1) / QNumber(2)))),
                      make_gt(s2, s1))};
  case 1:
    // The sine falls from pi/2 to pi; the end of the range bounds x2, so
    // that the lemma holds also where no shift invariant is known.
    return {make_impl(both(both(make_leq(pi_times(QNumber(1) / QNumber(2)), x1), up),
                           make_leq(x2, pi_times(QNumber(1)))),
                      make_gt(s1, s2))};
  default:
    throw Exception("Sin Axioms: invalid zone selected for monotonicity lemma");
  }
}

FunctionAxioms::Terms SinAxioms::make_tangent_lemma(const Term_* s, const QNumber& c,
                                                    const QBounds& b, const QBounds& db) {
  const Term_* x = s->get_child(0);
  const Term_* zero = make_num(QNumber(0));
  // At 0 the tangent is the line s = x itself, so neither b nor db is used. The comparisons are
  // strict on either side, and the value at 0 is stated apart.
  if (c.is_zero())
    return {make_eq(fun_app(zero), zero), make_eq(make_gt(x, zero), make_lt(s, x)),
            make_eq(make_lt(x, zero), make_gt(s, x))};
  const QNumber& slope = db.second;
  if (c.sign() > 0) {
    const Term_* line = make_tangent(s, c, b.second, slope);
    // A falling line through a point above 0 stays positive for all x < 0, where the sine on [-pi,
    // 0) is at most 0, so no guard on x is needed. This again counts on the argument lying in
    // [-pi, pi).
    if (slope.sign() < 0) return {make_lt(s, line)};
    // A line that does not fall needs the guard: with c = 1, value 0.85 and slope 0.55 it is at
    // about -1.43 for x = -pi, where the sine is 0.
    return {make_impl(make_gt(x, zero), make_lt(s, line))};
  }
  // The mirror image of the positive case. The sine is odd, so the lower value bound takes the
  // place of the upper one; its derivative is even, so the slope bound stays the same.
  const Term_* line = make_tangent(s, c, b.first, slope);
  if (slope.sign() < 0) return {make_gt(s, line)};
  return {make_impl(make_lt(x, zero), make_gt(s, line))};
}

FunctionAxioms::Terms SinAxioms::make_secant_lemma(const Term_* s, const QNumber& c1,
                                                   const QBounds& b1, const QNumber& c2,
                                                   const QBounds& b2) {
  const Term_* range = secant_range(*this, s->get_child(0), c1, c2);
  // On [0, pi] the sine is concave and a chord of lower bounds runs below it; on [-pi, 0] it is
  // convex and a chord of upper bounds runs above it. A point at 0 fits either side: 0 and 1 with
  // lower bounds 0 and 0.84 give s > 0.84 x for 0 < x <= 1.
  if (c1.sign() >= 0 && c2.sign() >= 0)
    return {make_impl(range, make_gt(s, make_secant(s, c1, b1.first, c2, b2.first)))};
  if (c1.sign() <= 0 && c2.sign() <= 0)
    return {make_impl(range, make_lt(s, make_secant(s, c1, b1.second, c2, b2.second)))};
  // Across 0 the curvature changes sign, so a chord bounds the sine from neither side. Callers
  // must expect the empty result.
  return {};
}

} // namespace qrx::ic3
