// The solver environment against z3 reading SMT-LIB text: each random
// formula is asserted into a fresh environment as a term and handed to z3
// as the text written beside the term, so no part of the solver stands
// between the formula and the oracle. The answers must agree; after a
// satisfiable answer, the model values of the formula's constants, written
// as literals beside the formula, must leave it satisfiable for z3 (which
// still chooses the uninterpreted functions).
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"
#include "qrx/infrastructure/ConfigurationSetter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qrx_test::FormulaGenerator;
using qrx_test::Logic;
using qrx_test::RandomFormula;

struct Tally {
  int sat = 0, unsat = 0, undecided = 0;
};

// The default configuration with model generation, and one option set.
std::unique_ptr<qrx::Configuration> configuration(const char* option = nullptr,
                                                  const char* value = nullptr) {
  auto config = std::make_unique<qrx::Configuration>();
  config->model_generation = true;
  if (option != nullptr) {
    qrx::ConfigurationSetter setter;
    setter.initialize_options();
    setter.set_option("model_generation", "true", 0);
    setter.set_option(option, value, 0);
    setter.update_config(config.get());
  }
  return config;
}

// Runs `count` formulas of the logic; every disagreement and, with
// check_models, every model z3 refuses fails the test with the script.
Tally run(Logic logic, std::uint64_t seed, int count,
          const qrx::Configuration& config = *configuration(), bool check_models = true) {
  Tally tally;
  FormulaGenerator gen(logic, seed);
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
    if (got != 1 || want != 1 || !check_models) {
      tally.sat += got == 1 && want == 1 ? 1 : 0;
      tally.unsat += got == 0 ? 1 : 0;
      continue;
    }
    ++tally.sat;
    std::vector<const qrx::Term_*> values;
    try {
      for (const qrx::Term_* c : f.constants)
        values.push_back(env.get_model_value(c));
    } catch (const qrx::Exception& e) {
      ADD_FAILURE() << where << e.what() << "\n" << f.script();
      continue;
    }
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
      {Logic::QF_UF, 80}, {Logic::QF_LRA, 80},    {Logic::QF_LIA, 60},   {Logic::QF_BV, 60},
      {Logic::QF_FP, 40}, {Logic::QF_UFLIA, 80},  {Logic::QF_UFLRA, 80}, {Logic::QF_UFBV, 80},
      {Logic::QF_AX, 80}, {Logic::QF_AUFLIA, 80},
  };
  for (const Case& c : cases) {
    const Tally t = run(c.logic, 11, c.count);
    // Both answers occur, so neither side is right by answering one thing.
    EXPECT_GT(t.sat, 0) << qrx_test::logic_name(c.logic);
    EXPECT_GT(t.unsat, 0) << qrx_test::logic_name(c.logic);
    EXPECT_EQ(t.undecided, 0) << qrx_test::logic_name(c.logic);
  }
}

// Array models, store chains over constant arrays, over uninterpreted and
// integer indices in each mode of the array theory.
TEST(EnvironmentSmt2Diff, ArrayModelsHoldForZ3InEveryMode) {
  struct Case {
    const char* mode;
    int count;
  } cases[] = {{"0", 200}, {"1", 200}, {"2", 100}};
  for (const Case& c : cases) {
    const std::unique_ptr<qrx::Configuration> config = configuration("theory.arr.mode", c.mode);
    for (Logic logic : {Logic::QF_AX, Logic::QF_AUFLIA}) {
      SCOPED_TRACE(std::string("theory.arr.mode = ") + c.mode);
      const Tally t = run(logic, 31, c.count, *config);
      EXPECT_GT(t.sat, 0) << qrx_test::logic_name(logic);
      EXPECT_EQ(t.undecided, 0) << qrx_test::logic_name(logic);
    }
  }
}

// Lemmas on demand over integer arrays beside the arithmetic, whose checks
// may leave lemmas behind: the answers.
TEST(EnvironmentSmt2Diff, LemmasOnDemandOverIntegerArraysAgreeWithZ3) {
  const std::unique_ptr<qrx::Configuration> config = configuration("theory.arr.mode", "1");
  const Tally t = run(Logic::QF_AUFLIA, 200, 120, *config, false);
  EXPECT_GT(t.sat, 0);
  EXPECT_GT(t.unsat, 0);
  EXPECT_EQ(t.undecided, 0);
}

// Settings that change the solver graph or the theory solvers' modes, each
// on a few formulas of the logics it concerns.
TEST(EnvironmentSmt2Diff, OtherSettingsAgreeWithZ3Too) {
  struct Case {
    const char* option;
    const char* value;
    std::vector<Logic> logics;
  } cases[] = {
      {"preprocessor.toplevel_propagation", "false", {Logic::QF_UF, Logic::QF_LRA, Logic::QF_BV}},
      {"preprocessor.full_cnf_conversion", "true", {Logic::QF_UF, Logic::QF_LIA}},
      {"preprocessor.partial_nnf_conversion", "true", {Logic::QF_LRA, Logic::QF_BV}},
      {"preprocessor.simplification", "63", {Logic::QF_LRA, Logic::QF_LIA, Logic::QF_BV}},
      {"theory.euf.low_priority", "true", {Logic::QF_UF, Logic::QF_LRA, Logic::QF_UFLRA}},
      {"theory.interface_eq_policy", "0", {Logic::QF_UFLIA, Logic::QF_UFLRA}},
      {"theory.interface_eq_policy", "1", {Logic::QF_UFLIA, Logic::QF_UFLRA}},
      {"theory.eq_propagation", "false", {Logic::QF_UFLIA, Logic::QF_UFLRA}},
      {"theory.bv.eager", "false", {Logic::QF_BV}},
      {"theory.fp.bv_combination_enabled", "false", {Logic::QF_FP}},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<qrx::Configuration> config = configuration(c.option, c.value);
    for (Logic logic : c.logics) {
      SCOPED_TRACE(std::string(c.option) + " = " + c.value);
      const Tally t = run(logic, 23, 15, *config);
      EXPECT_EQ(t.undecided, 0) << qrx_test::logic_name(logic);
    }
  }
}

} // namespace
