// Delayed theory combination through the whole solver: problems whose
// answer needs equalities between terms shared by the E-graph and the
// arithmetic solver, the settings that steer the interface equalities,
// the pairing rules, the combined model values and the statistics.
#include "qrx/env/Environment.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/tmanager/TheoryManager.h"
#include "qrx/tmanager/tmanager_rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using qrx::Configuration;
using qrx::Environment;
using qrx::Term_;
using qrx::TermManager;

// One environment with the settings applied, and term helpers.
struct Solve {
  // setup runs after model generation is switched on, so it can override that, and before the
  // environment is built, so that the environment starts from the finished settings. An empty
  // function means the defaults.
  explicit Solve(const std::function<void(Configuration&)>& setup = {}) {
    config.model_generation = true;
    if (setup) setup(config);
    env = std::make_unique<Environment>(&config, false);
    tm = env->get_term_manager();
  }
  const Term_* var(const char* name, const qrx::Type* t) {
    return tm->make_constant(env->declare_function(name, t));
  }
  const Term_* app(const qrx::Symbol* f, std::vector<const Term_*> args) {
    return tm->make_uninterpreted_function(f, args);
  }
  // Declares a function of one argument whose argument and result have the same type t.
  const qrx::Symbol* fun(const char* name, const qrx::Type* t) {
    return env->declare_function(name, tm->get_function_type({t}, t));
  }
  // Declared before env, and so destroyed after it, because the environment is handed its address.
  Configuration config;
  std::unique_ptr<Environment> env;
  TermManager* tm = nullptr;
};

// x <= y, y <= x and f(x) != f(y): only x = y, told to the E-graph,
// refutes it; likewise with the values of f given as numbers.
TEST(TheoryCombination, SharedTermsNeedInterfaceEqualities) {
  struct Case {
    const char* what;
    std::function<void(Configuration&)> setup;
  };
  // An empty setup keeps the defaults. The answer must not depend on the setting: these options
  // change how or when the equality is found, not whether the problem is refuted.
  const Case cases[] = {
      {"defaults", {}},
      {"lazy", [](Configuration& c) { c.theory.interface_eq_policy = 0; }},
      {"eager", [](Configuration& c) { c.theory.interface_eq_policy = 1; }},
      {"no equality propagation", [](Configuration& c) { c.theory.eq_propagation = false; }},
      {"not pairwise", [](Configuration& c) { c.theory.pairwise_interface_eq = false; }},
  };
  for (const Case& c : cases) {
    for (bool ints : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (ints ? " Int" : " Real"));
      {
        // Each problem gets its own environment in its own block, so the assertions of the first
        // cannot make the second unsatisfiable by themselves.
        Solve s(c.setup);
        const qrx::Type* t = ints ? s.tm->get_int_type() : s.tm->get_real_type();
        const Term_* x = s.var("x", t);
        const Term_* y = s.var("y", t);
        const qrx::Symbol* f = s.fun("f", t);
        s.env->assert_formula(s.tm->make_leq(x, y));
        s.env->assert_formula(s.tm->make_leq(y, x));
        s.env->assert_formula(s.tm->make_not(s.tm->make_equal(s.app(f, {x}), s.app(f, {y}))));
        // 0 is the unsatisfiable answer; the model test below expects 1 for a satisfiable problem.
        EXPECT_EQ(s.env->check(), 0);
      }
      {
        Solve s(c.setup);
        const qrx::Type* t = ints ? s.tm->get_int_type() : s.tm->get_real_type();
        const Term_* x = s.var("x", t);
        const Term_* y = s.var("y", t);
        const qrx::Symbol* f = s.fun("f", t);
        // With x = y, congruence gives f(x) = f(y) and hence 1 = 2. Neither side sees this alone:
        // the bounds say nothing of f, and the values of f say nothing of x and y.
        s.env->assert_formula(s.tm->make_equal(s.app(f, {x}), s.tm->make_number(1)));
        s.env->assert_formula(s.tm->make_equal(s.app(f, {y}), s.tm->make_number(2)));
        // Here the two bounds arrive as one conjunction, not as separate assertions as above.
        const Term_* near = s.tm->make_and(s.tm->make_leq(x, y), s.tm->make_leq(y, x));
        s.env->assert_formula(near);
        EXPECT_EQ(s.env->check(), 0);
      }
    }
  }
}

// The combined model: x and y get different arithmetic values where f
// tells them apart, and an uninterpreted constant merged with an
// arithmetic term takes that term's value.
TEST(TheoryCombination, ModelValuesComeFromTheTheoryThatInterpretsThem) {
  Solve s;
  const qrx::Type* z = s.tm->get_int_type();
  const Term_* x = s.var("x", z);
  const Term_* y = s.var("y", z);
  const Term_* w = s.var("w", z);
  const qrx::Symbol* f = s.fun("f", z);
  const Term_* fx = s.app(f, {x});
  // By congruence this also forces x and y apart, although no arithmetic constraint says so.
  s.env->assert_formula(s.tm->make_not(s.tm->make_equal(fx, s.app(f, {y}))));
  // The two bounds pin x to 3 without ever stating an equality.
  s.env->assert_formula(s.tm->make_leq(s.tm->make_number(3), x));
  s.env->assert_formula(s.tm->make_leq(x, s.tm->make_number(3)));
  // Only w is bounded, to 7 from both sides; f(x) can get its 7 solely through this equality.
  s.env->assert_formula(s.tm->make_equal(w, fx));
  s.env->assert_formula(s.tm->make_leq(s.tm->make_number(7), w));
  s.env->assert_formula(s.tm->make_leq(w, s.tm->make_number(7)));
  ASSERT_EQ(s.env->check(), 1);
  EXPECT_EQ(s.env->get_model_value(x), s.tm->make_number(3));
  // y has no bounds of its own, so its exact value is left open; it must only differ from 3, or
  // f(x) and f(y) would have to agree.
  EXPECT_NE(s.env->get_model_value(y), s.tm->make_number(3));
  // Numerals are compared by pointer, so the model value must be the same shared term that
  // make_number returns.
  EXPECT_EQ(s.env->get_model_value(fx), s.tm->make_number(7));
}

TEST(TheoryCombination, PolicyOffOrNoEufCreatesNothing) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    qrx_test::ManagerRig rig([&](Configuration& c) {
      // Mode 0 combines policy 3 with a disabled EUF solver; mode 1 keeps EUF and uses policy 2.
      c.theory.interface_eq_policy = mode == 0 ? 3 : 2;
      c.theory.euf.enabled = mode != 0;
      c.verbosity = 2;
    });
    // The logger has a level of its own, set here besides the one in the configuration, so that
    // the messages checked below are written.
    rig.logger.verbosity = 2;
    const qrx::Type* z = rig.tm.get_int_type();
    const Term_* x = rig.var("x", z);
    const Term_* y = rig.var("y", z);
    rig.clause({{rig.tm.make_leq(x, y), true}});
    // Counted after the clause has introduced its atom, so a larger number later could only come
    // from an interface equality or another atom made by the check.
    const std::size_t vars = rig.manager->num_vars();
    if (mode == 0) rig.manager->set_enabled(qrx::TheoryManager::EUF, false);
    EXPECT_EQ(rig.manager->boolean_model_found(), -1);
    EXPECT_EQ(rig.manager->num_vars(), vars);
    // Either there is no model computer or its build is still pending: the check must not have
    // built the models.
    EXPECT_TRUE(rig.manager->get_model_computer() == nullptr ||
                rig.manager->get_model_computer()->build_pending);
    const std::string log = rig.log_text.str();
    if (mode == 0) {
      // Policy 3 would be reason enough to do nothing, but the message names the solver, so that
      // reason is the one reported when both apply.
      EXPECT_NE(log.find("because the EUF solver is not enabled"), std::string::npos) << log;
    }
  }
  // Policy 3 without disabling EUF by hand: now the policy is the reason given, and the
  // cardinality check still runs.
  qrx_test::ManagerRig off([](Configuration& c) { c.theory.interface_eq_policy = 3; });
  off.logger.verbosity = 2;
  EXPECT_EQ(off.manager->boolean_model_found(), -1);
  const std::string log = off.log_text.str();
  EXPECT_NE(log.find("because policy is OFF in the configuration"), std::string::npos) << log;
  EXPECT_NE(log.find("checking cardinality..."), std::string::npos) << log;
}

TEST(TheoryCombination, PairAdmission) {
  qrx_test::ManagerRig rig;
  qrx::TheoryManager& m = *rig.manager;
  const Term_* i = rig.var("i", rig.tm.get_int_type());
  const Term_* r = rig.var("r", rig.tm.get_real_type());
  const Term_* b = rig.var("b", rig.tm.get_bv_type(4));
  const Term_* three = rig.tm.make_number(3);
  const Term_* five = rig.tm.make_number(5);
  // A null first member means the pair is refused. Two numerals need no atom, since 3 = 5 is
  // already decided.
  EXPECT_EQ(m.do_create_interface_equality(three, five).first, nullptr);
  // An integer and a bit-vector cannot be equated, so the pair is refused.
  EXPECT_EQ(m.do_create_interface_equality(i, b).first, nullptr);
  // Int and Real may be mixed, and an admitted pair comes back in the order it was given.
  EXPECT_EQ(m.do_create_interface_equality(i, r), std::make_pair(i, r));
  // One numeral is fine as long as the other side is not a numeral too.
  EXPECT_EQ(m.do_create_interface_equality(three, r), std::make_pair(three, r));
}

// f(a) and f(b) make a and b arguments at the same place; a first argument
// of f and a second argument of g do not.
TEST(TheoryCombination, SameArgumentsFilter) {
  qrx_test::ManagerRig rig;
  const qrx::Type* z = rig.tm.get_int_type();
  const Term_* a = rig.var("a", z);
  const Term_* b = rig.var("b", z);
  const Term_* c = rig.var("c", z);
  const Term_* d = rig.var("d", z);
  const qrx::Symbol* f = rig.tm.make_symbol("f", rig.tm.get_function_type({z}, z));
  const qrx::Symbol* g = rig.tm.make_symbol("g", rig.tm.get_function_type({z, z}, z));
  auto fa = rig.tm.make_uninterpreted_function(f, {a});
  auto fb = rig.tm.make_uninterpreted_function(f, {b});
  auto fc = rig.tm.make_uninterpreted_function(f, {c});
  // This is g(a, d): d appears only as a second argument of g, and c only as the argument of f.
  auto gcd = rig.tm.make_uninterpreted_function(g, {a, d});
  // The applications reach the manager inside the atoms of these clauses; the filter is asked
  // about them only afterwards.
  rig.clause({{rig.tm.make_leq(fa, fb), true}});
  rig.clause({{rig.tm.make_leq(fc, gcd), true}});
  qrx::TheoryManager& m = *rig.manager;
  // Both are the first argument of the same function f, so making them equal could merge f(a) with
  // f(b).
  EXPECT_TRUE(m.check_same_args(a, b));
  // c and d differ in both function and position, so equating them would bring no two applications
  // together.
  EXPECT_FALSE(m.check_same_args(c, d));
}

// Candidate pairs: each unordered pair once, never a term with itself,
// numerals never together.
TEST(TheoryCombination, IteratorVisitsEachAdmittedPairOnce) {
  qrx_test::ManagerRig rig([](Configuration& c) { c.theory.interface_eq_policy = 1; });
  const qrx::Type* z = rig.tm.get_int_type();
  const qrx::Symbol* f = rig.tm.make_symbol("f", rig.tm.get_function_type({z}, z));
  std::vector<const Term_*> xs;
  for (const char* n : {"x", "y", "w"})
    xs.push_back(rig.var(n, z));
  // Each x is shared: an argument of f and an arithmetic term.
  for (const Term_* x : xs)
    rig.clause({{rig.tm.make_leq(rig.tm.make_uninterpreted_function(f, {x}),
                                 rig.tm.make_plus(x, rig.tm.make_number(1))),
                 true}});
  qrx::TheoryManager& m = *rig.manager;
  // A precondition of the count below: a term that is not shared would never be paired, and the
  // test would fail for the wrong reason.
  for (const Term_* x : xs)
    ASSERT_TRUE(m.is_interface_term(x)) << x->to_str();
  // Taken after the clauses and before solving, so the atoms of the problem itself are not counted
  // as new.
  const std::size_t before = m.num_vars();
  ASSERT_EQ(rig.engine->solve(), true);
  // Eager pairing over x, y, w made (at least) the three atoms.
  EXPECT_GE(m.get_extra_interface_eqs(), 3U);
  // Three terms give the pairs x-y, x-w and y-w, and each needs an atom with its own variable. The
  // bound is a lower one because other terms of the clauses may be paired as well.
  EXPECT_GE(m.num_vars(), before + 3);
}

TEST(TheoryCombination, StatisticsSectionsFollowTheEnabledSolvers) {
  // With these four switched off, EUF and arithmetic remain, which together with the unnamed
  // general section makes three.
  qrx_test::ManagerRig rig([](Configuration& c) {
    c.theory.bv.enabled = false;
    c.theory.fp.enabled = false;
    c.theory.arr.enabled = false;
    c.theory.na.enabled = false;
  });
  const auto stats = rig.manager->get_stats();
  ASSERT_EQ(stats.size(), 3U);
  EXPECT_EQ(stats[0].name, "");
  ASSERT_EQ(stats[0].entries.size(), 2U);
  EXPECT_EQ(stats[0].entries[0].first, "necessary interface equalities");
  EXPECT_EQ(stats[0].entries[1].first, "extra interface equalities");
  EXPECT_EQ(stats[1].name, "euf");
  EXPECT_EQ(stats[2].name, "la");
  // Nothing has been solved yet, so the counter must be present and read zero rather than be left
  // out.
  EXPECT_EQ(stats[2].entries[0], std::make_pair(std::string("total calls"), std::string("0")));
  // Reading the statistics must not change them: a second call has to give the same entries, not
  // sums added to the first.
  const auto again = rig.manager->get_stats();
  ASSERT_EQ(again.size(), stats.size());
  for (std::size_t i = 0; i < stats.size(); ++i)
    EXPECT_EQ(again[i].entries, stats[i].entries);
}

TEST(ArrayModelComputer, DefaultArraysAndProbes) {
  qrx_test::ManagerRig rig;
  qrx::TManagerModelComputer* mc = rig.manager->get_model_computer();
  ASSERT_NE(mc, nullptr);
  TermManager& tm = rig.tm;
  const qrx::Type* z = tm.get_int_type();
  const qrx::Type* bv8 = tm.get_bv_type(8);
  const qrx::Type* inner = tm.get_array_type(z, bv8);
  const qrx::Type* outer = tm.get_array_type(z, inner);
  // The default is built from the element type inwards: an array of arrays of 8-bit vectors
  // becomes a constant array whose element is a constant array of the 8-bit zero.
  EXPECT_EQ(mc->default_array(outer),
            tm.make_array_const(outer, tm.make_array_const(inner, tm.make_bv_number(0, 8))));
  EXPECT_EQ(mc->default_array(tm.get_array_type(bv8, z)),
            tm.make_array_const(tm.get_array_type(bv8, z), tm.make_number(0)));
  // An uninterpreted sort has no numeral to serve as zero, so a named constant stands in for it,
  // its name made from a prefix and the text of the sort so that sorts do not share one.
  const qrx::Type* s = tm.get_simple_type("S");
  // The first child of a constant array is the value stored at each index, here that named
  // constant.
  const Term_* zero = mc->default_array(tm.get_array_type(z, s));
  EXPECT_EQ(zero->get_child(0)->get_symbol()->get_name(), "@_arr_zero_" + s->to_str());
  // One probe constant per sort.
  const Term_* x = rig.var("x", z);
  const Term_* y = rig.var("y", z);
  qrx::TheorySolver* la = rig.manager->solver(qrx::TheoryManager::LA);
  // Both queries concern Int, which belongs to the arithmetic solver. The second must reuse the
  // probe constant of the first, which is why one entry is expected for two terms.
  EXPECT_FALSE(mc->is_alien_type(la, x));
  EXPECT_FALSE(mc->is_alien_type(la, y));
  EXPECT_EQ(mc->probe_constants.size(), 1U);
  // Sharing a term twice marks it once.
  mc->share_term(x);
  EXPECT_TRUE(rig.manager->is_interface_term(x));
  // Copied before the second call, since the entry itself is what a repeated sharing might change.
  const auto count = rig.manager->get_shared_consts().find(x)->second.group_count;
  mc->share_term(x);
  EXPECT_EQ(rig.manager->get_shared_consts().find(x)->second.group_count, count);
  // The models are built once per Boolean model.
  mc->build_pending = true;
  // The first call does the pending work and returns true; the second finds nothing pending and
  // returns false, so a caller can tell whether models were built just now.
  EXPECT_TRUE(mc->build_models());
  EXPECT_FALSE(mc->build_models());
  EXPECT_TRUE(rig.manager->is_enabled(qrx::TheoryManager::ARR) == rig.config.theory.arr.enabled);
}

} // namespace
