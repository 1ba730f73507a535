// The executors of timed traces on generated timed automata (continuous
// time, values in halves): every timed run of the explicit semantics is
// accepted by "timed", a run broken at step k in a clock value, a delay or
// a guard is refused at k, and "timed" and "timed_r" complete runs whose
// clock values are left out into timed runs keeping every given value.
#include "timed_env_fixture.h"
#include "untime_z3.h"

#include "caldra/core/time/TimedTraceExecutors.h"
#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/untime/TranslateUntime.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/utils/TesselEnv.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace untime_z3;

// Runs the complete and partial timed trace executors on randomly generated automata and compares
// their verdicts and messages with what the automaton itself allows. load reads one automaton,
// translates it and makes the three executors; trace turns a run into a timed trace; written and
// executed return what the executors wrote to the shared stream out. A test has to call load
// first, since the symbols, the clock count and the executors come from it. One test object goes
// through many automata, so load tears the previous environment down before it builds the next.
class TimedExecTest : public TimedEnvTest {
public:
  // Reads and untimes the automaton's model in a fresh environment (from
  // the second round on) and makes the executors.
  bool load(const Automaton& a, bool first) {
    // The first round uses the environment the test framework has already set up, so a tear-down
    // there would be wasted.
    if (!first) {
      TearDown();
      SetUp();
    }
    if (read(a.model("continuous")) != 0) return false;
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    translator = TranslateUntime_create(env, fh);
    // Asking for the translated model here makes a translation error surface inside the protected
    // call and turn into a false result. The translator stays set in that case, and TearDown
    // destroys it.
    if (ErrorMgr_protect(TesselEnv_errors(env),
                         [&] { TranslateBase_get_dst_model(TRANSLATE_BASE(translator)); }) != 0)
      return false;
    complete = TimedCompleteTraceExecutor_create(translator);
    partial = TimedPartialTraceExecutor_create(translator, 0);
    partial_r = TimedPartialTraceExecutor_create(translator, 1);
    attach();
    clocks = a.clocks;
    return true;
  }
  // Releases in the reverse order of creation: executors, then the translator they were made from,
  // then the environment. Each pointer is reset because this runs once per reload and again at the
  // end of the test; without the reset the second call would destroy the same objects twice, or a
  // failed load would leave old executors behind.
  void TearDown() override {
    if (complete != nullptr) TimedCompleteTraceExecutor_destroy(complete);
    if (partial != nullptr) TimedPartialTraceExecutor_destroy(partial);
    if (partial_r != nullptr) TimedPartialTraceExecutor_destroy(partial_r);
    complete = nullptr;
    partial = partial_r = nullptr;
    if (translator != nullptr) TranslateUntime_destroy(translator);
    translator = nullptr;
    TimedEnvTest::TearDown();
  }
  // The order mirrors a State: entry 0 is the location and entry 1 + c is clock c. trace relies on
  // this to use one index for both.
  std::vector<node_ptr> symbols() {
    std::vector<node_ptr> r{flat("l")};
    for (int c = 0; c < clocks; ++c)
      r.push_back(flat("c" + std::to_string(c)));
    return r;
  }
  // The run as a timed trace; `no_clocks` steps leave the clocks out.
  TimedTrace_ptr trace(const std::vector<Step>& run, const std::vector<bool>& no_clocks = {}) {
    ExprMgr_ptr em = TesselEnv_exprs(env);
    const std::vector<node_ptr> syms = symbols();
    NodeList_ptr language = NodeList_create();
    for (node_ptr x : syms)
      NodeList_append(language, x);
    TimedTrace_ptr t =
        TimedTrace_create(st(), "run", TRACE_TYPE_SIMULATION, language, nullptr, false, false);
    NodeList_destroy(language);
    for (std::size_t i = 0; i < run.size(); ++i) {
      TraceIter it = i == 0 ? Trace_first_iter(TRACE(t)) : Trace_append_step(TRACE(t));
      TimedTrace_set_time(t, it, flat(halves(run[i].time)));
      TimedTrace_set_iota(t, it, ExprMgr_true(em));
      // The delay belongs to the step it leaves, so the last step of the run gets none.
      if (i + 1 < run.size()) TimedTrace_set_delta(t, it, flat(halves(run[i].delay)));
      Trace_step_put_value(TRACE(t), it, syms[0], ExprMgr_number(em, run[i].state[0]));
      // The location is put before this test, so a step without clocks still fixes its location,
      // time and delay.
      if (!no_clocks.empty() && no_clocks[i]) continue;
      for (int c = 0; c < clocks; ++c)
        Trace_step_put_value(TRACE(t), it, syms[1 + c], flat(halves(run[i].state[1 + c])));
    }
    return t;
  }
  // A number value (integer, decimal or fraction) in halves.
  int number(node_ptr v) {
    // Reads the forms "3", "2.5" and "f'7/2". The doubling comes before the integer division so
    // that odd halves survive: 2 * 7 / 2 is 7, while 7 / 2 * 2 would give 6. Values finer than a
    // half are cut down, for example f'1/3 to 0.
    std::string text = wff(v);
    if (text.rfind("f'", 0) == 0) text = text.substr(2);
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos)
      return 2 * std::stoi(text.substr(0, slash)) / std::stoi(text.substr(slash + 1));
    return static_cast<int>(2 * std::stod(text));
  }
  // The executors write to `out`.
  void attach() { attach_all({complete, partial, partial_r}, out); }
  // The executors are attached again after each drain, so that they write to whatever stream out
  // names from then on.
  std::string written() {
    const std::string text = drain(out);
    attach();
    return text;
  }
  std::string executed(TimedTrace_ptr t) {
    CompleteTraceExecutor_execute(complete, TRACE(t), nullptr);
    return written();
  }

  TranslateUntime_ptr translator = nullptr;
  TimedCompleteTraceExecutor_ptr complete = nullptr;
  TimedPartialTraceExecutor_ptr partial = nullptr, partial_r = nullptr;
  int clocks = 0;
  std::FILE* out = std::tmpfile();
};

// k counts from 1, so a run refused on entering step 2 reports 1 step performed.
std::string failed_at(int k) {
  return "-- Trace execution failed!(" + std::to_string(k - 1) + " steps performed).\n";
}

TEST_F(TimedExecTest, RunsAcceptedAndBrokenRunsRefusedWhereBroken) {
  std::mt19937 rng(4117);
  int runs = 0, broken = 0, guards = 0;
  for (int round = 0; round < 80; ++round) {
    const Automaton a = generate(rng);
    ASSERT_TRUE(load(a, round == 0)) << a.model() << printed();
    // The all-zero state is location 0 with every clock at zero. If it breaks the invariant, the
    // automaton has no run to test, and the round is skipped.
    if (!a.holds_invariant(Automaton::State(1 + a.clocks, 0), 2)) continue;
    std::vector<Step> run = random_run(a, rng);
    const int n = static_cast<int>(run.size());
    TimedTrace_ptr t = trace(run);
    EXPECT_EQ(executed(t), "-- Trace execution completed succesfully(" + std::to_string(n) +
                               " steps performed).\n")
        << a.model();
    Trace_destroy(TRACE(t));
    ++runs;
    if (n < 2) continue;
    // Picks k from 2 to n, as step 1 has no step before it; with n = 4 the remainder is 0 to 2 and
    // k is 2 to 4. Step k sits at index k - 1 and its predecessor at k - 2.
    const int k = 2 + static_cast<int>(rng() % static_cast<unsigned>(n - 1));
    // A clock two halves off at step k.
    std::vector<Step> off = run;
    // The 1 + skips the location, so that a clock is always what changes.
    off[k - 1].state[1 + rng() % a.clocks] += 2;
    t = trace(off);
    EXPECT_EQ(executed(t), failed_at(k)) << a.model() << " clock at " << k;
    Trace_destroy(TRACE(t));
    // The delay leaving step k - 1 one half off.
    off = run;
    // The times of both steps stay as they were, so the longer delay no longer fits the distance
    // between them.
    off[k - 2].delay += 1;
    t = trace(off);
    EXPECT_EQ(executed(t), failed_at(k)) << a.model() << " delay into " << k;
    Trace_destroy(TRACE(t));
    ++broken;
    // A discrete step into k over an edge whose guard is false, to a state
    // no enabled edge reaches.
    if (run[k - 2].delay != 0) continue;
    for (const Edge& e : a.edges) {
      if (e.from != run[k - 2].state[0] || e.guard_clock < 0) continue;
      Edge unguarded = e;
      unguarded.guard_clock = -1;
      // The state the edge would lead to if its guard were ignored.
      Automaton::State to = a.take(unguarded, run[k - 2].state, 2);
      bool reached = false;
      for (const Edge& f : a.edges)
        reached = reached || a.take(f, run[k - 2].state, 2) == to;
      // The edge serves when its own guard blocks it and no edge leads to the same state, since
      // another enabled edge would make the step legal. An empty target drops out as well: take(e)
      // is empty for an edge kept here, so an empty `to` would have equalled it and set reached.
      if (!a.take(e, run[k - 2].state, 2).empty() || reached) continue;
      // Copies steps 1 to k, so the forged state is the last one and nothing after it can cause
      // the refusal.
      std::vector<Step> bad(run.begin(), run.begin() + k);
      bad[k - 1].state = to;
      t = trace(bad);
      EXPECT_EQ(executed(t), failed_at(k)) << a.model() << " guard into " << k;
      Trace_destroy(TRACE(t));
      ++guards;
      break;
    }
  }
  // Rounds may be skipped above, so these floors keep the test from passing with hardly any run
  // checked.
  EXPECT_GT(runs, 60);
  EXPECT_GT(broken, 40);
  EXPECT_GT(guards, 3);
}

TEST_F(TimedExecTest, PartialRunsCompletedIntoTimedRuns) {
  std::mt19937 rng(2029);
  int completed = 0;
  for (int round = 0; round < 40; ++round) {
    const Automaton a = generate(rng);
    ASSERT_TRUE(load(a, round == 0)) << a.model() << printed();
    if (!a.holds_invariant(Automaton::State(1 + a.clocks, 0), 2)) continue;
    const std::vector<Step> run = random_run(a, rng);
    std::vector<bool> no_clocks;
    // Every step decides for itself, so gaps of different lengths arise, including none at all or
    // the whole run.
    for (std::size_t i = 0; i < run.size(); ++i)
      no_clocks.push_back(rng() % 2 == 0);
    TimedTrace_ptr t = trace(run, no_clocks);
    // The same partial trace goes through both executors, which must each complete it without help
    // from the other.
    for (TimedPartialTraceExecutor_ptr exec : {partial, partial_r}) {
      int steps = -1;
      Trace_ptr done = PartialTraceExecutor_execute(exec, TRACE(t), nullptr, &steps);
      const std::string said = written();
      ASSERT_NE(done, nullptr) << a.model() << said;
      EXPECT_EQ(trace_get_kind(done), TRACE_KIND_TIMED);
      // The count here is of transitions, one less than the steps of the run. The complete
      // executor's message above counts the first state too and reports the full length.
      EXPECT_EQ(steps, static_cast<int>(run.size()) - 1);
      EXPECT_NE(said.find("-- Trace was succesfully completed.\n"), std::string::npos) << said;
      // Every given value kept, every clock assigned.
      TraceIter from = Trace_first_iter(TRACE(t));
      TraceIter to = Trace_first_iter(done);
      for (std::size_t i = 0; i < run.size(); ++i) {
        for (node_ptr s : symbols()) {
          ASSERT_TRUE(Trace_symbol_is_assigned(done, to, s)) << i;
          if (Trace_symbol_is_assigned(TRACE(t), from, s)) {
            EXPECT_EQ(number(Trace_step_get_value(done, to, s)),
                      number(Trace_step_get_value(TRACE(t), from, s)));
          }
        }
        // Times were given at every step, so they have to come back unchanged even where the
        // clocks were left out.
        EXPECT_EQ(number(TimedTrace_get_time(TIMED_TRACE(done), to)),
                  number(TimedTrace_get_time(t, from)))
            << i;
        from = TraceIter_get_next(from);
        to = TraceIter_get_next(to);
      }
      // The completed trace must itself be a run, which the complete executor decides
      // independently of the one that filled it in.
      EXPECT_TRUE(CompleteTraceExecutor_execute(complete, done, nullptr)) << written();
      // The message operand above is evaluated just on failure, so the output of a successful
      // execution is still waiting and would otherwise end up in the next `said`.
      written();
      Trace_destroy(done);
      ++completed;
    }
    Trace_destroy(TRACE(t));
  }
  // Two completions come from each round that is not skipped, so at least 31 of the 40 rounds must
  // take part.
  EXPECT_GT(completed, 60);
}

// Timed lassos: time and the clock grow by the delay in every pass; a run
// while no invariant bounds the clock, refused in some pass once one does.
TEST_F(TimedExecTest, TimedLassosCheckedOverEveryPass) {
  struct Case {
    bool bounded;        // the location's invariant c0 <= 3
    const char* message; // "%L": some pass
  } cases[] = {
      {false, "-- Trace execution completed succesfully(2 steps performed).\n"},
      {true, "-- Trace execution failed!loop iteration %L failed, transition from 2 to 3.\n"},
  };
  bool first = true;
  for (const Case& c : cases) {
    Automaton a;
    a.locations = 1;
    // Clock 0 with bound 3: the clock gains one unit at a time from 0, so the bound is passed
    // after a few passes, not in the first.
    if (c.bounded) a.invariant[0] = {0, 3};
    ASSERT_TRUE(load(a, first)) << printed();
    first = false;
    ExprMgr_ptr em = TesselEnv_exprs(env);
    node_ptr clock = flat("c0");
    NodeList_ptr language = NodeList_create();
    NodeList_append(language, flat("l"));
    NodeList_append(language, clock);
    NodeList_ptr diverging = NodeList_create();
    NodeList_append(diverging, clock);
    TimedTrace_ptr t = TimedTrace_create(st(), "lasso", TRACE_TYPE_COUNTEREXAMPLE, language,
                                         diverging, false, false);
    NodeList_destroy(language);
    NodeList_destroy(diverging);
    node_ptr one = flat("1.0");
    TraceIter s1 = Trace_first_iter(TRACE(t));
    TimedTrace_set_time(t, s1, flat("0.0"));
    TimedTrace_set_iota(t, s1, ExprMgr_true(em));
    TimedTrace_set_delta(t, s1, one);
    Trace_step_put_value(TRACE(t), s1, flat("l"), ExprMgr_number(em, 0));
    Trace_step_put_value(TRACE(t), s1, clock, flat("0.0"));
    TraceIter s2 = Trace_append_step(TRACE(t));
    // Time and clock are written as expressions over their preceding values, not as constants, so
    // that each pass continues from where the last one ended. With constants the second pass would
    // contradict the delay.
    TimedTrace_set_time(t, s2, ExprMgr_plus(em, NodeMgr_find_node(nm(), TIME, Nil, Nil), one));
    TimedTrace_set_iota(t, s2, ExprMgr_true(em));
    TimedTrace_set_delta(t, s2, one);
    Trace_step_put_value(TRACE(t), s2, flat("l"), ExprMgr_number(em, 0));
    Trace_step_put_value(TRACE(t), s2, clock, ExprMgr_plus(em, clock, one));
    Trace_step_force_loopback(TRACE(t), s1);
    const std::string said = executed(t);
    EXPECT_TRUE(matches(said, c.message)) << said;
    Trace_destroy(TRACE(t));
  }
}

// A trace that is not timed is refused by both executors.
TEST_F(TimedExecTest, UntimedTracesRefused) {
  Automaton a;
  ASSERT_TRUE(load(a, true)) << printed();
  NodeList_ptr language = NodeList_create();
  NodeList_append(language, flat("l"));
  // Made with the plain trace constructor over a symbol of the loaded model, so its kind is the
  // reason for the refusal.
  Trace_ptr t = Trace_create(st(), "plain", TRACE_TYPE_EXECUTION, language, false);
  NodeList_destroy(language);
  int steps = -1;
  EXPECT_FALSE(CompleteTraceExecutor_execute(complete, t, &steps));
  // The -1 set before shows that the executor really writes the count when it refuses.
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(PartialTraceExecutor_execute(partial_r, t, nullptr, &steps), nullptr);
  // One line comes from each of the two calls, and both are collected from the one stream they
  // share.
  EXPECT_EQ(written(), "This executor needs a timed trace.\nThis executor needs a timed trace.\n");
  Trace_destroy(t);
}

} // namespace
