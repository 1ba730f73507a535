// The lasso ranking-function finder: ranks found for loops of linear
// updates, checked by z3 (at or above 0 after a step and decreasing on
// every step), none for loops that may repeat for ever, the normal forms of
// <= atoms, and the multiplier constants shared by calls of the same shape.
#include "qrx/ic3/live/LassoRankFinder.h"

#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::ic3::LassoRankFinder;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx::ic3::RankRel;
using qrx_ic3_test::LinSystem;

struct Lasso : LinSystem {
  explicit Lasso(bool reals) : LinSystem(reals) {
    x = state("x");
    y = state("y");
    ts.set_init(tm.get_true_term());
    ts.set_trans(tm.get_true_term());
    ts.add_property(leq(x, num(0)), Property::LIVENESS);
    model.init(ts);
  }
  // a = b as the two inequalities the finder reads.
  const Term_* same(const Term_* a, const Term_* b) { return land(leq(a, b), leq(b, a)); }
  const Term_* x;
  const Term_* y;
};

struct Row {
  const char* name;
  bool reals;
  bool ranked; // a rank exists
  // Built on demand because terms belong to the Lasso of the row. A stem constrains the next-state
  // variables, the values with which the loop is entered; a loop relates current to next values.
  std::function<const Term_*(Lasso&)> stem, loop;
};

TEST(LassoRankFinder, RanksOfLinearLoopsAndNoneForEndlessOnes) {
  const Row rows[] = {
      {"x' = x - 1 under 1 <= x", false, true, [](Lasso& s) { return s.same(s.nx(s.x), s.num(5)); },
       [](Lasso& s) {
         return s.land(s.leq(s.num(1), s.x), s.same(s.nx(s.x), s.minus(s.x, s.num(1))));
       }},
      {"x' = x - y with 1 <= y", false, true, [](Lasso& s) { return s.leq(s.num(1), s.nx(s.y)); },
       [](Lasso& s) {
         // x alone fails as a rank: x = 0, y = 5 steps to -5. x + y works, since after a step it
         // equals the old x, at least 0, and it drops by y, at least 1.
         return s.land(s.land(s.leq(s.num(1), s.y), s.leq(s.num(0), s.x)),
                       s.land(s.same(s.nx(s.x), s.minus(s.x, s.y)), s.same(s.nx(s.y), s.y)));
       }},
      {"two counters under 1 <= x + y", false, true, [](Lasso& s) { return s.tm.get_true_term(); },
       [](Lasso& s) {
         // Neither counter is bounded alone (x = -4, y = 5 may step), so the rank has to combine
         // both.
         return s.land(s.leq(s.num(1), s.plus(s.x, s.y)),
                       s.land(s.same(s.nx(s.x), s.minus(s.x, s.num(1))), s.same(s.nx(s.y), s.y)));
       }},
      {"rational x' = x - 1 under 0 <= x", true, true,
       [](Lasso& s) { return s.tm.get_true_term(); },
       [](Lasso& s) {
         // From x = 0 the step reaches -1, so x itself is no valid rank, while x + 1 is.
         return s.land(s.leq(s.num(0), s.x), s.same(s.nx(s.x), s.minus(s.x, s.num(1))));
       }},
      {"x' = x + 1 for ever", false, false, [](Lasso& s) { return s.same(s.nx(s.x), s.num(0)); },
       [](Lasso& s) { return s.same(s.nx(s.x), s.plus(s.x, s.num(1))); }},
      {"x' = x - 1 without a bound", false, false, [](Lasso& s) { return s.tm.get_true_term(); },
       [](Lasso& s) { return s.same(s.nx(s.x), s.minus(s.x, s.num(1))); }},
      {"x stays put", true, false, [](Lasso& s) { return s.tm.get_true_term(); },
       [](Lasso& s) { return s.land(s.leq(s.num(0), s.x), s.same(s.nx(s.x), s.x)); }},
  };
  qrx_ic3_test::Z3Session z3;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Lasso s(r.reals);
    OptionsManager opts;
    qrx::Logger logger;
    LassoRankFinder finder(&logger, &s.model, &opts);
    const Term_* loop = r.loop(s);
    const RankRel rel = finder(r.stem(s), loop);
    if (!r.ranked) {
      EXPECT_EQ(rel.rank, nullptr);
      EXPECT_EQ(rel.bound, nullptr);
      continue;
    }
    ASSERT_NE(rel.rank, nullptr);
    EXPECT_EQ(rel.bound, s.num(0));
    // The rank's value after the step: current variables are replaced by their next-state forms.
    const Term_* after = s.tm.substitute(rel.rank, {s.x, s.y}, {s.nx(s.x), s.nx(s.y)});
    // A fixed minimum decrease matters over the rationals, where 1, 1/2, 1/4 and so on falls for
    // ever without passing 0.
    const Term_* delta = s.tm.make_number(QNumber(1) / QNumber(10));
    // An answer of 0 means unsatisfiable: no loop step breaks the condition. The stem is left out,
    // so the rank must hold from every state satisfying the loop.
    EXPECT_EQ(z3.solve(s.tm, s.land(loop, s.lnot(s.leq(s.num(0), after)))), 0)
        << "rank below 0 after a step";
    EXPECT_EQ(z3.solve(s.tm, s.land(loop, s.lnot(s.leq(s.plus(after, delta), rel.rank)))), 0)
        << "rank not decreasing";
  }
}

TEST(LassoRankFinder, NormalFormsOfNegatedLeq) {
  for (const bool reals : {false, true}) {
    SCOPED_TRACE(reals ? "reals" : "integers");
    Lasso s(reals);
    // Not x <= 3 is x > 3. Integers tighten it to -x <= -4; reals keep the strict -x < -3.
    const LassoRankFinder::Leq l = LassoRankFinder::mk_leq(&s.tm, s.lnot(s.leq(s.x, s.num(3))));
    ASSERT_EQ(l.coeffs.size(), 1u);
    EXPECT_EQ(l.coeffs.find(s.x)->second, s.num(-1));
    EXPECT_EQ(l.strict, reals);
    EXPECT_EQ(l.constant, s.num(reals ? -3 : -4));
    std::ostringstream out;
    out << LassoRankFinder::outleq(s.tm, &l);
    EXPECT_EQ(out.str().rfind(reals ? "(< (+ (* " : "(<= (+ (* ", 0), 0u) << out.str();
  }
}

TEST(LassoRankFinder, OnlyLeqAtomsAreRowsAndMultipliersAreReused) {
  Lasso s(false);
  OptionsManager opts;
  qrx::Logger logger;
  LassoRankFinder finder(&logger, &s.model, &opts);
  const Term_* b = s.bvar("b");
  std::vector<LassoRankFinder::Leq> rows;
  // Of the three conjuncts only the negated inequality gives a row; the equality and the Boolean
  // add none, which is why loops are written with same().
  finder.get_matrix(s.land(s.land(s.eq(s.x, s.y), b), s.lnot(s.leq(s.x, s.num(3)))), rows);
  EXPECT_EQ(rows.size(), 1u);
  // Changing k alters one constant and keeps the shape of the constraints.
  const auto loop = [&](int k) {
    return s.land(s.leq(s.num(1), s.x), s.same(s.nx(s.x), s.minus(s.x, s.num(k))));
  };
  ASSERT_NE(finder(s.tm.get_true_term(), loop(1)).rank, nullptr);
  // Taken after the first call, which creates the multipliers; unchanged counts after the second
  // show that it made no new ones.
  const std::size_t lambdas = finder.lambdas.size();
  const int fresh = finder.fresh_count;
  ASSERT_NE(finder(s.tm.get_true_term(), loop(2)).rank, nullptr);
  EXPECT_EQ(finder.lambdas.size(), lambdas);
  EXPECT_EQ(finder.fresh_count, fresh);
}

} // namespace
