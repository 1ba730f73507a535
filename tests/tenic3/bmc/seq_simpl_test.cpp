// Sequential simplification: a simplified (and temporally decomposed) model
// gives the same answers as the model as loaded, for IC3 and BMC, and its
// counterexamples, completed back to the loaded model, replay on the AIGER
// record; the recorded equalities hold on every simulated state; ternary
// simulation, cone reduction and the structural merge on small fixtures.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/bmc/BMC.h"
#include "tenic3/bmc/SeqSimpl.h"
#include "tenic3/model/Coi.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TSim.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using tenic3::SeqSimpl;
using namespace tenic3_test;

namespace {

// Input i (2); l1 (4) stays 0 (next 0); l2 (6) stays 0 (next l2 & i); l3
// (8) toggles; l4 (10) has l3's next-state function; l5 (12) toggles on its
// own; s1 (14) goes 0, 1, 1, ...; s2 (16) follows s1 one step later.
// Gates: 18 = l2 & i, 20 = l3 & !l5, 22 = l3 & l5, 24 = s2 & 22,
// 26 = i & l4, 28 = 26 & s2. The bad literal is appended.
std::string simplifiable(unsigned bad) {
  return "aag 14 1 7 0 6 1\n2\n4 0\n6 18\n8 9\n10 9\n12 13\n14 1\n16 14\n" + std::to_string(bad) +
         "\n18 6 2\n20 8 13\n22 8 12\n24 16 22\n26 2 10\n28 26 16\n";
}

struct Case {
  std::string name;
  std::string text;
};

std::vector<Case> fixtures() {
  return {
      {"reach s2 & l3 & l5", simplifiable(24)}, // frame 3
      {"l3 & !l5", simplifiable(20)},           // never
      {"l2", simplifiable(6)},                  // never
      {"l1 | l2", simplifiable(18)},            // never (l2 & i)
      {"i & l4 & s2", simplifiable(28)},        // frame 2
      {"!s1", simplifiable(15)},                // frame 0
  };
}

// The answer and completed counterexample of one engine run through the
// simplifier as the library's flat interface drives it: simplify; when a
// decomposition is proposed, BMC over the skipped steps of the simplified
// model first; then the decomposition and the engine on a copy.
struct SimplRun {
  Verdict result = Verdict::UNDECIDED;
  Prover::Trace trace; // completed, over the loaded model
  int loop = -2;
  // The loaded model, whose manager the trace's literals point into.
  std::unique_ptr<Options> opts;
  std::unique_ptr<Model> loaded;
};

SimplRun run_simplified(aiger* aig, const std::string& engine,
                        const std::vector<std::string>& args) {
  SimplRun run;
  run.opts = std::make_unique<Options>();
  Options& opts = *run.opts;
  opts.parse(args);
  run.loaded = std::make_unique<Model>(&opts);
  Model& orig = *run.loaded;
  EXPECT_TRUE(orig.init_from_aiger(aig));
  SeqSimpl simpl(opts, &orig);
  Model& simplified = simpl.simplify();
  // The engine's literals live in the copy's manager: it outlives get_trace.
  Model copy(&opts);
  Prover::Trace cex;
  int loop = -2;
  if (simpl.get_td_depth() > 0) {
    tenic3::BMC bmc(opts, &simplified, 0);
    bmc.max_depth = simpl.get_td_depth();
    if (bmc.prove() == Verdict::VIOLATED) {
      loop = bmc.get_counterexample_trace(&cex);
      run.result = Verdict::VIOLATED;
    }
  }
  if (run.result != Verdict::VIOLATED) {
    simpl.td().copy_to(copy);
    std::unique_ptr<Prover> p(Prover::get(engine, opts, &copy, 0));
    run.result = p->prove();
    if (run.result == Verdict::VIOLATED) loop = p->get_counterexample_trace(&cex);
  }
  if (run.result == Verdict::VIOLATED) simpl.get_trace(0, cex, loop, &run.trace, run.loop);
  return run;
}

Verdict run_plain(aiger* aig, const std::string& engine, const std::vector<std::string>& args) {
  Options opts;
  opts.parse(args);
  Model m(&opts);
  EXPECT_TRUE(m.init_from_aiger(aig));
  std::unique_ptr<Prover> p(Prover::get(engine, opts, &m, 0));
  return p->prove();
}

TEST(SeqSimplTest, SimplifiedModelsGiveTheAnswersOfTheLoadedModel) {
  struct Model_ {
    std::string name;
    test_support::Aiger aig;
    Verdict expected;
  };
  std::vector<Model_> models;
  for (const Case& c : fixtures()) {
    test_support::Aiger a = read_aiger_text(c.text);
    const Verdict r = run_plain(a.get(), "ic3", {});
    models.push_back({c.name, std::move(a), r});
  }
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : {3u, 5u}) {
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        models.push_back({family + " " + std::to_string(n), std::move(g.aig),
                          safe ? Verdict::HOLDS : Verdict::VIOLATED});
      }
  for (Model_& m : models)
    for (const char* simpl : {"0", "1", "2", "3"})
      for (const char* td : {"0", "5"})
        for (const char* engine : {"ic3", "bmc"}) {
          // Induction with complete SAT sweeping under -simpl 3.
          const std::string sat = std::string(simpl) == "3" ? "2" : "0";
          const std::vector<std::string> args = {"-simpl",        simpl, "-simpl-td", td,
                                                 "-simpl-ve-sat", sat,   "-maxdepth", "12"};
          SCOPED_TRACE(m.name + " -simpl " + simpl + " -simpl-td " + td + " " + engine);
          const SimplRun r = run_simplified(m.aig.get(), engine, args);
          if (std::string(engine) == "bmc" && r.result == Verdict::UNDECIDED) {
            EXPECT_EQ(m.expected, Verdict::HOLDS);
            continue;
          }
          ASSERT_EQ(r.result, m.expected);
          if (r.result != Verdict::VIOLATED) continue;
          EXPECT_EQ(r.loop, -1);
          std::string steps;
          for (const auto& step : r.trace)
            steps += tenic3::aiglist2str(step) + "\n";
          EXPECT_EQ(replay_safety(m.aig.get(), m.aig->bad[0].lit, r.trace), "") << steps;
        }
}

// The ternary-simulation pass on the fixture: l1 and l2 are constant, l4
// and l5 equal l3; the recorded equalities hold in every state reached by
// random simulation of the record, and the simplified model keeps l3, s1, s2.
TEST(SeqSimplTest, TernarySimulationRemovesConstantAndEqualLatches) {
  test_support::Aiger a = read_aiger_text(simplifiable(24));
  Options opts;
  opts.parse({"-simpl", "1"});
  Model orig(&opts);
  ASSERT_TRUE(orig.init_from_aiger(a.get()));
  SeqSimpl simpl(opts, &orig);
  Model& m = simpl.simplify();
  std::vector<int> kept;
  for (unsigned long l : m.statevars())
    kept.push_back(AigManager::aig_var_index(l));
  EXPECT_EQ(kept, (std::vector<int>{4, 7, 8}));
  EXPECT_EQ(m.inputs().size(), 0u); // the input only fed l2 and the other bad literal
  // s2 settles after two steps: the cycle starts at 2, but the depth needs -simpl-td.
  EXPECT_EQ(simpl.get_td_depth(), -1);

  const unsigned long eq = simpl.get_simpl_invariant(false);
  const unsigned long reach = simpl.get_simpl_invariant(true);
  EXPECT_NE(eq, orig.aig_mgr->aig_true());
  std::mt19937_64 rng(5);
  test_support::AigerSim sim(a.get());
  for (int step = 0; step < 10; ++step) {
    for (unsigned bit : {0u, 17u, 63u}) {
      std::map<int, bool> vars;
      for (unsigned j = 0; j < a->num_latches; ++j)
        vars[static_cast<int>(a->latches[j].lit / 2)] = (sim.latches()[j] >> bit) & 1u;
      EXPECT_TRUE(eval_lit(eq, vars)) << "step " << step << " run " << bit;
      EXPECT_TRUE(eval_lit(reach, vars)) << "step " << step << " run " << bit;
    }
    sim.step(test_support::random_inputs(a.get(), rng));
  }
}

// The depth rule: the cycle start proposes, -simpl-td caps, -simpl-td-min forces.
TEST(SeqSimplTest, DecompositionDepthRule) {
  struct Row {
    int td, td_min, cycle, depth;
  } rows[] = {{0, 0, 8, -1},  {5, 0, 8, 5},  {5, 0, 2, 2}, {5, 4, 2, 4},
              {5, 0, -1, -1}, {5, 3, -1, 3}, {0, 3, 8, 3}, {5, 0, 0, -1}};
  test_support::Aiger a = read_aiger_text(simplifiable(24));
  for (const Row& r : rows) {
    Options opts;
    opts.parse({"-simpl-td", std::to_string(r.td), "-simpl-td-min", std::to_string(r.td_min)});
    Model orig(&opts);
    ASSERT_TRUE(orig.init_from_aiger(a.get()));
    SeqSimpl simpl(opts, &orig);
    EXPECT_EQ(simpl.compute_td_depth(r.cycle), r.depth)
        << r.td << " " << r.td_min << " " << r.cycle;
  }
}

// With -simpl-td 5 the fixture's transient of two steps is folded into the
// initial states; the decomposition is kept only when it removes a latch,
// and a counterexample found after it gets the skipped step back.
TEST(SeqSimplTest, DecompositionKeepsOrRevertsAndTracesGetTheirPrefix) {
  test_support::Aiger a = read_aiger_text(simplifiable(24));
  Options opts;
  opts.parse({"-simpl", "1", "-simpl-td", "5"});
  Model orig(&opts);
  ASSERT_TRUE(orig.init_from_aiger(a.get()));
  SeqSimpl simpl(opts, &orig);
  simpl.simplify();
  ASSERT_EQ(simpl.get_td_depth(), 2);
  Model& m = simpl.td();
  ASSERT_TRUE(simpl.td_applied());
  EXPECT_EQ(simpl.get_td_depth(), 2);
  EXPECT_EQ(m.statevars().size(), 1u); // s1 and s2 are constant once decomposed
  Model copy(&opts);
  m.copy_to(copy);
  std::unique_ptr<Prover> p(Prover::get("bmc", opts, &copy, 0));
  ASSERT_EQ(p->prove(), Verdict::VIOLATED);
  Prover::Trace cex, full;
  int loop = p->get_counterexample_trace(&cex), full_loop = 0;
  simpl.get_trace(0, cex, loop, &full, full_loop);
  EXPECT_EQ(full.size(), cex.size() + 2);
  EXPECT_EQ(full.size(), 4u);
  EXPECT_EQ(full_loop, -1);
  EXPECT_EQ(replay_safety(a.get(), a->bad[0].lit, full), "");

  // Without -simpl nothing disappears after the decomposition: reverted.
  Options plain;
  plain.parse({"-simpl-td-min", "2"});
  SeqSimpl keep(plain, &orig);
  const size_t before = keep.simplify().statevars().size();
  EXPECT_EQ(keep.get_td_depth(), 2);
  EXPECT_EQ(keep.td().statevars().size(), before);
  EXPECT_EQ(keep.get_td_depth(), 0);
  EXPECT_FALSE(keep.td_applied());
}

// Structural merging: equal next-state functions with equal initial values
// merge, complementary ones with complementary initial values merge as a
// negation, and a latch with next-state function and initial value false
// becomes false even when nothing reads it.
TEST(SeqSimplTest, StructuralMergeOfLatches) {
  // a (2) init 0 next i; b (4) init 0 next i; c (6) init 1 next !i;
  // d (8) init 0 next !i; e (10) init 0 next 0; bad = a & b & c & d.
  const std::string text =
      "aag 9 1 5 0 3 1\n12\n2 12\n4 12\n6 13 1\n8 13\n10 0\n18\n14 2 4\n16 14 6\n18 16 8\n";
  test_support::Aiger a = read_aiger_text(text);
  Options opts;
  Model orig(&opts);
  ASSERT_TRUE(orig.init_from_aiger(a.get()));
  SeqSimpl simpl(opts, &orig);
  Model out(&opts);
  ASSERT_TRUE(simpl.merge_equivalent_latches(&orig, &out));
  // b -> a, c -> !a, e -> false; d has no partner of its polarity.
  AigManager& m = *out.aig_mgr;
  const unsigned long va = m.aig_var(1), vd = m.aig_var(4);
  const unsigned long expected =
      m.aig_and(m.aig_and(va, AigManager::aig_not(va)), vd); // a & b & c & d with b=a, c=!a
  EXPECT_EQ(out.properties()[0].formula, AigManager::aig_not(expected));
  EXPECT_EQ(out.statevars().size(), 5u); // substituted latches stay listed
  EXPECT_NE(simpl.get_simpl_invariant(false), orig.aig_mgr->aig_true());
}

// A lasso found on the simplified model of a toggle a beside a 2-bit
// counter (c0 equals a, c1 is outside the cone) does not close in the
// loaded model after two steps: its loop is replayed until the counter
// wraps, and the completed lasso replays on the record.
TEST(SeqSimplTest, LivenessLassosAreClosedOnTheLoadedModel) {
  const std::string text = "aag 6 0 3 0 3 0 0 1\n2 3\n4 5\n6 13\n1\n2\n"
                           "8 6 5\n10 7 4\n12 9 11\n";
  test_support::Aiger a = read_aiger_text(text);
  for (const char* engine : {"ic3", "bmc"}) {
    SCOPED_TRACE(engine);
    Options opts;
    opts.parse({"-simpl", "1", "-verb", "1"});
    Model orig(&opts);
    ASSERT_TRUE(orig.init_from_aiger(a.get()));
    SeqSimpl simpl(opts, &orig);
    testing::internal::CaptureStdout();
    Model& m = simpl.simplify();
    Model copy(&opts);
    m.copy_to(copy);
    std::unique_ptr<Prover> p(Prover::get(engine, opts, &copy, 0));
    const Verdict result = p->prove();
    Prover::Trace cex, full;
    const int loop = p->get_counterexample_trace(&cex);
    int full_loop = -3;
    if (result == Verdict::VIOLATED) simpl.get_trace(0, cex, loop, &full, full_loop);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, Verdict::VIOLATED) << out;
    ASSERT_EQ(copy.statevars().size(), 1u);
    ASSERT_GE(loop, 0);
    EXPECT_GT(full.size(), cex.size());
    EXPECT_EQ(replay_lasso(a.get(), 0, full, full_loop), "") << out;
    EXPECT_NE(out.find("extended looping trace from size "), std::string::npos) << out;
  }
}

// Latch equivalence by induction: a (6) := a | i and b (8) := b | i, both
// from 0, are equal in every reachable state though neither ternary
// simulation nor the structural merge sees it; bad = a & b & j.
TEST(SeqSimplTest, InductionMergesLatchesTheOtherPassesMiss) {
  const std::string model = "aag 8 2 2 0 4 1\n2\n4\n6 11\n8 13\n16\n"
                            "10 7 3\n12 9 3\n14 6 8\n16 14 4\n";
  test_support::Aiger a = read_aiger_text(model);
  for (const char* pass : {"1", "2"}) {
    SCOPED_TRACE(std::string("-simpl ") + pass);
    Options opts;
    opts.parse({"-simpl", pass, "-verb", "2"});
    Model orig(&opts);
    ASSERT_TRUE(orig.init_from_aiger(a.get()));
    SeqSimpl simpl(opts, &orig);
    testing::internal::CaptureStdout();
    Model& m = simpl.simplify();
    const std::string out = testing::internal::GetCapturedStdout();
    if (std::string(pass) == "1") {
      EXPECT_FALSE(simpl.simplified());
      EXPECT_EQ(m.statevars().size(), 2u);
      continue;
    }
    EXPECT_TRUE(simpl.simplified()) << out;
    ASSERT_EQ(m.statevars().size(), 1u) << out;
    EXPECT_EQ(AigManager::aig_var_index(m.statevars()[0]), 3);
    EXPECT_NE(out.find("vaneijk: starting from 1 eq classes\n"), std::string::npos) << out;
    EXPECT_NE(simpl.get_simpl_invariant(false), orig.aig_mgr->aig_true());
  }

  // No latch with a constant initial value: nothing to start from.
  test_support::Aiger u = read_aiger_text("aag 2 1 1 0 0 1\n2\n4 2 4\n4\n");
  Options opts;
  opts.parse({"-simpl", "2", "-verb", "2"});
  Model orig(&opts);
  ASSERT_TRUE(orig.init_from_aiger(u.get()));
  SeqSimpl simpl(opts, &orig);
  testing::internal::CaptureStdout();
  simpl.simplify();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(simpl.simplified());
  EXPECT_NE(out.find("vaneijk: no simplification possible\n"), std::string::npos) << out;
}

} // namespace
