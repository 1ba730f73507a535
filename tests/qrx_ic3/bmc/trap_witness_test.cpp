// Liveness counterexamples that end in a trap: found where no state
// repeats and the property fails for ever past a bad prefix, not found
// where the property comes back, and every broken part of a trap refused
// by its check.
#include "qrx/ic3/bmc/TrapWitness.h"

#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qrx::ic3::CheckOutcome;
using qrx::ic3::ModelManager;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx::ic3::TrapWitness;

// x counts up from 0 by the input u, which is 1 or 2 (u is kept by s in
// the first case of the table below); eventually always x < 3 fails for
// ever once x reaches 3.
struct Growing : qrx_ic3_test::SimplifyingTerms {
  Growing() {
    ts.add_state_var(x, xn);
    ts.set_init(eq(x, num(0)));
    ts.set_trans(land(eq(xn, plus(x, u)), land(leq(num(1), u), leq(u, num(2)))));
  }
  const qrx::Term_* x = ivar("x");
  const qrx::Term_* xn = ivar("x.next");
  const qrx::Term_* u = ivar("u");
  qrx::ic3::TransitionSystem ts{&tm};
  ModelManager model{&tm};
  OptionsManager options;
};

TEST(TrapWitness, AGrowingCounterPastItsBoundIsTrapped) {
  Growing g;
  const qrx::Term_* p = g.lnot(g.leq(g.num(3), g.x));
  g.ts.add_property(p, Property::LIVENESS);
  g.model.init(g.ts);
  TrapWitness t;
  ASSERT_TRUE(find_trap(&g.model, g.model.properties()[0].term, 10, &g.options, &t));
  // The shortest path to x >= 3 takes two steps (0, 1 or 2, then 3 or 4).
  EXPECT_EQ(t.steps.size(), 3u);
  EXPECT_EQ(judge_trap(&g.model, g.model.properties()[0].term, t), CheckOutcome::PASSED);

  // Each part broken alone is refused.
  const std::size_t next_of_x = 0; // x.next comes first, the input after it
  ASSERT_EQ(t.from[next_of_x], g.xn);
  struct Case {
    const char* what;
    TrapWitness broken;
  };
  std::vector<Case> cases;
  cases.push_back({"a region holding states of the property", t});
  cases.back().broken.region = g.tm.get_true_term();
  cases.push_back({"a successor that is no transition", t});
  cases.back().broken.to[next_of_x] = g.x;
  cases.push_back({"a successor leaving the region", t});
  cases.back().broken.to[next_of_x] = g.plus(g.x, g.num(-5));
  cases.push_back({"a successor naming a next-state variable", t});
  cases.back().broken.to[next_of_x] = g.xn;
  cases.push_back({"a path that stops before the region", t});
  cases.back().broken.steps.pop_back();
  cases.push_back({"a region naming an input", t});
  cases.back().broken.region = g.land(t.region, g.leq(g.num(1), g.u));
  cases.push_back({"no path", t});
  cases.back().broken.steps.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(judge_trap(&g.model, g.model.properties()[0].term, c.broken), CheckOutcome::FAILED);
  }
}

// Where the property is never left, or left only for a step at a time,
// there is no trap (the second is violated by a lasso, which this search
// does not give).
TEST(TrapWitness, NoTrapWhereThePropertyHoldsOrComesBack) {
  for (bool comes_back : {false, true}) {
    SCOPED_TRACE(comes_back ? "x alternates 0, 1" : "x stays 0");
    qrx_ic3_test::SimplifyingTerms s;
    const qrx::Term_* x = s.ivar("x");
    const qrx::Term_* xn = s.ivar("x.next");
    qrx::ic3::TransitionSystem ts{&s.tm};
    ts.add_state_var(x, xn);
    ts.set_init(s.eq(x, s.num(0)));
    ts.set_trans(s.eq(xn, comes_back ? s.ite(s.eq(x, s.num(0)), s.num(1), s.num(0)) : x));
    ts.add_property(s.eq(x, s.num(0)), Property::LIVENESS);
    ModelManager model{&s.tm};
    model.init(ts);
    OptionsManager options;
    TrapWitness t;
    EXPECT_FALSE(find_trap(&model, model.properties()[0].term, 8, &options, &t));
  }
}

} // namespace
