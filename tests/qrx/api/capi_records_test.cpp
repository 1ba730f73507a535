// The records behind the C interface's handles, seen from inside: the guard
// that keeps every exception from crossing into C, shared term managers,
// and the priority of options set by name over configuration text.
#include "qrx/api/Records.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>

namespace {

TEST(CApiGuard, TurnsEveryEscapeIntoTheFailureValue) {
  struct Case {
    const char* what;
    std::function<int()> body;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {"success", [] { return 7; }, 7, "previous"},
      {"solver error", []() -> int { throw qrx::Exception("bad ") << 42; }, -1, "bad 42"},
      {"standard error", []() -> int { throw std::runtime_error("runtime"); }, -1, "runtime"},
      {"allocation", []() -> int { throw std::bad_alloc(); }, -1, "out of memory"},
      {"anything else", []() -> int { throw 3; }, -1, "unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string last = "previous";
    EXPECT_EQ(qrx::api::guarded(&last, -1, c.body), c.result);
    EXPECT_EQ(last, c.message);
    // Without a record to write to, only the failure value tells.
    EXPECT_EQ(qrx::api::guarded(nullptr, -1, c.body), c.result);
  }
}

TEST(CApiEnv, SharedEnvironmentUsesTheSiblingsTermManager) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_env other = qrx_create_env(cfg);
  qrx_env shared = qrx_create_shared_env(cfg, env);
  ASSERT_TRUE(env && other && shared);
  qrx::TermManager* tm = env->environment->get_term_manager();
  EXPECT_EQ(shared->environment->get_term_manager(), tm);
  EXPECT_NE(other->environment->get_term_manager(), tm);
  EXPECT_TRUE(shared->last_error.empty());
  EXPECT_TRUE(shared->mark_cache.empty());
  EXPECT_TRUE(shared->mark_cache_free);
  // The sibling and its term manager outlive the shared environment.
  const qrx::Term_* p = tm->make_constant(tm->make_symbol("p", tm->get_bool_type()));
  qrx_destroy_env(shared);
  const qrx::Term_* q = tm->make_constant(tm->make_symbol("q", tm->get_bool_type()));
  EXPECT_NE(p, q);
  EXPECT_NE(tm->get_true_term(), nullptr);
  qrx_destroy_env(other);
  qrx_destroy_env(env);
  qrx_destroy_config(cfg);
}

TEST(CApiConfig, OptionSetByNameWinsOverText) {
  qrx_config cfg = qrx_parse_config("random_seed = 5\nmodel_generation = true\n");
  ASSERT_NE(cfg, nullptr);
  ASSERT_EQ(qrx_set_option(cfg, "random_seed", "9"), 0);
  qrx_env env = qrx_create_env(cfg);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->environment->get_config().random_seed, 9);
  EXPECT_TRUE(env->environment->get_config().model_generation);
  // The environment keeps its own copy: later settings do not reach it.
  ASSERT_EQ(qrx_set_option(cfg, "random_seed", "11"), 0);
  EXPECT_EQ(env->environment->get_config().random_seed, 9);
  qrx_env next = qrx_create_env(cfg);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->environment->get_config().random_seed, 11);
  qrx_destroy_env(next);
  qrx_destroy_env(env);
  qrx_destroy_config(cfg);
}

TEST(CApiConfig, DefaultConfigurationOfAnyLogicIsTheBuiltInOne) {
  qrx::Configuration defaults;
  std::ostringstream expected;
  qrx::ConfigurationSetter setter;
  setter.initialize_options();
  setter.dump(&defaults, expected, "");
  for (const char* logic : {"QF_LRA", "QF_UFBV", "NO_SUCH_LOGIC"}) {
    SCOPED_TRACE(logic);
    qrx_config cfg = qrx_create_default_config(logic);
    ASSERT_NE(cfg, nullptr);
    qrx_env env = qrx_create_env(cfg);
    ASSERT_NE(env, nullptr);
    std::ostringstream got;
    setter.dump(&env->environment->get_config(), got, "");
    EXPECT_EQ(got.str(), expected.str());
    qrx_destroy_env(env);
    qrx_destroy_config(cfg);
  }
}

// An environment made through the C interface, with terms made by hand.
struct CApiEnvFixture : ::testing::Test {
  void SetUp() override {
    qrx_config cfg = qrx_create_config();
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    ASSERT_NE(env, nullptr);
    tm = env->environment->get_term_manager();
  }
  void TearDown() override { qrx_destroy_env(env); }
  const qrx::Term_* var(const char* name) {
    return tm->make_constant(env->environment->declare_function(name, tm->get_int_type()));
  }
  qrx_env env = nullptr;
  qrx::TermManager* tm = nullptr;
};

TEST_F(CApiEnvFixture, CollectionKeepsTheAssertionsAndTheirAnswer) {
  const qrx::Term_* x = var("x");
  const qrx::Term_* y = var("y");
  // x <= y and y + 1 <= x: unsatisfiable.
  const qrx::Term_* f =
      tm->make_and(tm->make_leq(x, y), tm->make_leq(tm->make_plus(y, tm->make_number(1)), x));
  env->environment->assert_formula(f);
  ASSERT_EQ(env->environment->check(), 0);
  var("unused");
  ASSERT_EQ(qrx_gc_env(env, nullptr, 0), 0) << qrx_last_error_message(env);
  // What nothing reaches is gone, its symbol with it; the assertion stays.
  EXPECT_EQ(env->environment->get_symbol("unused"), nullptr);
  EXPECT_NE(env->environment->get_symbol("x"), nullptr);
  EXPECT_EQ(tm->debug_get_term(f->get_id()), f);
  EXPECT_EQ(env->environment->check(), 0);
  // The rebuilt solver takes new assertions as before.
  env->environment->assert_formula(tm->make_leq(x, y));
  EXPECT_EQ(env->environment->check(), 0);
  // A collection that fails keeps every assertion, and the solver works.
  struct Failing : qrx::Environment::gc_hook {
    void operator()(std::vector<const qrx::Term_*>&, std::vector<const qrx::Symbol*>&,
                    std::vector<const qrx::Type*>&) override {
      throw qrx::Exception("hook failed");
    }
  } failing;
  const std::size_t asserted = env->environment->get_assertion_stack().size();
  EXPECT_THROW(env->environment->gc({}, failing), qrx::Exception);
  EXPECT_EQ(env->environment->get_assertion_stack().size(), asserted);
  EXPECT_EQ(env->environment->check(), 0);
}

TEST_F(CApiEnvFixture, TerminationTestStopsTheCheckUntilTurnedOff) {
  const qrx::Term_* x = var("x");
  const qrx::Term_* y = var("y");
  env->environment->assert_formula(
      tm->make_or(tm->make_leq(x, y), tm->make_leq(tm->make_plus(y, tm->make_number(1)), x)));
  int calls = 0;
  auto stop = [](void* data) { return ++*static_cast<int*>(data) > 0 ? 1 : 0; };
  ASSERT_EQ(qrx_set_termination_test(env, stop, &calls), 0);
  try {
    env->environment->check();
    ADD_FAILURE() << "the check was not stopped";
  } catch (const qrx::Exception& e) {
    EXPECT_EQ(e.get_message(), "user-requested termination");
  }
  EXPECT_GT(calls, 0);
  ASSERT_EQ(qrx_set_termination_test(env, nullptr, nullptr), 0);
  EXPECT_EQ(env->environment->check(), 1);
}

} // namespace
