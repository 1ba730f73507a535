// Shared helpers of the model, unrolling and BMC tests: AIGER records from
// text, an evaluator of AIG literals by variable values, and the replay of
// counterexample traces on the AIGER record (independent of the import).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "support/aiger_sim.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"

namespace tenic3_test {

using AigerPtr = test_support::Aiger;

// A record read from AIGER text; fails the test when the reader refuses it.
inline AigerPtr read_aiger_text(const std::string& text) {
  AigerPtr a = test_support::make_aiger();
  const char* err = aiger_read_from_string(a.get(), text.c_str());
  EXPECT_EQ(err, nullptr) << (err ? err : "") << "\n" << text;
  return a;
}

// A record read from AIGER text and the model imported from it.
struct LoadedModel {
  AigerPtr aig;
  std::unique_ptr<tenic3::Model> model;
};
inline LoadedModel load_model(const std::string& text, const tenic3::Options* options = nullptr) {
  LoadedModel l{read_aiger_text(text), std::make_unique<tenic3::Model>(options)};
  EXPECT_TRUE(l.model->init_from_aiger(l.aig.get())) << text;
  return l;
}

// The value of an AIG literal given the value of each variable index;
// variables without a value are false.
inline bool eval_lit(unsigned long lit, const std::map<int, bool>& vars) {
  using tenic3::AigManager;
  std::map<unsigned long, bool> memo;
  std::function<bool(unsigned long)> node_value = [&](unsigned long n) -> bool {
    auto it = memo.find(n);
    if (it != memo.end()) return it->second;
    const AigManager::Aig_* node = AigManager::aig_node(n);
    bool v;
    if (node->right == 0) {
      int idx = AigManager::aig_var_index(n);
      auto vi = vars.find(idx);
      v = idx == 0 ? true : (vi != vars.end() && vi->second);
    } else {
      v = (node_value(AigManager::aig_positive(node->left)) !=
           AigManager::aig_is_negated(node->left)) &&
          (node_value(AigManager::aig_positive(node->right)) !=
           AigManager::aig_is_negated(node->right));
    }
    memo[n] = v;
    return v;
  };
  return node_value(AigManager::aig_positive(lit)) != AigManager::aig_is_negated(lit);
}

// One word per input holding a single run's values, by variable index.
inline std::vector<uint64_t> input_words(aiger* a, const std::map<unsigned, bool>& vals) {
  std::vector<uint64_t> w(a->num_inputs, 0);
  for (unsigned i = 0; i < a->num_inputs; ++i) {
    auto it = vals.find(a->inputs[i].lit / 2);
    if (it != vals.end() && it->second) w[i] = ~0ull;
  }
  return w;
}

// The variable values of one trace step, by variable index.
inline std::map<unsigned, bool> step_values(const std::vector<unsigned long>& step) {
  std::map<unsigned, bool> m;
  for (unsigned long l : step)
    m[static_cast<unsigned>(tenic3::AigManager::aig_var_index(l))] =
        !tenic3::AigManager::aig_is_negated(l);
  return m;
}

// The values of a trace, step by step, by variable index.
typedef std::vector<std::map<unsigned, bool>> TraceValues;

inline TraceValues trace_values(const std::vector<std::vector<unsigned long>>& trace) {
  TraceValues out;
  for (const std::vector<unsigned long>& step : trace)
    out.push_back(step_values(step));
  return out;
}

// A simulator of the record started in the state of a trace's first step:
// uninitialised latches take the values the step gives them (false when it
// gives none). The record is left as it was.
inline std::unique_ptr<test_support::AigerSim> sim_from_values(aiger* a,
                                                               std::map<unsigned, bool> vals) {
  std::vector<unsigned> saved;
  for (unsigned i = 0; i < a->num_latches; ++i) {
    aiger_symbol& l = a->latches[i];
    saved.push_back(l.reset);
    if (l.reset != 0 && l.reset != 1) l.reset = vals.count(l.lit / 2) && vals[l.lit / 2];
  }
  auto sim = std::make_unique<test_support::AigerSim>(a);
  for (unsigned i = 0; i < a->num_latches; ++i)
    a->latches[i].reset = saved[i];
  return sim;
}

inline std::unique_ptr<test_support::AigerSim>
sim_from_step(aiger* a, const std::vector<unsigned long>& first) {
  return sim_from_values(a, step_values(first));
}

// Replays a finite trace on the record: the latch values the trace lists
// agree with the simulation, the constraints hold at every step, and bad
// literal `bad` holds at the last step. Returns an empty text or the fault.
inline std::string replay_safety(aiger* a, unsigned bad, const TraceValues& trace) {
  if (trace.empty()) return "empty trace";
  auto sim = sim_from_values(a, trace[0]);
  for (size_t i = 0; i < trace.size(); ++i) {
    const std::map<unsigned, bool>& vals = trace[i];
    for (unsigned j = 0; j < a->num_latches; ++j) {
      auto it = vals.find(a->latches[j].lit / 2);
      if (it != vals.end() && it->second != (sim->latches()[j] & 1u))
        return "latch " + std::to_string(j) + " differs at step " + std::to_string(i);
    }
    sim->step(input_words(a, vals));
    for (uint64_t c : sim->constraints())
      if (!(c & 1u)) return "constraint fails at step " + std::to_string(i);
  }
  return (sim->lit(bad) & 1u) ? "" : "bad does not hold at the last step";
}

inline std::string replay_safety(aiger* a, unsigned bad,
                                 const std::vector<std::vector<unsigned long>>& trace) {
  return replay_safety(a, bad, trace_values(trace));
}

// Replays a lasso for justice property j: constraints hold throughout, the
// successor of the last step is the state of step `loop`, and every
// literal of the justice property and every fairness constraint holds at
// some step of the loop.
inline std::string replay_lasso(aiger* a, unsigned j, const TraceValues& trace, int loop) {
  if (loop < 0 || static_cast<size_t>(loop) >= trace.size()) return "no loop step";
  auto sim = sim_from_values(a, trace[0]);
  std::vector<bool> just(a->justice[j].size, false), fair(a->num_fairness, false);
  std::vector<uint64_t> loop_state;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (static_cast<int>(i) == loop) loop_state = sim->latches();
    sim->step(input_words(a, trace[i]));
    for (uint64_t c : sim->constraints())
      if (!(c & 1u)) return "constraint fails at step " + std::to_string(i);
    if (static_cast<int>(i) < loop) continue;
    for (size_t c = 0; c < just.size(); ++c)
      just[c] = just[c] || (sim->justice()[j][c] & 1u);
    for (size_t c = 0; c < fair.size(); ++c)
      fair[c] = fair[c] || (sim->fairness()[c] & 1u);
  }
  if (sim->latches() != loop_state) return "the last step does not return to the loop step";
  for (size_t c = 0; c < just.size(); ++c)
    if (!just[c]) return "justice literal " + std::to_string(c) + " never holds in the loop";
  for (size_t c = 0; c < fair.size(); ++c)
    if (!fair[c]) return "fairness " + std::to_string(c) + " never holds in the loop";
  return "";
}

inline std::string replay_lasso(aiger* a, unsigned j,
                                const std::vector<std::vector<unsigned long>>& trace, int loop) {
  return replay_lasso(a, j, trace_values(trace), loop);
}

// A random sequential circuit as AIGER text: inputs, latches with random
// resets (0, 1 or uninitialised), gates over earlier literals and
// constants, bad-state properties and constraints.
inline std::string random_aag(std::mt19937& rng, unsigned ni, unsigned nl, unsigned na) {
  unsigned maxvar = ni + nl + na;
  auto pick = [&](unsigned upto) {
    unsigned v = rng() % (upto + 1); // 0 is the constant
    return 2 * v + (rng() & 1u);
  };
  std::ostringstream s;
  unsigned nb = 1 + rng() % 2, nc = rng() % 2;
  s << "aag " << maxvar << " " << ni << " " << nl << " 0 " << na << " " << nb << " " << nc << "\n";
  for (unsigned i = 1; i <= ni; ++i)
    s << 2 * i << "\n";
  for (unsigned i = 0; i < nl; ++i) {
    unsigned v = ni + 1 + i;
    unsigned r = rng() % 3;
    s << 2 * v << " " << pick(maxvar) << " " << (r < 2 ? r : 2 * v) << "\n";
  }
  for (unsigned i = 0; i < nb + nc; ++i)
    s << pick(maxvar) << "\n";
  for (unsigned i = 0; i < na; ++i) {
    unsigned v = ni + nl + 1 + i;
    s << 2 * v << " " << pick(v - 1) << " " << pick(v - 1) << "\n";
  }
  return s.str();
}

// A random circuit of random_aag (1-2 inputs, 2-4 latches, 5-10 gates)
// with a justice property on its first bad literal and, half of the time,
// a random fairness constraint.
inline AigerPtr random_justice_aig(std::mt19937& rng, std::string* text = nullptr) {
  const unsigned ni = 1 + rng() % 2, nl = 2 + rng() % 3, na = 5 + rng() % 6;
  const std::string t = random_aag(rng, ni, nl, na);
  if (text) *text = t;
  AigerPtr aig = read_aiger_text(t);
  if (!aig) return aig;
  unsigned signal = aig->bad[0].lit;
  aiger_add_justice(aig.get(), 1, &signal, nullptr);
  if (rng() % 2)
    aiger_add_fairness(aig.get(), 2 * (1 + rng() % aig->maxvar) + (rng() & 1u), nullptr);
  return aig;
}

} // namespace tenic3_test
