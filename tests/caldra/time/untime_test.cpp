// The untimed model of timed models: one table of models with the messages
// their translation gives or the shapes of the untimed INIT, TRANS and
// INVAR, and the main environment left as it was.
#include "timed_env_fixture.h"

#include "caldra/core/time/untime/TranslateUntime.h"

#include "caldra/core/time/simulate/TimedTraceSimulate.h"
#include "caldra/core/time/untime/UntimeProperties.h"
#include "caldra/core/time/untime/UntimeTraces.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/prob/prop/Prop.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/utils/TesselEnv.h"

#include <vector>

namespace {

// Each test reads a small model into the main environment, builds a translator over its flat
// hierarchy and asks the translator for the destination model. The results live in a second,
// discrete environment owned by the translator's side, so nodes are printed with the printer of
// the environment they belong to, and nodes that cross over are ported first. Expectations are
// mostly substrings of printed expressions or of error messages, so they depend on the printer's
// spacing and parentheses. Properties, traces and simulators are used while the translator exists;
// it is destroyed after the traces and properties made with it.
class UntimeTest : public TimedEnvTest {
public:
  // Looked up on each call and not kept, because the table tests replace the environment and read
  // another model between cases.
  FlatHierarchy_ptr fh() {
    return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  }
  // The printed destination expression.
  std::string show(TranslateUntime_ptr t, node_ptr e) {
    // An absent section becomes ordinary text, so callers can search it and put it in a failure
    // message like any other.
    if (e == Nil) return "<none>";
    // The node must belong to the destination environment, whose printer is used here. The buffer
    // is the caller's to free, hence the copy into a string first.
    char* s = sprint_node(TesselEnv_wff_printer(translate_untime_get_disc_env(t)), e);
    std::string r = s;
    free(s);
    return r;
  }
  // A fresh environment for every case of a table but the first.
  void fresh_unless_first(bool& first) {
    // The framework runs SetUp and TearDown once around the whole test, so a table that needs a
    // new environment per case cycles them by hand. The first case uses the framework's SetUp and
    // the last one leaves its environment to the framework's TearDown. With three cases there are
    // two extra pairs, and each SetUp still meets one TearDown.
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
  }
  // Counterpart of show() for nodes of the main environment, such as the values of a trace that
  // was translated back.
  std::string show_main(node_ptr e) {
    if (e == Nil) return "<none>";
    char* s = sprint_node(TesselEnv_wff_printer(env), e);
    std::string r = s;
    free(s);
    return r;
  }
  // Translates: 0 and the destination, or 2 after an error.
  int translate(TranslateUntime_ptr t, FlatHierarchy_ptr* dst) {
    // The assignment happens inside the protected call, so when an error cuts the translation
    // short *dst keeps what the caller put there. Callers set it to nullptr beforehand and can
    // test it afterwards.
    return ErrorMgr_protect(TesselEnv_errors(env),
                            [&] { *dst = TranslateBase_get_dst_model(TRANSLATE_BASE(t)); });
  }
};

std::string timed(const std::string& vars, const std::string& body) {
  return "@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; n : 0..3; c : clock;" + vars +
         "\n" + body;
}

TEST_F(UntimeTest, ModelsAndTheirUntimedShapes) {
  struct Case {
    std::string model;
    // Expected in this order: each search starts where the previous match began. In the frozen
    // clock case "fc" must appear at or after the start of the sentence about frozen variables.
    std::vector<std::string> messages;           // empty: translated
    // An empty list means that the section is not checked, not that it must be empty.
    std::vector<std::string> init, trans, invar; // substrings of each section
  } cases[] = {
      // No INIT, TRANS or URGENT: the bare frame.
      {timed("", ""),
       {},
       {"time = 0", "__iota"},
       {"__is_timed_trans", "next(c) = c + __delta", "next(b) = b", "__delta > 0", "next(__iota)"},
       {}},
      {timed("", "INIT b\nTRANS next(n) = n\nURGENT b;\n"),
       {},
       {"b", "time = 0"},
       {"__delta = 0", "next(n) = n", "next(time) = time + __delta"},
       {}},
      // An array of clocks becomes an array of the time type, framed element-wise.
      {timed(" a : array 0..2 of clock;", "INVAR b -> a[1] <= 5;\n"),
       {},
       {},
       {"next(a[1]) = a[1] + __delta"},
       {"a[1] <= 5"}},
      // Assignments: next() only in discrete steps, init() in INIT.
      {timed("", "ASSIGN init(n) := 1; next(n) := (n + 1) mod 4;\n"),
       {},
       {"n = 1"},
       {"!__is_timed_trans"},
       {}},
      // Timed invariants and their refusals.
      {timed("", "INVAR n > 0 -> c <= 5;\n"), {}, {}, {}, {"c <= 5"}},
      {timed("", "INVAR c <= 5;\nINVAR b;\n"),
       {"line 4: The invariant can not contain `Clock`"},
       {},
       {},
       {}},
      {timed("", "INVAR n > 0 -> c <= 5;\nINVAR c >= 5 -> b;\n"),
       {"line 5: The timed invariant condition can not contain `clock` type on the left side"},
       {},
       {},
       {}},
      {timed("", "INVAR b -> c != 5;\nINVAR b;\n"),
       {"line 4: The timed invariant condition on the right side"},
       {},
       {},
       {}},
      // Reserved names.
      {timed(" __iota : boolean;", ""), {"Invalid usage of reserved word: __iota"}, {}, {}, {}},
      {timed(" __delta : boolean;", ""), {"Invalid usage of reserved word: __delta"}, {}, {}, {}},
      // A frozen clock is a modelling mistake.
      {timed("", "FROZENVAR fc : array 0..1 of clock;\n"),
       {"A frozen variable cannot have a clock type", "fc"},
       {},
       {},
       {}},
  };
  bool first = true;
  for (const Case& c : cases) {
    fresh_unless_first(first);
    restart_printed();
    ASSERT_EQ(read(c.model), 0) << c.model << printed();
    // The tree, the phases structure and its flattening flag are recorded before the translator
    // exists, because the translation has to leave the main environment's compile state alone.
    node_ptr tree = parsed_tree;
    cmp_struct_ptr phases = Compile_phases(env);
    const int flags = cmp_struct_get_flatten_hrc(phases);
    TranslateUntime_ptr t = TranslateUntime_create(env, fh());
    FlatHierarchy_ptr dst = nullptr;
    const int r = translate(t, &dst);
    // Compared before looking at r, so the state must be intact after a refused model as well as
    // after a translated one.
    EXPECT_EQ(parsed_tree, tree);
    EXPECT_EQ(Compile_phases(env), phases);
    EXPECT_EQ(cmp_struct_get_flatten_hrc(phases), flags);
    // Taken once into a local, since a call to printed() also serves to discard earlier output.
    const std::string out = printed();
    if (!c.messages.empty()) {
      EXPECT_NE(r, 0) << c.model;
      std::size_t at = 0;
      for (const std::string& m : c.messages) {
        at = out.find(m, at);
        EXPECT_NE(at, std::string::npos) << c.model << "\nwant: " << m << "\ngot: " << out;
        // Searching on from npos would fail for each remaining message too and bury the first
        // mismatch.
        if (at == std::string::npos) break;
      }
    } else {
      ASSERT_EQ(r, 0) << c.model << out;
      ASSERT_NE(dst, nullptr);
      const std::string init = show(t, FlatHierarchy_get_init(dst));
      const std::string trans = show(t, FlatHierarchy_get_trans(dst));
      const std::string invar = show(t, FlatHierarchy_get_invar(dst));
      for (const std::string& s : c.init)
        EXPECT_NE(init.find(s), std::string::npos) << c.model << "\nINIT " << init;
      for (const std::string& s : c.trans)
        EXPECT_NE(trans.find(s), std::string::npos) << c.model << "\nTRANS " << trans;
      for (const std::string& s : c.invar)
        EXPECT_NE(invar.find(s), std::string::npos) << c.model << "\nINVAR " << invar;
    }
    // Setting UNTIME_SHOW in the process environment prints the translated sections, which helps
    // when writing new expectations. Refused models are skipped because dst is still null.
    if (getenv("UNTIME_SHOW") && dst != nullptr)
      printf("%s\nINIT %s\nTRANS %s\nINVAR %s\n", c.model.c_str(),
             show(t, FlatHierarchy_get_init(dst)).c_str(),
             show(t, FlatHierarchy_get_trans(dst)).c_str(),
             show(t, FlatHierarchy_get_invar(dst)).c_str());
    TranslateUntime_destroy(t);
    // Checked a second time because destroying the translator must not disturb the parsed tree
    // either.
    EXPECT_EQ(parsed_tree, tree);
  }
}

// The untimed environment's trace services and simulator, and the main
// environment's state untouched by the translator's whole life.
TEST_F(UntimeTest, DiscreteEnvironmentServicesAndMainStateKept) {
  ASSERT_EQ(read(timed("", "TRANS next(n) = n\n")), 0) << printed();
  // Baselines taken before the translator is created; they are compared again after it has been
  // destroyed.
  SymbTable_ptr main_st = st();
  const int symbols = SymbTable_get_symbols_num(main_st);
  const int traces = TraceMgr_get_size(TesselEnv_traces(env));
  const int verbose = get_verbose_level(TesselEnv_options(env));
  TranslateUntime_ptr t = TranslateUntime_create(env, fh());
  FlatHierarchy_ptr dst = nullptr;
  ASSERT_EQ(translate(t, &dst), 0) << printed();
  TesselEnv_ptr denv = translate_untime_get_disc_env(t);
  TraceMgr_ptr tm = TesselEnv_traces(denv);
  // The destination environment has its own trace manager, which must come with an evaluator and
  // with the executors registered under "smt" and "smt_r". The two partial ones differ in whether
  // they restart.
  ASSERT_NE(TraceMgr_get_evaluator(tm), nullptr);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(tm, "smt"),
               "SMT complete infinite trace execution");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(tm, "smt"),
               "SMT partial infinite trace execution (no restart)");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(tm, "smt_r"),
               "SMT partial infinite trace execution (restart)");
  // The complete executor refuses a trace that leaves `time` unassigned;
  // the partial one completes it.
  SymbTable_ptr dst_st = TesselEnv_symb_table(denv);
  // The language holds just the time variable and the trace has a single step with nothing
  // assigned. That is the smallest partial trace: one executor has to reject it and the other has
  // to fill it in.
  NodeList_ptr language = NodeList_create();
  NodeList_append(language, caldra_translate_untime_get_time_var(t));
  Trace_ptr trace = Trace_create(dst_st, "t", TRACE_TYPE_EXECUTION, language, false);
  restart_printed();
  // Starts at a value that the check below does not accept, so a 0 shows that the executor wrote
  // the count even though it refused the trace.
  int steps = -1;
  EXPECT_FALSE(CompleteTraceExecutor_execute(
      COMPLETE_TRACE_EXECUTOR(TraceMgr_get_complete_trace_executor(tm, "smt")), trace, &steps));
  EXPECT_EQ(steps, 0);
  EXPECT_NE(printed().find("This executor does not support partial traces.\n"), std::string::npos)
      << printed();
  // Completion gives a separate trace and leaves the input to the caller, so both are destroyed
  // below.
  Trace_ptr done = PartialTraceExecutor_execute(
      PARTIAL_TRACE_EXECUTOR(TraceMgr_get_partial_trace_executor(tm, "smt_r")), trace, language,
      &steps);
  ASSERT_NE(done, nullptr) << printed();
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(Trace_symbol_is_assigned(done, Trace_first_iter(done),
                                       caldra_translate_untime_get_time_var(t)));
  EXPECT_NE(printed().find("-- Trace was succesfully completed.\n"), std::string::npos)
      << printed();
  Trace_destroy(done);
  Trace_destroy(trace);
  NodeList_destroy(language);
  // One simulator per translator, over the untimed machine.
  TimedTraceSimulate_ptr sim = TranslateUntime_get_trace_simulator(t);
  // A second request must return the same object, so callers may ask for the simulator repeatedly
  // without building a new one.
  EXPECT_EQ(TranslateUntime_get_trace_simulator(t), sim);
  EXPECT_EQ(sim->time_var, caldra_translate_untime_get_time_var(t));
  EXPECT_EQ(sim->delta_var, caldra_translate_untime_get_delta_var(t));
  EXPECT_EQ(sim->iota_var, caldra_translate_untime_get_iota_var(t));
  // No simulation has been run yet, so there is no timed trace to hand out.
  EXPECT_EQ(TimedTraceSimulate_get_timed_trace(sim), nullptr);
  TranslateUntime_destroy(t);
  EXPECT_EQ(st(), main_st);
  // The translator's own variables, such as the delta and iota ones, must not leave entries in the
  // main table. An equal count after the destruction shows that nothing was left behind.
  EXPECT_EQ(SymbTable_get_symbols_num(main_st), symbols);
  EXPECT_EQ(TraceMgr_get_size(TesselEnv_traces(env)), traces);
  EXPECT_EQ(get_verbose_level(TesselEnv_options(env)), verbose);
  // The main environment goes on from where it was.
  EXPECT_EQ(Cmd_CommandExecute(env, "encode_variables"), 0) << printed();
}

// The conditions under which c diverges, "-" when c is dropped.
TEST_F(UntimeTest, DivergingVariablesOfClocks) {
  struct Case {
    std::string body;
    // The printed conditions joined in list order, so their order is part of the expectation.
    // Beyond the delay condition, each one marks where further growth of c stops changing a
    // comparison. For `c = 2` it is `c > 2`, since the equality then stays false; for `5 > c` it
    // is `c >= 5`, for the same reason. Comparing c with another clock, or shifting it by
    // something other than the reset and stay forms, drops it from the table.
    std::string conditions;
  } cases[] = {
      {"", "__delta >= 0"},
      {"ASSIGN next(c) := case c >= 5 : 0; TRUE : c; esac;\n", "__delta >= 0, c > 0, c >= 5"},
      {"TRANS 5 < c\n", "__delta >= 0, c > 5"},
      {"TRANS 5 <= c\n", "__delta >= 0, c >= 5"},
      {"TRANS 5 > c\n", "__delta >= 0, c >= 5"},
      {"TRANS c = 2\n", "__delta >= 0, c > 2"},
      {"TRANS next(c) = c + d\n", "-"},
      {"TRANS next(c) = c - 1\n", "-"},
      {"TRANS !(next(c) = c + 1)\n", "-"},
      {"TRANS c + 1 > 3\n", "-"},
      {"TRANS c < d\n", "-"},
  };
  bool first = true;
  for (const Case& c : cases) {
    fresh_unless_first(first);
    ASSERT_EQ(read(timed(" d : clock;", c.body)), 0) << c.body << printed();
    TranslateUntime_ptr t = TranslateUntime_create(env, fh());
    FlatHierarchy_ptr dst = nullptr;
    ASSERT_EQ(translate(t, &dst), 0) << c.body << printed();
    node_ptr cv = Nil;
    // Stays "-" when no entry is named c, which is how a dropped clock shows up.
    std::string got = "-";
    for (const auto& [symbol, conditions] : t->diverging_vars.entries) {
      // Matched by printed name, because the keys are nodes of the destination environment and not
      // those of the model that was read.
      if (show(t, symbol) != "c") continue;
      cv = symbol;
      // An entry with no conditions would give an empty string, which differs from the "-" of a
      // missing entry.
      got.clear();
      for (ListIter_ptr it = NodeList_get_first_iter(conditions); !ListIter_is_end(it);
           it = ListIter_get_next(it))
        got += (got.empty() ? "" : ", ") + show(t, NodeList_get_elem_at(conditions, it));
    }
    EXPECT_EQ(got, c.conditions) << c.body;
    // Keys keep the order of the timed variables: c, d, time.
    if (cv != Nil) {
      EXPECT_EQ(t->diverging_vars.entries.front().first, cv);
    }
    TranslateUntime_destroy(t);
  }
}

// Properties and constraints of a timed model: the refusals of the
// expression untiming, the shapes of the translated properties, and every
// translated property well typed in the untimed environment.
TEST_F(UntimeTest, PropertiesAndConstraints) {
  // The reals separate three outcomes of comparing `time` with a variable: the frozen fr gets the
  // extra `F ( G time > fr)` part, the continuous r is accepted with the comparison kept, and the
  // noncontinuous nc is refused.
  ASSERT_EQ(read("@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; p : boolean; n : 0..3; "
                 "c : clock; r : real; nc : real noncontinuous;\nFROZENVAR fr : real;\n"),
            0)
      << printed();
  TranslateUntime_ptr t = TranslateUntime_create(env, fh());
  FlatHierarchy_ptr dst = nullptr;
  ASSERT_EQ(translate(t, &dst), 0) << printed();
  TesselEnv_ptr denv = translate_untime_get_disc_env(t);
  SymbTable_ptr dst_st = TesselEnv_symb_table(denv);
  // One layer of the destination table takes the auxiliary variables of all the cases below, so a
  // variable declared by one case is still there for the next. The order of the cases matters for
  // that reason.
  SymbLayer_ptr monitors = SymbTable_create_layer(dst_st, "Untime_monitors", SYMB_LAYER_POS_BOTTOM);
  struct Case {
    Prop_Type type;
    std::string text;
    std::vector<std::string> expected; // substrings of the result, or of the message
    // Says where expected is searched: in the translated property, or in the messages when the
    // translation is refused.
    bool refused = false;
    // How many auxiliary variables this case adds to those already reserved. `G time_since(p) <=
    // 3` adds one; the next case uses `time_since(p)` twice and adds none, because it finds the
    // same variable. Moving or removing a case can change the counts of later ones.
    int new_reserved = 0;
  } cases[] = {
      {Prop_Ltl, "G b", {"( G (!__is_timed_trans | (__iota xor  X __iota)) ->  G b)"}},
      {Prop_Invar, "b", {"!__iota | b"}},
      {Prop_Ctl, "b", {"AG b"}}, // read as AG b
      {Prop_Ltl, "X b", {"X b & !__is_timed_trans"}},
      {Prop_Ltl, "Y b", {"Y (b & !__is_timed_trans)"}},
      {Prop_Ltl, "X~ b", {"(!__iota & b) |  X (!__iota & b)"}},
      {Prop_Ltl, "p U b", {"b | (p U (b & (p | __iota)))"}},
      {Prop_Ltl, "G time >= 5", {"time >= 5", "F ( G time > 5)"}},
      {Prop_Ltl, "G time >= fr", {"F ( G time > fr)"}},
      {Prop_Ltl, "G time >= r", {"time >= r"}},
      {Prop_Ltl, "G time >= nc", {"`time` can be compared only to expressions"}, true},
      {Prop_Ltl, "G time + 1 > 3", {"usage of builtin `time` allowed only"}, true},
      {Prop_Ltl, "G time_since(p) <= 3", {"__time_at_time_since(p)__"}, false, 1},
      {Prop_Ltl, "G (time_since(p) <= 3 & time_since(p) < 3)", {}, false, 0},
      {Prop_Ltl, "G time_since(p) < c", {"`time_until` and `time_since` can be compared"}, true},
      {Prop_Ltl, "G !time_until(p)", {"usage of LTL operator `time_until`"}, true},
      {Prop_Ltl, "F [2, 5] p", {"Unsupported bounded operator"}, true},
      {Prop_Ltl, "F [0, 5] p", {"__time_at_time_until(p)__"}, false, 1},
      // the operands the timed nexts of a bounded operator write twice are named
      {Prop_Ltl, "F [3, +oo) p", {"! O [0,0] (TRUE &  F p)"}, false, 4},
      {Prop_Ltl, "O [3, +oo) p", {"time >= 3", "F ( G time > 3)"}, false, 4},
      {Prop_Ltl, "G [0, 5] p", {"__time_at_time_until(!p)__"}, false, 2},
      // time at the next p, compared with a constant: a trigger variable.
      {Prop_Ltl, "G ((time @F~ p) >= 4)", {"__at_trigger_p__", "F ( G time > 4)"}, false, 1},
      {Prop_Ltl, "G ((time @F~ p) + 1 >= 4)", {"usage of builtin `time` allowed only"}, true},
  };
  for (const Case& c : cases) {
    printed(); // what earlier cases wrote
    node_ptr e = flat(c.text);
    ASSERT_NE(e, Nil) << c.text;
    // The table gives the bare operand of a CTL property, so the AG node is built here.
    if (c.type == Prop_Ctl) e = NodeMgr_find_node(nm(), AG, e, Nil);
    Prop_ptr prop = Prop_create_partial(env, e, c.type);
    Prop_ptr out = nullptr;
    // Recorded per case because the set grows over the whole loop.
    const std::size_t reserved = t->reserved_vars.size();
    const int r = ErrorMgr_protect(TesselEnv_errors(env), [&] {
      out = TranslateBase_trans_property(TRANSLATE_BASE(t), prop, monitors);
    });
    // Released straight after the call, on success and on failure, so the translated property has
    // to stand without its source.
    Prop_destroy(prop);
    // One text for both outcomes, so the substring loop below does not need to know which one it
    // got.
    const std::string text = r == 0 ? show(t, Prop_get_expr(out)) : printed();
    if (getenv("UNTIME_SHOW")) printf("%s\n  => %s\n", c.text.c_str(), text.c_str());
    EXPECT_EQ(r != 0, c.refused) << c.text << "\n" << text;
    for (const std::string& x : c.expected)
      EXPECT_NE(text.find(x), std::string::npos) << c.text << "\nwant: " << x << "\ngot: " << text;
    // A refusal leaves out null, so there is nothing further to check or destroy.
    if (r != 0) continue;
    EXPECT_EQ(t->reserved_vars.size(), reserved + c.new_reserved) << c.text;
    // The checker expects a specification node and not a bare expression, so the property type is
    // mapped to the matching kind and the result is wrapped in it.
    const int kind = c.type == Prop_Ltl ? LTLSPEC : c.type == Prop_Invar ? INVARSPEC : SPEC;
    // The checker comes from the destination table, where the monitors layer with the auxiliary
    // variables was created.
    EXPECT_TRUE(TypeChecker_is_specification_wellformed(
        SymbTable_get_type_checker(dst_st),
        NodeMgr_find_node(TesselEnv_nodes(denv), kind, Prop_get_expr(out), Nil)))
        << c.text << "\n"
        << text << "\n"
        << printed();
    Prop_destroy(out);
  }

  // Constraints: plain expressions of the untimed model only.
  struct Constraint {
    std::string text;
    // Without a layer the translator gets nullptr and has nowhere to declare a new time-at
    // variable. That is why `time_since(n = 1) <= 3` expects two messages while `time_since(b) <=
    // 3`, which has a layer, expects one.
    bool with_layer;
    std::vector<std::string> messages; // empty: accepted
  } constraints[] = {
      {"b & n = 2", false, {}},
      {"X~ b", false, {}},
      {"time >= 3", true, {"Constraint cannot contain `time` comparisons\n"}},
      // A time-at variable not declared yet and no layer for it.
      {"time_since(n = 1) <= 3",
       false,
       {"Constraint cannot contain `time at` operators\n",
        "Constraint cannot contain `time` comparisons\n"}},
      {"time_since(b) <= 3", true, {"Constraint cannot contain `time` comparisons\n"}},
  };
  for (const Constraint& c : constraints) {
    printed();
    node_ptr e = flat(c.text);
    // Refusal is reported by returning Nil and writing to the given streams, not by raising an
    // error, so no protected call is needed here.
    node_ptr r = TranslateUntime_trans_expression(t, e, c.with_layer ? monitors : nullptr,
                                                  TesselEnv_streams(env));
    const std::string out = printed();
    EXPECT_EQ(r == Nil, !c.messages.empty()) << c.text << "\n" << out;
    std::size_t at = 0;
    for (const std::string& m : c.messages) {
      at = out.find(m, at);
      ASSERT_NE(at, std::string::npos) << c.text << "\nwant: " << m << "\ngot: " << out;
    }
    // The pattern variant must agree with the plain one down to the same node, Nil included. It is
    // called without streams.
    EXPECT_EQ(TranslateUntime_trans_prop_pattern(t, e, c.with_layer ? monitors : nullptr, nullptr),
              r);
  }

  // Problems keep their shape; their specification is untimed as an LTL property.
  EXPECT_EQ(TranslateUntime_trans_kltlproblem(t, Nil, monitors), Nil);
  NodeMgr_ptr n = nm();
  node_ptr spec = flat("G b");
  node_ptr q = flat("p");
  node_ptr name = flat("b");
  // Built by hand in the nesting the translator walks: the problem holds a context, whose body
  // holds a COLON pair and the name, and the left side of that pair holds q together with the
  // specification.
  node_ptr psynth = NodeMgr_find_node(
      n, PSYNTH_PROB,
      NodeMgr_find_node(
          n, CONTEXT, Nil,
          NodeMgr_find_node(
              n, PSYNTH_PROB_BODY,
              NodeMgr_find_node(n, COLON, NodeMgr_find_node(n, PSYNTH_PROB_SAT, q, spec), q),
              name)),
      Nil);
  node_ptr d = TranslateUntime_trans_psynth(t, psynth, monitors);
  ASSERT_EQ(node_get_type(d), PSYNTH_PROB);
  // From the problem, car gives the context, cdr its body, car the COLON pair and the last car the
  // node with q on the left and the specification on the right.
  node_ptr k = car(car(cdr(car(d))));
  ASSERT_EQ(node_get_type(k), PSYNTH_PROB_SAT);
  // The same text as `G b` gives in the table above, so the specification went through the LTL
  // translation, while the condition q beside it prints unchanged as p.
  EXPECT_EQ(show(t, cdr(k)), "( G (!__is_timed_trans | (__iota xor  X __iota)) ->  G b)");
  EXPECT_EQ(show(t, car(k)), "p");
  node_ptr kltl = NodeMgr_find_node(
      n, KLTL_PROB,
      NodeMgr_find_node(n, CONTEXT, Nil,
                        NodeMgr_find_node(n, EQDEF, name,
                                          NodeMgr_find_node(n, KLTL_PROB_BODY, q,
                                                            NodeMgr_find_node(n, CONS, q, spec)))),
      Nil);
  d = TranslateUntime_trans_kltlproblem(t, kltl, monitors);
  ASSERT_EQ(node_get_type(d), KLTL_PROB);
  // The first car gives the context; the four cdr steps then pass the definition, its body and the
  // CONS pair and end at the specification.
  EXPECT_EQ(show(t, cdr(cdr(cdr(cdr(car(d)))))),
            "( G (!__is_timed_trans | (__iota xor  X __iota)) ->  G b)");
  TranslateUntime_destroy(t);
}

// A timed run discretised into the untimed model and carried back is the
// same run; the lasso of the untimed model grows its diverging symbols by
// the step's delay in the loop.
// Nested timed nexts and yesterdays, and nested bounded operators: the
// untimed form writes each operand several times (a bounded operator's also
// through its time until or since), so a compound operand is named by an
// auxiliary variable defined in the assumptions, and the untimed property
// grows linearly with the nesting (it doubled or more at every level).
TEST_F(UntimeTest, NestedTimedOperatorsGrowLinearly) {
  ASSERT_EQ(read("@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; c : clock;\n"), 0)
      << printed();
  TranslateUntime_ptr t = TranslateUntime_create(env, fh());
  FlatHierarchy_ptr dst = nullptr;
  ASSERT_EQ(translate(t, &dst), 0) << printed();
  TesselEnv_ptr denv = translate_untime_get_disc_env(t);
  SymbLayer_ptr monitors =
      SymbTable_create_layer(TesselEnv_symb_table(denv), "Untime_monitors", SYMB_LAYER_POS_BOTTOM);
  // (operator before the operand, text after it)
  const std::vector<std::pair<std::string, std::string>> ops = {
      {"X~ (", ")"},         {"Y~ (", ")"},        {"F [0, 1] (", ")"},     {"G [0, 1] (", ")"},
      {"O [0, 1] (", ")"},   {"H [0, 1] (", ")"},  {"(b U [0, 1] (", "))"}, {"(b S [0, 1] (", "))"},
      {"F [2, +oo) (", ")"}, {"O [2, +oo) (", ")"}};
  for (const auto& [op, close] : ops) {
    std::vector<std::size_t> sizes;
    for (int n : {10, 20, 40}) {
      std::string text = "b";
      for (int i = 0; i < n; ++i)
        text = op + text + close;
      Prop_ptr prop = Prop_create_partial(env, flat(text), Prop_Ltl);
      Prop_ptr out = nullptr;
      ASSERT_EQ(ErrorMgr_protect(
                    TesselEnv_errors(env),
                    [&] { out = TranslateBase_trans_property(TRANSLATE_BASE(t), prop, monitors); }),
                0)
          << printed();
      Prop_destroy(prop);
      // The printed text counts a shared subexpression every time it is written out, so it reveals
      // growth that a count of distinct nodes could hide.
      sizes.push_back(show(t, Prop_get_expr(out)).size());
      Prop_destroy(out);
    }
    // twice the nesting, about twice the text
    EXPECT_LT(sizes[1], 3 * sizes[0]) << op << " " << sizes[0] << " " << sizes[1];
    EXPECT_LT(sizes[2], 3 * sizes[1]) << op << " " << sizes[1] << " " << sizes[2];
    EXPECT_LT(sizes[2], 5 * sizes[0]) << op;
  }
}

TEST_F(UntimeTest, TracesThereAndBack) {
  ASSERT_EQ(read(timed("", "TRANS next(n) = n\n")), 0) << printed();
  TranslateUntime_ptr t = TranslateUntime_create(env, fh());
  FlatHierarchy_ptr dst = nullptr;
  ASSERT_EQ(translate(t, &dst), 0) << printed();
  TesselEnv_ptr denv = translate_untime_get_disc_env(t);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr b = flat("b"), n = flat("n"), c = flat("c");
  // Kept in variables because delays are later compared by node, not by printed value.
  node_ptr zero = get_clock_zero(env), later = flat("2.5");
  NodeList_ptr language = NodeList_create();
  for (node_ptr s : {b, n, c})
    NodeList_append(language, s);
  TimedTrace_ptr run =
      TimedTrace_create(st(), "run", TRACE_TYPE_SIMULATION, language, nullptr, false, false);
  // The same object seen as a plain trace, so destroying r at the end also releases run.
  Trace_ptr r = TRACE(run);
  // (time, delta leaving the step, b, c): a discrete step, then a timed one.
  struct Step {
    node_ptr time, delta, b, c;
  } steps[] = {{zero, zero, ExprMgr_false(em), zero},
               {zero, later, ExprMgr_true(em), zero},
               {later, nullptr, ExprMgr_true(em), later}};
  bool first = true;
  for (const Step& s : steps) {
    // A new trace already has its first step; the others are appended.
    TraceIter it = first ? Trace_first_iter(r) : Trace_append_step(r);
    first = false;
    TimedTrace_set_time(run, it, s.time);
    TimedTrace_set_iota(run, it, ExprMgr_true(em));
    // The last state has no step leaving it and therefore no delay.
    if (s.delta != nullptr) TimedTrace_set_delta(run, it, s.delta);
    Trace_step_put_value(r, it, b, s.b);
    Trace_step_put_value(r, it, n, ExprMgr_number(em, 0));
    Trace_step_put_value(r, it, c, s.c);
  }
  InfiniteTrace_ptr d = TranslateUntime_discretize_trace(t, run, nullptr);
  Trace_ptr dt = TRACE(d);
  // The length counts transitions, so three states give 2, while the iterators below count states
  // from 1.
  ASSERT_EQ(Trace_get_length(dt), 2);
  node_ptr delta = caldra_translate_untime_get_delta_var(t);
  node_ptr time = caldra_translate_untime_get_time_var(t);
  TraceIter s1 = Trace_ith_iter(dt, 2), s2 = Trace_ith_iter(dt, 3);
  // The delay changes sides: a timed trace keeps it on the state the step leaves, the untimed one
  // on the state the step enters. Delays 0, 2.5 and none on states 1 to 3 become none, 0.0 and
  // 2.5.
  EXPECT_FALSE(Trace_symbol_is_assigned(dt, Trace_first_iter(dt), delta));
  EXPECT_EQ(show(t, Trace_step_get_value(dt, s1, delta)), "0.0");
  EXPECT_EQ(show(t, Trace_step_get_value(dt, s2, delta)), "2.5");
  EXPECT_EQ(show(t, Trace_step_get_value(dt, s2, time)), "2.5");
  // The list may be null, so that is tested before membership is asked.
  EXPECT_EQ(InfiniteTrace_get_diverging_symbs(d) != nullptr &&
                NodeList_belongs_to(InfiniteTrace_get_diverging_symbs(d), time),
            true);
  TimedTrace_ptr back = caldra_translate_untime_trace(t, dt);
  EXPECT_TRUE(Trace_equals(r, TRACE(back)));
  // The delay returns to the state it leaves: 2.5 on state 2 and none on state 3.
  EXPECT_EQ(TimedTrace_get_delta(back, Trace_ith_iter(TRACE(back), 2)), later);
  EXPECT_EQ(TimedTrace_get_delta(back, Trace_ith_iter(TRACE(back), 3)), nullptr);

  // A lasso on the last two steps: in the loop, diverging symbols grow.
  Trace_set_type(dt, TRACE_TYPE_COUNTEREXAMPLE); // simulations have no loopbacks
  // States 2 and 3 agree on b and n and differ in c and time, which are the symbols allowed to
  // diverge, so state 2 can serve as the loop target.
  Trace_step_force_loopback(dt, s1);
  NodeList_ptr diverging = NodeList_create();
  NodeList_append(diverging, E2E_port_node(env, denv, c));
  InfiniteTrace_ptr lasso = caldra_translate_untime_build_infinite_trace(t, dt, diverging);
  // The translator adds time to the caller's own list, so that list is changed by the call.
  EXPECT_TRUE(NodeList_belongs_to(diverging, time));
  Trace_ptr lt = TRACE(lasso);
  EXPECT_TRUE(Trace_step_is_loopback(lt, Trace_ith_iter(lt, 2)));
  EXPECT_EQ(show(t, Trace_step_get_value(lt, Trace_first_iter(lt), time)), "0.0");
  // Before the loop the value stays a constant. At the end of the loop it becomes the symbol plus
  // the delay, so each pass adds 2.5 to time, and likewise to c.
  EXPECT_EQ(show(t, Trace_step_get_value(lt, Trace_ith_iter(lt, 3), time)), "time + 2.5");
  EXPECT_EQ(show(t, Trace_step_get_value(lt, Trace_ith_iter(lt, 3), E2E_port_node(env, denv, c))),
            "c + 2.5");
  // The back-translated lasso: the sum turns round, the last delay is the
  // loop target's.
  TimedTrace_ptr lasso_back = caldra_translate_untime_trace(t, lt);
  EXPECT_EQ(show_main(TimedTrace_get_time(lasso_back, Trace_ith_iter(TRACE(lasso_back), 3))),
            "2.5 + time");
  // The step leaving the last state goes to state 2, so its delay is the one stored on entering
  // state 2, the 0.0 read from s1. It is ported to the main environment before the nodes are
  // compared.
  EXPECT_EQ(TimedTrace_get_delta(lasso_back, Trace_ith_iter(TRACE(lasso_back), 3)),
            E2E_port_node(denv, env, Trace_step_get_value(dt, s1, delta)));
  // Each trace is destroyed once, through its plain view, and the translator goes last.
  Trace_destroy(TRACE(lasso_back));
  Trace_destroy(lt);
  NodeList_destroy(diverging);
  Trace_destroy(TRACE(back));
  Trace_destroy(dt);
  Trace_destroy(r);
  NodeList_destroy(language);
  TranslateUntime_destroy(t);
}

TEST_F(UntimeTest, UntimedModelHasNoDestination) {
  ASSERT_EQ(read("MODULE main\nVAR b : boolean;\n"), 0) << printed();
  TranslateUntime_ptr t = TranslateUntime_create(env, fh());
  // With no time domain declared there is nothing to untime: the result is null and no error is
  // raised, so the call needs no protection. The second request must give the same answer, and the
  // source model remains available.
  EXPECT_EQ(TranslateBase_get_dst_model(TRANSLATE_BASE(t)), nullptr);
  EXPECT_EQ(TranslateBase_get_dst_model(TRANSLATE_BASE(t)), nullptr);
  EXPECT_EQ(TranslateBase_get_src_model(TRANSLATE_BASE(t)), fh());
  TranslateUntime_destroy(t);
}

} // namespace
