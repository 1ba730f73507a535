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

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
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

// The script z3 reads for a formula and extra lines: the formula's own, or
// one written for other semantics. extra_pins adds lines that fix more of
// the model than the constants (it may be null).
struct Oracle {
  std::string (*script)(const RandomFormula& f, const std::string& extra);
  std::string (*extra_pins)(qrx::Environment& env, const RandomFormula& f);
};

std::string own_script(const RandomFormula& f, const std::string& extra) {
  return f.script(extra);
}

// Runs `count` formulas of the logic; every disagreement and, with
// check_models, every model z3 refuses fails the test with the script.
Tally run(Logic logic, std::uint64_t seed, int count,
          const qrx::Configuration& config = *configuration(), bool check_models = true,
          const Oracle& oracle = {own_script, nullptr}) {
  Tally tally;
  FormulaGenerator gen(logic, seed);
  for (int i = 0; i < count; ++i) {
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    const RandomFormula f = gen.next(tm);
    const std::string where = std::string(qrx_test::logic_name(logic)) + " seed " +
                              std::to_string(seed) + " #" + std::to_string(i) + "\n";
    const int want = qrx_test::z3_answer(oracle.script(f, ""));
    env.assert_formula(f.term);
    const int got = env.check();
    if (want == -1) {
      ++tally.undecided;
      continue;
    }
    EXPECT_EQ(got, want) << where << oracle.script(f, "");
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
    std::string pinned = qrx_test::pin_model_values(tm, f, values, &unknown);
    EXPECT_EQ(unknown, "") << where << "a model value that is no literal";
    try {
      if (oracle.extra_pins != nullptr) pinned += oracle.extra_pins(env, f);
    } catch (const qrx::Exception& e) {
      ADD_FAILURE() << where << e.what() << "\n" << f.script();
      continue;
    }
    EXPECT_EQ(qrx_test::z3_answer(oracle.script(f, pinned)), 1)
        << where << oracle.script(f, pinned);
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

// Bit-vector division by zero in theory.bv.div_by_zero_mode 1: each of
// bvudiv, bvurem, bvsdiv and bvsrem by zero is an uninterpreted function
// of the dividend. z3 reads each division as (ite (= b 0) (f a) (op a b))
// with an uninterpreted f per operator, the same semantics.
const char* const kDivisions[] = {"bvudiv", "bvurem", "bvsdiv", "bvsrem"};

std::string mode_one_script(const RandomFormula& f, const std::string& extra) {
  const std::string w = f.declarations.find("(_ BitVec 8)") != std::string::npos ? "8" : "4";
  const std::string sort = "(_ BitVec " + w + ")";
  std::string prelude;
  for (const char* op : kDivisions) {
    const std::string name = std::string(op) + "_by_zero";
    prelude += "(declare-fun " + name + " (" + sort + ") " + sort + ")\n";
    prelude += "(define-fun " + std::string(op) + "_1 ((a " + sort + ") (b " + sort + ")) " + sort +
               " (ite (= b (_ bv0 " + w + ")) (" + name + " a) (" + op + " a b)))\n";
  }
  std::string body = "(assert " + f.text + ")\n" + extra;
  for (const char* op : kDivisions) {
    const std::string from = std::string("(") + op + " ", to = std::string("(") + op + "_1 ";
    for (std::size_t at = body.find(from); at != std::string::npos;
         at = body.find(from, at + to.size()))
      body.replace(at, from.size(), to);
  }
  return "(set-logic QF_UFBV)\n" + f.declarations + prelude + body + "(check-sat)\n";
}

// The model's value of each division whose divisor is zero in the model,
// as the value of that operator's function at the dividend's value.
std::string division_by_zero_pins(qrx::Environment& env, const RandomFormula& f) {
  qrx::TermManager& tm = *env.get_term_manager();
  const qrx::SymbolTag::tag tags[] = {qrx::SymbolTag::BV_UDIV, qrx::SymbolTag::BV_UREM,
                                      qrx::SymbolTag::BV_SDIV, qrx::SymbolTag::BV_SREM};
  std::string pins;
  std::vector<const qrx::Term_*> todo{f.term};
  std::set<const qrx::Term_*> seen;
  while (!todo.empty()) {
    const qrx::Term_* t = todo.back();
    todo.pop_back();
    if (!seen.insert(t).second) continue;
    for (unsigned long i = 0; i < t->get_arity(); ++i)
      todo.push_back(t->get_child(i));
    const auto op = std::find(std::begin(tags), std::end(tags), tm.get_tag(t->get_symbol()));
    if (op == std::end(tags)) continue;
    const qrx::Type* type = qrx::TermManager::type_of(t);
    qrx::QNumber divisor;
    if (!tm.is_number(env.get_model_value(t->get_child(1))->get_symbol(), &divisor) ||
        !(divisor == qrx::QNumber(0)))
      continue;
    const std::string a = qrx_test::value_text(tm, type, env.get_model_value(t->get_child(0)));
    const std::string v = qrx_test::value_text(tm, type, env.get_model_value(t));
    pins += "(assert (= (" + std::string(kDivisions[op - std::begin(tags)]) + "_by_zero " + a +
            ") " + v + "))\n";
  }
  return pins;
}

// Every answer agrees with z3 reading the same semantics, and every model,
// its constants and its quotients by zero, satisfies the formula for z3.
TEST(EnvironmentSmt2Diff, BitVectorDivisionByZeroAsAFunctionAgreesWithZ3) {
  struct Case {
    const char* option;
    const char* value;
  } cases[] = {{"theory.bv.eager", "true"},
               {"theory.bv.eager", "false"},
               {"theory.bv.bit_blast_mode", "0"},
               {"theory.bv.bit_blast_mode", "2"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.option) + " = " + k.value);
    qrx::ConfigurationSetter setter;
    setter.initialize_options();
    setter.set_option("model_generation", "true", 0);
    setter.set_option("theory.bv.div_by_zero_mode", "1", 0);
    setter.set_option(k.option, k.value, 0);
    qrx::Configuration c;
    c.model_generation = true;
    setter.update_config(&c);
    for (Logic logic : {Logic::QF_BV, Logic::QF_UFBV}) {
      const Tally t = run(logic, 41, 100, c, true, {mode_one_script, division_by_zero_pins});
      EXPECT_GT(t.sat, 0) << qrx_test::logic_name(logic);
      EXPECT_GT(t.unsat, 0) << qrx_test::logic_name(logic);
      EXPECT_EQ(t.undecided, 0) << qrx_test::logic_name(logic);
    }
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
