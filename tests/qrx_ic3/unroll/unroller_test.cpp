// The unroller: timed variables and their names, copies of next-state
// variables, the caches, and untime as the inverse of at_time.
#include "qrx/ic3/unroll/Unroller.h"

#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::ic3::ModelManager;
using qrx::ic3::TransitionSystem;
using qrx::ic3::Unroller;

// The rational counter, initialised.
struct Model : qrx_ic3_test::Counter {
  Model() : Counter(true) { m.init(ts); }
};

TEST(Unroller, TimedVariablesAreNamedByStepAndShareTheNextStep) {
  Model c;
  Unroller un(&c.m);
  const qrx::Term_* x0 = un.at_time(c.x, 0);
  EXPECT_EQ(x0->get_symbol()->get_name(), ".at{0}.x");
  EXPECT_EQ(qrx::TermManager::type_of(x0), c.tm.get_real_type());
  EXPECT_FALSE(c.m.has_var(x0));
  EXPECT_EQ(un.at_time(c.xn, 0), un.at_time(c.x, 1));
  EXPECT_EQ(un.at_time(c.u, 4)->get_symbol()->get_name(), ".at{4}.u");

  const qrx::Term_* t3 = un.at_time(c.m.get_trans(), 3);
  EXPECT_EQ(t3, c.eq(un.at_time(c.x, 4), c.plus(un.at_time(c.x, 3), un.at_time(c.u, 3))));
  EXPECT_EQ(un.at_time(c.m.get_trans(), 3), t3);
  const qrx::Term_* closed = c.leq(c.num(1), c.num(2));
  for (int k : {0, 6})
    EXPECT_EQ(un.at_time(closed, k), closed);

  // A later, larger time first, then a smaller one: both entries kept.
  const qrx::Term_* x9 = un.get_timed_var(c.x, 9);
  const qrx::Term_* x7 = un.get_timed_var(c.x, 7);
  EXPECT_EQ(un.at_time(c.x, 9), x9);
  EXPECT_EQ(un.at_time(c.x, 7), x7);
  EXPECT_EQ(un.at_time(c.x, 0), x0);
}

TEST(Unroller, UntimeInvertsAtTime) {
  Model c;
  Unroller un(&c.m);
  const qrx::Term_* f = c.land(c.leq(c.x, c.u), c.lnot(c.eq(c.u, c.num(3))));
  EXPECT_EQ(un.untime(un.at_time(f, 5)), f);
  // The time is lost: x' at 0 and x at 1 are one timed variable.
  EXPECT_EQ(un.untime(un.at_time(c.m.get_trans(), 0)), c.m.cur(c.m.get_trans()));
  const qrx::Term_* never = c.leq(c.x, c.num(7));
  EXPECT_EQ(un.untime(never), never);
}

TEST(Unroller, ATimedNameTakenByTheModelIsRefused) {
  qrx_ic3_test::Terms t;
  const qrx::Term_* x = t.bvar("x");
  const qrx::Term_* clash = t.bvar(".at{0}.x");
  TransitionSystem ts(&t.tm);
  ts.add_state_var(x, t.bvar("x.next"));
  ts.add_state_var(clash, t.bvar("clash.next"));
  ModelManager m(&t.tm);
  m.init(ts);
  Unroller un(&m);
  EXPECT_EQ(qrx_ic3_test::message_of([&] { un.at_time(x, 0); }), "aux var clashing with model var");
  EXPECT_EQ(un.at_time(x, 1)->get_symbol()->get_name(), ".at{1}.x");
}

} // namespace
