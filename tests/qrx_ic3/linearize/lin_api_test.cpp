// The linearisation prover through the engine's C interface, as a client
// meets it: mode 1 on a model with a product in trans proves with a
// witness the engine's own checker accepts and refutes with a trace; an
// exponential in trans is proved and refuted too; a counterexample the
// refiner can never confirm ends at the bound on refinement rounds, or at
// the bound on the size of its numbers.
#include "qrx/ic3/api/qrxic3.h"

#include "qrx_ic3/forked_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Client {
  Client() {
    qrx_config cfg = qrx_create_config();
    env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    h = qrx_create_ic3(env);
  }
  ~Client() {
    qrx_destroy_ic3(h);
    qrx_destroy_env(env);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  qrx_term var(const char* name) {
    return qrx_make_constant(env, qrx_declare_function(env, name, qrx_get_rational_type(env)));
  }
  qrx_term num(int n) { return qrx_make_number(env, std::to_string(n).c_str()); }
  qrx_term eq(qrx_term a, qrx_term b) { return qrx_make_equal(env, a, b); }
  qrx_term leq(qrx_term a, qrx_term b) { return qrx_make_leq(env, a, b); }
  qrx_term land(qrx_term a, qrx_term b) { return qrx_make_and(env, a, b); }
  qrx_env env;
  qrx_ic3 h;
};

TEST(LinearizationApi, ModeOneOnAProductInTrans) {
  struct Case {
    const char* name;
    int bound; // property x <= bound; 0: 1 <= x
    int verdict;
  } cases[] = {{"holds", 0, 0}, {"violated", 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client k;
    const qrx_term x = k.var("x"), xn = k.var("x.next");
    const qrx_term y = k.var("y"), yn = k.var("y.next");
    qrx_ic3_add_state_var(k.h, x, xn);
    qrx_ic3_add_state_var(k.h, y, yn);
    qrx_ic3_set_init(k.h, k.land(k.eq(x, k.num(1)), k.eq(y, k.num(2))));
    qrx_ic3_set_trans(k.h, k.land(k.eq(xn, qrx_make_times(k.env, x, y)), k.eq(yn, y)));
    const int p = qrx_ic3_add_invar_property(k.h, c.bound == 0 ? k.leq(k.num(1), x)
                                                               : k.leq(x, k.num(c.bound)));
    ASSERT_EQ(qrx_ic3_setopt(k.h, "ic3core.debug_check_witness", "true"), 0);
    ASSERT_EQ(qrx_ic3_init(k.h, 1), 0);
    ASSERT_EQ(qrx_ic3_prove(k.h, p), c.verdict) << qrx_ic3_last_error_message(k.h);
    qrx_term* w = qrx_ic3_witness(k.h);
    ASSERT_NE(w, nullptr) << qrx_ic3_last_error_message(k.h);
    int steps = 0;
    for (qrx_term* t = w; *t != nullptr || t[1] != nullptr; ++t)
      steps += *t == nullptr;
    // x = 1, 2, 4, 8: the bound 4 is passed in the fourth state.
    if (c.verdict == 1) {
      EXPECT_EQ(steps + 1, 4);
    }
    qrx_free(w);
  }
}

TEST(LinearizationApi, ModeOneOnExponentials) {
  // x' = exp(x) from 0 stays non-negative; x' = x + 1 from 0 has
  // exp(x) > 2 at x = 1, confirmed within the series bounds of exp.
  struct Case {
    const char* name;
    bool iterate; // x' = exp(x) with property 0 <= x, else exp(x) <= 2
    int verdict;
  } cases[] = {{"holds", true, 0}, {"violated", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client k;
    const qrx_term x = k.var("x"), xn = k.var("x.next");
    qrx_ic3_add_state_var(k.h, x, xn);
    qrx_ic3_set_init(k.h, k.eq(x, k.num(0)));
    const qrx_term ex = qrx_make_exp(k.env, x);
    qrx_ic3_set_trans(k.h, k.eq(xn, c.iterate ? ex : qrx_make_plus(k.env, x, k.num(1))));
    const int p =
        qrx_ic3_add_invar_property(k.h, c.iterate ? k.leq(k.num(0), x) : k.leq(ex, k.num(2)));
    ASSERT_EQ(qrx_ic3_init(k.h, 1), 0);
    EXPECT_EQ(qrx_ic3_prove(k.h, p), c.verdict) << qrx_ic3_last_error_message(k.h);
  }
}

TEST(LinearizationApi, UnconfirmableCounterexampleEndsAtTheRoundBound) {
  // log(x) > -1 at x = 1 violates the property, but log applications get
  // free values, so no round of the refinement check can confirm the
  // counterexample: the rounds go on until
  // linearization.refine_max_iterations leaves the proof without an answer
  // (in a child under a watchdog that only turns a run without end into a
  // failure). Bounds of 1 and 2 rounds: later rounds meet the bound on
  // the size of the check's numbers (RefinementNumbersThatGrowEndTheProof).
  for (const char* rounds : {"1", "2"}) {
    SCOPED_TRACE(rounds);
    const int r = qrx_ic3_test::run_forked(120, [&] {
      Client k;
      const qrx_term x = k.var("x"), xn = k.var("x.next");
      qrx_ic3_add_state_var(k.h, x, xn);
      const qrx_term upper = qrx_make_number(k.env, "11/10");
      qrx_ic3_set_init(k.h, k.land(k.leq(k.num(1), x), k.leq(x, upper)));
      qrx_ic3_set_trans(k.h, k.eq(xn, x));
      const int p = qrx_ic3_add_invar_property(k.h, k.leq(qrx_make_log(k.env, x), k.num(-1)));
      if (qrx_ic3_setopt(k.h, "linearization.refine_max_iterations", rounds) != 0) return 1;
      if (qrx_ic3_init(k.h, 1) != 0) return 2;
      if (qrx_ic3_prove(k.h, p) != -4) return 3;
      return std::strstr(qrx_ic3_last_error_message(k.h), "refine_max_iterations") != nullptr ? 0
                                                                                              : 4;
    });
    EXPECT_EQ(r, 0);
  }
}

TEST(LinearizationApi, RefinementNumbersThatGrowEndTheProof) {
  // The same unconfirmable counterexample with 3 rounds or more: the model
  // values of the refinement check double in length from round to round;
  // lemma points are truncated and a model value past
  // linearization.refine_max_number_bits ends the proof without an answer
  // (the round bound may come first). Never a verdict.
  struct Case {
    const char* rounds; // nullptr: the default bound
    const char* point_bits;
  } cases[] = {{"3", nullptr}, {"20", nullptr}, {nullptr, nullptr}, {nullptr, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rounds ? c.rounds : "default") + "/" +
                 (c.point_bits ? c.point_bits : "default"));
    const int r = qrx_ic3_test::run_forked(120, [&] {
      Client k;
      const qrx_term x = k.var("x"), xn = k.var("x.next");
      qrx_ic3_add_state_var(k.h, x, xn);
      const qrx_term upper = qrx_make_number(k.env, "11/10");
      qrx_ic3_set_init(k.h, k.land(k.leq(k.num(1), x), k.leq(x, upper)));
      qrx_ic3_set_trans(k.h, k.eq(xn, x));
      const int p = qrx_ic3_add_invar_property(k.h, k.leq(qrx_make_log(k.env, x), k.num(-1)));
      if (c.rounds != nullptr &&
          qrx_ic3_setopt(k.h, "linearization.refine_max_iterations", c.rounds) != 0)
        return 1;
      if (c.point_bits != nullptr &&
          qrx_ic3_setopt(k.h, "linearization.refine_point_bits", c.point_bits) != 0)
        return 1;
      if (qrx_ic3_init(k.h, 1) != 0) return 2;
      if (qrx_ic3_prove(k.h, p) != -4) return 3;
      const char* why = qrx_ic3_last_error_message(k.h);
      return std::strstr(why, "refine_max_iterations") != nullptr ||
                     std::strstr(why, "refine_max_number_bits") != nullptr
                 ? 0
                 : 4;
    });
    EXPECT_EQ(r, 0);
  }
}

} // namespace
