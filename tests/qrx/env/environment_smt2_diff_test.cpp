// The solver environment against z3 reading SMT-LIB text: each random
// formula is asserted into a fresh environment as a term and handed to z3
// as the text written beside the term, so no part of the solver stands
// between the formula and the oracle. The answers must agree; after a
// satisfiable answer, the model values of the formula's constants, written
// as literals beside the formula, must leave it satisfiable for z3 (which
// still chooses the uninterpreted functions).
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qrx_test::FormulaGenerator;
using qrx_test::Logic;
using qrx_test::RandomFormula;

struct Tally {
  int sat = 0, unsat = 0, undecided = 0;
};

// Runs `count` formulas of the logic; every disagreement and every model
// z3 refuses fails the test with the script.
Tally run(Logic logic, std::uint64_t seed, int count) {
  Tally tally;
  FormulaGenerator gen(logic, seed);
  qrx::Configuration config;
  config.model_generation = true;
  for (int i = 0; i < count; ++i) {
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    const RandomFormula f = gen.next(tm);
    const std::string where = std::string(qrx_test::logic_name(logic)) + " seed " +
                              std::to_string(seed) + " #" + std::to_string(i) + "\n";
    const int want = qrx_test::z3_answer(f.script());
    env.assert_formula(f.term);
    const int got = env.check();
    if (want == -1) {
      ++tally.undecided;
      continue;
    }
    EXPECT_EQ(got, want) << where << f.script();
    if (got != 1 || want != 1) {
      tally.unsat += got == 0 ? 1 : 0;
      continue;
    }
    ++tally.sat;
    std::vector<const qrx::Term_*> values;
    for (const qrx::Term_* c : f.constants)
      values.push_back(env.get_model_value(c));
    std::string unknown;
    const std::string pinned = qrx_test::pin_model_values(tm, f, values, &unknown);
    EXPECT_EQ(unknown, "") << where << "a model value that is no literal";
    EXPECT_EQ(qrx_test::z3_answer(f.script(pinned)), 1) << where << f.script(pinned);
  }
  return tally;
}

TEST(EnvironmentSmt2Diff, AnswersAndModelsAgreeWithZ3) {
  struct Case {
    Logic logic;
    int count;
  } cases[] = {
      {Logic::QF_UF, 80}, {Logic::QF_LRA, 80}, {Logic::QF_LIA, 60},
      {Logic::QF_BV, 60}, {Logic::QF_FP, 40},
  };
  for (const Case& c : cases) {
    const Tally t = run(c.logic, 11, c.count);
    // Both answers occur, so neither side is right by answering one thing.
    EXPECT_GT(t.sat, 0) << qrx_test::logic_name(c.logic);
    EXPECT_GT(t.unsat, 0) << qrx_test::logic_name(c.logic);
    EXPECT_EQ(t.undecided, 0) << qrx_test::logic_name(c.logic);
  }
}

} // namespace
