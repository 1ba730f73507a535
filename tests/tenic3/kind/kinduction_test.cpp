// K-induction: the depth at which it decides and the simple-path
// constraints it needs on small circuits, the depth bound, and on the
// generated families agreement with IC3 and berkeley-abc's pdr wherever it
// decides, with counterexamples of the shortest length that replay.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/kind/KInduction.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/abc_oracle.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::KInduction;
using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

std::string stat(Prover& p, const std::string& name) {
  for (auto& kv : p.get_stats())
    if (kv.first == name) return kv.second;
  return "<none>";
}

struct Case {
  const char* what;
  const char* aag;
  int maxdepth;
  Verdict result;
  const char* depth;
  const char* simple_paths; // null: whatever the solver's models need
};

const Case kCases[] = {
    // bad = input: fails in an initial state.
    {"fails at once", "aag 1 1 0 0 0 1\n2\n2\n", 0, Verdict::VIOLATED, "0", "0"},
    // bad = false.
    {"holds everywhere", "aag 0 0 0 0 0 1\n0\n", 0, Verdict::HOLDS, "0", "0"},
    // A latch that stays 0; bad when it is 1: inductive.
    {"inductive", "aag 1 0 1 0 0 1\n2 2\n2\n", 0, Verdict::HOLDS, "1", "0"},
    // A shift line fed with 0, bad at its fourth stage: 4-inductive.
    {"shift line", "aag 4 0 4 0 0 1\n2 0\n4 2\n6 4\n8 6\n8\n", 0, Verdict::HOLDS, "4", "0"},
    {"shift line bounded", "aag 4 0 4 0 0 1\n2 0\n4 2\n6 4\n8 6\n8\n", 3, Verdict::UNDECIDED, "3",
     "0"},
    // a stuck at 0, b := a & x, bad = b: the step case of depth 2 stays in
    // the state (a, !b) unless a simple path is required.
    {"stuck latch", "aag 4 1 2 0 1 1\n2\n4 4\n6 8\n6\n8 4 2\n", 0, Verdict::HOLDS, "2", "1"},
    // A 2-bit counter from 0, bad at 3: reached at depth 3.
    {"counter", "aag 6 0 2 0 4 1\n2 3\n4 11\n12\n6 4 3\n8 5 2\n10 7 9\n12 2 4\n", 0,
     Verdict::VIOLATED, "3", nullptr},
};

TEST(KInductionTest, DecidesAtTheExpectedDepth) {
  for (const Case& c : kCases)
    for (const char* incr : {"1", "0"})
      for (const char* solver : {"minisat", "minisat-core"}) {
        SCOPED_TRACE(std::string(c.what) + " incremental " + incr + " " + solver);
        Options o;
        o.set("-bmc-incr-unroll", incr);
        o.set("-sat-solver", solver);
        o.set("-maxdepth", std::to_string(c.maxdepth));
        LoadedModel l = load_model(c.aag, &o);
        std::unique_ptr<Prover> ind(Prover::get("ind", o, l.model.get(), 0));
        ASSERT_NE(dynamic_cast<KInduction*>(ind.get()), nullptr);
        EXPECT_EQ(ind->prove(), c.result);
        EXPECT_EQ(stat(*ind, "reached_depth"), c.depth);
        if (c.simple_paths) {
          EXPECT_EQ(stat(*ind, "num_simple_path_constraints"), c.simple_paths);
        }
        Prover::Trace trace;
        const int loop = ind->get_counterexample_trace(&trace);
        if (c.result == Verdict::VIOLATED) {
          EXPECT_EQ(loop, -1);
          EXPECT_EQ(trace.size(), std::stoul(c.depth) + 1);
          EXPECT_EQ(replay_safety(l.aig.get(), l.aig->bad[0].lit, trace), "");
        } else {
          EXPECT_EQ(loop, -2);
          EXPECT_TRUE(trace.empty());
        }
        tenic3::Prover::Clauses inv;
        EXPECT_FALSE(ind->get_final_invariant(&inv));
      }
}

// A liveness property is not handled: 2, without any work.
TEST(KInductionTest, LeavesLivenessUndecided) {
  Options o;
  LoadedModel l = load_model("aag 1 0 1 0 0 0 0 1\n2 3\n1\n2\n", &o);
  KInduction ind(o, l.model.get(), 0);
  EXPECT_EQ(ind.prove(), Verdict::UNDECIDED);
  EXPECT_EQ(stat(ind, "reached_depth"), "0");
  EXPECT_EQ(stat(ind, "prove_time"), "0.000");
}

// The callback hears of every depth whose base case has no counterexample.
TEST(KInductionTest, ReportsFinishedBounds) {
  struct Bounds : Prover::SearchBoundCallback {
    mutable std::vector<unsigned> seen;
    void on_bound(unsigned b) const override { seen.push_back(b); }
  } bounds;
  Options o;
  LoadedModel l = load_model("aag 4 0 4 0 0 1\n2 0\n4 2\n6 4\n8 6\n8\n", &o);
  KInduction ind(o, l.model.get(), 0);
  EXPECT_TRUE(ind.set_search_bound_callback(&bounds));
  EXPECT_EQ(ind.prove(), Verdict::HOLDS);
  EXPECT_EQ(bounds.seen, (std::vector<unsigned>{0, 1, 2, 3, 4}));
}

TEST(KInductionTest, AgreesWithIc3AndAbcPdr) {
  const std::string abc = test_support::find_program({"berkeley-abc"});
  test_support::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  int decided = 0;
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : {3u, 5u}) {
        SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe"));
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        Verdict expected;
        {
          Options o;
          Model m(&o);
          ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
          std::unique_ptr<Prover> ic3(Prover::get("ic3", o, &m, 0));
          expected = ic3->prove();
        }
        EXPECT_EQ(expected, safe ? Verdict::HOLDS : Verdict::VIOLATED);
        if (!abc.empty()) {
          const std::string file = dir.path() + "/" + family + std::to_string(n) + ".aig";
          ASSERT_TRUE(aiger_open_and_write_to_file(g.aig.get(), file.c_str()));
          // berkeley-abc answers 1 for a proof, 0 for a counterexample.
          EXPECT_EQ(abc_pdr(abc, file), expected == Verdict::HOLDS ? 1 : 0);
        }
        for (const char* incr : {"1", "0"})
          for (const char* preproc : {"1", "0"}) {
            Options o;
            o.set("-maxdepth", "12");
            o.set("-sat-preproc", preproc);
            o.set("-bmc-incr-unroll", incr);
            Model m(&o);
            ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
            KInduction ind(o, &m, 0);
            const Verdict r = ind.prove();
            if (r == Verdict::UNDECIDED) continue;
            ++decided;
            EXPECT_EQ(r, expected) << "incremental " << incr << " preprocessing " << preproc;
            if (r == Verdict::VIOLATED) {
              Prover::Trace trace;
              EXPECT_EQ(ind.get_counterexample_trace(&trace), -1);
              EXPECT_EQ(static_cast<int>(trace.size()), g.bad_frame + 1);
              EXPECT_EQ(replay_safety(g.aig.get(), g.aig->bad[0].lit, trace), "");
            }
          }
      }
  EXPECT_GT(decided, 20);
}

// The simple-path constraints told states apart by every latch, also those
// outside the property's cone (a FIFO's data bits, the fairness monitors of
// its justice property): step paths ran through them for 18 steps and the
// proof at depth 19 was a pigeonhole query. States are told apart by the
// cone's latches, and the proof comes at the depth the cone needs.
TEST(KInductionTest, SimplePathsIgnoreLatchesOutsideTheCone) {
  test_support::GeneratedModel g = test_support::generate("fifo", 2, true);
  Options o;
  o.parse({"-maxdepth", "10"});
  Model m(&o);
  ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
  KInduction ind(o, &m, 0);
  EXPECT_EQ(ind.prove(), Verdict::HOLDS);
  EXPECT_LE(std::stoi(stat(ind, "reached_depth")), 4);
}

} // namespace
