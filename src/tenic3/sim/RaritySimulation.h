// Rarity-guided random simulation of one safety property: 3200 copies of
// the model (lanes) are simulated at once, one bit each in vectors of 100
// 32-bit words. The run goes in rounds of a fixed number of steps; after
// each round the lanes whose latch values are rarest so far (counted per
// byte of eight latches over the whole run) are kept, 50 of them, and each
// starts 64 lanes of the next round. Optionally the search restarts from
// the initial state every few rounds. A violation in some lane is rebuilt
// into a concrete trace by replaying that lane's inputs, drawn again from
// the seeded generator, through a ternary evaluator.
//
//   tenic3::RaritySimulation sim(options, &model);
//   sim.prop_index = 0;                  // a SAFETY property
//   sim.simulate();                      // ends at a violation or the round limit
//   if (sim.cex_found) sim.get_counterexample_trace(&trace);   // -1
//
// The simulation proves nothing: without a violation and without a round
// limit ("-rarity-round-num" 0) it does not end. Options read: "-seed",
// "-rarity-frame-num", "-rarity-round-num", "-rarity-restarts", "-verb".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tenic3/options/Options.h"
#include "tenic3/sim/GenModelSim.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

class Model;

// The 48-bit linear congruential generator of the simulation's inputs.
class Random {
public:
  explicit Random(std::uint64_t state) : state_(state) {}
  // The next 32-bit word: bits 16 to 47 of the advanced state; all ones
  // become 0.
  std::uint32_t next_word();
  std::uint64_t state() const { return state_; }

private:
  std::uint64_t state_; // advanced as state * 0x5DEECE66D + 11, bit 49 cleared
};

class RaritySimulation {
public:
  static constexpr std::size_t kWords = 100;         // words per value vector
  static constexpr std::size_t kLanes = 32 * kWords; // simulated copies
  typedef std::array<std::uint32_t, kWords> Value;   // lane l: bit l % 32 of word l / 32
  typedef std::vector<std::uint8_t> PackedState;     // latch j: bit j % 8 of byte j / 8
  typedef std::vector<std::vector<unsigned long>> Trace;

  // The value algebra of the simulator: word-wise Boolean operations.
  struct ValueMgr {
    typedef RaritySimulation::Value Value;
    Value one() const;
    Value zero() const;
    void negate(Value& v) const;
    void conj(Value& out, const Value& a, const Value& b) const;
  };
  typedef GenModelSim<ValueMgr> Sim;

  // Copies the options; the model is not owned and must outlive the run.
  RaritySimulation(const Options& options, const Model* model);

  // Runs the search; the outcome is cex_found, the trace holds the
  // counterexample when it is set. Requires prop_index to name a property.
  void simulate();
  // Checks the property in every lane of the simulator's last evaluation;
  // returns cex_found.
  bool check_for_counterexample(Sim& sim);
  // Rebuilds the trace of the violating lane; false (nothing done) when no
  // violation was found.
  bool compute_counterexample();
  // One value vector per model input, drawn from rng.
  void generate_random_inputs(std::vector<Value>& out, Random& rng);
  // Scores every lane's latch values, keeps the 50 rarest states and
  // records their lanes as a new history record.
  void update_scores(const std::vector<Value>& values);
  // One value per latch: the kept states spread over the lanes, 64 each.
  void compute_state(std::vector<Value>& out);

  // -2 when there is no trace; otherwise copies it and returns -1.
  int get_counterexample_trace(Trace* out) const;
  // The statistics, each key preceded by prefix.
  Stats get_stats(const std::string& prefix) const;

  // Diagnostics: a packed state as one digit per latch; one lane's bit of
  // each vector; whether every kept state of the newest history record is
  // the successor of its lane in the last step (mismatches go to standard
  // error).
  std::string state_to_str(const PackedState& state) const;
  std::string value_to_str(const std::vector<Value>& values, std::size_t lane) const;
  bool debug_best_is_reachable(const std::vector<Value>& latches, const std::vector<Value>& inputs);

  const Model* model;          // the model simulated; not owned
  Options options;             // own copy
  std::uint32_t seed;          // of the input generator
  int depth;                   // steps since the start or the last restart
  int frame_num;               // steps per round (negative counts as 0)
  int round_num;               // round limit; 0: none
  int round_stat;              // -1 at first, +1 per round, 0 after a restart
  int restarts;                // restart period in rounds; 0: never
  int restart_count;           // restarts done
  bool cex_found;              // a lane violated the property; never cleared
  int cex_lane;                // the lowest violating lane of the first violation
  Trace trace;                 // the rebuilt counterexample
  std::uint64_t violated_prop; // index of the violated property
  int prop_index;              // the property checked; -1 until set

  const std::uint64_t group_width = 8;             // latches per counted group
  std::uint64_t num_latches;                       // latches of the model
  std::uint64_t bytes_per_state;                   // ceil(num_latches / 8)
  std::vector<Value> initial_values;               // latch values at the start
  std::vector<std::vector<std::uint64_t>> history; // per round since the last restart: kept lanes
  const std::uint64_t best_count = 50;             // states kept per round
  std::vector<PackedState> best_states;            // kept by the last scoring
  std::vector<PackedState> lane_states;            // latch values per lane at the last scoring
  std::vector<std::int32_t> histogram;             // group g, byte v: counter g * 256 + v
  std::vector<double> scores;                      // the last score of each lane
  // The generator's state at each restart, oldest first: the inputs since
  // the last restart are drawn again from the last entry (from the seed
  // when there is none).
  std::vector<std::uint64_t> restart_rng_states;

  double simulate_time = 0;                 // CPU seconds of simulate
  double update_scores_time = 0;            // of update_scores
  double compute_counterexample_time = 0;   // of compute_counterexample
  double compute_state_time = 0;            // of compute_state
  double check_for_counterexample_time = 0; // of check_for_counterexample
};

} // namespace tenic3
