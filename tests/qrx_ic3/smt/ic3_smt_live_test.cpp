// SMT IC3 on liveness properties ("eventually always p"): k-liveness with
// the counter and with stage variables on bounded-integer systems, against
// an explicit-state lasso search, and on families whose verdicts are known
// by construction; k-zeno on timed systems with the increments and
// frequencies of n; the time-bound check on traces that lack some of its
// data and the raise of n it drives. z3 replays every lasso the inner
// bounded checker confirms.
#include "qrx/ic3/smt/IC3Smt.h"

#include "qrx_ic3/lasso_oracle.h"
#include "qrx_ic3/smt/lin_families.h"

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
using qrx_ic3_test::Term_;
using Cube = std::vector<TheoryLit>;

// A linear system with one liveness property; init, trans and the state
// variables are kept as given, before any encoding.
struct LiveSys : LinSystem {
  LiveSys() : LinSystem(false) {}
  void finish_live(const Term_* init, const Term_* trans, const Term_* prop) {
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(prop, Property::LIVENESS);
    model.init(ts);
    own_init = model.get_init();
    own_trans = model.get_trans();
    vars = model.statevars();
    p = prop;
  }
  const Term_* own_init = nullptr;
  const Term_* own_trans = nullptr;
  const Term_* p = nullptr;
  std::vector<const Term_*> vars;
};

// A random finite relation over x in [0, 4) and y in [0, 3), written as
// point constraints, with p the linear predicate x + c y <= d; the explicit
// verdict and the number of reachable states come with it.
struct Finite {
  bool violated = false;
  unsigned reachable = 0;
};

Finite random_finite(LiveSys& s, std::mt19937& rng) {
  const int nx = 4, ny = 3, n = nx * ny;
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const auto at = [&](const Term_* a, const Term_* b, int i) {
    return s.land(s.eq(a, s.num(i / ny)), s.eq(b, s.num(i % ny)));
  };
  std::vector<std::vector<std::uint32_t>> succ(static_cast<std::size_t>(n));
  const Term_* trans = s.tm.get_false_term();
  for (int i = 0; i < n; ++i) {
    const int k = 1 + int(rng() % 2);
    for (int j = 0; j < k; ++j) {
      const int t = int(rng() % std::uint32_t(n));
      succ[std::size_t(i)].push_back(std::uint32_t(t));
      trans = s.lor(trans, s.land(at(x, y, i), at(s.nx(x), s.nx(y), t)));
    }
  }
  const std::vector<std::uint32_t> initial{std::uint32_t(rng() % std::uint32_t(n))};
  const int c = int(rng() % 3) - 1;
  const int d = int(rng() % 5);
  std::vector<char> bad(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    bad[std::size_t(i)] = (i / ny + c * (i % ny) <= d) ? 0 : 1;
  Finite f;
  f.violated = qrx_ic3_test::bad_cycle_reachable(succ, initial, bad, &f.reachable);
  s.finish_live(at(x, y, int(initial[0])), trans, s.leq(s.plus(x, s.times(c, y)), s.num(d)));
  return f;
}

// Known by construction, over unbounded integers.
struct Family {
  const char* name;
  bool violated;
  std::function<void(LiveSys&)> build;
};

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      // x runs 0..3 and wraps: x = 3 recurs.
      {"ring", true,
       [](LiveSys& s) {
         const Term_* x = s.state("x");
         const Term_* t = s.lor(s.land(s.lt(x, s.num(3)), s.eq(s.nx(x), s.plus(x, s.num(1)))),
                                s.land(s.leq(s.num(3), x), s.eq(s.nx(x), s.num(0))));
         s.finish_live(s.eq(x, s.num(0)), t, s.lt(x, s.num(3)));
       }},
      // x climbs to 3 and stays.
      {"line", false,
       [](LiveSys& s) {
         const Term_* x = s.state("x");
         const Term_* t = s.lor(s.land(s.lt(x, s.num(3)), s.eq(s.nx(x), s.plus(x, s.num(1)))),
                                s.land(s.leq(s.num(3), x), s.eq(s.nx(x), x)));
         s.finish_live(s.eq(x, s.num(0)), t, s.leq(s.num(3), x));
       }},
      // x grows for ever, past every bound.
      {"unbounded counter", false,
       [](LiveSys& s) {
         const Term_* x = s.state("x");
         s.finish_live(s.eq(x, s.num(0)), s.eq(s.nx(x), s.plus(x, s.num(1))), s.leq(s.num(4), x));
       }},
      // x may stall for ever below 2.
      {"stalling counter", true,
       [](LiveSys& s) {
         const Term_* x = s.state("x");
         const Term_* u = s.input("u", s.num_type());
         s.finish_live(s.eq(x, s.num(0)),
                       s.land(s.eq(s.nx(x), s.plus(x, u)), s.between(s.num(0), u, s.num(1))),
                       s.leq(s.num(2), x));
       }},
  };
  return all;
}

struct Config {
  const char* name;
  std::function<void(OptionsManager&, unsigned)> set; // with a bound on the failures of p
  bool violated_ends_at_max_k;
};

const std::vector<Config>& configs() {
  static const std::vector<Config> all = {
      {"counter with bmc",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 2;
         o.live.klive_use_bmc = true;
       },
       false},
      {"stage variables with bmc",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 2;
         o.live.klive_use_counter = false;
         o.live.klive_use_bmc = true;
       },
       false},
      {"mode 3 runs as 2",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 3;
         o.live.klive_use_bmc = true;
       },
       false},
      {"counter to max k",
       [](OptionsManager& o, unsigned bound) {
         o.live.mode = 2;
         o.live.klive_max_k = int(bound) + 1;
       },
       true},
      {"stage variables to max k",
       [](OptionsManager& o, unsigned bound) {
         o.live.mode = 2;
         o.live.klive_use_counter = false;
         o.live.klive_max_k = int(bound) + 1;
       },
       true},
  };
  return all;
}

// The literals on the system's own variables (value equalities of a trace).
bool own_literal(const LiveSys& s, TheoryLit l) {
  const Term_* a = l.atom();
  for (const Term_* v : s.vars)
    if (a == v || (a->get_arity() == 2 && (a->get_child(0) == v || a->get_child(1) == v)))
      return true;
  return false;
}

void expect_max_k_error(IC3Smt& p) {
  try {
    p.prove(0);
    FAIL() << "no error at the maximum K";
  } catch (const qrx::ic3::Prover::error& e) {
    EXPECT_EQ(e.get_code(), -4);
    EXPECT_EQ(e.get_message(), "exceeded maximum K for K-liveness: ");
  }
}

// The answer, or the error's code.
int prove_or_error(IC3Smt& p) {
  try {
    return p.prove(0);
  } catch (const qrx::ic3::Prover::error& e) {
    return e.get_code();
  }
}

void prove_and_check(LiveSys& s, bool violated, unsigned bound, const Config& c,
                     qrx_ic3_test::Z3Session& z3) {
  OptionsManager opts;
  c.set(opts, bound);
  qrx::Logger logger;
  IC3Smt prover(&logger, &s.model, &opts);
  if (violated && c.violated_ends_at_max_k) {
    expect_max_k_error(prover);
    return;
  }
  ASSERT_EQ(prover.prove(0), violated ? 1 : 0);
  if (!violated) return;
  Cubes trace;
  const int loop = prover.get_counterexample_trace(&trace);
  qrx_ic3_test::check_lasso(
      s.tm, s.model, s.own_init, s.own_trans, s.vars,
      [&](TheoryLit l) { return own_literal(s, l); }, s.lnot(s.p), trace, loop, z3);
}

class IC3SmtLive : public testing::TestWithParam<std::size_t> {};

TEST_P(IC3SmtLive, AgreesWithTheExplicitLassoSearchAndTheFamiliesAndZ3ReplaysTheLassos) {
  const Config& c = configs()[GetParam()];
  qrx_ic3_test::Z3Session z3;
  std::mt19937 rng(103);
  int violated = 0;
  const int num_random = 24;
  for (int i = 0; i < num_random; ++i) {
    SCOPED_TRACE("random " + std::to_string(i));
    LiveSys s;
    const Finite f = random_finite(s, rng);
    violated += f.violated ? 1 : 0;
    prove_and_check(s, f.violated, f.reachable, c, z3);
  }
  EXPECT_GE(violated, 4);
  EXPECT_GE(num_random - violated, 4);
  for (const Family& f : families()) {
    SCOPED_TRACE(f.name);
    LiveSys s;
    f.build(s);
    prove_and_check(s, f.violated, 8, c, z3);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, IC3SmtLive, testing::Range<std::size_t>(0, configs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return qrx_ic3_test::test_name(configs()[info.param].name);
                         });

// A second proof of the same liveness property reads the k-liveness data
// the first one set up.
TEST(IC3SmtLiveReuse, SecondProofOfTheSamePropertyReusesItsKLivenessData) {
  LiveSys s;
  families()[1].build(s);
  OptionsManager opts;
  qrx::Logger logger;
  IC3Smt prover(&logger, &s.model, &opts);
  EXPECT_EQ(prover.prove(0), 0);
  EXPECT_EQ(prover.prove(0), 0);
}

// The answers that are errors: liveness to safety stops at its first
// abstract lasso (no refiner yet), and live.mode 0 checks p as an invariant
// whose failure is a failed refinement.
TEST(IC3SmtLiveErrors, AbstractLassoAndInvariantFailureEndInTheirErrors) {
  struct Case {
    int mode;
    int code;
    const char* message;
  };
  for (const Case& c :
       std::vector<Case>{{1, -1, "abstract liveness refinement is not available yet"},
                         {0, -5, "live refinement failure"}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    LiveSys s;
    families()[0].build(s);
    OptionsManager opts;
    opts.live.mode = c.mode;
    qrx::Logger logger;
    IC3Smt prover(&logger, &s.model, &opts);
    try {
      prover.prove(0);
      ADD_FAILURE() << "no error";
    } catch (const qrx::ic3::Prover::error& e) {
      EXPECT_EQ(e.get_code(), c.code);
      EXPECT_EQ(e.get_message(), c.message);
    }
  }
}

// A timed system: b toggles (p is b) while the real time t moves as the
// variant says; k-zeno counts only failures of p that more than the bound
// of time apart.
struct Timed {
  const char* name;
  bool violated;
  // t' as a function of t and an input d in [0, 1].
  std::function<const Term_*(LiveSys&, const Term_* t, const Term_* d)> next_time;
  int cap; // t' never passes it; -1: no cap
};

const std::vector<Timed>& timed() {
  static const std::vector<Timed> all = {
      // Time stands still: toggling for ever is a Zeno run.
      {"frozen time", false, [](LiveSys&, const Term_* t, const Term_*) { return t; }, -1},
      // Time advances but never passes 3.
      {"capped time", false,
       [](LiveSys& s, const Term_* t, const Term_* d) { return s.plus(t, d); }, 3},
      // Time advances by 1 at every step.
      {"advancing time", true,
       [](LiveSys& s, const Term_* t, const Term_*) { return s.plus(t, s.num(1)); }, -1},
  };
  return all;
}

void build_timed(LiveSys& s, const Timed& v) {
  const Term_* t = s.state("t", s.tm.get_real_type());
  const Term_* b = s.state("b", s.tm.get_bool_type());
  const Term_* d = s.input("d", s.tm.get_real_type());
  const Term_* tn = v.next_time(s, t, d);
  const Term_* trans = s.land(s.land(s.tm.make_iff(s.nx(b), s.lnot(b)), s.eq(s.nx(t), tn)),
                              s.between(s.num(0), d, s.num(1)));
  const Term_* capped = v.cap < 0 ? trans : s.land(trans, s.leq(s.nx(t), s.num(v.cap)));
  s.ts.set_kzeno_time_var(t);
  s.ts.add_kzeno_bound(0, s.num(1));
  s.finish_live(s.land(s.eq(t, s.num(0)), b), capped, b);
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
  for (const Timed& v : timed())
    for (bool counter : {true, false}) {
      SCOPED_TRACE(std::string(v.name) + ", increment " + std::to_string(r.increment) +
                   ", frequency " + std::to_string(r.frequency) +
                   (counter ? ", counter" : ", stage variables"));
      LiveSys s;
      build_timed(s, v);
      OptionsManager opts;
      opts.live.kzeno_increment = r.increment;
      opts.live.kzeno_increment_frequency = r.frequency;
      opts.live.klive_use_counter = counter;
      opts.live.klive_max_k = 3;
      qrx::Logger logger;
      IC3Smt prover(&logger, &s.model, &opts);
      if (v.violated)
        expect_max_k_error(prover);
      else
        EXPECT_EQ(prove_or_error(prover), 0);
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
    qrx::ic3::IC3SmtLiveHandler h;
    h.state = &hs.st;
    h.klive_data = data;
    h.cex_handler = &cex;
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
    build_timed(s, timed()[0]);
    OptionsManager opts;
    opts.live.kzeno_increment = c.increment;
    opts.live.kzeno_increment_frequency = 0;
    qrx::Logger logger;
    IC3Smt prover(&logger, &s.model, &opts);
    ASSERT_EQ(prover.prove(0), 0);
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
