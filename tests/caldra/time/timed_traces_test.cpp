// Timed and infinite traces: one table of their edge cases (completeness,
// the zero of a time domain, copy, equality, lasso iteration, the text
// printers and the plain traces they must leave alone), the package's
// replacement of the printers, and the internal stops of concatenation.
#include "timed_trace_fixture.h"

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/time/infinite_trace/eval/InfiniteTraceEval.h"
#include "caldra/core/time/trace/TimedTracePkg.h"
#include "caldra/core/time/trace/plugins/TimedTracePlugins.h"
#include "caldra/core/time/trace/plugins/TimedTraceXmlDumper.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/trace/plugins/TraceStdPlugins.h"
#include "tessel/core/trace/plugins/TraceXmlDumper.h"

#include <functional>

namespace {

// In this model x carries the values of most cases, i is the only input, and m is noncontinuous,
// so it can also have a value inside an open time interval. The last name holds characters that
// XML has to escape.
const char kModel[] = "@TIME_DOMAIN continuous\n"
                      "MODULE main\n"
                      "VAR x : 0..3; c : clock; m : 0..3 noncontinuous; \"q<&>\" : boolean;\n"
                      "IVAR i : boolean;\n"
                      "FROZENVAR f : 0..5;\n";

// Each test starts on the same continuous-time model, already flattened and encoded. The helpers
// turn short texts into traces and reports into strings, so that a case can be compared as one
// line of text.
class TimedTraces : public TimedTraceTest {
public:
  void SetUp() override {
    TimedTraceTest::SetUp();
    // The variables are encoded here because EdgeCases takes the BDD encoder from the environment.
    // The assertion returns from SetUp with the captured output as its message.
    ASSERT_EQ(read(kModel, "flatten_hierarchy; encode_variables"), 0) << printed();
    ASSERT_EQ(domain(), TIME_DOMAIN_CONTINUOUS);
    // Reading the captured text and dropping it keeps the output of the set-up out of the first
    // report that complete() returns.
    printed();
  }

  // "yes", or "no: " and the report of the first problem.
  std::string complete(Trace_ptr t, NodeList_ptr vars) {
    const bool ok = Trace_is_complete(t, vars, true);
    const std::string report = printed();
    // The report is appended in both outcomes, so a want of plain "yes" also checks that a
    // complete trace prints nothing.
    return ok ? "yes" + report : "no: " + report;
  }
  // A trace with the values of x at every step (but no_x_at) and the timing given as
  // (time, iota, delta) texts; "" leaves a field unset, "T"/"F" are iota.
  TimedTrace_ptr run(NodeList_ptr language, const std::vector<std::vector<std::string>>& timings,
                     NodeList_ptr diverging = nullptr, int no_x_at = 0) {
    TimedTrace_ptr t = timed(language, static_cast<int>(timings.size()), diverging);
    for (std::size_t k = 0; k < timings.size(); ++k) {
      auto field = [&](int i) -> node_ptr {
        const std::string& s = timings[k][i];
        // A null node stands for a field that is not set, which the completeness cases rely on.
        if (s.empty()) return nullptr;
        if (s == "T") return T();
        if (s == "F") return F();
        return e(s);
      };
      timing(t, static_cast<int>(k) + 1, field(0), field(1), field(2));
      // Steps count from 1 while the timings count from 0, hence the + 1. The default no_x_at of 0
      // therefore matches no step, and x is put everywhere.
      if (static_cast<int>(k) + 1 != no_x_at) put(TRACE(t), static_cast<int>(k) + 1, "x", "0");
    }
    // The caller owns the trace and has to destroy it, unless it hands it to a concatenation.
    return t;
  }
};

TEST_F(TimedTraces, EdgeCases) {
  NodeList_ptr x = symbols({"x"});
  NodeList_ptr xi = symbols({"x", "i"});
  NodeList_ptr xm = symbols({"x", "m"});
  // The same two symbols as xm in the other order, for the case which shows that the order of
  // diverging symbols does not count in equality.
  NodeList_ptr mx = symbols({"m", "x"});
  // The evaluator walks traces here without diverging symbols: its encoder
  // (which has no use for the clocks of this model) encodes nothing.
  QrxEnc_ptr enc =
      QrxEnc_create(static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)), true);
  InfiniteTraceEval_ptr eval = InfiniteTraceEval_create(enc);

  // A case builds its own trace, destroys it and returns all it saw as one string. The closures
  // run only in the loop at the end of the test, so the lists and the evaluator they capture by
  // reference must live until then.
  struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string want;
  };
  const Case cases[] = {
      // ---- completeness
      {"one step with time and iota and no delta is complete",
       [&] {
         // Nothing leaves a single step, so there is no delay to ask for.
         TimedTrace_ptr t = run(x, {{"0.0", "T", ""}});
         const std::string r = complete(TRACE(t), x);
         TimedTrace_destroy(t);
         return r;
       },
       "yes"},
      {"the last step of a lasso lacks its delta",
       [&] {
         TimedTrace_ptr t = run(x, {{"0.0", "T", "1.5"}, {"1.5", "F", ""}});
         // The loop gives step 2 a successor, namely step 1, so its delay is now needed. Without
         // this line the same kind of trace passes, as the next case shows with a delta missing on
         // its last step.
         Trace_step_force_loopback(TRACE(t), step(TRACE(t), 1));
         const std::string r = complete(TRACE(t), x);
         TimedTrace_destroy(t);
         return r;
       },
       "no: Trace is missing a value for delta at step 2\n"},
      {"an input needs no value after a time elapse",
       [&] {
         // Step 1 has a delta of 1.5, so the move to step 2 lets time pass and i may stay unset
         // there.
         TimedTrace_ptr t = run(xi, {{"0.0", "T", "1.5"}, {"1.5", "F", ""}});
         const std::string r = complete(TRACE(t), xi);
         TimedTrace_destroy(t);
         return r;
       },
       "yes"},
      {"an input needs a value after a discrete step",
       [&] {
         // A delta of 0.0 makes the move to step 2 discrete. The missing i is reported at step 2,
         // the step the input leads to, and not at step 1, which it leaves.
         TimedTrace_ptr t = run(xi, {{"0.0", "T", "0.0"}, {"0.0", "T", ""}});
         const std::string r = complete(TRACE(t), xi);
         TimedTrace_destroy(t);
         return r;
       },
       "no: Trace is missing a value for variable at step 2 : i\n"},
      {"only the first problem is reported",
       [&] {
         // Two things are missing here, the time of step 1 and the value of x at step 3. The
         // expected text names the first alone.
         TimedTrace_ptr t =
             run(x, {{"", "T", "1.0"}, {"1.0", "F", "1.0"}, {"2.0", "T", ""}}, nullptr, 3);
         const std::string r = complete(TRACE(t), x);
         TimedTrace_destroy(t);
         return r;
       },
       "no: Trace is missing a value for time at step 1\n"},
      // ---- the zero of a time domain
      {"zero: 0.0, f'0/1, f'0/7 and not 0 or 2.5 in continuous time; 0 and not 0.0 in discrete",
       [&] {
         // One digit per literal, in the order of the list. In continuous time 0.0, f'0/1 and
         // f'0/7 give 111 while 0, 2.5 and f'1/2 give 000, and in discrete time 0, 0.0 and 3 give
         // 100. The spelling of a number thus matters as well as its value.
         std::string r;
         for (const char* v : {"0.0", "f'0/1", "f'0/7", "0", "2.5", "f'1/2"})
           r += timed_trace_util_is_zero(env, TIME_DOMAIN_CONTINUOUS, e(v)) ? '1' : '0';
         r += ' ';
         for (const char* v : {"0", "0.0", "3"})
           r += timed_trace_util_is_zero(env, TIME_DOMAIN_DISCRETE, e(v)) ? '1' : '0';
         // The comparison is between node pointers, so the clock zero has to be the very node that
         // 0.0 is read as.
         return r + (get_clock_zero(env) == e("0.0") ? " zero 0.0" : " zero?");
       },
       "111000 100 zero 0.0"},
      // ---- copy and equality
      {"a copy up to step 2 has two steps with the source's timing",
       [&] {
         TimedTrace_ptr t = run(x, {{"0.0", "T", "1.5"}, {"1.5", "F", "0.5"}, {"2.0", "T", ""}});
         TimedTrace_ptr c = TimedTrace_copy(t, step(TRACE(t), 2), false);
         // The length of a trace counts its transitions, so a copy with two steps has length 1 and
         // one is added.
         std::string r = std::to_string(Trace_get_length(TRACE(c)) + 1) + " steps";
         // Each trace is asked with its own step iterator, and the fields are compared as node
         // pointers. The delta of step 2 is compared too, although nothing follows that step in
         // the copy.
         for (int k = 1; k <= 2; ++k)
           r += TimedTrace_get_time(c, step(TRACE(c), k)) ==
                            TimedTrace_get_time(t, step(TRACE(t), k)) &&
                        TimedTrace_get_iota(c, step(TRACE(c), k)) ==
                            TimedTrace_get_iota(t, step(TRACE(t), k)) &&
                        TimedTrace_get_delta(c, step(TRACE(c), k)) ==
                            TimedTrace_get_delta(t, step(TRACE(t), k))
                    ? ", same"
                    : ", differs";
         // The copy lacks step 3 of the source, so agreeing on the shared steps is not enough for
         // equality.
         r += Trace_equals(TRACE(c), TRACE(t)) ? ", equal" : ", not equal";
         TimedTrace_destroy(c);
         TimedTrace_destroy(t);
         return r;
       },
       "2 steps, same, same, not equal"},
      {"equality: reordered diverging symbols, other symbols, other delta",
       [&] {
         const std::vector<std::vector<std::string>> timing = {{"0.0", "T", "1.5"},
                                                               {"1.5", "F", ""}};
         TimedTrace_ptr a = run(x, timing, xm);
         TimedTrace_ptr b = run(x, timing, mx);
         TimedTrace_ptr c = run(x, timing, x);
         // Only the delta of step 1 differs from the trace a. The time of step 2 stays at 1.5,
         // although 0.0 plus 2.5 would not give it, so that no second difference can decide the
         // result.
         TimedTrace_ptr d = run(x, {{"0.0", "T", "2.5"}, {"1.5", "F", ""}}, xm);
         std::string r;
         for (TimedTrace_ptr o : {b, c, d})
           r += Trace_equals(TRACE(a), TRACE(o)) ? '1' : '0';
         for (TimedTrace_ptr t : {a, b, c, d})
           TimedTrace_destroy(t);
         return r;
       },
       "100"},
      // ---- iteration
      {"a lasso wraps to its loopback step; inputs are absent from the last step",
       [&] {
         InfiniteTrace_ptr t =
             InfiniteTrace_create(st(), "l", TRACE_TYPE_COUNTEREXAMPLE, xi, nullptr, false, false);
         for (int k = 1; k <= 3; ++k) {
           if (k > 1) {
             Trace_append_step(TRACE(t));
             put(TRACE(t), k, "i", k == 2 ? "TRUE" : "FALSE");
           }
           // Steps 2 and 3 get the same x, so step 3 can stand for the state the loop goes back to
           // when the loopback to step 2 is forced below.
           put(TRACE(t), k, "x", k == 1 ? "0" : "1");
         }
         std::string r;
         InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval, t);
         // Without a loop the walk must end by itself after three steps. The bound of 4 leaves
         // room for one step too many to show in the result and still stops a walk that never
         // ends.
         for (int n = 0; n < 4 && !InfiniteTraceIter_is_end(it);
              ++n, InfiniteTraceIter_next(it, eval))
           r += std::to_string(InfiniteTraceIter_get_step_idx(it)) +
                (InfiniteTraceIter_get_val(it, e("i")) != nullptr ? "i " : "- ");
         InfiniteTraceIter_destroy(it);
         r += "| ";
         Trace_step_force_loopback(TRACE(t), step(TRACE(t), 2));
         // The walk starts again with a new iterator once the loop is in place, as the first one
         // was made for a trace without a loop.
         it = InfiniteTraceEval_first_iter(eval, t);
         // A lasso has no end to test for, so the count alone stops this walk. Seven visits give 1
         // 2 3 2 3 2 3, with the star on step 3, from which the walk returns to step 2, and not on
         // step 2 itself.
         for (int n = 0; n < 7; ++n, InfiniteTraceIter_next(it, eval))
           r += std::to_string(InfiniteTraceIter_get_step_idx(it)) +
                (InfiniteTraceIter_is_first_loop_step(it) ? "* " : " ");
         InfiniteTraceIter_destroy(it);
         InfiniteTrace_destroy(t);
         return r;
       },
       "1i 2i 3- | 1 2 3* 2 3* 2 3* "},
      // ---- printers
      {"compact: the same time node is discrete whatever the delta",
       [&] {
         // Steps 2 and 3 share the time 2.5, so [D] is printed between them even though the delta
         // of step 2 is 1.0. Between steps 1 and 2 the times differ and become the ends of the
         // interval.
         TimedTrace_ptr t = run(x, {{"0", "T", "2.5"}, {"2.5", "F", "1.0"}, {"2.5", "T", ""}});
         const std::string r = shown("env_trace_compact", TRACE(t));
         TimedTrace_destroy(t);
         return r;
       },
       "Steps\\Vars\tx\t\nStep1\t0\t\n[T : 0 - 2.5]\nStep2\t0\t\n[D]\nStep3\t0\t\n"},
      {"table on columns and on rows",
       [&] {
         TimedTrace_ptr t = run(x, {{"0", "T", "2.5"}, {"2.5", "F", ""}});
         // Both layouts show the same cells, once with a line for each step and once with a line
         // for each symbol. The C2 and I2 cells hold a dash, since x has values in states only.
         const std::string r = shown("env_trace_table_column", TRACE(t)) + "|" +
                               shown("env_trace_table_row", TRACE(t));
         TimedTrace_destroy(t);
         return r;
       },
       "Name\tx\t\nS1\t0\t\n[T 0 - 2.5] \nC2\t-\t\nI2\t-\t\nS2\t0\t\n|Step\tS1\t[T 0 - 2.5] "
       "C2\tI2\tS2\t\nx\t0\t-\t-\t0\n"},
      {"explainer: a zero delay is a discrete transition whatever the times",
       [&] {
         // The times 0.0 and 3.0 contradict the delta on purpose. The explainer follows the delta,
         // where the compact layout above follows the times.
         TimedTrace_ptr t = run(x, {{"0.0", "T", "0.0"}, {"3.0", "T", ""}});
         const std::string r = shown("env_trace_explainer", TRACE(t));
         TimedTrace_destroy(t);
         return r;
       },
       "Trace Description: t \nTrace Type: Counterexample \n  -> State: -1.1 <-\n    x = 0\n  -- [ "
       "discrete transition ] --\n  -> State: -1.2 <-\n    x = 0\n"},
      {"explainer: non-continuous values in the open interval, and diverging symbols",
       [&] {
         TimedTrace_ptr t = run(xm, {{"0.0", "T", "2.5"}, {"2.5", "F", ""}}, symbols({"c"}));
         // The value of m is put at step 2 only, yet it is printed twice: for the open interval
         // that leads to step 2 and for step 2 itself. The first state shows no m because it has
         // none.
         put(TRACE(t), 2, "m", "1");
         const std::string r = shown("env_trace_explainer", TRACE(t));
         TimedTrace_destroy(t);
         return r;
       },
       "Trace Description: t \nTrace Type: Counterexample \nInfinite Trace diverging symbols: c\n  "
       "-> "
       "State: -1.1 <-\n    x = 0\n  -- [ time elapse: time = 0.0; delta = 2.5 ] --\n  -> "
       "noncontinuous vars in open time interval (0.0, 2.5) <-\n    m = 1\n  -> State: -1.2 <-\n "
       "   x = 0\n    m = 1\n"},
      {"a loop from step 2: the explainer's times diverge, the compact layout's are stored",
       [&] {
         TimedTrace_ptr t = run(x, {{"0.0", "T", "1.0"}, {"1.0", "F", "1.0"}, {"2.0", "T", "1.0"}});
         // This replaces the iota that run() gave step 3 with false; its time and delta stay the
         // same.
         timing(t, 3, e("2.0"), F(), e("1.0"));
         Trace_step_force_loopback(TRACE(t), step(TRACE(t), 2));
         std::string r;
         // The elements of a braced list are evaluated from left to right, so the brackets of the
         // explainer come first in the result.
         for (const std::string& line :
              {shown("env_trace_explainer", TRACE(t)), shown("env_trace_compact", TRACE(t))}) {
           // Cuts out each bracketed part with both brackets. The step by one moves past the
           // bracket just handled, without which the search would find it again for ever.
           for (std::size_t at = 0; (at = line.find('[', at)) != std::string::npos; ++at)
             r += line.substr(at, line.find(']', at) - at + 1) + " ";
         }
         TimedTrace_destroy(t);
         return r;
       },
       "[ time elapse: time = diverging; delta = 1.0 ] [ time elapse: time = diverging; delta = "
       "1.0 ] [T : 0.0 - 1.0] [T : 1.0 - 2.0] "},
      {"plain and infinite traces print as with the framework's printers",
       [&] {
         // The order has to follow printer_keys(), because the loop below pairs the two lists by
         // index alone.
         TracePlugin_ptr framework[] = {TraceExplainer_create(true),
                                        TraceExplainer_create(false),
                                        TraceXmlDumper_create(false),
                                        TraceXmlDumper_create(true),
                                        TraceTable_create(TRACE_TABLE_TYPE_COLUMN),
                                        TraceTable_create(TRACE_TABLE_TYPE_ROW),
                                        TraceCompact_create()};
         Trace_ptr plain = Trace_create(st(), "p", TRACE_TYPE_SIMULATION, xi, false);
         // The name, type, language and values match those of the plain trace, while x and m are
         // added as diverging symbols. The printers may differ on this trace only by showing these
         // symbols.
         InfiniteTrace_ptr inf =
             InfiniteTrace_create(st(), "p", TRACE_TYPE_SIMULATION, xi, xm, false, false);
         for (Trace_ptr t : {plain, TRACE(inf)}) {
           put(t, 1, "x", "0");
           Trace_append_step(t);
           put(t, 2, "x", "1");
           put(t, 2, "i", "TRUE");
         }
         std::string r;
         for (std::size_t p = 0; p < printer_keys().size(); ++p) {
           // Each printer adds two marks, first for the plain trace, which must match exactly,
           // then for the infinite one. There "d" accepts the extra line of the two explainers and
           // "x" the extra element of the two XML dumpers.
           r += shown(printer_keys()[p], plain) == shown(framework[p], plain) ? '=' : '!';
           const std::string a = shown(printer_keys()[p], TRACE(inf));
           const std::string b = shown(framework[p], TRACE(inf));
           if (a == b)
             r += '=';
           else if (p <= 1 &&
                    a.find("Infinite Trace diverging symbols: x, m\n") != std::string::npos)
             r += 'd';
           else if ((p == 2 || p == 3) && a.find("<diverging-symbols>") != std::string::npos)
             r += 'x';
           else
             r += "!" + a + "\n" + b;
           r += ' ';
           TracePlugin_destroy(framework[p]);
         }
         Trace_destroy(plain);
         InfiniteTrace_destroy(inf);
         return r;
       },
       "=d =d =x =x == == == "},
  };
  // The check does not stop the test, so a failing case leaves the others to run and is named by
  // its text.
  for (const Case& c : cases)
    EXPECT_EQ(c.run(), c.want) << c.what;
  // The evaluator goes before the encoder it was created with.
  InfiniteTraceEval_destroy(eval);
  QrxEnc_destroy(enc);
}

// A printer that records its destruction.
class Sentinel : public TracePlugin {
public:
  explicit Sentinel(bool* destroyed) : TracePlugin("sentinel"), destroyed(destroyed) {}
  // The flag is set first because the object deletes itself, after which none of its members may
  // be touched.
  void finalize(void*) override {
    *destroyed = true;
    delete this;
  }
  int action() override { return 0; }
  bool* destroyed;
};

TEST_F(TimedTraces, PackageReplacesThePrintersAndDestroysTheOldOnes) {
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  const int compact = plugin_number("env_trace_compact");
  EXPECT_NE(dynamic_cast<TimedTraceCompact*>(TraceMgr_get_plugin_at_index(mgr, compact)), nullptr);
  bool destroyed = false;
  TracePlugin_ptr old = TraceMgr_get_plugin_at_index(mgr, compact);
  // The printer displaced here is destroyed by the test itself on the next line. The sentinel in
  // its place then shows whether the package destroys what it finds when it starts again.
  TraceMgr_set_plugin_at_index(mgr, compact, new Sentinel(&destroyed));
  TracePlugin_destroy(old);
  TimedTracePkg_init(env);
  EXPECT_TRUE(destroyed);
  EXPECT_NE(dynamic_cast<TimedTraceCompact*>(TraceMgr_get_plugin_at_index(mgr, compact)), nullptr);
  // Starting the infinite trace package puts its own printers in the same positions. The second
  // cast below tells them from timed printers, which the first could not do if a timed class
  // derived from an infinite one.
  InfiniteTracePkg_init(env);
  TracePlugin_ptr p = TraceMgr_get_plugin_at_index(mgr, compact);
  EXPECT_NE(dynamic_cast<InfiniteTraceCompact*>(p), nullptr);
  EXPECT_EQ(dynamic_cast<TimedTraceCompact*>(p), nullptr);
  EXPECT_NE(dynamic_cast<InfiniteTraceXmlDumper*>(
                TraceMgr_get_plugin_at_index(mgr, plugin_number("env_trace_xml_dumper"))),
            nullptr);
}

TEST_F(TimedTraces, ConcatenationJoinsAgreeingStepsAndStopsOnOthers) {
  NodeList_ptr x = symbols({"x"});
  // The last step of a and the first of b agree in x, time, iota and delta, so they merge into
  // one: two steps and two steps give three, which is a length of 2.
  TimedTrace_ptr a = run(x, {{"0.0", "T", "1.0"}, {"1.0", "F", "1.0"}});
  TimedTrace_ptr b = run(x, {{"1.0", "F", "1.0"}, {"2.0", "T", ""}});
  // Step 1 of b becomes step 2 of the joined trace, and the loop has to move with it.
  Trace_step_force_loopback(TRACE(b), step(TRACE(b), 1));
  TimedTrace_ptr joined = TimedTrace_concat(a, &b);
  // The concatenation takes the second trace over and clears the caller's pointer, so only the
  // joined trace is left to destroy.
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(Trace_get_length(TRACE(joined)), 2);
  EXPECT_TRUE(Trace_is_frozen(TRACE(joined)));
  EXPECT_TRUE(Trace_step_is_loopback(TRACE(joined), step(TRACE(joined), 2)));
  EXPECT_EQ(TimedTrace_get_time(joined, step(TRACE(joined), 3)), e("2.0"));
  TimedTrace_destroy(joined);

  auto concat = [&](const std::vector<std::vector<std::string>>& first,
                    const std::vector<std::vector<std::string>>& second, bool loop) {
    // Nothing is destroyed here because the call is expected to end the process. EXPECT_EXIT runs
    // it in a child process, so the traces of the test itself are not touched.
    TimedTrace_ptr s = run(x, first);
    TimedTrace_ptr t = run(x, second);
    if (loop) Trace_step_force_loopback(TRACE(s), step(TRACE(s), 1));
    TimedTrace_concat(s, &t);
  };
  // At the join the times and iotas agree and only the deltas differ, 1.0 against 2.0.
  EXPECT_EXIT(concat({{"0.0", "T", "1.0"}, {"1.0", "F", "1.0"}},
                     {{"1.0", "F", "2.0"}, {"3.0", "T", ""}}, false),
              testing::ExitedWithCode(4),
              "core/time/trace/TimedTrace:121:TimedTrace_concat: "
              "reached invalid code");
  // Both sides of the join agree, but neither has an iota. Being equal is not enough when the
  // field is unset, and the stop comes from a different place than the one above.
  EXPECT_EXIT(concat({{"0.0", "T", "1.0"}, {"1.0", "", "1.0"}},
                     {{"1.0", "", "1.0"}, {"2.0", "T", ""}}, false),
              testing::ExitedWithCode(4), "core/time/trace/TimedTrace:123:TimedTrace_concat: ");
  // These timings join without trouble at the start of the test. Only the loop on the first trace
  // makes the difference, since a lasso has no last step to go on from.
  EXPECT_EXIT(concat({{"0.0", "T", "1.0"}, {"1.0", "F", "1.0"}},
                     {{"1.0", "F", "1.0"}, {"2.0", "T", ""}}, true),
              testing::ExitedWithCode(4),
              "core/time/infinite_trace/InfiniteTrace:263:infinite_trace_concat: ");
}

} // namespace
