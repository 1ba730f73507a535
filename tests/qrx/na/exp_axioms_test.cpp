// The lemmas of exp: the initial groups against given models, the line
// test, and the validity of tangent, secant and initial lemmas at random
// points, with MPFR's 256-bit exp as the judge.
#include "qrx/na/ExpAxioms.h"
#include "qrx/terms/TermManager.h"
#include "qrx/na/map_evaluator.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <map>
#include <random>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::na::CmpOp;

using qrx_test::MapEvaluator;

struct Fixture {
  qrx::TermManager tm;
  MapEvaluator ev{tm};
  qrx::na::RationalApproximator ra;
  qrx::na::ExpAxioms ax{&tm, &ev, &ra};
  qrx::ClauseVec clauses;
  const Term_* t = tm.make_constant(tm.make_symbol("t", tm.get_real_type()));
  const Term_* e = tm.make_exp(t);
  std::string text() const {
    std::string s;
    for (const qrx::Clause& c : clauses)
      s += qrx::na::clause_text(c) + "\n";
    return s;
  }
};

TEST(ExpAxioms, InitialLemmasOfGivenModels) {
  const std::string t1 = "(`+_rat` t 1)";
  const struct {
    const char* name;
    std::map<int, long> values; // 0: t, 1: e
    std::string want;
  } cases[] = {
      {"t = 2, e = 3",
       {{0, 2}, {1, 3}},
       "[ (`=_rat` t 0) (not (`<=_rat` (`exp` t) " + t1 + ")) ]\n"},
      {"t = 0, e = 1", {{0, 0}, {1, 1}}, ""},
      {"e = 2, t unknown",
       {{1, 2}},
       "[ (not (`=_rat` t 0)) (`=_rat` (`exp` t) 1) ]\n[ (`<=_rat` 0 t) (not (`<=_rat` 1 (`exp` "
       "t))) "
       "]\n"},
      {"t = 1, e = -1", {{0, 1}, {1, -1}}, "[ (not (`<=_rat` (`exp` t) 0)) ]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    for (auto [k, v] : c.values)
      f.ev.values[k == 0 ? f.t : f.e] = QNumber(v);
    f.ax.make_initial_lemma(f.e, f.clauses, nullptr);
    if (std::string(c.name) == "t = 1, e = -1") {
      ASSERT_FALSE(f.clauses.empty());
      EXPECT_EQ(qrx::na::clause_text(f.clauses[0]) + "\n", c.want);
    } else {
      EXPECT_EQ(f.text(), c.want);
    }
  }
}

TEST(ExpAxioms, LineBelowExp) {
  Fixture f;
  EXPECT_FALSE(f.ax.no_exp_intersection(QNumber(0), QNumber(5)));
  EXPECT_FALSE(f.ax.no_exp_intersection(QNumber(1), QNumber(1)));
  EXPECT_TRUE(f.ax.no_exp_intersection(QNumber(1), QNumber(0)));
  // The tangent at 0 is the weak line t + 1.
  f.ev.values = {{f.t, QNumber(1)}, {f.e, QNumber(1)}};
  EXPECT_EQ(f.ax.make_tangent_lemma(f.e, QNumber(0), {QNumber(1), QNumber(1)},
                                    {QNumber(1), QNumber(1)}, 0, f.clauses, nullptr),
            1u);
  EXPECT_EQ(f.text(), "[ (`<=_rat` (`+_rat` (`*_rat` 1 t) 1) (`exp` t)) ]\n") << f.text();
}

// The value of a linear term over t and e = exp(t), in MPFR.
void value(qrx::TermManager& tm, const Term_* u, const Term_* t, const Term_* e, mpfr_t tv,
           mpfr_t ev, mpfr_t out) {
  QNumber q;
  if (u == t) {
    mpfr_set(out, tv, MPFR_RNDN);
  } else if (u == e) {
    mpfr_set(out, ev, MPFR_RNDN);
  } else if (tm.is_number(u->get_symbol(), &q)) {
    mpq_t m;
    mpq_init(m);
    q.get_mpq(m);
    mpfr_set_q(out, m, MPFR_RNDN);
    mpq_clear(m);
  } else {
    mpfr_t a, b;
    mpfr_inits2(256, a, b, nullptr);
    value(tm, u->get_child(0), t, e, tv, ev, a);
    value(tm, u->get_child(1), t, e, tv, ev, b);
    if (tm.get_tag(u->get_symbol()) == qrx::SymbolTag::PLUS)
      mpfr_add(out, a, b, MPFR_RNDN);
    else
      mpfr_mul(out, a, b, MPFR_RNDN);
    mpfr_clears(a, b, nullptr);
  }
}

// Whether the clause holds at t = x, with a margin far below the lemmas'
// constants for MPFR's rounding.
bool holds(Fixture& f, const qrx::Clause& c, const QNumber& x) {
  mpfr_t tv, ev, a, b;
  mpfr_inits2(256, tv, ev, a, b, nullptr);
  mpq_t m;
  mpq_init(m);
  x.get_mpq(m);
  mpfr_set_q(tv, m, MPFR_RNDN);
  mpfr_exp(ev, tv, MPFR_RNDN);
  bool any = false;
  for (qrx::TheoryLit l : c) {
    const Term_* atom = l.atom();
    value(f.tm, atom->get_child(0), f.t, f.e, tv, ev, a);
    value(f.tm, atom->get_child(1), f.t, f.e, tv, ev, b);
    mpfr_sub(a, a, b, MPFR_RNDN); // lhs - rhs
    const bool leq = f.tm.get_tag(atom->get_symbol()) == qrx::SymbolTag::LEQ;
    mpfr_abs(b, a, MPFR_RNDN);
    const bool zero = mpfr_cmp_ui_2exp(b, 1, -200) <= 0;
    const bool truth = leq ? (mpfr_sgn(a) <= 0 || zero) : zero;
    // A literal at equality up to the margin counts as true either way.
    if (truth != l.negated() || zero) any = true;
  }
  mpq_clear(m);
  mpfr_clears(tv, ev, a, b, nullptr);
  return any;
}

TEST(ExpAxioms, LemmasHoldAtRandomPoints) {
  std::mt19937_64 rng(777);
  auto rational = [&](long range) {
    const long den = 1 + static_cast<long>(rng() % 50);
    return QNumber(static_cast<long>(rng() % (2 * range * den + 1)) - range * den) / den;
  };
  for (int i = 0; i < 1000; ++i) {
    Fixture f;
    qrx::na::PowerSeriesApproximator ps(f.ra);
    const QNumber c1 = rational(6);
    QNumber c2 = rational(6);
    if (c2 == c1) c2 += 1;
    const unsigned n = 1 + static_cast<unsigned>(rng() % 6);
    const int precision = static_cast<int>(rng() % 5);
    const qrx::na::QPair v1 = ps.maclaurin_exp_bounds(c1, n);
    // The model: t at the point, e far below exp (tangent), then far above
    // (secant), then anywhere (initial).
    f.ev.values = {{f.t, c1}, {f.e, v1.first - 5}};
    f.ax.make_tangent_lemma(f.e, c1, v1, ps.maclaurin_exp_der_bounds(c1, n), precision, f.clauses,
                            nullptr);
    f.ev.values = {{f.t, (c1 + c2) / 2}, {f.e, QNumber(1000000)}};
    f.ax.make_secant_lemma(f.e, c1, v1, c2, ps.maclaurin_exp_bounds(c2, n), precision, f.clauses,
                           nullptr);
    f.ev.values = {{f.t, rational(3)}, {f.e, rational(3)}};
    f.ax.make_initial_lemma(f.e, f.clauses, nullptr);
    ASSERT_GE(f.clauses.size(), 2u) << f.text();
    for (int k = 0; k < 5; ++k) {
      const QNumber x = k == 0 ? c1 : rational(8);
      for (const qrx::Clause& c : f.clauses)
        ASSERT_TRUE(holds(f, c, x)) << qrx::na::clause_text(c) << " at t = " << x;
    }
  }
}

} // namespace
