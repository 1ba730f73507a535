// Bit-vector scripts with arrays and uninterpreted functions, read and
// decided through the C interface beside z3: the scripts of the fuzz
// target's grammar on a sample of seeds, and the scripts whose equalities,
// propagated by EUF into the eager bit-vector solver, told new atoms while
// an atom was being told.
#include "fuzz/bv_script_grammar.h"
#include "qrx/env/random_formulas.h"
#include "qrx/smtlib/capi_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int qrx_answer(const std::string& script, std::string* error) {
  return qrx_test::solve_script(script, {}, error);
}

TEST(BvScriptsZ3, TellAtomReenteredByAnEqualityIntoBitVectors) {
  // The second write chain's equality makes the eager bit-vector solver
  // proxy a new atom inside the tell of another (8 and 4 bits).
  for (const char* w : {"8", "4"}) {
    const std::string bv = std::string("(_ BitVec ") + w + ")";
    const std::string zero = w[0] == '8' ? "#x00" : "#b0000";
    const std::string one = w[0] == '8' ? "#x01" : "#b0001";
    const std::string script =
        "(set-logic QF_ABV)(declare-const y " + bv + ")(declare-const a (Array " + bv + " " + bv +
        "))(assert (= a (store a " + zero + " y)))(assert (= (store a " + one + " " + zero +
        ") (store a " + zero + " (bvadd y (select a " + zero + ")))))(check-sat)";
    std::string error;
    EXPECT_EQ(qrx_answer(script, &error), 1) << error << "\n" << script;
    EXPECT_EQ(qrx_test::z3_answer(script), 1) << script;
  }
}

TEST(BvScriptsZ3, GrammarScriptsAgreeWithZ3) {
  int sat = 0, unsat = 0;
  for (std::uint64_t seed = 0; seed < 100; ++seed) {
    qrx_fuzz::SeededChoices choices(seed);
    const std::string script = qrx_fuzz::bv_script(choices);
    std::string error;
    const int want = qrx_test::z3_answer(script, 20000, &error);
    ASSERT_NE(want, -1) << error << "\n" << script;
    const int got = qrx_answer(script, &error);
    EXPECT_EQ(got, want) << "seed " << seed << " " << error << "\n" << script;
    (want == 1 ? sat : unsat) += 1;
  }
  // Both answers occur, so neither side is right by answering one thing.
  EXPECT_GT(sat, 10);
  EXPECT_GT(unsat, 10);
}

} // namespace
