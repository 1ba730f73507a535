// The linearisation prover through the engine's C interface, as a client
// meets it: mode 1 on a model with a product in trans proves with a
// witness the engine's own checker accepts and refutes with a trace; an
// exponential in trans is proved and refuted too; a counterexample the
// refiner can never confirm ends at the bound on refinement rounds, or at
// the bound on the size of its numbers.
#include "qrx/ic3/api/qrxic3.h"

#include "qrx_ic3/forked_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <gmp.h>
#include <string>
#include <vector>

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

// log(x) >= -1 on x = 1, 2, 3, ...: the linearisation's axiom of log
// (exp(log(x)) = x for positive x) proves it, and the answer's checks read
// log through the solver's own axiom of it, so the proof stands (the check
// once refused log and the proof ended in an error).
TEST(LinearizationApi, LogProofsPassTheirChecks) {
  Client k;
  const qrx_term x = k.var("x"), xn = k.var("x.next");
  qrx_ic3_add_state_var(k.h, x, xn);
  qrx_ic3_set_init(k.h, k.eq(x, k.num(1)));
  qrx_ic3_set_trans(k.h, k.eq(xn, qrx_make_plus(k.env, x, k.num(1))));
  const int p = qrx_ic3_add_invar_property(k.h, k.leq(k.num(-1), qrx_make_log(k.env, x)));
  ASSERT_EQ(qrx_ic3_setopt(k.h, "ic3core.debug_check_witness", "true"), 0);
  ASSERT_EQ(qrx_ic3_init(k.h, 1), 0);
  EXPECT_EQ(qrx_ic3_prove(k.h, p), 0) << qrx_ic3_last_error_message(k.h);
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

// The values of x along a witness: one literal (= x v) per step.
std::vector<long double> trace_values(qrx_env env, qrx_term* w, std::vector<std::string>* exact) {
  std::vector<long double> out;
  mpq_t q;
  mpq_init(q);
  for (qrx_term* t = w; *t != nullptr || t[1] != nullptr; ++t) {
    if (*t == nullptr) continue;
    const qrx_term v = qrx_term_get_arg(*t, 1);
    if (qrx_term_arity(*t) == 2 && qrx_term_to_number(env, v, q) == 0) {
      out.push_back(static_cast<long double>(mpq_get_d(q)));
      char* s = mpq_get_str(nullptr, 10, q);
      exact->push_back(s);
      void (*free_fn)(void*, size_t);
      mp_get_memory_functions(nullptr, nullptr, &free_fn);
      free_fn(s, std::strlen(s) + 1);
    }
  }
  mpq_clear(q);
  return out;
}

// A violated invariant over exp or sin in implicit abstraction (mode 1)
// and BMC (mode 4): the answer comes with its counterexample, a path of
// the model (x from 0 by steps of 1, checked exactly) whose last state
// violates the property for the real function (long-double evaluation) and
// for the solver's own reading of it. Where the path can only be given in
// rational approximations (x' = exp(x)), the answer is unknown with the
// reason, or a trace whose last state violates the property.
TEST(LinearizationApi, ViolatedTranscendentalInvariantsComeWithTheirTrace) {
  enum Fn { EXP, SIN };
  struct Case {
    const char* name;
    Fn fn;
    bool iterate;  // x' = exp(x) (values that are irrational), else x' = x + 1
    const char* k; // the property is f(x) < k, with f = exp or sin
  } cases[] = {{"exp(x) < 10", EXP, false, "10"},
               {"sin(x) < 1/2", SIN, false, "1/2"},
               {"x' = exp(x), x < 10", EXP, true, "10"}};
  for (int mode : {1, 4})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      Client k;
      const qrx_term x = k.var("x"), xn = k.var("x.next");
      qrx_ic3_add_state_var(k.h, x, xn);
      qrx_ic3_set_init(k.h, k.eq(x, k.num(0)));
      const qrx_term step = c.iterate ? qrx_make_exp(k.env, x) : qrx_make_plus(k.env, x, k.num(1));
      qrx_ic3_set_trans(k.h, k.eq(xn, step));
      const auto f = [&](qrx_term a) {
        return c.iterate ? a : c.fn == EXP ? qrx_make_exp(k.env, a) : qrx_make_sin(k.env, a);
      };
      const qrx_term bound = qrx_make_number(k.env, c.k);
      const int p = qrx_ic3_add_invar_property(k.h, qrx_make_not(k.env, k.leq(bound, f(x))));
      ASSERT_EQ(qrx_ic3_init(k.h, mode), 0);
      const int r = qrx_ic3_prove(k.h, p);
      if (c.iterate && r == -4) {
        EXPECT_NE(std::string(qrx_ic3_last_error_message(k.h)), "");
        continue;
      }
      ASSERT_EQ(r, 1) << qrx_ic3_last_error_message(k.h);
      qrx_term* w = qrx_ic3_witness(k.h);
      ASSERT_NE(w, nullptr) << qrx_ic3_last_error_message(k.h);
      std::vector<std::string> exact;
      const std::vector<long double> xs = trace_values(k.env, w, &exact);
      qrx_free(w);
      ASSERT_FALSE(xs.empty());
      const long double last = xs.back();
      const long double fx = c.iterate ? last : c.fn == EXP ? expl(last) : sinl(last);
      EXPECT_GE(fx, c.fn == SIN ? 0.5L : 10.0L) << "the last state satisfies the property";
      if (c.iterate) continue;
      for (std::size_t i = 0; i < exact.size(); ++i)
        EXPECT_EQ(exact[i], std::to_string(i)) << "step " << i;
      // The solver's own reading: the last state violates the property.
      qrx_config cfg = qrx_create_config();
      qrx_env check = qrx_create_env(cfg);
      qrx_destroy_config(cfg);
      const qrx_term y =
          qrx_make_constant(check, qrx_declare_function(check, "y", qrx_get_rational_type(check)));
      const qrx_term fy = c.fn == EXP ? qrx_make_exp(check, y) : qrx_make_sin(check, y);
      qrx_assert_formula(check,
                         qrx_make_equal(check, y, qrx_make_number(check, exact.back().c_str())));
      qrx_assert_formula(check, qrx_make_leq(check, qrx_make_number(check, c.k), fy));
      EXPECT_EQ(qrx_solve(check), QRX_SAT);
      qrx_destroy_env(check);
    }
}

} // namespace
