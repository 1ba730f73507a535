// The rarity simulation: input generation, the round loop with restarts,
// rarity scoring and the spreading of the kept states over the lanes, the
// property check over all lanes, and the rebuild of a violating lane's
// trace by replaying the generator from the start of the lane's period.
// The bit-parallel simulator itself is GenModelSim.h.
#include "tenic3/sim/RaritySimulation.h"

#include <algorithm>
#include <ostream>
#include <limits>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TernaryEvaluator.h"

namespace tenic3 {

// The low 48 bits of t depend only on the low 48 bits of the state, and the word is bits 16 to 47,
// so clearing bit 49 never changes an output. From state 0 the first two words are 0 (t is 11) and
// 4232237. The sequence is a pure function of the state, which is what lets a violating run be
// drawn again.
std::uint32_t Random::next_word() {
  const std::uint64_t t = state_ * 0x5DEECE66DULL + 0xBULL;
  state_ = t & ~(1ULL << 49);
  const std::uint32_t word = static_cast<std::uint32_t>(t >> 16);
  return word == 0xFFFFFFFFu ? 0 : word;
}

RaritySimulation::Value RaritySimulation::ValueMgr::one() const {
  Value v;
  v.fill(0xFFFFFFFFu);
  return v;
}

RaritySimulation::Value RaritySimulation::ValueMgr::zero() const {
  Value v;
  v.fill(0);
  return v;
}

void RaritySimulation::ValueMgr::negate(Value& v) const {
  for (std::uint32_t& w : v)
    w = ~w;
}

// Each word is read before it is written, so out may be the same vector as a or b.
void RaritySimulation::ValueMgr::conj(Value& out, const Value& a, const Value& b) const {
  for (std::size_t i = 0; i < kWords; ++i)
    out[i] = a[i] & b[i];
}

// Members are initialised in declaration order, so num_latches and bytes_per_state must stay
// declared before the vectors they size. 32 counters per latch are enough: a full group of eight
// latches gets its 256, and a last group of r latches has 2^r values, below 32 * r for r from 1 to
// 7 (9 latches give 288 counters, and the second group uses 2 of its 32).
RaritySimulation::RaritySimulation(const Options& options, const Model* model)
    : model(model), options(options), seed(static_cast<std::uint32_t>(options.seed)), depth(0),
      frame_num(options.rarity_frame_num), round_num(options.rarity_round_num), round_stat(-1),
      restarts(options.rarity_restarts), restart_count(0), cex_found(false), cex_lane(0),
      violated_prop(0), prop_index(-1), num_latches(model->statevars().size()),
      bytes_per_state((num_latches + 7) / 8), lane_states(kLanes, PackedState(bytes_per_state, 0)),
      histogram(32 * num_latches, 0), scores(kLanes, 0.0) {}

// Draws exactly 100 words per input, input after input, whatever the lanes need. The rebuild
// relies on this fixed number and order to meet the same words again, so a change here must hold
// for both callers.
void RaritySimulation::generate_random_inputs(std::vector<Value>& out, Random& rng) {
  const std::size_t n = model->inputs().size();
  out.assign(n, Value());
  for (std::size_t k = 0; k < n; ++k) {
    for (std::uint32_t& w : out[k])
      w = rng.next_word();
    // Lanes 0 to 3 take fixed corners: all inputs false, only the first
    // true, all but the first true, all true.
    out[k][0] = (out[k][0] << 4) + (k == 0 ? 10u : 12u);
  }
}

bool RaritySimulation::check_for_counterexample(Sim& sim) {
  ScopedTimer timer(&check_for_counterexample_time);
  const unsigned long lit = model->properties()[static_cast<std::size_t>(prop_index)].formula;
  // After a step the AND nodes still hold the state before it under its inputs, while latch nodes
  // already hold the state after it, so which state is judged depends on the node behind the
  // formula.
  const Value holds = sim.value_of(lit);
  for (std::size_t i = 0; i < kWords; ++i) {
    if (holds[i] == 0xFFFFFFFFu) continue;
    std::size_t bit = 0;
    // Ends because the word is known to have a zero bit. With words 0 and 1 all ones and word 2
    // equal to 0xFFFFFFEF, the bit is 4 and the lane 2 * 32 + 4 = 68.
    while (holds[i] >> bit & 1u)
      ++bit;
    cex_found = true;
    cex_lane = static_cast<int>(i * 32 + bit);
    violated_prop = static_cast<std::uint64_t>(prop_index);
    break;
  }
  return cex_found;
}

void RaritySimulation::simulate() {
  ScopedTimer timer(&simulate_time);
  const int verbosity = options.verbosity;
  // A negative frame count makes rounds of no step, like 0.
  const std::uint64_t steps = frame_num > 0 ? static_cast<std::uint64_t>(frame_num) : 0;
  Random rng(seed);
  Sim sim(model);
  sim.init();
  std::vector<Value> values = sim.get_states();
  // Kept for the rebuild, because values is overwritten by every step.
  initial_values = values;

  if (check_for_counterexample(sim)) {
    if (verbosity > 0)
      options.logger().out() << "Counterexample found at round <0> iteration [0] depth 0"
                             << std::endl;
    compute_counterexample();
    return;
  }

  std::vector<Value> inputs;
  for (int r = 0; round_num == 0 || restarts * restart_count + r < round_num; ++r) {
    if (verbosity > 0)
      options.logger().out() << "Rarity simulation round <" << r << "> depth " << depth
                             << std::endl;
    ++round_stat;
    // Puts the spread states into the simulator. Without it the next step would go on from the
    // lanes as the last round left them, and the lanes recorded in history would no longer lead to
    // the violation.
    sim.load(values);
    for (std::uint64_t i = 0; i < steps; ++i) {
      generate_random_inputs(inputs, rng);
      sim.step(inputs);
      // Counted before the check, so that the rebuild also replays the step just taken.
      ++depth;
      values = sim.get_states();
      if (verbosity > 1)
        options.logger().out() << "Rarity simulation round <" << r << "> iteration [" << i
                               << "] depth " << depth << std::endl;
      if (check_for_counterexample(sim)) {
        if (verbosity > 0)
          options.logger().out() << "Counterexample found at round <" << r << "> iteration ["
                                 << static_cast<std::uint64_t>(r) * steps + i << "] depth " << depth
                                 << std::endl;
        compute_counterexample();
        return;
      }
    }
    // The round that ends a period is not scored, since its states are dropped. History and depth
    // must be cleared together: the rebuild finds a step's round by its depth within the period.
    // The histogram is kept, so states common in earlier periods still score low.
    if (restarts > 0 && r == restarts) {
      ++restart_count;
      depth = 0;
      round_stat = 0;
      best_states.clear();
      history.clear();
      // The rebuild of a later violation draws this period's inputs again
      // from here.
      restart_rng_states.push_back(rng.state());
      sim.init();
      values = sim.get_states();
      // The loop's increment turns this into round 0 of the new period.
      r = -1;
    } else {
      // Scoring comes first because compute_state spreads the best_states it leaves. It also adds
      // one history record per finished round, so a violation in round r of a period finds r
      // records.
      update_scores(values);
      compute_state(values);
    }
  }
}

void RaritySimulation::update_scores(const std::vector<Value>& values) {
  ScopedTimer timer(&update_scores_time);
  for (std::size_t l = 0; l < kLanes; ++l) {
    PackedState& packed = lane_states[l];
    std::fill(packed.begin(), packed.end(), 0);
    // Turns the per-latch vectors into per-lane bytes: for lane 70 and latch 10, bit 6 of word 2
    // goes to bit 2 of byte 1.
    for (std::size_t j = 0; j < num_latches; ++j)
      if (values[j][l / 32] >> (l % 32) & 1u) packed[j / 8] |= std::uint8_t(1u << (j % 8));
  }
  // The counters run over the whole run; a run without a round limit stops
  // them at the largest count rather than overflowing.
  for (const PackedState& packed : lane_states)
    for (std::size_t g = 0; g < bytes_per_state; ++g) {
      std::int32_t& c = histogram[g * 256 + packed[g]];
      if (c < std::numeric_limits<std::int32_t>::max()) ++c;
    }
  for (std::size_t l = 0; l < kLanes; ++l) {
    double score = 0.0;
    for (std::size_t g = 0; g < bytes_per_state; ++g) {
      // Never zero, since the lane's own byte was counted just above; all lanes are counted before
      // the first is scored. Byte values seen once and 10 times give 1 + 0.01 = 1.01, two values
      // seen twice only 0.5, so one very rare group outweighs several fairly rare ones.
      const double c = histogram[g * 256 + lane_states[l][g]];
      score += 1.0 / (c * c);
    }
    scores[l] = score;
  }
  best_states.clear();
  history.emplace_back();
  for (std::uint64_t k = 0; k < best_count; ++k) {
    double best = -std::numeric_limits<double>::infinity();
    std::size_t lane = 0;
    // The strict comparison gives ties to the lowest lane. Two lanes with equal states can both be
    // kept.
    for (std::size_t l = 0; l < kLanes; ++l)
      if (scores[l] > best) {
        best = scores[l];
        lane = l;
      }
    // Takes the lane out of later picks, so a lane is kept at most once per round.
    scores[lane] = -std::numeric_limits<double>::infinity();
    best_states.push_back(lane_states[lane]);
    // Entry k of the record is the lane that best_states[k] came from; the rebuild and the
    // diagnostic check depend on this pairing.
    history.back().push_back(lane);
  }
}

void RaritySimulation::compute_state(std::vector<Value>& out) {
  ScopedTimer timer(&compute_state_time);
  out.assign(num_latches, ValueMgr().zero());
  if (best_count > kLanes) return;
  // 3200 / 50 = 64 lanes per kept state: state 3 fills lanes 192 to 255, which are words 6 and 7.
  // The rebuild divides by the same width to get back from a lane to its kept state, so both must
  // change together.
  const std::uint64_t w = kLanes / best_count;
  for (std::size_t i = 0; i < num_latches; ++i)
    for (std::size_t k = 0; k < best_states.size() && k < best_count; ++k) {
      if (!(best_states[k][i / 8] >> (i % 8) & 1u)) continue;
      for (std::uint64_t l = k * w; l < k * w + w; ++l)
        out[i][l / 32] |= 1u << (l % 32);
    }
}

bool RaritySimulation::compute_counterexample() {
  ScopedTimer timer(&compute_counterexample_time);
  if (!cex_found) return false;
  const AigManager* m = model->aig_mgr;
  const std::vector<unsigned long>& latches = model->statevars();
  const std::vector<unsigned long>& ins = model->inputs();
  // The inputs are drawn again from where the lane's period began: the
  // generator's state at the last restart, or the seed.
  Random rng(restart_rng_states.empty() ? std::uint64_t(seed) : restart_rng_states.back());
  trace.assign(1, {});
  TernaryEvaluator ev(model);

  std::vector<xbool::value> state;
  for (std::size_t j = 0; j < latches.size(); ++j) {
    // Any word would do, as the initial value of a latch is the same in all lanes.
    const bool v = initial_values[j][0] != 0;
    state.push_back(v ? xbool::TRUE : xbool::FALSE);
    trace.back().push_back(v ? latches[j] : m->aig_not(latches[j]));
  }
  ev.eval_default_inputs(state);

  // The lane of each round, from the violating lane back along the kept
  // states it started from.
  std::vector<std::uint64_t> lanes{static_cast<std::uint64_t>(cex_lane)};
  const std::uint64_t w = kLanes / best_count;
  // Lane l of a round started from kept state l / 64 of the round before. A violation in lane 200
  // came from entry 3 of the newest record; if that entry is lane 1717, the round before it
  // started from entry 26 of the next older record. After the reversal, lanes[r] is the lane to
  // follow in round r.
  for (auto rec = history.rbegin(); rec != history.rend(); ++rec)
    lanes.push_back((*rec)[lanes.back() / w]);
  std::reverse(lanes.begin(), lanes.end());

  // Without steps per round the depth is 0 and no round is looked up.
  const std::uint64_t steps = frame_num > 0 ? static_cast<std::uint64_t>(frame_num) : 1;
  std::vector<Value> inputs;
  std::vector<xbool::value> in_values(ins.size());
  for (int j = 0; j < depth; ++j) {
    // Draws the inputs of all lanes although one is used, to keep the generator in step with the
    // simulation.
    generate_random_inputs(inputs, rng);
    // With 10 steps per round, step 23 belongs to round 2.
    const std::uint64_t lane = lanes[static_cast<std::size_t>(j) / steps];
    for (std::size_t k = 0; k < ins.size(); ++k) {
      const bool v = inputs[k][lane / 32] >> (lane % 32) & 1u;
      in_values[k] = v ? xbool::TRUE : xbool::FALSE;
      trace.back().push_back(v ? ins[k] : m->aig_not(ins[k]));
    }
    ev.set_inputs(in_values);
    // Each trace entry holds a state and the inputs applied in it; the last entry holds latches
    // only.
    trace.emplace_back();
    const std::vector<xbool::value>& next = ev.current_state();
    // A latch whose value is unknown is left out of the entry.
    for (std::size_t i = 0; i < latches.size(); ++i)
      if (next[i] == xbool::TRUE)
        trace.back().push_back(latches[i]);
      else if (next[i] == xbool::FALSE)
        trace.back().push_back(m->aig_not(latches[i]));
  }
  return true;
}

// When there is no trace, out is left untouched.
int RaritySimulation::get_counterexample_trace(Trace* out) const {
  if (trace.empty()) return -2;
  *out = trace;
  return -1;
}

Stats RaritySimulation::get_stats(const std::string& prefix) const {
  Stats stats;
  add_stat(stats, prefix + "reached_depth", depth);
  add_stat(stats, prefix + "reached_round", round_stat);
  add_stat(stats, prefix + "restart_num", restart_count);
  add_stat(stats, prefix + "simulate_time", simulate_time);
  add_stat(stats, prefix + "update_scores_time", update_scores_time);
  add_stat(stats, prefix + "compute_counterexample_time", compute_counterexample_time);
  add_stat(stats, prefix + "check_for_counterexample_time", check_for_counterexample_time);
  add_stat(stats, prefix + "reached_number_of_restarts", restart_count);
  // Must stay the last entry: RaritySimulationProver::get_stats splits it off to place its own
  // time before it. The shift turns bytes into units of 2^20 bytes.
  add_stat(stats, prefix + "memory_used_mb", get_mem_used_bytes() >> 20);
  return stats;
}

std::string RaritySimulation::state_to_str(const PackedState& state) const {
  std::string s;
  for (std::size_t j = 0; j < num_latches && j / 8 < state.size(); ++j)
    s += (state[j / 8] >> (j % 8) & 1u) ? '1' : '0';
  return s;
}

std::string RaritySimulation::value_to_str(const std::vector<Value>& values,
                                           std::size_t lane) const {
  std::string s;
  for (const Value& v : values)
    s += (v[lane / 32] >> (lane % 32) & 1u) ? '1' : '0';
  return s;
}

// Expects the latch values from before the last step of the round just scored, with that step's
// inputs, and must run before the next scoring or restart replaces the record. With no record
// there is nothing to compare and the answer is true.
bool RaritySimulation::debug_best_is_reachable(const std::vector<Value>& latches,
                                               const std::vector<Value>& inputs) {
  if (history.empty()) return true;
  const std::vector<unsigned long>& vars = model->statevars();
  const std::vector<std::uint64_t>& record = history.back();
  bool ok = true;
  for (std::size_t k = 0; k < best_count && k < record.size() && k < best_states.size(); ++k) {
    const std::uint64_t p = record[k];
    auto bit = [p](const Value& v) {
      return (v[p / 32] >> (p % 32) & 1u) ? xbool::TRUE : xbool::FALSE;
    };
    TernaryEvaluator ev(model);
    std::vector<xbool::value> state, in;
    for (const Value& v : latches)
      state.push_back(bit(v));
    for (const Value& v : inputs)
      in.push_back(bit(v));
    ev.eval_default_inputs(state);
    ev.set_inputs(in);
    const std::vector<xbool::value>& next = ev.current_state();
    for (std::size_t i = 0; i < vars.size() && i < next.size(); ++i) {
      const bool stored = best_states[k][i / 8] >> (i % 8) & 1u;
      // An unknown value counts as a mismatch, because the stored bit is always 0 or 1. The loop
      // goes on after a mismatch so that all of them are printed.
      if (next[i] == xbool::UNKNOWN) {
        options.logger().err() << "round " << k << ", BAD VALUE for state var at " << i << ": "
                               << model->aig_mgr->aig2str(vars[i]) << " := X\n";
        ok = false;
      } else if ((next[i] == xbool::TRUE) != stored) {
        options.logger().err() << "round " << k << ", best: " << p
                               << ", BAD VALUE for state var at " << i << ": "
                               << model->aig_mgr->aig2str(vars[i])
                               << " := " << (next[i] == xbool::TRUE ? 'T' : 'F')
                               << ", x = " << stored << "\n";
        ok = false;
      }
    }
  }
  return ok;
}

} // namespace tenic3
