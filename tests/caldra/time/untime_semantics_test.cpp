// Discrete-time semantics of the untimed model, against z3: for generated
// timed automata, the states that z3 finds on the unrolling of the untimed
// model (its INIT, INVAR and TRANS turned into z3 terms here) within six
// steps are the configurations that an explicit search over the timed
// semantics reaches, projected on the location and the clocks.
#include "timed_env_fixture.h"
#include "untime_z3.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/time/untime/TranslateUntime.h"
#include "caldra/core/time/untime/UntimeTraces.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/trace/Trace.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/utils/TesselEnv.h"

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace untime_z3;

// The tests share one pattern. They generate a random automaton, read its timed model, translate
// that to an untimed one, and compare the runs of the untimed model in z3 with the explicit
// semantics of the automaton.
class UntimeSemanticsTest : public TimedEnvTest {
public:
  // The translator of the model, read in a fresh environment from the
  // second round on, with its untimed model; null after a failure.
  TranslateUntime_ptr untime(int round, const std::string& model, FlatHierarchy_ptr* dst) {
    // The framework has already set up the first round. Later rounds tear that environment down by
    // hand, so nodes and tables of an earlier round must not be used again, and its translator has
    // to be destroyed before this call.
    if (round > 0) {
      TearDown();
      SetUp();
    }
    if (read(model) != 0) {
      ADD_FAILURE() << printed();
      return nullptr;
    }
    FlatHierarchy_ptr fh =
        static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    TranslateUntime_ptr t = TranslateUntime_create(env, fh);
    // An error raised while the untimed model is fetched comes back as a nonzero code instead of
    // leaving the test. The translator is then destroyed here, so a null result leaves the caller
    // nothing to free.
    if (ErrorMgr_protect(TesselEnv_errors(env),
                         [&] { *dst = TranslateBase_get_dst_model(TRANSLATE_BASE(t)); }) != 0) {
      ADD_FAILURE() << printed();
      TranslateUntime_destroy(t);
      return nullptr;
    }
    // The caller destroys the translator; the tests do not destroy the untimed model separately.
    return t;
  }
};

TEST_F(UntimeSemanticsTest, DiscreteTimeReachabilityMatchesExplicitSemantics) {
  // The seed is fixed, so every run of the test sees the same automata.
  std::mt19937 rng(20261229);
  int compared = 0, states = 0;
  for (int round = 0; round < 200; ++round) {
    const Automaton a = generate(rng);
    const std::string model = a.model();
    FlatHierarchy_ptr dst = nullptr;
    TranslateUntime_ptr t = untime(round, model, &dst);
    ASSERT_NE(t, nullptr) << model;
    TesselEnv_ptr denv = translate_untime_get_disc_env(t);
    SymbTable_ptr dst_st = TesselEnv_symb_table(denv);
    // The untimed model lives in an environment of its own, so the symbols have to be carried
    // over. Their order is that of a State: the location at index 0 and clock c at index 1 + c.
    std::vector<node_ptr> projected{E2E_port_node(env, denv, flat("l"))};
    for (int c = 0; c < a.clocks; ++c)
      projected.push_back(E2E_port_node(env, denv, flat("c" + std::to_string(c))));
    const auto expected = a.explore();
    z3::context ctx;
    Unrolling u(ctx, dst_st);
    node_ptr delta = caldra_translate_untime_get_delta_var(t);
    // True when step k of the unrolling has exactly this location and these clock values. Other
    // variables of the untimed model are left free.
    auto state_is = [&](const Automaton::State& s, int k) {
      z3::expr e = ctx.bool_val(true);
      for (std::size_t i = 0; i < projected.size(); ++i)
        e = e && u.var(projected[i], k) == ctx.int_val(s[i]);
      return e;
    };
    // Each depth gets its own solver with the states 0 to k and the k transitions between them.
    // INIT holds for state 0 only, INVAR for every state.
    for (int k = 0; k <= DEPTH; ++k) {
      z3::solver s(ctx);
      s.add(u.conv(FlatHierarchy_get_init(dst), 0));
      for (int j = 0; j <= k; ++j) {
        s.add(u.conv(FlatHierarchy_get_invar(dst), j));
        // The location is a plain number in z3, so its range is stated here.
        s.add(u.var(projected[0], j) >= 0 && u.var(projected[0], j) < a.locations);
      }
      for (int j = 0; j < k; ++j) {
        s.add(u.conv(FlatHierarchy_get_trans(dst), j));
        // Delays are capped at one more than the largest constant, for example at 4 when that is
        // 3. Without a cap, z3 could let clocks grow past the finite set of explored
        // configurations wherever no invariant holds them back.
        s.add(u.var(delta, j) <= a.max_const + 1);
      }
      // Nothing outside the explicit configurations.
      s.push();
      // All configurations are excluded, not just those first reached at depth k, because a run
      // may come back at step k to one it met earlier. No solution then means that no other state
      // is reachable in k steps.
      for (const auto& [state, depth] : expected)
        s.add(!state_is(state, k));
      // The second check runs only when the assertion fails, to print the offending model.
      ASSERT_EQ(s.check(), z3::unsat) << model << "depth " << k << ": "
                                      << (s.check() == z3::sat ? s.get_model().to_string() : "");
      s.pop();
      // Every configuration first reached at this depth.
      for (const auto& [state, depth] : expected) {
        // A configuration has to be found at the depth where the explicit search first meets it.
        // Whether it can be reached again later is not asked.
        if (depth != k) continue;
        s.push();
        s.add(state_is(state, k));
        EXPECT_EQ(s.check(), z3::sat) << model << "depth " << k;
        s.pop();
        ++states;
      }
    }
    ++compared;
    TranslateUntime_destroy(t);
  }
  // The totals keep the test from passing on rounds that compared next to nothing.
  EXPECT_EQ(compared, 200);
  EXPECT_GT(states, 200);
}

// Continuous time: every timed run of the explicit semantics (delays in
// halves), discretised, is a run of the untimed model in z3.
TEST_F(UntimeSemanticsTest, DiscretisedContinuousRunsAreUntimedRuns) {
  std::mt19937 rng(1229);
  int runs = 0, timed_steps = 0;
  for (int round = 0; round < 200; ++round) {
    const Automaton a = generate(rng);
    const std::string model = a.model("continuous");
    FlatHierarchy_ptr dst = nullptr;
    TranslateUntime_ptr t = untime(round, model, &dst);
    ASSERT_NE(t, nullptr) << model;
    Automaton::State s(1 + a.clocks, 0); // clocks in halves
    // If the starting state breaks its invariant, the automaton has no run at all and the round is
    // skipped. The factor 2 tells the explicit semantics that clocks count halves.
    if (!a.holds_invariant(s, 2)) {
      TranslateUntime_destroy(t);
      continue;
    }
    // A random run of up to DEPTH steps: (state, time, delay leaving it).
    struct Step {
      Automaton::State state;
      int time, delay;
    };
    std::vector<Step> run{{s, 0, 0}};
    for (int k = 0; k < DEPTH; ++k) {
      std::vector<std::pair<Automaton::State, int>> moves;
      const Step& cur = run.back();
      for (const Edge& e : a.edges) {
        // An edge that cannot be taken gives an empty state. One that can is a move without delay,
        // provided the invariant holds where it leads.
        const Automaton::State n = a.take(e, cur.state, 2);
        if (!n.empty() && a.holds_invariant(n, 2)) moves.emplace_back(n, 0);
      }
      // Time may not pass in the urgent location. Elsewhere the delays go up to the largest
      // constant plus one in halves, so a constant of 3 gives 1 to 8, which is 0.5 to 4.0.
      if (cur.state[0] != a.urgent)
        for (int d = 1; d <= 2 * (a.max_const + 1); ++d) {
          Automaton::State n = cur.state;
          for (int c = 0; c < a.clocks; ++c)
            n[1 + c] += d;
          if (a.holds_invariant(n, 2)) moves.emplace_back(n, d);
        }
      // The run ends early when neither an edge nor a delay is possible, so it may be shorter than
      // DEPTH.
      if (moves.empty()) break;
      const auto& [next, d] = moves[rng() % moves.size()];
      // The delay belongs to the step being left, so it is stored while that step is still the
      // last one. The reference cur must not be used after the push, which may move the steps in
      // memory.
      run.back().delay = d;
      run.push_back({next, cur.time + d, 0});
      if (d > 0) ++timed_steps;
    }
    // The run as a timed trace of the timed model.
    ExprMgr_ptr em = TesselEnv_exprs(env);
    std::vector<node_ptr> symbols{flat("l")};
    for (int c = 0; c < a.clocks; ++c)
      symbols.push_back(flat("c" + std::to_string(c)));
    NodeList_ptr language = NodeList_create();
    for (node_ptr x : symbols)
      NodeList_append(language, x);
    TimedTrace_ptr timed =
        TimedTrace_create(st(), "run", TRACE_TYPE_SIMULATION, language, nullptr, false, false);
    for (std::size_t i = 0; i < run.size(); ++i) {
      TraceIter it = i == 0 ? Trace_first_iter(TRACE(timed)) : Trace_append_step(TRACE(timed));
      TimedTrace_set_time(timed, it, flat(halves(run[i].time)));
      TimedTrace_set_iota(timed, it, ExprMgr_true(em));
      // The last step gets no delta, as nothing leaves it.
      if (i + 1 < run.size()) TimedTrace_set_delta(timed, it, flat(halves(run[i].delay)));
      Trace_step_put_value(TRACE(timed), it, symbols[0], ExprMgr_number(em, run[i].state[0]));
      for (int c = 0; c < a.clocks; ++c)
        Trace_step_put_value(TRACE(timed), it, symbols[1 + c], flat(halves(run[i].state[1 + c])));
    }
    InfiniteTrace_ptr d = TranslateUntime_discretize_trace(t, timed, nullptr);
    // Its values fix every variable of the unrolling; z3 checks the constraints.
    TesselEnv_ptr denv = translate_untime_get_disc_env(t);
    z3::context ctx;
    Unrolling u(ctx, TesselEnv_symb_table(denv), true);
    z3::solver solver(ctx);
    node_ptr delta = caldra_translate_untime_get_delta_var(t);
    const int last = static_cast<int>(run.size()) - 1;
    int k = 0;
    TRACE_FOREACH(TRACE(d), step) {
      TraceStepIter sit;
      node_ptr symbol, value;
      TRACE_STEP_FOREACH(TRACE(d), step, TRACE_ITER_SF_VARS | TRACE_ITER_I_VARS, sit, symbol,
                         value) {
        // The trace keeps a delta on the step it leads to, while the unrolling numbers it by the
        // state it leaves. The one read at step 2 therefore fixes index 1, and one at step 0 would
        // have no transition and is passed over.
        const int at = symbol == delta ? k - 1 : k;
        if (at < 0) continue;
        solver.add(u.var(symbol, at) == u.conv(value, at));
      }
      solver.add(u.conv(FlatHierarchy_get_invar(dst), k));
      // There is one transition fewer than there are states, so the last state gets INVAR but no
      // TRANS.
      if (k < last) solver.add(u.conv(FlatHierarchy_get_trans(dst), k));
      ++k;
    }
    solver.add(u.conv(FlatHierarchy_get_init(dst), 0));
    // After the loop k is the number of steps, which shows that discretising neither added nor
    // dropped one.
    EXPECT_EQ(k, last + 1);
    EXPECT_EQ(solver.check(), z3::sat) << model << solver.to_smt2();
    ++runs;
    Trace_destroy(TRACE(d));
    Trace_destroy(TRACE(timed));
    NodeList_destroy(language);
    TranslateUntime_destroy(t);
  }
  // Rounds without a run are allowed, but more than 150 of the 200 have to count.
  EXPECT_GT(runs, 150);
  EXPECT_GT(timed_steps, 200);
}

// Continuous time, the other way: every run that z3 finds on the unrolling
// (delays in halves), carried back as a timed trace, is accepted by the
// explicit semantics.
TEST_F(UntimeSemanticsTest, UntimedRunsCarriedBackAreTimedRuns) {
  std::mt19937 rng(291226);
  int runs = 0;
  for (int round = 0; round < 200; ++round) {
    const Automaton a = generate(rng);
    const std::string model = a.model("continuous");
    FlatHierarchy_ptr dst = nullptr;
    TranslateUntime_ptr t = untime(round, model, &dst);
    ASSERT_NE(t, nullptr) << model;
    TesselEnv_ptr denv = translate_untime_get_disc_env(t);
    z3::context ctx;
    Unrolling u(ctx, TesselEnv_symb_table(denv), true);
    node_ptr delta = caldra_translate_untime_get_delta_var(t);
    node_ptr time = caldra_translate_untime_get_time_var(t);
    node_ptr iota = caldra_translate_untime_get_iota_var(t);
    std::vector<node_ptr> symbols{flat("l")};
    for (int c = 0; c < a.clocks; ++c)
      symbols.push_back(flat("c" + std::to_string(c)));
    const int k = 1 + static_cast<int>(rng() % DEPTH);
    z3::solver solver(ctx);
    solver.add(u.conv(FlatHierarchy_get_init(dst), 0));
    for (int j = 0; j <= k; ++j)
      solver.add(u.conv(FlatHierarchy_get_invar(dst), j));
    std::vector<z3::expr> timed_pattern;
    for (int j = 0; j < k; ++j) {
      solver.add(u.conv(FlatHierarchy_get_trans(dst), j));
      z3::expr h = ctx.int_const(("h" + std::to_string(j)).c_str());
      // Tying twice the delay to an integer keeps delays to multiples of one half, so 1.5 goes
      // with h = 3. A delay such as 1/3 could not be read back as a whole number of halves below.
      solver.add(u.var(delta, j) * 2 == z3::to_real(h) && h <= 2 * (a.max_const + 1));
      // A random wish for each transition, either a real delay or none, so that the runs z3
      // returns do not all look alike.
      timed_pattern.push_back(rng() % 2 == 0 ? h > 0 : h == 0);
    }
    // The wishes are tried in a scope of their own. If no run fits them they are dropped and any
    // run of k steps will do; if there is none either, the round is skipped.
    solver.push();
    for (const z3::expr& e : timed_pattern)
      solver.add(e);
    if (solver.check() != z3::sat) {
      solver.pop();
      if (solver.check() != z3::sat) {
        TranslateUntime_destroy(t);
        continue;
      }
    }
    z3::model m = solver.get_model();
    // Doubling makes each value a whole number, and the completion flag also gives a value to
    // variables the model leaves open.
    auto halves_of = [&](const z3::expr& e) { return m.eval(e * 2, true).get_numeral_int(); };
    // The run as an infinite trace of the untimed model.
    NodeList_ptr language = NodeList_create();
    for (node_ptr x : {time, iota, delta})
      NodeList_append(language, x);
    std::vector<node_ptr> dsymbols;
    for (node_ptr x : symbols) {
      dsymbols.push_back(E2E_port_node(env, denv, x));
      NodeList_append(language, dsymbols.back());
    }
    InfiniteTrace_ptr d = InfiniteTrace_create(
        TesselEnv_symb_table(denv), "z3", TRACE_TYPE_EXECUTION, language, nullptr, false, false);
    ExprMgr_ptr dem = TesselEnv_exprs(denv);
    // The number is read in the timed environment and then carried over, because the trace takes
    // nodes of the untimed one.
    auto real_node = [&](int h) { return E2E_port_node(env, denv, flat(halves(h))); };
    for (int j = 0; j <= k; ++j) {
      TraceIter it = j == 0 ? Trace_first_iter(TRACE(d)) : Trace_append_step(TRACE(d));
      Trace_step_put_value(TRACE(d), it, time, real_node(halves_of(u.var(time, j))));
      Trace_step_put_value(TRACE(d), it, iota,
                           m.eval(u.var(iota, j), true).is_true() ? ExprMgr_true(dem)
                                                                  : ExprMgr_false(dem));
      // The delta of transition j - 1 is put on step j, the step it leads to, so step 0 has none.
      if (j > 0)
        Trace_step_put_value(TRACE(d), it, delta, real_node(halves_of(u.var(delta, j - 1))));
      // halves_of doubles the location as well, so it is divided by 2 again: location 2 gives 4
      // and then 2.
      Trace_step_put_value(TRACE(d), it, dsymbols[0],
                           ExprMgr_number(dem, halves_of(u.var(dsymbols[0], j)) / 2));
      for (int c = 0; c < a.clocks; ++c)
        Trace_step_put_value(TRACE(d), it, dsymbols[1 + c],
                             real_node(halves_of(u.var(dsymbols[1 + c], j))));
    }
    TimedTrace_ptr back = caldra_translate_untime_trace(t, TRACE(d));
    // Read back in half units and replayed on the explicit semantics.
    auto read_halves = [&](node_ptr v) {
      char* text = sprint_node(TesselEnv_wff_printer(env), v);
      const double x = std::atof(text);
      free(text);
      // The shift by a quarter makes the cut to an integer round to the nearest half. A value read
      // as 1.4999 gives 2.9998, then 3.2498, then 3, and negative values are shifted the other
      // way.
      return static_cast<int>(x * 2 + (x >= 0 ? 0.25 : -0.25));
    };
    std::vector<Automaton::State> states;
    std::vector<int> times, delays;
    TRACE_FOREACH(TRACE(back), it) {
      Automaton::State st(1 + a.clocks);
      st[0] = node_get_int(Trace_step_get_value(TRACE(back), it, symbols[0]));
      for (int c = 0; c < a.clocks; ++c)
        st[1 + c] = read_halves(Trace_step_get_value(TRACE(back), it, symbols[1 + c]));
      states.push_back(st);
      times.push_back(read_halves(TimedTrace_get_time(back, it)));
      node_ptr dl = TimedTrace_get_delta(back, it);
      // A missing delta becomes -1, which the check in the replay rejects on every step but the
      // last.
      delays.push_back(dl == Nil ? -1 : read_halves(dl));
    }
    // This has to stop the test, because the loops below index the steps up to k.
    ASSERT_EQ(static_cast<int>(states.size()), k + 1) << model;
    EXPECT_EQ(states[0], Automaton::State(1 + a.clocks, 0)) << model;
    EXPECT_EQ(times[0], 0) << model;
    for (int j = 0; j <= k; ++j)
      EXPECT_TRUE(a.holds_invariant(states[j], 2)) << model << "step " << j;
    for (int j = 0; j < k; ++j) {
      const Automaton::State& from = states[j];
      const Automaton::State& to = states[j + 1];
      ASSERT_GE(delays[j], 0) << model << "step " << j;
      EXPECT_EQ(times[j + 1], times[j] + delays[j]) << model << "step " << j;
      // A delay must add the same amount to every clock and leave the location alone. From
      // location 1 with clocks 2 and 0, a delay of 3 halves has to give location 1 with clocks 5
      // and 3.
      if (delays[j] > 0) {
        Automaton::State grown = from;
        for (int c = 0; c < a.clocks; ++c)
          grown[1 + c] += delays[j];
        EXPECT_EQ(to, grown) << model << "step " << j;
        EXPECT_NE(from[0], a.urgent) << model << "step " << j;
        continue;
      }
      bool taken = false;
      // Without a delay some edge has to lead from one state to the next. An edge that cannot be
      // taken gives an empty state, which never equals one with a location in it.
      for (const Edge& e : a.edges)
        taken = taken || a.take(e, from, 2) == to;
      EXPECT_TRUE(taken) << model << "step " << j;
    }
    ++runs;
    Trace_destroy(TRACE(back));
    Trace_destroy(TRACE(d));
    NodeList_destroy(language);
    TranslateUntime_destroy(t);
  }
  EXPECT_GT(runs, 150);
}

} // namespace
