// Where tangent lemmas are placed: the floor points of a model point, the
// push of a point beyond the frontier box, and the inner points made of
// recorded coordinates, over a linear model fixed by equalities.
#include "qrx/infrastructure/Configuration.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

namespace {

using qrx::QNumber;
using qrx::Term_;

QNumber q(long n, long d = 1) {
  return QNumber(n) / QNumber(d);
}

// x, y and p = x y with the values given to them by the linear solver.
struct ModelRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::LaSolverInterface la{&config.theory.la, &tm};
  qrx::NaSolverInterface na{&config.theory.na, &tm, &la};
  const Term_* x = var("x");
  const Term_* y = var("y");
  const Term_* p = tm.make_times(x, y);

  ModelRig(const QNumber& vx, const QNumber& vy, const QNumber& vp) {
    for (auto [t, v] : {std::pair{x, vx}, std::pair{y, vy}, std::pair{p, vp}}) {
      const Term_* atom = tm.make_equal(t, tm.make_number(v));
      la.tell_atom(atom);
      na.tell_atom(atom);
      la.assume(qrx::TheoryLit(atom, false));
    }
    EXPECT_TRUE(la.check(false));
    la.build_model();
    na.model_evaluator().reset();
  }
  const Term_* var(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_real_type()));
  }
};

TEST(Tangent, FloorPointsReplaceTheLongerCoordinate) {
  const struct {
    QNumber vx, vy;
    std::set<QNumber> xs, ys; // beyond -1, 0, 1
  } cases[] = {
      {q(7, 2), q(1, 3), {q(7, 2)}, {}},
      {q(7, 3), q(1, 2), {q(2), q(3)}, {q(1, 2)}},
      {q(2), q(5), {q(2)}, {q(5), q(6)}},
  };
  for (const auto& c : cases) {
    ModelRig r(c.vx, c.vy, c.vx * c.vy + 1);
    r.config.theory.na.enable_tangent_lemmas_frontier = false;
    EXPECT_GT(r.na.add_tangent_mul_lemmas(r.p), 0u);
    std::set<QNumber> xs = c.xs, ys = c.ys;
    for (int k : {-1, 0, 1}) {
      xs.insert(QNumber(k));
      ys.insert(QNumber(k));
    }
    EXPECT_EQ(r.na.tangent_x_points(r.p), xs) << c.vx << " " << c.vy;
    EXPECT_EQ(r.na.tangent_y_points(r.p), ys) << c.vx << " " << c.vy;
    EXPECT_TRUE(r.na.frontier_boxes().empty());
  }
}

TEST(Tangent, PushBeyondTheFrontier) {
  for (long vp : {1L, 5L}) {
    ModelRig r(q(3), q(3), q(vp));
    r.na.update_tangent_frontier(r.p, q(0), q(0));
    r.na.update_tangent_frontier(r.p, q(2), q(2));
    QNumber vx = q(3), vy = q(3);
    EXPECT_EQ(r.na.adjust_frontier(r.p, vx, vy), vp == 1);
    EXPECT_EQ(vx, vp == 1 ? q(5) : q(3));
    EXPECT_EQ(vy, vx);
  }
}

TEST(Tangent, InnerAndCorridorPoints) {
  {
    ModelRig r(q(1), q(1), q(3));
    r.na.tangent_x_points(r.p) = {q(-1), q(0), q(1), q(2)};
    r.na.tangent_y_points(r.p) = {q(-1), q(0), q(1), q(3)};
    QNumber vx = q(1), vy = q(1);
    EXPECT_TRUE(r.na.adjust_inner(r.p, vx, vy));
    EXPECT_EQ(vx, q(1));
    EXPECT_EQ(vy, q(1));
  }
  {
    ModelRig r(q(1), q(1, 2), q(2));
    r.na.tangent_x_points(r.p) = {q(-1), q(0), q(1), q(2)};
    r.na.tangent_y_points(r.p) = {q(-1), q(0), q(1)};
    QNumber vx = q(1), vy = q(1, 2);
    EXPECT_TRUE(r.na.adjust_inner(r.p, vx, vy));
    EXPECT_EQ(vx, q(1));
    EXPECT_EQ(vy, q(1));
  }
  {
    // Neither coordinate recorded: nothing to build on.
    ModelRig r(q(5, 2), q(7, 2), q(1));
    QNumber vx = q(5, 2), vy = q(7, 2);
    EXPECT_FALSE(r.na.adjust_inner(r.p, vx, vy));
  }
}

TEST(Tangent, FirstStepMakesTheBoxFromTheCorners) {
  ModelRig r(q(2), q(3), q(1));
  const unsigned n = r.na.add_tangent_mul_lemmas(r.p);
  // (2, 3) and (2, 4), then the four corners of their box, every part.
  ASSERT_EQ(r.na.frontier_boxes().size(), 1u);
  const auto& box = r.na.frontier_boxes().begin()->second;
  EXPECT_EQ(box.x_lo, q(2));
  EXPECT_EQ(box.x_hi, q(2));
  EXPECT_EQ(box.y_lo, q(3));
  EXPECT_EQ(box.y_hi, q(4));
  EXPECT_GE(n, 4u * 6u);
  EXPECT_EQ(n, r.na.lemma_queue().size());
}

} // namespace
