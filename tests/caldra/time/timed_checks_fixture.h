// The extended checker with its commands, for the tests that run generated
// timed automata (timed_automata.h) through the timed checks and through
// the BDD checker on their capped models: the verdicts of the property
// database, timed runs of a model, and counterexample traces read back as
// runs of the automaton.
#pragma once

#include "timed_automata.h"
#include "timed_env_fixture.h"

#include "caldra/core/time/infinite_trace/InfiniteTrace.h"
#include "caldra/core/time/trace/TimedTrace.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/Trace_private.h"

#include <string>
#include <vector>

class TimedAutomataTest : public TimedEnvTest {
public:
  void SetUp() override {
    extended_commands = true;
    TimedEnvTest::SetUp();
  }
  void fresh() {
    TearDown();
    SetUp();
  }

  // The properties of the database: the invariants, then the LTL
  // properties, each in index order (the order of the automaton's).
  std::vector<Prop_ptr> props() {
    PropDbAccessor_ptr db = TesselEnv_prop_db(env);
    std::vector<Prop_ptr> r;
    for (Prop_Type type : {Prop_Invar, Prop_Ltl})
      for (int i = 0; i < PropDbAccessor_get_size(db); ++i) {
        Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
        if (Prop_get_type(p) == type) r.push_back(p);
      }
    return r;
  }
  std::vector<Prop_Status> statuses() {
    std::vector<Prop_Status> r;
    for (Prop_ptr p : props())
      r.push_back(Prop_get_status(p));
    return r;
  }

  // Sets the timed model up with go_time from a file, then runs the
  // commands; their status.
  int timed(const std::string& model, const std::string& then) {
    char path[] = "/tmp/wardex_timedXXXXXX";
    const int fd = mkstemp(path);
    const bool written =
        write(fd, model.data(), model.size()) == static_cast<ssize_t>(model.size());
    close(fd);
    OptsHandler_set_bool_option_value(TesselEnv_options(env), "timed_enabled", true);
    const std::string cmd = std::string("set input_file ") + path + "; go_time; " + then;
    const int r = written ? Cmd_CommandExecute(env, cmd.c_str()) : 1;
    unlink(path);
    return r;
  }

  // A value of a trace as a number: "3", "5/2", "2.5"; or, in the loop of
  // a lasso, the symbol itself or the symbol plus a number ("c0 + 2",
  // "2 + time"), over the previous position's value `prev`. False for
  // anything else.
  bool value_of(node_ptr v, const std::string& symbol, const timed_automata::Q& prev,
                timed_automata::Q* out) {
    if (v == Nil) return false;
    const std::string text = wff(v);
    if (timed_automata::parse_q(text, out)) return true;
    if (text == symbol) {
      *out = prev;
      return true;
    }
    const std::size_t plus = text.find(" + ");
    if (plus == std::string::npos) return false;
    const std::string left = text.substr(0, plus), right = text.substr(plus + 3);
    timed_automata::Q n;
    if (!(left == symbol && timed_automata::parse_q(right, &n)) &&
        !(right == symbol && timed_automata::parse_q(left, &n)))
      return false;
    *out = prev + n;
    return true;
  }

  // The timed trace as a run of the automaton: its steps in order and, for
  // a lasso, whose last step repeats its loop target, the steps after the
  // loop target again and again until the time has grown by `horizon`
  // after the stem (at most 200 passes); the delay leaving the last step is
  // the loop target's. Empty, with *why, when a value cannot be read.
  std::vector<timed_automata::Position> run_of(Trace_ptr trace, const timed_automata::Automaton& a,
                                               int horizon, std::string* why) {
    using timed_automata::Position;
    using timed_automata::Q;
    std::vector<node_ptr> clocks;
    for (int c = 0; c < a.clocks; ++c)
      clocks.push_back(flat(a.clock(c)));
    node_ptr l = flat("l");
    std::vector<TraceIter> steps;
    int loop = -1;
    TRACE_FOREACH(trace, it) {
      if (loop < 0 && Trace_step_is_loopback(trace, it)) loop = static_cast<int>(steps.size());
      steps.push_back(it);
    }
    TimedTrace_ptr t = TIMED_TRACE(trace);
    std::vector<Position> run;
    auto add = [&](TraceIter it) {
      Position p;
      Position prev = run.empty() ? Position{0, std::vector<Q>(a.clocks), Q(0), Q(0)} : run.back();
      node_ptr lv = Trace_step_get_value(trace, it, l);
      if (lv == Nil || node_get_type(lv) != NUMBER) return false;
      p.l = node_get_int(lv);
      for (int c = 0; c < a.clocks; ++c) {
        Q v;
        if (!value_of(Trace_step_get_value(trace, it, clocks[c]), a.clock(c), prev.clocks[c], &v))
          return false;
        p.clocks.push_back(v);
      }
      if (!value_of(TimedTrace_get_time(t, it), "time", prev.time, &p.time)) return false;
      node_ptr d = TimedTrace_get_delta(t, it);
      if (d != Nil && !value_of(d, "", Q(0), &p.delay)) return false;
      node_ptr iota = TimedTrace_get_iota(t, it);
      p.point = iota == Nil || node_get_type(iota) != FALSEEXP;
      run.push_back(p);
      return true;
    };
    for (TraceIter it : steps)
      if (!add(it)) {
        *why = "unreadable step " + std::to_string(run.size() + 1) + " of\n" + trace_text(trace);
        return {};
      }
    if (loop < 0) return run;
    const Q closing = run[loop].delay;
    const Q until = run[loop].time + Q(horizon);
    const std::size_t last = steps.size() - 1;
    for (int pass = 0;
         pass < 200 && run.back().time <= until && last > static_cast<std::size_t>(loop); ++pass) {
      run.back().delay = closing;
      for (std::size_t i = static_cast<std::size_t>(loop) + 1; i <= last; ++i)
        if (!add(steps[i])) {
          *why = "unreadable loop step of\n" + trace_text(trace);
          return {};
        }
    }
    run.back().delay = closing;
    return run;
  }

  std::string text(node_ptr n) { return n == Nil ? "-" : wff(n); }
  std::string trace_text(Trace_ptr trace) {
    std::string r;
    TRACE_FOREACH(trace, it) {
      r += "  step";
      if (Trace_step_is_loopback(trace, it)) r += " (loop)";
      TimedTrace_ptr t = TIMED_TRACE(trace);
      r += " time " + text(TimedTrace_get_time(t, it)) + " delta " +
           text(TimedTrace_get_delta(t, it)) + " iota " + text(TimedTrace_get_iota(t, it)) + ":";
      TraceStepIter sit;
      node_ptr symbol, value;
      TRACE_STEP_FOREACH(trace, it, TRACE_ITER_SF_VARS, sit, symbol, value) {
        r += " " + text(symbol) + " = " + text(value);
      }
      r += "\n";
    }
    return r;
  }
};
