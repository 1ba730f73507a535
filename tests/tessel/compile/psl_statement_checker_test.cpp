// Statement and PSL type checking: the texts of statement and PSL type
// errors, the classification of code 4 by the options, the bounds of the
// extended next operators, replicated properties typed per value in a
// temporary layer, and the contexts statements and PSL nodes are typed in.
#include "type_checker_fixture.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/compile/type_checking/checkers/CheckerCore.h"
#include "tessel/core/compile/type_checking/checkers/CheckerPsl.h"
#include "tessel/core/compile/type_checking/checkers/CheckerStatement.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/parser_lineno.h"

#include <functional>
#include <string>

namespace {

// Drives the type checker over hand-built statement and PSL nodes and compares the type, the
// verdict and the exact error text that come back. The helpers below build the COLON and SETIN
// shapes in which PSL operators carry their operands, while errors_of, type_of and the sink read
// the outcome. Typing results are memoised per node and context, so a test that wants one node
// judged again under other options must empty the memo in between. The death tests at the end
// check exit statuses instead of messages.
class PslStatementCheckerTest : public TypeCheckerEnvTest {
protected:
  // Declares inst.x as boolean and leaves a bare x undeclared. An atom("x") therefore gets a type
  // only when it is resolved in the context inst, which is what the context tests rely on.
  PslStatementCheckerTest() {
    declare(NodeMgr_find_node(nodemgr, DOT, id("inst"), atom("x")),
            SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  }

  // The bounds are passed on unchecked, so a test can also build a range that an operator has to
  // reject, such as 0..3 for next_event_a!.
  node_ptr range(int low, int high) { return op(PSL_RANGE, num(low), num(high)); }
  // An extended next operator: op(expression, COLON(bound, condition)).
  node_ptr next_op(int type, node_ptr expr, node_ptr bound, node_ptr cond = Nil) {
    // Without a bound and a condition the right child is Nil itself, not a COLON of two Nils. A
    // bound of 0 is still a NUMBER node and not Nil, so next_op(PSL_NEXT, c, num(0)) does get its
    // COLON.
    return op(type, expr, bound == Nil && cond == Nil ? Nil : op(COLON, bound, cond));
  }
  // forall name in values : property.
  node_ptr forall(const char* name, node_ptr values, node_ptr property) {
    // A Nil value list is allowed and gives a replicator without values.
    return op(PSL_REPL_PROP, op(PSL_FORALL, atom(name), op(SETIN, Nil, values)), property);
  }
};

TEST_F(PslStatementCheckerTest, StatementsRequireBooleanOperands) {
  struct Case {
    int statement;
    node_ptr operand;
    std::string message; // after the header; empty when well typed
  };
  const Case cases[] = {
      {INIT, id("b"), ""},
      {INIT, id("i"), "illegal type of INIT expression : integer\n"},
      {TRANS, id("w"), "illegal type of TRANS expression : unsigned word[8]\n"},
      {INVARSPEC, id("e"), "illegal type of INVARSPEC expression : symbolic-enum\n"},
      {PSLSPEC, id("i"), "illegal type of PSLSPEC expression : integer\n"},
      {COMPUTE, id("i"), "illegal type of COMPUTE expression : integer\n"},
      {PROCESS, id("i"), "illegal type of 'running' expression : integer\n"},
      {ASSIGN, id("w"), ""},
      {SPEC, op(AND, id("b"), id("c")), ""},
  };
  for (const Case& c : cases) {
    node_ptr stmt = op(c.statement, c.operand);
    // The sink keeps what earlier rows wrote, and the comparison below is exact, so it has to be
    // emptied for each row.
    sink.text.clear();
    bool ok = TypeChecker_is_specification_wellformed(tc, stmt);
    // The expected verdict is derived from the message: a row without a message must be accepted,
    // and a row with one must be rejected.
    EXPECT_EQ(ok, c.message.empty()) << c.message;
    EXPECT_EQ(sink.text, c.message.empty() ? "" : kHeader + c.message);
  }
  // ASSIGN and DEFINE take the type of their body.
  SymbLayer_declare_define(layer, id("d"), Nil, op(PLUS, id("i"), num(1)));
  EXPECT_EQ(type_of(op(ASSIGN, id("w"))), "unsigned word[8]");
  EXPECT_EQ(type_of(op(DEFINE, id("d"))), "integer");
  // The layer holds the define d by now, so this also types its body i + 1 through the check of a
  // whole layer.
  EXPECT_TRUE(TypeChecker_check_layer(tc, layer));

  // Code 4 by the options: a warning, then silently accepted.
  set_backward_comp(opts);
  // The same node is checked under both option settings, which is why the memo matters between the
  // two checks.
  node_ptr init_i = op(INIT, id("i"));
  sink.text.clear();
  EXPECT_TRUE(TypeChecker_is_specification_wellformed(tc, init_i));
  EXPECT_EQ(sink.text, kWarning + "potentially incorrect type of INIT expression : integer\n");
  // The result of this call is of no interest. If the memo kept the first verdict on init_i, the
  // silence expected below could come from the memo and not from the changed option.
  TypeChecker_is_expression_wellformed(tc, op(SELF, Nil), Nil); // empties the memo
  // Backward compatibility stays on; only the warning is switched off, so the operand is still
  // accepted.
  unset_type_checking_warning_on(opts);
  sink.text.clear();
  EXPECT_TRUE(TypeChecker_is_specification_wellformed(tc, init_i));
  EXPECT_EQ(sink.text, "");
  // Code 3 stays an error.
  EXPECT_FALSE(TypeChecker_is_specification_wellformed(tc, op(INIT, id("w"))));
}

TEST_F(PslStatementCheckerTest, AttimeIsTypedOnceWithAConstantTime) {
  bool ok = true;
  EXPECT_EQ(errors_of(op(ATTIME, id("b"), num(3)), &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(type_of(op(ATTIME, id("i"), num(3))), "integer");

  // The inner ATTIME sits below an AND, so the check has to notice nesting at any depth and not
  // just in a direct child.
  node_ptr nested = op(ATTIME, op(AND, id("b"), op(ATTIME, id("c"), num(1))), num(2));
  EXPECT_EQ(errors_of(nested, &ok), kHeader + "Nested ATTIME are not allowed\n");
  EXPECT_FALSE(ok);
  // The time i has an integer type but is a variable, so having the right type is not enough.
  EXPECT_EQ(errors_of(op(ATTIME, id("b"), id("i")), &ok),
            kHeader + "ATTIME requires time is a constant integer number\n");
  EXPECT_FALSE(ok);
  // The flag was cleared: a following ATTIME is fine.
  EXPECT_EQ(errors_of(op(ATTIME, id("c"), num(4)), &ok), "");
  EXPECT_TRUE(ok);
}

TEST_F(PslStatementCheckerTest, OnlyAttimeAndComputeUseTheContext) {
  node_ptr inst = id("inst");
  // The context turns x into inst.x, the boolean declared by the fixture. Without it x would be
  // undefined.
  EXPECT_EQ(type_of(op(ATTIME, atom("x"), num(0)), inst), "boolean");
  EXPECT_EQ(type_of(op(COMPUTE, atom("x")), inst), "boolean");
  // INIT types its operand without context: x is unknown in the main scope.
  sink.text.clear();
  // Passing inst must make no difference here. Had INIT handed the context on, the result would be
  // boolean as in the two checks above.
  EXPECT_EQ(type_of(op(INIT, atom("x")), inst), "error-type");
  EXPECT_NE(sink.text.find("undefined identifier 'x'"), std::string::npos) << sink.text;
}

TEST_F(PslStatementCheckerTest, PslTypeErrorsNameTheirOperator) {
  struct Case {
    const char* what;
    // A function and not a node, so each expression is built only when the loop reaches its row.
    std::function<node_ptr()> expr;
    std::string message; // after the header
  };
  // Several rows sit right at a limit. The word w has 8 bits, so its highest index is 7 and the
  // select 8:0 misses by one. The next_event forms reject a bound of 0, alone or as the low end of
  // 0..3, whereas the well-typed rows further down use 1..1 and 2.
  const Case cases[] = {
      {"always over an integer", [&] { return op(PSL_ALWAYS, id("i")); },
       "illegal operand types of \"always\" : integer\n"},
      {"never over a word", [&] { return op(PSL_NEVER, id("w")); },
       "illegal operand types of \"never\" : unsigned word[8]\n"},
      {"braced SERE of an integer", [&] { return op(PSL_SERE, id("i")); },
       "illegal sere type of {i} : integer\n"},
      {"concatenation with a word", [&] { return op(PSL_SERE_CONCAT, id("b"), id("w")); },
       "illegal operand types of sere concatenation: boolean ; unsigned word[8]\n"},
      {"fusion with a word", [&] { return op(PSL_SERE_FUSION, id("w"), id("b")); },
       "illegal operand types of sere fusion: unsigned word[8] : boolean\n"},
      {"repetition counted by a word",
       [&] { return op(PSL_SERE_REPEATED, op(PSL_REPEAT_STAR, op(PSL_SERE, id("b"))), id("w")); },
       "illegal operand types of sere repeated: boolean[* unsigned word[8] ]\n"},
      {"suffix implication into a word",
       [&] { return op(PSL_SUFFIX_IMPL_OVERLAP, op(COLON, id("b"), id("w"))); },
       "illegal operand types of suffix implication: boolean |-> unsigned word[8]\n"},
      {"within over an integer",
       [&] { return op(PSL_WITHIN, op(COLON, id("b"), id("i")), id("c")); },
       "illegal operand types of \"within\" : (boolean, integer) boolean\n"},
      {"until with a word", [&] { return op(PSL_UNTIL, id("b"), id("w")); },
       "illegal operand types of \"until\" : boolean and unsigned word[8]\n"},
      {"if-then-else without a common type",
       [&] { return op(PSL_ITE, op(COLON, id("b"), id("i")), id("w")); },
       "illegal operand types of \"ITE\" : boolean ? integer : unsigned word[8]\n"},
      {"next_event_a! with a range starting at 0",
       [&] { return next_op(PSL_NEXT_EVENT_A_STRONG, id("c"), range(0, 3), id("b")); },
       "illegal operand types of \"next_event_a!\" :  (boolean) [integer-set] (boolean)\n"},
      {"next_event at 0", [&] { return next_op(PSL_NEXT_EVENT, id("c"), num(0)); },
       "illegal operand types of \"next_event\" :  [integer] (boolean)\n"},
      {"select beyond the width",
       [&] { return op(PSL_SELECT, id("w"), op(COLON, num(8), num(0))); },
       "out of Word's width index or first index smaller than the second one ('select' "
       "operator)\n"},
      {"replicated integer property",
       [&] {
         // The property is k itself, so it takes the type of the value k stands for, an integer,
         // where a boolean is needed.
         return forall("k", list({num(1), num(2)}), atom("k"));
       },
       "illegal operand type of forall property: integer\n"},
  };
  for (const Case& c : cases) {
    bool ok = true;
    // The whole text is compared, so an error reported twice would fail the row. For the
    // replicated property this means one message, although the list has two values.
    EXPECT_EQ(errors_of(c.expr(), &ok), kHeader + c.message) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
  // Here i is an integer variable, so the bound cannot be evaluated. The message quotes the
  // expression, so the expected text is built with sprint_node, and the returned string has to be
  // freed here.
  node_ptr select = op(PSL_SELECT, id("w"), op(COLON, id("i"), num(0)));
  char* text = sprint_node(wff, select);
  EXPECT_EQ(errors_of(select), kHeader + "Expected constant expression in '" + text + "'\n");
  FREE(text);
}

TEST_F(PslStatementCheckerTest, BackwardCompatibleOperandsFollowTheOptions) {
  node_ptr always_i = op(PSL_ALWAYS, id("i"));
  // A single bound of 0 is tolerated under these options, while the range 0..3 at the end of this
  // test stays an error.
  node_ptr next_event_0 = next_op(PSL_NEXT_EVENT, id("c"), num(0));
  set_backward_comp(opts);
  // Both options are set before either node is typed for the first time, so no earlier verdict can
  // be in the memo and it need not be emptied.
  unset_type_checking_warning_on(opts);
  bool ok = false;
  EXPECT_EQ(errors_of(always_i, &ok), "");
  EXPECT_TRUE(ok);
  // A tolerated operand must still give the operator its normal result type, not the error type.
  EXPECT_EQ(type_of(always_i), "boolean");
  EXPECT_EQ(errors_of(next_event_0, &ok), "");
  EXPECT_TRUE(ok);
  // Code 3 is an error whatever the options say.
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(
      tc, next_op(PSL_NEXT_EVENT_A_STRONG, id("c"), range(0, 3), id("b")), Nil));
}

TEST_F(PslStatementCheckerTest, WellTypedPslExpressions) {
  struct Case {
    std::function<node_ptr()> expr;
    const char* type;
  };
  // Worked values: the select 7:4 on w keeps 7 - 4 + 1 = 4 bits, hence unsigned word[4]. The range
  // 0..3 is fine for next_a!, although next_event_a! rejects it. The if-then-else with branches i
  // and 1 takes their common type, integer.
  const Case cases[] = {
      {[&] { return next_op(PSL_NEXT_A_STRONG, id("c"), range(0, 3)); }, "boolean"},
      {[&] { return next_op(PSL_NEXT_EVENT_E, id("c"), range(1, 1), id("b")); }, "boolean"},
      {[&] { return next_op(PSL_NEXT, id("c"), num(0)); }, "boolean"},
      {[&] { return next_op(PSL_X, id("c"), Nil); }, "boolean"},
      {[&] { return next_op(PSL_NEXT_EVENT_STRONG, id("c"), num(2), id("b")); }, "boolean"},
      // The repeated SERE's own type is not constrained.
      {[&] { return op(PSL_SERE_REPEATED, op(PSL_REPEAT_STAR, op(PSL_SERE, id("i"))), num(3)); },
       "boolean"},
      {[&] { return op(PSL_SERE_REPEATED, op(PSL_REPEAT_PLUS, Nil), Nil); }, "boolean"},
      {[&] { return op(PSL_SERE_COMPOUND, op(PSL_AMP_AMP, id("b"), op(PSL_SERE, id("c")))); },
       "boolean"},
      {[&] {
         // Both operands sit under the COLON in the left child. The NOT beside them has no operand
         // of its own, and the row still expects no error.
         return op(PSL_SUFFIX_IMPL_NEXT,
                   op(COLON, op(PSL_SERE_CONCAT, id("b"), id("c")), op(PSL_ALWAYS, id("b"))),
                   op(NOT, Nil));
       },
       "boolean"},
      {[&] {
         return op(PSL_BRACED, list({id("b"), id("c")}));
       },
       "boolean"},
      {[&] { return op(PSL_ITE, op(COLON, id("b"), id("i")), num(1)); }, "integer"},
      {[&] { return op(PSL_SELECT, id("w"), op(COLON, num(7), num(4))); }, "unsigned word[4]"},
      {[&] { return range(1, 4); }, "integer-set"},
      {[&] { return op(PSL_TILDE, id("b")); }, "boolean"},
      {[&] { return op(PSLSPEC, op(PSL_ALWAYS, op(PSL_EVENTUALLY_STRONG, id("b")))); }, "boolean"},
  };
  for (const Case& c : cases) {
    node_ptr e = c.expr();
    EXPECT_EQ(errors_of(e), "") << c.type;
    EXPECT_EQ(type_of(e), c.type);
  }
}

TEST_F(PslStatementCheckerTest, PslNodesInAContextAreMemoisedUnderTheFrameworkContext) {
  node_ptr inst = id("inst");
  node_ptr always_x = op(PSL_ALWAYS, atom("x"));
  EXPECT_EQ(type_of(always_x, inst), "boolean");
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, always_x, inst));
  // A memo entry belongs to a node together with its context. The boolean found under inst must
  // not answer for the main scope, where x is undeclared.
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, always_x, Nil));
}

TEST_F(PslStatementCheckerTest, ReplicatedPropertiesAreTypedPerValue) {
  // Taken before any property is typed and compared at the end, so a temporary layer left behind
  // by any of the checks, failing ones included, would show up.
  const int layers = NodeList_get_length(SymbTable_get_layers(st));
  // Each value is checked: red makes k = red boolean, 1 makes it ill typed.
  node_ptr eq = op(PSL_ALWAYS, op(EQUAL, atom("k"), atom("red")));
  EXPECT_EQ(type_of(forall("k", list({atom("red"), atom("green")}), eq)), "boolean");
  bool ok = true;
  // The first value passes, as red = red is boolean. The error comes from the second, where 1 =
  // red compares an integer with a symbolic enum, so stopping after one value would miss it.
  std::string text = errors_of(forall("k", list({atom("red"), num(1)}), eq), &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(text.find("illegal operand types of \"=\" : integer and symbolic-enum"),
            std::string::npos)
      << text;
  EXPECT_EQ(type_of(forall("k", op(BOOLEAN, Nil), op(AND, atom("k"), id("b")))), "boolean");

  // Duplicate values; a replicator that names a declared symbol.
  EXPECT_EQ(errors_of(forall("k", list({num(1), num(2), num(1)}), atom("b")), &ok),
            kHeader + "duplicate constants in the enum type of variable 'k'\n");
  // The property b is well typed and never mentions k, so the repeated 1 in the list is enough for
  // the failure.
  EXPECT_FALSE(ok);
  // The message names the line of the shared identifier node.
  EXPECT_EQ(errors_of(forall("b", list({num(1)}), id("c")), &ok),
            "\nTYPE ERROR file stdin: line " + std::to_string(node_get_lineno(atom("b"))) +
                " : identifier 'b' is ambiguous\n");
  // The property c does not use the replicator either; the clash between its name and the declared
  // b is what fails.
  EXPECT_FALSE(ok);

  // Nested replicators leave memoizing on and the layers as they were.
  node_ptr inner = forall("j", list({num(3)}), op(AND, op(LT, atom("j"), atom("k")), id("b")));
  // With k = 1 and j = 3 the comparison 3 < 1 is false, but only its type counts, and that is
  // boolean for each pair of values.
  EXPECT_EQ(type_of(forall("k", list({num(1), num(2)}), inner)), "boolean");
  EXPECT_TRUE(type_checker_is_memoizing_enabled(tc));
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), layers);
}

TEST_F(PslStatementCheckerTest, NoTypeOfAReplicatorValueOutlivesTheProperty) {
  // k is a define only while the property is typed: afterwards it is
  // undefined again, whatever value it had last. An inner replicator (here
  // one without values) must not switch memoizing on for the outer one.
  node_ptr none = forall("j", Nil, id("b"));
  // This comparison is boolean whatever k stands for, and the one node is shared by both
  // properties and by the checks after them, so a type remembered for it would be found again.
  node_ptr kk = op(EQUAL, atom("k"), atom("k"));
  // The first property has values of two types, 1 and then red, and the inner replicator next to
  // kk. The second has a single value and no nesting, so a leak in either form is caught.
  for (node_ptr prop : {forall("k", list({num(1), atom("red")}), op(AND, none, kk)),
                        forall("k", list({atom("green")}), kk)}) {
    EXPECT_EQ(type_of(prop), "boolean");
    EXPECT_TRUE(type_checker_is_memoizing_enabled(tc));
    EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, kk, Nil));
    bool ok = true;
    // The NOT is a new parent around the same kk. A boolean remembered for kk would let it pass
    // and hide that k is undefined again.
    EXPECT_EQ(errors_of(op(NOT, kk), &ok).find("undefined identifier 'k'") != std::string::npos,
              true);
    EXPECT_FALSE(ok);
  }
}

using PslStatementCheckerDeathTest = PslStatementCheckerTest;

TEST_F(PslStatementCheckerDeathTest, UnsupportedNodesStop) {
  // Statements without typing rules are unreachable-code stops (status 4);
  // PSL nodes that never stand alone are internal errors (status 1).
  EXPECT_EXIT(type_checker_check_expression(tc, op(GOTO, id("b")), Nil),
              ::testing::ExitedWithCode(4), "");
  EXPECT_EXIT(type_checker_check_expression(tc, op(URGENT, id("b")), Nil),
              ::testing::ExitedWithCode(4), "");
  // A replicator is typed only as part of a PSL_REPL_PROP, the shape forall() builds, so here it
  // is handed to the checker alone.
  EXPECT_EXIT(type_checker_check_expression(tc, op(PSL_FORALL, atom("k")), Nil),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(type_checker_check_expression(tc, op(PSL_REPEAT_STAR, id("b")), Nil),
              ::testing::ExitedWithCode(1), "");
}

TEST_F(PslStatementCheckerDeathTest, EveryCheckerStopsOnAnInvalidViolation) {
  // An invalid violation code is our own bug: the shared start of the
  // violation handlers stops with the unreachable-code status (4).
  CheckerBase_ptr checkers[] = {CHECKER_BASE(CheckerCore_create(env)),
                                CHECKER_BASE(CheckerPsl_create(env)),
                                CHECKER_BASE(CheckerStatement_create(env))};
  for (CheckerBase_ptr checker : checkers) {
    for (int code : {0, 18}) {
      // The handler is called directly, with no expression being typed. EXPECT_EXIT runs the call
      // in a child process, so the exit leaves this checker and the loop intact.
      EXPECT_EXIT(checker->viol_handler(static_cast<TypeSystemViolation>(code), id("b")),
                  ::testing::ExitedWithCode(4), "")
          << code;
    }
    // These checkers were created by the test and are not handed to tc, so the test has to destroy
    // them.
    Object_destroy(checker, nullptr);
  }
}

} // namespace
