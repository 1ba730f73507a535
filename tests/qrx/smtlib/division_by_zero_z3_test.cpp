// Division by zero as the scripts are read into an environment: mod, div
// and / by the numeral zero and by a term that is zero only in the model,
// over Int and Real. With theory.na.div_by_zero_mode 1 (the default) each
// is a fixed but arbitrary function of the dividend, as SMT-LIB reads it,
// so the answers are z3's; with mode 0 every division by zero is 0, which
// the reader's mod and div must follow too. The divisions by variables go
// through the non-linear solver; their sat models must satisfy the script
// for z3.
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kDecls = "(declare-const x Int)(declare-const y Int)(declare-const r Real)"
                           "(declare-const s Real)";
const char* const kConsts[] = {"x", "y", "r", "s"};

// The answer of the script with the option set (unless null), and after a
// sat answer the assertions that pin the constants to their model values.
int solve(const std::string& script, const char* mode, std::string* pins, std::string* error) {
  std::vector<std::pair<const char*, const char*>> options;
  if (mode != nullptr) options.emplace_back("theory.na.div_by_zero_mode", mode);
  return qrx_test::solve_script(script, options, error, [&](qrx_env env) {
    for (const char* name : kConsts) {
      const qrx_term c = qrx_make_constant(env, qrx_find_decl(env, name));
      *pins += std::string("(assert (= ") + name + " " +
               qrx_test::take(qrx_to_smtlib2_term(env, qrx_get_model_value(env, c))) + "))";
    }
  });
}

TEST(DivisionByZeroZ3, ModDivAndSlashByZeroAreFunctionsOfTheDividend) {
  struct Case {
    const char* assertions;
    int answer;      // the SMT-LIB answer, z3's
    int zero_answer; // with theory.na.div_by_zero_mode 0, -1 where not asked
  } cases[] = {
      // By the numeral zero: unspecified, not x (mod), 0 (div, /).
      {"(assert (not (= (mod 75 0) 75)))", 1, 0},
      {"(assert (not (= (div 75 0) 0)))", 1, 0},
      {"(assert (not (= (/ 75.0 0.0) 0.0)))", 1, 0},
      {"(assert (= (mod x 0) 3))(assert (= x 10))", 1, 0},
      {"(assert (= (div x 0) 7))", 1, 0},
      {"(assert (= (/ r 0.0) 5.0))", 1, 0},
      // ... but a function: equal dividends give equal results.
      {"(assert (= x y))(assert (not (= (mod x 0) (mod y 0))))", 0, 0},
      {"(assert (= x y))(assert (not (= (div x 0) (div y 0))))", 0, 0},
      {"(assert (= r s))(assert (not (= (/ r 0.0) (/ s 0.0))))", 0, 0},
      // By a term that is zero in the model.
      {"(assert (= y 0))(assert (not (= (mod 75 y) (mod 75 0))))", 0, 0},
      {"(assert (= s 0.0))(assert (not (= (/ 3.0 s) (/ 3.0 0.0))))", 0, 0},
      {"(assert (or (= y 0) (= y 1000)))(assert (< 100 x 1000))(assert (not (= (mod x y) x)))", 1,
       0},
      {"(assert (or (= y 0) (= y 5)))(assert (= x 10))(assert (= (div x y) 9))", 1, 0},
      {"(assert (= (/ r s) 2.0))(assert (= r 4.0))(assert (not (= s 2.0)))", 1, 0},
      // Non-zero variable divisors.
      {"(assert (> y 1))(assert (= (mod x y) 5))(assert (< 0 x 7))", 1, -1},
      {"(assert (> y 0))(assert (= x 10))(assert (= (div x y) 4))", 0, -1},
      {"(assert (= 1.0 (/ 2.0 r)))", 1, -1},
      {"(assert (= s (/ 2.0 r)))(assert (> s 3.0))(assert (> r 1.0))", 0, -1},
  };
  for (const Case& c : cases) {
    const std::string script = std::string("(set-logic QF_NIRA)") + kDecls + c.assertions;
    EXPECT_EQ(qrx_test::z3_answer(script + "(check-sat)"), c.answer) << c.assertions;
    std::string pins, error;
    EXPECT_EQ(solve(script, nullptr, &pins, &error), c.answer) << c.assertions << "\n" << error;
    if (c.answer == 1) {
      EXPECT_EQ(qrx_test::z3_answer(script + pins + "(check-sat)"), 1) << c.assertions << pins;
    }
    if (c.zero_answer >= 0) {
      pins.clear();
      EXPECT_EQ(solve(script, "0", &pins, &error), c.zero_answer)
          << "mode 0: " << c.assertions << "\n"
          << error;
    }
  }
}

// Bit-vector division by a divisor that is zero in the model: the model
// gives every quotient and remainder a value, and with
// theory.bv.div_by_zero_mode 0 (the default) the values are SMT-LIB's
// (bvudiv x 0 is all ones, bvurem x 0 is x, bvsdiv x 0 is -1 or 1 by the
// sign of x, bvsrem x 0 is x), so z3 accepts them beside the model of the
// constants. With mode 1 the results are unspecified, but still values.
TEST(DivisionByZeroZ3, BitVectorQuotientsByAZeroInTheModelHaveValues) {
  using Maker = qrx_term (*)(qrx_env, qrx_term, qrx_term);
  const std::pair<const char*, Maker> ops[] = {{"bvudiv", qrx_make_bv_udiv},
                                               {"bvurem", qrx_make_bv_urem},
                                               {"bvsdiv", qrx_make_bv_sdiv},
                                               {"bvsrem", qrx_make_bv_srem}};
  const char* const cases[] = {
      "(assert (= y #x00))(assert (= z (bvudiv x y)))",
      "(assert (= y #x00))(assert (= z (bvurem x y)))(assert (bvult #x80 x))",
      "(assert (or (= y #x00) (= y #x05)))(assert (= z (bvudiv x y)))(assert (= z #xff))"
      "(assert (= x #x07))",
      "(assert (or (= y #x00) (= y #x03)))(assert (= x (bvurem x y)))(assert (= x #x0a))",
      "(assert (= (bvmul y x) #x00))(assert (= x #x11))(assert (= z (bvsdiv x y)))",
      "(assert (= y #x00))(assert (= z (bvsrem x y)))(assert (bvslt x #x00))",
      // By the numeral zero.
      "(assert (bvslt #x01 (bvsrem x #x00)))(assert (= z (bvudiv x #x00)))",
      "(assert (= z (bvurem (bvadd x y) #x00)))(assert (= y (bvsdiv z #x00)))",
  };
  for (const char* mode : {"0", "1"})
    for (const char* eager : {"true", "false"})
      for (const char* assertions : cases) {
        const std::string script = std::string("(set-logic QF_BV)(declare-const x (_ BitVec 8))"
                                               "(declare-const y (_ BitVec 8))"
                                               "(declare-const z (_ BitVec 8))") +
                                   assertions;
        std::string pins, values, failure, error;
        const int r = qrx_test::solve_script(
            script, {{"theory.bv.div_by_zero_mode", mode}, {"theory.bv.eager", eager}}, &error,
            [&](qrx_env env) {
              qrx_term c[3];
              for (int i = 0; i < 3; ++i) {
                const char* name = i == 0 ? "x" : i == 1 ? "y" : "z";
                c[i] = qrx_make_constant(env, qrx_find_decl(env, name));
                const qrx_term v = qrx_get_model_value(env, c[i]);
                if (v == QRX_ERROR_TERM) {
                  failure += std::string(name) + ": " + qrx_last_error_message(env) + "\n";
                  continue;
                }
                pins += std::string("(assert (= ") + name + " " +
                        qrx_test::take(qrx_to_smtlib2_term(env, v)) + "))";
              }
              for (const auto& [op, make] : ops) {
                const qrx_term v = qrx_get_model_value(env, make(env, c[0], c[1]));
                if (v == QRX_ERROR_TERM) {
                  failure += std::string(op) + ": " + qrx_last_error_message(env) + "\n";
                  continue;
                }
                values += std::string("(assert (= (") + op + " x y) " +
                          qrx_test::take(qrx_to_smtlib2_term(env, v)) + "))";
              }
            });
        EXPECT_EQ(qrx_test::z3_answer(script + "(check-sat)"), 1) << assertions;
        ASSERT_EQ(r, 1) << "mode " << mode << (eager[0] == 't' ? " eager" : " lazy") << ": "
                        << assertions << "\n"
                        << error;
        EXPECT_EQ(failure, "") << "mode " << mode << (eager[0] == 't' ? " eager" : " lazy") << ": "
                               << assertions;
        if (std::string(mode) == "0") {
          EXPECT_EQ(qrx_test::z3_answer(script + pins + values + "(check-sat)"), 1)
              << assertions << pins << values;
        }
      }
}

} // namespace
