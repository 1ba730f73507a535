// The SMT IC3 engine through its C interface: every refusal with its code
// and text, the layouts of what it hands out, a counterexample tampered
// with before the facade's builder sees it, the options, the callbacks and
// the learnt information passed between proofs.
#include "qrx_ic3/capi_handle.h"
#include "qrx/ic3/api/Records.h"
#include "qrx/ic3/api/qrxic3.h"
#include "qrx/ic3/facade/ProverState.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// A solver environment with a handle over it, and the counter x' = x + 1
// from x = 0 over the integers when asked.
struct Handle : qrx_ic3_test::CapiHandle {

  qrx_term var(const char* name, qrx_type t) {
    return qrx_make_constant(env, qrx_declare_function(env, name, t));
  }
  qrx_term num(int n) { return qrx_make_number(env, std::to_string(n).c_str()); }
  // A state variable name with its next name_next; *next receives it.
  qrx_term state(const std::string& name, qrx_type type, qrx_term* next) {
    const qrx_term v = var(name.c_str(), type);
    *next = var((name + "_next").c_str(), type);
    qrx_ic3_add_state_var(h, v, *next);
    return v;
  }
  qrx_term eq(qrx_term a, qrx_term b) { return qrx_make_equal(env, a, b); }
  qrx_term leq(qrx_term a, qrx_term b) { return qrx_make_leq(env, a, b); }
  qrx_term lt(qrx_term a, qrx_term b) { return qrx_make_not(env, leq(b, a)); }
  // x >= 0 is property 0; x < bound is property 1.
  void counter(int bound = 3) {
    x = var("x", qrx_get_integer_type(env));
    xn = var("x_next", qrx_get_integer_type(env));
    qrx_ic3_add_state_var(h, x, xn);
    qrx_ic3_set_init(h, eq(x, num(0)));
    qrx_ic3_set_trans(h, eq(xn, qrx_make_plus(env, x, num(1))));
    qrx_ic3_add_invar_property(h, leq(num(0), x));
    qrx_ic3_add_invar_property(h, lt(x, num(bound)));
  }
  std::string error() const { return qrx_ic3_last_error_message(h); }
  qrx::ic3::ProverState& state() { return *h->engine.get_state(); }

  qrx_term x = nullptr;
  qrx_term xn = nullptr;
};

// The steps of a witness array, each its literals.
std::vector<std::vector<qrx_term>> steps_of(const qrx_term* w) {
  std::vector<std::vector<qrx_term>> out;
  do {
    out.emplace_back();
    for (; *w != nullptr; ++w)
      out.back().push_back(*w);
    ++w;
  } while (*w != nullptr);
  return out;
}

TEST(QrxIc3Api, RefusesWithTheCodeAndTextOfEachFailure) {
  struct Case {
    const char* name;
    std::function<int(Handle&)> call;
    int code;
    const char* message; // a prefix of the text; null: not looked at
  };
  const std::vector<Case> cases = {
      {"state var without a variable",
       [](Handle& t) { return qrx_ic3_add_state_var(t.h, nullptr, t.xn); }, -1,
       "Invalid state var arguments"},
      {"index equal to the number of properties",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_prove(t.h, 2);
       },
       -2, "invalid property index"},
      {"negative index",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_prove(t.h, -1);
       },
       -2, "invalid property index"},
      {"prove before init", [](Handle& t) { return qrx_ic3_prove(t.h, 0); }, -3,
       "solver not initialized"},
      {"mode 7", [](Handle& t) { return qrx_ic3_init(t.h, 7); }, -1, "unknown operating mode"},
      {"prove after mode 7",
       [](Handle& t) {
         qrx_ic3_init(t.h, 7);
         return qrx_ic3_prove(t.h, 0);
       },
       -3, "solver not initialized"},
      {"predicate: a negation",
       [](Handle& t) {
         qrx_term b = t.var("b", qrx_get_bool_type(t.env));
         return qrx_ic3_add_predicate(t.h, qrx_make_not(t.env, b));
       },
       -1, "invalid predicate formula"},
      {"predicate: a conjunction",
       [](Handle& t) {
         qrx_term b = t.var("b", qrx_get_bool_type(t.env));
         return qrx_ic3_add_predicate(t.h, qrx_make_and(t.env, b, t.leq(t.x, t.num(2))));
       },
       -1, "invalid predicate formula"},
      {"predicate: an equality",
       [](Handle& t) {
         const int r = qrx_ic3_add_predicate(t.h, t.eq(t.x, t.num(2)));
         return r == 0 ? qrx_ic3_num_predicates(t.h) : -9;
       },
       1, nullptr},
      {"property kind 0",
       [](Handle& t) { return qrx_ic3_add_property(t.h, t.leq(t.x, t.num(1)), 0); }, -1,
       "invalid property kind"},
      {"property kind 0 without a formula",
       [](Handle& t) { return qrx_ic3_add_property(t.h, nullptr, 0); }, -1,
       "invalid property kind"},
      {"property kind 3 is an invariant",
       [](Handle& t) {
         return qrx_ic3_get_property_kind(t.h, qrx_ic3_add_property(t.h, t.leq(t.x, t.num(1)), 3));
       },
       1, nullptr},
      {"property kind 2 is liveness",
       [](Handle& t) {
         return qrx_ic3_get_property_kind(t.h, qrx_ic3_add_property(t.h, t.leq(t.x, t.num(1)), 2));
       },
       2, nullptr},
      {"kind of a bad index", [](Handle& t) { return qrx_ic3_get_property_kind(t.h, 2); }, 0,
       "invalid index for property"},
      {"learnt information after init",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_set_learnt_info(t.h, nullptr);
       },
       1, "invalid state"},
      {"loopback of a counterexample without a loop",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         if (qrx_ic3_prove(t.h, 1) != 1) return -9;
         qrx_free(qrx_ic3_witness(t.h));
         return qrx_ic3_witness_loopback(t.h);
       },
       -1, "invalid loopback"},
      {"witness before any proof",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_witness(t.h) == nullptr ? -1 : 0;
       },
       -1, "prover status is undef"},
      {"stats before any proof", [](Handle& t) { return qrx_ic3_stats(t.h) == nullptr ? -1 : 0; },
       -1, "undefined prover status"},
      {"init constraint before init",
       [](Handle& t) { return qrx_ic3_add_init_constraint(t.h, t.eq(t.x, t.num(0))); }, -1,
       "state not initialized"},
      {"null init constraint",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_add_init_constraint(t.h, nullptr);
       },
       -1, "Invalid init formula"},
      {"null trans constraint",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_add_trans_constraint(t.h, nullptr);
       },
       -1, "Invalid trans formula"},
      {"null step constraint",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_add_step_constraint(t.h, nullptr, 1);
       },
       -1, "invalid step constraint"},
      {"state var count before init", [](Handle& t) { return qrx_ic3_num_state_vars(t.h); }, -1,
       "prover not initialized"},
      {"option name without a dot",
       [](Handle& t) { return qrx_ic3_setopt(t.h, "max_frames", "3"); }, -1,
       "unknown options section "},
      {"unknown option section", [](Handle& t) { return qrx_ic3_setopt(t.h, "nosuch.x", "3"); }, -1,
       "unknown options section nosuch"},
      {"a term of another environment",
       [](Handle& t) {
         Handle other;
         return qrx_ic3_set_init(t.h, other.var("y", qrx_get_bool_type(other.env)));
       },
       -1, "term of another environment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle t;
    t.counter();
    EXPECT_EQ(c.call(t), c.code);
    if (c.message != nullptr) {
      EXPECT_EQ(t.error().rfind(c.message, 0), 0u) << t.error();
    }
  }
}

// Ill-sorted terms and steps out of range are refused at the call that
// gives them, with a text naming the call and the argument, and leave the
// system as it was: the counter still proves its first property.
TEST(QrxIc3Api, IllSortedInputIsRefusedAtTheCall) {
  struct Case {
    const char* name;
    std::function<int(Handle&)> call;
    const char* message;
  };
  const auto x1 = [](Handle& t) { return qrx_make_plus(t.env, t.x, t.num(1)); };
  const std::vector<Case> cases = {
      {"integer init", [](Handle& t) { return qrx_ic3_set_init(t.h, t.x); },
       "qrx_ic3_set_init: init must be Boolean"},
      {"integer trans", [&](Handle& t) { return qrx_ic3_set_trans(t.h, x1(t)); },
       "qrx_ic3_set_trans: trans must be Boolean"},
      {"integer invariant", [](Handle& t) { return qrx_ic3_add_invar_property(t.h, t.x); },
       "qrx_ic3_add_invar_property: a property must be Boolean"},
      {"integer liveness property", [](Handle& t) { return qrx_ic3_add_property(t.h, t.x, 2); },
       "qrx_ic3_add_property: a property must be Boolean"},
      {"numeral as state variable",
       [](Handle& t) { return qrx_ic3_add_state_var(t.h, t.num(1), t.xn); },
       "qrx_ic3_add_state_var: a state variable must be an uninterpreted constant of its next's "
       "sort"},
      {"sum as next", [&](Handle& t) { return qrx_ic3_add_state_var(t.h, t.x, x1(t)); },
       "qrx_ic3_add_state_var: a state variable must be an uninterpreted constant of its next's "
       "sort"},
      {"integer variable, Boolean next",
       [](Handle& t) { return qrx_ic3_add_state_var(t.h, t.x, qrx_make_true(t.env)); },
       "qrx_ic3_add_state_var: a state variable must be an uninterpreted constant of its next's "
       "sort"},
      {"integer variable, Boolean variable as next",
       [](Handle& t) {
         return qrx_ic3_add_state_var(t.h, t.x, t.var("bn", qrx_get_bool_type(t.env)));
       },
       "qrx_ic3_add_state_var: a state variable must be an uninterpreted constant of its next's "
       "sort"},
      {"sum as parameter", [&](Handle& t) { return qrx_ic3_add_param(t.h, x1(t)); },
       "qrx_ic3_add_param: a parameter must be an uninterpreted constant"},
      {"integer init constraint",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_add_init_constraint(t.h, t.x);
       },
       "qrx_ic3_add_init_constraint: a constraint must be Boolean"},
      {"integer trans constraint",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_add_trans_constraint(t.h, t.x);
       },
       "qrx_ic3_add_trans_constraint: a constraint must be Boolean"},
      {"integer step constraint",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_add_step_constraint(t.h, t.x, 1);
       },
       "qrx_ic3_add_step_constraint: a constraint must be Boolean"},
      {"step -1",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_add_step_constraint(t.h, t.leq(t.x, t.num(5)), -1);
       },
       "qrx_ic3_add_step_constraint: step must be between 0 and 2147483646, not -1"},
      {"step INT_MAX",
       [](Handle& t) {
         qrx_ic3_init(t.h, 0);
         return qrx_ic3_add_step_constraint(t.h, t.leq(t.x, t.num(5)), 2147483647);
       },
       "qrx_ic3_add_step_constraint: step must be between 0 and 2147483646, not 2147483647"},
      {"bmc.max_k past the range",
       [](Handle& t) { return qrx_ic3_setopt(t.h, "bmc.max_k", "4294967295"); },
       "bad value for option: bmc.max_k, value: 4294967295 (an integer from 0 to 2147483647)"},
      {"kind.max_k past the range",
       [](Handle& t) { return qrx_ic3_setopt(t.h, "kind.max_k", "4294967295"); },
       "bad value for option: kind.max_k, value: 4294967295 (an integer from 0 to 2147483647)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle t;
    t.counter();
    EXPECT_EQ(c.call(t), -1);
    EXPECT_EQ(t.error(), c.message);
    if (qrx_ic3_num_state_vars(t.h) < 0) {
      ASSERT_EQ(qrx_ic3_init(t.h, 0), 0);
    }
    EXPECT_EQ(qrx_ic3_prove(t.h, 0), 0) << qrx_ic3_last_error_message(t.h);
  }
  // the edges of the range are taken
  Handle t;
  t.counter();
  ASSERT_EQ(qrx_ic3_init(t.h, 0), 0);
  EXPECT_EQ(qrx_ic3_add_step_constraint(t.h, t.leq(t.x, t.num(5)), 0), 0) << t.error();
  EXPECT_EQ(qrx_ic3_add_step_constraint(t.h, t.leq(t.x, t.num(5)), 2147483646), 0) << t.error();
  EXPECT_EQ(qrx_ic3_setopt(t.h, "bmc.max_k", "2147483647"), 0) << t.error();
}

TEST(QrxIc3Api, AProverWithoutAnAnswerLeavesStatsButNoWitness) {
  Handle t;
  t.counter(100);
  ASSERT_EQ(qrx_ic3_setopt(t.h, "ic3core.max_frames", "3"), 0);
  ASSERT_EQ(qrx_ic3_init(t.h, 0), 0);
  EXPECT_EQ(t.state().options.ic3core.max_frames, 3);
  EXPECT_EQ(qrx_ic3_no_answer_reason(t.h), -1); // before any proof
  EXPECT_EQ(qrx_ic3_prove(t.h, 1), -4);
  // The frame bound is no reason of the prover's own.
  EXPECT_EQ(t.error(), "selected algorithm returned unknown");
  EXPECT_EQ(qrx_ic3_no_answer_reason(t.h), QRX_IC3_SEARCH_STOPPED);
  char** stats = qrx_ic3_stats(t.h);
  ASSERT_NE(stats, nullptr);
  for (char** s = stats; *s != nullptr; s += 2) {
    qrx_free(s[0]);
    qrx_free(s[1]);
  }
  qrx_free(stats);
  EXPECT_EQ(qrx_ic3_witness(t.h), nullptr);
  EXPECT_EQ(t.error(), "prover status is undef");
}

TEST(QrxIc3Api, LaysOutWitnessesStatisticsAndDivergingVariables) {
  Handle t;
  // x' = u with u in [1, 5] an input; x <= 0 fails in the second step,
  // whose input goes from the last step.
  t.x = t.var("x", qrx_get_integer_type(t.env));
  t.xn = t.var("x_next", qrx_get_integer_type(t.env));
  qrx_term u = t.var("u", qrx_get_integer_type(t.env));
  qrx_ic3_add_state_var(t.h, t.x, t.xn);
  qrx_ic3_set_init(t.h, t.eq(t.x, t.num(0)));
  qrx_ic3_set_trans(t.h, qrx_make_and(t.env, t.eq(t.xn, u),
                                      qrx_make_and(t.env, t.leq(t.num(1), u), t.leq(u, t.num(5)))));
  qrx_ic3_add_invar_property(t.h, t.leq(t.x, t.num(0)));
  ASSERT_EQ(qrx_ic3_init(t.h, 4), 0);
  ASSERT_EQ(qrx_ic3_prove(t.h, 0), 1);
  qrx_term* w = qrx_ic3_witness(t.h);
  ASSERT_NE(w, nullptr) << t.error();
  const auto steps = steps_of(w);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].size(), 2u);
  EXPECT_EQ(steps[1].size(), 1u);
  // literal, literal, NULL, literal, NULL, NULL
  EXPECT_TRUE(w[0] && w[1] && !w[2] && w[3] && !w[4] && !w[5]);
  qrx_free(w);

  char** stats = qrx_ic3_stats(t.h);
  ASSERT_NE(stats, nullptr);
  std::vector<std::string> texts;
  for (char** s = stats; *s != nullptr; ++s) {
    texts.push_back(*s);
    qrx_free(*s);
  }
  qrx_free(stats);
  // Three pairs of BMC, then the time and the memory: 11 pointers.
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[6], "total_time");
  EXPECT_TRUE(std::regex_match(texts[7], std::regex("[0-9]+\\.[0-9]{3}"))) << texts[7];
  EXPECT_EQ(texts[8], "mem_used_mb");
  EXPECT_TRUE(std::regex_match(texts[9], std::regex("[0-9]+"))) << texts[9];

  qrx_term* vars = qrx_ic3_witness_diverging_vars(t.h);
  ASSERT_NE(vars, nullptr);
  EXPECT_EQ(vars[0], nullptr);
  qrx_free(vars);
}

// Moves x of the last step of every counterexample by 100 (while on).
struct Tamper : qrx::ic3::PropertyWitnessBuilder {
  bool build(qrx::ic3::ModelManager* model, qrx::ic3::Property* prop, qrx::ic3::Witness& w,
             int&) override {
    if (!on || w.empty() || prop->prop_status != qrx::ic3::Verdict::VIOLATED) return false;
    qrx::TermManager& tm = *model->get_term_manager();
    w.back() = {qrx::TheoryLit(tm.make_equal(x, tm.make_number(100)), false)};
    return true;
  }
  const qrx::Term_* x = nullptr;
  bool on = true;
};

TEST(QrxIc3Api, ATamperedCounterexampleIsRefusedUntilTheNextProof) {
  Handle t;
  t.counter();
  ASSERT_EQ(qrx_ic3_init(t.h, 0), 0);
  Tamper* tamper = new Tamper;
  tamper->x = reinterpret_cast<const qrx::Term_*>(t.x);
  t.state().model.add_witness_builder(tamper, true);
  // The answer is checked through the builders before it is given: a
  // counterexample they refuse leaves no answer.
  ASSERT_EQ(qrx_ic3_prove(t.h, 1), -4);
  EXPECT_EQ(t.error(), "invalid witness: the prover's answer is unknown");
  EXPECT_EQ(qrx_ic3_no_answer_reason(t.h), QRX_IC3_PROVER_REASON);
  EXPECT_EQ(qrx_ic3_witness(t.h), nullptr);
  EXPECT_EQ(t.error(), "prover status is undef");
  tamper->on = false;
  EXPECT_EQ(qrx_ic3_witness(t.h), nullptr);
  ASSERT_EQ(qrx_ic3_prove(t.h, 1), 1);
  EXPECT_EQ(qrx_ic3_no_answer_reason(t.h), -1); // an answer has no such reason
  qrx_term* w = qrx_ic3_witness(t.h);
  ASSERT_NE(w, nullptr) << t.error();
  EXPECT_EQ(steps_of(w).size(), 4u);
  qrx_free(w);
}

TEST(QrxIc3Api, VerbosityLevelsMapToTheLogger) {
  Handle t;
  const int levels[][2] = {{0, 0}, {1, 3}, {2, 4}, {9, 5}, {-1, 5}};
  for (const auto& l : levels) {
    ASSERT_EQ(qrx_ic3_set_verbosity(t.h, l[0]), 0);
    EXPECT_EQ(t.state().logger.verbosity, l[1]) << l[0];
  }
  // The rest of a name after its first dot is the option's name.
  EXPECT_EQ(qrx_ic3_setopt(t.h, "quorix.preprocessor.toplevel_propagation", "false"), 0)
      << t.error();
}

void record_bound(int bound, void* user) {
  static_cast<std::vector<int>*>(user)->push_back(bound);
}

TEST(QrxIc3Api, TheSearchBoundCallbackSeesIncreasingBounds) {
  Handle t;
  t.counter(6);
  std::vector<int> bounds;
  ASSERT_EQ(qrx_ic3_set_search_bound_callback(t.h, record_bound, &bounds), 0);
  ASSERT_EQ(qrx_ic3_init(t.h, 0), 0);
  ASSERT_EQ(qrx_ic3_prove(t.h, 1), 1);
  ASSERT_FALSE(bounds.empty());
  for (std::size_t i = 1; i < bounds.size(); ++i)
    EXPECT_LT(bounds[i - 1], bounds[i]);
}

TEST(QrxIc3Api, ReplacedCallbacksNeverReachAKeptBmcProver) {
  Handle t;
  t.counter(4);
  // The counter may also stay: a step constraint then pushes the
  // counterexample one step deeper, and the kept prover searches on.
  qrx_ic3_set_trans(
      t.h, qrx_make_or(t.env, t.eq(t.xn, qrx_make_plus(t.env, t.x, t.num(1))), t.eq(t.xn, t.x)));
  ASSERT_EQ(qrx_ic3_setopt(t.h, "bmc.incremental", "true"), 0);
  ASSERT_EQ(qrx_ic3_init(t.h, 4), 0);
  std::vector<int> first, second;
  ASSERT_EQ(qrx_ic3_set_search_bound_callback(t.h, record_bound, &first), 0);
  ASSERT_EQ(qrx_ic3_prove(t.h, 1), 1);
  const std::size_t seen = first.size();
  EXPECT_GT(seen, 0u);
  ASSERT_EQ(qrx_ic3_set_search_bound_callback(t.h, record_bound, &second), 0);
  ASSERT_EQ(qrx_ic3_add_step_constraint(t.h, t.leq(t.x, t.num(3)), 4), 0);
  ASSERT_EQ(qrx_ic3_prove(t.h, 1), 1) << t.error();
  EXPECT_EQ(first.size(), seen);
  EXPECT_FALSE(second.empty());
  ASSERT_EQ(qrx_ic3_set_search_bound_callback(t.h, nullptr, nullptr), 0);
  const std::size_t later = second.size();
  ASSERT_EQ(qrx_ic3_add_step_constraint(t.h, t.leq(t.x, t.num(3)), 5), 0);
  ASSERT_EQ(qrx_ic3_prove(t.h, 1), 1);
  EXPECT_EQ(second.size(), later);
}

TEST(QrxIc3Api, LearntInformationPassesBetweenProofsAndHandles) {
  Handle t;
  t.counter();
  ASSERT_EQ(qrx_ic3_init(t.h, 0), 0);
  ASSERT_EQ(qrx_ic3_prove(t.h, 0), 0);
  ASSERT_EQ(qrx_ic3_prove(t.h, 0), 0);
  void* info = qrx_ic3_get_learnt_info(t.h);
  ASSERT_NE(info, nullptr);

  Handle other;
  other.counter();
  EXPECT_EQ(qrx_ic3_set_learnt_info(other.h, info), 0);
  EXPECT_EQ(qrx_ic3_set_learnt_info(other.h, info), 0); // the copy before is replaced
  qrx_ic3_destroy_learnt_info(info);
  ASSERT_EQ(qrx_ic3_init(other.h, 0), 0);
  EXPECT_EQ(qrx_ic3_prove(other.h, 0), 0);
  EXPECT_EQ(qrx_ic3_prove(other.h, 1), 1);
}

int refuse_region(qrx_term region, void* user) {
  EXPECT_NE(region, nullptr);
  ++*static_cast<int*>(user);
  return 0;
}

TEST(QrxIc3Api, ARegionCallbackAnsweringZeroInterruptsASynthesis) {
  Handle t;
  // x' = x + p from x = 0 with the parameter p; x <= 5 holds for p <= 0.
  const qrx_type real = qrx_get_rational_type(t.env);
  t.x = t.var("x", real);
  t.xn = t.var("x_next", real);
  qrx_term p = t.var("p", real);
  qrx_term pn = t.var("p_next", real);
  qrx_ic3_add_state_var(t.h, t.x, t.xn);
  qrx_ic3_add_state_var(t.h, p, pn);
  qrx_ic3_add_param(t.h, p);
  qrx_ic3_set_init(t.h, t.eq(t.x, t.num(0)));
  qrx_ic3_set_trans(t.h,
                    qrx_make_and(t.env, t.eq(t.xn, qrx_make_plus(t.env, t.x, p)), t.eq(pn, p)));
  qrx_ic3_add_invar_property(t.h, t.leq(t.x, t.num(5)));
  int calls = 0;
  ASSERT_EQ(qrx_ic3_set_param_region_callbacks(t.h, refuse_region, nullptr, &calls), 0);
  ASSERT_EQ(qrx_ic3_init(t.h, 2), 0);
  // The synthesis ends with the refusal's exception, which has no text.
  EXPECT_EQ(qrx_ic3_prove(t.h, 0), -1);
  EXPECT_EQ(t.error(), "");
  EXPECT_EQ(calls, 1);
}

} // namespace

namespace {

// A termination test that asks to stop from its sixth call on, counting
// its calls.
struct StopAfter {
  int calls = 0;
  int from = 6;
  static int test(void* data) {
    auto* self = static_cast<StopAfter*>(data);
    return ++self->calls >= self->from ? 1 : 0;
  }
};

} // namespace

// The counter x' = x + 1 against x < 150 runs for minutes in every mode;
// a termination test set on the handle's environment, before or after the
// engine is initialised, stops each mode's proof, and the handle then
// proves another property once the test lets it.
TEST(QrxIc3Api, TheEnvironmentsTerminationTestStopsEveryMode) {
  for (int mode : {0, 1, 4, 5, 6}) {
    for (bool before_init : {true, false}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (before_init ? ", set before init" : ""));
      StopAfter stop;
      Handle t;
      t.counter(150);
      if (before_init) qrx_set_termination_test(t.env, StopAfter::test, &stop);
      ASSERT_EQ(qrx_ic3_init(t.h, mode), 0);
      if (!before_init) qrx_set_termination_test(t.env, StopAfter::test, &stop);
      EXPECT_EQ(qrx_ic3_prove(t.h, 1), -1);
      EXPECT_EQ(t.error(), "user-requested termination");
      EXPECT_GE(stop.calls, stop.from);
      // Without the test the engine answers again: x >= 0 holds (BMC
      // proves nothing, so it is left out).
      qrx_set_termination_test(t.env, nullptr, nullptr);
      if (mode != 4) {
        EXPECT_EQ(qrx_ic3_prove(t.h, 0), 0);
      }
    }
  }
}

// A non-linear system whose bad states are irrational (x * x = 2): the
// solver's linearisation ends at its refinement limit, and BMC and
// k-induction answer unknown (-4) with the solver's reason, not an error.
TEST(QrxIc3Api, NonLinearRefinementLimitIsUnknownInBmcAndKInduction) {
  for (int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    Handle t;
    const qrx_type real = qrx_get_rational_type(t.env);
    qrx_term x = t.var("x", real);
    qrx_term xn = t.var("x_next", real);
    qrx_ic3_add_state_var(t.h, x, xn);
    qrx_ic3_set_init(t.h, t.leq(t.num(0), x));
    qrx_ic3_set_trans(t.h, t.eq(xn, x));
    qrx_ic3_add_invar_property(t.h,
                               qrx_make_not(t.env, t.eq(qrx_make_times(t.env, x, x), t.num(2))));
    ASSERT_EQ(qrx_ic3_setopt(t.h, "bmc.max_k", "3"), 0) << t.error();
    ASSERT_EQ(qrx_ic3_setopt(t.h, "kind.max_k", "3"), 0) << t.error();
    ASSERT_EQ(qrx_ic3_init(t.h, mode), 0) << t.error();
    EXPECT_EQ(qrx_ic3_prove(t.h, 0), -4) << t.error();
    EXPECT_EQ(t.error().rfind("unknown", 0), 0u) << t.error();
  }
}

// The queries the search with implicit abstraction spends at one frame are
// bounded (ic3ipa.max_frame_queries, 0: no bound): x < 20 of the counter,
// refuted at depth 20, is unknown with the bound's name at one query per
// frame and refuted without a bound or at the default; IC3 on the concrete
// model has no such bound.
TEST(QrxIc3Api, QueriesOfOneFrameOfImplicitAbstractionAreBounded) {
  const struct {
    int mode;
    const char* bound; // null: the default
    int answer;
  } rows[] = {
      {QRX_IC3_MODE_IC3_IA, "1", QRX_IC3_NO_ANSWER},
      {QRX_IC3_MODE_IC3_IA, "0", QRX_IC3_VIOLATED},
      {QRX_IC3_MODE_IC3_IA, nullptr, QRX_IC3_VIOLATED},
      {QRX_IC3_MODE_IC3, "1", QRX_IC3_VIOLATED},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.mode) + " " + (row.bound != nullptr ? row.bound : "default"));
    Handle t;
    t.counter(20);
    if (row.bound != nullptr) {
      ASSERT_EQ(qrx_ic3_setopt(t.h, "ic3ipa.max_frame_queries", row.bound), 0) << t.error();
    }
    ASSERT_EQ(qrx_ic3_init(t.h, row.mode), 0) << t.error();
    ASSERT_EQ(qrx_ic3_prove(t.h, 1), row.answer) << t.error();
    if (row.answer != QRX_IC3_NO_ANSWER) continue;
    EXPECT_EQ(qrx_ic3_no_answer_reason(t.h), QRX_IC3_PROVER_REASON);
    EXPECT_NE(t.error().find("reached ic3ipa.max_frame_queries solver queries"), std::string::npos)
        << t.error();
  }
}

// Solvers whose queries stay undecided (switched off through the solver
// options): no mode takes an undecided query as unsatisfiable, so none
// proves x >= 0 or refutes x < 3; each answers unknown (-4) with the
// reason, and proves again once the solvers answer.
TEST(QrxIc3Api, UndecidedSolverQueriesAreUnknownInEveryMode) {
  for (int mode : {0, 1, 4, 5, 6}) {
    SCOPED_TRACE(mode);
    Handle t;
    t.counter();
    ASSERT_EQ(qrx_ic3_setopt(t.h, "quorix.debug.solver_enabled", "false"), 0) << t.error();
    ASSERT_EQ(qrx_ic3_init(t.h, mode), 0) << t.error();
    for (int p : {0, 1}) {
      EXPECT_EQ(qrx_ic3_prove(t.h, p), -4) << p << ": " << t.error();
      EXPECT_NE(t.error(), "") << p;
    }
  }
}

namespace {

// A system whose proof goes through one of the engine's own solver queries
// outside the IC3 solver, with the solver section those queries read.
struct UndecidedRow {
  const char* name;
  std::function<void(Handle&)> build; // the system
  int prop;
  int answer; // the verdict when the solvers answer
  int mode;
  std::vector<std::pair<const char*, const char*>> options;   // always set
  std::vector<std::pair<const char*, const char*>> undecided; // what leaves the query undecided
  const char* reason;                                         // a part of the unknown's text
};

// x >= 0 anywhere at first, then counting down to 0 and staying there:
// "eventually always x <= 0" holds, by the rank x only.
void countdown(Handle& t) {
  t.x = t.state("x", qrx_get_integer_type(t.env), &t.xn);
  qrx_ic3_set_init(t.h, t.leq(t.num(0), t.x));
  const qrx_term down =
      qrx_make_and(t.env, t.lt(t.num(0), t.x),
                   t.eq(t.xn, qrx_make_plus(t.env, t.x, qrx_make_number(t.env, "-1"))));
  const qrx_term stay = qrx_make_and(t.env, t.leq(t.x, t.num(0)), t.eq(t.xn, t.x));
  qrx_ic3_set_trans(t.h, qrx_make_or(t.env, down, stay));
  qrx_ic3_add_property(t.h, t.leq(t.x, t.num(0)), QRX_IC3_LIVENESS);
}

// 100 <= 7x + 11y <= 101, 3x - 4y <= 5, x and y in [0, 40] at first and for
// ever: the only integer point is x = 5, y = 6, away from the vertices of
// the relaxation, so that the property x = 5 needs branch and bound.
void slab(Handle& t) {
  const qrx_type int_type = qrx_get_integer_type(t.env);
  t.x = t.state("x", int_type, &t.xn);
  qrx_term yn = nullptr;
  const qrx_term y = t.state("y", int_type, &yn);
  const auto times = [&](int c, qrx_term v) { return qrx_make_times(t.env, t.num(c), v); };
  const qrx_term s = qrx_make_plus(t.env, times(7, t.x), times(11, y));
  qrx_term init = qrx_make_and(t.env, t.leq(t.num(100), s), t.leq(s, t.num(101)));
  init = qrx_make_and(
      t.env, init,
      t.leq(qrx_make_plus(t.env, times(3, t.x), qrx_make_times(t.env, t.num(-4), y)), t.num(5)));
  for (qrx_term v : {t.x, y})
    init = qrx_make_and(t.env, init, qrx_make_and(t.env, t.leq(t.num(0), v), t.leq(v, t.num(40))));
  qrx_ic3_set_init(t.h, init);
  qrx_ic3_set_trans(t.h, qrx_make_and(t.env, t.eq(t.xn, t.x), t.eq(yn, y)));
  qrx_ic3_add_invar_property(t.h, t.eq(t.x, t.num(5)));
}

} // namespace

// Queries of the engine's own solvers left undecided (the preimage query
// of the liveness proof and the abstraction refinement's query, with their
// solver sections switched off; the IC3 solver's integer search at its
// branch bound): each proof ends unknown (-4) with the query or the reason,
// told once, and answers with the solvers answering. The IC3 solver's
// section is set after the others, which reach it too.
TEST(QrxIc3Api, UndecidedQueriesOfTheEnginesOwnSolversAreUnknown) {
  const std::vector<UndecidedRow> rows = {
      {"preimage query of the liveness proof",
       countdown,
       0,
       QRX_IC3_HOLDS,
       0,
       {{"live.mode", "1"}},
       {{"quorix-solver.debug.solver_enabled", "false"},
        {"quorix-ic3solver.debug.solver_enabled", "true"}},
       "unknown: the solver left the preimage query undecided"},
      {"abstraction refinement query",
       [](Handle& t) { t.counter(); },
       1,
       QRX_IC3_VIOLATED,
       1,
       {},
       {{"quorix-itp.debug.solver_enabled", "false"},
        {"quorix-ic3solver.debug.solver_enabled", "true"}},
       "the query of the abstraction refinement undecided"},
      {"integer search of the IC3 solver",
       slab,
       0,
       QRX_IC3_HOLDS,
       0,
       {},
       {{"quorix-ic3solver.theory.la.laz_branch_and_bound_limit", "1"}},
       "unknown: the solver left a query undecided (integer branch and bound limit reached)"},
  };
  for (const UndecidedRow& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool undecided : {false, true}) {
      Handle t;
      row.build(t);
      for (const auto& [name, value] : row.options)
        ASSERT_EQ(qrx_ic3_setopt(t.h, name, value), 0) << t.error();
      if (undecided) {
        for (const auto& [name, value] : row.undecided)
          ASSERT_EQ(qrx_ic3_setopt(t.h, name, value), 0) << t.error();
      }
      ASSERT_EQ(qrx_ic3_init(t.h, row.mode), 0) << t.error();
      const int r = qrx_ic3_prove(t.h, row.prop);
      if (!undecided) {
        EXPECT_EQ(r, row.answer) << t.error();
        continue;
      }
      EXPECT_EQ(r, QRX_IC3_NO_ANSWER) << t.error();
      EXPECT_NE(t.error().find(row.reason), std::string::npos) << t.error();
    }
  }
}

TEST(QrxIc3Api, LivenessWithoutInterpolantsGetsTheFrameQueryBound) {
  // Liveness to safety on IC3 without abstraction: with its interpolating
  // solver left undecided the generaliser blocks the countdown's states one
  // at a time and never leaves its frame; the per-frame query bound ends it.
  for (bool undecided : {false, true}) {
    SCOPED_TRACE(undecided);
    Handle t;
    countdown(t);
    ASSERT_EQ(qrx_ic3_setopt(t.h, "live.mode", "1"), 0) << t.error();
    ASSERT_EQ(qrx_ic3_setopt(t.h, "ic3ipa.max_frame_queries", "300"), 0) << t.error();
    if (undecided) {
      ASSERT_EQ(qrx_ic3_setopt(t.h, "quorix-itp.debug.solver_enabled", "false"), 0) << t.error();
      ASSERT_EQ(qrx_ic3_setopt(t.h, "quorix-ic3solver.debug.solver_enabled", "true"), 0)
          << t.error();
    }
    ASSERT_EQ(qrx_ic3_init(t.h, 0), 0) << t.error();
    const int r = qrx_ic3_prove(t.h, 0);
    if (!undecided) {
      EXPECT_EQ(r, QRX_IC3_HOLDS) << t.error();
      continue;
    }
    EXPECT_EQ(r, QRX_IC3_NO_ANSWER) << t.error();
    EXPECT_NE(t.error().find("reached ic3ipa.max_frame_queries solver queries (the interpolating "
                             "solver left a generalisation query undecided)"),
              std::string::npos)
        << t.error();
  }
}
