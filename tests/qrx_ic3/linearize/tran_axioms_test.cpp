// The lemmas about the abstract exp, sin and pi: the shapes the refiner
// relies on (strictness, premises, order, refusals), and their validity:
// every lemma of the three builders holds at random points when exp, sin
// and pi are evaluated in long double, and cvc5 finds none of a sample
// falsifiable where it decides. Tangents and secants use the solver's
// series bounds; sine lemmas on a shifted application are evaluated with
// its argument reduced into [-pi, pi), as the shift invariant keeps it.
#include "qrx/ic3/linearize/TranAxioms.h"
#include "qrx/na/PowerSeriesApproximator.h"

#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/linearize/tran_oracles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::ic3::ExpAxioms;
using qrx::ic3::PiAxioms;
using qrx::ic3::QBounds;
using qrx::ic3::SinAxioms;

constexpr long double kPi = 3.14159265358979323846264338327950288L;

struct Rig : qrx_ic3_test::Terms {
  Rig() {
    const qrx::Type* r = tm.get_real_type();
    const qrx::Type* f = tm.get_function_type({r}, r);
    fexp = tm.make_symbol(".{fexp}", f);
    fsin = tm.make_symbol(".{fsin}", f);
    pi_sym = tm.make_symbol(".{pi}", r);
    pi = tm.make_constant(pi_sym);
    x = rvar("x");
    y = rvar("y");
    v = rvar("v"); // the shifted argument of x
    w = rvar("w"); // of y
    ex.add_lower_bound = ex.add_zero = true;
    sn.add_bound = sn.add_zero = sn.add_symmetry = sn.add_phase = sn.add_pi =
        sn.add_significant_values = true;
  }
  const Term_* e(const Term_* a) { return tm.make_term(fexp, {a}); }
  const Term_* s(const Term_* a) { return tm.make_term(fsin, {a}); }
  const Term_* q(int n, int d) { return tm.make_number(QNumber(n) / QNumber(d)); }
  const Term_* lt(const Term_* a, const Term_* b) { return lnot(leq(b, a)); }
  const Term_* impl(const Term_* a, const Term_* b) { return lor(lnot(a), b); }

  qrx::Logger logger;
  const qrx::Symbol *fexp, *fsin, *pi_sym;
  const Term_ *pi, *x, *y, *v, *w;
  ExpAxioms ex{&logger, &tm, nullptr};
  SinAxioms sn{&logger, &tm, nullptr, nullptr};
  PiAxioms pa{&logger, &tm, nullptr};
  qrx::na::RationalApproximator ra;
  qrx::na::PowerSeriesApproximator ps{ra};

  void bind() {
    ex.symbol = fexp;
    sn.symbol = fsin;
    sn.pi_symbol = pi_sym;
    pa.symbol = pi_sym;
  }
};

TEST(TranAxioms, ShapesTheRefinerReliesOn) {
  Rig r;
  r.bind();
  const QBounds one{QNumber(1), QNumber(1)};
  const QBounds two{QNumber(2), QNumber(2)};
  const Term_* ex = r.e(r.x);
  // Through (0, 1) with slope 1 the tangent meets exp: not strict.
  EXPECT_EQ(r.ex.make_tangent_lemma(ex, QNumber(0), one, one)[0],
            r.leq(r.plus(r.tm.make_times(r.num(1), r.x), r.num(1)), ex));
  // Through (1, 2) with slope 2 (intercept 0): strict.
  EXPECT_EQ(r.ex.make_tangent_lemma(ex, QNumber(1), two, two)[0],
            r.lnot(r.leq(ex, r.plus(r.tm.make_times(r.num(2), r.x), r.num(0)))));
  struct Premise {
    int c1, c2;
    const Term_* range;
  } premises[] = {
      {0, 1, r.land(r.lnot(r.leq(r.x, r.num(0))), r.leq(r.x, r.num(1)))},
      {-1, 0, r.land(r.leq(r.num(-1), r.x), r.lnot(r.leq(r.num(0), r.x)))},
      {2, 1, r.land(r.leq(r.num(1), r.x), r.leq(r.x, r.num(2)))},
  };
  for (const Premise& p : premises) {
    SCOPED_TRACE(std::to_string(p.c1) + " " + std::to_string(p.c2));
    const QBounds b{QNumber(1), QNumber(3)};
    const Term_* l = r.ex.make_secant_lemma(ex, QNumber(p.c1), b, QNumber(p.c2), b)[0];
    ASSERT_EQ(l->get_arity(), 2u);
    EXPECT_EQ(l->get_child(0), r.lnot(p.range));
    // The sine's secants: lower bounds on the concave half, upper on the
    // convex one; none across 0.
    const auto sl = r.sn.make_secant_lemma(r.s(r.x), QNumber(p.c1), b, QNumber(p.c2), b);
    ASSERT_EQ(sl.size(), 1u);
    EXPECT_EQ(sl[0]->get_child(0), r.lnot(p.range));
  }
  const QBounds b{QNumber(0), QNumber(1)};
  EXPECT_TRUE(r.sn.make_secant_lemma(r.s(r.x), QNumber(-1), b, QNumber(1), b).empty());
  try {
    r.sn.make_monotone_lemma(r.s(r.v), r.s(r.w), 2);
    ADD_FAILURE() << "zone 2 accepted";
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "Sin Axioms: invalid zone selected for monotonicity lemma");
  }
  // The twelve shift axioms, family by family in their order.
  const Term_* sv = r.s(r.v);
  const std::vector<const Term_*> all = r.sn.make_shift_initial_axioms(sv);
  ASSERT_EQ(all.size(), 12u);
  bool* flags[] = {&r.sn.add_symmetry, &r.sn.add_phase, &r.sn.add_zero, &r.sn.add_pi,
                   &r.sn.add_significant_values};
  std::vector<const Term_*> joined;
  for (bool* on : flags) {
    for (bool* f : flags)
      *f = f == on;
    const auto part = r.sn.make_shift_initial_axioms(sv);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(joined, all);
  for (bool* f : flags)
    *f = false;
  r.sn.add_zero = true;
  EXPECT_EQ(r.sn.make_shift_initial_axioms(sv).size(), 2u);
  r.sn.add_bound = false;
  EXPECT_EQ(r.sn.make_initial_axioms(sv), std::vector<const Term_*>{r.eq(r.s(r.num(0)), r.num(0))});
  // The sine tangent at 0: the same three lemmas whatever the bounds.
  EXPECT_EQ(r.sn.make_tangent_lemma(sv, QNumber(0), one, two).size(), 3u);
  EXPECT_EQ(r.sn.make_tangent_lemma(sv, QNumber(0), one, two),
            r.sn.make_tangent_lemma(sv, QNumber(0), two, one));
  EXPECT_EQ(r.pa.make_initial_axioms(r.pi),
            (std::vector<const Term_*>{r.lt(r.pi, r.q(355, 113)), r.lt(r.q(333, 106), r.pi)}));
  // Period -1 of x: (-3 pi <= x < -pi) -> v = x + 2 pi.
  const Term_* times_pi = r.tm.make_times(r.num(-3), r.pi);
  const Term_* shift = r.sn.make_shift_lemma(r.s(r.x), sv, QNumber(-1))[0];
  EXPECT_EQ(shift, r.impl(r.land(r.leq(times_pi, r.x), r.lt(r.x, r.tm.make_times(r.num(-1), r.pi))),
                          r.eq(r.v, r.plus(r.x, r.tm.make_times(r.num(2), r.pi)))));
}

// A point of the test: x and y anywhere, v and w their reductions into
// [-pi, pi).
struct Point {
  long double x, y;
};

long double reduce(long double a) {
  return a - 2 * kPi * floorl((a + kPi) / (2 * kPi));
}

struct LemmaSet {
  const char* builder;
  std::vector<const Term_*> lemmas;
};

TEST(TranAxioms, LemmasAreFactsOfExpSinAndPi) {
  Rig r;
  r.bind();
  std::mt19937 rng(115);
  std::uniform_real_distribution<double> wide(-12, 12);
  const auto rational = [&](int lo, int hi, int den) {
    const int n = lo * den + static_cast<int>(rng() % static_cast<unsigned>((hi - lo) * den + 1));
    return QNumber(n) / QNumber(den);
  };
  LemmaSet exp_set{"ExpAxioms", {}}, sin_set{"SinAxioms", {}}, pi_set{"PiAxioms", {}};
  const auto add = [](LemmaSet& s, const std::vector<const Term_*>& ls) {
    s.lemmas.insert(s.lemmas.end(), ls.begin(), ls.end());
  };
  const Term_* ex = r.e(r.x);
  const Term_* sx = r.s(r.x);
  const Term_* sv = r.s(r.v);
  add(exp_set, r.ex.make_initial_axioms(ex));
  add(exp_set, r.ex.make_monotone_lemma(ex, r.e(r.y)));
  add(sin_set, r.sn.make_initial_axioms(sx));
  add(sin_set, r.sn.make_initial_axioms(sv));
  add(sin_set, r.sn.make_shift_initial_axioms(sv));
  add(sin_set, r.sn.make_shift_invariant(sx, sv));
  for (int n = -3; n <= 3; ++n)
    add(sin_set, r.sn.make_shift_lemma(sx, sv, QNumber(n)));
  for (int zone = -1; zone <= 1; ++zone) {
    add(sin_set, r.sn.make_monotone_lemma(sv, r.s(r.w), zone));
    // Also on arguments that are not reduced.
    add(sin_set, r.sn.make_monotone_lemma(sx, r.s(r.y), zone));
  }
  add(pi_set, r.pa.make_initial_axioms(r.pi));
  for (unsigned n = 1; n <= 8; ++n)
    add(pi_set, r.pa.make_bounds(r.pi, r.ps.machin_pi_bounds(n)));
  // Tangents and secants at random points with the series bounds of
  // random precision; sine points inside one period.
  for (int i = 0; i < 40; ++i) {
    const unsigned prec = 1 + rng() % 5;
    const QNumber c = rational(-6, 6, 4), d = rational(-6, 6, 4);
    add(exp_set, r.ex.make_tangent_lemma(ex, c, r.ps.maclaurin_exp_bounds(c, prec),
                                         r.ps.maclaurin_exp_der_bounds(c, prec)));
    if (c != d)
      add(exp_set, r.ex.make_secant_lemma(ex, c, r.ps.maclaurin_exp_bounds(c, prec), d,
                                          r.ps.maclaurin_exp_bounds(d, prec)));
    const QNumber a = rational(-3, 3, 10), b = rational(-3, 3, 10);
    if (QNumber::abs(a) >= QNumber(31) / QNumber(10) ||
        QNumber::abs(b) >= QNumber(31) / QNumber(10))
      continue;
    add(sin_set, r.sn.make_tangent_lemma(sv, a, r.ps.maclaurin_sin_bounds(a, prec),
                                         r.ps.maclaurin_sin_der_bounds(a, prec)));
    if (a != b)
      add(sin_set, r.sn.make_secant_lemma(sv, a, r.ps.maclaurin_sin_bounds(a, prec), b,
                                          r.ps.maclaurin_sin_bounds(b, prec)));
  }
  qrx_ic3_test::TranEval ev{&r.tm, r.fexp, r.fsin, r.pi_sym, {}};
  ev.margin = 1e-15L;
  std::vector<Point> points;
  for (int i = 0; i < 10000; ++i) {
    long double a = wide(rng), b = wide(rng);
    // A tenth of the points on or near the special values of sin and exp.
    if (i % 10 == 0) a = (static_cast<int>(rng() % 13) - 6) * kPi / 6 + (rng() % 3) * 1e-9L;
    // And near the points of the tangents and secants.
    if (i % 10 == 1) a = (static_cast<int>(rng() % 49) - 24) / 8.0L + (rng() % 2) * 1e-7L;
    points.push_back({a, b});
  }
  for (LemmaSet* set : {&exp_set, &sin_set, &pi_set}) {
    SCOPED_TRACE(set->builder);
    int evaluated = 0;
    for (const Term_* l : set->lemmas) {
      for (const Point& p : points) {
        ev.values = {{r.x, p.x}, {r.y, p.y}, {r.v, reduce(p.x)}, {r.w, reduce(p.y)}};
        const int t = ev.truth(l);
        ++evaluated;
        if (t == 0) {
          ADD_FAILURE() << "false at x = " << static_cast<double>(p.x)
                        << ", y = " << static_cast<double>(p.y) << ": "
                        << qrx_ic3_test::smt2_script(r.tm, l, false);
          break;
        }
      }
    }
    EXPECT_GE(evaluated, 10000 * static_cast<int>(set->lemmas.size()));
  }
  // cvc5 on a sample: the negated lemma with the real functions, the shifted
  // arguments within one period of their own (v = x - 2 n pi).
  qrx::TermManager& tm = r.tm;
  const qrx::Type* it = tm.get_int_type();
  const Term_* n = r.var("n", it);
  const Term_* m = r.var("m", it);
  const Term_* rpi = tm.make_pi();
  const auto period = [&](const Term_* a, const Term_* red, const Term_* k) {
    const Term_* two_k_pi = tm.make_times(tm.make_times(r.num(2), k), rpi);
    return r.land(r.land(r.leq(tm.make_times(r.num(-1), rpi), red), r.lt(red, rpi)),
                  r.eq(red, r.plus(a, tm.make_times(r.num(-1), two_k_pi))));
  };
  // The period constraints only where the lemma has a shifted argument.
  const auto context = [&](const Term_* l) {
    std::vector<const Term_*> vars;
    qrx::ic3::collect_vars(tm, {l}, vars);
    const auto has = [&](const Term_* u) {
      return std::find(vars.begin(), vars.end(), u) != vars.end();
    };
    const Term_* c = tm.get_true_term();
    if (has(r.v)) c = r.land(c, period(r.x, r.v, n));
    if (has(r.w)) c = r.land(c, period(r.y, r.w, m));
    return c;
  };
  std::vector<const Term_*> queries;
  for (LemmaSet* set : {&exp_set, &sin_set, &pi_set})
    for (std::size_t i = 0; i < set->lemmas.size(); i += 1 + set->lemmas.size() / 8) {
      std::vector<bool> marks;
      qrx::TermManager::TermMap real = {{r.pi, rpi}};
      const Term_* l = tm.substitute(set->lemmas[i], real, marks, false);
      // fexp and fsin as the real functions.
      std::vector<const Term_*> apps = qrx::ic3::collect_applications(tm, l, r.fexp);
      const auto sins = qrx::ic3::collect_applications(tm, l, r.fsin);
      std::vector<const Term_*> to;
      for (const Term_* a : apps)
        to.push_back(tm.make_exp(a->get_child(0)));
      for (const Term_* a : sins) {
        apps.push_back(a);
        to.push_back(tm.make_sin(a->get_child(0)));
      }
      if (!apps.empty()) l = tm.substitute(l, apps, to);
      queries.push_back(r.land(context(l), r.lnot(l)));
    }
  const std::vector<int> answers = qrx_ic3_test::Cvc5Batch::answers(tm, queries, 1000);
  int decided = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_NE(answers[i], 1) << qrx_ic3_test::cvc5_assertion_script(tm, queries[i]);
    decided += answers[i] == 0;
  }
  if (!answers.empty()) {
    EXPECT_GT(decided, 0) << "of " << answers.size();
  }
  std::printf("cvc5 decided %d of %zu sampled lemmas\n", decided, answers.size());
}

} // namespace
