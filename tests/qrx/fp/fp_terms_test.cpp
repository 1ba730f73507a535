// Which atoms the floating-point theory takes, which terms are foreign to
// it or leaves of its reasoning, and the value of a term under a model.
#include "fp_oracle.h"

#include "qrx/fp/FpTerms.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

namespace qrx_test {
namespace {

using qrx::Term_;
using namespace qrx::fp;

// GoogleTest builds a fresh fixture for each test, so terms of one test can't reach another. tm
// stands first because the initializers of the fields after it already call it.
struct Classify : ::testing::Test {
  qrx::TermManager tm;
  const qrx::Type* f32 = tm.get_fp_type(8, 23);
  const Term_* x = var("x", f32);
  const Term_* y = var("y", f32);
  const Term_* rne = tm.make_fprounding_even();
  const Term_* b = var("b", tm.get_bv_type(8));

  const Term_* var(const std::string& name, const qrx::Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  }
  const Term_* uf(const std::string& name, const qrx::Type* arg, const qrx::Type* result,
                  const Term_* a) {
    return tm.make_uninterpreted_function(tm.make_symbol(name, tm.get_function_type({arg}, result)),
                                          {a});
  }
};

TEST_F(Classify, AtomsTakenByTheTheory) {
  const Term_* r = var("r", tm.get_fprounding_type());
  const Term_* p = var("p", tm.get_bool_type());
  // An equality counts only by the type of its sides: x = y and r = rne are taken, while the same
  // constructor on 8-bit vectors is not.
  const std::pair<const Term_*, bool> cases[] = {
      {tm.make_fp_lt(x, y), true},
      {tm.make_fp_equal(x, y), true},
      {tm.make_fp_isnan(x), true},
      {tm.make_fp_ispos(x), true},
      {tm.make_equal(x, y), true},
      {tm.make_equal(r, rne), true},
      {tm.make_fp_add(rne, x, y), false},                    // not an atom
      {uf("P", f32, tm.get_bool_type(), x), false},          // uninterpreted predicate
      {tm.make_iff(p, var("q", tm.get_bool_type())), false}, // Boolean equivalence
      {tm.make_equal(b, var("c", tm.get_bv_type(8))), false},
  };
  for (const auto& [atom, want] : cases)
    EXPECT_EQ(should_handle(tm, atom), want) << atom->to_str();
}

TEST_F(Classify, ForeignTermsAndLeaves) {
  const Term_* app = uf("f", f32, f32, x);
  // 1065353216 is 0x3F800000, the binary32 pattern of 1: exponent field 127, mantissa 0.
  const Term_* num = tm.make_fp_bits_number(qbits("1065353216"), 8, 23);
  const Term_* to_ubv = tm.make_fp_to_ubv(8, rne, x);
  const Term_* from_sbv = tm.make_fp_from_sbv(8, 23, rne, b);
  const Term_* sum = tm.make_fp_add(rne, x, y);
  EXPECT_TRUE(is_alien(tm, app));
  EXPECT_FALSE(is_alien(tm, x));
  EXPECT_FALSE(is_alien(tm, num));
  // The result is a bit vector, so the term is foreign even though its operand x is
  // floating-point.
  EXPECT_TRUE(is_alien(tm, to_ubv));
  EXPECT_FALSE(is_alien(tm, tm.make_equal(x, y)));
  EXPECT_TRUE(is_alien(tm, tm.make_equal(b, var("c", tm.get_bv_type(8)))));
  EXPECT_FALSE(is_alien(tm, var("r", tm.get_fprounding_type())));
  // from_sbv makes a float out of the bit vector b, so reasoning stops at it as it does at a
  // variable. sum has floating-point operands and isn't a leaf.
  EXPECT_TRUE(is_terminal(tm, from_sbv));
  EXPECT_TRUE(is_terminal(tm, app));
  EXPECT_TRUE(is_terminal(tm, x));
  EXPECT_FALSE(is_terminal(tm, sum));
  EXPECT_TRUE(is_concrete_rounding(tm, rne));
  EXPECT_FALSE(is_concrete_rounding(tm, var("r", tm.get_fprounding_type())));
}

TEST_F(Classify, EvaluationUnderAModel) {
  qrx::StdTermSimplifier simpl(tm);
  tm.set_simplifier(&simpl);
  const Fmt f(8, 23);
  FpModel model;
  model.insert({x, IEEEFloat::from_number(QNumber(3) / QNumber(2), f, IEEEFloat::ROUND_ZERO)});
  const Term_* num = tm.make_fp_bits_number(qbits("1065353216"), 8, 23);
  EXPECT_EQ(evaluate_with_model(tm, model, num), num);
  const Term_* sum = tm.make_fp_add(rne, x, y);
  EXPECT_EQ(evaluate_with_model(tm, model, sum), nullptr); // y missing
  model.insert({y, IEEEFloat::from_number(QNumber(1), f, IEEEFloat::ROUND_ZERO)});
  // 3/2 + 1 = 5/2 is exact in binary32, so ROUND_ZERO here and nearest-even in sum give the same
  // bits. Term pointers are compared, so the evaluator must return the manager's own term.
  EXPECT_EQ(
      evaluate_with_model(tm, model, sum),
      tm.make_fp_bits_number(round_q(QNumber(5) / QNumber(2), f, IEEEFloat::ROUND_ZERO), 8, 23));
  EXPECT_EQ(evaluate_with_model(tm, model, tm.make_fp_lt(y, x)), tm.get_true_term());
  const Term_* ite = tm.make_term_ite(var("p", tm.get_bool_type()), x, y);
  // Both branches have values but p has none in the model, and the answer is null. The rounding
  // variable r below is the same case.
  EXPECT_EQ(evaluate_with_model(tm, model, tm.make_fp_neg(ite)), nullptr);
  EXPECT_EQ(
      evaluate_with_model(tm, model, tm.make_fp_add(var("r", tm.get_fprounding_type()), x, y)),
      nullptr);
  EXPECT_FALSE(tm.get_simplification()); // restored
  // simpl is a local and dies before tm, a member of the fixture, so the manager must let go of
  // the pointer here.
  tm.set_simplifier(nullptr);
}

} // namespace
} // namespace qrx_test
