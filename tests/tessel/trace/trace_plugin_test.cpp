// The standard trace printers on a small trace: the explainers (changes only
// and all variables), the compact table and both tables, slices, loops and
// set values.
#include "../compile/model_fixture.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/plugins/TracePlugin.h"

#include <string>

namespace {

const char* const kModel = "MODULE main\n"
                           "VAR x : 0..3; y : 0..7; s : {a, b, c};\n"
                           "IVAR i : boolean;\n";

class TracePluginTest : public ModelTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(read_model(kModel));
    mgr = TesselEnv_traces(env);
  }
  // A simulation trace over x, y and i: the states (x, y), inputs TRUE.
  Trace_ptr trace_of(std::initializer_list<std::pair<int, int>> states) {
    NodeList_ptr l = NodeList_create();
    for (const char* id : {"x", "y", "i"})
      NodeList_append(l, name(id));
    Trace_ptr t = Trace_create(st, "example", TRACE_TYPE_SIMULATION, l, false);
    NodeList_destroy(l);
    TraceIter s = Trace_first_iter(t);
    bool first = true;
    for (auto [x, y] : states) {
      if (!first) {
        s = Trace_append_step(t);
        Trace_step_put_value(t, s, name("i"), T());
      }
      first = false;
      Trace_step_put_value(t, s, name("x"), num(x));
      Trace_step_put_value(t, s, name("y"), num(y));
    }
    TraceMgr_register_trace(mgr, t);
    return t;
  }
  std::string show(int plugin, int from = 0, int to = 0) {
    TraceOpt_ptr o = TraceOpt_create_from_env(env);
    TraceOpt_set_from_here(o, from);
    TraceOpt_set_to_here(o, to);
    EXPECT_EQ(0, TraceMgr_execute_plugin(mgr, o, plugin, -1));
    TraceOpt_destroy(o);
    return output();
  }
  TraceMgr_ptr mgr = nullptr;
};

TEST_F(TracePluginTest, EachFormatPrintsTheExample) {
  trace_of({{0, 5}, {1, 5}});
  struct Case {
    int plugin;
    const char* text;
  } cases[] = {
      {0, "Trace Description: example \nTrace Type: Simulation \n"
          "  -> State: 1.1 <-\n    x = 0\n    y = 5\n"
          "  -> Input: 1.2 <-\n    i = TRUE\n"
          "  -> State: 1.2 <-\n    x = 1\n"},
      {1, "Trace Description: example \nTrace Type: Simulation \n"
          "  -> State: 1.1 <-\n    x = 0\n    y = 5\n"
          "  -> Input: 1.2 <-\n    i = TRUE\n"
          "  -> State: 1.2 <-\n    x = 1\n    y = 5\n"},
      {2, "Name\tx\ty\ti\t\nS1\t0\t5\t-\t\n\nC2\t-\t-\t-\t\nI2\t-\t-\tTRUE\t\nS2\t1\t5\t-\t\n"},
      {3, "Step\tS1\tC2\tI2\tS2\t\nx\t0\t-\t-\t1\ny\t5\t-\t-\t5\ni\t-\t-\tTRUE\t-\n"},
      {5, "Steps\\Vars\ti\tx\ty\t\nStep1\t-\t0\t5\t\nStep2\tTRUE\t1\t5\t\n"},
      {7, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, show(c.plugin)) << "plugin " << c.plugin;
}

TEST_F(TracePluginTest, ChangesOnlySlicesLoopsAndSets) {
  trace_of({{0, 5}, {1, 5}, {0, 5}});
  // A value that comes back is printed again.
  EXPECT_EQ("Trace Description: example \nTrace Type: Simulation \n"
            "  -> State: 1.1 <-\n    x = 0\n    y = 5\n"
            "  -> Input: 1.2 <-\n    i = TRUE\n  -> State: 1.2 <-\n    x = 1\n"
            "  -> Input: 1.3 <-\n  -> State: 1.3 <-\n    x = 0\n",
            show(0));
  // One step of the middle, numbered as in the whole trace.
  EXPECT_EQ("Trace Description: example \nTrace Type: Simulation \n"
            "  -> Input: 1.2 <-\n    i = TRUE\n  -> State: 1.2 <-\n    x = 1\n    y = 5\n",
            show(1, 2, 2));
}

TEST_F(TracePluginTest, TheLoopLineComesBeforeTheStateItMarks) {
  // The last state equals the first: the counterexample loops back to it.
  Trace_ptr t = trace_of({{0, 5}, {1, 5}, {0, 5}});
  Trace_set_type(t, TRACE_TYPE_COUNTEREXAMPLE);
  EXPECT_EQ("Trace Description: example \nTrace Type: Counterexample \n"
            "  -- Loop starts here\n  -> State: 1.1 <-\n    x = 0\n    y = 5\n"
            "  -> Input: 1.2 <-\n    i = TRUE\n  -> State: 1.2 <-\n    x = 1\n"
            "  -> Input: 1.3 <-\n  -> State: 1.3 <-\n    x = 0\n",
            show(0));
}

} // namespace
