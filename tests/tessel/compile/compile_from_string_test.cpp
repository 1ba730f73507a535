// Expressions read from text in a parse mode and accepted by the type
// checker: what comes back, and what each refusal prints.
#include "model_fixture.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"

namespace {

class CompileFromStringTest : public ModelTest {
protected:
  void SetUp() override {
    unset_batch(opts); // syntax errors come back to the caller, as at the prompt
    ASSERT_TRUE(read_model("MODULE main\n"
                           "VAR x : 0..7; y : 0..7; b : boolean;\n"
                           "ASSIGN next(x) := y;\n"));
  }
  // The expression under the CONTEXT node the parser puts around it.
  static node_ptr body(node_ptr parsed) {
    EXPECT_EQ(CONTEXT, node_get_type(parsed));
    return cdr(parsed);
  }
};

TEST_F(CompileFromStringTest, NullTextIsTrueForEveryKind) {
  EXPECT_EQ(T(), Compile_compile_simpwff_from_string(env, st, nullptr));
  EXPECT_EQ(T(), Compile_compile_nextwff_from_string(env, st, nullptr));
  for (Prop_Type type : {Prop_Ctl, Prop_Ltl, Prop_Psl, Prop_Invar, Prop_Compute, Prop_NoType})
    EXPECT_EQ(T(), Compile_compile_spec_from_string(env, st, nullptr, type)) << type;
  EXPECT_EQ("", errors_text());
}

TEST_F(CompileFromStringTest, SimpleAndNextExpressions) {
  node_ptr e = Compile_compile_simpwff_from_string(env, st, "x + 1 = y");
  ASSERT_NE(Nil, e);
  EXPECT_EQ(EQUAL, node_get_type(body(e)));
  EXPECT_EQ("", errors_text());

  EXPECT_EQ(Nil, Compile_compile_simpwff_from_string(env, st, "next(x) = y"));
  EXPECT_NE(std::string::npos,
            errors_text().find("Parsing error: formula must be \"simple expression\".\n"));
  e = Compile_compile_nextwff_from_string(env, st, "next(x) = y");
  ASSERT_NE(Nil, e);
  EXPECT_EQ(EQUAL, node_get_type(body(e)));
  EXPECT_EQ(NEXT, node_get_type(car(body(e))));
}

TEST_F(CompileFromStringTest, SpecificationsComeWithoutTheirParseModeNode) {
  node_ptr g = Compile_compile_spec_from_string(env, st, "G (x > 0)", Prop_Ltl);
  ASSERT_NE(Nil, g);
  EXPECT_EQ(OP_GLOBAL, node_get_type(body(g)));
  node_ptr ag = Compile_compile_spec_from_string(env, st, "AG (x > 0)", Prop_Ctl);
  ASSERT_NE(Nil, ag);
  EXPECT_EQ(AG, node_get_type(body(ag)));
  EXPECT_NE(Nil, Compile_compile_spec_from_string(env, st, "next(x) = y", Prop_Invar));
  EXPECT_NE(Nil, Compile_compile_spec_from_string(env, st, "always (x > 0)", Prop_Psl));
  EXPECT_EQ("", errors_text());

  EXPECT_EQ(Nil, Compile_compile_spec_from_string(env, st, "x >", Prop_Ltl));
  EXPECT_NE(std::string::npos,
            errors_text().find("Parsing error: expected a \"LTL\" expression.\n"));
  EXPECT_EQ(Nil, Compile_compile_spec_from_string(env, st, "x = 1", Prop_NoType));
  EXPECT_EQ("Parsing error: expected a \"NoType\" expression.\n", errors_text());
}

TEST_F(CompileFromStringTest, IllTypedTextIsAViolation) {
  EXPECT_EQ(Nil, Compile_compile_simpwff_from_string(env, st, "b + x = 1"));
  const std::string err = errors_text();
  EXPECT_NE(std::string::npos, err.find("TYPE ERROR")) << err;
  EXPECT_EQ(err.size() - 22, err.rfind("Type System Violation\n")) << err;
  EXPECT_EQ(Nil, Compile_compile_spec_from_string(env, st, "G (b + x)", Prop_Ltl));
  EXPECT_NE(std::string::npos, errors_text().find("Type System Violation\n"));
}

// The diagnosed form hands the type checker's messages back as data and
// prints nothing; the plain form, after it, still prints its own.
TEST_F(CompileFromStringTest, DiagnosedTextGivesTheViolationsAsData) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"b + x = 1", "illegal operand types of \"+\""},
      {"z = 1", "undefined identifier 'z'"},
      {"x = 1 & (b + 1)", "illegal operand types of \"+\""},
  };
  for (const auto& c : cases) {
    Compile_Diagnostics reasons;
    EXPECT_EQ(Nil, Compile_compile_simpwff_diagnosed(env, st, c.text, &reasons)) << c.text;
    ASSERT_FALSE(reasons.empty()) << c.text;
    EXPECT_EQ(0u, reasons[0].find(c.reason)) << c.text << ": " << reasons[0];
    EXPECT_EQ("", errors_text()) << c.text;
    EXPECT_EQ(Nil, Compile_compile_simpwff_from_string(env, st, c.text)) << c.text;
    const std::string printed = errors_text();
    EXPECT_NE(std::string::npos, printed.find(c.reason)) << c.text << ": " << printed;
  }
}

// A violation the checker raises itself (a word width out of range, here)
// is data while violations are collected, as every walker's is: nothing
// on the error stream; it is printed with its header when they are not.
TEST_F(CompileFromStringTest, ViolationsTheCheckerRaisesItselfAreCollectedToo) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  SymbType_ptr width0 = SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD,
                                        NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(0), Nil));
  std::vector<TypeChecker_Violation> violations;
  TypeChecker_collect_violations(tc, &violations);
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, width0, name("w")));
  TypeChecker_collect_violations(tc, nullptr);
  EXPECT_EQ("", errors_text());
  ASSERT_EQ(1u, violations.size());
  EXPECT_TRUE(violations[0].is_error);
  EXPECT_EQ(0u, violations[0].message.find("in the declaration of 'w' the Word width is not a "
                                           "positive number"))
      << violations[0].message;
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, width0, name("w")));
  const std::string printed = errors_text();
  EXPECT_NE(std::string::npos, printed.find("TYPE ERROR")) << printed;
  EXPECT_NE(std::string::npos, printed.find(violations[0].message)) << printed;
  SymbType_destroy(width0);
}

} // namespace
