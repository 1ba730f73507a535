// The trace manager: numbering of traces, "T.S" labels and their errors,
// layers, executors by name, the default plugin and its option, showing
// slices of a trace, and the filter of the symbols traces show.
#include "trace_fixture.h"

#include "tessel/core/trace/TraceLabel.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/exec/BaseTraceExecutor.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/trace/plugins/TracePlugin.h"

#include <string>
#include <vector>

namespace {

// Prints the slice it was asked for.
class SlicePlugin : public TracePlugin {
public:
  SlicePlugin() : TracePlugin("slice printer") {}
  // Prints the range as it arrives in the options, which lets the tests see how the manager
  // resolved negative and missing bounds.
  int action() override {
    std::fprintf(TraceOpt_output_stream(opt), "trace %d states %d-%d\n", Trace_get_id(trace),
                 TraceOpt_from_here(opt), TraceOpt_to_here(opt));
    return 0;
  }
};

// Counts the executors destroyed.
class CountedExecutor : public BaseTraceExecutor {
public:
  CountedExecutor(TesselEnv_ptr env, int* destroyed)
      : BaseTraceExecutor(env), destroyed(destroyed) {}
  // The count is raised first, so that no member is touched once the base class has finalized the
  // object.
  void finalize(void* arg) override {
    ++*destroyed;
    BaseTraceExecutor::finalize(arg);
  }
  int* destroyed;
};

// Each test starts with two registered traces, the first of three states and the second of two.
// The bounds and label checks below depend on these lengths.
class TraceMgrTest : public TraceModelTest {
protected:
  void SetUp() override {
    // The model has to be read first, because trace_of() needs its symbols.
    TraceModelTest::SetUp();
    mgr = TesselEnv_traces(env);
    TraceMgr_register_trace(mgr, trace_of({{true, 0}, {false, 1}, {true, 2}}));
    TraceMgr_register_trace(mgr, trace_of({{true, 3}, {false, 0}}));
  }
  TraceMgr_ptr mgr = nullptr;
};

TEST_F(TraceMgrTest, TracesAreNumberedFromOneAndLabelsNameTheirStates) {
  EXPECT_EQ(TraceMgr_get_size(mgr), 2);
  EXPECT_EQ(Trace_get_id(TraceMgr_get_trace_at_index(mgr, 1)), 2);
  // Registering a trace does not make it current; -1 stands for none.
  EXPECT_EQ(TraceMgr_get_current_trace_number(mgr), -1);

  struct Case {
    const char* text;
    bool valid;
    int trace, step; // 1-based, when valid
  };
  const Case cases[] = {
      {"2.2", true, 2, 2},   {"1.-1", true, 1, 3}, {"1.-3", true, 1, 1}, {" 1 . 2 ", true, 1, 2},
      {"2.-2", true, 2, 1},  {"1.0", false, 0, 0}, {"1.4", false, 0, 0}, {"2.3", false, 0, 0},
      {"1.-4", false, 0, 0}, {"3.1", false, 0, 0}, {"0.1", false, 0, 0},
  };
  for (const Case& c : cases) {
    TraceLabel l = TraceLabel_create_from_string(nodes, c.text);
    // Parsing checks the form alone: "3.1" becomes a label although there is no third trace. The
    // manager then judges it against the registered traces.
    ASSERT_NE(l, Nil) << c.text;
    ASSERT_EQ(TraceMgr_is_label_valid(mgr, l), c.valid) << c.text;
    // An invalid label has no index or iterator to compare.
    if (!c.valid) continue;
    Trace_ptr t = TraceMgr_get_trace_at_index(mgr, c.trace - 1);
    // Negative states count from the end: "1.-1" on three states is step 3, so index 2, while
    // "1.-4" would fall before the first state and is invalid.
    EXPECT_EQ(TraceMgr_get_abs_index_from_label(mgr, l), c.step - 1) << c.text;
    EXPECT_EQ(TraceMgr_get_iterator_from_label(mgr, l), Trace_ith_iter(t, c.step)) << c.text;
  }
  for (const char* bad : {"2.4x", "2", "x.1", "-1.1", "2.", ".1", "99999999999.1", ""})
    EXPECT_EQ(TraceLabel_create_from_string(nodes, bad), Nil) << bad;
  // Labels hold zero-based numbers, so the trace 2 is stored as 1. A state is also lowered by one,
  // which turns -1 into -2 and keeps it apart from the index 0 of a first state.
  EXPECT_EQ(TraceLabel_create_from_string(nodes, "2.-1"), TraceLabel_create(nodes, 1, -2));
}

TEST_F(TraceMgrTest, LayersAreKeptOnceAndFreedSlotsReused) {
  const std::vector<std::string> flattened = TraceMgr_get_registered_layers(mgr);
  // Reading the model has already registered layers, so the counts below are relative to n.
  const std::size_t n = flattened.size();
  TraceMgr_register_layer(mgr, "extra");
  TraceMgr_register_layer(mgr, "extra");
  TraceMgr_register_layer(mgr, "more");
  // The second "extra" adds nothing: three calls give two new layers.
  EXPECT_EQ(TraceMgr_get_registered_layers(mgr).size(), n + 2);
  TraceMgr_unregister_layer(mgr, "extra");
  EXPECT_FALSE(TraceMgr_is_layer_registered(mgr, "extra"));
  TraceMgr_register_layer(mgr, "other");
  EXPECT_EQ(TraceMgr_get_registered_layers(mgr).size(), n + 2);
  // "other" takes index n, the place "extra" had, ahead of "more", so removing a layer does not
  // shift the ones after it.
  EXPECT_EQ(TraceMgr_get_registered_layers(mgr)[n], "other");
  EXPECT_TRUE(TraceMgr_is_layer_registered(mgr, "model"));
}

TEST_F(TraceMgrTest, ExecutorsByNameTheFirstInOrderIsTheDefault) {
  int destroyed = 0;
  auto* sat = new CountedExecutor(env, &destroyed);
  auto* bdd = new CountedExecutor(env, &destroyed);
  auto* bdd2 = new CountedExecutor(env, &destroyed);
  EXPECT_EQ(TraceMgr_get_default_complete_trace_executor(mgr), nullptr);
  TraceMgr_register_complete_trace_executor(mgr, "sat", "SAT complete", sat);
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD complete", bdd);
  // "sat" was registered first, but "bdd" sorts before it: the default follows the order of the
  // names and not that of registration.
  EXPECT_EQ(TraceMgr_get_default_complete_trace_executor(mgr), bdd);
  ASSERT_EQ(TraceMgr_get_complete_trace_executor_ids(mgr).size(), 2u);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_ids(mgr)[0], "bdd");
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_ids(mgr)[1], "sat");
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD again", bdd2);
  // Registering a name again replaces its executor and finalizes the old one, so bdd must not be
  // used from here on.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(TraceMgr_get_complete_trace_executor(mgr, "bdd"), bdd2);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(mgr, "bdd"), "BDD again");
  // Partial executors are kept apart from complete ones, so the same name finds nothing here.
  EXPECT_EQ(TraceMgr_get_partial_trace_executor(mgr, "bdd"), nullptr);
  EXPECT_EQ(BaseTraceExecutor_get_error_stream(sat), StreamMgr_get_error_stream(streams()));
}

TEST_F(TraceMgrTest, DefaultPluginIsCheckedAgainstTheRegistry) {
  // The eight internal numbers, each stored plus one under its key.
  EXPECT_EQ(TraceMgr_get_plugin_size(mgr), 8);
  EXPECT_EQ(TraceMgr_get_internal_plugin_size(mgr), 8);
  EXPECT_EQ(TracePkg_get_default_trace_plugin(mgr), 0);
  // The compact plugin has number 5 and is stored as 6. Adding one means that even plugin 0 is
  // stored as a non-null pointer.
  EXPECT_EQ(TesselEnv_get_value(env, "env_trace_compact"), reinterpret_cast<void*>(6));
  EXPECT_EQ(TesselEnv_get_value(env, "env_trace_xml_dumper"), reinterpret_cast<void*>(5));
  EXPECT_EQ(TesselEnv_get_value(env, "env_trace_embedded_xml_dumper"), reinterpret_cast<void*>(7));

  // External plugins continue after the internal numbers 0 to 7, and the same description may
  // occur twice.
  EXPECT_EQ(TraceMgr_register_plugin(mgr, new SlicePlugin()), 8);
  EXPECT_EQ(TraceMgr_register_plugin(mgr, new SlicePlugin()), 9);
  EXPECT_FALSE(TraceMgr_is_plugin_internal(mgr, 8));
  EXPECT_TRUE(set_default_trace_plugin(opts, 9));
  EXPECT_EQ(TracePkg_get_default_trace_plugin(mgr), 9);
  // 10 is one past the last registered number. This refusal and the next one leave 9 as the
  // default.
  EXPECT_FALSE(set_default_trace_plugin(opts, 10));
  EXPECT_EQ(errors_text(), "Error: Plugin 10 is not currently available\n");
  EXPECT_FALSE(TracePkg_set_default_trace_plugin(mgr, -1));
  EXPECT_EQ(errors_text(), "Error: Not a proper plugin to show a trace \n");
  EXPECT_EQ(TracePkg_get_default_trace_plugin(mgr), 9);

  EXPECT_EQ(TraceMgr_show_plugins(mgr, true, 0), 0);
  EXPECT_EQ(output(),
            "     0\t BASIC TRACE EXPLAINER - shows changes only\n"
            "     1\t BASIC TRACE EXPLAINER - shows all variables\n"
            "     2\t TRACE TABLE PLUGIN - symbols on column\n"
            "     3\t TRACE TABLE PLUGIN - symbols on row\n"
            "     4\t TRACE XML DUMP PLUGIN - an xml document\n"
            "     5\t TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion\n"
            "     6\t TRACE XML EMBEDDED DUMP PLUGIN - an xml element\n"
            "     7\t Empty Trace Plugin\n"
            "     8\t slice printer\n"
            "[D]  9\t slice printer\n");
  EXPECT_EQ(TraceMgr_show_plugins(mgr, false, 10), 1);
  EXPECT_EQ(errors_text(), "Error: Plugin 10 is not yet registered\n");
  EXPECT_EQ(TraceMgr_execute_plugin(mgr, nullptr, 10, 0), 1);
  EXPECT_EQ(errors_text(), "Warning: Requested plugin 10 is not available.\n");
  // -1 selects the default plugin, 9, and the last registered trace, 2. No slice was asked for, so
  // both bounds stay 0.
  EXPECT_EQ(TraceMgr_execute_plugin(mgr, nullptr, -1, -1), 0);
  EXPECT_EQ(output(), "trace 2 states 0-0\n");
}

TEST_F(TraceMgrTest, ShowingASliceChecksItAgainstTheTrace) {
  const int slice = TraceMgr_register_plugin(mgr, new SlicePlugin());
  struct Case {
    // One-based states, where negative values count from the end and 0 means not given. On three
    // states -2 becomes 3 - 2 + 1 = 2, and a start without an end shows that state alone. -5
    // becomes -1, and the error reports this resolved value.
    int from, to;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {-2, 0, "trace 1 states 2-2\n", ""},
      {2, -1, "trace 1 states 2-3\n", ""},
      {0, 0, "trace 1 states 0-0\n", ""},
      {5, 0, "", "Invalid starting state specified: 5\n"},
      {-5, 0, "", "Invalid starting state specified: -1\n"},
      {1, 4, "", "Invalid end state specified: 4\n"},
      {3, 2, "", "Invalid state range specified: 3:2\n"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case keep the bounds of one slice from reaching the next.
    TraceOpt_ptr o = TraceOpt_create_from_env(env);
    const int r = TraceMgr_show_traces(mgr, slice, false, 1, o, 2, c.from, c.to);
    TraceOpt_destroy(o);
    EXPECT_EQ(r, *c.err == '\0' ? 0 : 1) << c.from << ":" << c.to;
    EXPECT_EQ(output(), c.out) << c.from << ":" << c.to;
    // Showing indents the error stream by two levels.
    EXPECT_EQ(errors_text(), *c.err == '\0' ? "" : "    " + std::string(c.err))
        << c.from << ":" << c.to;
  }
}

TEST_F(TraceMgrTest, HiddenPrefixAndRegularExpressionFilterSymbols) {
  // m.sub.__x[3]: the name tested is __x.
  node_ptr deep = op(ARRAY, op(DOT, op(DOT, name("m"), atom("sub")), atom("__x")), num(3));
  node_ptr tmp = name("__tmp");
  NodeList_ptr all = NodeList_create();
  for (node_ptr s : {name("x"), deep, name("ab"), tmp, op(DOT, name("m"), atom("abc"))})
    NodeList_append(all, s);
  // Returns the printed names that pass both the prefix and the expression, in the order of the
  // input list.
  auto visible = [&] {
    NodeList_ptr l = TracePkg_get_filtered_symbols(env, all);
    std::vector<std::string> r;
    for (ListIter_ptr i = NodeList_get_first_iter(l); !ListIter_is_end(i); i = ListIter_get_next(i))
      r.push_back(print(NodeList_get_elem_at(l, i)));
    NodeList_destroy(l);
    return r;
  };
  // The default prefix hides deep and tmp, whose tested names start with two underscores.
  EXPECT_EQ(visible(), (std::vector<std::string>{"x", "ab", "m.abc"}));
  ASSERT_TRUE(set_traces_regexp(opts, "^(a|_)"));
  // The expression also matches names that start with an underscore, but the prefix still hides
  // those two; x now fails the expression.
  EXPECT_EQ(visible(), (std::vector<std::string>{"ab", "m.abc"}));
  // Refused when set, with the system's reason, not at the next print.
  EXPECT_FALSE(set_traces_regexp(opts, "(a"));
  // Compares just the start of the message, because the reason in parentheses comes from the
  // system's regular expression library and can differ.
  EXPECT_EQ(errors_text().rfind("Error: could not parse '(a' (", 0), 0u);
  // The refused expression leaves the earlier one in force.
  EXPECT_EQ(visible(), (std::vector<std::string>{"ab", "m.abc"}));
  ASSERT_TRUE(set_traces_hiding_prefix(opts, "a"));
  // Hiding "a" replaces the earlier prefix, so the underscore names appear while ab and m.abc go.
  // x is still kept out by the expression.
  EXPECT_EQ(visible(), (std::vector<std::string>{"m.sub.__x[3]", "__tmp"}));
  NodeList_destroy(all);
}

} // namespace
