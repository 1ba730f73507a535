// The liveness refinement driver outside a prover: traces it cannot refine
// (too short, no loop start, nothing learnt while the bounded checker finds
// that no path exists at all) answer 2, the refiner without a bounded
// checker has no counterexample to give, and a lasso search that finds no
// lasso ends at its bound without an answer.
#include "qrx/ic3/live/LiveRefiner.h"

#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::LiveEncoder;
using qrx::ic3::LiveRefiner;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using Trace = LiveRefiner::Trace;

// x = 1 stays put and p = (x <= 0) is false: every state is fair. With
// no_path the incremental bounded checker is told x = 0 at step 0, so it
// ends early: no path of any length exists. With frozen_time the model has
// a k-zeno time that never advances, so no loop counts as a lasso.
struct Stay : qrx_ic3_test::LinSystem {
  Stay(bool no_path, bool frozen_time) : LinSystem(false) {
    x = state("x");
    const Term_* init = eq(x, num(1));
    const Term_* trans = eq(nx(x), x);
    if (frozen_time) {
      const Term_* time = state("time", tm.get_real_type());
      init = land(init, eq(time, num(0)));
      trans = land(trans, eq(nx(time), time));
      ts.set_kzeno_time_var(time);
    }
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(leq(x, num(0)), Property::LIVENESS);
    model.init(ts);
    if (no_path) model.add_step_constraint(eq(x, num(0)), 0);
  }
  const Term_* x;
};

// An expected answer: the number of a LiveOutcome (0 refined, 1 a
// counterexample, 2 failed), or below 0 the Prover::error code the
// refinement ends with.
struct Case {
  const char* name;
  bool no_path;
  bool frozen_time;
  std::function<void(OptionsManager&)> set;
  std::function<Trace(const LiveEncoder&)> trace;
  int expected;
};

TEST(LiveRefiner, TracesItCannotRefine) {
  const auto fair_states = [](int n) {
    return
        [n](const LiveEncoder& e) { return Trace(std::size_t(n), {TheoryLit(e.fairness, false)}); };
  };
  const auto plain = [](OptionsManager& o) { o.live.l2s_use_bmc = false; };
  const auto no_klive = [](OptionsManager& o) { o.live.l2s_use_klive = false; };
  const Case cases[] = {
      {"one state", false, false, plain, fair_states(1), 2},
      {"no fair state before the last: no loop start", false, false,
       [](OptionsManager& o) {
         o.live.l2s_use_bmc = false;
         o.live.l2s_use_klive = false;
       },
       [](const LiveEncoder& e) {
         return Trace{{TheoryLit(e.fairness, true)}, {TheoryLit(e.fairness, false)}};
       },
       2},
      {"nothing learnt and no path at all", true, false,
       [](OptionsManager& o) {
         o.live.l2s_use_klive = false;
         o.bmc.incremental = true;
       },
       fair_states(2), 2},
      {"the same k-liveness bound again", false, false, plain, fair_states(3), 2},
      {"nothing learnt, time never advances: the lasso search ends at its default bound", false,
       true, no_klive, fair_states(2), -4},
      {"nothing learnt, time never advances: bmc.max_k bounds the lasso search", false, true,
       [](OptionsManager& o) {
         o.live.l2s_use_klive = false;
         o.live.refine_bmc_max_k = 0;
         o.bmc.max_k = 5;
       },
       fair_states(2), -4},
      {"nothing learnt, an untimed loop: the lasso search finds the counterexample", false, false,
       no_klive, fair_states(2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stay s(c.no_path, c.frozen_time);
    OptionsManager opts;
    c.set(opts);
    qrx::Logger logger;
    const Term_* p = s.model.properties()[0].term;
    LiveEncoder enc(&logger, &s.model, &opts, p, false);
    enc.encode(LiveEncoder::TermSet(), {});
    LiveRefiner r(&logger, &s.model, &opts, nullptr, &enc, p, false);
    const Trace t = c.trace(enc);
    // The k-liveness row first sets its bound once.
    if (std::string(c.name) == "the same k-liveness bound again") {
      ASSERT_EQ(r.refine(t, LiveEncoder::TermSet(), {}), qrx::ic3::LiveOutcome::REFINED);
      EXPECT_NE(enc.klive_bound, nullptr);
    }
    if (c.expected < 0) {
      try {
        r.refine(t, LiveEncoder::TermSet(), {});
        ADD_FAILURE() << "the refinement answered";
      } catch (const qrx::ic3::Prover::error& e) {
        EXPECT_EQ(e.get_code(), c.expected);
        EXPECT_NE(std::string(e.what()).find("live.refine_bmc_max_k"), std::string::npos)
            << e.what();
      }
      EXPECT_EQ(r.bmc->reached_k, opts.bmc.max_k > 0 ? opts.bmc.max_k : opts.live.refine_bmc_max_k);
      continue;
    }
    EXPECT_EQ(static_cast<int>(r.refine(t, LiveEncoder::TermSet(), {})), c.expected);
    if (c.expected == 1) continue;
    EXPECT_TRUE(r.new_preds.empty());
    EXPECT_TRUE(r.new_rankrels.empty());
    Trace cex;
    if (!r.use_bmc) {
      EXPECT_EQ(r.counterexample(&cex), -2);
    }
  }
}

} // namespace
