// Pops after solves that made theory atoms: every point asserts a new bound
// on one integer and solves, so the lemmas between the bounds (kept past the
// pops of the points inside theirs) pile up; each pop must take away exactly
// its point's clauses, whatever the pops before it left.
#include "qrx/api/quorix.h"

#include <gtest/gtest.h>

namespace {

struct Bounds {
  qrx_env env;
  qrx_term x;
  Bounds() {
    qrx_config cfg = qrx_create_config();
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    x = qrx_make_constant(env, qrx_declare_function(env, "x", qrx_get_integer_type(env)));
  }
  ~Bounds() { qrx_destroy_env(env); }
  Bounds(const Bounds&) = delete;
  Bounds& operator=(const Bounds&) = delete;
  qrx_term at_least(int k) { return qrx_make_leq(env, qrx_make_int_number(env, k), x); }
  qrx_term at_most(int k) { return qrx_make_leq(env, x, qrx_make_int_number(env, k)); }
  // The answer of the assertions with f added inside a point of its own.
  qrx_result with(qrx_term f) {
    EXPECT_EQ(qrx_push_backtrack_point(env), 0);
    EXPECT_EQ(qrx_assert_formula(env, f), 0);
    const qrx_result r = qrx_solve(env);
    EXPECT_EQ(qrx_pop_backtrack_point(env), 0);
    return r;
  }
};

TEST(CapiPopsAfterSolves, EachPopLeavesExactlyTheOuterBounds) {
  constexpr int kPoints = 300;
  Bounds b;
  // Point i asserts x >= i and solves; x <= i - 1 then contradicts it.
  for (int i = 0; i < kPoints; ++i) {
    ASSERT_EQ(qrx_push_backtrack_point(b.env), 0);
    ASSERT_EQ(qrx_assert_formula(b.env, b.at_least(i)), 0);
    ASSERT_EQ(qrx_solve(b.env), QRX_SAT);
    if (i % 7 == 0) {
      ASSERT_EQ(b.with(b.at_most(i - 1)), QRX_UNSAT) << i;
    }
  }
  // With points 0 .. k - 1 left the strongest bound is x >= k - 1.
  for (int k = kPoints - 1; k >= 1; --k) {
    ASSERT_EQ(qrx_pop_backtrack_point(b.env), 0);
    if (k % 5 != 0 && k > 3) continue;
    EXPECT_EQ(b.with(b.at_most(k - 2)), QRX_UNSAT) << k;
    EXPECT_EQ(b.with(b.at_most(k - 1)), QRX_SAT) << k;
  }
  ASSERT_EQ(qrx_pop_backtrack_point(b.env), 0);
  EXPECT_EQ(b.with(b.at_most(-1000)), QRX_SAT);
}

TEST(CapiPopsAfterSolves, TenThousandPopsAfterASolveThatMadeAtoms) {
  constexpr int kPoints = 10000;
  Bounds b;
  for (int i = 0; i < kPoints; ++i)
    ASSERT_EQ(qrx_push_backtrack_point(b.env), 0);
  ASSERT_EQ(qrx_assert_formula(b.env, b.at_least(5)), 0);
  ASSERT_EQ(qrx_assert_formula(b.env, b.at_most(7)), 0);
  ASSERT_EQ(qrx_solve(b.env), QRX_SAT);
  ASSERT_EQ(b.with(b.at_most(4)), QRX_UNSAT);
  for (int i = 0; i < kPoints; ++i)
    ASSERT_EQ(qrx_pop_backtrack_point(b.env), 0) << i;
  EXPECT_EQ(b.with(b.at_most(4)), QRX_SAT);
}

} // namespace
