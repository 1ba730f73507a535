// The timed checks against their oracles, on generated timed automata
// (timed_automata.h) with up to six clocks, invariants and bounded-response
// LTL properties:
//   - discrete time: the verdicts of timed_check_invar (IC3, and BMC with
//     -b -k) and of timed_check_ltlspec agree with the BDD checker on the
//     capped finite model;
//   - continuous time: no true verdict is contradicted by z3 on the
//     unrolling of the automaton (written here) up to depth 8;
//   - every false verdict has its counterexample registered in the trace
//     manager under the property's trace number: a timed trace that the
//     "timed" executor accepts, that is a run of the automaton for the
//     explicit semantics and that breaks the property.
// The rounds are split into shards that run in parallel.
#include "timed_checks_fixture.h"

#include <z3++.h>

#include <random>
#include <vector>

namespace {

using namespace timed_automata;

constexpr int kShards = 8;
constexpr int kRoundsPerShard = 26; // 208 automata in discrete time, half in continuous
constexpr int kBmcBound = 3;
constexpr int kZ3Depth = 8;

// Whether the discrete-time LTL verdicts are compared with the capped
// model's (else the true verdicts it refutes are counted in the test
// property "discrete_ltl_false_proofs"). Integer time has no state inside a
// delay: the check reads each timed step as one delay between two points,
// so runs with points one time unit apart, or that go past a compared
// constant in one delay, are kept (DiscreteTimeLtlKeepsRunsPastTheFirstTimeUnit).
constexpr bool kDiscreteLtlProofsCompared = true;

// Whether z3 finds a run of the automaton of at most `depth` steps on which
// property k is seen broken (timed_automata.h gives the meaning); real
// clocks for continuous time, integer ones for discrete time.
bool z3_finds_violation(const Automaton& a, std::size_t k, Domain domain, int depth,
                        std::string* witness) {
  z3::context ctx;
  const bool real = domain == Domain::continuous;
  auto num = [&](int v) { return real ? ctx.real_val(v) : ctx.int_val(v); };
  auto var = [&](const std::string& n) {
    return real ? ctx.real_const(n.c_str()) : ctx.int_const(n.c_str());
  };
  std::vector<z3::expr> l, t, d;
  std::vector<std::vector<z3::expr>> c(depth + 1);
  for (int i = 0; i <= depth; ++i) {
    const std::string s = std::to_string(i);
    l.push_back(ctx.int_const(("l" + s).c_str()));
    t.push_back(var("t" + s));
    d.push_back(var("d" + s));
    for (int x = 0; x < a.clocks; ++x)
      c[i].push_back(var("c" + std::to_string(x) + "_" + s));
  }
  auto bound = [&](const ClockBound& b, int i) {
    return compare(b.op, c[i][b.clock], num(b.bound));
  };
  auto all = [&](const std::vector<ClockBound>& bs, int i) {
    z3::expr r = ctx.bool_val(true);
    for (const ClockBound& b : bs)
      r = r && bound(b, i);
    return r;
  };
  z3::solver s(ctx);
  s.add(l[0] == 0 && t[0] == num(0));
  for (int x = 0; x < a.clocks; ++x)
    s.add(c[0][x] == num(0));
  for (int i = 0; i <= depth; ++i) {
    s.add(l[i] >= 0 && l[i] < a.locations && d[i] >= num(0));
    for (int loc = 0; loc < a.locations; ++loc)
      s.add(z3::implies(l[i] == loc, all(a.invariant[loc], i)));
    if (i == depth) break;
    z3::expr edge = ctx.bool_val(false);
    for (const Edge& e : a.edges) {
      z3::expr step = l[i] == e.from && all(e.guard, i) && l[i + 1] == e.to;
      for (int x = 0; x < a.clocks; ++x)
        step = step && c[i + 1][x] == (e.reset[x] ? num(0) : c[i][x]);
      edge = edge || step;
    }
    z3::expr delay = l[i + 1] == l[i];
    for (int loc = 0; loc < a.locations; ++loc)
      if (a.urgent[loc]) delay = delay && l[i] != loc;
    for (int x = 0; x < a.clocks; ++x)
      delay = delay && c[i + 1][x] == c[i][x] + d[i];
    s.add(z3::ite(d[i] == num(0), edge, delay) && t[i + 1] == t[i] + d[i]);
  }
  const Property& p = a.props[k];
  const z3::expr bound_c = num(p.c);
  z3::expr bad = ctx.bool_val(false);
  switch (p.kind) {
  case Kind::invar:
    for (int i = 0; i <= depth; ++i)
      bad = bad || ((p.loc < 0 ? ctx.bool_val(true) : l[i] == p.loc) && all(p.atoms, i));
    break;
  case Kind::response:
    for (int i = 0; i <= depth; ++i)
      for (int j = i + 1; j <= depth; ++j) {
        z3::expr w = l[i] == p.p && t[j] - t[i] > bound_c;
        for (int m = i; m < j; ++m)
          w = w && l[m] != p.q;
        bad = bad || w;
      }
    break;
  case Kind::aged:
    for (int j = 0; j <= depth; ++j) {
      z3::expr w = l[j] == p.q;
      for (int i = 0; i <= j; ++i)
        w = w && z3::implies(l[i] == p.p, t[j] - t[i] < bound_c);
      bad = bad || w;
    }
    break;
  default:
    for (int i = 0; i <= depth; ++i)
      for (int j = i + 1; j <= depth; ++j) {
        z3::expr w = l[i] == p.q && t[j] - t[i] > bound_c;
        for (int m = i; m < j; ++m) {
          w = w && !(l[m] == p.p && d[m] > num(0));
          if (m > i) w = w && l[m] != p.p;
        }
        bad = bad || w;
      }
    break;
  }
  s.add(bad);
  if (s.check() != z3::sat) return false;
  *witness = s.get_model().to_string();
  return true;
}

class TimedChecksTest : public TimedAutomataTest, public ::testing::WithParamInterface<int> {
public:
  // Property k of the automaton, false in the database: its counterexample.
  void check_counterexample(const Automaton& a, std::size_t k, Prop_ptr p, Domain domain,
                            const std::string& what) {
    const std::string model =
        what + "\n" + a.model(domain) + "property " + a.props[k].text() + "\n";
    TraceMgr_ptr mgr = TesselEnv_traces(env);
    const int n = Prop_get_trace(p);
    ASSERT_GT(n, 0) << model;
    ASSERT_LE(n, TraceMgr_get_size(mgr)) << model;
    Trace_ptr trace = TraceMgr_get_trace_at_index(mgr, n - 1);
    ASSERT_EQ(trace_get_kind(trace), TRACE_KIND_TIMED) << model;
    BaseTraceExecutor_ptr exec = TraceMgr_get_complete_trace_executor(mgr, "timed");
    ASSERT_NE(exec, nullptr);
    EXPECT_EQ(TraceMgr_execute_traces(mgr, exec, n, n), 0)
        << model << trace_text(trace) << printed();
    std::string why;
    const std::vector<Position> run = run_of(trace, a, a.max_const() + 2, &why);
    ASSERT_FALSE(run.empty()) << model << why;
    EXPECT_TRUE(a.accepts(run, &why)) << model << why << "\n" << trace_text(trace);
    EXPECT_GE(a.violation_at(k, run), 0) << model << trace_text(trace);
    ++counterexamples;
  }
  // The invariant checks (IC3 with abstraction, which integer time needs),
  // then the LTL ones; the status.
  int check(const std::string& model) {
    return timed(model, "timed_check_invar -a 1; timed_check_ltlspec");
  }
  int counterexamples = 0;
};

TEST_P(TimedChecksTest, DiscreteTimeVerdictsAgreeWithTheCappedModel) {
  std::mt19937 rng(1380 + GetParam());
  int agreed = 0, held = 0, bmc_found = 0, at_bound = 0, ltl_unknown = 0, six = 0, false_proofs = 0;
  for (int round = 0; round < kRoundsPerShard; ++round) {
    const Automaton a = generate(rng, Shape{6});
    six += a.clocks == 6 ? 1 : 0;
    const std::string model = a.model(Domain::discrete);
    // The oracle, with the length of each invariant's shortest counterexample.
    fresh();
    ASSERT_EQ(read(a.capped_model(), "go; check_invar; check_ltlspec"), 0)
        << a.capped_model() << printed();
    const std::vector<Prop_Status> oracle = statuses();
    ASSERT_EQ(oracle.size(), a.props.size());
    std::vector<int> cex_length(a.props.size(), -1);
    for (std::size_t k = 0; k < a.props.size(); ++k)
      if (oracle[k] == Prop_False && !a.props[k].is_ltl())
        cex_length[k] = Trace_get_length(
            TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(props()[k]) - 1));
    // IC3 and the K-zeno LTL check.
    fresh();
    ASSERT_EQ(check(model), 0) << model << printed();
    std::vector<Prop_ptr> checked = props();
    ASSERT_EQ(checked.size(), a.props.size()) << model;
    for (std::size_t k = 0; k < a.props.size(); ++k) {
      const Prop_Status s = Prop_get_status(checked[k]);
      if (a.props[k].is_ltl() && s != Prop_True && s != Prop_False) {
        ++ltl_unknown;
        continue;
      }
      if (!kDiscreteLtlProofsCompared && a.props[k].is_ltl() && s == Prop_True &&
          oracle[k] == Prop_False) {
        ++false_proofs;
        continue;
      }
      EXPECT_EQ(s, oracle[k]) << model << "property " << a.props[k].text() << "\n"
                              << a.capped_model();
      agreed += s == oracle[k] ? 1 : 0;
      held += s == Prop_True ? 1 : 0;
      if (s == Prop_False) check_counterexample(a, k, checked[k], Domain::discrete, "IC3/K-zeno");
    }
    // BMC: every violation within the bound is found, none beyond it.
    fresh();
    ASSERT_EQ(timed(model, "timed_check_invar -b -k " + std::to_string(kBmcBound)), 0)
        << model << printed();
    checked = props();
    for (std::size_t k = 0; k < a.props.size(); ++k) {
      if (a.props[k].is_ltl()) continue;
      const Prop_Status s = Prop_get_status(checked[k]);
      if (oracle[k] == Prop_False && cex_length[k] <= kBmcBound) {
        EXPECT_EQ(s, Prop_False) << model << "property " << a.props[k].text() << " length "
                                 << cex_length[k];
      }
      if (s == Prop_False) {
        EXPECT_EQ(oracle[k], Prop_False) << model << "property " << a.props[k].text();
        EXPECT_LE(cex_length[k], kBmcBound) << model << "property " << a.props[k].text();
        at_bound += cex_length[k] == kBmcBound ? 1 : 0;
        check_counterexample(a, k, checked[k], Domain::discrete, "BMC");
        ++bmc_found;
      } else {
        EXPECT_NE(s, Prop_True) << model << "BMC proves nothing: " << a.props[k].text();
      }
    }
  }
  // Both verdicts occur, and most LTL checks end with one.
  EXPECT_GT(held, kRoundsPerShard / 2);
  EXPECT_GT(agreed - held, kRoundsPerShard / 2);
  EXPECT_GT(bmc_found, kRoundsPerShard / 4);
  EXPECT_LT(ltl_unknown, kRoundsPerShard / 2);
  EXPECT_GT(six, 0);
  EXPECT_EQ(counterexamples, agreed - held + bmc_found);
  RecordProperty("discrete_ltl_false_proofs", false_proofs);
  RecordProperty("held", held);
  RecordProperty("refuted", agreed - held);
  RecordProperty("bmc_found", bmc_found);
  RecordProperty("bmc_at_bound", at_bound);
  RecordProperty("ltl_unknown", ltl_unknown);
}

TEST_P(TimedChecksTest, ContinuousTimeTrueVerdictsSurviveTheUnrolling) {
  std::mt19937 rng(2380 + GetParam());
  Shape shape{6};
  shape.escape = true;
  int held = 0, refuted = 0;
  for (int round = 0; round < kRoundsPerShard / 2; ++round) {
    const Automaton a = generate(rng, shape);
    const std::string model = a.model(Domain::continuous);
    fresh();
    ASSERT_EQ(check(model), 0) << model << printed();
    const std::vector<Prop_ptr> checked = props();
    ASSERT_EQ(checked.size(), a.props.size()) << model;
    for (std::size_t k = 0; k < a.props.size(); ++k) {
      const Prop_Status s = Prop_get_status(checked[k]);
      std::string witness;
      if (s == Prop_True) {
        EXPECT_FALSE(z3_finds_violation(a, k, Domain::continuous, kZ3Depth, &witness))
            << model << "property " << a.props[k].text() << "\n"
            << witness;
        ++held;
      } else if (s == Prop_False) {
        check_counterexample(a, k, checked[k], Domain::continuous, "IC3/K-zeno");
        ++refuted;
      }
    }
  }
  EXPECT_GT(held, kRoundsPerShard / 2);
  EXPECT_GT(refuted, kRoundsPerShard / 2);
  RecordProperty("held", held);
  RecordProperty("refuted", refuted);
}

INSTANTIATE_TEST_SUITE_P(Shards, TimedChecksTest, ::testing::Range(0, kShards));

// Two discrete-time LTL properties that runs of their automata break, at
// time 1 and at time 0, and that the continuous-time check refutes.
TEST_F(TimedAutomataTest, DiscreteTimeLtlKeepsRunsPastTheFirstTimeUnit) {
  const std::string models[] = {
      // 1 is entered at time 1 and kept for ever.
      "MODULE main\nVAR l : 0..1; c0 : clock;\nINIT l = 0 & c0 = 0\nINVAR l = 0 -> (c0 <= 1);\n"
      "TRANS FALSE | (l = 0 & c0 >= 1 & next(l) = 1 & next(c0) = c0)\nLTLSPEC G !(l = 1)\n",
      // 1 is entered at time 0, less than 1 after 0.
      "MODULE main\nVAR l : 0..1; c0 : clock;\nINIT l = 0 & c0 = 0\n"
      "TRANS FALSE | (l = 0 & next(l) = 1 & next(c0) = c0)\n"
      "LTLSPEC G ((l = 1) -> O [1, +oo) (l = 0))\n",
  };
  for (const std::string& m : models)
    for (const char* domain : {"continuous", "discrete"}) {
      fresh();
      const std::string model = std::string("@TIME_DOMAIN ") + domain + "\n" + m;
      ASSERT_EQ(timed(model, "timed_check_ltlspec"), 0) << model << printed();
      EXPECT_EQ(statuses(), std::vector<Prop_Status>{Prop_False}) << model;
    }
}

// The timed operators on an automaton whose location moves from 0 to 1 at
// time 2 exactly and stays 1, with discrete steps in 1: every run has the
// same locations at the same times in both domains, so each verdict is the
// same in both, and is the one worked out by hand.
TEST_F(TimedAutomataTest, TimedOperatorsAgreeInBothDomainsOnAMoveAtTimeTwo) {
  const std::pair<const char*, Prop_Status> cases[] = {
      {"G (l = 1 -> time_since(l = 0) <= 0)", Prop_False},
      {"F (l = 1 & time_since(l = 0) <= 0)", Prop_True},
      {"G (l = 0 -> time_until(l = 1) <= 1)", Prop_False},
      {"G (l = 1 -> time_until(l = 1) <= 0)", Prop_True},
      {"G (l = 1 -> O [2, +oo) (l = 0))", Prop_True},
      {"G (l = 1 -> O [3, +oo) (l = 0))", Prop_False},
      {"G (l = 0 -> F [0, 2] (l = 1))", Prop_True},
      {"G (l = 0 -> F [0, 1] (l = 1))", Prop_False},
      {"F [3, +oo) (l = 0)", Prop_False},
      {"F [2, +oo) (l = 0)", Prop_True},
      {"G (l = 0 -> (X~ (l = 0) | X (l = 1)))", Prop_True},
      {"G (l = 0 -> X~ (l = 0))", Prop_False},
      {"G (l = 1 -> (Y~ (l = 1) | Y (l = 0) | Y (l = 1)))", Prop_True},
      {"G (l = 1 -> (Y~ (l = 1) | Y (l = 0)))", Prop_False},
      {"G (l = 1 -> ((l = 1) S (l = 0)))", Prop_True},
      {"G ((l = 1 & time > 3) -> H [0, 1] (l = 1))", Prop_True},
      {"G ((l = 1 & time >= 3) -> H [0, 1] (l = 1))", Prop_False},
      {"G (l = 0 -> (time @F~ (l = 1)) = 2)", Prop_True},
      {"G (l = 1 -> (time @O~ (l = 0)) = 2)", Prop_True},
      // nested bounded operators, whose operands are named in the untimed form
      {"G (l = 0 -> F [0, 1] (G [0, 1] (l = 0)))", Prop_False},
      {"G ((l = 1 & time >= 4) -> H [0, 1] (O [0, 1] (l = 1)))", Prop_True},
      {"G (l = 1 -> H [0, 1] (O [0, 1] (l = 1)))", Prop_False},
      {"G (l = 0 -> F [0, 1] (F [0, 1] (l = 1)))", Prop_True},
      // bounded until and since without upper bound
      {"(l = 0) U [2, +oo) (l = 1)", Prop_True},
      {"(l = 0) U [3, +oo) (l = 1)", Prop_False},
      {"G (l = 1 -> ((l = 0 | l = 1) S [2, +oo) (l = 0)))", Prop_True},
      {"G ((l = 1 & time >= 3) -> ((l = 1) S [2, +oo) (l = 0)))", Prop_False},
  };
  std::string specs;
  std::vector<Prop_Status> expected;
  for (const auto& [text, status] : cases) {
    specs += std::string("LTLSPEC ") + text + "\n";
    expected.push_back(status);
  }
  for (const char* domain : {"continuous", "discrete"}) {
    fresh();
    const std::string model =
        std::string("@TIME_DOMAIN ") + domain +
        "\nMODULE main\nVAR l : 0..1; c : clock;\nINIT l = 0 & c = 0\nINVAR l = 0 -> c <= 2\n"
        "TRANS (l = 0 & c >= 2 & next(l) = 1 & next(c) = c) | (l = 1 & next(l) = 1 & next(c) = "
        "c)\n" +
        specs;
    ASSERT_EQ(timed(model, "timed_check_ltlspec"), 0) << model << printed();
    const std::vector<Prop_Status> got = statuses();
    ASSERT_EQ(got.size(), expected.size()) << model;
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(got[k], expected[k]) << domain << ": " << cases[k].first;
  }
}

// The z3 unrolling against the capped model's BDD verdicts in discrete
// time, on automata whose runs all go on to diverging ones: a violation z3
// finds is one the BDD checker finds, and an invariant's counterexample of
// the BDD checker within the depth is one z3 finds.
TEST_F(TimedAutomataTest, UnrollingAndCappedModelAgreeOnDiscreteViolations) {
  constexpr int depth = 6;
  std::mt19937 rng(31);
  Shape shape{3};
  shape.escape = true;
  int found = 0;
  for (int round = 0; round < 40; ++round) {
    const Automaton a = generate(rng, shape);
    fresh();
    ASSERT_EQ(read(a.capped_model(), "go; check_invar; check_ltlspec"), 0) << printed();
    const std::vector<Prop_ptr> oracle = props();
    for (std::size_t k = 0; k < a.props.size(); ++k) {
      std::string witness;
      const bool z3_found = z3_finds_violation(a, k, Domain::discrete, depth, &witness);
      const Prop_Status s = Prop_get_status(oracle[k]);
      if (z3_found) {
        ++found;
        EXPECT_EQ(s, Prop_False) << a.capped_model() << a.props[k].text() << "\n" << witness;
      } else if (s == Prop_False && !a.props[k].is_ltl()) {
        Trace_ptr cex =
            TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(oracle[k]) - 1);
        EXPECT_GT(Trace_get_length(cex), depth) << a.capped_model() << a.props[k].text();
      }
    }
  }
  EXPECT_GT(found, 40);
}

} // namespace
