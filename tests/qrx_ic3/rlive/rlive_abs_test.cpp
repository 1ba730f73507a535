// RLive over IC3 with implicit abstraction on non-Boolean models: the
// verdicts of the random finite relations and of the families known by
// construction, with and without dead-state pruning and enlarged shoals; z3
// replays every lasso.
#include "qrx/ic3/rlive/RLive.h"

#include "qrx/ic3/abs/SmtAbsRLiveInvarChecker.h"

#include "qrx_ic3/smt/live_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using qrx::TheoryLit;
using qrx::ic3::OptionsManager;
using qrx::ic3::ProverMode;

struct AbsRLive : qrx::ic3::RLive {
  AbsRLive(qrx::Logger* logger, qrx::ic3::ModelManager* model, OptionsManager* opts)
      : RLive(logger, model, opts, ProverMode::IMPLICIT_ABSTRACTION) {}
};

// live.mode 4 with each choice of dead-state pruning and enlarged shoals.
const std::vector<qrx_ic3_test::LiveConfig>& rlive_configs() {
  static const std::vector<qrx_ic3_test::LiveConfig> all = [] {
    std::vector<qrx_ic3_test::LiveConfig> v;
    const char* names[] = {"plain", "pruning dead states", "enlarged shoals",
                           "pruning and enlarged shoals"};
    for (int i = 0; i < 4; ++i)
      v.push_back({names[i],
                   [i](OptionsManager& o, unsigned) {
                     o.live.mode = 4;
                     o.live.rlive_prune_dead = (i & 1) != 0;
                     o.live.rlive_enlarge_shoals = (i & 2) != 0;
                   },
                   false});
    return v;
  }();
  return all;
}

class RLiveAbs : public testing::TestWithParam<std::size_t> {};

TEST_P(RLiveAbs, AgreesWithTheExplicitLassoSearchAndTheFamiliesAndZ3ReplaysTheLassos) {
  qrx_ic3_test::check_config<AbsRLive>(rlive_configs()[GetParam()], 116, 12, 3);
}

INSTANTIATE_TEST_SUITE_P(Options, RLiveAbs, testing::Range<std::size_t>(0, rlive_configs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return qrx_ic3_test::test_name(rlive_configs()[info.param].name);
                         });

// x starts at any natural number and steps down by 1 or 2 (not below 0) until
// it is 0: no finite abstraction of x shows that x = 0 is reached, only the
// decrease of x along every loop outside it does.
TEST(RLiveAbs, ACounterDecreasingToZeroIsProvedByItsRanking) {
  qrx_ic3_test::LiveSys s;
  const qrx::Term_* x = s.state("x");
  const qrx::Term_* u = s.input("u", s.num_type());
  const qrx::Term_* down = s.land(
      s.lt(s.num(0), x), s.land(s.between(s.num(1), u, s.num(2)), s.eq(s.nx(x), s.minus(x, u))));
  const qrx::Term_* trans =
      s.land(s.lor(down, s.land(s.leq(x, s.num(0)), s.eq(s.nx(x), x))), s.leq(s.num(0), s.nx(x)));
  s.finish_live(s.leq(s.num(0), x), trans, s.eq(x, s.num(0)));
  OptionsManager opts;
  opts.live.mode = 4;
  qrx::Logger logger;
  AbsRLive p(&logger, &s.model, &opts);
  EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
}

// The checker on the ring x = 0..3 with the predicate x < 3: from x >= 3 the
// only successor 0 is in the target, so the search goes on and reaches the
// bad state 3 again; the trace runs from the source's successor. With
// the shoal x < 3 the first step already leaves the target into the shoal,
// and the check holds.
TEST(SmtAbsRLiveInvarChecker, FromASourceStateTracesRunFromItsSuccessorAndShoalsStopTheSearch) {
  qrx_ic3_test::LiveSys s;
  qrx_ic3_test::live_families()[0].build(s);
  OptionsManager opts;
  opts.live.mode = 4;
  qrx::Logger logger;
  qrx::ic3::SmtAbsRLiveInvarCheckerFactory f;
  std::unique_ptr<qrx::ic3::RLiveInvarChecker> c(f.new_invar_checker(&logger, &s.model, &opts));
  qrx::ic3::RLiveInfQuery q(&s.model, &opts, 0);
  const qrx::Term_* below = s.lt(s.model.statevars()[0], s.num(3));
  q.preds.insert(below);
  q.set_source_state({TheoryLit(below, true)});
  ASSERT_EQ(c->check(q), qrx::ic3::Verdict::VIOLATED);
  std::vector<std::vector<TheoryLit>> trace;
  c->get_trace(&trace);
  ASSERT_GE(trace.size(), 2u);
  auto has = [](const std::vector<TheoryLit>& step, TheoryLit l) {
    return std::find(step.begin(), step.end(), l) != step.end();
  };
  EXPECT_TRUE(has(trace[0], TheoryLit(below, false)));    // the successor 0
  EXPECT_TRUE(has(trace.back(), TheoryLit(below, true))); // 3 again
  q.add_shoal(below);
  c->add_shoal(below);
  EXPECT_EQ(c->check(q), qrx::ic3::Verdict::HOLDS);
}

// Where the shoal of a random recurrence query lies.
enum class ShoalAt {
  MissingTheSource, // a column x = k that misses the source, or no shoal
  ThroughTheSource, // the source's column: its successors may leave it
  AroundTheSource,  // every state the source reaches, as the union of the
                    // recurrence prover's shoals holds every successor of
                    // a state in it
};

// Recurrence queries from a source state on random finite relations, with
// the predicates of the initial state and the property or only those of the
// source. A reachable answer has a state outside the target reached from
// the source through states outside the shoal; an unreachable one has no
// such state whose successor leaves the shoal, and its invariant holds
// every successor of the source outside the shoal. The counts of the
// answers are added to answers.
void check_random_queries(std::mt19937& rng, int rounds, ShoalAt at, int answers[2]) {
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    qrx_ic3_test::LiveSys s;
    const qrx_ic3_test::Finite f = qrx_ic3_test::random_finite(s, rng);
    const qrx::Term_* x = s.model.statevars()[0];
    const qrx::Term_* y = s.model.statevars()[1];
    const std::size_t n = f.succ.size();
    const std::uint32_t src = rng() % n;
    int column = rng() % 2 != 0 ? int(rng() % 4) : -1;
    if (at == ShoalAt::ThroughTheSource) column = int(src / 3);
    const bool shoal = at != ShoalAt::MissingTheSource || (column >= 0 && column != int(src / 3));
    std::vector<char> region(n, 0);
    const qrx::Term_* region_term = shoal ? s.eq(x, s.num(column)) : nullptr;
    if (at == ShoalAt::AroundTheSource) {
      region_term = s.tm.get_false_term();
      std::vector<std::uint32_t> todo{src};
      region[src] = 1;
      while (!todo.empty()) {
        const std::uint32_t i = todo.back();
        todo.pop_back();
        region_term =
            s.lor(region_term, s.land(s.eq(x, s.num(int(i / 3))), s.eq(y, s.num(int(i % 3)))));
        for (std::uint32_t t : f.succ[i])
          if (!region[t]) {
            region[t] = 1;
            todo.push_back(t);
          }
      }
    }
    const auto in_shoal = [&](std::uint32_t i) {
      if (at == ShoalAt::AroundTheSource) return region[i] != 0;
      return shoal && int(i / 3) == column;
    };
    // The successors of the source, then the states reached from them
    // outside the shoal: whether one is outside the target (fair) and
    // whether one also has a successor outside the shoal.
    bool fair = false, bad = false;
    std::vector<char> seen(n, 0);
    std::vector<std::uint32_t> work;
    const auto visit = [&](std::uint32_t i) {
      if (f.fair[i]) {
        fair = true;
        for (std::uint32_t t : f.succ[i])
          bad = bad || !in_shoal(t);
      }
      if (!in_shoal(i) && !seen[i]) {
        seen[i] = 1;
        work.push_back(i);
      }
    };
    for (std::uint32_t t : f.succ[src])
      visit(t);
    while (!work.empty()) {
      const std::uint32_t i = work.back();
      work.pop_back();
      for (std::uint32_t t : f.succ[i])
        if (!in_shoal(t)) visit(t);
    }
    OptionsManager opts;
    opts.live.mode = 4;
    opts.live.rlive_enlarge_shoals = false;
    qrx::Logger logger;
    qrx::ic3::SmtAbsRLiveInvarCheckerFactory factory;
    std::unique_ptr<qrx::ic3::RLiveInvarChecker> c(
        factory.new_invar_checker(&logger, &s.model, &opts));
    qrx::ic3::RLiveInfQuery q(&s.model, &opts, 0);
    if (rng() % 2 != 0) q.preds.clear();
    const qrx::Term_* sx = s.eq(x, s.num(int(src / 3)));
    const qrx::Term_* sy = s.eq(y, s.num(int(src % 3)));
    q.preds.insert(sx);
    q.preds.insert(sy);
    q.set_source_state({TheoryLit(sx, false), TheoryLit(sy, false)});
    if (shoal) {
      q.add_shoal(region_term);
      c->add_shoal(region_term);
    }
    const auto holds = [&](const qrx::Term_* t, std::uint32_t i) {
      return s.tm.substitute(t, {x, y}, {s.num(int(i / 3)), s.num(int(i % 3))}) ==
             s.tm.get_true_term();
    };
    const auto within = [&](const std::vector<TheoryLit>& cube, std::uint32_t i) {
      return std::all_of(cube.begin(), cube.end(),
                         [&](TheoryLit l) { return holds(l.atom(), i) != l.negated(); });
    };
    const qrx::ic3::Verdict r = c->check(q);
    ASSERT_NE(r, qrx::ic3::Verdict::UNKNOWN);
    ++answers[static_cast<int>(r)];
    if (r == qrx::ic3::Verdict::VIOLATED) {
      EXPECT_TRUE(fair);
      // No path leaves a shoal around the source.
      EXPECT_NE(at, ShoalAt::AroundTheSource);
      // The trace is abstract, but a path of the relation runs through its
      // cubes from a successor of the source, outside the shoal after the
      // first step, to a state outside the target. Its last cube also holds
      // a state outside the target with a successor outside the shoal,
      // though maybe not the one the path ends in: the next query starts
      // from the whole cube.
      std::vector<std::vector<TheoryLit>> trace;
      c->get_trace(&trace);
      ASSERT_FALSE(trace.empty());
      std::vector<std::uint32_t> ends;
      for (std::uint32_t t : f.succ[src])
        if (within(trace[0], t)) ends.push_back(t);
      for (std::size_t k = 1; k < trace.size(); ++k) {
        std::vector<std::uint32_t> next;
        for (std::uint32_t i : ends)
          for (std::uint32_t t : f.succ[i])
            if (!in_shoal(i) && !in_shoal(t) && within(trace[k], t)) next.push_back(t);
        ends.swap(next);
      }
      EXPECT_TRUE(
          std::any_of(ends.begin(), ends.end(), [&](std::uint32_t i) { return f.fair[i]; }));
      bool leaves = false;
      for (std::uint32_t i = 0; i < n; ++i)
        if (f.fair[i] && within(trace.back(), i))
          for (std::uint32_t t : f.succ[i])
            leaves = leaves || !in_shoal(t);
      EXPECT_TRUE(leaves);
      continue;
    }
    // Around the source the main solver finds no abstract path either: its
    // first step stays outside the shoal, as the refiner's does.
    if (at == ShoalAt::AroundTheSource) {
      EXPECT_EQ(
          dynamic_cast<qrx::ic3::SmtAbsRLiveInvarChecker&>(*c).prover->cex_handler.num_refinements,
          0);
    }
    EXPECT_FALSE(bad);
    const qrx::Term_* inv = c->get_shoal();
    for (std::uint32_t t : f.succ[src])
      if (!in_shoal(t)) {
        EXPECT_TRUE(holds(inv, t)) << "successor " << t;
      }
    // The invariant is a shoal the recurrence prover can add: a step from
    // one of its states outside the shoal that stays outside the shoal
    // stays in it, and none of its states outside the target has a
    // successor outside the shoal.
    for (std::uint32_t i = 0; i < n; ++i)
      if (!in_shoal(i) && holds(inv, i))
        for (std::uint32_t t : f.succ[i])
          if (!in_shoal(t)) {
            EXPECT_TRUE(holds(inv, t)) << "step " << i << " to " << t;
            EXPECT_FALSE(f.fair[i]) << "state " << i;
          }
  }
}

// An abstract cube is wider than the state it was taken from: one that
// meets the successors of the source, blocked, cut them out of the
// invariant.
TEST(SmtAbsRLiveInvarChecker,
     FromASourceAnswersAgreeWithTheExplicitSearchAndInvariantsHoldItsSuccessors) {
  std::mt19937 rng(5);
  int answers[2] = {0, 0};
  check_random_queries(rng, 400, ShoalAt::MissingTheSource, answers);
  EXPECT_GT(answers[0], 100);
  EXPECT_GT(answers[1], 100);
}

// A source inside a shoal is the source of the search all the same: a path
// through its successors outside the shoal is found, and around the source
// nothing is. Neither may end in a failed refinement: the refiner's path
// leaves the source as the main solver does, and the main solver's first
// step stays out of the shoal as the refiner's does.
TEST(SmtAbsRLiveInvarChecker, FromASourceInsideAShoalAnswersAgreeWithTheExplicitSearch) {
  std::mt19937 rng(6);
  int through[2] = {0, 0}, around[2] = {0, 0};
  check_random_queries(rng, 200, ShoalAt::ThroughTheSource, through);
  check_random_queries(rng, 200, ShoalAt::AroundTheSource, around);
  EXPECT_GT(through[0], 30);
  EXPECT_GT(through[1], 30);
  EXPECT_EQ(around[0], 200);
}

} // namespace
