// The lemmas of pi and of the sine: given models against the clauses they
// must give, and the validity of every kind of lemma at random points with
// MPFR's 256-bit sine and pi as the judge.
#include "qrx/na/SinAxioms.h"
#include "qrx/na/NaProof.h"
#include "qrx/na/map_evaluator.h"
#include "qrx/terms/TermManager.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <functional>
#include <random>

namespace {

using qrx::QNumber;
using qrx::Term_;

// Members are initialised in declaration order, so tm must stay ahead of the evaluator, the terms
// and the axiom objects built from it, and shift and pi ahead of ax. Each case or round makes its
// own Fixture, so model values and clauses do not carry over.
struct Fixture {
  qrx::TermManager tm;
  qrx_test::MapEvaluator ev{tm};
  qrx::na::RationalApproximator ra;
  qrx::na::PowerSeriesApproximator ps{ra};
  const qrx::Type* real = tm.get_real_type();
  const qrx::Symbol* shift = tm.make_symbol(".{sin.shift}", tm.get_function_type({real}, real));
  const Term_* pi = tm.make_pi();
  qrx::na::SinAxioms ax{&tm, &ev, &ra, shift, pi->get_symbol()};
  qrx::na::PiAxioms pax{&tm, &ev};
  qrx::ClauseVec clauses;
  const Term_* x = tm.make_constant(tm.make_symbol("x", real));
  const Term_* x2 = tm.make_constant(tm.make_symbol("x2", real));
  const Term_* y = tm.make_term(shift, {x});   // the shifted argument of sin(x)
  const Term_* y2 = tm.make_term(shift, {x2}); // and of sin(x2)
  const Term_* s = tm.make_sin(x);             // a plain sine
  const Term_* sy = tm.make_sin(y);            // its shifted sine
  const Term_* sy2 = tm.make_sin(y2);
  std::string text() const {
    std::string out;
    for (const qrx::Clause& c : clauses)
      out += qrx::na::clause_text(c) + "\n";
    return out;
  }
};

TEST(PiAxioms, BoundsOnlyWhenViolated) {
  // The bounds passed in are 157/50 = 3.14 and 63/20 = 3.15. A model value of 3 breaks the lower
  // one and 4 the upper one, and each yields just the clause it breaks. 3.141 lies between them
  // and yields nothing, as does a pi without a value.
  const struct {
    long num, den; // the model's pi; den 0: no value
    const char* want;
  } cases[] = {
      {3, 1, "[ (not (`<=_rat` `pi` 157/50)) ]\n"},
      {4, 1, "[ (not (`<=_rat` 63/20 `pi`)) ]\n"},
      {0, 0, ""},
      {3141, 1000, ""},
  };
  for (const auto& c : cases) {
    Fixture f;
    if (c.den != 0) f.ev.values[f.pi] = QNumber(c.num) / QNumber(c.den);
    f.pax.make_bounds(f.pi, {QNumber(157) / QNumber(50), QNumber(63) / QNumber(20)}, f.clauses,
                      nullptr);
    EXPECT_EQ(f.text(), c.want) << c.num << "/" << c.den;
  }
}

TEST(SinAxioms, LemmasOfGivenModels) {
  const QNumber pi_value = QNumber(157) / QNumber(50);
  // Each run assigns the whole value map, so a term it does not list has no value in the model.
  // The count is checked against both the return value and the clauses added; want names clauses
  // that must appear in the text, not the full set.
  const struct {
    const char* name;
    std::function<unsigned(Fixture&)> run;
    unsigned count;
    std::vector<std::string> want; // clauses that must be among those added
  } cases[] = {
      {"initial: s at 2",
       [](Fixture& f) {
         f.ev.values = {{f.s, QNumber(2)}};
         return f.ax.make_initial_lemma(f.s, f.clauses, nullptr);
       },
       2,
       {"[ (`<=_rat` (`sin` x) 1) ]"}},
      {"initial: x at 0, s at 1/2",
       [](Fixture& f) {
         // 1/2 is within [-1, 1], so the range of the sine is respected and the one clause added
         // is the one fixing sin(0) = 0.
         f.ev.values = {{f.x, QNumber(0)}, {f.s, QNumber(1) / QNumber(2)}};
         return f.ax.make_initial_lemma(f.s, f.clauses, nullptr);
       },
       1,
       {"[ (not (`=_rat` x 0)) (`=_rat` (`sin` x) 0) ]"}},
      {"shift initial on a plain sine",
       [](Fixture& f) {
         // The value -5 is far outside the range of the sine, yet nothing is added: the argument
         // of s is x itself, not an application of shift.
         f.ev.values = {{f.x, QNumber(1)}, {f.s, QNumber(-5)}};
         return f.ax.make_shift_initial_lemma(f.s, f.clauses, nullptr);
       },
       0,
       {}},
      {"shift initial: y at 1, s at -1/10",
       [&](Fixture& f) {
         f.ev.values = {{f.y, QNumber(1)}, {f.sy, QNumber(-1) / QNumber(10)}, {f.pi, pi_value}};
         return f.ax.make_shift_initial_lemma(f.sy, f.clauses, nullptr);
       },
       2,
       {}},
      {"shift initial: y at 0, s at 1/10",
       [&](Fixture& f) {
         f.ev.values = {{f.y, QNumber(0)}, {f.sy, QNumber(1) / QNumber(10)}, {f.pi, pi_value}};
         return f.ax.make_shift_initial_lemma(f.sy, f.clauses, nullptr);
       },
       3,
       {}},
      {"tangent at 0 reads no bounds",
       [](Fixture& f) {
         // The bounds of 99 are absurd on purpose: at 0 the tangent is the line y itself, so they
         // must not influence the result. The wanted clause says y > 0 -> sin(y) < y, which the
         // model with y = 1 and sine 2 violates.
         f.ev.values = {{f.y, QNumber(1)}, {f.sy, QNumber(2)}};
         return f.ax.make_tangent_lemma(f.sy, QNumber(0), {QNumber(99), QNumber(99)},
                                        {QNumber(99), QNumber(99)}, 0, f.clauses, nullptr);
       },
       2,
       {"[ (`<=_rat` (.{sin.shift} x) 0) (not (`<=_rat` (.{sin.shift} x) (`sin` "
        "(.{sin.shift} x)))) ]"}},
      {"secant between -1 and 2",
       [&](Fixture& f) {
         // The interval spans 0, where the sine turns from convex to concave. A chord from -1 to 2
         // crosses the curve, so it bounds the sine from neither side, and no clause may come out
         // even with the sine at 5.
         f.ev.values = {{f.y, QNumber(1)}, {f.sy, QNumber(5)}};
         return f.ax.make_secant_lemma(f.sy, QNumber(-1), f.ps.maclaurin_sin_bounds(QNumber(-1), 3),
                                       QNumber(2), f.ps.maclaurin_sin_bounds(QNumber(2), 3), 0,
                                       f.clauses, nullptr);
       },
       0,
       {}},
      {"shift lemma with k = 1",
       [&](Fixture& f) {
         f.ev.values = {{f.x, QNumber(7)}, {f.y, QNumber(0)}, {f.pi, pi_value}};
         return f.ax.make_shift_lemma(f.s, f.sy, QNumber(1), f.clauses, nullptr);
       },
       1,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    EXPECT_EQ(c.run(f), c.count) << f.text();
    EXPECT_EQ(f.clauses.size(), c.count);
    for (const std::string& w : c.want)
      EXPECT_NE(f.text().find(w), std::string::npos) << w << "\n in\n" << f.text();
  }
}

TEST(SinAxioms, ShiftInitialCandidatesOfGivenModels) {
  // y at 1, s at -1/10: s > 0 on (0, pi) and s < 0 -> y < 0.
  Fixture f;
  f.ev.values = {
      {f.y, QNumber(1)}, {f.sy, QNumber(-1) / QNumber(10)}, {f.pi, QNumber(157) / QNumber(50)}};
  f.ax.make_shift_initial_lemma(f.sy, f.clauses, nullptr);
  const std::string y = "(.{sin.shift} x)", sy = "(`sin` " + y + ")";
  // Read as implications, the clauses are y > 0 -> sin(y) > 0 and sin(y) < 0 -> y < 0. The model
  // breaks both, having y = 1 and a sine of -1/10. The comparison is on the exact text, so the
  // order of the clauses counts too.
  EXPECT_EQ(f.text(), "[ (`<=_rat` " + y + " 0) (not (`<=_rat` " + sy + " 0)) ]\n[ (`<=_rat` 0 " +
                          sy + ") (not (`<=_rat` 0 " + y + ")) ]\n");
  // The shift lemma's premises and conclusion with k = 1.
  Fixture g;
  g.ev.values = {{g.x, QNumber(7)}, {g.y, QNumber(0)}, {g.pi, QNumber(157) / QNumber(50)}};
  // For k = 1 the period runs from pi to 3 pi, and x = 7 lies in it. The shifted argument is then
  // x - 2 pi, which gives the coefficients 3 and -2 looked for below.
  g.ax.make_shift_lemma(g.s, g.sy, QNumber(1), g.clauses, nullptr);
  EXPECT_NE(g.text().find("(`*_rat` 3 `pi`)"), std::string::npos) << g.text();
  EXPECT_NE(g.text().find("(`*_rat` -2 `pi`)"), std::string::npos) << g.text();
}

// The exact value of a term in MPFR: x and x2 at the given points, the
// shift reduces its argument into [-pi, pi), sin and pi are MPFR's.
void value(Fixture& f, const Term_* u, mpfr_t px, mpfr_t px2, mpfr_t out) {
  QNumber q;
  const qrx::SymbolTag::tag tag = f.tm.get_tag(u->get_symbol());
  if (u == f.x) {
    mpfr_set(out, px, MPFR_RNDN);
  } else if (u == f.x2) {
    mpfr_set(out, px2, MPFR_RNDN);
  } else if (u == f.pi) {
    mpfr_const_pi(out, MPFR_RNDN);
  } else if (f.tm.is_number(u->get_symbol(), &q)) {
    mpq_t m;
    mpq_init(m);
    q.get_mpq(m);
    mpfr_set_q(out, m, MPFR_RNDN);
    mpq_clear(m);
  } else if (tag == qrx::SymbolTag::SIN) {
    value(f, u->get_child(0), px, px2, out);
    mpfr_sin(out, out, MPFR_RNDN);
  } else if (u->get_symbol() == f.shift) {
    // The argument needs its own variable because out is overwritten with pi before a is used for
    // the last time.
    mpfr_t a, p2;
    mpfr_inits2(256, a, p2, nullptr);
    value(f, u->get_child(0), px, px2, a);
    mpfr_const_pi(p2, MPFR_RNDN);
    mpfr_mul_2ui(p2, p2, 1, MPFR_RNDN);
    // a - 2 pi floor((a + pi) / (2 pi))
    mpfr_const_pi(out, MPFR_RNDN);
    // For a = 7 the quotient is about 10.14 / 6.28 = 1.61, the floor 1 and the result 7 - 6.28 =
    // 0.72. For a = 2 the floor is 0 and the argument comes back unchanged.
    mpfr_add(out, out, a, MPFR_RNDN);
    mpfr_div(out, out, p2, MPFR_RNDN);
    mpfr_floor(out, out);
    mpfr_mul(out, out, p2, MPFR_RNDN);
    mpfr_sub(out, a, out, MPFR_RNDN);
    mpfr_clears(a, p2, nullptr);
  } else {
    mpfr_t a, b;
    mpfr_inits2(256, a, b, nullptr);
    value(f, u->get_child(0), px, px2, a);
    value(f, u->get_child(1), px, px2, b);
    if (tag == qrx::SymbolTag::PLUS)
      mpfr_add(out, a, b, MPFR_RNDN);
    else
      mpfr_mul(out, a, b, MPFR_RNDN);
    mpfr_clears(a, b, nullptr);
  }
}

// Whether the clause holds at x, x2; a literal at equality up to a margin
// far below the lemmas' constants counts as true either way.
bool holds(Fixture& f, const qrx::Clause& c, const QNumber& x, const QNumber& x2) {
  mpfr_t px, px2, a, b;
  mpfr_inits2(256, px, px2, a, b, nullptr);
  mpq_t m;
  mpq_init(m);
  x.get_mpq(m);
  mpfr_set_q(px, m, MPFR_RNDN);
  x2.get_mpq(m);
  mpfr_set_q(px2, m, MPFR_RNDN);
  mpq_clear(m);
  bool any = false;
  for (qrx::TheoryLit l : c) {
    // Each atom is read as a binary relation and decided by the sign of left minus right.
    const Term_* atom = l.atom();
    value(f, atom->get_child(0), px, px2, a);
    value(f, atom->get_child(1), px, px2, b);
    mpfr_sub(a, a, b, MPFR_RNDN);
    const bool leq = f.tm.get_tag(atom->get_symbol()) == qrx::SymbolTag::LEQ;
    mpfr_abs(b, a, MPFR_RNDN);
    // The margin is 2^-200: sides that are equal in exact arithmetic may differ in their last bits
    // at 256 bits, and the sign of that difference means nothing.
    const bool zero = mpfr_cmp_ui_2exp(b, 1, -200) <= 0;
    const bool truth = leq ? (mpfr_sgn(a) <= 0 || zero) : zero;
    // The loop runs on after a true literal, so the variables are cleared on a single path. An
    // empty clause leaves any false and so does not hold.
    if (truth != l.negated() || zero) any = true;
  }
  mpfr_clears(px, px2, a, b, nullptr);
  return any;
}

TEST(SinAxioms, LemmasHoldAtRandomPoints) {
  std::mt19937_64 rng(4242);
  // A random rational in [-range, range]. With range 3 and denominator 2 the numerators run from
  // -6 to 6, so both ends can occur.
  auto rational = [&](long range) {
    const long den = 1 + static_cast<long>(rng() % 60);
    return QNumber(static_cast<long>(rng() % (2 * range * den + 1)) - range * den) / den;
  };
  const QNumber pl = QNumber(157) / QNumber(50); // below pi
  std::size_t lemmas = 0;
  for (int i = 0; i < 1000; ++i) {
    Fixture f;
    const unsigned n = 1 + static_cast<unsigned>(rng() % 6);
    const int precision = static_cast<int>(rng() % 5);
    // A point within the first period, and a second one on the same side
    // of 0.
    QNumber c1 = rational(3);
    if (c1 > pl) c1 = pl;
    if (c1 < -pl) c1 = -pl;
    // Staying on one side of 0 keeps the curvature of the sine the same between both points, which
    // a secant bound needs. The factor is at most 99/100, so c2 stays strictly inside (-pl, pl).
    QNumber c2 = c1.sign() >= 0 ? pl * QNumber(static_cast<long>(rng() % 100)) / QNumber(100)
                                : -pl * QNumber(static_cast<long>(rng() % 100)) / QNumber(100);
    if (c2 == c1) c2 = QNumber(0);
    const qrx::na::QPair v1 = f.ps.maclaurin_sin_bounds(c1, n);
    const qrx::na::QPair v2 = f.ps.maclaurin_sin_bounds(c2, n);
    // Models that open each lemma: the sine far off the curve.
    f.ev.values = {{f.y, c1}, {f.sy, c1.sign() < 0 ? QNumber(-5) : QNumber(5)}};
    f.ax.make_tangent_lemma(f.sy, c1, v1, f.ps.maclaurin_sin_der_bounds(c1, n), precision,
                            f.clauses, nullptr);
    // The signs are swapped against the tangent: a chord lies below the concave part and above the
    // convex one. The midpoint puts y between the two secant points.
    f.ev.values = {{f.y, (c1 + c2) / 2}, {f.sy, c1.sign() < 0 ? QNumber(5) : QNumber(-5)}};
    f.ax.make_secant_lemma(f.sy, c1, v1, c2, v2, precision, f.clauses, nullptr);
    const QNumber a = rational(3), b = rational(3);
    // The model's pi is wrong on either side. That may decide which lemmas are produced, but they
    // must still hold for the true pi used by holds.
    const QNumber pim = QNumber(rng() % 2 == 0 ? 3 : 4);
    f.ev.values = {{f.x, rational(9)},  {f.y, a},  {f.sy, rational(2)},  {f.s, rational(2)},
                   {f.x2, rational(9)}, {f.y2, b}, {f.sy2, rational(2)}, {f.pi, pim}};
    f.ax.make_initial_lemma(f.s, f.clauses, nullptr);
    f.ax.make_shift_initial_lemma(f.sy, f.clauses, nullptr);
    f.ax.make_monotonicity_lemma(f.sy, f.sy2, f.clauses, nullptr);
    f.ax.make_shift_invariant_lemma(f.s, f.sy, f.clauses, nullptr);
    // k runs from -2 to 2.
    f.ax.make_shift_lemma(f.s, f.sy, QNumber(static_cast<long>(rng() % 5)) - QNumber(2), f.clauses,
                          nullptr);
    lemmas += f.clauses.size();
    for (int k = 0; k < 6; ++k) {
      // x anywhere; for the lemmas stated on a shifted argument the points
      // are where the shift puts them.
      const QNumber px = k == 0 ? c1 : k == 1 ? c2 : rational(12);
      const QNumber px2 = rational(12);
      for (const qrx::Clause& c : f.clauses)
        ASSERT_TRUE(holds(f, c, px, px2))
            << qrx::na::clause_text(c) << " at x = " << px << ", x2 = " << px2;
    }
  }
  // Guards against a vacuous pass: the rounds must average more than three clauses each.
  EXPECT_GT(lemmas, 3000u);
}

} // namespace
