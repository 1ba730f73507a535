// IC3 end to end: on the generated families it proves the safe models and
// refutes the unsafe ones under its main switches and several seeds, agrees
// with berkeley-abc's pdr, and its counterexamples replay on the record.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "support/dimacs.h"
#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/ic3/transition_cnf.h"
#include "support/subprocess.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/abc_oracle.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::IC3;
using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;
using tenic3_test::TransitionCnf;

namespace {

// The switch settings every model is checked under.
const std::vector<std::vector<std::string>>& settings() {
  static const std::vector<std::vector<std::string>> s = {
      {},
      {"-ic3-unroll", "0"},
      {"-ic3-unroll", "0", "-seed", "7"},
      {"-ic3-relind", "0", "-seed", "3"},
      {"-cnf-algo", "1"},
      {"-sat-solver", "minisat-core"},
      {"-ic3-single-trans-solver", "0", "-ic3-unroll", "0"},
      {"-ic3-cubegen", "0"},
      {"-ic3-stack", "1", "-ic3-indgen-core", "0"},
      {"-ic3-sat-reset", "5", "-ic3-unroll", "1"},
      {"-ic3-sat-relevant", "1", "-ic3-unroll", "0"},
      {"-ic3-indgen-mic", "1"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-up", "2", "-ic3-unroll", "0", "-seed", "5"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-ctg", "0", "-ic3-indgen-mic-down", "0"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-iter", "1", "-ic3-indgen-mic-cubegen", "1"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-up", "0", "-ic3-relind", "0"},
      {"-ic3-indgen-order", "2", "-ic3-indgen-iter-single", "1", "-seed", "9"},
      {"-ic3-indgen-order", "0", "-ic3-indgen-mic-up", "0", "-ic3-indgen-core", "0"},
  };
  return s;
}

// The switches the answers are compared with berkeley-abc's under.
const std::vector<std::vector<std::string>>& oracle_settings() {
  static const std::vector<std::vector<std::string>> s = {
      {},
      {"-ic3-indgen-mic", "1"},
      {"-ic3-unroll", "0"},
      {"-ic3-unroll", "4"},
      {"-ic3-relind", "0"},
      {"-cnf-algo", "0"},
      {"-cnf-algo", "1"},
      {"-s", "minisat-core"},
      {"-ic3-indgen-mic", "1", "-ic3-unroll", "0", "-ic3-relind", "0"},
      {"-ic3-indgen-mic", "1", "-cnf-algo", "1", "-s", "minisat-core"},
  };
  return s;
}

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args)
    s += a + " ";
  return s;
}

// What a run leaves, read while its model still exists: the trace as
// variable values per step and the fault of its replay ("" when it reaches
// the bad state).
struct Outcome {
  Verdict result;
  std::vector<std::map<unsigned, bool>> trace;
  std::string replay;
  int loop;
  tenic3::Stats stats;
};

// An engine over a model of the record, made by the factory, with the options.
struct Engine {
  Options opts;
  std::unique_ptr<Model> model;
  std::unique_ptr<IC3> ic3;

  Engine(aiger* aig, const std::vector<std::string>& args) {
    opts.parse(args);
    model = std::make_unique<Model>(&opts);
    EXPECT_TRUE(model->init_from_aiger(aig));
    ic3.reset(dynamic_cast<IC3*>(Prover::get("ic3", opts, model.get(), 0)));
  }
};

Outcome run_ic3(aiger* aig, const std::vector<std::string>& args) {
  Engine e(aig, args);
  IC3* ic3 = e.ic3.get();
  Outcome o;
  o.result = ic3->prove();
  Prover::Trace trace;
  o.loop = ic3->get_counterexample_trace(&trace);
  for (const auto& step : trace)
    o.trace.push_back(step_values(step));
  o.replay = o.loop == -1 ? replay_safety(aig, aig->bad[0].lit, trace) : "no trace";
  o.stats = ic3->get_stats();
  return o;
}

TEST(IC3ProveTest, GeneratedFamiliesUnderTheMainSwitches) {
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : {3u, 4u, 6u})
        for (const auto& args : settings()) {
          SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe " : " unsafe ") +
                       joined(args));
          test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
          const Outcome o = run_ic3(g.aig.get(), args);
          ASSERT_EQ(o.result, safe ? Verdict::HOLDS : Verdict::VIOLATED);
          if (safe) {
            EXPECT_EQ(o.loop, -2);
            continue;
          }
          EXPECT_EQ(o.loop, -1);
          EXPECT_EQ(o.replay, "");
          if (args.empty()) {
            EXPECT_EQ(static_cast<int>(o.trace.size()), g.bad_frame + 1);
          }
        }
}

// Equal options and seed give equal runs: results, traces and counters.
TEST(IC3ProveTest, RunsAreReproducible) {
  for (bool safe : {true, false})
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-ic3-unroll", "0", "-seed", "11"},
          {"-ic3-indgen-order", "2", "-ic3-indgen-mic", "1", "-seed", "11"}}) {
      test_support::GeneratedModel g = test_support::generate("fifo", 5, safe, false);
      const Outcome a = run_ic3(g.aig.get(), args), b = run_ic3(g.aig.get(), args);
      EXPECT_EQ(a.result, b.result);
      EXPECT_EQ(a.trace, b.trace);
      for (const char* counter : {"num_solve_calls", "num_added_cubes", "num_try_blocking",
                                  "num_mic_down_calls", "num_added_ctgs"}) {
        auto value = [counter](const tenic3::Stats& s) {
          for (const auto& [name, v] : s)
            if (name == counter) return v;
          return std::string("absent");
        };
        EXPECT_EQ(value(a.stats), value(b.stats)) << counter;
      }
    }
}

// With the default options the statistics list the always-present entries,
// the SAT totals and preprocessing, in their order; times have three decimals.
TEST(IC3ProveTest, DefaultStatistics) {
  test_support::GeneratedModel g = test_support::generate("counter", 5, true, false);
  const Outcome o = run_ic3(g.aig.get(), {});
  ASSERT_EQ(o.result, Verdict::HOLDS);
  std::vector<std::string> names;
  for (const auto& [name, value] : o.stats) {
    names.push_back(name);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "_time") == 0) {
      ASSERT_GE(value.size(), 5u) << name;
      EXPECT_EQ(value[value.size() - 4], '.') << name << " " << value;
    } else {
      EXPECT_EQ(value.find('.'), std::string::npos) << name << " " << value;
    }
  }
  const std::vector<std::string> expected = {"num_solve_calls",
                                             "num_solve_sat_calls",
                                             "num_solve_unsat_calls",
                                             "num_solve_conflicts",
                                             "num_solve_decisions",
                                             "num_solve_propagations",
                                             "avg_solve_conflicts",
                                             "avg_solve_decisions",
                                             "avg_solve_propagations",
                                             "num_added_cubes",
                                             "num_subsumed_cubes",
                                             "num_gc_frame",
                                             "num_reset",
                                             "num_try_blocking",
                                             "get_bad_cube_time",
                                             "rec_block_cube_time",
                                             "propagate_forward_time",
                                             "generalize_model_time",
                                             "generalize_and_push_time",
                                             "try_blocking_time",
                                             "reset_time",
                                             "clausify_time",
                                             "preprocess_time",
                                             "solve_time",
                                             "solve_sat_time",
                                             "solve_unsat_time",
                                             "prove_time",
                                             "memory_used_mb"};
  EXPECT_EQ(names, expected);

  // Before any query the SAT totals are absent and the counters read 0.
  Options opts;
  Model model(&opts);
  ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
  IC3 fresh(opts, &model, 0);
  const tenic3::Stats s = fresh.get_stats();
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[0], std::make_pair(std::string("num_solve_calls"), std::string("0")));
  EXPECT_EQ(s[3].first, "num_added_cubes");
}

// A latch that is bad from the start: 0 without a frame 1 and without the
// bound callback; -maxdepth 3 stops a search that cannot end at depth 4.
TEST(IC3ProveTest, InitialViolationAndDepthBound) {
  struct Bounds : Prover::SearchBoundCallback {
    mutable std::vector<unsigned> seen;
    void on_bound(unsigned b) const override { seen.push_back(b); }
  };
  {
    Options opts;
    LoadedModel l = load_model("aag 1 0 1 0 0 1\n2 3\n3\n", &opts);
    IC3 ic3(opts, l.model.get(), 0);
    Bounds bounds;
    ASSERT_TRUE(ic3.set_search_bound_callback(&bounds));
    EXPECT_EQ(ic3.prove(), Verdict::VIOLATED);
    EXPECT_EQ(tenic3::IC3TestAccess::depth(ic3), 0);
    EXPECT_TRUE(bounds.seen.empty());
  }
  {
    // An unsafe counter first bad at frame 9: with K 0 and -maxdepth 3
    // the search stops undecided once the depth passes 3.
    test_support::GeneratedModel g = test_support::generate("counter", 9, false, false);
    Engine e(g.aig.get(), {"-ic3-unroll", "0", "-maxdepth", "3"});
    Bounds bounds;
    e.ic3->set_search_bound_callback(&bounds);
    EXPECT_EQ(e.ic3->prove(), Verdict::UNDECIDED);
    EXPECT_EQ(tenic3::IC3TestAccess::depth(*e.ic3), 4);
    EXPECT_EQ(bounds.seen, (std::vector<unsigned>{0, 1, 2, 3}));
  }
}

// At verbosity 1 each new frame prints one line: its index in a field of
// width 4, " :", and the active lemma count of each frame from 1 up.
TEST(IC3ProveTest, FrameReport) {
  test_support::GeneratedModel g = test_support::generate("fifo", 4, true, false);
  Engine e(g.aig.get(), {"-verb", "1", "-ic3-unroll", "0"});
  testing::internal::CaptureStdout();
  const Verdict result = e.ic3->prove();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result, Verdict::HOLDS);
  std::istringstream lines(out);
  std::string line;
  int expected_frame = 2;
  while (std::getline(lines, line)) {
    ASSERT_GE(line.size(), 6u) << line;
    EXPECT_EQ(line.substr(0, 6), std::string(4 - std::to_string(expected_frame).size(), ' ') +
                                     std::to_string(expected_frame) + " :")
        << line;
    std::istringstream counts(line.substr(6));
    int frames = 0;
    for (unsigned c; counts >> c;)
      ++frames;
    EXPECT_EQ(frames, expected_frame) << line;
    ++expected_frame;
  }
  EXPECT_EQ(expected_frame - 1, tenic3::IC3TestAccess::depth(*e.ic3));
}

TEST(IC3ProveTest, AgreesWithAbcPdr) {
  const bool ran =
      for_each_family_with_pdr({5u, 8u}, [](test_support::GeneratedModel& g, Verdict expected) {
        for (const auto& args : oracle_settings())
          for (const char* seed : {"1", "42", "1234"}) {
            std::vector<std::string> with_seed = args;
            with_seed.insert(with_seed.end(), {"-seed", seed});
            const Outcome o = run_ic3(g.aig.get(), with_seed);
            EXPECT_EQ(o.result, expected) << joined(with_seed);
            if (o.result == Verdict::VIOLATED) {
              EXPECT_EQ(o.replay, "") << joined(with_seed);
            }
          }
      });
  if (!ran) GTEST_SKIP() << "berkeley-abc is not installed";
}

// The invariant of a proof holds initially, is kept by every transition
// and excludes the bad state, each checked by the reference SAT solver;
// with a look-ahead of 4 the frames exclude only states that fail within 4
// steps and the invariant is completed by a run without look-ahead.
TEST(IC3ProveTest, FinalInvariantsPassAnIndependentCheck) {
  if (test_support::find_program({"minisat"}).empty()) GTEST_SKIP() << "minisat is not installed";
  unsigned completed = 0;
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {3u, 6u})
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"-seed", "1"},
            {"-seed", "5"},
            {"-seed", "5", "-ic3-indgen-mic", "1"},
            {"-seed", "3", "-ic3-indgen-mic", "1", "-ic3-indgen-mic-up", "1"},
            {"-seed", "7", "-ic3-indgen-order", "2", "-ic3-indgen-mic-up", "0"}})
        for (const char* unroll : {"0", "4"}) {
          SCOPED_TRACE(family + " " + std::to_string(n) + " " + joined(args) + " unroll " + unroll);
          test_support::GeneratedModel g = test_support::generate(family, n, true, false);
          std::vector<std::string> options = args;
          options.insert(options.end(), {"-ic3-unroll", unroll, "-verb", "1"});
          Engine e(g.aig.get(), options);
          testing::internal::CaptureStdout();
          const Verdict result = e.ic3->prove();
          Prover::Clauses clauses;
          const bool has_invariant = e.ic3->get_final_invariant(&clauses);
          const std::string out = testing::internal::GetCapturedStdout();
          ASSERT_EQ(result, Verdict::HOLDS);
          ASSERT_TRUE(has_invariant);
          if (out.find("completing final invariant with sub-IC3 call...\n") != std::string::npos)
            ++completed;
          std::vector<std::vector<unsigned>> inv;
          for (const auto& clause : clauses) {
            inv.emplace_back();
            for (unsigned long l : clause)
              inv.back().push_back(2u *
                                       static_cast<unsigned>(tenic3::AigManager::aig_var_index(l)) +
                                   (tenic3::AigManager::aig_is_negated(l) ? 1u : 0u));
          }
          TransitionCnf cnf(g.aig.get());
          EXPECT_EQ(cnf.check(inv, -1, 0, cnf.initial_states()), 20) << "initiation";
          EXPECT_EQ(cnf.check(inv, 0, 1, {}), 20) << "consecution";
          EXPECT_EQ(cnf.check(inv, 0, -1, {{cnf.lit(g.aig->bad[0].lit, 0)}}), 20) << "property";
        }
  // The completion ran for some of the look-ahead proofs.
  EXPECT_GT(completed, 0u);
}

} // namespace
