// SMT IC3 on liveness properties ("eventually always p"): k-liveness with
// the counter and with stage variables on bounded-integer systems, against
// an explicit-state lasso search, and on families whose verdicts are known
// by construction; k-zeno on timed systems with the increments and
// frequencies of n; the time-bound check on traces that lack some of its
// data and the raise of n it drives. z3 replays every lasso the inner
// bounded checker confirms.
#include "qrx/ic3/smt/IC3Smt.h"

#include "qrx_ic3/smt/live_families.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::TheoryLit;
using qrx::ic3::IC3Smt;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::LinSystem;
using qrx_ic3_test::LiveSys;
using qrx_ic3_test::Term_;
using qrx_ic3_test::Timed;
using Cube = std::vector<TheoryLit>;

class IC3SmtLive : public testing::TestWithParam<std::size_t> {};

TEST_P(IC3SmtLive, AgreesWithTheExplicitLassoSearchAndTheFamiliesAndZ3ReplaysTheLassos) {
  const qrx_ic3_test::LiveConfig& c = qrx_ic3_test::live_configs()[GetParam()];
  qrx_ic3_test::check_config<IC3Smt>(c, 103, 24, 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, IC3SmtLive,
                         testing::Range<std::size_t>(0, qrx_ic3_test::live_configs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return qrx_ic3_test::test_name(
                               qrx_ic3_test::live_configs()[info.param].name);
                         });

// A second proof of the same liveness property reads the k-liveness data
// the first one set up.
TEST(IC3SmtLiveReuse, SecondProofOfTheSamePropertyReusesItsKLivenessData) {
  LiveSys s;
  qrx_ic3_test::live_families()[1].build(s);
  OptionsManager opts;
  qrx::Logger logger;
  IC3Smt prover(&logger, &s.model, &opts);
  EXPECT_EQ(prover.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_EQ(prover.prove(0), qrx::ic3::Verdict::HOLDS);
}

// live.mode 0 checks p as an invariant whose failure is a failed
// refinement.
TEST(IC3SmtLiveErrors, InvariantFailureEndsInARefinementFailure) {
  LiveSys s;
  qrx_ic3_test::live_families()[0].build(s);
  OptionsManager opts;
  opts.live.mode = 0;
  qrx::Logger logger;
  IC3Smt prover(&logger, &s.model, &opts);
  try {
    prover.prove(0);
    ADD_FAILURE() << "no error";
  } catch (const qrx::ic3::Prover::error& e) {
    EXPECT_EQ(e.get_code(), -5);
    EXPECT_EQ(e.get_message(), "live refinement failure");
  }
}

// Under liveness to safety an interpolant that holds initial states is
// joined with a separation from them only when the joined cube is blocked a
// frame further up too: over the families the verdicts stay those known by
// construction, some joins are made (the unbounded counter needs them) and
// some are left out.
TEST(IC3SmtLiveInitSeparation, JoinsKeptOnlyWhenBlockedAFrameUpAndVerdictsStay) {
  std::uint64_t joins = 0, left_out = 0;
  for (const qrx_ic3_test::LiveFamily& f : qrx_ic3_test::live_families()) {
    SCOPED_TRACE(f.name);
    LiveSys s;
    f.build(s);
    OptionsManager opts;
    opts.live.mode = 1;
    qrx::Logger logger;
    IC3Smt prover(&logger, &s.model, &opts);
    EXPECT_EQ(qrx_ic3_test::prove_or_error(prover), f.violated ? 1 : 0);
    EXPECT_TRUE(prover.cube_generalizer.join_needs_push);
    joins += prover.cube_generalizer.num_init_joins;
    left_out += prover.cube_generalizer.num_unpushed_joins;
  }
  EXPECT_GT(joins, 0U);
  EXPECT_GT(left_out, 0U);
}

struct KZeno {
  int increment;
  int frequency;
};

const std::vector<KZeno>& kzeno_runs() {
  static const std::vector<KZeno> all = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 0}, {2, 0}, {2, 1}};
  return all;
}

class IC3SmtLiveKZeno : public testing::TestWithParam<std::size_t> {};

TEST_P(IC3SmtLiveKZeno, TimedVerdictsAndTheIncrementsOfN) {
  const KZeno& r = kzeno_runs()[GetParam()];
  for (const Timed& v : qrx_ic3_test::timed())
    for (bool counter : {true, false}) {
      SCOPED_TRACE(std::string(v.name) + ", increment " + std::to_string(r.increment) +
                   ", frequency " + std::to_string(r.frequency) +
                   (counter ? ", counter" : ", stage variables"));
      LiveSys s;
      qrx_ic3_test::build_timed(s, v);
      OptionsManager opts;
      opts.live.kzeno_increment = r.increment;
      opts.live.kzeno_increment_frequency = r.frequency;
      opts.live.klive_use_counter = counter;
      opts.live.klive_max_k = 3;
      qrx::Logger logger;
      IC3Smt prover(&logger, &s.model, &opts);
      if (v.violated)
        qrx_ic3_test::expect_max_k_error(prover);
      else
        EXPECT_EQ(qrx_ic3_test::prove_or_error(prover), 0);
      // The first bound sets n to 1; a positive increment adds itself at
      // every due bound after it (every bound at frequency 0, every
      // (f+1)-th at f); a negative frequency never raises n.
      const int k = prover.live_handler.k;
      const QNumber& n = prover.live_handler.kzeno_increment;
      if (r.frequency < 0)
        EXPECT_EQ(n, QNumber(1));
      else if (r.increment > 0)
        EXPECT_EQ(n, QNumber(1 + r.increment * ((k - 1) / (r.frequency + 1))));
      else
        EXPECT_GE(n, QNumber(1));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, IC3SmtLiveKZeno, testing::Range<std::size_t>(0, kzeno_runs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           const KZeno& r = kzeno_runs()[info.param];
                           const auto text = [](int v) {
                             return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v);
                           };
                           return "increment_" + text(r.increment) + "_frequency_" +
                                  text(r.frequency);
                         });

// The time-bound check reads the counterexample the handler builds: this
// one hands out a fixed trace.
struct CannedCex : qrx::ic3::IC3SmtCexHandler {
  CannedCex() : IC3SmtCexHandler(nullptr) {}
  int operator()(std::vector<Cube>* trace) override {
    *trace = canned;
    return -1;
  }
  std::vector<Cube> canned;
};

TEST(IC3SmtLiveHandler, TimeBoundCheckReportsNoViolationWhenDataAreMissing) {
  // bound_numeral: the bound is the numeral 2, else the state variable c
  // (read through the bound variable B, which holds n times it; n is 2).
  struct Case {
    const char* name;
    bool bound_numeral;
    // Per step: the value of the time-set flag (-1 none), of t, of B (a
    // missing value is INT32_MIN).
    std::vector<std::array<int, 3>> steps;
    bool violated;
    int t, b;
  };
  constexpr int none = INT32_MIN;
  const std::vector<Case> cases = {
      {"numeral bound exceeded", true, {{0, 0, none}, {1, 1, none}, {1, 4, none}}, true, 4, 2},
      {"numeral bound kept", true, {{0, 0, none}, {1, 1, none}, {1, 3, none}}, false, 3, 2},
      {"scaled bound exceeded", false, {{0, 0, none}, {1, 1, none}, {1, 6, 4}}, true, 6, 2},
      {"one step", true, {{0, 5, none}}, false, 0, 0},
      {"no reset of the time start", true, {{1, 0, none}, {1, 1, none}, {1, 9, none}}, false, 0, 0},
      {"reset only in the last step", true, {{1, 0, none}, {0, 9, none}}, false, 0, 0},
      {"no time at the start", true, {{0, 0, none}, {1, none, none}, {1, 9, none}}, false, 0, 0},
      {"no time at the end", true, {{0, 0, none}, {1, 1, none}, {1, none, none}}, false, 0, 0},
      {"no bound value", false, {{0, 0, none}, {1, 1, none}, {1, 9, none}}, false, 0, 0},
      {"zero bound", false, {{0, 0, none}, {1, 1, none}, {1, 9, 0}}, false, 0, 0},
      {"negative bound", false, {{0, 0, none}, {1, 1, none}, {1, 9, -2}}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveSys s;
    const Term_* t = s.state("t", s.tm.get_real_type());
    const Term_* bound = s.state("c", s.tm.get_real_type());
    s.ts.set_kzeno_time_var(t);
    s.ts.add_kzeno_bound(0, c.bound_numeral ? s.num(2) : bound);
    s.finish_live(s.eq(t, s.num(0)), s.land(s.eq(s.nx(t), t), s.eq(s.nx(bound), bound)),
                  s.tm.get_true_term());
    s.model.setup_klive(0, true, false);
    const qrx::ic3::ModelManager::KLiveData data = s.model.get_klive_data(0);
    ASSERT_NE(data.bound_var, nullptr);
    CannedCex cex;
    for (const auto& st : c.steps) {
      Cube step;
      if (st[0] >= 0) step.emplace_back(data.reset_condition, st[0] == 0);
      if (st[1] != none) step.emplace_back(s.eq(t, s.num(st[1])), false);
      if (st[2] != none) step.emplace_back(s.eq(data.bound_var, s.num(st[2])), false);
      cex.canned.push_back(step);
    }
    OptionsManager opts;
    qrx_ic3_test::LiveHandlerState hs(&s.model, &opts);
    qrx::ic3::IC3SmtLiveHandler h(nullptr, &cex, nullptr, nullptr);
    h.state = &hs.st;
    h.klive_data = data;
    h.kzeno_increment = 2;
    QNumber tv = 0, bv = 0;
    EXPECT_EQ(h.check_time_bound_violation(tv, bv), c.violated);
    EXPECT_EQ(tv, QNumber(c.t));
    EXPECT_EQ(bv, QNumber(c.b));
  }
}

// After a counterexample whose time t exceeds the bound b, n becomes the
// smallest value with n b above t, but at least m = -live.kzeno_increment;
// without a violation n stays and only k grows.
TEST(IC3SmtLiveHandler, KZenoRaisesNFromTheTimeTheCounterexampleReaches) {
  struct Case {
    int increment; // m is its negation
    int t_end;     // time at the last step; the start step has time 0
    int n;         // expected n afterwards
  };
  // The bound is the numeral 1: the bound variable's value in the trace
  // is not read.
  const std::vector<Case> cases = {
      {-1, 5, 6}, // floor(5 / 1) + 1
      {-1, 4, 5}, // n b must exceed t
      {-8, 5, 8}, // 5 < 1 * 8: n is m
      {0, 7, 8},  // m 0: floor(7 / 1) + 1
      {-1, 1, 1}, // 1 does not exceed the bound: n stays
  };

  for (const Case& c : cases) {
    SCOPED_TRACE("increment " + std::to_string(c.increment) + ", time " + std::to_string(c.t_end));
    LiveSys s;
    qrx_ic3_test::build_timed(s, qrx_ic3_test::timed()[0]);
    OptionsManager opts;
    opts.live.kzeno_increment = c.increment;
    opts.live.kzeno_increment_frequency = 0;
    qrx::Logger logger;
    IC3Smt prover(&logger, &s.model, &opts);
    ASSERT_EQ(prover.prove(0), qrx::ic3::Verdict::HOLDS);
    qrx::ic3::IC3SmtLiveHandler& h = prover.live_handler;
    ASSERT_EQ(h.kzeno_increment, QNumber(1));
    CannedCex cex;
    const Term_* t = s.model.get_kzeno_time_var();
    cex.canned = {
        {TheoryLit(h.klive_data.reset_condition, true), TheoryLit(s.eq(t, s.num(0)), false)},
        {TheoryLit(s.eq(t, s.num(0)), false)},
        {TheoryLit(s.eq(t, s.num(c.t_end)), false),
         TheoryLit(s.eq(h.klive_data.bound_var, s.num(2)), false)}};
    h.cex_handler = &cex;
    const int k = h.k;
    h.increment_kzeno();
    EXPECT_EQ(h.kzeno_increment, QNumber(c.n));
    EXPECT_EQ(h.k, k + 1);
    EXPECT_EQ(h.cex_trace.size(), 3u);
  }
}

} // namespace
