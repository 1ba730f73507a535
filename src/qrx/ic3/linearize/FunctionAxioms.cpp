// The lemma builders of the linearisation: equalities, absolute values,
// tangents and secants over a function's applications, and the lemmas of
// multiplication (commutativity, sign, zero, neutral element,
// proportionality, tangent planes, monotonicity).
#include "qrx/ic3/linearize/FunctionAxioms.h"

namespace qrx::ic3 {

// ---- base ---------------------------------------------------------------------------

const Term_* FunctionAxioms::make_eq(const Term_* u, const Term_* v) {
  // Only u's type picks the connective, so u and v must have the same type. The lemmas below rely
  // on the Boolean case: make_eq over two atoms, or over an atom and a disjunction, is an "if and
  // only if".
  if (u->get_symbol()->get_output_type() == manager->get_bool_type())
    return manager->make_iff(u, v);
  return manager->make_equal(u, v);
}

const Term_* FunctionAxioms::make_abs(const Term_* t) {
  return manager->make_term_ite(make_leq(make_num(QNumber(0)), t), t,
                                manager->make_times(make_num(QNumber(-1)), t));
}

const Term_* FunctionAxioms::slope_line_formula(const Term_* x, const QNumber& m,
                                                const QNumber& q) {
  return manager->make_plus(manager->make_times(make_num(m), x), make_num(q));
}

// The intercept is chosen so that the line meets fx0 at x0. With x0 = 3, fx0 = 9 and m = 6 it is 9
// - 18 = -9, and 6 * 3 - 9 = 9.
const Term_* FunctionAxioms::make_tangent(const Term_* t, const QNumber& x0, const QNumber& fx0,
                                          const QNumber& m) {
  return slope_line_formula(t->get_child(0), m, fx0 - m * x0);
}

const Term_* FunctionAxioms::make_secant(const Term_* t, const QNumber& x1, const QNumber& f1,
                                         const QNumber& x2, const QNumber& f2) {
  // Equal x1 and x2 would divide by zero here; their order does not matter. The points (1, 1) and
  // (3, 9) give slope 4 and intercept 1 - 4 = -3, so the line is 4x - 3.
  const QNumber s = (f2 - f1) / (x2 - x1);
  return slope_line_formula(t->get_child(0), s, f1 - s * x1);
}

const Term_* FunctionAxioms::fun_app(const Term_* a) {
  return manager->make_term(symbol, {a});
}

const Term_* FunctionAxioms::fun_app(const Term_* a, const Term_* b) {
  return manager->make_term(symbol, {a, b});
}

// ---- multiplication -------------------------------------------------------------------

const Term_* MultAxioms::product(const Term_* a, const Term_* b) {
  // Both factors must be integers for fmul_int; a mixed pair falls back to the general symbol. A
  // lemma built with the other symbol would constrain a different application and say nothing
  // about the one in the model.
  const Type* i = manager->get_int_type();
  if (fmul_int != nullptr && TermManager::type_of(a) == i && TermManager::type_of(b) == i)
    return manager->make_term(fmul_int, {a, b});
  return fun_app(a, b);
}

// Hides the base version, which is not virtual, so the lemmas of this class get the shortcut: a
// square is never negative, and its absolute value needs no case split.
const Term_* MultAxioms::make_abs(const Term_* t) {
  return is_square(t) ? t : FunctionAxioms::make_abs(t);
}

// With all families on, a square f(x, x) gets 10 lemmas rather than 15, since the builders drop
// those that would repeat when x and y are the same term. With none on, the result is empty.
FunctionAxioms::Terms MultAxioms::make_initial_axioms(const Term_* p) {
  Terms out;
  const auto append = [&out](const Terms& ls) { out.insert(out.end(), ls.begin(), ls.end()); };
  if (add_commutative) append(make_commutative_lemma(p));
  if (add_sign) append(make_sign_lemma(p));
  if (add_zero) append(make_zero_lemma(p));
  if (add_neutral) append(make_neutral_lemma(p));
  if (add_proportionality) append(make_propotionality_lemma(p));
  return out;
}

FunctionAxioms::Terms MultAxioms::make_commutative_lemma(const Term_* p) {
  const Term_* x = p->get_child(0);
  const Term_* y = p->get_child(1);
  // For a square the lemma would equate an application with itself.
  if (x == y) return {};
  return {make_eq(product(x, y), product(y, x))};
}

// Ties f(x, y) to three further applications with negated factors. For x = 2 and y = 3: 6 = f(-2,
// -3) = -f(-2, 3) = -f(2, -3).
FunctionAxioms::Terms MultAxioms::make_sign_lemma(const Term_* p) {
  const Term_* x = p->get_child(0);
  const Term_* y = p->get_child(1);
  const Term_* m1 = make_num(QNumber(-1));
  const Term_* nx = manager->make_times(m1, x);
  const Term_* ny = manager->make_times(m1, y);
  const Term_* f = product(x, y);
  return {make_eq(f, product(nx, ny)), make_eq(f, manager->make_times(m1, product(nx, y))),
          make_eq(f, manager->make_times(m1, product(x, ny)))};
}

FunctionAxioms::Terms MultAxioms::make_zero_lemma(const Term_* p) {
  const Term_* x = p->get_child(0);
  const Term_* y = p->get_child(1);
  const Term_* zero = make_num(QNumber(0));
  const Term_* f = product(x, y);
  // These speak of applications to the constant 0. Congruence carries them over to f once x = 0 or
  // y = 0 holds, which is why only the converse is stated below.
  Terms out{make_eq(product(zero, y), zero), make_eq(product(x, zero), zero)};
  if (x == y) {
    out.push_back(make_impl(make_eq(f, zero), make_eq(x, zero)));
    // Together with the zero cases above this makes a square non-negative, so it needs no lemma
    // for f < 0.
    out.push_back(make_eq(make_gt(f, zero), manager->make_or(make_gt(x, zero), make_lt(x, zero))));
    return out;
  }
  out.push_back(make_impl(make_eq(f, zero), manager->make_or(make_eq(x, zero), make_eq(y, zero))));
  out.push_back(make_eq(make_gt(f, zero),
                        manager->make_or(manager->make_and(make_gt(x, zero), make_gt(y, zero)),
                                         manager->make_and(make_lt(x, zero), make_lt(y, zero)))));
  // For x = -2 and y = 3 the second disjunct holds and forces f < 0, matching -6.
  out.push_back(make_eq(make_lt(f, zero),
                        manager->make_or(manager->make_and(make_gt(x, zero), make_lt(y, zero)),
                                         manager->make_and(make_lt(x, zero), make_gt(y, zero)))));
  return out;
}

FunctionAxioms::Terms MultAxioms::make_neutral_lemma(const Term_* p) {
  const Term_* x = p->get_child(0);
  const Term_* y = p->get_child(1);
  const Term_* zero = make_num(QNumber(0));
  const Term_* one = make_num(QNumber(1));
  const Term_* f = product(x, y);
  // x * y = y means (x - 1) * y = 0, hence the two disjuncts. Leaving out y = 0 would make the
  // lemma false for x = 5, y = 0.
  Terms out{make_eq(make_eq(f, y), manager->make_or(make_eq(x, one), make_eq(y, zero)))};
  if (x != y)
    out.push_back(make_eq(make_eq(f, x), manager->make_or(make_eq(y, one), make_eq(x, zero))));
  return out;
}

FunctionAxioms::Terms MultAxioms::make_propotionality_lemma(const Term_* p) {
  const Term_* x = p->get_child(0);
  const Term_* y = p->get_child(1);
  const Term_* zero = make_num(QNumber(0));
  const Term_* one = make_num(QNumber(1));
  const Term_* f = product(x, y);
  const Term_* af = make_abs(f);
  const Term_* ax = make_abs(x);
  const Term_* ay = make_abs(y);
  // Compares |x * y| with |y| by whether |x| reaches 1. For x = 1/2 and y = 4, |f| = 2, so 4 <=
  // |f| is false and |f| <= 4 is true. At y = 0 both comparisons hold whatever x is, hence the
  // extra disjunct.
  Terms out{make_eq(make_leq(ay, af), manager->make_or(make_leq(one, ax), make_eq(y, zero))),
            make_eq(make_leq(af, ay), manager->make_or(make_leq(ax, one), make_eq(y, zero)))};
  if (x != y) {
    out.push_back(make_eq(make_leq(ax, af), manager->make_or(make_leq(one, ay), make_eq(x, zero))));
    out.push_back(make_eq(make_leq(af, ax), manager->make_or(make_leq(ay, one), make_eq(x, zero))));
  }
  return out;
}

// x * y minus this plane is (x - a) * (y - b), so the two agree wherever x = a or y = b. The
// tangent lemmas take their signs from that product. For a = 2, b = 3 the plane is 3x + 2y - 6.
const Term_* MultAxioms::make_tangent_plane(const Term_* p, const QNumber& a, const QNumber& b) {
  const Term_* x = p->get_child(0);
  const Term_* y = p->get_child(1);
  const Term_* ab = manager->make_times(make_num(a), make_num(b));
  return manager->make_plus(
      manager->make_plus(manager->make_times(make_num(b), x), manager->make_times(make_num(a), y)),
      manager->make_times(make_num(QNumber(-1)), ab));
}

FunctionAxioms::Terms MultAxioms::make_tangent_lemma(const Term_* p, const QNumber& a,
                                                     const QNumber& b) {
  const Term_* x = p->get_child(0);
  const Term_* y = p->get_child(1);
  const Term_* A = make_num(a);
  const Term_* B = make_num(b);
  const Term_* f = product(x, y);
  const Term_* t = make_tangent_plane(p, a, b);
  Terms out{make_eq(product(A, y), manager->make_times(A, y))};
  if (!(x == y && a == b)) out.push_back(make_eq(product(x, B), manager->make_times(B, x)));
  const auto both = [&](const Term_* c, const Term_* d) { return manager->make_and(c, d); };
  if (x != y) {
    // On opposite sides of the point the product lies below the plane, on the same side above it.
    // With a = 2, b = 3, the point (1, 4) gives 4 < 5 and (1, 1) gives 1 > -1.
    out.push_back(make_impl(both(make_lt(x, A), make_gt(y, B)), make_lt(f, t)));
    out.push_back(make_impl(both(make_gt(x, A), make_lt(y, B)), make_lt(f, t)));
    out.push_back(make_impl(both(make_lt(x, A), make_lt(y, B)), make_gt(f, t)));
    out.push_back(make_impl(both(make_gt(x, A), make_gt(y, B)), make_gt(f, t)));
    return out;
  }
  // For a square the plane at (a, a) is the tangent 2a * x - a * a, which x * x exceeds by (x - a)
  // squared, so strictly on both sides. For a = 2 and x = 3: 9 > 8.
  const Term_* taa = make_tangent_plane(p, a, a);
  out.push_back(make_impl(make_lt(x, A), make_gt(f, taa)));
  out.push_back(make_impl(make_gt(x, A), make_gt(f, taa)));
  if (!(a == b)) {
    const Term_* tbb = make_tangent_plane(p, b, b);
    out.push_back(make_impl(make_lt(x, B), make_gt(f, tbb)));
    out.push_back(make_impl(make_gt(x, B), make_gt(f, tbb)));
  }
  // With x = y, t is the secant through a and b, and f - t = (x - a) * (x - b) is negative exactly
  // between them, which allows an equivalence. For a = 1, b = 3, x = 2: 4 < 5. At most one of
  // these two cases applies, as the bounds must be in order.
  if (a < b) out.push_back(make_eq(both(make_gt(x, A), make_lt(x, B)), make_lt(f, t)));
  if (b < a) out.push_back(make_eq(both(make_lt(x, A), make_gt(x, B)), make_lt(f, t)));
  return out;
}

// All four follow from q - p = s * (v2 - v). For s = -2, v = 1, v2 = 3, p = -2 and q = -6, so the
// order flips. The strict lemmas need s nonzero, because s = 0 makes p and q equal.
void MultAxioms::shared_factor_lemmas(Terms& out, const Term_* p, const Term_* q, const Term_* s,
                                      const Term_* v, const Term_* v2) {
  const Term_* zero = make_num(QNumber(0));
  const auto both = [&](const Term_* c, const Term_* d) { return manager->make_and(c, d); };
  out.push_back(make_impl(both(make_leq(v, v2), make_leq(zero, s)), make_leq(p, q)));
  out.push_back(make_impl(both(make_leq(v, v2), make_leq(s, zero)), make_leq(q, p)));
  out.push_back(make_impl(both(make_gt(v2, v), make_gt(s, zero)), make_gt(q, p)));
  out.push_back(make_impl(both(make_gt(v2, v), make_gt(zero, s)), make_gt(p, q)));
}

FunctionAxioms::Terms MultAxioms::make_monotone_lemma(const Term_* p, const Term_* q) {
  Terms out;
  if (p == q) return out;
  const Term_* a = p->get_child(0);
  const Term_* b = p->get_child(1);
  const Term_* c = q->get_child(0);
  const Term_* d = q->get_child(1);
  const Term_* ap = make_abs(p);
  const Term_* aq = make_abs(q);
  if (a == b && c == d) {
    out.push_back(make_eq(make_leq(make_abs(a), make_abs(c)), make_leq(ap, aq)));
    // Not a restatement of the lemma above: it settles the opposite comparison, so the two
    // together also give equal squares exactly for equal absolute values.
    out.push_back(make_eq(make_gt(make_abs(c), make_abs(a)), make_gt(aq, ap)));
    return out;
  }
  const Term_* zero = make_num(QNumber(0));
  const auto nz = [&](const Term_* w) { return manager->make_not(make_eq(w, zero)); };
  const auto group = [&](const Term_* u, const Term_* v, const Term_* u2, const Term_* v2) {
    // A shared factor allows signed lemmas on p and q themselves, instead of ones on absolute
    // values. It may stand in either position, since the product commutes.
    if (u == u2) return shared_factor_lemmas(out, p, q, u, v, v2);
    if (v == v2) return shared_factor_lemmas(out, p, q, v, u, u2);
    const Term_* au = make_abs(u);
    const Term_* av = make_abs(v);
    const Term_* au2 = make_abs(u2);
    const Term_* av2 = make_abs(v2);
    const auto both = [&](const Term_* e, const Term_* g) { return manager->make_and(e, g); };
    out.push_back(make_impl(both(make_leq(au, au2), make_leq(av, av2)), make_leq(ap, aq)));
    // The strict form needs the other pair of factors nonzero: with u = 2, u2 = 3 and v = v2 = 0
    // both products are 0.
    out.push_back(make_impl(both(both(both(nz(v), nz(v2)), make_gt(au2, au)), make_leq(av, av2)),
                            make_gt(aq, ap)));
    out.push_back(make_impl(both(both(both(nz(u), nz(u2)), make_gt(av2, av)), make_leq(au, au2)),
                            make_gt(aq, ap)));
  };
  group(a, b, c, d);
  // The second pairing catches orders the first misses. For p = f(2, 5) and q = f(6, 3), 5 <= 3
  // fails, but 2 <= 3 and 5 <= 6 give 10 <= 18.
  group(a, b, d, c);
  return out;
}

} // namespace qrx::ic3
