// IC3 on justice properties by k-liveness: the counter's semantics, lassos
// from the companion BMC that replay on the record without counter latches,
// proofs of signals that settle, the -ic3-klive-max bound, and the answers
// on generated models against an explicit-state search for fair lassos.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/KLiveness.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TernaryEvaluator.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::AigManager;
using tenic3::IC3;
using tenic3::KLivenessCounter;
using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

// Whether justice property j of the record is violated: some reachable
// cycle of the state graph (steps under the constraints, every input
// valuation) passes a step where each justice literal holds and a step
// where each fairness constraint holds. Small records only.
bool explicit_fair_lasso(aiger* a, unsigned j) {
  const unsigned nl = a->num_latches, ni = a->num_inputs;
  EXPECT_LE(nl + ni, 16u);
  std::vector<char> value(a->maxvar + 1, 0);
  auto lit = [&](unsigned l) { return l < 2 ? l == 1 : (value[l / 2] != 0) != (l & 1u); };
  std::vector<unsigned> order;
  {
    // Gates with their operands first.
    std::vector<char> done(a->maxvar + 1, 0);
    std::function<void(unsigned)> visit = [&](unsigned v) {
      aiger_and* g = aiger_is_and(a, 2 * v);
      if (!g || done[v]) return;
      done[v] = 1;
      visit(g->rhs0 / 2);
      visit(g->rhs1 / 2);
      order.push_back(v);
    };
    for (unsigned i = 0; i < a->num_ands; ++i)
      visit(a->ands[i].lhs / 2);
  }
  // One labelled edge per state and input valuation.
  struct Edge {
    unsigned to;
    std::vector<char> marks; // justice literals, then fairness constraints
  };
  const unsigned nmarks = a->justice[j].size + a->num_fairness;
  std::vector<std::vector<Edge>> edges(1u << nl);
  for (unsigned s = 0; s < (1u << nl); ++s)
    for (unsigned in = 0; in < (1u << ni); ++in) {
      for (unsigned i = 0; i < nl; ++i)
        value[a->latches[i].lit / 2] = (s >> i) & 1u;
      for (unsigned i = 0; i < ni; ++i)
        value[a->inputs[i].lit / 2] = (in >> i) & 1u;
      for (unsigned v : order) {
        aiger_and* g = aiger_is_and(a, 2 * v);
        value[v] = lit(g->rhs0) && lit(g->rhs1);
      }
      bool allowed = true;
      for (unsigned c = 0; c < a->num_constraints; ++c)
        allowed = allowed && lit(a->constraints[c].lit);
      if (!allowed) continue;
      Edge e{0, {}};
      for (unsigned i = 0; i < nl; ++i)
        e.to |= unsigned(lit(a->latches[i].next)) << i;
      for (unsigned k = 0; k < a->justice[j].size; ++k)
        e.marks.push_back(lit(a->justice[j].lits[k]));
      for (unsigned k = 0; k < a->num_fairness; ++k)
        e.marks.push_back(lit(a->fairness[k].lit));
      edges[s].push_back(e);
    }
  // Reachable states from every initial state.
  std::vector<char> reached(1u << nl, 0);
  std::vector<unsigned> work;
  for (unsigned s = 0; s < (1u << nl); ++s) {
    bool initial = true;
    for (unsigned i = 0; i < nl; ++i) {
      const unsigned reset = a->latches[i].reset;
      if (reset <= 1 && ((s >> i) & 1u) != reset) initial = false;
    }
    if (initial) {
      reached[s] = 1;
      work.push_back(s);
    }
  }
  while (!work.empty()) {
    const unsigned s = work.back();
    work.pop_back();
    for (const Edge& e : edges[s])
      if (!reached[e.to]) {
        reached[e.to] = 1;
        work.push_back(e.to);
      }
  }
  // Strongly connected components of the reachable part (Tarjan).
  const unsigned n = 1u << nl;
  std::vector<int> index(n, -1), low(n, 0), comp(n, -1);
  std::vector<char> on_stack(n, 0);
  std::vector<unsigned> stack;
  int counter = 0, comps = 0;
  std::function<void(unsigned)> connect = [&](unsigned s) {
    index[s] = low[s] = counter++;
    stack.push_back(s);
    on_stack[s] = 1;
    for (const Edge& e : edges[s]) {
      if (index[e.to] < 0) {
        connect(e.to);
        low[s] = std::min(low[s], low[e.to]);
      } else if (on_stack[e.to]) {
        low[s] = std::min(low[s], index[e.to]);
      }
    }
    if (low[s] != index[s]) return;
    for (;;) {
      const unsigned t = stack.back();
      stack.pop_back();
      on_stack[t] = 0;
      comp[t] = comps;
      if (t == s) break;
    }
    ++comps;
  };
  for (unsigned s = 0; s < n; ++s)
    if (reached[s] && index[s] < 0) connect(s);
  // A component whose inner edges carry every mark holds a fair lasso.
  std::vector<std::vector<char>> seen(comps, std::vector<char>(nmarks, 0));
  std::vector<char> cyclic(comps, 0);
  for (unsigned s = 0; s < n; ++s) {
    if (!reached[s]) continue;
    for (const Edge& e : edges[s]) {
      if (comp[e.to] != comp[s]) continue;
      cyclic[comp[s]] = 1;
      for (unsigned k = 0; k < nmarks; ++k)
        seen[comp[s]][k] |= e.marks[k];
    }
  }
  for (int c = 0; c < comps; ++c)
    if (cyclic[c] && std::all_of(seen[c].begin(), seen[c].end(), [](char m) { return m != 0; }))
      return true;
  return false;
}

// What a run on property `index` leaves, read while its model exists (the
// literals of `trace` and `counter_latches` are only compared afterwards).
struct LiveOutcome {
  int result;
  Prover::Trace trace;
  std::vector<std::map<unsigned, bool>> values; // the trace by variable index
  int loop;
  tenic3::Stats stats;
  std::vector<unsigned long> counter_latches;
  std::string replay;
  // Literals of the trace that name a counter latch.
  unsigned foreign = 0;
};

LiveOutcome run_live(aiger* aig, unsigned index, const std::vector<std::string>& args) {
  Options opts;
  opts.parse(args);
  Model model(&opts);
  EXPECT_TRUE(model.init_from_aiger(aig));
  EXPECT_EQ(model.properties().at(index).kind, tenic3::Property::LIVENESS);
  std::unique_ptr<Prover> engine(Prover::get("ic3", opts, &model, index));
  IC3* ic3 = dynamic_cast<IC3*>(engine.get());
  LiveOutcome o;
  o.result = ic3->prove();
  o.loop = ic3->get_counterexample_trace(&o.trace);
  o.stats = ic3->get_stats();
  o.counter_latches = ic3->get_klive_counter().latches;
  std::set<unsigned long> counter(o.counter_latches.begin(), o.counter_latches.end());
  for (const auto& step : o.trace) {
    o.values.push_back(step_values(step));
    for (unsigned long l : step)
      if (counter.count(AigManager::aig_positive(l))) ++o.foreign;
  }
  const unsigned justice = index - aig->num_bad;
  o.replay = o.result == 0 ? replay_lasso(aig, justice, o.trace, o.loop) : "";
  return o;
}

std::string stat(const tenic3::Stats& stats, const std::string& name) {
  for (const auto& [n, v] : stats)
    if (n == name) return v;
  return "absent";
}

// The counter after 1 to 3 increments against a direct count of the steps
// where p is false, on random runs of a model whose input is p.
TEST(KLivenessCounterTest, CountsTheStepsWhereTheSignalFails) {
  Options opts;
  LoadedModel l = load_model("aag 1 1 0 0 0\n2\n", &opts);
  Model& m = *l.model;
  const unsigned long p = m.inputs().at(0);
  KLivenessCounter counter;
  counter.init(&m, p);
  EXPECT_EQ(counter.prop, p);
  EXPECT_TRUE(counter.getsubst(&m, 0).empty());
  std::mt19937 rng(5);
  for (unsigned k = 1; k <= 3; ++k) {
    const unsigned long v = counter.increment(&m);
    ASSERT_EQ(counter.k, k);
    ASSERT_EQ(counter.latches.size(), k);
    EXPECT_EQ(counter.latches.back(), v);
    EXPECT_TRUE(m.is_statevar(v));
    EXPECT_EQ(m.init_value(v), m.aig_mgr->aig_true());
    tenic3::TernaryEvaluator ev(&m);
    for (int run = 0; run < 40; ++run) {
      std::vector<tenic3::xbool::value> state(m.statevars().size(), 1);
      unsigned failures = 0;
      for (int t = 0; t < 10; ++t) {
        const bool x = rng() % 3 != 0;
        ev.eval(state, {x ? 1 : 0}, false);
        for (unsigned i = 0; i < k; ++i)
          ASSERT_EQ(ev.value_of(counter.latches[i]), failures < i + 1 ? 1 : 0)
              << "latch " << i << " step " << t;
        ASSERT_EQ(ev.value_of(counter.prop), !x && failures >= k ? 0 : 1) << "step " << t;
        if (!x) ++failures;
        for (std::size_t i = 0; i < state.size(); ++i)
          state[i] = ev.value_of(m.next_value(m.statevars()[i]));
      }
    }
  }
  // The substitution sets the first j counter latches false, the rest true.
  const unsigned long f = m.aig_mgr->aig_false(), t = m.aig_mgr->aig_true();
  const std::vector<std::pair<unsigned, std::vector<unsigned long>>> table = {
      {0, {t, t, t}}, {1, {f, t, t}}, {2, {f, f, t}}, {3, {f, f, f}}, {7, {f, f, f}}};
  for (const auto& [j, expected] : table) {
    const auto subst = counter.getsubst(&m, j);
    ASSERT_EQ(subst.size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
      EXPECT_EQ(subst.at(counter.latches[i]), expected[i]) << "j " << j << " latch " << i;
  }
}

// A signal that recurs: a toggling latch and token rings. The answer is 0
// with a lasso found by the companion BMC; it replays on the record and
// names none of the counter latches that the search added before it.
TEST(IC3LivenessTest, RecurringSignalGivesALassoWithoutCounterLatches) {
  const char* toggle = "aag 1 0 1 0 0 0 0 1\n2 3\n1\n2\n";
  unsigned with_counter = 0;
  for (const char* unroll : {"0", "1", "4"})
    for (unsigned n : {0u, 1u, 2u, 3u, 5u}) {
      SCOPED_TRACE(std::string("unroll ") + unroll + " ring " + std::to_string(n));
      test_support::Aiger aig =
          n == 0 ? test_support::aiger_from_text(toggle) : test_support::make_pulse(n, true).aig;
      const LiveOutcome o = run_live(aig.get(), 0, {"-ic3-unroll", unroll});
      ASSERT_EQ(o.result, 0);
      EXPECT_GE(o.loop, 0);
      EXPECT_EQ(o.replay, "");
      EXPECT_EQ(o.foreign, 0u);
      if (!o.counter_latches.empty()) ++with_counter;
    }
  EXPECT_GT(with_counter, 0u);
}

// A signal that holds exactly n times is proved with k = n; -ic3-klive-max
// below n stops undecided with k at the bound and no trace.
TEST(IC3LivenessTest, SettlingSignalIsProvedWithKItsPulseCount) {
  struct Case {
    unsigned n;
    const char* max;
    int result;
    unsigned k;
  };
  const Case cases[] = {{1, "0", 1, 1}, {2, "0", 1, 2}, {4, "0", 1, 4},
                        {3, "3", 1, 3}, {4, "3", 2, 3}, {6, "1", 2, 1}};
  for (const Case& c : cases)
    for (const char* unroll : {"0", "4"}) {
      SCOPED_TRACE("n " + std::to_string(c.n) + " max " + c.max + " unroll " + unroll);
      test_support::GeneratedModel g = test_support::make_pulse(c.n, false);
      const LiveOutcome o =
          run_live(g.aig.get(), 0, {"-ic3-klive-max", c.max, "-ic3-unroll", unroll});
      EXPECT_EQ(o.result, c.result);
      EXPECT_EQ(o.stats.at(0), std::make_pair(std::string("live_reached_k"), std::to_string(c.k)));
      EXPECT_EQ(o.loop, -2);
      EXPECT_TRUE(o.trace.empty());
    }
}

// Justice properties of the generated families (with their fairness) and
// of pulses with an enable input, under several settings: the answer is
// that of the explicit-state search, and every lasso replays.
TEST(IC3LivenessTest, AgreesWithAnExplicitStateSearch) {
  std::vector<std::pair<std::string, test_support::Aiger>> models;
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      models.emplace_back(family + (safe ? " safe" : " unsafe"),
                          test_support::generate(family, 3, safe, true).aig);
  for (unsigned n : {1u, 2u, 3u})
    for (bool recurring : {true, false})
      models.emplace_back("pulse " + std::to_string(n) + (recurring ? " ring" : " line"),
                          test_support::make_pulse(n, recurring, true).aig);
  const std::vector<std::vector<std::string>> settings = {
      {},
      {"-ic3-unroll", "0", "-seed", "3"},
      {"-ic3-single-trans-solver", "0", "-ic3-unroll", "1"},
      {"-sat-solver", "minisat-core", "-cnf-algo", "1"},
      {"-live-single-fairness-encoding", "1"}};
  unsigned violated = 0, held = 0;
  for (auto& [name, aig] : models) {
    const bool expected_violation = explicit_fair_lasso(aig.get(), 0);
    (expected_violation ? violated : held)++;
    for (const auto& args : settings) {
      std::string joined;
      for (const std::string& a : args)
        joined += " " + a;
      SCOPED_TRACE(name + joined);
      const unsigned index = aig->num_bad;
      const LiveOutcome o = run_live(aig.get(), index, args);
      ASSERT_EQ(o.result, expected_violation ? 0 : 1);
      if (expected_violation) {
        EXPECT_EQ(o.replay, "");
        EXPECT_EQ(o.foreign, 0u);
      }
    }
  }
  // Both answers occur.
  EXPECT_GT(violated, 0u);
  EXPECT_GT(held, 0u);
}

// The invariant of a liveness proof, over the model with its counter
// latches, checked by enumerating the model's states and inputs: it holds
// in the initial states, is kept by every step and implies the k-liveness
// property of the engine's counter. With a look-ahead the invariant may be
// completed by a run without one, which checks the same counter's property.
TEST(IC3LivenessTest, InvariantsOfProofsHoldByEnumeration) {
  std::vector<std::pair<std::string, test_support::Aiger>> models;
  for (unsigned n : {1u, 2u, 3u})
    models.emplace_back("line " + std::to_string(n), test_support::make_pulse(n, false).aig);
  for (unsigned n : {1u, 2u})
    models.emplace_back("enabled line " + std::to_string(n),
                        test_support::make_pulse(n, false, true).aig);
  for (const char* family : {"counter", "shift"})
    models.emplace_back(std::string(family) + " safe",
                        test_support::generate(family, 3, true, true).aig);
  unsigned completed = 0;
  for (auto& [name, aig] : models)
    for (const char* unroll : {"0", "1", "4"}) {
      SCOPED_TRACE(name + " unroll " + unroll);
      Options opts;
      opts.parse({"-ic3-unroll", unroll, "-verb", "1"});
      Model model(&opts);
      ASSERT_TRUE(model.init_from_aiger(aig.get()));
      IC3 ic3(opts, &model, aig->num_bad);
      testing::internal::CaptureStdout();
      const int result = ic3.prove();
      Prover::Clauses inv;
      const bool has_invariant = ic3.get_final_invariant(&inv);
      const std::string out = testing::internal::GetCapturedStdout();
      ASSERT_EQ(result, 1);
      ASSERT_TRUE(has_invariant);
      if (out.find("completing final invariant with sub-IC3 call...") != std::string::npos)
        ++completed;
      const std::vector<unsigned long>& latches = model.statevars();
      const std::vector<unsigned long>& inputs = model.inputs();
      ASSERT_LE(latches.size() + inputs.size(), 16u);
      tenic3::TernaryEvaluator ev(&model);
      auto holds = [&ev](const Prover::Clauses& clauses) {
        for (const auto& clause : clauses)
          if (std::none_of(clause.begin(), clause.end(),
                           [&ev](unsigned long l) { return ev.value_of(l) == 1; }))
            return false;
        return true;
      };
      const unsigned long t = model.aig_mgr->aig_true(), prop = ic3.get_klive_counter().prop;
      for (unsigned s = 0; s < (1u << latches.size()); ++s) {
        std::vector<tenic3::xbool::value> state;
        bool initial = true;
        for (std::size_t i = 0; i < latches.size(); ++i) {
          state.push_back((s >> i) & 1u);
          const unsigned long init = model.init_value(latches[i]);
          if ((init == t && !state.back()) || (init == AigManager::aig_not(t) && state.back()))
            initial = false;
        }
        for (unsigned in = 0; in < (1u << inputs.size()); ++in) {
          std::vector<tenic3::xbool::value> values;
          for (std::size_t i = 0; i < inputs.size(); ++i)
            values.push_back((in >> i) & 1u);
          ev.eval(state, values, false);
          const bool inside = holds(inv);
          ASSERT_TRUE(!initial || inside) << "initiation fails in state " << s;
          if (!inside || ev.value_of(model.constraint()) != 1) continue;
          ASSERT_EQ(ev.value_of(prop), 1) << "property fails in state " << s << " inputs " << in;
          std::vector<tenic3::xbool::value> next;
          for (unsigned long v : latches)
            next.push_back(ev.value_of(model.next_value(v)));
          ev.eval(next, values, false);
          ASSERT_TRUE(holds(inv)) << "consecution fails from state " << s << " inputs " << in;
        }
      }
    }
  EXPECT_GT(completed, 0u);
}

// Equal options and seed give equal liveness runs: answers, lassos, k and
// the query counters.
TEST(IC3LivenessTest, RunsAreReproducible) {
  std::vector<test_support::Aiger> models;
  models.push_back(test_support::generate("fifo", 3, false, true).aig);
  models.push_back(test_support::make_pulse(3, false, true).aig);
  for (auto& aig : models) {
    const std::vector<std::string> args = {"-ic3-unroll", "0", "-seed", "9"};
    const LiveOutcome a = run_live(aig.get(), aig->num_bad, args);
    const LiveOutcome b = run_live(aig.get(), aig->num_bad, args);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.loop, b.loop);
    for (const char* name : {"live_reached_k", "num_solve_calls", "num_added_cubes"})
      EXPECT_EQ(stat(a.stats, name), stat(b.stats, name)) << name;
  }
}

// The frame report of a liveness run ends each line with the bound k in
// parentheses; the statistics start with "live_reached_k" only for liveness.
TEST(IC3LivenessTest, FrameReportAndStatistics) {
  test_support::GeneratedModel g = test_support::make_pulse(2, false);
  testing::internal::CaptureStdout();
  const LiveOutcome o = run_live(g.aig.get(), 0, {"-verb", "1", "-ic3-unroll", "0"});
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(o.result, 1);
  EXPECT_NE(out.find(" (2)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(" (3)\n"), std::string::npos) << out;
  EXPECT_EQ(o.stats.at(1).first, "num_solve_calls");
  EXPECT_EQ(stat(o.stats, "live_reached_k"), "2");
}

} // namespace
