// The recurrence invariant checker over Boolean IC3 against an explicit
// search of small random systems: one checker (one core) per sequence of
// queries, shoals added between checks, from the initial states or from a
// given source state. Traces are paths over state variables, each step
// sorted; shoals hold in every state the search can reach.
#include "qrx/ic3/reduce/SatRLiveInvarChecker.h"

#include "qrx/ic3/core/IC3State.h"
#include "qrx_ic3/random_bool_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::ModelManager;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx::ic3::RLiveInvarChecker;
using qrx::ic3::RLiveQuery;
using qrx::ic3::SatRLiveInvarCheckerFactory;
using Cube = std::vector<TheoryLit>;

// A random system with a liveness property, its query and the explicit view
// of what the query asks.
struct Recurrence {
  Recurrence(std::mt19937& rng, int n, int m) : sys(n, m, rng) {
    const unsigned states = 1u << n;
    // The target fails on a few random states.
    target = sys.tm.get_true_term();
    for (int k = 0; k < 3; ++k)
      target = sys.land(target, sys.lnot(sys.cube(rng() % states)));
    sys.ts.add_property(target, Property::LIVENESS);
    model.init(sys.ts);
    shoal.assign(states, false);
  }
  void add_shoal(unsigned s) {
    shoal[s] = true;
    shoals_added.push_back(sys.cube(s));
  }
  // The states the search reaches: the initial state, or the successors of
  // the source, then steps that stay out of the shoals.
  std::vector<unsigned> level0() const {
    return source < 0 ? std::vector<unsigned>{0} : sys.successors(unsigned(source));
  }
  bool step_allowed(unsigned s, unsigned t) const { return !shoal[s] && !shoal[t]; }
  std::vector<bool> reached() const {
    return sys.reachable(level0(), [&](unsigned s, unsigned t) { return step_allowed(s, t); });
  }
  bool bad(unsigned s) {
    if (sys.holds(target, s)) return false;
    for (unsigned t : sys.successors(s))
      if (!shoal[t]) return true;
    return false;
  }
  int expected() {
    const std::vector<bool> r = reached();
    for (unsigned s = 0; s < r.size(); ++s)
      if (r[s] && bad(s)) return 1;
    return 0;
  }
  bool matches(const Cube& c, unsigned s) const {
    for (TheoryLit l : c) {
      const auto it = std::find(sys.x.begin(), sys.x.end(), l.atom());
      if (it == sys.x.end()) return false;
      if ((((s >> (it - sys.x.begin())) & 1) != 0) == l.negated()) return false;
    }
    return true;
  }
  // Empty when the trace is a path of the query from level 0 to a bad state,
  // over state variables with each step sorted; else what is wrong.
  std::string check_trace(const std::vector<Cube>& trace) {
    if (trace.empty()) return "empty trace";
    for (const Cube& c : trace) {
      if (!std::is_sorted(c.begin(), c.end(), qrx::ic3::cube_lt)) return "step not sorted";
      for (TheoryLit l : c)
        if (!model.is_statevar(l.atom())) return "literal of a non-state atom";
    }
    const unsigned states = 1u << sys.n;
    std::vector<bool> frontier(states, false);
    for (unsigned s : level0())
      frontier[s] = matches(trace[0], s);
    for (std::size_t i = 1; i < trace.size(); ++i) {
      std::vector<bool> next(states, false);
      for (unsigned s = 0; s < states; ++s)
        if (frontier[s])
          for (unsigned t : sys.successors(s))
            if (step_allowed(s, t) && matches(trace[i], t)) next[t] = true;
      frontier = std::move(next);
    }
    for (unsigned s = 0; s < states; ++s)
      if (frontier[s] && bad(s)) return "";
    return "no path of " + std::to_string(trace.size()) + " steps to a bad state";
  }

  qrx_ic3_test::RandomBoolSystem sys;
  const Term_* target;
  ModelManager model{&sys.tm};
  std::vector<bool> shoal;
  std::vector<const Term_*> shoals_added;
  int source = -1; // the source state, or -1 for the initial states
};

// The frame bounds a prover reports, in order.
struct Bounds : qrx::ic3::Prover::SearchBoundCallback {
  void notify(int bound) const override { seen.push_back(bound); }
  mutable std::vector<int> seen;
};

// The cube of state s as a query's source.
Cube source_cube(Recurrence& r, unsigned s) {
  Cube c = r.sys.excluding(s, (1u << r.sys.n) - 1);
  for (TheoryLit& l : c)
    l = ~l; // the cube of the state, not the clause excluding it
  std::sort(c.begin(), c.end(), qrx::ic3::cube_lt);
  return c;
}

// With move_source, every check after the first asks from another source
// state (or from the initial states) of the same checker.
void run_sequences(bool enlarge, bool move_source = false) {
  std::mt19937 rng(enlarge ? 17 : move_source ? 29 : 3);
  int checks = 0, found = 0, proved = 0, resumed = 0;
  for (int round = 0; round < 24; ++round) {
    Recurrence r(rng, 3 + static_cast<int>(rng() % 3), 1 + static_cast<int>(rng() % 2));
    OptionsManager opts;
    opts.live.rlive_enlarge_shoals = enlarge;
    qrx::Logger logger;
    RLiveQuery q(&r.model, 0);
    if (round % 2 == 1) {
      r.source = static_cast<int>(rng() % (1u << r.sys.n));
      q.set_source_state(source_cube(r, unsigned(r.source)));
    }
    SatRLiveInvarCheckerFactory factory;
    std::unique_ptr<RLiveInvarChecker> checker(factory.new_invar_checker(&logger, &r.model, &opts));
    Bounds bounds;
    checker->set_search_bound_callback(&bounds);
    for (int k = 0; k < 4; ++k) {
      const std::string where = "round " + std::to_string(round) + " check " + std::to_string(k);
      if (move_source && k > 0) {
        r.source = static_cast<int>(rng() % ((1u << r.sys.n) + 1)) - 1;
        q.set_source_state(r.source < 0 ? Cube{} : source_cube(r, unsigned(r.source)));
        bounds.seen.clear();
      }
      const std::size_t before = bounds.seen.size();
      const int answer = static_cast<int>(checker->check(q));
      ++checks;
      // A later check resumes with the frames it has: the bounds go on
      // growing, where a new initialisation would start again from 0.
      if (before > 0 && bounds.seen.size() > before) {
        ++resumed;
        EXPECT_GE(bounds.seen[before], bounds.seen[before - 1]) << where;
      }
      ASSERT_EQ(answer, r.expected()) << where;
      if (answer == 1) {
        ++found;
        std::vector<Cube> trace;
        checker->get_trace(&trace);
        EXPECT_EQ(r.check_trace(trace), "") << where;
        EXPECT_EQ(checker->get_shoal(), r.sys.tm.get_true_term()) << where;
      } else {
        ++proved;
        const Term_* shoal = checker->get_shoal();
        const std::vector<bool> reached = r.reached();
        for (unsigned s = 0; s < reached.size(); ++s)
          if (reached[s]) {
            EXPECT_TRUE(r.sys.holds(shoal, s)) << where << " state " << s;
          }
      }
      // A new shoal for the next check, in the query and in the search.
      const unsigned s = rng() % (1u << r.sys.n);
      r.add_shoal(s);
      q.add_shoal(r.sys.cube(s));
      checker->add_shoal(r.sys.cube(s));
    }
  }
  EXPECT_GT(found, checks / 8);
  EXPECT_GT(proved, checks / 8);
  if (!move_source) {
    EXPECT_GT(resumed, 0);
  }
}

TEST(SatRLiveInvarChecker, AnswersQueriesAsAnExplicitSearch) {
  run_sequences(false);
}

TEST(SatRLiveInvarChecker, EnlargedShoalsStillHoldWhereTheSearchGoes) {
  run_sequences(true);
}

TEST(SatRLiveInvarChecker, ANewSourceStateKeepsNoClausesOfTheOldOne) {
  // Level 0 is the successors of the source: the clauses learnt there for
  // one source would exclude states another source reaches.
  run_sequences(false, true);
}

TEST(SatRLiveInvarChecker, PrintsOneVerbosityLevelBelowItsCaller) {
  qrx_ic3_test::SimplifyingTerms t;
  qrx::ic3::TransitionSystem ts(&t.tm);
  const Term_* x = t.bvar("x");
  ts.add_state_var(x, t.bvar("x.next"));
  ts.set_init(x);
  ts.set_trans(t.bvar("x.next"));
  ts.add_property(x, Property::LIVENESS);
  ModelManager model(&t.tm);
  model.init(ts);
  OptionsManager opts;
  for (auto [given, inner] : {std::pair{0, 0}, {1, 0}, {2, 1}, {5, 4}}) {
    qrx::Logger logger;
    logger.verbosity = given;
    logger.enable_section("IC3");
    qrx::ic3::SatRLiveInvarChecker checker(&logger, &model, &opts);
    EXPECT_EQ(checker.logger.verbosity, inner) << given;
    EXPECT_TRUE(checker.logger.section_enabled("IC3"));
    EXPECT_FALSE(checker.logger.section_enabled("LA"));
    EXPECT_EQ(checker.logger.out, logger.out);
    qrx::Logger reducer; // as get_shoal makes it for the reducer
    qrx::ic3::copy_logger_one_level_down(checker.logger, reducer);
    EXPECT_EQ(reducer.verbosity, given == 5 ? 3 : 0) << given;
  }
}

// A three-bit counter from 0 whose target fails at 7: with at most four
// frames the search stops without an answer, and no shoal comes of it.
TEST(SatRLiveInvarChecker, ACheckWithoutAnAnswerGivesNoShoal) {
  qrx_ic3_test::SimplifyingTerms t;
  std::vector<const Term_*> x, xn;
  qrx::ic3::TransitionSystem ts(&t.tm);
  for (int i = 0; i < 3; ++i) {
    x.push_back(t.bvar("x" + std::to_string(i)));
    xn.push_back(t.bvar("x" + std::to_string(i) + ".next"));
    ts.add_state_var(x[i], xn[i]);
  }
  ts.set_init(t.land(t.lnot(x[0]), t.land(t.lnot(x[1]), t.lnot(x[2]))));
  const Term_* carry1 = x[0];
  const Term_* carry2 = t.land(x[0], x[1]);
  auto xor2 = [&](const Term_* a, const Term_* b) { return t.lnot(t.tm.make_iff(a, b)); };
  ts.set_trans(
      t.land(t.tm.make_iff(xn[0], t.lnot(x[0])), t.land(t.tm.make_iff(xn[1], xor2(x[1], carry1)),
                                                        t.tm.make_iff(xn[2], xor2(x[2], carry2)))));
  ts.add_property(t.lnot(t.land(x[0], t.land(x[1], x[2]))), Property::LIVENESS);
  ModelManager model(&t.tm);
  model.init(ts);
  for (bool enlarge : {false, true}) {
    OptionsManager opts;
    opts.ic3core.max_frames = 4;
    opts.live.rlive_enlarge_shoals = enlarge;
    qrx::Logger logger;
    RLiveQuery q(&model, 0);
    qrx::ic3::SatRLiveInvarChecker checker(&logger, &model, &opts);
    EXPECT_EQ(checker.check(q), qrx::ic3::Verdict::UNKNOWN);
    EXPECT_EQ(checker.get_shoal(), t.tm.get_true_term());
    opts.ic3core.max_frames = 0;
    EXPECT_EQ(checker.check(q), qrx::ic3::Verdict::VIOLATED);
  }
}

// From the source 0 the search steps to 1, which falsifies the target and
// steps on to 2 (and stays there); 3 falsifies the target too but is never
// reached. With 2 a shoal, 1 is bad no more: no bad state is reachable.
TEST(SatRLiveInvarChecker, ACheckAfterAViolatedInitialCheckStillStartsFromTheSource) {
  qrx_ic3_test::SimplifyingTerms t;
  const Term_ *x0 = t.bvar("x0"), *x1 = t.bvar("x1");
  qrx::ic3::TransitionSystem ts(&t.tm);
  ts.add_state_var(x0, t.bvar("x0.next"));
  ts.add_state_var(x1, t.bvar("x1.next"));
  ts.set_init(t.land(t.lnot(x0), t.lnot(x1)));
  const Term_* same = t.tm.make_iff(x0, x1);
  ts.set_trans(t.land(t.tm.make_iff(t.bvar("x0.next"), same),
                      t.tm.make_iff(t.bvar("x1.next"), t.lor(x0, x1))));
  auto cube = [&](bool b0, bool b1) { return t.land(b0 ? x0 : t.lnot(x0), b1 ? x1 : t.lnot(x1)); };
  ts.add_property(t.land(t.lnot(cube(true, false)), t.lnot(cube(true, true))), Property::LIVENESS);
  ModelManager model(&t.tm);
  model.init(ts);
  OptionsManager opts;
  qrx::Logger logger;
  RLiveQuery q(&model, 0);
  q.set_source_state({TheoryLit(x0, true), TheoryLit(x1, true)});
  std::sort(q.source.begin(), q.source.end(), qrx::ic3::cube_lt);
  SatRLiveInvarCheckerFactory factory;
  std::unique_ptr<RLiveInvarChecker> checker(factory.new_invar_checker(&logger, &model, &opts));
  ASSERT_EQ(checker->check(q), qrx::ic3::Verdict::VIOLATED);
  std::vector<Cube> trace;
  checker->get_trace(&trace);
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], (Cube{TheoryLit(x0, false), TheoryLit(x1, true)}));
  q.add_shoal(cube(false, true));
  checker->add_shoal(cube(false, true));
  EXPECT_EQ(checker->check(q), qrx::ic3::Verdict::HOLDS);
}

} // namespace
