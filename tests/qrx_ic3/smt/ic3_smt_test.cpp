// SMT IC3 on small hand-made systems: the counter x' = x + 1 proved and
// refuted with its witnesses, the statistics it ends with, a purely
// Boolean model that never needs a preimage, and the modules' own rules
// (interpolation off, a widened cube that meets the initial states,
// semantic subsumption, the values of a trace step, the pushes propagation
// does not ask again).
#include "qrx/ic3/smt/IC3Smt.h"

#include "qrx/ic3/witness/WitnessChecker.h"
#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_witness_z3.h"
#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::IC3Smt;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx::ic3::Verdict;
using qrx_ic3_test::Cubes;
using Cube = std::vector<TheoryLit>;

// x' = x + step (step an input when given) from x = 0 with the property
// given.
struct Count : qrx_ic3_test::SimplifyingTerms {
  explicit Count(const std::function<const Term_*(Count&)>& prop, bool with_input = false) {
    x = ivar("x");
    xn = ivar("x.next");
    u = ivar("u");
    ts.add_state_var(x, xn);
    ts.set_init(eq(x, num(0)));
    ts.set_trans(with_input ? land(eq(xn, plus(x, u)), land(leq(num(0), u), leq(u, num(1))))
                            : eq(xn, plus(x, num(1))));
    ts.add_property(prop(*this), Property::INVAR);
    m.init(ts);
  }
  const Term_ *x, *xn, *u;
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
};

// A prover of property 0 with the options set, kept for the checks.
struct Proof {
  explicit Proof(qrx::ic3::ModelManager& m,
                 const std::function<void(OptionsManager&)>& set = nullptr) {
    if (set) set(opts);
    p = std::make_unique<IC3Smt>(&logger, &m, &opts);
  }
  OptionsManager opts;
  qrx::Logger logger;
  std::unique_ptr<IC3Smt> p;
};

std::string stat(const qrx::ic3::Prover::Stats& s, const std::string& name) {
  for (const auto& [n, v] : s)
    if (n == name) return v;
  return "(missing)";
}

bool has_lit(const Cube& c, const Term_* atom) {
  return std::find(c.begin(), c.end(), TheoryLit(atom, false)) != c.end();
}

TEST(IC3Smt, TheCounterHoldsAboveZeroWithAnInvariantTheCheckerAccepts) {
  Count s([](Count& c) { return c.leq(c.num(0), c.x); });
  Proof run(s.m);
  IC3Smt& p = *run.p;
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  Cubes inv;
  ASSERT_TRUE(p.get_final_invariant(&inv));
  int loop = -1;
  s.m.set_witness(0, Verdict::HOLDS, inv, loop);
  EXPECT_TRUE(qrx::ic3::WitnessChecker(&s.m, p.factory).check(0));
  qrx_ic3_test::Z3Session z3;
  qrx_ic3_test::check_invariant(s.m, inv, z3);
}

// The trace of a violated property, replayed by z3 and the witness checker.
Cubes refuted(Count& s) {
  Proof run(s.m);
  Cubes trace;
  EXPECT_EQ(run.p->prove(0), qrx::ic3::Verdict::VIOLATED);
  EXPECT_EQ(run.p->get_counterexample_trace(&trace), -1);
  qrx_ic3_test::Z3Session z3;
  qrx_ic3_test::check_trace(s.m, trace, z3);
  return trace;
}

TEST(IC3Smt, TheCounterPassesFiveWithTheSevenStatesFromZeroToSix) {
  Count s([](Count& c) { return c.leq(c.x, c.num(5)); });
  const Cubes trace = refuted(s);
  ASSERT_EQ(trace.size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_TRUE(has_lit(trace[i], s.eq(s.x, s.num(i)))) << "step " << i;
}

TEST(IC3Smt, ATraceStepHoldsTheStateAndTheInputValues) {
  Count s([](Count& c) { return c.leq(c.x, c.num(2)); }, true);
  const Cubes trace = refuted(s);
  ASSERT_EQ(trace.size(), 4u);
  for (const Cube& step : trace) {
    ASSERT_EQ(step.size(), 2u);
    EXPECT_EQ(step[0].atom()->get_child(0), s.x);
    EXPECT_EQ(step[1].atom()->get_child(0), s.u);
  }
}

TEST(IC3Smt, TheStatisticsEndWithTheFourSmtFigures) {
  Count s([](Count& c) { return c.leq(c.x, c.num(3)); }, true);
  Proof run(s.m);
  IC3Smt& p = *run.p;
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::VIOLATED);
  const auto st = p.get_stats();
  ASSERT_GE(st.size(), 4u);
  const char* names[] = {"num_smt_generalizations", "smt_generalization_time", "num_smt_preimages",
                         "smt_preimage_time"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(st[st.size() - 4 + i].first, names[i]);
  EXPECT_GT(p.model_generalizer.num_preimages, 0u);
  EXPECT_EQ(stat(st, "num_smt_preimages"), std::to_string(p.model_generalizer.num_preimages));
  EXPECT_NE(stat(st, "smt_preimage_time").find('.'), std::string::npos);
}

// Two Boolean bits that shift a one in from the left: both set is reached
// at depth 2 and never when the first bit is held down.
struct Bits : qrx_ic3_test::SimplifyingTerms {
  explicit Bits(bool safe) {
    const Term_* a = bvar("a");
    const Term_* b = bvar("b");
    ts.add_state_var(a, bvar("a.next"));
    ts.add_state_var(b, bvar("b.next"));
    ts.set_init(land(lnot(a), lnot(b)));
    ts.set_trans(land(tm.make_iff(bvar("a.next"), safe ? a : tm.get_true_term()),
                      tm.make_iff(bvar("b.next"), a)));
    ts.add_property(lnot(land(a, b)), Property::INVAR);
    m.init(ts);
  }
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
};

TEST(IC3Smt, APurelyBooleanModelNeedsNoPreimage) {
  for (bool safe : {true, false}) {
    SCOPED_TRACE(safe ? "safe" : "unsafe");
    Bits s(safe);
    OptionsManager opts;
    qrx::Logger logger;
    IC3Smt p(&logger, &s.m, &opts);
    ASSERT_EQ(p.prove(0), safe ? qrx::ic3::Verdict::HOLDS : qrx::ic3::Verdict::VIOLATED);
    const auto st = p.get_stats();
    EXPECT_EQ(stat(st, "num_smt_preimages"), "0");
    EXPECT_EQ(stat(st, "num_smt_generalizations"), "0");
  }
}

TEST(IC3Smt, WithInterpolationOffNoGeneraliserIsMade) {
  Count s([](Count& c) { return c.leq(c.num(0), c.x); }, true);
  Proof run(s.m, [](OptionsManager& o) { o.ic3smt.generalizer.cubegen_use_itp = false; });
  IC3Smt& p = *run.p;
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_EQ(p.cube_generalizer.generalizer, nullptr);
  EXPECT_EQ(stat(p.get_stats(), "num_smt_generalizations"), "0");
}

TEST(IC3Smt, AWidenedCubeThatMeetsTheInitialStatesIsDropped) {
  // x' = x + 1 from 0: below 0 ∧ above -3 is blocked at level 1, and its
  // interpolant against the initial step, x' ≤ 0, holds the initial state.
  Count s([](Count& c) { return c.leq(c.num(0), c.x); });
  Proof run(s.m);
  IC3Smt& p = *run.p;
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  const Cube c = {TheoryLit(s.leq(s.x, s.num(0)), false), TheoryLit(s.leq(s.x, s.num(-3)), true)};
  Cube g;
  p.cube_generalizer.generalizer->begin_compute();
  p.cube_generalizer.generalizer->add_init();
  const bool widened = p.cube_generalizer.generalizer->compute(c, g);
  p.cube_generalizer.generalizer->end_compute();
  ASSERT_TRUE(widened);
  ASSERT_NE(g.size(), c.size());
  ASSERT_TRUE(p.core.state.is_initial(g));
  const std::uint64_t before = p.cube_generalizer.num_generalizations;
  Cube work = c;
  int level = 1;
  p.cube_generalizer(work, level);
  EXPECT_EQ(work, c);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(p.cube_generalizer.num_generalizations, before);
}

TEST(IC3Smt, SemanticSubsumptionAsksTheFrameOfTheLevel) {
  Count s([](Count& c) { return c.leq(c.num(0), c.x); });
  Proof run(s.m);
  IC3Smt& p = *run.p;
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  const Cube below = {TheoryLit(s.leq(s.x, s.num(-1)), false)};
  const Cube at_most_two = {TheoryLit(s.leq(s.x, s.num(2)), false)};
  const int top = static_cast<int>(p.core.state.frames.size()) - 1;
  // Level 0 is the initial states; the top frame holds the invariant.
  EXPECT_TRUE(p.cube_blocker(below, 0));
  EXPECT_FALSE(p.cube_blocker(at_most_two, 0));
  EXPECT_TRUE(p.cube_blocker(below, top));
  EXPECT_FALSE(p.cube_blocker(at_most_two, top));
  p.cube_blocker.semsub = false;
  EXPECT_FALSE(p.cube_blocker(below, 0));
  EXPECT_FALSE(p.cube_blocker(below, top));
}

TEST(IC3Smt, OnlyAtomsOverStateVariablesAloneAreStateLiterals) {
  Count s([](Count& c) { return c.leq(c.num(0), c.x); }, true);
  Proof run(s.m);
  IC3Smt& p = *run.p;
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  const struct {
    const Term_* atom;
    bool state;
  } rows[] = {
      {s.leq(s.x, s.num(3)), true},
      {s.leq(s.plus(s.x, s.u), s.num(3)), false}, // reads an input: a fact of the step
      {s.leq(s.u, s.num(1)), false},
      {s.leq(s.xn, s.num(3)), false},
      {s.leq(s.plus(s.x, s.xn), s.num(3)), false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(p.model_extractor.is_state(r.atom), r.state) << r.atom->to_str();
}

TEST(IC3Smt, ALivenessPropertyIsSetUpOnceForEveryProof) {
  // With live.mode 0 the property's term is checked as an invariant; the
  // second proof reads the k-liveness data the first one made.
  qrx_ic3_test::SimplifyingTerms t;
  const Term_* x = t.ivar("x");
  qrx::ic3::TransitionSystem ts(&t.tm);
  ts.add_state_var(x, t.ivar("x.next"));
  ts.set_init(t.eq(x, t.num(0)));
  ts.set_trans(t.eq(t.ivar("x.next"), t.plus(x, t.num(1))));
  ts.add_property(t.leq(t.num(0), x), Property::LIVENESS);
  qrx::ic3::ModelManager m(&t.tm);
  m.init(ts);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    Proof run(m, [](OptionsManager& o) { o.live.mode = 0; });
    EXPECT_EQ(qrx_ic3_test::message_of([&] { run.p->prove(0); }), "(no error)");
    EXPECT_TRUE(m.get_klive_data(0).initialized);
  }
}

// Propagation skips a cube whose push failed while the states of its level
// stayed the same: every push it would skip at the end of a proof still
// fails. (A level whose states changed but was not marked would leave a
// skipped cube that now goes up.)
TEST(IC3Smt, EveryPushPropagationWouldSkipStillFails) {
  const std::vector<std::tuple<const char*, bool, int, bool>> systems = {
      {"counter", false, 12, false},   {"counter", true, 6, true},
      {"twocounter", false, 10, true}, {"twocounter", true, 6, false},
      {"lockstep", false, 4, false},   {"ticket", false, 3, true},
      {"random", false, 5, true},      {"random", true, 7, false},
  };
  int skipped = 0;
  for (const auto& [name, reals, size, safe] : systems) {
    SCOPED_TRACE(std::string(name) + (reals ? " real " : " int ") + std::to_string(size));
    qrx_ic3_test::LinSystem s(reals);
    for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
      if (std::string(f.name) == name) f.make(s, size, safe);
    Proof run(s.model);
    ASSERT_NE(run.p->prove(0), qrx::ic3::Verdict::UNKNOWN);
    qrx::ic3::IC3Core& core = run.p->core;
    const auto& frames = core.state.frames;
    for (std::size_t i = 1; i + 1 < frames.size(); ++i)
      for (std::size_t j = 0; j < frames[i].size(); ++j) {
        const qrx::ic3::FrameCube& f = frames[i][j];
        if (!f.active || f.push_failed == 0 || f.push_failed < core.state.frame_changed[i])
          continue;
        ++skipped;
        Cube out;
        int level = 0;
        const Cube c = f.cube;
        EXPECT_EQ(core.try_blocking(c, static_cast<int>(i) + 1, &out, &level, false, nullptr),
                  qrx::ic3::IC3Core::BlockingOutcome::PREDECESSOR)
            << "level " << i << ", cube " << j;
      }
  }
  EXPECT_GT(skipped, 0);
}

} // namespace
