// The liveness refinement driver outside a prover: traces it cannot refine
// (too short, no loop start, nothing learnt while the bounded checker finds
// that no path exists at all) answer 2, and the refiner without a bounded
// checker has no counterexample to give.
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
// ends early: no path of any length exists.
struct Stay : qrx_ic3_test::LinSystem {
  explicit Stay(bool no_path) : LinSystem(false) {
    x = state("x");
    ts.set_init(eq(x, num(1)));
    ts.set_trans(eq(nx(x), x));
    ts.add_property(leq(x, num(0)), Property::LIVENESS);
    model.init(ts);
    if (no_path) model.add_step_constraint(eq(x, num(0)), 0);
  }
  const Term_* x;
};

struct Case {
  const char* name;
  bool no_path;
  std::function<void(OptionsManager&)> set;
  std::function<Trace(const LiveEncoder&)> trace;
  int expected;
};

TEST(LiveRefiner, TracesThatCannotBeRefinedAnswerTwo) {
  const auto fair_states = [](int n) {
    return
        [n](const LiveEncoder& e) { return Trace(std::size_t(n), {TheoryLit(e.fairness, false)}); };
  };
  const auto plain = [](OptionsManager& o) { o.live.l2s_use_bmc = false; };
  const Case cases[] = {
      {"one state", false, plain, fair_states(1), 2},
      {"no fair state before the last: no loop start", false,
       [](OptionsManager& o) {
         o.live.l2s_use_bmc = false;
         o.live.l2s_use_klive = false;
       },
       [](const LiveEncoder& e) {
         return Trace{{TheoryLit(e.fairness, true)}, {TheoryLit(e.fairness, false)}};
       },
       2},
      {"nothing learnt and no path at all", true,
       [](OptionsManager& o) {
         o.live.l2s_use_klive = false;
         o.bmc.incremental = true;
       },
       fair_states(2), 2},
      {"the same k-liveness bound again", false, plain, fair_states(3), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stay s(c.no_path);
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
      ASSERT_EQ(r.refine(t, LiveEncoder::TermSet(), {}), 0);
      EXPECT_NE(enc.klive_bound, nullptr);
    }
    EXPECT_EQ(r.refine(t, LiveEncoder::TermSet(), {}), c.expected);
    EXPECT_TRUE(r.new_preds.empty());
    EXPECT_TRUE(r.new_rankrels.empty());
    Trace cex;
    if (!r.use_bmc) {
      EXPECT_EQ(r.counterexample(&cex), -2);
    }
  }
}

} // namespace
