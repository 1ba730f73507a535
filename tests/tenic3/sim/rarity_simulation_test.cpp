// The rarity simulation on its own: the input generator against an
// independent 48-bit recurrence with its fixed corner lanes, rarity scoring
// and the spreading of kept states, the round and restart schedule with its
// statistics and progress lines, a violation in the initial state,
// reproducible runs, and the rebuild of a counterexample found after a
// restart from the inputs its lane really saw.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/sim/RaritySimulation.h"
#include "tenic3/sim/rarity_fixture.h"

using tenic3::AigManager;
using tenic3::Options;
using tenic3::Random;
using tenic3::RaritySimulation;
using namespace tenic3_test;

namespace {

typedef RaritySimulation::Value Value;

bool lane_bit(const Value& v, std::size_t lane) {
  return v[lane / 32] >> (lane % 32) & 1u;
}

Options options(const std::vector<std::string>& args) {
  Options o;
  o.parse(args);
  return o;
}

// The number of each "Rarity simulation round <r>" line printed, in order.
std::string printed_rounds(const std::string& out) {
  std::istringstream in(out);
  std::string line, rounds;
  const std::string head = "Rarity simulation round <";
  while (std::getline(in, line))
    if (line.compare(0, head.size(), head) == 0 && line.find("iteration") == std::string::npos)
      rounds +=
          (rounds.empty() ? "" : " ") + line.substr(head.size(), line.find('>') - head.size());
  return rounds;
}

TEST(RaritySimulationTest, InputsFollowTheRecurrenceWithFixedCornerLanes) {
  for (unsigned n : {1u, 2u, 3u}) {
    SCOPED_TRACE(std::to_string(n) + " inputs");
    LoadedModel l = load_model(input_pattern_aag(n));
    ASSERT_EQ(l.model->inputs().size(), n);
    Options o;
    RaritySimulation sim(o, l.model.get());
    for (std::uint64_t seed : {0ull, 42ull, 0xFFFFFFFFull}) {
      Random rng(seed);
      // The oracle: x := x * 0x5DEECE66D + 11 mod 2^48, a word is x >> 16.
      std::uint64_t x = seed & ((1ull << 48) - 1);
      for (int step = 0; step < 3; ++step) {
        std::vector<Value> in;
        sim.generate_random_inputs(in, rng);
        ASSERT_EQ(in.size(), n);
        for (unsigned k = 0; k < n; ++k) {
          for (std::size_t w = 0; w < RaritySimulation::kWords; ++w) {
            x = (x * 0x5DEECE66DULL + 11) & ((1ull << 48) - 1);
            std::uint32_t word = static_cast<std::uint32_t>(x >> 16);
            if (word == 0xFFFFFFFFu) word = 0;
            if (w == 0) {
              EXPECT_EQ(in[k][0] >> 4, word & 0x0FFFFFFFu);
            } else {
              ASSERT_EQ(in[k][w], word) << "word " << w;
            }
          }
          // Lane 0: all false; lane 1: only the first; lane 2: all but
          // the first; lane 3: all true.
          EXPECT_FALSE(lane_bit(in[k], 0));
          EXPECT_EQ(lane_bit(in[k], 1), k == 0);
          EXPECT_EQ(lane_bit(in[k], 2), k != 0);
          EXPECT_TRUE(lane_bit(in[k], 3));
        }
      }
    }
  }
}

TEST(RaritySimulationTest, ScoringKeepsTheRarestStatesLowestLaneFirst) {
  // One latch: lanes 5 and 100 show a value no other lane shows.
  LoadedModel one = load_model("aag 1 0 1 0 0 1\n2 2\n2\n");
  Options o;
  RaritySimulation sim(o, one.model.get());
  std::vector<Value> v(1, Value{});
  v[0][0] |= 1u << 5;
  v[0][100 / 32] |= 1u << (100 % 32);
  sim.update_scores(v);
  ASSERT_EQ(sim.history.size(), 1u);
  std::vector<std::uint64_t> expected{5, 100};
  for (std::uint64_t lane = 0; expected.size() < 50; ++lane)
    if (lane != 5 && lane != 100) expected.push_back(lane);
  EXPECT_EQ(sim.history.back(), expected);
  EXPECT_EQ(sim.histogram[0], 3198);
  EXPECT_EQ(sim.histogram[1], 2);
  std::vector<Value> spread;
  sim.compute_state(spread);
  ASSERT_EQ(spread.size(), 1u);
  for (std::size_t lane = 0; lane < RaritySimulation::kLanes; ++lane)
    ASSERT_EQ(lane_bit(spread[0], lane), lane < 128) << "lane " << lane;

  // Counts stop at the largest value instead of overflowing in long runs.
  sim.histogram[0] = std::numeric_limits<std::int32_t>::max() - 5;
  sim.update_scores(v);
  EXPECT_EQ(sim.histogram[0], std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(sim.history.back()[0], 5u);

  // No latch: every score is 0 and the kept lanes are 0 to 49.
  LoadedModel none = load_model("aag 1 1 0 0 0 1\n2\n2\n");
  RaritySimulation flat(o, none.model.get());
  flat.update_scores({});
  std::vector<std::uint64_t> first(50);
  std::iota(first.begin(), first.end(), 0);
  EXPECT_EQ(flat.history.back(), first);
}

TEST(RaritySimulationTest, DiagnosticsCheckTheKeptStatesAgainstTheLastStep) {
  // Latch l2 := input, l3 := !input; a round of one step from all-false
  // latches, then scoring.
  LoadedModel l = load_model("aag 3 1 2 0 0 1\n2\n4 2\n6 3\n0\n");
  Options o;
  RaritySimulation sim(o, l.model.get());
  RaritySimulation::Sim s(l.model.get());
  s.init();
  const std::vector<Value> before = s.get_states();
  std::vector<Value> in(1, Value{});
  in[0][0] = 0b1010; // lanes 1 and 3
  s.step(in);
  const std::vector<Value> after = s.get_states();
  EXPECT_EQ(sim.value_to_str(after, 1), "10");
  EXPECT_EQ(sim.value_to_str(after, 2), "01");
  sim.update_scores(after);
  // Lanes 1 and 3 hold the rare state (1, 0).
  EXPECT_EQ(sim.history.back()[0], 1u);
  EXPECT_EQ(sim.history.back()[1], 3u);
  EXPECT_EQ(sim.state_to_str(sim.best_states[0]), "10");
  EXPECT_EQ(sim.state_to_str(sim.best_states[2]), "01");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(sim.debug_best_is_reachable(before, in));
  sim.best_states[1][0] = 0b11;
  EXPECT_FALSE(sim.debug_best_is_reachable(before, in));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "round 1, best: 3, BAD VALUE for state var at 1: v3 := F, x = 1\n");
}

TEST(RaritySimulationTest, ViolationInTheInitialStateIsOneStepOfLatches) {
  // Latches: l2 starts true, l3 uninitialised, l4 starts false; bad = l2
  // & !input (an AND node judged under all-false inputs first).
  LoadedModel l = load_model("aag 5 1 3 0 1 1\n2\n4 4 1\n6 6 6\n8 8\n10\n10 4 3\n");
  Options o = options({"-verb", "1"});
  RaritySimulation sim(o, l.model.get());
  sim.prop_index = 0;
  testing::internal::CaptureStdout();
  sim.simulate();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Counterexample found at round <0> iteration [0] depth 0\n");
  ASSERT_TRUE(sim.cex_found);
  EXPECT_EQ(sim.cex_lane, 0);
  AigManager& m = *l.model->aig_mgr;
  RaritySimulation::Trace trace;
  ASSERT_EQ(sim.get_counterexample_trace(&trace), -1);
  EXPECT_EQ(trace, RaritySimulation::Trace(
                       {{m.aig_var(2), m.aig_not(m.aig_var(3)), m.aig_not(m.aig_var(4))}}));
  EXPECT_EQ(replay_rarity(l.aig.get(), 10, trace), "");
  const tenic3::Stats stats = sim.get_stats("x.");
  ASSERT_EQ(stats.size(), 9u);
  EXPECT_EQ(stats[0], std::make_pair(std::string("x.reached_depth"), std::string("0")));
  EXPECT_EQ(stats[1], std::make_pair(std::string("x.reached_round"), std::string("-1")));
}

struct Schedule {
  int frames, rounds, restarts;
  const char* printed; // round numbers of the progress lines
  int depth, reached_round, restarts_done;
};

TEST(RaritySimulationTest, RoundsAndRestartsFollowTheSchedule) {
  const Schedule cases[] = {
      {3, 5, 0, "0 1 2 3 4", 15, 4, 0},
      {1, 7, 2, "0 1 2 0 1 2 0 1 2 0", 1, 1, 3},
      {2, 4, 1, "0 1 0 1 0 1 0", 2, 1, 3},
      {2, -1, 0, "", 0, -1, 0},
      {0, 3, 0, "0 1 2", 0, 2, 0},
      // Rounds of a negative length perform no step, like 0.
      {-4, 3, 0, "0 1 2", 0, 2, 0},
  };
  // A safe model: a latch toggling under an input, bad never.
  LoadedModel l = load_model("aag 3 1 1 0 1 1\n2\n4 6\n0\n6 2 5\n");
  for (const Schedule& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.rounds) +
                 " rounds, restarts " + std::to_string(c.restarts));
    Options o =
        options({"-verb", "1", "-rarity-frame-num", std::to_string(c.frames), "-rarity-round-num",
                 std::to_string(c.rounds), "-rarity-restarts", std::to_string(c.restarts)});
    RaritySimulation sim(o, l.model.get());
    sim.prop_index = 0;
    testing::internal::CaptureStdout();
    sim.simulate();
    EXPECT_EQ(printed_rounds(testing::internal::GetCapturedStdout()), c.printed);
    EXPECT_FALSE(sim.cex_found);
    EXPECT_EQ(sim.depth, c.depth);
    EXPECT_EQ(sim.round_stat, c.reached_round);
    EXPECT_EQ(sim.restart_count, c.restarts_done);
    RaritySimulation::Trace trace;
    EXPECT_EQ(sim.get_counterexample_trace(&trace), -2);
    const tenic3::Stats stats = sim.get_stats("");
    EXPECT_EQ(stats[2].second, stats[7].second); // restart_num, reached_number_of_restarts
  }
}

// Runs the simulation of property 0 with the options; the violating lane,
// the trace and the restarts done.
struct SimRun {
  bool found = false;
  int lane = -1;
  int restarts = 0;
  int depth = 0;
  RaritySimulation::Trace trace;
};
SimRun simulate(const tenic3::Model& model, const Options& o) {
  RaritySimulation sim(o, &model);
  sim.prop_index = 0;
  sim.simulate();
  SimRun r{sim.cex_found, sim.cex_lane, sim.restart_count, sim.depth, {}};
  sim.get_counterexample_trace(&r.trace);
  return r;
}

TEST(RaritySimulationTest, EqualSeedsGiveEqualRuns) {
  LoadedModel l = load_model(pattern_counter_aag(6));
  std::set<std::pair<int, RaritySimulation::Trace>> distinct;
  for (const char* seed : {"1", "42", "12345"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    const Options o = options({"-seed", seed, "-rarity-frame-num", "4", "-rarity-round-num", "200",
                               "-rarity-restarts", "5"});
    const SimRun a = simulate(*l.model, o), b = simulate(*l.model, o);
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.lane, b.lane);
    EXPECT_EQ(a.trace, b.trace);
    EXPECT_EQ(replay_rarity(l.aig.get(), l.aig->bad[0].lit, a.trace), "");
    distinct.insert({a.lane, a.trace});
  }
  // The seed changes the run.
  EXPECT_EQ(distinct.size(), 3u);
}

TEST(RaritySimulationTest, ViolationAfterRestartsReplaysTheLaneInputs) {
  // Sixteen inputs in one pattern: about one lane in five steps finds it,
  // so with periods of two one-step rounds it is found after restarts.
  LoadedModel l = load_model(input_pattern_aag(16));
  const unsigned bad = l.aig->bad[0].lit;
  int after_restart = 0;
  for (const char* seed : {"42", "7", "2024"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    const Options o = options({"-seed", seed, "-rarity-frame-num", "1", "-rarity-restarts", "1",
                               "-rarity-round-num", "2000"});
    const SimRun r = simulate(*l.model, o);
    ASSERT_TRUE(r.found);
    after_restart += r.restarts > 0;
    EXPECT_EQ(r.trace.size(), static_cast<std::size_t>(r.depth) + 1);
    EXPECT_EQ(replay_rarity(l.aig.get(), bad, r.trace), "");
  }
  EXPECT_GT(after_restart, 0);
}

} // namespace
