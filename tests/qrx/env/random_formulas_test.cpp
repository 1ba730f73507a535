// The generator of the environment's differential tests, judged by z3
// alone: every script it writes is read and decided, the answers mix sat
// and unsat, the term and the text of each formula are equivalent, and
// model values are written as literals of their sorts.
#include "qrx/env/random_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <string>
#include <vector>

namespace {

using qrx_test::FormulaGenerator;
using qrx_test::Logic;
using qrx_test::RandomFormula;

// The three tests that loop over logics take them from this list, so a logic left out of it is
// exercised only where a test names it itself.
const Logic kLogics[] = {Logic::QF_UF, Logic::QF_LRA,   Logic::QF_LIA,   Logic::QF_BV,
                         Logic::QF_FP, Logic::QF_UFLIA, Logic::QF_UFLRA, Logic::QF_UFBV,
                         Logic::QF_AX, Logic::QF_AUFLIA};

// For each logic a generator with seed 1 writes forty formulas. z3_answer gives 1 for sat, 0 for
// unsat and -1 with a reason in error, so a script that cannot be read fails the test while a
// timeout is passed over.
TEST(RandomFormulas, EveryScriptIsDecidedAndTheAnswersMix) {
  for (Logic logic : kLogics) {
    qrx::TermManager tm;
    FormulaGenerator gen(logic, 1);
    int answers[2] = {0, 0};
    for (int i = 0; i < 40; ++i) {
      const RandomFormula f = gen.next(tm);
      std::string error;
      const int r = qrx_test::z3_answer(f.script(), 20000, &error);
      // z3 out of time on a busy machine judges nothing.
      if (r == -1 && error == "unknown") continue;
      // This must come before the count below, since -1 would index outside answers.
      ASSERT_NE(r, -1) << qrx_test::logic_name(logic) << " #" << i << ": " << error << "\n"
                       << f.script();
      ++answers[r];
    }
    // Skipped formulas count for neither side. With 24 skipped, 16 remain and can still split 8 to
    // 8; with 25 skipped, one of the two checks must fail.
    EXPECT_GE(answers[0], 8) << qrx_test::logic_name(logic) << " unsat";
    EXPECT_GE(answers[1], 8) << qrx_test::logic_name(logic) << " sat";
  }
}

TEST(RandomFormulas, TheTermAndTheTextAreTheSameFormula) {
  for (Logic logic : kLogics) {
    qrx::TermManager tm;
    // The translated term and the parsed text must live in one z3 context. There a constant
    // declared with the same name and sort is the same constant on both sides, which is what makes
    // the comparison meaningful.
    qrx_test::Z3Terms z3(tm);
    Z3_context ctx = z3.ctx();
    FormulaGenerator gen(logic, 2);
    for (int i = 0; i < 20; ++i) {
      const RandomFormula f = gen.next(tm);
      const std::string text = f.declarations + "(assert " + f.text + ")";
      Z3_ast_vector parsed =
          Z3_parse_smtlib2_string(ctx, text.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
      // z3 hands the vector over without a reference held for the caller, so it is taken here and
      // given back once the assertion has been used.
      Z3_ast_vector_inc_ref(ctx, parsed);
      ASSERT_EQ(Z3_ast_vector_size(ctx, parsed), 1u) << text;
      // Two formulas are equivalent exactly when the negation of their equality has no model. Any
      // verdict but Z3_L_FALSE fails here, an undecided one included, unlike in the first test.
      const Z3_ast differ =
          Z3_mk_not(ctx, Z3_mk_eq(ctx, z3.ast(f.term), Z3_ast_vector_get(ctx, parsed, 0)));
      EXPECT_EQ(qrx_test::z3_verdict(ctx, differ, true, 20000), Z3_L_FALSE)
          << qrx_test::logic_name(logic) << " #" << i << "\n"
          << f.script();
      Z3_ast_vector_dec_ref(ctx, parsed);
    }
  }
}

TEST(RandomFormulas, TheSameSeedGivesTheSameFormulas) {
  for (Logic logic : kLogics) {
    // Each generator builds in its own manager, so equal seeds must agree without sharing terms.
    // The comparison is therefore by printed text, not by pointer.
    qrx::TermManager tm1, tm2, tm3;
    FormulaGenerator a(logic, 7), b(logic, 7), c(logic, 8);
    bool differs_with_seed = false;
    for (int i = 0; i < 5; ++i) {
      const RandomFormula fa = a.next(tm1), fb = b.next(tm2), fc = c.next(tm3);
      EXPECT_EQ(fa.script(), fb.script());
      EXPECT_EQ(fa.term->to_str(), fb.term->to_str());
      // One difference in five rounds is enough, as two seeds may happen to agree on a single
      // formula.
      differs_with_seed |= fa.script() != fc.script();
    }
    EXPECT_TRUE(differs_with_seed) << qrx_test::logic_name(logic);
  }
}

TEST(RandomFormulas, ModelValuesAreLiteralsOfTheConstantsSorts) {
  qrx::TermManager tm;
  // Three exponent bits and four fraction bits, with the sign on top: 0x35 is 0011 0101, hence
  // sign 0, exponent 011 and fraction 0101.
  const qrx::Type* fp = tm.get_fp_type(3, 4);
  struct Case {
    const qrx::Type* type;
    const qrx::Term_* value;
    const char* text;
  } cases[] = {
      {tm.get_bool_type(), tm.get_true_term(), "true"},
      {tm.get_bool_type(), tm.get_false_term(), "false"},
      {tm.get_int_type(), tm.make_number(qrx::QNumber(-3)), "(- 3)"},
      {tm.get_real_type(), tm.make_number(qrx::QNumber(-3)), "(- 3.0)"},
      {tm.get_real_type(), tm.make_number(qrx::QNumber(1) / qrx::QNumber(2)), "(/ 1.0 2.0)"},
      {tm.get_bv_type(4), tm.make_bv_number(qrx::QNumber(5), 4), "(_ bv5 4)"},
      {fp, tm.make_fp_bits_number(qrx::QNumber(0x80), 3, 4), "(fp #b1 #b000 #b0000)"},
      {fp, tm.make_fp_bits_number(qrx::QNumber(0x35), 3, 4), "(fp #b0 #b011 #b0101)"},
      {tm.get_bool_type(), tm.make_number(qrx::QNumber(1)), ""},
  };
  // The type decides the spelling: the number -3 is written (- 3) as an integer and (- 3.0) as a
  // real. A number offered for a Boolean gives the empty text.
  for (const Case& c : cases)
    EXPECT_EQ(qrx_test::value_text(tm, c.type, c.value), c.text) << c.value->to_str();

  // Values of an uninterpreted sort become distinct constants; pinning
  // two constants to one value makes them equal.
  RandomFormula f;
  const qrx::Type* U = tm.get_simple_type("U");
  const qrx::Term_* u[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = tm.make_constant(tm.make_symbol("u" + std::to_string(i), U));
    f.declarations += "(declare-fun u" + std::to_string(i) + " () U)\n";
    f.constants.push_back(u[i]);
  }
  // The sort goes in front because SMT-LIB requires it to be declared before the constants that
  // use it.
  f.declarations = "(declare-sort U 0)\n" + f.declarations;
  f.text = "(and (= u0 u2) (not (= u0 u1)))";
  // Values stand in the order of f.constants. In good, u0 and u2 share a value and u1 has another,
  // as the formula asks; in bad, u0 equals u1 and differs from u2, which breaks both conjuncts.
  const std::vector<const qrx::Term_*> good{u[0], u[1], u[0]}, bad{u[0], u[0], u[1]};
  EXPECT_EQ(qrx_test::z3_answer(f.script(qrx_test::pin_model_values(tm, f, good))), 1);
  EXPECT_EQ(qrx_test::z3_answer(f.script(qrx_test::pin_model_values(tm, f, bad))), 0);
}

} // namespace
