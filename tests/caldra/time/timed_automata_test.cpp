// The generator of timed automata and its oracles: every generated model
// reads, builds and untimes in both time domains, every capped model builds
// for the BDD checker; the capped oracle answers hand-made automata whose
// verdicts are known; the explicit semantics judges hand-made runs.
#include "timed_checks_fixture.h"

#include "caldra/core/time/untime/TranslateUntime.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/utils/TesselEnv.h"

#include <random>
#include <vector>

namespace {

using namespace timed_automata;

TEST_F(TimedAutomataTest, GeneratedModelsReadAndUntimeAndCappedModelsBuild) {
  std::mt19937 rng(138);
  int clocks6 = 0;
  for (int round = 0; round < 60; ++round) {
    const Automaton a = generate(rng, Shape{6});
    clocks6 += a.clocks == 6 ? 1 : 0;
    for (Domain d : {Domain::discrete, Domain::continuous}) {
      const std::string model = a.model(d);
      fresh();
      ASSERT_EQ(read(model), 0) << model << printed();
      EXPECT_EQ(domain(), d == Domain::discrete ? 2 : 3);
      FlatHierarchy_ptr fh =
          static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
      TranslateUntime_ptr t = TranslateUntime_create(env, fh);
      FlatHierarchy_ptr dst = nullptr;
      EXPECT_EQ(ErrorMgr_protect(TesselEnv_errors(env),
                                 [&] { dst = TranslateBase_get_dst_model(TRANSLATE_BASE(t)); }),
                0)
          << model << printed();
      EXPECT_NE(dst, nullptr) << model;
      TranslateUntime_destroy(t);
    }
    fresh();
    const std::string capped = a.capped_model();
    ASSERT_EQ(read(capped, "go"), 0) << capped << printed();
    EXPECT_EQ(statuses().size(), a.props.size()) << capped;
  }
  EXPECT_GT(clocks6, 3);
}

// Hand-made automata over one clock and two or three locations.
Automaton one_clock(int locations) {
  Automaton a;
  a.locations = locations;
  a.clocks = 1;
  a.invariant.resize(locations);
  a.urgent.assign(locations, false);
  return a;
}
Property invar(int loc, std::vector<ClockBound> atoms = {}) {
  Property p{Kind::invar};
  p.loc = loc;
  p.atoms = std::move(atoms);
  return p;
}
Property ltl(Kind kind, int p, int q, int c) {
  Property r{kind};
  r.p = p;
  r.q = q;
  r.c = c;
  return r;
}

TEST_F(TimedAutomataTest, CappedOracleAnswersKnownCases) {
  // 0 -(c0 >= 2, reset)-> 1 -(c0 <= 1)-> 2; location 0 keeps c0 <= 3.
  Automaton a = one_clock(3);
  a.edges = {{0, 1, {{0, Cmp::ge, 2}}, {true}}, {1, 2, {{0, Cmp::le, 1}}, {false}}};
  a.invariant[0] = {{0, Cmp::le, 3}};
  a.props = {
      invar(2),                     // 2 is reachable
      invar(0, {{0, Cmp::gt, 3}}),  // the invariant bounds c0 in 0
      invar(1, {{0, Cmp::ge, 4}}),  // 1 can wait for ever
      invar(-1, {{0, Cmp::ge, 6}}), // so c0 grows past any bound
      ltl(Kind::response, 0, 1, 3), // 0 is left for 1 by time 3
      ltl(Kind::response, 0, 1, 2), // but not always by time 2
      ltl(Kind::aged, 0, 1, 2),     // 1 comes at least 2 after 0
      ltl(Kind::aged, 0, 1, 3),     // not always 3
      ltl(Kind::until, 1, 0, 3),    // time_until(1) from 0 is at most 3
      ltl(Kind::until, 1, 0, 1),    // but not at most 1
  };
  const std::vector<Prop_Status> expected = {Prop_False, Prop_True,  Prop_False, Prop_False,
                                             Prop_True,  Prop_False, Prop_True,  Prop_False,
                                             Prop_True,  Prop_False};
  ASSERT_EQ(read(a.capped_model(), "go; check_invar; check_ltlspec"), 0) << printed();
  EXPECT_EQ(statuses(), expected) << a.capped_model();

  // The urgent location 1 is left at once; 2 waits for ever: a request in 1
  // is answered by 2 at once and time_until(2) from 1 is 0.
  Automaton b = one_clock(3);
  b.edges = {{0, 1, {{0, Cmp::ge, 1}}, {true}}, {1, 2, {}, {false}}};
  b.urgent[1] = true;
  b.props = {
      invar(1, {{0, Cmp::gt, 0}}),  // no time passes in 1
      ltl(Kind::response, 1, 2, 0), // answered at the same time
      ltl(Kind::until, 2, 1, 0),    // time until 2 is 0
      ltl(Kind::until, 0, 1, 0),    // 0 never comes back
      ltl(Kind::response, 0, 2, 5), // 0 may be kept for ever: no answer
  };
  fresh();
  ASSERT_EQ(read(b.capped_model(), "go; check_invar; check_ltlspec"), 0) << printed();
  EXPECT_EQ(statuses(),
            (std::vector<Prop_Status>{Prop_True, Prop_True, Prop_True, Prop_False, Prop_False}))
      << b.capped_model();

  // A delay in a P location answers time_until(P) at once; a discrete step
  // out of P does not: 0 -> 1 at c0 = 0 (no delay in 0 is forced), 1
  // urgent, back to 0; q = 0 at the start asks for P = 0 strictly later.
  Automaton c = one_clock(2);
  c.edges = {{0, 1, {}, {false}}, {1, 0, {}, {true}}};
  c.urgent[1] = true;
  c.props = {
      ltl(Kind::until, 0, 0, 0), // 0 holds on the delay after it, or comes back at once
      ltl(Kind::until, 0, 1, 0), // from 1 the step back to 0 takes no time
      ltl(Kind::until, 1, 0, 0), // a delay in 0 before going to 1: time until 1 is positive
  };
  fresh();
  ASSERT_EQ(read(c.capped_model(), "go; check_ltlspec"), 0) << printed();
  EXPECT_EQ(statuses(), (std::vector<Prop_Status>{Prop_True, Prop_True, Prop_False}))
      << c.capped_model();
}

// Runs as positions: (location, clock, time, delay to the next).
std::vector<Position> positions(const std::vector<std::vector<int>>& rows) {
  std::vector<Position> run;
  for (const auto& r : rows)
    run.push_back({r[0], {Q(r[1])}, Q(r[2]), Q(r[3])});
  return run;
}

TEST_F(TimedAutomataTest, ExplicitSemanticsJudgesRuns) {
  Automaton a = one_clock(3);
  a.edges = {{0, 1, {{0, Cmp::ge, 2}}, {true}}, {1, 2, {{0, Cmp::le, 1}}, {false}}};
  a.invariant[0] = {{0, Cmp::le, 3}};
  a.urgent[2] = true;
  a.props = {invar(2), ltl(Kind::response, 0, 1, 2), ltl(Kind::aged, 0, 2, 4),
             ltl(Kind::until, 2, 1, 0)};
  struct Case {
    std::vector<std::vector<int>> run;
    std::string fault; // empty: accepted
    std::vector<int> violations;
  } cases[] = {
      {{{0, 0, 0, 2}, {0, 2, 2, 0}, {1, 0, 2, 1}, {1, 1, 3, 0}, {2, 1, 3, 0}}, "", {4, -1, 4, 3}},
      {{{0, 0, 0, 3}, {0, 3, 3, 0}, {1, 0, 3, 0}}, "", {-1, 1, -1, -1}},
      {{{0, 0, 0, 1}, {0, 1, 1, 0}, {1, 0, 1, 0}}, "position 1: no edge leads there", {}},
      {{{0, 0, 0, 4}, {0, 4, 4, 0}}, "position 1: invariant broken", {}},
      {{{0, 0, 0, 2}, {0, 3, 2, 0}}, "position 0: clock does not grow by delay", {}},
      {{{0, 0, 0, 2}, {0, 2, 3, 0}}, "position 0: time does not add up", {}},
      {{{0, 0, 0, 2}, {0, 2, 2, 0}, {1, 0, 2, 0}, {2, 0, 2, 1}, {2, 1, 3, 0}},
       "position 3: delay in an urgent location",
       {}},
      {{{1, 0, 0, 0}}, "position 0: not initial", {}},
  };
  for (const Case& c : cases) {
    const std::vector<Position> run = positions(c.run);
    std::string why;
    EXPECT_EQ(a.accepts(run, &why), c.fault.empty()) << c.fault;
    EXPECT_EQ(why, c.fault);
    for (std::size_t k = 0; k < c.violations.size(); ++k)
      EXPECT_EQ(a.violation_at(k, run), c.violations[k]) << k << " " << c.fault;
  }
  Q v;
  EXPECT_TRUE(parse_q("5/2", &v));
  EXPECT_EQ(v, Q(5, 2));
  EXPECT_TRUE(parse_q("-2.50", &v));
  EXPECT_EQ(v, Q(-5, 2));
  EXPECT_TRUE(parse_q("f'7/2", &v));
  EXPECT_EQ(v, Q(7, 2));
  EXPECT_TRUE(parse_q("7", &v));
  EXPECT_EQ(v, Q(7));
  EXPECT_FALSE(parse_q("c0 + 1", &v));
}

} // namespace
