// Boolean IC3 on liveness properties ("eventually always p"), by liveness to
// safety (live.mode 1, with and without ranking) and by k-liveness (modes 2
// and 3), against an explicit-state lasso search on random circuits and on
// families whose verdicts are known by construction. Violated properties
// run k-liveness with the inner bounded checker, or end at
// live.klive_max_k; z3 replays every lasso as a lasso of the model.
#include "qrx/ic3/sat/IC3Sat.h"

#include "qrx_ic3/lasso_oracle.h"
#include "qrx_ic3/sat/boolean_models.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::ic3::IC3Sat;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx_ic3_test::BoolSystem;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::Term_;
using qrx_ic3_test::Z3Session;

// The circuit's bad signal b as the liveness property "eventually always
// not b": violated when a reachable state with b lies on a cycle.
struct LiveSystem : BoolSystem {
  explicit LiveSystem(const aiger* aig)
      : BoolSystem(aig), init(model.get_init()), trans(model.get_trans()), vars(model.statevars()) {
    model.properties()[0].prop_kind = Property::LIVENESS;
  }
  const Term_* init;              // the model's own, before any encoding
  const Term_* trans;             // likewise
  std::vector<const Term_*> vars; // likewise
};

// The explicit oracle: the reachable states, then whether one with the bad
// signal reaches itself again. Also the number of reachable states.
bool explicit_violated(const aiger* aig, unsigned* num_reachable) {
  qrx_ic3_test::ExplicitAig e(aig);
  const std::uint32_t n = e.num_states();
  std::vector<std::vector<std::uint32_t>> succ(n);
  std::vector<char> bad(n, 0);
  for (std::uint32_t s = 0; s < n; ++s)
    for (std::uint32_t in = 0; in < e.num_inputs(); ++in) {
      e.eval(s, in);
      bad[s] = e.bad() ? 1 : 0;
      succ[s].push_back(e.next_state());
    }
  return qrx_ic3_test::bad_cycle_reachable(succ, e.initial_states(), bad, num_reachable);
}

// z3 confirms a lasso of the model on the circuit's own variables, with the
// bad signal inside the loop.
void check_lasso(LiveSystem& s, const Cubes& trace, int loop, Z3Session& z3) {
  qrx::ic3::ModelManager::TermSet own;
  for (const Term_* v : s.vars)
    own.insert(v);
  qrx_ic3_test::check_lasso(
      s.tm, s.model, s.init, s.trans, s.vars,
      [&](qrx::TheoryLit l) { return own.count(l.atom()) != 0; }, s.bad, trace, loop, z3);
}

struct Config {
  const char* name;
  std::function<void(OptionsManager&, unsigned)> set; // with the number of reachable states
  bool gives_lasso;                                   // violated answers come with a lasso
  bool violated_ends_at_max_k;                        // violated answers are the -4 error
};

const std::vector<Config>& configs() {
  static const std::vector<Config> all = {
      {"l2s", [](OptionsManager& o, unsigned) { o.live.mode = 1; }, true, false},
      {"l2s without ranking",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 1;
         o.live.l2s_use_ranking = false;
       },
       true, false},
      {"l2s without k-liveness count",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 1;
         o.live.l2s_use_klive = false;
       },
       true, false},
      {"k-liveness with bmc",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 2;
         o.live.klive_use_bmc = true;
       },
       true, false},
      {"k-zeno mode runs as k-liveness",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 3;
         o.live.klive_use_bmc = true;
       },
       true, false},
      {"k-liveness to max k",
       [](OptionsManager& o, unsigned reachable) {
         o.live.mode = 2;
         o.live.klive_max_k = int(reachable) + 1;
       },
       false, true},
  };
  return all;
}

// Proves the liveness property under the configuration and checks the
// verdict, and the lasso of a violated one.
void prove_and_check(const std::string& name, const aiger* aig, const Config& c, Z3Session& z3) {
  SCOPED_TRACE(name + ", " + c.name);
  unsigned reachable = 0;
  const bool violated = explicit_violated(aig, &reachable);
  LiveSystem s(aig);
  OptionsManager opts;
  c.set(opts, reachable);
  qrx::Logger logger;
  IC3Sat prover(&logger, &s.model, &opts);
  if (violated && c.violated_ends_at_max_k) {
    try {
      prover.prove(0);
      FAIL() << "no error at the maximum K";
    } catch (const qrx::ic3::Prover::error& e) {
      EXPECT_EQ(e.get_code(), -4);
      EXPECT_EQ(e.get_message(), "exceeded maximum K for K-liveness: ");
    }
    return;
  }
  ASSERT_EQ(prover.prove(0), violated ? qrx::ic3::Verdict::VIOLATED : qrx::ic3::Verdict::HOLDS);
  if (violated && c.gives_lasso) {
    Cubes trace;
    const int loop = prover.get_counterexample_trace(&trace);
    check_lasso(s, trace, loop, z3);
  }
}

struct Named {
  std::string name;
  test_support::GeneratedModel g;
};

// A pulse whose signal is also the bad signal the system reads.
test_support::GeneratedModel pulse(unsigned n, bool ring, bool enable) {
  test_support::GeneratedModel g = test_support::make_pulse(n, ring, enable);
  aiger_add_bad(g.aig.get(), g.aig->justice[0].lits[0], "signal");
  return g;
}

std::vector<Named> models() {
  std::vector<Named> out;
  // Known by construction: a ring pulses forever (violated), a line
  // pulses n times and settles (holds, after n failures).
  for (unsigned n : {1u, 3u}) {
    for (bool ring : {true, false})
      for (bool enable : {false, true}) {
        test_support::GeneratedModel g = pulse(n, ring, enable);
        out.push_back({std::string(ring ? "ring" : "line") + std::to_string(n) +
                           (enable ? " with enable" : ""),
                       std::move(g)});
      }
  }
  // A counter counts modulo n and never meets n (holds), or counts through
  // n and wraps around (violated).
  for (unsigned n : {2u, 4u})
    for (bool modulo : {true, false})
      out.push_back({"counter" + std::to_string(n) + (modulo ? " modulo n" : " through n"),
                     test_support::make_counter(n, modulo, false)});
  std::mt19937 rng(98);
  for (unsigned k = 0; k < 40; ++k) {
    const unsigned n = 2 + k % 5;
    const unsigned ni = 1 + k % 2;
    out.push_back({"random " + std::to_string(k), qrx_ic3_test::random_circuit(n, ni, rng)});
  }
  return out;
}

class IC3SatLive : public testing::TestWithParam<std::size_t> {};

TEST_P(IC3SatLive, AgreesWithTheExplicitLassoSearchAndZ3ReplaysTheLassos) {
  const Config& c = configs()[GetParam()];
  Z3Session z3;
  int violated = 0;
  std::vector<Named> all = models();
  for (const Named& m : all) {
    unsigned reachable = 0;
    violated += explicit_violated(m.g.aig.get(), &reachable) ? 1 : 0;
    prove_and_check(m.name, m.g.aig.get(), c, z3);
  }
  // Both verdicts occur often enough to mean something.
  EXPECT_GE(violated, 6);
  EXPECT_GE(int(all.size()) - violated, 6);
}

INSTANTIATE_TEST_SUITE_P(Modes, IC3SatLive, testing::Range<std::size_t>(0, configs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return qrx_ic3_test::test_name(configs()[info.param].name);
                         });

// The first spurious counterexample at live.klive_max_k 1 raises the
// maximum-K error, thrown from inside the core's permanent solver section.
TEST(IC3SatLiveErrors, MaximumKErrorLeavesThePermanentSectionCleanly) {
  // Holds, but the signal is true in the first three states.
  test_support::GeneratedModel g = pulse(3, false, false);
  LiveSystem s(g.aig.get());
  OptionsManager opts;
  opts.live.klive_max_k = 1;
  qrx::Logger logger;
  IC3Sat prover(&logger, &s.model, &opts);
  try {
    prover.prove(0);
    FAIL() << "no error";
  } catch (const qrx::ic3::Prover::error& e) {
    EXPECT_EQ(e.get_code(), -4);
    EXPECT_EQ(e.get_message(), "exceeded maximum K for K-liveness: ");
  }
  // The prover is usable afterwards: without the bound the property holds.
  opts.live.klive_max_k = 0;
  EXPECT_EQ(prover.prove(0), qrx::ic3::Verdict::HOLDS);
}

// Without the inner checker, k-liveness has no trace to give.
TEST(IC3SatLiveErrors, KLivenessWithoutBmcHasNoTrace) {
  test_support::GeneratedModel g = pulse(3, false, false);
  LiveSystem s(g.aig.get());
  OptionsManager opts;
  qrx::Logger logger;
  IC3Sat prover(&logger, &s.model, &opts);
  ASSERT_EQ(prover.prove(0), qrx::ic3::Verdict::HOLDS);
  Cubes trace;
  EXPECT_EQ(prover.get_counterexample_trace(&trace), -2);
}

// The inner checker answers for lassos up to the depth asked, the one
// found by the step that reaches the depth included.
TEST(IC3SatLiveHandler, CheckCexFindsTheLassoAtTheDepthItReaches) {
  // The signal holds forever: a self-loop, which the checker closes at
  // depth 2.
  test_support::GeneratedModel g = pulse(1, true, false);
  struct Case {
    bool use_bmc;
    int depth;
    bool found;
  };
  for (const Case& c : std::vector<Case>{{true, 1, false}, {true, 2, true}, {false, 3, false}}) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + (c.use_bmc ? "" : " without bmc"));
    LiveSystem s(g.aig.get());
    OptionsManager opts;
    opts.live.klive_use_bmc = c.use_bmc;
    qrx_ic3_test::LiveHandlerState hs(&s.model, &opts);
    qrx::ic3::IC3SatLiveHandler h;
    h.init(&hs.st);
    EXPECT_EQ(h.check_cex(c.depth), c.found);
  }
}

} // namespace
