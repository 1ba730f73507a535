// Corners of the theory solvers, through the C interface beside z3: writes
// over constant arrays whose index sort is uninterpreted, in every array
// mode; bit-vector terms inside floating-point atoms with and without the
// bit-sharing hub; and equalities merged at level 0 inside a backtrack
// point, after an atom of the point was told, which the point's pop must
// keep.
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TheoryCornersZ3, ConstantArrayWritesOverAnUninterpretedIndexMeetAtNamedIndices) {
  // store(K(v), i, w) = K(w) with v != w leaves no index but i; i2 != i is
  // one more. The fresh witness of the array mode 1 may be i itself.
  const std::string script =
      "(set-logic ALL)(declare-sort U 0)(declare-sort E 0)(declare-const i U)"
      "(declare-const i2 U)(declare-const v E)(declare-const w E)"
      "(assert (= (store ((as const (Array U E)) v) i w) ((as const (Array U E)) w)))"
      "(assert (not (= v w)))(assert (not (= i i2)))";
  EXPECT_EQ(qrx_test::z3_answer(script + "(check-sat)"), 0);
  for (const char* mode : {"0", "1", "2"}) {
    std::string error;
    EXPECT_EQ(qrx_test::solve_script(script, {{"theory.arr.mode", mode}}, &error), 0)
        << "theory.arr.mode " << mode << " " << error;
  }
}

TEST(TheoryCornersZ3, BitVectorTermsInFloatingPointAtomsWithoutTheHubAreRefused) {
  const char* const scripts[] = {
      // (bvor y #x7c01) is a NaN's bit pattern.
      "(declare-const y (_ BitVec 16))(declare-const x (_ FloatingPoint 5 11))"
      "(assert (= x ((_ to_fp 5 11) (bvor y #x7c01))))(assert (not (fp.isNaN x)))",
      "(declare-const y (_ BitVec 8))"
      "(assert (fp.gt ((_ to_fp 5 11) RNE ((_ zero_extend 8) (bvand y #x0f))) "
      "((_ to_fp 5 11) RNE 15.0)))",
  };
  const std::string refusal = "floating-point solver not available: bit-vector terms in "
                              "floating-point atoms need the bit-vector theory with "
                              "theory.fp.bv_combination_enabled";
  for (const char* body : scripts) {
    const std::string script = std::string("(set-logic QF_BVFP)") + body;
    EXPECT_EQ(qrx_test::z3_answer(script + "(check-sat)"), 0) << body;
    std::string error;
    EXPECT_EQ(qrx_test::solve_script(script, {}, &error), 0) << body << "\n" << error;
    // Without the hub the proxies of the bit-vector terms would be free.
    for (const char* option : {"theory.fp.bv_combination_enabled", "theory.bv.enabled"}) {
      error.clear();
      EXPECT_EQ(qrx_test::solve_script(script, {{option, "false"}}, &error), -1) << option;
      EXPECT_EQ(error, refusal) << option;
    }
  }
}

TEST(TheoryCornersZ3, PoppedAtomsKeepTheLevelZeroMergesMadeAfterThem) {
  // The clauses outside the point force a = b, which the search inside the
  // point learns at level 0 after the point's atom was told; retracting
  // that atom at the pop must not take the merge with it.
  qrx_test::CApiEnv e;
  auto read = [&](const char* text) {
    const qrx_term t = qrx_from_smtlib2(e.env, text);
    EXPECT_NE(t, QRX_ERROR_TERM) << qrx_last_error_message(e.env);
    return t;
  };
  qrx_assert_formula(
      e.env,
      read("(declare-sort U 0)(declare-fun f (U) U)(declare-const a U)(declare-const b U)"
           "(declare-const c U)(declare-const d U)"
           "(assert (and (or (= a b) (= a c) (= b d)) (or (= a b) (not (= a c)) (= b d))"
           " (or (= a b) (= a c) (not (= b d))) (or (= a b) (not (= a c)) (not (= b d)))))"));
  qrx_push_backtrack_point(e.env);
  qrx_assert_formula(e.env, read("(assert (= (f a) (f c)))"));
  EXPECT_EQ(qrx_solve(e.env), 1);
  qrx_pop_backtrack_point(e.env);
  qrx_assert_formula(e.env, read("(assert (not (= (f a) (f b))))"));
  EXPECT_EQ(qrx_solve(e.env), 0);
}

} // namespace

TEST(TheoryCornersZ3, FloatingPointEngineFirstMadeInsideABacktrackPointGoesWithIt) {
  // The floating-point engine is made at the first floating-point atom:
  // here inside a point, whose pop drops the clauses of its constants. The
  // atoms after the pop must be decided by an engine made again, at level 0
  // as in a later point: each answer below needs the encoding's constants.
  qrx_test::CApiEnv e;
  auto read = [&](const char* text) {
    const qrx_term t = qrx_from_smtlib2(e.env, text);
    EXPECT_NE(t, QRX_ERROR_TERM) << qrx_last_error_message(e.env);
    return t;
  };
  qrx_assert_formula(e.env, read("(declare-const n Int)(declare-const x (_ FloatingPoint 5 11))"
                                 "(declare-const y (_ FloatingPoint 5 11))(assert (< 0 n))"));
  EXPECT_EQ(qrx_solve(e.env), 1);
  const char* const nan_equal = "(assert (and (fp.isNaN x) (fp.eq x x)))";
  const char* const between =
      "(assert (and (fp.lt x y) (fp.lt y (fp.add RNE x x)) (fp.isPositive x)))";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    qrx_push_backtrack_point(e.env);
    qrx_assert_formula(e.env, read(nan_equal));
    EXPECT_EQ(qrx_solve(e.env), 0);
    qrx_pop_backtrack_point(e.env);
    EXPECT_EQ(qrx_solve(e.env), 1);
    qrx_push_backtrack_point(e.env);
    qrx_assert_formula(e.env, read(between));
    EXPECT_EQ(qrx_solve(e.env), 1);
    qrx_pop_backtrack_point(e.env);
  }
  qrx_assert_formula(e.env, read("(assert (and (fp.isInfinite x) (fp.isPositive x)))"));
  EXPECT_EQ(qrx_solve(e.env), 1);
  qrx_push_backtrack_point(e.env);
  qrx_assert_formula(e.env, read("(assert (fp.isNegative x))"));
  EXPECT_EQ(qrx_solve(e.env), 0);
  qrx_pop_backtrack_point(e.env);
  qrx_assert_formula(e.env, read("(assert (and (fp.isNormal y) (fp.isZero (fp.add RNE y y))))"));
  EXPECT_EQ(qrx_solve(e.env), 0);
}
