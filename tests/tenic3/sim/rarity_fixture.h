// Helpers of the rarity simulation tests: the replay of a rarity trace on
// the AIGER record and a run of the engine made by the factory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

namespace tenic3_test {

// Replays a rarity trace on the record: every latch value the trace lists
// agrees with the simulation, every input of every step but the last is
// given, and bad literal `bad` holds at one of the last two steps (the
// step before the last when bad is a gate or an input, which is judged
// under that step's inputs; the last step when it is a latch). Returns an
// empty text or the fault.
inline std::string replay_rarity(aiger* a, unsigned bad, const TraceValues& vals) {
  if (vals.empty()) return "empty trace";
  auto sim = sim_from_values(a, vals[0]);
  bool reached = false;
  for (size_t i = 0; i < vals.size(); ++i) {
    for (unsigned j = 0; j < a->num_latches; ++j) {
      auto it = vals[i].find(a->latches[j].lit / 2);
      if (it == vals[i].end())
        return "latch " + std::to_string(j) + " missing at step " + std::to_string(i);
      if (it->second != (sim->latches()[j] & 1u))
        return "latch " + std::to_string(j) + " differs at step " + std::to_string(i);
    }
    if (i + 1 < vals.size())
      for (unsigned k = 0; k < a->num_inputs; ++k)
        if (!vals[i].count(a->inputs[k].lit / 2))
          return "input " + std::to_string(k) + " missing at step " + std::to_string(i);
    sim->step(input_words(a, vals[i]));
    if (i + 2 >= vals.size()) reached = reached || (sim->lit(bad) & 1u);
  }
  return reached ? "" : "bad does not hold at the end of the trace";
}

inline std::string replay_rarity(aiger* a, unsigned bad,
                                 const std::vector<std::vector<unsigned long>>& trace) {
  return replay_rarity(a, bad, trace_values(trace));
}

// AIGER text of a circuit built gate by gate: inputs 1 to n, then the
// latches (starting false), then the gates in creation order; one bad
// literal.
class AagText {
public:
  AagText(unsigned inputs, unsigned latches) : ni_(inputs), next_(latches, 0) {}
  unsigned input(unsigned i) const { return 2 * (1 + i); }
  unsigned latch(unsigned j) const { return 2 * (1 + ni_ + j); }
  unsigned and_(unsigned a, unsigned b) {
    const unsigned lhs = 2 * (1 + ni_ + unsigned(next_.size() + ands_.size()));
    ands_.push_back({lhs, a, b});
    return lhs;
  }
  unsigned xor_(unsigned a, unsigned b) { return and_(and_(a, b) ^ 1, and_(a ^ 1, b ^ 1) ^ 1); }
  void set_next(unsigned j, unsigned lit) { next_[j] = lit; }
  std::string text(unsigned bad) const {
    const unsigned nl = unsigned(next_.size()), na = unsigned(ands_.size());
    std::string s = "aag " + std::to_string(ni_ + nl + na) + " " + std::to_string(ni_) + " " +
                    std::to_string(nl) + " 0 " + std::to_string(na) + " 1\n";
    for (unsigned i = 0; i < ni_; ++i)
      s += std::to_string(input(i)) + "\n";
    for (unsigned j = 0; j < nl; ++j)
      s += std::to_string(latch(j)) + " " + std::to_string(next_[j]) + "\n";
    s += std::to_string(bad) + "\n";
    for (const auto& g : ands_)
      s += std::to_string(g[0]) + " " + std::to_string(g[1]) + " " + std::to_string(g[2]) + "\n";
    return s;
  }

private:
  unsigned ni_;                               // inputs
  std::vector<unsigned> next_;                // next-state literal per latch
  std::vector<std::array<unsigned, 3>> ands_; // (lhs, rhs0, rhs1)
};

// The pattern of n inputs (odd-numbered inputs true, even ones false) as
// an AND chain. None of the fixed corner lanes of the simulation shows it
// when n >= 3, so only random lanes do, each with probability 2^-n a step.
inline unsigned input_pattern(AagText& c, unsigned n) {
  unsigned p = c.input(0);
  for (unsigned i = 1; i < n; ++i)
    p = c.and_(p, c.input(i) ^ (i % 2));
  return p;
}

// Bad when the n-input pattern shows, no latch.
inline std::string input_pattern_aag(unsigned n) {
  AagText c(n, 0);
  const unsigned p = input_pattern(c, n);
  return c.text(p);
}

// A two-bit counter of the steps showing the n-input pattern; bad at 3.
// The rarity of the counter values guides the search towards it.
inline std::string pattern_counter_aag(unsigned n) {
  AagText c(n, 2);
  const unsigned p = input_pattern(c, n);
  c.set_next(0, c.xor_(c.latch(0), p));
  c.set_next(1, c.xor_(c.latch(1), c.and_(c.latch(0), p)));
  return c.text(c.and_(c.latch(0), c.latch(1)));
}

// One run of the engine made by the factory for "rarity" on property 0;
// the trace is read while the engine's model lives.
struct RarityRun {
  tenic3::Verdict result = tenic3::Verdict::UNDECIDED;
  int loop = -3;
  TraceValues trace;          // by variable index, step by step
  std::vector<int> first_var; // the variable of each step's first literal
  tenic3::Stats stats;

  std::string stat(const std::string& key) const {
    for (const auto& [k, v] : stats)
      if (k == key) return v;
    return "absent";
  }
};

inline RarityRun run_rarity(aiger* aig, const std::vector<std::string>& args) {
  tenic3::Options opts;
  opts.parse(args);
  tenic3::Model model(&opts);
  RarityRun r;
  EXPECT_TRUE(model.init_from_aiger(aig));
  std::unique_ptr<tenic3::Prover> p(tenic3::Prover::get("rarity", opts, &model, 0));
  if (!p) {
    ADD_FAILURE() << "no engine named rarity";
    return r;
  }
  r.result = p->prove();
  tenic3::Prover::Trace trace;
  r.loop = p->get_counterexample_trace(&trace);
  r.trace = trace_values(trace);
  for (const std::vector<unsigned long>& step : trace)
    r.first_var.push_back(step.empty() ? -1 : tenic3::AigManager::aig_var_index(step[0]));
  r.stats = p->get_stats();
  return r;
}

} // namespace tenic3_test
