// The recurrence-based liveness prover on Boolean IC3: verdicts against an
// explicit lasso search of small random systems (z3 replays every lasso),
// over dead-state pruning and shoal enlargement; the search counted, its
// progress markers and bound callbacks; dead-state pruning on its own; the
// well-founded-relation encoding of ranking relations.
#include "qrx/ic3/rlive/RLive.h"

#include "qrx/ic3/core/IC3State.h"
#include "qrx/ic3/rlive/RLiveRefiner.h"
#include "qrx_ic3/given_certificate.h"
#include "qrx_ic3/lasso_oracle.h"
#include "qrx_ic3/random_bool_system.h"
#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx::ic3::ProverMode;
using qrx::ic3::RankRel;
using qrx::ic3::RLive;
using qrx::ic3::RLiveInfQuery;
using qrx_ic3_test::RandomBoolSystem;
using Cubes = qrx::ic3::Prover::Cubes;

// A random Boolean system whose property fails on a few random states.
struct Recurrent {
  Recurrent(std::mt19937& rng, int n, int m, int fails) : sys(n, m, rng) {
    const unsigned states = 1u << n;
    target = sys.tm.get_true_term();
    for (int k = 0; k < fails; ++k)
      target = sys.land(target, sys.lnot(sys.cube(rng() % states)));
    init = sys.ts.get_init();
    trans = sys.ts.get_trans();
    sys.ts.add_property(target, Property::LIVENESS);
    model.init(sys.ts);
  }
  // Whether a reachable fair state (target false) lies on a cycle.
  bool violated() {
    std::vector<std::vector<std::uint32_t>> succ;
    std::vector<char> bad;
    for (unsigned s = 0; s < (1u << sys.n); ++s) {
      const std::vector<unsigned> t = sys.successors(s);
      succ.emplace_back(t.begin(), t.end());
      bad.push_back(sys.holds(target, s) ? 0 : 1);
    }
    unsigned reachable = 0;
    return qrx_ic3_test::bad_cycle_reachable(succ, {0}, bad, &reachable);
  }
  bool own(TheoryLit l) const {
    return std::find(sys.x.begin(), sys.x.end(), l.atom()) != sys.x.end();
  }

  RandomBoolSystem sys;
  qrx::ic3::ModelManager model{&sys.tm};
  const Term_* target;
  const Term_* init;
  const Term_* trans;
};

struct Options {
  const char* name;
  bool prune_dead;
  bool enlarge_shoals;
};

TEST(RLive, BooleanVerdictsAgreeWithTheExplicitSearch) {
  const Options table[] = {
      {"plain", false, false},
      {"dead pruning", true, false},
      {"enlarged shoals", false, true},
      {"both", true, true},
  };
  qrx_ic3_test::Z3Session z3;
  for (const Options& o : table) {
    SCOPED_TRACE(o.name);
    std::mt19937 rng(11);
    int violated = 0, held = 0;
    for (int i = 0; i < 30; ++i) {
      SCOPED_TRACE(i);
      Recurrent r(rng, 4, 1, 1 + int(rng() % 3));
      const bool expect = r.violated();
      OptionsManager opts;
      opts.live.rlive_prune_dead = o.prune_dead;
      opts.live.rlive_enlarge_shoals = o.enlarge_shoals;
      qrx::Logger logger;
      RLive p(&logger, &r.model, &opts, ProverMode::CONCRETE_IC3);
      const qrx::ic3::Verdict res = p.prove(0);
      ASSERT_EQ(res, expect ? qrx::ic3::Verdict::VIOLATED : qrx::ic3::Verdict::HOLDS);
      Cubes trace;
      const int loop = p.get_counterexample_trace(&trace);
      if (!expect) {
        EXPECT_EQ(loop, -2);
        ++held;
        continue;
      }
      ++violated;
      qrx_ic3_test::check_lasso(
          r.sys.tm, r.model, r.init, r.trans, r.sys.x, [&](TheoryLit l) { return r.own(l); },
          r.sys.lnot(r.target), trace, loop, z3);
    }
    EXPECT_GE(violated, 5);
    EXPECT_GE(held, 5);
  }
}

// Records the bounds the user's callback is given.
struct Bounds : qrx::ic3::Prover::SearchBoundCallback {
  void notify(int bound) const override { seen.push_back(bound); }
  mutable std::vector<int> seen;
};

TEST(RLive, TheUserSeesEachSearchBoundOnceAndGrowing) {
  std::mt19937 rng(5);
  int total = 0;
  for (int i = 0; i < 20; ++i) {
    Recurrent r(rng, 5, 1, 3);
    OptionsManager opts;
    qrx::Logger logger;
    RLive p(&logger, &r.model, &opts, ProverMode::CONCRETE_IC3);
    Bounds b;
    p.set_search_bound_callback(&b);
    p.prove(0);
    for (std::size_t k = 1; k < b.seen.size(); ++k)
      EXPECT_LT(b.seen[k - 1], b.seen[k]);
    total += int(b.seen.size());
  }
  EXPECT_GT(total, 0);
}

// x0 stays false for ever and the property is not x0: no fair state is
// reachable.
TEST(RLive, NoFairStateTakesOneSequenceAndOneQuery) {
  std::mt19937 rng(1);
  RandomBoolSystem sys(2, 0, rng);
  const Term_* x0 = sys.x[0];
  sys.ts.set_trans(sys.land(sys.tm.make_iff(sys.xn[0], sys.tm.get_false_term()),
                            sys.tm.make_iff(sys.xn[1], sys.x[1])));
  sys.ts.add_property(sys.lnot(x0), Property::LIVENESS);
  qrx::ic3::ModelManager model{&sys.tm};
  model.init(sys.ts);
  OptionsManager opts;
  qrx::Logger logger;
  RLive p(&logger, &model, &opts, ProverMode::CONCRETE_IC3);
  EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  const qrx::ic3::Prover::Stats s = p.get_stats();
  const std::vector<std::string> names = {"rlive_num_sequences",
                                          "rlive_num_queries",
                                          "rlive_num_shoals",
                                          "rlive_max_sequence_length",
                                          "rlive_num_liveness_refinements",
                                          "rlive_num_liveness_predicates",
                                          "rlive_num_liveness_rankrels",
                                          "rlive_num_dead_pruning_calls",
                                          "rlive_num_dead_pruning_shoals",
                                          "rlive_num_dead_pruning_blocked",
                                          "rlive_dead_pruning_time",
                                          "rlive_prove_time"};
  ASSERT_EQ(s.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(s[i].first, names[i]);
  EXPECT_EQ(s[0].second, "1");
  EXPECT_EQ(s[1].second, "1");
  Cubes trace;
  EXPECT_EQ(p.get_counterexample_trace(&trace), -2);
}

// The prover with the main check's invariant ("false") or the shoals (none)
// broken as the test asks.
class BrokenRLive : public RLive {
public:
  using RLive::RLive;
  const Term_* main_invariant(qrx::ic3::RLiveInvarChecker& main) override {
    const Term_* inv = RLive::main_invariant(main);
    if (drop_shoals) shoals.clear();
    return break_invariant ? model->get_term_manager()->get_false_term() : inv;
  }
  bool break_invariant = false;
  bool drop_shoals = false;
};

// A "holds" stands on the main check's invariant and the shoals, checked in
// a fresh solver: 0 -> 1 -> 2 -> 2 (3 -> 3) meets the fair state 1 once;
// the shoal of 2 takes its successor. Without the invariant, or without
// the shoal, the certificate fails and the answer is unknown.
TEST(RLive, HoldsStandOnTheMainInvariantAndTheShoalsChecked) {
  for (int broken : {0, 1, 2}) {
    SCOPED_TRACE(broken);
    std::mt19937 rng(1);
    RandomBoolSystem sys(2, 0, rng);
    const Term_* x0 = sys.x[0];
    const Term_* x1 = sys.x[1];
    sys.ts.set_trans(sys.land(
        sys.tm.make_iff(sys.xn[0], sys.lor(sys.land(sys.lnot(x0), sys.lnot(x1)), sys.land(x0, x1))),
        sys.tm.make_iff(sys.xn[1], sys.lor(x0, x1))));
    sys.ts.add_property(sys.lnot(sys.cube(1)), Property::LIVENESS);
    qrx::ic3::ModelManager model{&sys.tm};
    model.init(sys.ts);
    for (bool prune : {true, false}) {
      SCOPED_TRACE(prune);
      OptionsManager opts;
      opts.live.rlive_prune_dead = prune;
      qrx::Logger logger;
      BrokenRLive p(&logger, &model, &opts, ProverMode::CONCRETE_IC3);
      p.break_invariant = broken == 1;
      p.drop_shoals = broken == 2;
      if (broken == 0) {
        EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
        EXPECT_FALSE(p.shoals.empty());
      } else {
        EXPECT_EQ(qrx_ic3_test::no_answer_reason(p),
                  "the recurrence certificate fails: the prover's answer is unknown");
      }
    }
  }
}

TEST(RLive, ProgressMarkersOnlyAtVerbosityThree) {
  for (int verbosity : {2, 3, 4}) {
    SCOPED_TRACE(verbosity);
    std::mt19937 rng(3);
    Recurrent r(rng, 4, 1, 2);
    OptionsManager opts;
    std::ostringstream out;
    qrx::Logger logger;
    logger.out = &out;
    logger.verbosity = verbosity;
    logger.enable_section("IC3");
    RLive p(&logger, &r.model, &opts, ProverMode::CONCRETE_IC3);
    p.prove(0);
    const bool markers = out.str().find('^') != std::string::npos;
    EXPECT_EQ(markers, verbosity == 3) << out.str();
  }
}

// ---- dead-state pruning ----

// x0' = x0 and x0 allows no step: a state with x0 has no successor.
struct DeadEnd {
  DeadEnd() : sys(2, 0, rng) {
    sys.ts.set_trans(sys.land(sys.lnot(sys.x[0]), sys.tm.make_iff(sys.xn[1], sys.lnot(sys.x[1]))));
    sys.ts.add_property(sys.x[1], Property::LIVENESS);
    model.init(sys.ts);
  }
  std::mt19937 rng{1};
  RandomBoolSystem sys;
  qrx::ic3::ModelManager model{&sys.tm};
};

TEST(RLiveDeadPruning, OffCountsNothing) {
  DeadEnd d;
  OptionsManager opts;
  opts.live.rlive_prune_dead = false;
  qrx::Logger logger;
  RLive p(&logger, &d.model, &opts, ProverMode::CONCRETE_IC3);
  RLiveInfQuery q(&d.model, &opts, 0);
  std::vector<const Term_*> shoals{d.sys.x[0]};
  EXPECT_FALSE(p.prune_dead({TheoryLit(d.sys.x[0], false)}, shoals, q));
  EXPECT_EQ(shoals.size(), 1u);
  EXPECT_EQ(p.num_dead_pruning_calls, 0u);
}

TEST(RLiveDeadPruning, StatesWithoutSuccessorsAreDead) {
  DeadEnd d;
  OptionsManager opts;
  qrx::Logger logger;
  RLive p(&logger, &d.model, &opts, ProverMode::CONCRETE_IC3);
  RLiveInfQuery q(&d.model, &opts, 0);
  p.init_dead_pruning(q);
  std::vector<const Term_*> shoals;
  // x0 and not x1: no step at all; the core keeps x0 only.
  EXPECT_TRUE(p.prune_dead({TheoryLit(d.sys.x[0], false), TheoryLit(d.sys.x[1], true)}, shoals, q));
  ASSERT_EQ(shoals.size(), 1u);
  EXPECT_EQ(shoals[0], d.sys.x[0]);
  EXPECT_EQ(p.num_dead_pruning_blocked, 1u);
  // not x0 and x1 steps to a state with a successor.
  shoals.clear();
  EXPECT_FALSE(
      p.prune_dead({TheoryLit(d.sys.x[0], true), TheoryLit(d.sys.x[1], false)}, shoals, q));
  // With the shoal "x0 or not x0" nothing has a successor: the solver is
  // unsatisfiable without assumptions and the shoal is true.
  p.dp_solver->add_formula(d.sys.tm.make_not(d.model.next(d.sys.lnot(d.sys.x[0]))), TheoryLit());
  p.dp_solver->add_formula(d.sys.tm.make_not(d.model.next(d.sys.x[0])), TheoryLit());
  shoals.clear();
  EXPECT_TRUE(p.prune_dead({TheoryLit(d.sys.x[1], false)}, shoals, q));
  ASSERT_EQ(shoals.size(), 1u);
  EXPECT_EQ(shoals[0], d.sys.tm.get_true_term());
}

// ---- well-founded-relation encoding ----

struct Counter : qrx_ic3_test::LinSystem {
  explicit Counter(bool reals) : LinSystem(reals) {
    x = state("x");
    y = state("y");
    ts.set_init(land(eq(x, num(5)), eq(y, num(0))));
    ts.set_trans(land(eq(nx(x), minus(x, num(1))), eq(nx(y), y)));
    ts.add_property(leq(x, num(0)), Property::LIVENESS);
    model.init(ts);
  }
  const Term_* x;
  const Term_* y;
};

TEST(RLiveWellFounded, FirstEncodingWithoutRelationsOnlySaves) {
  Counter c(false);
  OptionsManager opts;
  qrx::Logger logger;
  RLive p(&logger, &c.model, &opts, ProverMode::IMPLICIT_ABSTRACTION);
  p.prop = c.model.properties()[0].term;
  RLiveInfQuery q(&c.model, &opts, 0);
  EXPECT_EQ(p.get_prop_premise(q), nullptr);
  const std::size_t vars = c.model.statevars().size();
  p.install_wfr_encoding(q, {});
  ASSERT_NE(q.wf_saved, nullptr);
  EXPECT_EQ(q.wf_saved->get_symbol()->get_name(), ".wf_saved");
  EXPECT_EQ(c.model.statevars().size(), vars + 1);
  EXPECT_EQ(q.aux_vars.size(), 1u);
  EXPECT_EQ(p.get_prop_premise(q), q.wf_saved);
  // Not saved initially; once saved, saved for ever; saved only in a fair
  // state (x <= 0 false).
  const Term_* w = q.wf_saved;
  const Term_* wn = c.model.next(w);
  qrx_ic3_test::Z3Session z3;
  EXPECT_EQ(z3.solve(c.tm, c.land(c.model.get_init(), w)), 0);
  EXPECT_EQ(z3.solve(c.tm, c.land(c.model.get_trans(), c.land(w, c.lnot(wn)))), 0);
  EXPECT_EQ(z3.solve(c.tm, c.land(c.model.get_trans(),
                                  c.land(c.land(c.lnot(w), wn), c.leq(c.x, c.num(0))))),
            0);
  EXPECT_EQ(z3.solve(c.tm, c.land(c.model.get_trans(), c.land(c.lnot(w), wn))), 1);
}

TEST(RLiveWellFounded, CopiesAndDecreases) {
  struct Row {
    bool reals;
  };
  for (const Row row : {Row{false}, Row{true}}) {
    SCOPED_TRACE(row.reals ? "reals" : "integers");
    Counter c(row.reals);
    OptionsManager opts;
    qrx::Logger logger;
    RLive p(&logger, &c.model, &opts, ProverMode::IMPLICIT_ABSTRACTION);
    p.prop = c.model.properties()[0].term;
    RLiveInfQuery q(&c.model, &opts, 0);
    const RankRel r1{c.x, c.num(0)};
    const RankRel r2{c.plus(c.x, c.y), c.y};
    q.rankrels = {r1, r2};
    p.install_wfr_encoding(q, q.rankrels);
    // x and y get one copy each, though x is in both relations.
    ASSERT_EQ(q.saved_copies.size(), 2u);
    EXPECT_EQ(q.saved_copies[c.x]->get_symbol()->get_name(), ".saved.x");
    EXPECT_EQ(q.aux_vars.size(), 3u);
    ASSERT_NE(q.delta, nullptr);
    const Term_* d = row.reals ? q.delta : c.num(1);
    if (row.reals) {
      EXPECT_NE(q.delta, c.num(1));
    }
    const Term_* sx = q.saved_copies[c.x];
    const Term_* sy = q.saved_copies[c.y];
    const Term_* acc = c.lor(
        c.lor(c.tm.get_false_term(), c.land(c.leq(c.num(0), c.x), c.leq(c.plus(c.x, d), sx))),
        c.land(c.leq(c.y, c.plus(c.x, c.y)), c.leq(c.plus(c.plus(c.x, c.y), d), c.plus(sx, sy))));
    EXPECT_EQ(p.get_prop_premise(q), c.land(c.lnot(acc), q.wf_saved));
  }
}

// ---- the abstract-loop refiner ----

TEST(RLiveRefiner, LoopsOfTheFlattenedChainLongestFirstStatesByTermOrder) {
  Counter c(false);
  OptionsManager opts;
  qrx::Logger logger;
  qrx::ic3::RLiveRefiner r(&logger, &c.model, &opts);
  const TheoryLit a(c.leq(c.x, c.num(3)), false), b(c.leq(c.x, c.num(3)), true);
  const TheoryLit d(c.leq(c.y, c.num(0)), false);
  // Flattened: a b a b a d; the loop start is the first trace's end.
  const qrx::ic3::RLiveRefiner::Stack stack = {{{a}, {b}}, {{a}, {b}, {a}}, {{d}}};
  qrx::ic3::RLiveRefiner::AbstractLoopEnumerator e(&r, 0, stack);
  EXPECT_EQ(e.loop_index, 1u);
  ASSERT_EQ(e.trace.size(), 6u);
  const Term_* ta = a.atom();
  const Term_* tb = c.lnot(a.atom());
  struct Want {
    std::size_t length, loop;
  };
  std::vector<Want> want_a = {{4, 0}, {2, 0}}, want_b = {{3, 1}};
  std::vector<Want> want = ta->get_id() < tb->get_id() ? want_a : want_b;
  const std::vector<Want>& rest = ta->get_id() < tb->get_id() ? want_b : want_a;
  want.insert(want.end(), rest.begin(), rest.end());
  qrx::ic3::RLiveRefiner::Trace out;
  std::size_t loop = 0;
  for (const Want& w : want) {
    ASSERT_TRUE(e.next(out, loop));
    EXPECT_EQ(out.size(), w.length);
    EXPECT_EQ(loop, w.loop);
  }
  EXPECT_FALSE(e.next(out, loop));
}

// No abstract state repeats, so no candidate is tried; the incremental
// bounded checker is told x = 99 at step 0 (x starts at 5), so it ends
// early: nothing is learnt, and that is no refinement.
TEST(RLiveRefiner, NothingLearntWhenNoPathExistsIsNoRefinement) {
  Counter c(false);
  c.model.add_step_constraint(c.eq(c.x, c.num(99)), 0);
  OptionsManager opts;
  opts.bmc.incremental = true;
  qrx::Logger logger;
  RLiveInfQuery q(&c.model, &opts, 0);
  qrx::ic3::RLiveRefiner r(&logger, &c.model, &opts);
  r.initialize(q);
  const TheoryLit a(c.leq(c.x, c.num(3)), false), d(c.leq(c.y, c.num(0)), false);
  const qrx::ic3::RLiveRefiner::Stack stack = {{{a}, {~a}}, {{d}}};
  const qrx::ic3::RLiveRefiner::RefineResult res = r.refine(0, stack);
  EXPECT_EQ(res.status, 2);
  EXPECT_TRUE(res.preds.empty());
  EXPECT_TRUE(res.rankrels.empty());
}

} // namespace
