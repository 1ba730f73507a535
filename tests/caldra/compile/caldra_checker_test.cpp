// The extended type checker: the typing rules of floor, the sampling
// operators and function applications, their reports under the option
// combinations, and the type-in-expression search.
#include "caldra_env_fixture.h"

#include "caldra/core/time/walker/TimedChecker.h"

#include "caldra/core/compile/CaldraChecker.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"

namespace {

// Types small expressions over one model and checks both the resulting type and the text the
// checker reports. SetUp loads the model and empties the captured output, so a later report holds
// only what one typing request wrote. Most tests go through type_of, which parses, flattens and
// types a text; two ask the checker directly about a node, to see its memo and the
// type-in-expression search. The nesting test at the end uses the plain environment fixture, since
// it reads models of its own.
const char kModel[] = "MODULE main\n"
                      "VAR x : real; i : integer; b : boolean; c : boolean;\n"
                      "FUN f : real -> real; g : real * integer -> boolean;\n"
                      "FROZENVAR k : integer;\n"
                      "DEFINE d := i + 1;\n";

class CaldraCheckerTest : public CaldraEnvTest {
protected:
  void SetUp() override {
    CaldraEnvTest::SetUp();
    load(kModel);
    // Reading the captured output also empties it, so messages from loading do not end up in the
    // first report a test looks at.
    printed();
  }
  // The type of the parsed, flattened expression; the report in `report`.
  void set(const char* option, bool value) {
    // The value stays in the environment's options until it is set again, so a test that depends
    // on an option has to set it before typing.
    OptsHandler_set_bool_option_value(OptsHandler_get_instance(env), option, value);
  }
};

TEST_F(CaldraCheckerTest, TheExtendedWalkersReplaceTheCoreOnes) {
  // The time package, started last, put its own checkers (derived from the
  // extended ones) in their place.
  auto* expr_checker = dynamic_cast<CaldraCheckerExpr*>(
      MasterNodeWalker_get_walker(MASTER_NODE_WALKER(tc()), TIMED_CHECKER_EXPR_NAME));
  // dynamic_cast of a null pointer gives null, so this fails both when no walker has that name and
  // when the one found is not derived from the extended checker.
  EXPECT_NE(expr_checker, nullptr);
  EXPECT_NE(dynamic_cast<CaldraCheckerStatement*>(MasterNodeWalker_get_walker(
                MASTER_NODE_WALKER(tc()), TIMED_CHECKER_STATEMENT_NAME)),
            nullptr);
  // The core checker must be gone, not just outranked: a lookup by its name has to find nothing.
  EXPECT_EQ(MasterNodeWalker_get_walker(MASTER_NODE_WALKER(tc()), "Core SMV Type Checker"),
            nullptr);
  // The type-in-expression search has a master walker of its own inside the type checker, so its
  // replacement has to be checked separately.
  MasterNodeWalker_ptr in_expr = type_checker_get_type_in_expr_walkers(tc());
  EXPECT_NE(dynamic_cast<CaldraTypeInExpr*>(
                MasterNodeWalker_get_walker(in_expr, TIMED_TYPE_IN_EXPR_NAME)),
            nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(in_expr, "Type In Expr Core"), nullptr);
  // A table of its own carries them from the start.
  SymbTable_ptr own = CaldraSymbTable_create(env);
  // This table is asked for the extended checker's own name, while the environment's table above
  // is asked for the timed one.
  EXPECT_NE(MasterNodeWalker_get_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(own)),
                                        CALDRA_CHECKER_EXPR_NAME),
            nullptr);
  // The test created this table and has to destroy it while the environment is still alive.
  CaldraSymbTable_destroy(own);
}

TEST_F(CaldraCheckerTest, WellTypedExtendedExpressions) {
  EXPECT_TRUE(SymbType_is_integer(type_of("floor(x)")));
  EXPECT_TRUE(SymbType_is_integer(type_of("floor(x) + i")));
  EXPECT_TRUE(SymbType_is_real(type_of("f(x)")));
  EXPECT_TRUE(SymbType_is_real(type_of("f(i)"))) << "an integer converts to a real parameter";
  EXPECT_TRUE(SymbType_is_boolean(type_of("g(x, i)")));
  // A sampling has the type of its left operand, here real and on the next line integer; the right
  // operand is the boolean condition.
  EXPECT_TRUE(SymbType_is_real(type_of("x @F~ c")));
  EXPECT_TRUE(SymbType_is_integer(type_of("i @O~ (b & c)")));
  EXPECT_TRUE(SymbType_is_real(type_of("1.5")));
  EXPECT_TRUE(SymbType_is_boolean(type_of("G (f(x) > 0.5 & (b @F~ c))")));
}

TEST_F(CaldraCheckerTest, FunctionCallsOfWrongArityOrTypeAreReported) {
  std::string report;
  // f is declared with one parameter and g with two, so one argument too many and one too few are
  // both covered.
  EXPECT_TRUE(is_error(type_of("f(x, x)", &report)));
  EXPECT_NE(report.find("Wrong number of parameters for function call 'f(x, x)'"),
            std::string::npos)
      << report;
  EXPECT_TRUE(is_error(type_of("g(x)", &report)));
  EXPECT_NE(report.find("Wrong number of parameters for function call 'g(x)'"), std::string::npos)
      << report;
  // The number of arguments is right here, so the check goes on to the types and rejects a boolean
  // where f takes a real.
  EXPECT_TRUE(is_error(type_of("f(b)", &report)));
  EXPECT_NE(report.find("Wrong type of parameters for function call 'f(b)'"), std::string::npos)
      << report;
  // Memoised as the error type: asking again about the same node reports
  // nothing.
  node_ptr e = flat("f(b)");
  EXPECT_TRUE(is_error(TypeChecker_get_expression_type(tc(), e, Nil)));
  // Empties the output of the first request, so the empty text expected below speaks for the
  // second request alone.
  printed();
  EXPECT_TRUE(is_error(TypeChecker_get_expression_type(tc(), e, Nil)));
  EXPECT_EQ(printed(), "");
  // d is a DEFINE and b a variable. Both applications get through parsing and flattening, and it
  // is the type checker that rejects them.
  EXPECT_TRUE(is_error(type_of("d(x)", &report)));
  EXPECT_NE(report.find("illegal application of 'd': not a function"), std::string::npos) << report;
  EXPECT_TRUE(is_error(type_of("b(x)", &report)));
  EXPECT_NE(report.find("illegal application of 'b': not a function"), std::string::npos) << report;
}

TEST_F(CaldraCheckerTest, SamplingWithAnIntegerConditionIsReported) {
  std::string report;
  EXPECT_TRUE(is_error(type_of("x @F~ i", &report)));
  // The message lists the operand types from left to right: x is real, i is integer.
  EXPECT_NE(report.find("illegal operand types of \"@F~\" : real and integer"), std::string::npos)
      << report;
  EXPECT_NE(report.find("TYPE ERROR"), std::string::npos) << report;
}

// FLOOR of a boolean under the four combinations of the two options.
TEST_F(CaldraCheckerTest, FloorOfABooleanUnderTheOptions) {
  // Backward compatibility decides whether floor of a boolean is accepted; the warning option
  // matters only once it is. With {true, true} the expression is typed and a warning printed, with
  // {true, false} it is typed silently, and without compatibility it is an error either way.
  struct Case {
    bool back_comp, warnings;
    bool error;
    const char* report; // a text the report holds, or "" for none
  } cases[] = {
      {false, false, true, "TYPE ERROR"},
      {false, true, true, "TYPE ERROR"},
      {true, true, false, "TYPE WARNING"},
      {true, false, false, ""},
  };
  // Each round gets an expression of its own. Types are memoised by node, so a repeated expression
  // could be answered from an earlier round without any report.
  const char* texts[] = {"floor(b)", "floor(c)", "floor(b & c)", "floor(b | c)"};
  for (int n = 0; n < 4; ++n) {
    const Case& k = cases[n];
    set("backward_compatibility", k.back_comp);
    set("type_checking_warning_on", k.warnings);
    std::string report;
    SymbType_ptr t = type_of(texts[n], &report);
    EXPECT_EQ(is_error(t), k.error) << n;
    if (!k.error) {
      // An accepted floor of a boolean keeps the boolean type instead of becoming an integer.
      EXPECT_TRUE(SymbType_is_boolean(t)) << n;
    }
    if (*k.report == '\0') {
      EXPECT_EQ(report, "") << n;
    } else {
      EXPECT_NE(report.find(k.report), std::string::npos) << n << ": " << report;
    }
    if (k.error) {
      EXPECT_NE(report.find("floor"), std::string::npos) << report;
    }
  }
}

TEST_F(CaldraCheckerTest, TypeInExpressionFindsSubexpressionsOfExtendedKinds) {
  SymbType_ptr integer = SymbTablePkg_integer_type(env);
  SymbType_ptr real = SymbTablePkg_real_type(env);
  // Holds several candidates for each search. Both floor(x) and i are integers, and the floor on
  // the left is found; the sampling, the f(x) inside it and 1.0 are all real, and the outer
  // sampling is found.
  node_ptr e = flat("(f(x) @F~ c) > 1.0 & floor(x) = i");
  node_ptr found = TypeChecker_find_type_in_expr(tc(), e, Nil, integer);
  ASSERT_NE(found, Nil);
  EXPECT_EQ(node_get_type(found), FLOOR);
  found = TypeChecker_find_type_in_expr(tc(), e, Nil, real);
  ASSERT_NE(found, Nil);
  EXPECT_EQ(node_get_type(found), AT_NEXT);
  // Each part of this expression is boolean, so the search for an integer ends with Nil.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc(), flat("b @F~ c"), Nil, integer), Nil);
}

// Nesting deeper than the extended walkers follow is a located error of the
// model, and the walkers work on afterwards.
TEST_F(CaldraEnvTest, DeeplyNestedSamplingIsALocatedError) {
  // Each round puts the previous text into the right operand, so the result is 60000 samplings
  // nested to the right around a single c.
  std::string e = "c";
  for (int n = 0; n < 60000; ++n)
    e = "(b @F~ " + e + ")";
  EXPECT_NE(run("MODULE main\nVAR b : boolean; c : boolean;\nLTLSPEC G " + e + "\n"), 0);
  // The LTLSPEC is on the third line of the model text, which is the line the message has to name.
  EXPECT_NE(printed().find("line 3: expression nested too deeply"), std::string::npos);
  // Clears what the failed read left behind, so that the same environment can read another model.
  ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
  ASSERT_EQ(run("MODULE main\nVAR b : boolean; c : boolean;\nLTLSPEC G (b @F~ (b @O~ c))\n"), 0)
      << printed();
}

} // namespace
