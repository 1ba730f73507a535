// IC3 over a localisation abstraction: on the generated families it agrees
// with the known answers and with berkeley-abc's pdr under both
// refinements, its counterexamples replay on the record and its invariants
// pass the checker on the concrete model; the abstraction leaves out the
// latches a property does not need; the visible sets, the abstract
// next-state form and the frame formulas behave as the refinements rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/ic3/AbsIC3.h"
#include "tenic3/ic3/engine_run.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/abc_oracle.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::Verdict;

using tenic3::AbsIC3;
using tenic3::AigManager;
using tenic3::Cube;
using tenic3::Model;
using tenic3::Options;
using namespace tenic3_test;

namespace {

// The refinement settings every model is checked under.
const std::vector<std::vector<std::string>>& settings() {
  static const std::vector<std::vector<std::string>> s = {
      {},
      {"-aic3-ref-bmc", "0"},
      {"-aic3-ref-bmc-maxiter", "0"},
      {"-aic3-ref-bmc-maxiter", "3", "-seed", "5"},
      {"-ic3-unroll", "0"},
      {"-ic3-unroll", "0", "-aic3-ref-bmc", "0"},
      {"-ic3-unroll", "1", "-aic3-ref-bmc", "0", "-ic3-indgen-mic", "1"},
      {"-ic3-indgen-mic", "1", "-ic3-single-trans-solver", "0"},
      {"-ic3-relind", "0", "-cnf-algo", "1", "-sat-preproc", "0"},
  };
  return s;
}

TEST(AbsIC3Test, GeneratedFamiliesUnderBothRefinements) {
  for_each_generated_model({3u, 4u, 6u}, [](test_support::GeneratedModel& g, Verdict expected) {
    for (const auto& args : settings()) {
      const EngineRun r = run_engine("aic3", g.aig.get(), args);
      expect_checked_answer(r, expected, joined(args));
      if (r.result == Verdict::VIOLATED) {
        EXPECT_GT(static_cast<int>(r.trace.size()), g.bad_frame);
      }
    }
  });
}

TEST(AbsIC3Test, AgreesWithAbcPdr) {
  const bool ran =
      for_each_family_with_pdr({5u, 8u}, [](test_support::GeneratedModel& g, Verdict expected) {
        for (const char* ref : {"1", "0"})
          for (const char* seed : {"1", "42"}) {
            const std::vector<std::string> args = {"-aic3-ref-bmc", ref, "-seed", seed};
            expect_checked_answer(run_engine("aic3", g.aig.get(), args), expected, joined(args));
          }
      });
  if (!ran) GTEST_SKIP() << "berkeley-abc is not installed";
}

// The data latches of a FIFO do not matter for its overflow: the proof
// leaves them invisible, so even the top frame sees fewer latches than the
// model has. The figures come in their place before the run time.
TEST(AbsIC3Test, AbstractionLeavesOutLatchesThePropertyDoesNotNeed) {
  for (const char* ref : {"1", "0"})
    for (unsigned n : {4u, 6u}) {
      SCOPED_TRACE(std::string("ref-bmc ") + ref + " fifo " + std::to_string(n));
      test_support::GeneratedModel g = test_support::generate("fifo", n, true, false);
      const EngineRun r = run_engine("aic3", g.aig.get(), {"-aic3-ref-bmc", ref});
      ASSERT_EQ(r.result, Verdict::HOLDS);
      const unsigned latches = g.aig->num_latches;
      const unsigned lowest = std::stoul(r.stat("min_refinement_vars"));
      const unsigned highest = std::stoul(r.stat("max_refinement_vars"));
      const unsigned average = std::stoul(r.stat("avg_refinement_vars"));
      EXPECT_GT(std::stoul(r.stat("num_refinements")), 0u);
      EXPECT_GT(highest, 0u);
      EXPECT_LE(highest, latches - n) << "a data latch became visible";
      EXPECT_LE(lowest, average);
      EXPECT_LE(average, highest);
      ASSERT_GE(r.stats.size(), 7u);
      const std::size_t k = r.stats.size();
      const std::vector<std::string> tail = {
          "num_refinements",     "refinement_time", "min_refinement_vars", "max_refinement_vars",
          "avg_refinement_vars", "prove_time",      "memory_used_mb"};
      for (std::size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(r.stats[k - tail.size() + i].first, tail[i]);
      const std::string time = r.stat("refinement_time");
      EXPECT_EQ(time[time.size() - 4], '.') << time;
    }
}

// An engine over a small model for the operations below: a 2-bit counter
// with enable (latches 2 and 3 of the record order) and a free latch.
struct Small {
  Options opts;
  test_support::GeneratedModel g;
  std::unique_ptr<Model> model;
  std::unique_ptr<AbsIC3> engine;

  explicit Small(const std::vector<std::string>& args = {}, unsigned n = 3, bool safe = true)
      : g(test_support::generate("counter", n, safe, false)) {
    opts.parse(args);
    model = std::make_unique<Model>(&opts);
    EXPECT_TRUE(model->init_from_aiger(g.aig.get()));
    engine = std::make_unique<AbsIC3>(opts, model.get(), 0);
    engine->initialize();
  }
  unsigned long latch(std::size_t i) const { return model->statevars().at(i); }
};

// Invisible latches give the constant true in their position; visible ones
// their next-state function with the literal's sign. New frames start from
// the top frame's set, and a latch made visible from a frame is visible in
// every frame above it.
TEST(AbsIC3Test, VisibleSetsAndTheAbstractNextStateForm) {
  Small s;
  AbsIC3& e = *s.engine;
  ASSERT_EQ(e.refinement_vars.size(), 1u);
  e.new_frame();
  ASSERT_EQ(e.refinement_vars.size(), 2u);
  EXPECT_TRUE(e.refinement_vars[1].empty());
  const unsigned long a = s.latch(0), b = s.latch(1);
  const Cube cube = {a, AigManager::aig_not(b)};
  const unsigned long t = s.model->aig_mgr->aig_true();
  Cube out;
  e.get_next(cube, out, 1);
  EXPECT_EQ(out, (Cube{t, t}));
  e.make_visible(b, 1);
  EXPECT_TRUE(e.refinement_vars[0].empty());
  out.clear();
  e.get_next(cube, out, 1);
  EXPECT_EQ(out, (Cube{t, AigManager::aig_not(s.model->next_value(b))}));
  out.clear();
  e.get_next(cube, out, 0);
  EXPECT_EQ(out, (Cube{t, t}));
  e.new_frame();
  EXPECT_EQ(e.refinement_vars[2], e.refinement_vars[1]);

  // With one set of three latches and one of four the figures read 3, 4 and 4.
  e.refinement_vars = {{2, 4, 6}, {2, 4, 6, 8}};
  const tenic3::Stats stats = e.get_stats();
  auto value = [&stats](const std::string& name) {
    for (const auto& [n, v] : stats)
      if (n == name) return v;
    return std::string("absent");
  };
  EXPECT_EQ(value("min_refinement_vars"), "3");
  EXPECT_EQ(value("max_refinement_vars"), "4");
  EXPECT_EQ(value("avg_refinement_vars"), "4");
}

// Level 0 gives the initial states even when primed; a level past the last
// frame gives true, and so does a frame whose cubes are all inactive; a
// primed formula speaks of the next-state variables.
TEST(AbsIC3Test, FrameFormulas) {
  Small s;
  AbsIC3& e = *s.engine;
  AigManager* m = s.model->aig_mgr;
  unsigned long init = m->aig_true();
  for (unsigned long v : s.model->statevars())
    init = m->aig_and(init, s.model->init_formula(v));
  std::vector<tenic3::IC3FrameStore::Frame> frames(3);
  EXPECT_EQ(e.get_frame_formula(frames, 0, false), init);
  EXPECT_EQ(e.get_frame_formula(frames, 0, true), init);
  EXPECT_EQ(e.get_frame_formula(frames, 3, false), m->aig_true());
  const unsigned long a = s.latch(0), b = s.latch(1);
  tenic3::FrameCube dead(Cube{a});
  dead.active = false;
  frames[2].push_back(dead);
  EXPECT_EQ(e.get_frame_formula(frames, 1, false), m->aig_true());
  frames[2].push_back(tenic3::FrameCube(Cube{a, AigManager::aig_not(b)}));
  // Frame 1 holds the lemmas of frames 1 and 2: not a or b.
  const unsigned long f1 = e.get_frame_formula(frames, 1, false);
  const unsigned long f1p = e.get_frame_formula(frames, 1, true);
  for (int va = 0; va < 2; ++va)
    for (int vb = 0; vb < 2; ++vb) {
      const bool expected = !va || vb;
      std::map<int, bool> cur = {{AigManager::aig_var_index(a), va != 0},
                                 {AigManager::aig_var_index(b), vb != 0}};
      std::map<int, bool> next = {{AigManager::aig_var_index(s.model->next(a)), va != 0},
                                  {AigManager::aig_var_index(s.model->next(b)), vb != 0}};
      EXPECT_EQ(eval_lit(f1, cur), expected);
      EXPECT_EQ(eval_lit(f1p, next), expected);
    }
}

// Under look-ahead the counterexamples of both refinements replay. The BMC
// refinement unrolls the chain and the look-ahead at the first depth that
// has a counterexample, so its trace is a shortest one; the nested IC3 runs
// one frame deeper and may end one step later.
TEST(AbsIC3Test, CounterexamplesReplayUnderLookAhead) {
  for (const std::string& family : test_support::model_families())
    for (const char* unroll : {"0", "2", "4"})
      for (const char* ref : {"1", "0"}) {
        SCOPED_TRACE(family + " unroll " + unroll + " ref-bmc " + ref);
        test_support::GeneratedModel g = test_support::generate(family, 7, false, false);
        const EngineRun r =
            run_engine("aic3", g.aig.get(), {"-ic3-unroll", unroll, "-aic3-ref-bmc", ref});
        ASSERT_EQ(r.result, Verdict::VIOLATED);
        EXPECT_EQ(r.loop, -1);
        EXPECT_EQ(r.replay, "");
        EXPECT_GE(static_cast<int>(r.trace.size()), g.bad_frame + 1);
        EXPECT_LE(static_cast<int>(r.trace.size()), g.bad_frame + (ref[0] == '1' ? 1 : 2));
      }
}

// The top obligation decides: above level 0 and outside the initial states
// it is no counterexample; meeting them it is refined at once (and, the
// counter being safe, found spurious: the queue is emptied); a chain longer
// than the depth plus one empties the queue without a refinement.
TEST(AbsIC3Test, WhichObligationsAreRefined) {
  for (const char* ref : {"1", "0"}) {
    SCOPED_TRACE(std::string("ref-bmc ") + ref);
    Small s;
    s.opts.parse({"-aic3-ref-bmc", ref});
    s.engine = std::make_unique<AbsIC3>(s.opts, s.model.get(), 0);
    AbsIC3& e = *s.engine;
    e.initialize();
    e.new_frame();
    ASSERT_EQ(tenic3::IC3TestAccess::depth(e), 1);
    const unsigned long a = s.latch(0);
    const Cube outside = {a}, initial = {AigManager::aig_not(a)};

    tenic3::ProofObligation top(&outside, 1, 1);
    tenic3::ProofObligationQueue queue;
    queue.push(&top);
    EXPECT_FALSE(e.is_cex(queue));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(e.num_refinements, 0u);

    tenic3::ProofObligation meets(&initial, 1, 2);
    queue.push(&meets);
    EXPECT_FALSE(e.is_cex(queue));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(e.num_refinements, 1u);

    tenic3::ProofObligation bad(&outside, 2, 1), mid(&outside, 1, 2), low(&initial, 0, 3);
    mid.next = &bad;
    low.next = &mid;
    queue.push(&bad);
    queue.push(&mid);
    queue.push(&low);
    EXPECT_FALSE(e.is_cex(queue));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(e.num_refinements, 1u);
  }
}

// The BMC template is built once, and anew after a k-liveness extension;
// the visible sets stay as they were.
TEST(AbsIC3Test, TemplateLifetime) {
  test_support::GeneratedModel g = test_support::make_pulse(3, false);
  Options opts;
  Model model(&opts);
  ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
  AbsIC3 e(opts, &model, 0);
  e.initialize();
  e.new_frame();
  e.init_bmc_sink();
  const tenic3::BmcCnfSink* first = e.bmc_sink.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(e.bmc_eq_lits.size(), model.statevars().size());
  e.init_bmc_sink();
  EXPECT_EQ(e.bmc_sink.get(), first);
  e.make_visible(model.statevars()[0], 1);
  const auto visible = e.refinement_vars;
  ASSERT_EQ(e.extend_k_liveness(), 1);
  EXPECT_EQ(e.bmc_sink, nullptr);
  EXPECT_TRUE(e.bmc_eq_lits.empty());
  EXPECT_EQ(e.refinement_vars, visible);
  e.init_bmc_sink();
  EXPECT_EQ(e.bmc_eq_lits.size(), model.statevars().size());
}

// Justice properties by k-liveness over the abstraction: a recurring pulse
// gives a lasso that replays on the record, a settling one is proved, as
// IC3 answers, under both refinements.
TEST(AbsIC3Test, LivenessByKLiveness) {
  for (unsigned n : {3u, 5u})
    for (bool recurring : {true, false})
      for (bool enable : {false, true})
        for (const char* ref : {"1", "0"}) {
          SCOPED_TRACE(std::to_string(n) + (recurring ? " recurring" : " settling") +
                       (enable ? " enabled" : "") + " ref-bmc " + ref);
          test_support::GeneratedModel g = test_support::make_pulse(n, recurring, enable);
          Options opts;
          opts.parse({"-aic3-ref-bmc", ref});
          Model model(&opts);
          ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
          std::unique_ptr<tenic3::Prover> e(tenic3::Prover::get("aic3", opts, &model, 0));
          ASSERT_EQ(e->prove(), recurring ? Verdict::VIOLATED : Verdict::HOLDS);
          tenic3::Prover::Trace trace;
          const int loop = e->get_counterexample_trace(&trace);
          if (recurring) {
            EXPECT_EQ(replay_lasso(g.aig.get(), 0, trace, loop), "");
          } else {
            EXPECT_EQ(loop, -2);
          }
        }
}

// Both refinements on a chain of two obligations at depth 1 of a 2-bit
// counter. Safe (counting modulo 3, bad at 3): the initial state 00 has no
// successor with the high bit set, so only the high latch's transition
// refutes the chain under BMC; it becomes visible from frame 0 up, and once
// visible its transition is asserted, the core holds no assumption and
// nothing more becomes visible, still a spurious answer (the nested IC3
// hands its lemmas back and learns nothing new the second time). Unsafe (bad at 2, one step of
// look-ahead): the chain is real, and the trace runs from the initial state
// to the violation.
TEST(AbsIC3Test, RefinementsOfOneChain) {
  for (const char* ref : {"1", "0"}) {
    SCOPED_TRACE(std::string("ref-bmc ") + ref);
    {
      Small s({"-aic3-ref-bmc", ref, "-ic3-unroll", "0"});
      AbsIC3& e = *s.engine;
      e.new_frame();
      const unsigned long low = s.latch(0), high = s.latch(1);
      const Cube bad = {low, high}, any;
      tenic3::ProofObligation top(&bad, 1, 1), start(&any, 0, 2);
      start.next = &top;
      EXPECT_TRUE(e.refine_cex(start));
      const auto first = e.refinement_vars;
      const std::unordered_set<unsigned long> only_high = {high};
      if (ref[0] == '1') {
        EXPECT_EQ(first, (std::vector<std::unordered_set<unsigned long>>{only_high, only_high}));
      } else {
        // The nested run learns its lemmas in the frame past the top: the
        // latches they need become visible there.
        EXPECT_TRUE(first[1].count(high));
      }
      EXPECT_TRUE(e.refine_cex(start));
      EXPECT_EQ(e.refinement_vars, first);
      EXPECT_EQ(e.num_refinements, 2u);
      EXPECT_TRUE(tenic3::IC3TestAccess::trace(e).empty());
    }
    {
      Small s({"-aic3-ref-bmc", ref, "-ic3-unroll", "1"}, 2, false);
      AbsIC3& e = *s.engine;
      e.new_frame();
      const Cube any;
      tenic3::ProofObligation top(&any, 1, 1), start(&any, 0, 2);
      start.next = &top;
      EXPECT_FALSE(e.refine_cex(start));
      EXPECT_TRUE(tenic3::IC3TestAccess::trace_final(e));
      tenic3::Prover::Trace trace;
      EXPECT_EQ(e.get_counterexample_trace(&trace), -1);
      EXPECT_EQ(trace.size(), 3u);
      EXPECT_EQ(replay_safety(s.g.aig.get(), s.g.aig->bad[0].lit, trace), "");
    }
  }
}

} // namespace
