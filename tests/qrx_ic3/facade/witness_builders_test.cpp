// The facade's witness builders on hand-made counterexamples: the abstract
// builder re-expresses each step through the predicates its assignments
// decide; the visible-variables builder drops hidden literals, replays the
// steps against init and trans, fills in open state variables and removes
// inputs from the last step.
#include "qrx/ic3/facade/WitnessBuilders.h"

#include "qrx/ic3/prover/Prover.h"
#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::Property;
using qrx::ic3::Verdict;
using qrx::ic3::Witness;
using qrx_ic3_test::message_of;

struct Builders : qrx_ic3_test::SimplifyingTerms, ::testing::Test {
  TheoryLit pos(const Term_* t) { return TheoryLit(t, false); }
  TheoryLit neg(const Term_* t) { return TheoryLit(t, true); }
  TheoryLit is(const Term_* v, int n) { return pos(eq(v, num(n))); }

  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager model{&tm};
};

TEST_F(Builders, AbstractBuilderListsTheDecidedPredicatesInIdentifierOrder) {
  const Term_* b = bvar("b");
  const Term_* x = ivar("x");
  const Term_* y = ivar("y");
  const Term_* p = leq(x, num(5));
  const Term_* q = leq(y, x);
  ts.add_state_var(b, bvar("b.next"));
  ts.add_state_var(x, ivar("x.next"));
  ts.add_state_var(y, ivar("y.next"));
  ts.add_property(p, Property::INVAR);
  model.init(ts);
  // Declared out of order: the steps list them by identifier, b, p, q.
  qrx::ic3::AbstractWitnessBuilder builder({q, b, p});
  Property prop(p, Property::INVAR);

  Witness w = {{is(x, 7), neg(b)}, {is(x, 3), is(y, 1), pos(b)}, {neg(eq(x, num(3)))}};
  const Witness before = w;
  int loop = -1;
  prop.prop_status = Verdict::HOLDS;
  EXPECT_FALSE(builder.build(&model, &prop, w, loop));
  EXPECT_EQ(w, before);

  prop.prop_status = Verdict::VIOLATED;
  EXPECT_TRUE(builder.build(&model, &prop, w, loop));
  const Witness expected = {{neg(b), neg(p)}, {pos(b), pos(p), pos(q)}, {}};
  EXPECT_EQ(w, expected);
  EXPECT_EQ(loop, -1);
}

// x' = x + u from x = 0, u an input; z is a variable the client never gave.
struct Visible : Builders {
  Visible() {
    ts.add_state_var(x, xn);
    ts.set_init(eq(x, num(0)));
    ts.set_trans(eq(xn, plus(x, u)));
    ts.add_property(leq(x, num(1)), Property::INVAR);
    model.init(ts);
    prop.prop_status = Verdict::VIOLATED;
  }
  // The witness as the builder leaves it, or the builder's message.
  std::string build(Witness& w, int mode = 0) {
    this->mode = mode;
    qrx::ic3::VisibleVarsWitnessBuilder b(&this->mode, &options, &ts.get_visible_vars(),
                                          &ts.get_visible_functions(), &ts.get_statevars());
    int loop = -1;
    return message_of([&] { built = b.build(&model, &prop, w, loop); });
  }

  const Term_* x = ivar("x");
  const Term_* xn = ivar("x.next");
  const Term_* u = ivar("u");
  const Term_* z = ivar("z");
  qrx::ic3::OptionsManager options;
  Property prop{leq(x, num(1)), Property::INVAR};
  int mode = 0;
  bool built = false;
};

TEST_F(Visible, KeepsVisibleLiteralsAndDropsInputsFromTheLastStep) {
  Witness w = {{is(x, 0), is(u, 1), is(z, 5)}, {is(x, 1), is(u, 1)}, {is(x, 2), is(u, 7)}};
  EXPECT_EQ(build(w), "(no error)");
  EXPECT_TRUE(built);
  const Witness expected = {{is(x, 0), is(u, 1)}, {is(x, 1), is(u, 1)}, {is(x, 2)}};
  EXPECT_EQ(w, expected);
}

TEST_F(Visible, GivesOpenStateVariablesTheReplayedValue) {
  Witness w = {{is(u, 2)}, {is(x, 2)}};
  EXPECT_EQ(build(w), "(no error)");
  const Witness expected = {{is(u, 2), is(x, 0)}, {is(x, 2)}};
  EXPECT_EQ(w, expected);
}

TEST_F(Visible, RefusesAStepThatTheModelCannotTake) {
  const struct {
    const char* name;
    Witness w;
    const char* message;
  } cases[] = {
      {"a transition trans refuses", {{is(x, 0), is(u, 1)}, {is(x, 5)}}, "invalid counterexample"},
      {"one step outside init", {{is(x, 3)}}, "invalid counterexample"},
      // One step is checked against init only; its input goes (it is last).
      {"one step in init", {{is(x, 0), is(u, 4)}}, "(no error)"},
      {"no step", {}, "(no error)"},
  };
  for (const auto& c : cases) {
    Witness w = c.w;
    EXPECT_EQ(build(w), c.message) << c.name;
  }
  Witness one = {{is(x, 0), is(u, 4)}};
  build(one);
  EXPECT_EQ(one, Witness({{is(x, 0)}}));
}

TEST_F(Visible, ActsOnlyOnCounterexamplesOfAnInitialisedFacadeAndReplaysNothingInBmc) {
  const Witness tampered = {{is(x, 0), is(u, 1)}, {is(x, 5)}};
  Witness w = tampered;
  EXPECT_EQ(build(w, -1), "(no error)");
  EXPECT_FALSE(built);
  EXPECT_EQ(w, tampered);
  prop.prop_status = Verdict::HOLDS;
  EXPECT_EQ(build(w, 0), "(no error)");
  EXPECT_FALSE(built);
  EXPECT_EQ(w, tampered);
  prop.prop_status = Verdict::VIOLATED;
  EXPECT_EQ(build(w, 4), "(no error)");
  EXPECT_TRUE(built);
  EXPECT_EQ(w, tampered);
}

} // namespace
