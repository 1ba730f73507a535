// The solver environment as its callers see it: construction over an own
// and a shared term manager, the settings that shape the solver graph,
// declarations, API-trace set-up, the lazy assertion stack, checks,
// backtrack points, interruption and models.
#include "support/temp_dir.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/ExternalDpllEngineHook.h"
#include "qrx/dpll/ExternalDpllInterface.h"
#include "qrx/env/ApiTracer.h"
#include "qrx/env/Environment.h"
#include "qrx/error_text.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/tmanager/TheoryManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Environment;
using qrx::Term_;

// Drives the solver environment through its public calls and compares answers, model values and
// error texts. A test sets up a configuration, builds an environment from it, declares constants
// through the fixture's helpers, asserts formulas and checks; a check gives 1 for satisfiable, 0
// for unsatisfiable and -1 for undecided. The fixture turns model generation on, and a test that
// needs other settings must change them before it constructs the environment, which works on its
// own copy. Stopper and IdleEngine stand in for a caller's termination test and SAT engine, and
// EnvBacktrackTest runs its tests once for each way of backtracking.
struct EnvTest : ::testing::Test {
  qrx::Configuration config;
  EnvTest() { config.model_generation = true; }

  // The constant is made in the term manager that env uses, so when two environments share a
  // manager, a constant declared through one can be asserted in the other.
  static const Term_* boolean(Environment& env, const std::string& name) {
    qrx::TermManager* tm = env.get_term_manager();
    return tm->make_constant(env.declare_function(name, tm->get_bool_type()));
  }
  // The pigeonhole formula of n+1 pigeons in n holes: unsatisfiable, and
  // only a search shows it.
  static const Term_* pigeonhole(Environment& env, int n) {
    qrx::TermManager* tm = env.get_term_manager();
    // in[p][h] says that pigeon p sits in hole h. For n = 5 there are 6 pigeons and 30 constants,
    // which give 6 clauses that place each pigeon and 5 * 15 = 75 clauses that keep two pigeons
    // out of one hole.
    std::vector<std::vector<const Term_*>> in(n + 1);
    const Term_* f = tm->get_true_term();
    for (int p = 0; p <= n; ++p) {
      // The disjunction starts from false and the conjunction f from true, the neutral elements,
      // so neither start value changes the formula's meaning.
      const Term_* some = tm->get_false_term();
      for (int h = 0; h < n; ++h) {
        in[p].push_back(boolean(env, "in_" + std::to_string(p) + "_" + std::to_string(h)));
        some = tm->make_or(some, in[p][h]);
      }
      f = tm->make_and(f, some);
    }
    // q starts at p + 1, so each pair of pigeons is excluded once per hole and no pigeon is
    // excluded against itself.
    for (int h = 0; h < n; ++h)
      for (int p = 0; p <= n; ++p)
        for (int q = p + 1; q <= n; ++q)
          f = tm->make_and(f, tm->make_or(tm->make_not(in[p][h]), tm->make_not(in[q][h])));
    return f;
  }
};

// A termination test that fires while armed and counts its polls.
class Stopper : public qrx::TerminationTest {
public:
  // The call is const in the interface, which is why the counter is mutable. The poll is counted
  // before the exception is raised, so a poll that stops the check is counted too.
  void operator()() const override {
    ++polls;
    if (armed) throw terminated();
  }
  // The environment is given the address of the test's own object, so a test can switch this
  // between two checks without installing the termination test again.
  bool armed = false;
  mutable int polls = 0;
};

// An outside SAT engine that is never asked to search.
class IdleEngine : public qrx::dpll::ExternalDpllInterface {
public:
  // Apart from reset, the overrides do nothing or return a fixed value. That is enough because the
  // test that installs this engine never runs a check afterwards; a test that did would need real
  // answers from solve and model_value.
  bool add_clause(const std::vector<int>&, bool, bool) override { return true; }
  bool solve(const std::vector<int>&, std::vector<int>&) override { return false; }
  int reserved_query() override { return 0; }
  int model_value(int) override { return 0; }
  void set_decision_var(int, bool) override {}
  void set_frozen(int, bool) override {}
  void new_var(bool, bool) override {}
  void enqueue_assignment(int) override {}
  void remove_clauses_containing(int) override {}
  void reset() override { ++resets; }
  void request_backtrack() override {}
  void set_callback(qrx::dpll::DpllCallbackEvents*) override {}
  int resets = 0;
};

TEST_F(EnvTest, OwnAndSharedTermManagersLiveAndDieInOrder) {
  // Preprocessing simplification and the simplification done by the term makers are separate
  // settings: with the former at 0 the manager still reports that it simplifies.
  config.preprocessor.simplification = 0;
  config.preprocessor.toplevel_propagation = false;
  auto first = std::make_unique<Environment>(&config, false);
  EXPECT_TRUE(first->owns_term_manager());
  qrx::TermManager* tm = first->get_term_manager();
  EXPECT_TRUE(tm->get_simplification());

  // A second environment over the first one's terms never turns the
  // shared makers' simplification: one that asks for it off is refused.
  qrx::Configuration quiet;
  quiet.term_simplifications = false;
  quiet.preprocessor.simplification = 0;
  quiet.preprocessor.toplevel_propagation = false;
  EXPECT_EQ(message_of([&] { Environment refused(&quiet, tm, false); }),
            "debug.term_simplifications=false conflicts with the shared term manager, which "
            "simplifies terms");
  // The refused construction must not have switched the flag on its way out, since the first
  // environment goes on making terms with this manager.
  EXPECT_TRUE(tm->get_simplification());
  quiet.term_simplifications = true;
  auto second = std::make_unique<Environment>(&quiet, tm, false);
  EXPECT_FALSE(second->owns_term_manager());
  EXPECT_EQ(second->get_term_manager(), tm);
  EXPECT_TRUE(tm->get_simplification());

  // Both solve over the same terms; the shared one goes first.
  const Term_* p = boolean(*first, "p");
  // The two environments share terms but not assertions: this one holds not p and the first one
  // holds p, and both are satisfiable on their own.
  second->assert_formula(tm->make_not(p));
  EXPECT_EQ(second->check(), 1);
  // The borrower has to go before the owner. The first environment owns the term manager, so
  // destroying it earlier would leave the second one with a manager that no longer exists.
  second.reset();
  first->assert_formula(p);
  EXPECT_EQ(first->check(), 1);
  EXPECT_EQ(first->get_model_value(p), tm->get_true_term());
  first.reset();
}

TEST_F(EnvTest, AFailingComponentFailsTheConstructionAndLeavesNothing) {
  // 3 is just past the accepted range of 0 to 2, so the constructor throws while the environment
  // is being built.
  config.theory.fp.mode = 3;
  EXPECT_EQ(message_of([&] { Environment env(&config, false); }),
            "invalid value of theory.fp.mode: 3 (0, 1 or 2)");
  // Over a shared term manager, which stays usable.
  qrx::Configuration good;
  Environment owner(&good, false);
  EXPECT_EQ(message_of([&] { Environment env(&config, owner.get_term_manager(), false); }),
            "invalid value of theory.fp.mode: 3 (0, 1 or 2)");
  // Solving here shows that the failed construction neither destroyed nor damaged a term manager
  // it had only borrowed.
  owner.assert_formula(boolean(owner, "p"));
  EXPECT_EQ(owner.check(), 1);
}

TEST_F(EnvTest, TheCallersConfigurationIsCopiedAndLeftAlone) {
  config.preprocessor.toplevel_propagation = true;
  Environment env(&config, false);
  config.preprocessor.toplevel_propagation = false;
  EXPECT_TRUE(env.get_config().preprocessor.toplevel_propagation);
  // The reset rebuilds the solver graph. If the rebuild read the caller's configuration, where the
  // option is now false, the propagator would be missing afterwards.
  env.reset_assertions();
  EXPECT_NE(env.get_toplevel_propagator(), nullptr);
}

TEST_F(EnvTest, SettingsShapeTheSolverGraph) {
  struct Case {
    const char* name;
    std::function<void(qrx::Configuration&)> set;
    std::function<bool(const Environment&)> present;
  };
  // The simplification setting is a set of bits. Bit 2 and bit 32 each bring in the normaliser
  // alone, while the baseline value 1 used below does not, so both bits get a case of their own.
  const std::vector<Case> cases = {
      {"top-level propagator", [](auto& c) { c.preprocessor.toplevel_propagation = true; },
       [](const Environment& e) { return e.get_toplevel_propagator() != nullptr; }},
      {"normaliser for bit 2", [](auto& c) { c.preprocessor.simplification = 2; },
       [](const Environment& e) { return e.get_normalizer() != nullptr; }},
      {"normaliser for bit 32", [](auto& c) { c.preprocessor.simplification = 32; },
       [](const Environment& e) { return e.get_normalizer() != nullptr; }},
      {"free coder", [](auto& c) { c.preprocessor.free_input_propagation = true; },
       [](const Environment& e) { return e.get_free_coder() != nullptr; }},
      {"NNF generator", [](auto& c) { c.preprocessor.partial_nnf_conversion = true; },
       [](const Environment& e) { return e.get_nnf_generator() != nullptr; }},
      {"unsat-core store", [](auto& c) { c.unsat_core_generation = 1; },
       [](const Environment& e) { return e.get_unsat_core_store() != nullptr; }},
      {"atom classifier", [](auto& c) { c.interpolation = true; },
       [](const Environment& e) { return e.get_atom_classifier() != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh baseline for each case keeps one case's setting from reaching the next. The
    // component must be absent with the baseline and present once the case's single change is
    // applied, which ties it to that setting.
    qrx::Configuration off;
    off.preprocessor.toplevel_propagation = false;
    off.preprocessor.simplification = 1; // generic term-ITE only: no normaliser
    off.preprocessor.free_input_propagation = false;
    off.preprocessor.partial_nnf_conversion = false;
    off.unsat_core_generation = 0;
    off.interpolation = false;
    Environment without(&off, false);
    EXPECT_FALSE(c.present(without));
    c.set(off);
    Environment with(&off, false);
    EXPECT_TRUE(c.present(with));
    // What every graph has.
    EXPECT_NE(with.get_dpll_solver(), nullptr);
    EXPECT_NE(with.get_theory_manager(), nullptr);
    EXPECT_NE(with.get_cnf_generator(), nullptr);
    EXPECT_NE(with.get_constraint_encoder(), nullptr);
    EXPECT_NE(with.get_polarity_checker(), nullptr);
    EXPECT_NE(with.get_rewrite_stack(), nullptr);
  }
}

// With unsat cores or interpolation the clauses pass through the
// classifier sink; the answers stay the same.
TEST_F(EnvTest, ClassifiedClausesSolveAlike) {
  struct Case {
    const char* name;
    std::function<void(qrx::Configuration&)> set;
  };
  const std::vector<Case> cases = {
      {"proof-based cores", [](auto& c) { c.unsat_core_generation = 1; }},
      {"lemma lifting", [](auto& c) { c.unsat_core_generation = 2; }},
      {"assumption cores", [](auto& c) { c.unsat_core_generation = 3; }},
      {"interpolation", [](auto& c) { c.interpolation = true; }},
      {"full CNF", [](auto& c) { c.preprocessor.full_cnf_conversion = true; }},
      {"partial NNF", [](auto& c) { c.preprocessor.partial_nnf_conversion = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qrx::Configuration cfg;
    cfg.model_generation = true;
    c.set(cfg);
    Environment env(&cfg, false);
    qrx::TermManager* tm = env.get_term_manager();
    // With interpolation on, asserting a formula without a current group raises an exception, so
    // the group has to be set before the first assertion.
    if (cfg.interpolation) env.set_interpolation_group(env.new_interpolation_group());
    const Term_* p = boolean(env, "p");
    const Term_* q = boolean(env, "q");
    env.assert_formula(tm->make_or(p, q));
    env.assert_formula(tm->make_or(tm->make_not(p), q));
    EXPECT_EQ(env.check(), 1);
    // The clauses (p or q) and (not p or q) force q to be true but leave p open, so only q's value
    // is compared.
    EXPECT_EQ(env.get_model_value(q), tm->get_true_term());
    env.push_backtrack_point();
    // Together with the two clauses below the backtrack point, these two rule out all four
    // assignments of p and q. Popping removes them again, and the last check must find the first
    // two satisfiable.
    env.assert_formula(tm->make_or(p, tm->make_not(q)));
    env.assert_formula(tm->make_or(tm->make_not(p), tm->make_not(q)));
    EXPECT_EQ(env.check(), 0);
    env.pop_backtrack_point();
    EXPECT_EQ(env.check(), 1);
  }
}

TEST_F(EnvTest, DeclarationErrorsNameTheType) {
  Environment env(&config, false);
  const qrx::Type* s = env.declare_simple_type("S");
  EXPECT_EQ(env.get_simple_type("S"), s);
  const qrx::Type* e = env.declare_enum_type("Colour", {"red", "green"});
  EXPECT_EQ(env.get_enum_type("Colour"), e);
  // The values of an enum type are declared as symbols along with the type, so they can be looked
  // up by name.
  EXPECT_NE(env.get_symbol("red"), nullptr);
  EXPECT_EQ(env.get_symbol("blue"), nullptr);

  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[&] { env.declare_simple_type("S"); }, "Already-declared type: S"},
      {[&] { env.declare_simple_type("Colour"); }, "Already-declared type: Colour"},
      {[&] { env.declare_enum_type("S", {"a"}); }, "Already-declared type: S"},
      {[&] { env.get_simple_type("T"); }, "Undeclared type: T"},
      {[&] { env.get_enum_type("T"); }, "Undeclared type: T"},
      {[&] { env.get_enum_type("S"); }, "Not an enum type: S"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_of(c.call), c.message);
  }
  // Failed declarations created nothing.
  EXPECT_EQ(env.get_term_manager()->get_simple_type("T", true), nullptr);
  // The refused enum type S listed a value named a. Its absence shows that the name clash was
  // found before any value was declared.
  EXPECT_EQ(env.get_symbol("a"), nullptr);
  // The cases above compare the message text; this line also fixes the exception's type, which
  // callers may catch.
  EXPECT_THROW(env.get_simple_type("T"), Environment::error);
}

TEST_F(EnvTest, SubstitutionWithAConstantMapLeavesItAlone) {
  Environment env(&config, false);
  qrx::TermManager* tm = env.get_term_manager();
  const Term_* p = boolean(env, "p");
  const Term_* q = boolean(env, "q");
  const Term_* r = boolean(env, "r");
  const Term_* f = tm->make_or(p, r);
  qrx::TermManager::TermMap map;
  map.insert({p, q});
  // The const reference selects the overload that must not write to the map. The same call on the
  // plain map, with marks, is the one that stores its intermediate results there.
  const qrx::TermManager::TermMap& fixed = map;
  // Results are compared by pointer: building the same term twice in one manager gives the same
  // object, so make_or(q, r) is a valid expected value.
  EXPECT_EQ(env.apply_substitution(f, fixed), tm->make_or(q, r));
  EXPECT_EQ(map.size(), 1u);
  std::vector<bool> marks;
  EXPECT_EQ(env.apply_substitution(f, map, marks), tm->make_or(q, r));
  EXPECT_GT(map.size(), 1u); // the caller's map caches the walk
}

TEST_F(EnvTest, ExternalSolverOnlyOnAnEmptyStack) {
  Environment env(&config, false);
  IdleEngine outside;
  const Term_* p = boolean(env, "p");
  env.assert_formula(p);
  EXPECT_EQ(message_of([&] { env.set_external_solver(&outside); }),
            "can't set external solver, assertion stack is not empty");
  // The refusal must come before anything changes: the formula is still listed and the solver is
  // still the built-in one.
  std::vector<const Term_*> asserted;
  env.get_asserted_formulas(&asserted);
  EXPECT_EQ(asserted, std::vector<const Term_*>{p});
  EXPECT_EQ(dynamic_cast<qrx::ExternalDpllEngineHook*>(env.get_dpll_solver()), nullptr);

  // Resetting empties the assertion stack, which is what allows the outside engine to be
  // installed.
  env.reset_assertions();
  env.set_external_solver(&outside);
  EXPECT_NE(dynamic_cast<qrx::ExternalDpllEngineHook*>(env.get_dpll_solver()), nullptr);
  // Later rebuilds keep the outside engine and ask it to reset.
  env.reset_assertions();
  EXPECT_NE(dynamic_cast<qrx::ExternalDpllEngineHook*>(env.get_dpll_solver()), nullptr);
  EXPECT_EQ(outside.resets, 1);
}

TEST_F(EnvTest, TraceFileInAMissingDirectoryWarnsAndTheEnvironmentWorks) {
  config.verbosity = 1;
  config.log_sections = {"ENV"};
  config.api_call_trace = 1;
  config.api_call_trace_filename = "/nonexistent-dir-of-wardex-tests/trace.smt2";
  testing::internal::CaptureStdout();
  std::string out;
  {
    Environment env(&config, true);
    EXPECT_EQ(env.get_api_tracer(), nullptr);
    const Term_* p = boolean(env, "p");
    env.assert_formula(p);
    EXPECT_EQ(env.check(), 1);
    EXPECT_EQ(env.get_model_value(p), env.get_term_manager()->get_true_term());
  }
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WARNING: can't open file `/nonexistent-dir-of-wardex-tests/trace.smt2' for "
                     "writing, tracing of API calls disabled\n"),
            std::string::npos)
      << out;
}

TEST_F(EnvTest, AboveVerbosityTwoTheEngineLogsInItsOwnSection) {
  struct Case {
    std::vector<std::string> sections;
    bool engine_lines;
  };
  for (const Case& c : std::vector<Case>{{{"DPLL"}, true}, {{"ENV"}, false}}) {
    SCOPED_TRACE(c.sections[0]);
    config.verbosity = 3;
    config.log_sections = c.sections;
    testing::internal::CaptureStdout();
    {
      Environment env(&config, false);
      qrx::TermManager* tm = env.get_term_manager();
      env.assert_formula(tm->make_or(boolean(env, "p"), boolean(env, "q")));
      EXPECT_EQ(env.check(), 1);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // Comparing the two truth values covers both cases in one line: the engine's lines must appear
    // when its section is chosen and must be missing when only ENV is.
    EXPECT_EQ(out.find("adding clause") != std::string::npos, c.engine_lines) << out;
    // Lines without a section are always printed.
    EXPECT_NE(out.find("searching..."), std::string::npos);
  }
}

TEST_F(EnvTest, TracerIsMadeOnlyWhenAskedFor) {
  const std::string file = test_support::process_temp_dir() + "env_trace.smt2";
  struct Case {
    int mode;
    std::string file;
    bool enable;
    bool tracer;
  };
  // A tracer needs a non-zero mode and true as the constructor's second argument. The second row
  // has a mode and a file but passes false, so no tracer is made.
  for (const Case& c : std::vector<Case>{{0, "", true, false},
                                         {1, file, false, false},
                                         {1, file, true, true},
                                         {3, file, true, true},
                                         {2, "", true, true}}) {
    SCOPED_TRACE(c.mode);
    qrx::Configuration cfg;
    cfg.api_call_trace = c.mode;
    cfg.api_call_trace_filename = c.file;
    {
      Environment env(&cfg, c.enable);
      EXPECT_EQ(env.get_api_tracer() != nullptr, c.tracer);
    }
    // Standard output stays open when the trace went there.
    EXPECT_NE(fcntl(fileno(stdout), F_GETFD), -1);
    EXPECT_GE(std::fputs("", stdout), 0);
  }
  std::remove(file.c_str());
}

// Normal and shallow backtracking.
class EnvBacktrackTest : public EnvTest, public ::testing::WithParamInterface<bool> {
protected:
  // The test framework sets the parameter before it constructs the fixture, so it can be read
  // here, and the tests build their environments from the finished configuration. The parameter
  // false means normal backtracking and true means shallow.
  EnvBacktrackTest() { config.shallow_incrementality = GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Ways, EnvBacktrackTest, ::testing::Values(false, true));

TEST_P(EnvBacktrackTest, FalseAnswersUnsatWithoutSearchUntilPopped) {
  Environment env(&config, false);
  qrx::TermManager* tm = env.get_term_manager();
  const Term_* p = boolean(env, "p");
  env.assert_formula(p);
  env.push_backtrack_point();
  env.assert_formula(tm->get_false_term());
  // The count is taken before the check, so an unchanged count afterwards proves that the answer
  // came from the asserted false and not from a search.
  const std::uint64_t searches = env.get_dpll_solver()->get_stats().checks;
  EXPECT_EQ(env.check(), 0);
  EXPECT_EQ(env.get_last_result(), 0);
  // Shallow levels assert (label or false), which only a search refutes.
  if (!GetParam()) {
    EXPECT_EQ(env.get_dpll_solver()->get_stats().checks, searches);
  }
  EXPECT_EQ(env.get_model_store(), nullptr);
  EXPECT_EQ(message_of([&] { env.get_model_value(p); }),
            "no model: the last check did not answer sat");
  // A further formula at the same level changes nothing.
  env.assert_formula(tm->make_not(p));
  EXPECT_EQ(env.check(), 0);
  // The pop removes both false and not p. Only p from the base level remains, so the next check
  // must be satisfiable with p true.
  env.pop_backtrack_point();
  EXPECT_EQ(env.num_backtrack_points(), 0u);
  EXPECT_EQ(env.check(), 1);
  EXPECT_EQ(env.get_model_value(p), tm->get_true_term());

  // false at the base level stays unsatisfiable.
  Environment flat(&config, false);
  flat.assert_formula(flat.get_term_manager()->get_false_term());
  EXPECT_EQ(flat.check(), 0);
  EXPECT_EQ(flat.check(), 0);
}

TEST_P(EnvBacktrackTest, PopAfterASearchedUnsatCheckSearchesAgain) {
  Environment env(&config, false);
  qrx::TermManager* tm = env.get_term_manager();
  const Term_* p = boolean(env, "p");
  const Term_* q = boolean(env, "q");
  env.assert_formula(tm->make_or(p, q));
  env.push_backtrack_point();
  env.assert_formula(tm->make_not(p));
  env.push_backtrack_point();
  env.assert_formula(tm->make_not(q));
  EXPECT_EQ(env.check(), 0);
  // The conflict needs formulas from all levels: (p or q) at the base, not p at the first point
  // and not q at the second. The recorded depth is therefore 2, and popping that level sets it
  // back to -1.
  EXPECT_EQ(env.get_unsat_depth(), 2);
  env.pop_backtrack_point();
  EXPECT_EQ(env.get_unsat_depth(), -1);
  EXPECT_EQ(env.check(), 1);
  // With not q popped, (p or q) and not p remain, which leaves p false and q true as the only
  // model.
  EXPECT_EQ(env.get_model_value(p), tm->get_false_term());
  // Shallow levels are labels, numbered from 1 in creation order.
  if (GetParam()) {
    EXPECT_NE(env.get_symbol(".btlabel2"), nullptr);
  }
  EXPECT_EQ(env.get_model_value(q), tm->get_true_term());
  env.pop_backtrack_point();
  env.assert_formula(tm->make_not(q));
  EXPECT_EQ(env.check(), 1);
  EXPECT_EQ(env.get_model_value(p), tm->get_true_term());
  // Both points are already popped, so this third pop must raise an exception and leave the two
  // base formulas, (p or q) and not q, in place.
  EXPECT_EQ(message_of([&] { env.pop_backtrack_point(); }), "no backtrack points to pop");
  // The formulas stay when the pop fails.
  std::vector<const Term_*> asserted;
  env.get_asserted_formulas(&asserted);
  EXPECT_EQ(asserted.size(), 2u);
}

TEST_P(EnvBacktrackTest, PoppedBeforeACheckNeverReachesTheSolver) {
  Environment env(&config, false);
  const Term_* p = boolean(env, "p");
  env.push_backtrack_point();
  env.assert_formula(env.get_term_manager()->get_false_term());
  env.assert_formula(p);
  env.pop_backtrack_point();
  EXPECT_EQ(env.get_assertion_stack().size(), 0u);
  EXPECT_EQ(env.check(), 1);
  // Points and formulas are only recorded until a check needs them. A level opened and popped in
  // between leaves no trace: the solver's level is 0, p has no variable (-1) and, in the shallow
  // way, no label was declared.
  EXPECT_EQ(env.get_dpll_solver()->base_level(), 0);
  EXPECT_EQ(env.get_dpll_solver()->term_var(p), -1);
  EXPECT_EQ(env.get_symbol(".btlabel1"), nullptr);
}

TEST_F(EnvTest, DisabledSolverAnswersUndecidedAndTouchesNothing) {
  config.solver_enabled = false;
  Environment env(&config, false);
  const Term_* p = boolean(env, "p");
  env.assert_formula(p);
  EXPECT_EQ(env.check(), -1);
  // This counts the formulas already handed to the solver, not those on the assertion stack, so it
  // stays 0 although p was asserted.
  EXPECT_EQ(env.get_asserted_count(), 0u);
  EXPECT_EQ(env.get_dpll_solver()->term_var(p), -1);
  EXPECT_EQ(message_of([&] { env.get_model_value(p); }),
            "no model: the last check did not answer sat");
}

TEST_F(EnvTest, ModelsNeedModelGeneration) {
  struct Case {
    bool model, bool_model;
    bool values;
  };
  // Full model generation is off in both rows. The second shows that the Boolean setting alone is
  // enough to get values for Boolean constants.
  for (const Case& c : std::vector<Case>{{false, false, false}, {false, true, true}}) {
    qrx::Configuration cfg;
    cfg.model_generation = c.model;
    cfg.bool_model_generation = c.bool_model;
    // Only the atoms the engine sees get values: none may be propagated away.
    cfg.preprocessor.toplevel_propagation = false;
    Environment env(&cfg, false);
    qrx::TermManager* tm = env.get_term_manager();
    const Term_* p = boolean(env, "p");
    env.assert_formula(tm->make_not(p));
    // No check has run yet, and the two messages show the order of the tests: a missing setting is
    // reported first, the missing satisfiable answer only when models are enabled.
    EXPECT_EQ(message_of([&] { env.get_model_value(p); }),
              c.bool_model ? "no model: the last check did not answer sat"
                           : "model generation not enabled");
    EXPECT_EQ(env.check(), 1);
    if (c.values) {
      EXPECT_EQ(env.get_model_value(p), tm->get_false_term());
    } else {
      EXPECT_EQ(message_of([&] { env.get_model_value(p); }), "model generation not enabled");
      EXPECT_EQ(message_of([&] { env.model_begin(); }), "model generation not enabled");
    }
  }
}

TEST_F(EnvTest, TheModelIsComputedOnceAndLeftByTheNextCheck) {
  Environment env(&config, false);
  qrx::TermManager* tm = env.get_term_manager();
  const Term_* p = boolean(env, "p");
  const Term_* q = boolean(env, "q");
  env.assert_formula(tm->make_and(p, tm->make_not(q)));
  EXPECT_EQ(env.check(), 1);
  qrx::ModelStore* held = env.get_model_store();
  ASSERT_NE(held, nullptr);
  // The environment holds the only reference, and get_model_store hands out the pointer without
  // adding one. The test must take its own to keep the model past the next check.
  EXPECT_EQ(held->refcount(), 1);
  held->add_ref();
  // State 0 means that no values have been computed yet. The first value query fills the model,
  // and the second must find the state unchanged.
  EXPECT_EQ(held->state(), 0);
  EXPECT_EQ(env.get_model_value(p), tm->get_true_term());
  const int state = held->state();
  EXPECT_NE(state, 0);
  EXPECT_EQ(env.get_model_value(q), tm->get_false_term());
  EXPECT_EQ(held->state(), state);
  int pairs = 0;
  for (auto it = env.model_begin(); it != env.model_end(); ++it)
    ++pairs;
  EXPECT_GE(pairs, 2);
  // A kept model survives the next check, which makes its own.
  env.assert_formula(tm->make_or(p, q));
  EXPECT_EQ(env.check(), 1);
  EXPECT_NE(env.get_model_store(), held);
  // The environment has dropped its reference and the test's is the only one left, so the release
  // at the end is what frees the model.
  EXPECT_EQ(held->refcount(), 1);
  EXPECT_EQ(held->get_value(p), tm->get_true_term());
  qrx::ModelStore::release(held);
}

TEST_F(EnvTest, AssertedFormulasAreListedBeforeAnyCheck) {
  Environment env(&config, false);
  qrx::TermManager* tm = env.get_term_manager();
  const Term_* p = boolean(env, "p");
  const Term_* q = boolean(env, "q");
  env.assert_formula(p);
  env.push_backtrack_point();
  env.assert_formula(tm->make_not(q));
  // The vector starts with three entries that do not belong there, to show that the call replaces
  // the contents and does not append. The result runs from the base level to the innermost one.
  std::vector<const Term_*> asserted{q, q, q};
  env.get_asserted_formulas(&asserted);
  EXPECT_EQ(asserted, (std::vector<const Term_*>{p, tm->make_not(q)}));
  EXPECT_EQ(env.get_asserted_count(), 0u);
  // true adds nothing to the engine.
  Environment truth(&config, false);
  truth.assert_formula(truth.get_term_manager()->get_true_term());
  EXPECT_EQ(truth.check(), 1);
  EXPECT_EQ(truth.get_dpll_solver()->next_var(), 0);
}

TEST_F(EnvTest, InterpolationWithoutAGroupRefusesTheFormula) {
  config.interpolation = true;
  Environment env(&config, false);
  const Term_* p = boolean(env, "p");
  EXPECT_EQ(message_of([&] { env.assert_formula(p); }),
            "Interpolation enabled, but no interpolation group set");
  // The formula must be refused before it is recorded; otherwise a later check would find one that
  // has no group.
  EXPECT_TRUE(env.get_assertion_stack().empty());
  qrx::itp::AtomClassifier* c = env.get_atom_classifier();
  ASSERT_NE(c, nullptr);
}

TEST_F(EnvTest, InterruptedCheckRaisesAndTheNextOneRebuilds) {
  Environment env(&config, false);
  Stopper stop;
  env.set_termination_test(&stop);
  const Term_* p = boolean(env, "p");
  env.assert_formula(p);
  env.push_backtrack_point();
  // The formula needs a real search, which gives the solver occasion to poll the termination test.
  // It sits above a backtrack point so that the pop at the end leaves only p, which is
  // satisfiable.
  env.assert_formula(pigeonhole(env, 5));
  stop.armed = true;
  EXPECT_THROW(env.check(), qrx::TerminationTest::terminated);
  EXPECT_TRUE(env.is_interrupted());
  EXPECT_EQ(env.get_last_result(), -1);
  EXPECT_EQ(env.get_model_store(), nullptr);

  stop.armed = false;
  EXPECT_EQ(env.check(), 0);
  EXPECT_FALSE(env.is_interrupted());
  // A new solver starts counting at zero, so 1 stands for this check alone. A solver kept from the
  // interrupted run would have counted that one too.
  EXPECT_EQ(env.get_dpll_solver()->get_stats().checks, 1u) << "the solver was not rebuilt";
  EXPECT_EQ(env.get_dpll_solver()->base_level(), 1);
  // The rebuilt solver holds the whole stack, backtrack point included.
  env.pop_backtrack_point();
  EXPECT_EQ(env.check(), 1);
  EXPECT_EQ(env.get_model_value(p), env.get_term_manager()->get_true_term());
}

// No pass of the pipeline recurses over the formula's depth.
TEST_F(EnvTest, AVeryDeepFormulaIsSolved) {
  Environment env(&config, false);
  qrx::TermManager* tm = env.get_term_manager();
  const Term_* first = boolean(env, "p0");
  const Term_* f = first;
  for (int i = 1; i < 100000; ++i) {
    const Term_* p = boolean(env, "p" + std::to_string(i));
    // Disjunctions and conjunctions alternate so that the nesting cannot be flattened into one
    // wide connective: after i = 3 the formula is p3 or (not p2 and (p1 or p0)). The last index,
    // 99999, is odd, so making that constant true satisfies the whole formula even with p0 false.
    f = i % 2 != 0 ? tm->make_or(p, f) : tm->make_and(tm->make_not(p), f);
  }
  env.assert_formula(f);
  env.assert_formula(tm->make_not(first));
  EXPECT_EQ(env.check(), 1);
}

TEST_F(EnvTest, PreferredBranchingTakesBooleanConstantsOnly) {
  Environment env(&config, false);
  qrx::TermManager* tm = env.get_term_manager();
  const Term_* p = boolean(env, "p");
  const Term_* q = boolean(env, "q");
  EXPECT_EQ(message_of([&] { env.add_preferred_for_branching(tm->make_and(p, q), qrx::l_True); }),
            "only Boolean constants can be set as preferred for branching");
  const Term_* x = tm->make_constant(env.declare_function("x", tm->get_int_type()));
  // x is a constant but an integer one, while the term refused above is Boolean but no constant,
  // so each half of the condition is tested separately.
  EXPECT_EQ(message_of([&] { env.add_preferred_for_branching(x, qrx::l_True); }),
            "only Boolean constants can be set as preferred for branching");
  env.add_preferred_for_branching(p, qrx::l_False);
  // The preference gives p a solver variable at once, before any formula mentions it.
  EXPECT_GE(env.get_dpll_solver()->term_var(p), 0);
  env.assert_formula(tm->make_or(p, q));
  EXPECT_EQ(env.check(), 1);
  // (p or q) allows either value for p, so false here comes from the preferred phase, with q true
  // to satisfy the clause.
  EXPECT_EQ(env.get_model_value(p), tm->get_false_term());
  env.clear_preferred_for_branching();
}

// The model rewrites the terms it evaluates with the preprocessing rules; it
// records no rewrite step of its own, else the next model replays the step
// of a read over an eliminated variable before the step that defines the
// variable, and finds its own values contradictory ("Invalid model").
TEST_F(EnvTest, ModelQueriesRecordNoRewriteSteps) {
  // Both orientations are tried because the way an equality is written can decide which of the two
  // variables is eliminated.
  for (const char* equal : {"(= y1 x1)", "(= x1 y1)"}) {
    Environment env(&config, false);
    std::istringstream script(
        std::string("(declare-const x1 (_ BitVec 1)) (declare-const y1 (_ BitVec 1))"
                    "(declare-const y4 (_ BitVec 4))"
                    "(declare-const b (Array (_ BitVec 4) (_ BitVec 1)))"
                    "(assert (and ") +
        equal + " (= x1 (select (store b y4 y1) y4))))");
    env.assert_formula(env.from_smt2_script(script));
    ASSERT_EQ(env.check(), 1) << equal;
    const std::size_t steps = env.get_rewrite_stack()->size();
    const Term_* read = env.from_smt2("(select (store b y4 y1) y4)");
    const Term_* x1 = env.from_smt2("x1");
    const Term_* y1 = env.from_smt2("y1");
    // Reading an array at the index just written gives the written value, so the read equals y1,
    // and the script's second equation makes x1 equal to it as well.
    EXPECT_EQ(env.get_model_value(read), env.get_model_value(y1)) << equal;
    // The size was taken after the check and before the queries, so any step recorded while
    // evaluating the read would show up here.
    EXPECT_EQ(env.get_rewrite_stack()->size(), steps) << equal;
    ASSERT_EQ(env.check(), 1) << equal;
    EXPECT_EQ(env.get_model_value(x1), env.get_model_value(y1)) << equal;
  }
}

} // namespace
} // namespace qrx_test
