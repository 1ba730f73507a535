// Small random linear transition systems over the integers or the
// rationals, with integral points evaluated here: state x, y (numeric) and
// b (Boolean), inputs u (numeric, 0 ≤ u ≤ 3) and w (Boolean);
//   x' = a1·x + a2·y + a3·u + k1,
//   (w ∧ y' = y + u) ∨ (¬w ∧ y' = y − x),
//   b' ↔ x ≤ y + k2.
// Atoms over the state are c1·x + c2·y ≤ k or = k, or b.
#pragma once

#include "qrx_ic3/ic3_fixture.h"

#include "qrx/terms/TheoryLit.h"

#include <random>
#include <vector>

namespace qrx_ic3_test {

struct LinPoint {
  long x = 0, y = 0;
  bool b = false;
};

// c1·x + c2·y ≤ k (eq false) or = k; c1 = c2 = 0 stands for b.
struct LinAtom {
  int c1 = 0, c2 = 0, k = 0;
  bool eq = false;
  bool is_bool() const { return c1 == 0 && c2 == 0; }
  bool eval(const LinPoint& p) const {
    if (is_bool()) return p.b;
    const long v = c1 * p.x + c2 * p.y;
    return eq ? v == k : v <= k;
  }
};

struct RandomLinSystem : SimplifyingTerms {
  RandomLinSystem(bool reals, std::mt19937& rng) : reals(reals) {
    const qrx::Type* num = reals ? tm.get_real_type() : tm.get_int_type();
    x = var("x", num), xn = var("x.next", num), y = var("y", num), yn = var("y.next", num);
    b = bvar("b"), bn = bvar("b.next"), u = var("u", num), w = bvar("w");
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    ts.add_state_var(b, bn);
    std::uniform_int_distribution<int> coeff(-2, 2), k(-3, 3);
    a1 = coeff(rng), a2 = coeff(rng), a3 = coeff(rng), k1 = k(rng), k2 = k(rng);
    ts.set_init(land(land(eq(x, num0()), eq(y, num0())), lnot(b)));
    ts.set_trans(
        land(land(u_bounds(), x_update()),
             land(lor(land(w, y_plus()), land(lnot(w), y_minus())), tm.make_iff(bn, b_cond()))));
    m.init(ts);
  }

  const Term_* num0() { return num(0); }
  const Term_* lin(const Term_* a, int c) { return tm.make_times(num(c), a); }
  const Term_* u_bounds() { return land(leq(num(0), u), leq(u, num(3))); }
  const Term_* x_update() {
    return eq(xn, plus(plus(lin(x, a1), lin(y, a2)), plus(lin(u, a3), num(k1))));
  }
  const Term_* y_plus() { return eq(yn, plus(y, u)); }
  const Term_* y_minus() { return eq(yn, plus(y, lin(x, -1))); }
  const Term_* b_cond() { return leq(x, plus(y, num(k2))); }

  // ∃ inputs, next. trans ∧ f', for f over the state: over the integers
  // the disjunction over the finitely many inputs; over the rationals
  // quantified over u alone.
  const Term_* has_successor_in(const Term_* f) {
    const Term_* any = tm.get_false_term();
    for (int in = 0; in <= 3; ++in) {
      const Term_* uv = reals ? u : num(in);
      for (bool wv : {false, true}) {
        const Term_* xv = plus(plus(lin(x, a1), lin(y, a2)), plus(lin(uv, a3), num(k1)));
        const Term_* yv = wv ? plus(y, uv) : plus(y, lin(x, -1));
        any = lor(any, tm.substitute(f, {x, y, b}, {xv, yv, b_cond()}));
      }
      if (reals) return tm.existentially_quantify(land(u_bounds(), any), {u});
    }
    return any;
  }

  LinPoint step(const LinPoint& p, long uv, bool wv) const {
    LinPoint q;
    q.x = a1 * p.x + a2 * p.y + a3 * uv + k1;
    q.y = wv ? p.y + uv : p.y - p.x;
    q.b = p.x <= p.y + k2;
    return q;
  }

  // The literals of the transition that hold at the step (p, uv, wv): an
  // implicant of trans, over inputs and both copies of the state.
  std::vector<qrx::TheoryLit> step_literals(const LinPoint& p, bool wv) {
    std::vector<qrx::TheoryLit> t;
    t.emplace_back(leq(num(0), u), false);
    t.emplace_back(leq(u, num(3)), false);
    t.emplace_back(x_update(), false);
    t.emplace_back(w, !wv);
    t.emplace_back(wv ? y_plus() : y_minus(), false);
    const bool c = p.x <= p.y + k2;
    t.emplace_back(b_cond(), !c);
    t.emplace_back(bn, !c);
    return t;
  }

  const Term_* atom_term(const LinAtom& a) {
    if (a.is_bool()) return b;
    const Term_* lhs = plus(lin(x, a.c1), lin(y, a.c2));
    return a.eq ? eq(lhs, num(a.k)) : leq(lhs, num(a.k));
  }
  // The literal of the atom that holds at p.
  qrx::TheoryLit literal_at(const LinAtom& a, const LinPoint& p) {
    return qrx::TheoryLit(atom_term(a), !a.eval(p));
  }
  static LinAtom random_atom(std::mt19937& rng) {
    std::uniform_int_distribution<int> coeff(-2, 2), k(-6, 6), kind(0, 5);
    LinAtom a;
    const int which = kind(rng);
    if (which == 0) return a;
    do {
      a.c1 = coeff(rng), a.c2 = coeff(rng);
    } while (a.c1 == 0 && a.c2 == 0);
    a.k = k(rng);
    a.eq = which <= 2;
    return a;
  }
  // The conjunction of the cube's literals, from true.
  const Term_* cube_term(const std::vector<qrx::TheoryLit>& c) {
    const Term_* f = tm.get_true_term();
    for (qrx::TheoryLit l : c)
      f = land(f, l.negated() ? lnot(l.atom()) : l.atom());
    return f;
  }
  // The point as a conjunction of equalities (b or ¬b).
  const Term_* point_term(const LinPoint& p) {
    return land(land(eq(x, num(static_cast<int>(p.x))), eq(y, num(static_cast<int>(p.y)))),
                p.b ? b : lnot(b));
  }
  // The point as the cube IC3 would give: v ≤ val ∧ val ≤ v, and b or ¬b.
  std::vector<qrx::TheoryLit> point_cube(const LinPoint& p) {
    std::vector<qrx::TheoryLit> c;
    for (auto [v, val] : {std::pair{x, p.x}, std::pair{y, p.y}}) {
      c.emplace_back(leq(v, num(static_cast<int>(val))), false);
      c.emplace_back(leq(num(static_cast<int>(val)), v), false);
    }
    c.emplace_back(b, !p.b);
    return c;
  }

  bool reals;
  const Term_ *x, *xn, *y, *yn, *b, *bn, *u, *w;
  int a1, a2, a3, k1, k2;
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
};

} // namespace qrx_ic3_test
