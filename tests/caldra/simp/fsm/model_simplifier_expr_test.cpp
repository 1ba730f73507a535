// The expression-based simplifier on small models: what goes, what becomes
// a DEFINE, and how sections and properties read afterwards.
#include "simp_fsm_fixture.h"

#include "tessel/core/compile/FlatHierarchy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ModelSimplifierExprTest = SimpFsmTest;

// One case of the table: the model is appended to a shared header, each string of present must
// occur in the text from describe(), and no string of absent may. Matching is by plain substring,
// so an absent "VAR x" line also rules out "IVAR x" and "FROZENVAR x".
struct Row {
  const char* what;
  const char* model;
  SimpFsmTest::ExprOptions options;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

TEST_F(ModelSimplifierExprTest, WhatGoesAndWhatStays) {
  // The header declares x and y, so a row adds only its own sections. Options of {} leave defines
  // and inlining on and rewriting off; {false, true, false} turns just the defines off.
  const char* header = "MODULE main\nVAR x : 0..7; y : 0..3;\n";
  const Row rows[] = {
      {"an assigned x becomes a DEFINE used everywhere",
       "ASSIGN x := y + 1;\nINIT x > 1\nTRANS next(x) > x\nINVARSPEC x < 5\nLTLSPEC G x > 0\n",
       {},
       {"DEFINE x := y + 1\n", "INIT: y + 1 > 1\n", "TRANS: next(y) + 1 > y + 1\n",
        "INVARSPEC -: y + 1 < 5\n", "G y + 1 > 0\n"},
       {"VAR x\n"}},
      {"an INVAR equality does the same",
       "INVAR x = y + 1\nINVARSPEC x < 5\n",
       {},
       {"DEFINE x := y + 1\n", "INVARSPEC -: y + 1 < 5\n", "INVAR: y + 1 in 7 union"},
       {"VAR x\n"}},
      {"without defines x disappears",
       "INVAR x = y + 1\nINVARSPEC x < 5\n",
       {false, true, false},
       {"INVARSPEC -: y + 1 < 5\n"},
       {"DEFINE", "VAR x\n"}},
      {"no DEFINE of the input is carried over without defines",
       "DEFINE d := y + 2;\nINVARSPEC d < 5\n",
       {false, true, false},
       {"INVARSPEC -: y + 2 < 5\n", "VAR x\n"},
       {"DEFINE"}},
      {"a DEFINE is carried over with defines",
       "DEFINE d := y + 2;\nINVARSPEC d < 5\n",
       {},
       {"DEFINE d := y + 2\n", "INVARSPEC -: y + 2 < 5\n"},
       {}},
      {"a state variable fixed in INIT stays and is conjoined back",
       "INIT x = 3\nINVARSPEC x < 5\n",
       {},
       {"VAR x\n", "INIT: x = 3\n", "INVARSPEC -: x < 5\n"},
       {"DEFINE"}},
      {"a frozen variable fixed in INIT goes",
       "FROZENVAR f : 0..7;\nINIT f = 3\nINVARSPEC x < f\n",
       {},
       {"DEFINE f := 3\n", "INVARSPEC -: x < 3\n"},
       {"FROZENVAR f"}},
      {"an input equal to an expression in TRANS goes",
       "IVAR i : 0..7;\nTRANS i = x\nTRANS next(x) = i\n",
       {},
       {"DEFINE i := x\n", "TRANS: next(x) = x\n"},
       {"IVAR i"}},
  };
  for (const Row& r : rows) {
    build(std::string(header) + r.model);
    std::string text;
    simplify_expr(r.options, &text);
    for (const char* p : r.present)
      EXPECT_NE(text.find(p), std::string::npos) << r.what << ": " << p << "\n" << text;
    for (const char* a : r.absent)
      EXPECT_EQ(text.find(a), std::string::npos) << r.what << ": " << a << "\n" << text;
    // The next row is read into the same environment, so the current model has to be dropped
    // before the loop comes back to build().
    Cmd_CommandExecute(env, "reset");
    printed();
  }
}

// Once c is defined as red, green occurs in no expression of the model, yet both values must still
// be listed as constants of the new layer.
TEST_F(ModelSimplifierExprTest, ARemovedEnumerationKeepsItsConstants) {
  build("MODULE main\nVAR x : 0..7; c : {red, green};\nASSIGN c := red;\n");
  std::string text;
  simplify_expr({}, &text);
  for (const char* p : {"DEFINE c := red\n", "CONSTANT red\n", "CONSTANT green\n"}) {
    EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
  }
  EXPECT_EQ(text.find("VAR c\n"), std::string::npos) << text;
}

// The type of a removed variable bounded its defining expression: y + 1 in
// 0..3 kept y below 3, so the simplified model keeps that bound.
TEST_F(ModelSimplifierExprTest, ARemovedVariableKeepsBoundingItsDefinition) {
  // Each equality narrows the side that remains. With x in 0..3, y = 3 is ruled out because 3 + 1
  // is 4; c has no blue, so d may not be blue; i in 0..1 limits the input j, and that bound lands
  // in TRANS.
  build("MODULE main\nVAR x : 0..3; y : 0..3; c : {red, green}; d : {red, green, blue};\n"
        "IVAR i : 0..1; j : 0..3;\n"
        "INVAR x = y + 1\nINVAR c = d\nTRANS i = j\n");
  std::string text;
  simplify_expr({}, &text);
  // Sets print as nested unions with the last value first, so these patterns depend on that order
  // as well as on the values.
  for (const char* p : {"y + 1 in 3 union (2 union (1 union 0))", "d in green union red",
                        "TRANS: j in 1 union 0"}) {
    EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
  }
  Cmd_CommandExecute(env, "reset");
  // This half checks the bound by its effect: y < 3 holds only because x = y + 1 excludes y = 3,
  // so a simplified model without the bound would make r false.
  ASSERT_EQ(
      run("MODULE main\nVAR x : 0..3; y : 0..3;\nINVAR x = y + 1\nINVARSPEC NAME r := y < 3\n",
          "go; check_invar"),
      0);
  const std::string model = simplify_expr({});
  printed();
  Cmd_CommandExecute(env, "reset");
  // Reading starts after the first newline, which leaves out the first line of the written text.
  ASSERT_EQ(run(model.substr(model.find('\n') + 1), "go; check_invar"), 0);
  EXPECT_NE(printed().find("is true"), std::string::npos);
}

// The simplifier is driven by hand here because simplify_expr() destroys it before returning, and
// the hierarchy has to be read before the clean and destroy calls.
TEST_F(ModelSimplifierExprTest, NoAssignGivesAnEmptyAssignmentList) {
  build("MODULE main\nVAR x : 0..3;\nINIT x = 0\nTRANS next(x) = x\n");
  ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(fsm());
  ModelSimplifierExpr_prepare(ms);
  ModelSimplifierExpr_simplify_model(ms);
  EXPECT_EQ(FlatHierarchy_get_assign(ModelSimplifierExpr_get_simplified_hierarchy(ms)), Nil);
  ModelSimplifierExpr_clean(ms);
  ModelSimplifierExpr_destroy(ms);
}

// Both processes assign b, so its single case has a branch for each, and the closing TRUE : b
// keeps the value when neither is selected. Only main assigns c, so its guard names main.
TEST_F(ModelSimplifierExprTest, ProcessesGiveOneCasePerVariable) {
  build("MODULE m(v)\nASSIGN next(v) := !v;\n"
        "MODULE main\nVAR b : boolean; c : boolean; p1 : process m(b); p2 : process m(b);\n"
        "ASSIGN next(c) := !c;\n");
  const std::string text = simplify_expr({});
  EXPECT_NE(text.find("next(b) := case\n_process_selector_ = p1 : !b;\n"
                      "_process_selector_ = p2 : !b;\nTRUE : b;\nesac;"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("_process_selector_ = main : !c;"), std::string::npos) << text;
}

TEST_F(ModelSimplifierExprTest, PslSpecsAreDroppedWithTwoWarnings) {
  build("MODULE main\nVAR x : 0..7;\nPSLSPEC always (x < 8);\n");
  const std::string text = simplify_expr({});
  EXPECT_EQ(text.find("PSLSPEC"), std::string::npos) << text;
  // Both warnings are matched as one string, so they must follow each other directly and in this
  // order.
  EXPECT_NE(printed().find("WARNING: PSLSPECs are not supported by the ModelSimplifier\n"
                           "WARNING: PSLSPECs will not be available in the simplified model\n"),
            std::string::npos);
}

// Property a reads the input i and gets a monitor variable when rewriting is on; b reads only
// state and keeps its expression. The model declares a first, but b is written first.
TEST_F(ModelSimplifierExprTest, RewritingMonitorsInvariantsOverInputsAndListsComeReversed) {
  build("MODULE main\nVAR x : 0..7;\nIVAR i : boolean;\nASSIGN next(x) := x;\n"
        "INVARSPEC NAME a := i -> x < 8\nINVARSPEC NAME b := x < 8\n");
  std::string text = simplify_expr({true, true, true});
  EXPECT_NE(text.find("invar_monitor_var"), std::string::npos) << text;
  EXPECT_NE(text.find("NAME b := x < 8;"), std::string::npos) << text;
  EXPECT_LT(text.find("NAME b"), text.find("NAME a")) << text;
  // There is no reset in between: this call starts from the same read model with rewriting off,
  // and must show no trace of the monitor made by the first call.
  text = simplify_expr({});
  EXPECT_EQ(text.find("invar_monitor_var"), std::string::npos) << text;
}

} // namespace
