// Type checker and the typing rules of core expressions: the texts of type
// errors and warnings, the types of well-typed expressions, declared types,
// the memo and its invalidation, the search of clock-typed sub-expressions,
// and long operator chains.
#include "type_checker_fixture.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/WordNumber.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs expressions and declarations through the type checker and compares the exact text on the
// error stream, the verdict and the resulting type. The base fixture supplies the checker tc, the
// layer with its basic variables and the captured stream sink; this class adds variables for word,
// word-array and clock rules. Most tests build a node with op and id, pass it to errors_of, which
// clears sink first, and then ask type_of for the type. The checker remembers the types of
// accepted expressions, and a failed check empties that memo, so the order of checks within a test
// matters.
class TypeCheckerTest : public TypeCheckerEnvTest {
protected:
  // The base constructor has already created the layer, so declare can be used here. v has the
  // type of w, s differs from them only in signedness, and m maps 4-bit addresses to 8-bit
  // unsigned words.
  TypeCheckerTest() {
    declare("v", SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(8)));
    declare("s", SymbType_create(env, SYMB_TYPE_SIGNED_WORD, num(8)));
    // The word-array type comes from the package as a shared instance, so a copy is declared; the
    // other variables get freshly created types.
    declare("m", SymbType_copy(
                     SymbTablePkg_wordarray_type(env, 4, SymbTablePkg_unsigned_word_type(env, 8))));
    declare("k", SymbType_create(env, SYMB_TYPE_CLOCK, Nil));
  }
};

TEST_F(TypeCheckerTest, IntegerPlusBooleanByBackwardCompatibility) {
  node_ptr e = op(PLUS, id("i"), id("b"));
  bool ok = true;
  EXPECT_EQ(errors_of(e, &ok), kHeader + "illegal operand types of \"+\" : integer and boolean\n");
  EXPECT_FALSE(ok);
  // The failed check emptied the memo.
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, e, Nil));

  // With backward compatibility on, the same expression turns from an error into a warning: the
  // check succeeds and the sum is typed integer.
  set_backward_comp(opts);
  EXPECT_EQ(errors_of(e, &ok),
            kWarning + "potentially incorrect operand types of \"+\" : integer and boolean\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(type_of(e), "integer");

  // Accepted silently: memoised, so clear the memo through a failure first.
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, op(SELF, Nil), Nil));
  // With warnings off nothing may be printed. Without the failing SELF check just before, e could
  // be answered from the memo, and the silence would not show that the option works.
  unset_type_checking_warning_on(opts);
  EXPECT_EQ(errors_of(e, &ok), "");
  EXPECT_TRUE(ok);
}

TEST_F(TypeCheckerTest, EachCoreViolationPrintsItsMessage) {
  // The largest width is read from the library, so the expected range texts follow it.
  const std::string max = std::to_string(WordNumber_max_width());
  // expr builds its node when called, so a row's expression is made just before it is checked.
  // message leaves out kHeader, which the loop adds.
  struct Case {
    const char* what;
    std::function<node_ptr()> expr;
    std::string message; // after the header
  };
  // The first rows sit just outside the limits: w has 8 bits, so a shift by 9 is refused, while
  // the table of well-typed expressions accepts 8.
  const Case cases[] = {
      {"shift beyond the width", [&] { return op(LSHIFT, id("w"), num(9)); },
       "word shift is out of range [0..width] ('<<' operator)\n"},
      {"rotate beyond the width", [&] { return op(RROTATE, id("w"), num(12)); },
       "word rotate is out of range [0..width] ('>>>' operator)\n"},
      {"case of integer and boolean",
       [&] {
         // A case is a chain of CASE nodes, each with a COLON of condition and value on the left
         // and the rest on the right, ended by FAILURE. Here the branch values are 1 and FALSE, so
         // the clash is between integer and boolean, not in the conditions.
         return op(CASE, op(COLON, id("b"), num(1)),
                   op(CASE, op(COLON, op(TRUEEXP, Nil), op(FALSEEXP, Nil)), op(FAILURE, Nil)));
       },
       "illegal types of \"case\" list elements : integer and boolean\n"},
      {"if-then-else of integer and word",
       [&] { return op(IFTHENELSE, op(COLON, id("b"), id("i")), id("w")); },
       "illegal types of \"then\" and \"else\" expressions : integer and unsigned word[8]\n"},
      {"non-boolean case condition",
       [&] { return op(CASE, op(COLON, id("w"), num(1)), op(FAILURE, Nil)); },
       "illegal left operand type of \":\". It should be boolean, but is unsigned word[8]\n"},
      {"not of an integer", [&] { return op(NOT, id("i")); },
       "illegal operand type of \"!\" : integer\n"},
      {"and of boolean and word", [&] { return op(AND, id("b"), id("w")); },
       "illegal operand types of \"&\" : boolean and unsigned word[8]\n"},
      {"or of two words of different signedness", [&] { return op(OR, id("w"), id("s")); },
       "illegal operand types of \"|\" : unsigned word[8] and signed word[8]\n"},
      {"less than on booleans", [&] { return op(LT, id("b"), id("c")); },
       "illegal operand types of \"<\" : boolean and boolean\n"},
      {"mod of two different words", [&] { return op(MOD, id("w"), id("s")); },
       "illegal operand types of \"mod\" : unsigned word[8] and signed word[8]\n"},
      {"unary minus of a boolean", [&] { return op(UMINUS, id("b")); },
       "illegal operand types of \"unary -\" : boolean\n"},
      {"concatenation with an integer", [&] { return op(CONCATENATION, id("w"), id("i")); },
       "illegal operand types of \"::\" : unsigned word[8] and integer\n"},
      {"bool of a wide word", [&] { return op(CAST_BOOL, id("w")); },
       "illegal operand type of \"bool\" : unsigned word[8]\n"},
      {"signed of a signed word", [&] { return op(CAST_SIGNED, id("s")); },
       "illegal operand type of \"signed\" : signed word[8]\n"},
      {"toint of an enumeration", [&] { return op(CAST_TOINT, id("e")); },
       "illegal operand type of \"toint\" : symbolic-enum\n"},
      {"sizeof of an integer", [&] { return op(WSIZEOF, id("i")); },
       "illegal operand type of \"sizeof\" : integer\n"},
      {"count over an integer",
       [&] { return op(COUNT, op(CONS, id("b"), op(CONS, id("i"), Nil))); },
       "illegal non-boolean expressions for \"count\" operator\n"},
      {"READ with an index of another width", [&] { return op(WAREAD, id("m"), id("w")); },
       "in READ operator the width of address operand is not consistent with word-array "
       "operand\n"},
      {"READ of a non-array", [&] { return op(WAREAD, id("i"), id("w")); },
       "illegal operand types of \"READ\" : integer and unsigned word[8]\n"},
      {"WRITE with an index of another width",
       [&] { return op(WAWRITE, id("m"), op(WAWRITE, id("w"), id("v"))); },
       "in WRITE expression the width of address or value operands is not consistent with "
       "word-array operand\n"},
      {"WRITE into a non-array",
       [&] { return op(WAWRITE, id("i"), op(WAWRITE, id("w"), id("b"))); },
       "illegal operand types of \"WRITE\" : integer, unsigned word[8] and boolean\n"},
      {"bit selection of an integer",
       [&] { return op(BIT_SELECTION, id("i"), op(COLON, num(3), num(0))); },
       "illegal operand types of \"[ : ]\" : integer, integer and integer\n"},
      {"EX over an integer", [&] { return op(EX, id("i")); },
       "illegal operand type of \"EX\" : integer\n"},
      {"until over a word", [&] { return op(UNTIL, id("b"), id("w")); },
       "illegal operand types of \"U\" : boolean and unsigned word[8]\n"},
      {"releases over a word", [&] { return op(RELEASES, id("w"), id("b")); },
       "illegal operand types of \"V\" : unsigned word[8] and boolean\n"},
      {"equality of boolean and word", [&] { return op(EQUAL, id("b"), id("w")); },
       "illegal operand types of \"=\" : boolean and unsigned word[8]\n"},
      {"set of pure symbols and integers in", [&] { return op(SETIN, id("w"), id("e")); },
       "illegal operand types of \"in\" : unsigned word[8] and symbolic-enum\n"},
      {"assignment of a word to an integer", [&] { return op(EQDEF, id("i"), id("w")); },
       "illegal operand types of \":=\" : integer and unsigned word[8]\n"},
      {"bit selection with the bounds swapped",
       [&] { return op(BIT_SELECTION, id("w"), op(COLON, num(3), num(5))); },
       "out of Word's width index or first index smaller than the second one ('[ : ]' "
       "operator)\n"},
      {"bit selection beyond the width",
       [&] { return op(BIT_SELECTION, id("w"), op(COLON, num(8), num(0))); },
       "out of Word's width index or first index smaller than the second one ('[ : ]' "
       "operator)\n"},
      {"extend by a negative amount", [&] { return op(EXTEND, id("w"), num(-1)); },
       "word width is out of range [1.." + max + "] ('extend' operator)\n"},
      {"resize to width 0", [&] { return op(WRESIZE, id("w"), num(0)); },
       "word width is out of range [1.." + max + "] ('resize' operator)\n"},
      {"extend of an integer", [&] { return op(EXTEND, id("i"), num(2)); },
       "illegal operand type of \"extend\" : integer\n"},
      {"undefined identifier", [&] { return op(AND, id("b"), id("nowhere")); },
       "undefined identifier 'nowhere'\n"},
      {"real constant",
       [&] {
         // The constant's text is an interned string stored in the node's left field through a
         // pointer cast. The error arises at the constant itself, before any complaint about the
         // comparison around it.
         return op(LT, id("i"), op(NUMBER_REAL, NODE_PTR(UStringMgr_find_string(strings, "1.5"))));
       },
       "illegal real constant '1.5': real constants are not supported\n"},
      {"exponent constant",
       [&] { return op(NUMBER_EXP, NODE_PTR(UStringMgr_find_string(strings, "1e5"))); },
       "illegal real constant '1e5': real constants are not supported\n"},
  };
  // The comparison is exact, so a second message for an enclosing expression would also fail the
  // row. As a failed check empties the memo, a row does not lean on types remembered from the one
  // before.
  for (const Case& c : cases) {
    bool ok = true;
    EXPECT_EQ(errors_of(c.expr(), &ok), kHeader + c.message) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
  // Non-constant bounds and amounts name the whole expression.
  const std::function<node_ptr()> non_constant[] = {
      [&] { return op(BIT_SELECTION, id("w"), op(COLON, id("i"), num(0))); },
      [&] { return op(EXTEND, id("w"), id("i")); },
      [&] { return op(WRESIZE, id("w"), id("i")); },
  };
  // i is a variable, so it cannot serve as a bound or an amount even though its type is integer.
  for (const auto& make : non_constant) {
    node_ptr e = make();
    // The message quotes the expression as the printer writes it, so the expected text is made
    // with the same printer. The string is heap memory and is freed after the comparison.
    char* text = sprint_node(wff, e);
    EXPECT_EQ(errors_of(e), kHeader + "Expected constant expression in '" + text + "'\n");
    FREE(text);
  }
}

TEST_F(TypeCheckerTest, WellTypedExpressionsGetTheirTypes) {
  struct Case {
    std::function<node_ptr()> expr;
    const char* type;
  };
  // Result widths follow from the operands: concatenating 8 and 8 bits gives 16, and is unsigned
  // although s is signed; bits 7 down to 4 give 7 - 4 + 1 = 4; extending 8 bits by 8 gives 16 and
  // keeps the sign; resizing to 3 gives exactly 3. A shift by 8 is the largest accepted for w.
  const Case cases[] = {
      {[&] { return op(PLUS, id("i"), num(1)); }, "integer"},
      {[&] { return op(PLUS, id("w"), id("v")); }, "unsigned word[8]"},
      {[&] { return op(AND, id("b"), op(NOT, id("c"))); }, "boolean"},
      {[&] { return op(AND, id("w"), id("v")); }, "unsigned word[8]"},
      {[&] { return op(CONCATENATION, id("w"), id("s")); }, "unsigned word[16]"},
      {[&] { return op(CAST_SIGNED, id("w")); }, "signed word[8]"},
      {[&] { return op(CAST_WORD1, id("b")); }, "unsigned word[1]"},
      {[&] { return op(CAST_TOINT, id("w")); }, "integer"},
      {[&] { return op(LSHIFT, id("w"), num(8)); }, "unsigned word[8]"},
      {[&] { return op(LT, id("i"), num(3)); }, "boolean"},
      {[&] { return op(EQUAL, id("e"), atom("red")); }, "boolean"},
      {[&] { return op(TWODOTS, num(1), num(3)); }, "integer-set"},
      {[&] { return op(UNION, num(1), num(2)); }, "integer-set"},
      {[&] { return op(EQDEF, id("i"), op(UNION, num(1), num(2))); }, "boolean"},
      {[&] { return op(SETIN, id("i"), op(UNION, num(1), num(2))); }, "boolean"},
      {[&] { return op(NEXT, id("i")); }, "integer"},
      {[&] { return op(RELEASES, id("b"), op(TRIGGERED, id("c"), id("b"))); }, "boolean"},
      {[&] {
         // The branch values are the constant 1 and the variable i, both integer, so the whole
         // case is integer.
         return op(CASE, op(COLON, id("b"), num(1)),
                   op(CASE, op(COLON, op(TRUEEXP, Nil), id("i")), op(FAILURE, Nil)));
       },
       "integer"},
      {[&] { return op(COUNT, op(CONS, id("b"), op(CONS, id("c"), Nil))); }, "integer"},
      {[&] { return op(BIT_SELECTION, id("w"), op(COLON, num(7), num(4))); }, "unsigned word[4]"},
      {[&] { return op(EXTEND, id("s"), num(8)); }, "signed word[16]"},
      {[&] { return op(WRESIZE, id("s"), num(3)); }, "signed word[3]"},
      {[&] { return op(CAST_TO_UNSIGNED_WORD, id("i"), num(5)); }, "unsigned word[5]"},
  };
  for (const Case& c : cases) {
    node_ptr e = c.expr();
    // An empty stream rules out warnings as well as errors, since both are written there.
    EXPECT_EQ(errors_of(e), "") << c.type;
    EXPECT_EQ(type_of(e), c.type);
  }
}

TEST_F(TypeCheckerTest, IdentifiersAreTypedThroughTheirDeclarations) {
  // A define is typed by its body in its own context; a variable of an
  // instance by its declared type; a name that is both a global constant and
  // a symbol of the instance is ambiguous.
  node_ptr inst = id("inst");
  // The body i + 1 is an integer, so d must be one too, also when used inside a larger expression.
  SymbLayer_declare_define(layer, id("d"), Nil, op(PLUS, id("i"), num(1)));
  SymbLayer_declare_state_var(layer, NodeMgr_find_node(nodemgr, DOT, inst, atom("x")),
                              SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  // red is already a global constant, so within inst the bare name now matches two symbols.
  SymbLayer_declare_state_var(layer, NodeMgr_find_node(nodemgr, DOT, inst, atom("red")),
                              SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  EXPECT_EQ(type_of(id("d")), "integer");
  EXPECT_EQ(type_of(op(AND, id("b"), op(EQUAL, id("d"), num(2)))), "boolean");
  // The bare atom x is looked up in the context inst and so reaches the variable declared as
  // inst.x.
  EXPECT_EQ(type_of(atom("x"), inst), "boolean");
  // A memo entry belongs to the pair of expression and context: x is remembered under inst, but
  // not under Nil.
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, atom("x"), inst));
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, atom("x"), Nil));
  // errors_of checks in the context Nil, so this call is made directly and the sink has to be
  // cleared by hand.
  sink.text.clear();
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, op(NOT, atom("red")), inst));
  // The message names the line of the identifier's node, made once and
  // shared by every test of the program (so not always at line 1).
  EXPECT_EQ(sink.text, "\nTYPE ERROR file stdin: line " +
                           std::to_string(node_get_lineno(atom("red"))) +
                           " : identifier 'red' is ambiguous\n");
}

TEST_F(TypeCheckerTest, DeclaredTypesAreChecked) {
  // The value a occurs twice, which is refused by default.
  node_ptr values = list({atom("a"), atom("b"), atom("a")});
  SymbType_ptr dup = SymbType_create(env, SYMB_TYPE_ENUM, values);
  sink.text.clear();
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, dup, id("x")));
  EXPECT_EQ(sink.text, kHeader + "duplicate constants in the enum type of variable 'x'\n");

  // Under backward compatibility the duplicate is tolerated, and with warnings off it passes
  // without any text. Both options stay in force for the rest of this test.
  set_backward_comp(opts);
  unset_type_checking_warning_on(opts);
  sink.text.clear();
  EXPECT_TRUE(TypeChecker_is_type_wellformed(tc, dup, id("x")));
  EXPECT_EQ(sink.text, "");
  SymbType_destroy(dup);

  // The width is 0, just below the allowed range. Backward compatibility is still on, so this also
  // shows that it does not excuse a bad width.
  SymbType_ptr wide = SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(0));
  sink.text.clear();
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, wide, id("x")));
  EXPECT_NE(sink.text.find("in the declaration of 'x' the Word width is not a positive number "
                           "(from range [1.." +
                           std::to_string(WordNumber_max_width()) + "])\n"),
            std::string::npos)
      << sink.text;
  SymbType_destroy(wide);
  // dup and wide were passed to the checker but never declared, so the table itself holds only
  // well-formed types and passes.
  EXPECT_TRUE(TypeChecker_check_symb_table(tc));
}

TEST_F(TypeCheckerTest, ArithmeticOverflowsOfWidthsAreRangeErrors) {
  // extend(w, k) beyond the largest width: the sum is computed without
  // overflow.
  declare("big", SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(WordNumber_max_width())));
  bool ok = true;
  // big already has the largest width, so joining it with the 8 bits of w asks for that maximum
  // plus 8. The result must be a range error, not a wrapped width that looks valid.
  std::string text = errors_of(op(CONCATENATION, id("big"), id("w")), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, kHeader + "word width is out of range [1.." +
                      std::to_string(WordNumber_max_width()) + "] ('::' operator)\n");
}

TEST_F(TypeCheckerTest, ClockTypedSubExpressionsAreFoundPerType) {
  node_ptr e = op(AND, id("b"), op(LT, id("k"), num(3)));
  SymbType_ptr clock = SymbTablePkg_clock_type(env);
  SymbType_ptr boolean = SymbTablePkg_boolean_type(env);
  // Discrete time: clocks are compared as integers.
  TesselEnv_set_value(env, "env_time_domain_type", reinterpret_cast<void*>(std::intptr_t{2}));
  // The search returns the matching sub-expression itself. For clock that is k, deep inside the
  // comparison; for boolean it is the whole of e, which matches before its parts; and Nil means
  // nothing matched.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, e, Nil, clock), id("k"));
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, e, Nil, boolean), e);
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, op(PLUS, id("i"), num(1)), Nil, clock), Nil);
  // Repeating the clock search after others must give the same answer, so what an earlier search
  // found for another type or expression must not leak into this one.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, e, Nil, clock), id("k"));

  node_ptr urgent = op(OR, e, Nil);
  sink.text.clear();
  // Only one argument besides the checker is not Nil, so the reported violation can come only from
  // urgent.
  EXPECT_FALSE(TypeChecker_check_constraints(tc, Nil, Nil, Nil, Nil, urgent, Nil, Nil));
  // rfind with position 0 tests for a prefix: the header must be the very start of the output.
  EXPECT_EQ(sink.text.rfind("\nTYPE ERROR ", 0), 0u) << sink.text;
  EXPECT_NE(sink.text.find("invalid usage of Clock type in '"), std::string::npos) << sink.text;
  // The first TYPE ERROR begins at index 1, after the newline. Searching from index 5 skips it, so
  // any hit would be a second header.
  EXPECT_EQ(sink.text.find("TYPE ERROR", 5), std::string::npos) << "one header only";
  // The setting is taken out again before the fixture shuts the package down.
  TesselEnv_remove_value(env, "env_time_domain_type");
}

TEST_F(TypeCheckerTest, RedeclaringARemovedSymbolEmptiesTheMemo) {
  node_ptr e = op(PLUS, id("i"), num(1));
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, e, Nil));
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, e, Nil));
  // Removing i leaves the remembered type of e in place. It is the new declaration below that must
  // empty the memo, because e would otherwise still count as an integer sum.
  SymbLayer_remove_var(layer, id("i"));
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, e, Nil));
  declare("i", SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, e, Nil));
  bool ok = true;
  // i is now boolean, so the same node that passed before must fail. This proves that the type was
  // worked out anew.
  EXPECT_EQ(errors_of(e, &ok), kHeader + "illegal operand types of \"+\" : boolean and integer\n");
}

// Passing expressions checked between the brackets: of what they memoise
// only the most recent entries stay; what was memoised outside stays, also
// when a passing expression finds it again.
TEST_F(TypeCheckerTest, PassingExpressionsAreForgottenBeyondTheMostRecent) {
  // Checked outside any bracket, so model and its parts must outlast all the trimming below.
  node_ptr model = op(PLUS, id("i"), num(1));
  EXPECT_EQ(type_of(model), "integer");
  std::vector<node_ptr> passing;
  // Six rounds of about four new entries make some 24. With a limit of 8, roughly the last two
  // rounds survive, so the expression for k = 15 is still known and the one for k = 10 is not.
  for (int k = 10; k < 16; ++k) {
    TypeChecker_start_transient(tc);
    passing.push_back(op(AND, id("b"), op(EQUAL, id("i"), num(k))));
    EXPECT_EQ(type_of(passing.back()), "boolean");
    // This finds model again from inside the bracket, which must not turn its entry into a passing
    // one.
    EXPECT_EQ(type_of(op(EQUAL, model, num(k))), "boolean");
    // Each passing expression memoises itself, its equality, the number and
    // the equality with the model's expression.
    TypeChecker_end_transient(tc, 8);
  }
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, model, Nil));
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, id("i"), Nil));
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, passing.back(), Nil));
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, passing.front(), Nil));
  // An empty bracket with limit 0 drops the passing entries that were still kept, while those made
  // outside stay.
  TypeChecker_start_transient(tc);
  TypeChecker_end_transient(tc, 0);
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, passing.back(), Nil));
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, model, Nil));
  // Checked again, the same type.
  EXPECT_EQ(type_of(passing.front()), "boolean");
}

TEST_F(TypeCheckerTest, MemoizingCanBeSwitchedOffAndOn) {
  node_ptr e = op(PLUS, id("i"), num(1));
  // Switching off is counted, not a plain flag. Two calls bring the count to 2, so the first
  // switch-on leaves 1 and memoizing is still off; the second reaches 0, and the third must leave
  // it there.
  type_checker_enable_memoizing(tc, false);
  type_checker_enable_memoizing(tc, false);
  // Types are still computed while memoizing is off; they are just not remembered.
  EXPECT_EQ(type_of(e), "integer");
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, e, Nil));
  type_checker_enable_memoizing(tc, true);
  EXPECT_FALSE(type_checker_is_memoizing_enabled(tc));
  type_checker_enable_memoizing(tc, true);
  type_checker_enable_memoizing(tc, true); // never below 0
  EXPECT_TRUE(type_checker_is_memoizing_enabled(tc));
  EXPECT_EQ(type_of(e), "integer");
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, e, Nil));
}

TEST_F(TypeCheckerTest, LongChainsDoNotExhaustTheStack) {
  const int n = 100000;
  node_ptr left = id("b");
  node_ptr right = id("b");
  node_ptr sum = id("i");
  node_ptr cases = op(FAILURE, Nil);
  // Each chain grows by one level per step: left nests on the left, right and sum on the right,
  // and cases along its tail. A checker that used one call frame per level would go 100000 frames
  // deep.
  for (int k = 0; k < n; ++k) {
    left = op(AND, left, id("c"));
    right = op(AND, id("c"), right);
    sum = op(PLUS, num(k), sum);
    cases = op(CASE, op(COLON, op(EQUAL, id("i"), num(k)), num(k)), cases);
  }
  EXPECT_EQ(type_of(left), "boolean");
  EXPECT_EQ(type_of(right), "boolean");
  EXPECT_EQ(type_of(sum), "integer");
  EXPECT_EQ(type_of(cases), "integer");
  // The fault sits at the very top, above the whole left chain. Only the verdict is looked at, not
  // the message.
  node_ptr bad = op(AND, left, id("i"));
  bool ok = true;
  errors_of(bad, &ok);
  EXPECT_FALSE(ok);
  SymbType_ptr boolean = SymbTablePkg_boolean_type(env);
  // No part of the chain is a clock, so this search has to walk it to the end. The boolean search
  // below matches at the root.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, right, Nil, SymbTablePkg_clock_type(env)), Nil);
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, right, Nil, boolean), right);
}

TEST_F(TypeCheckerTest, CopiesStartWithAnEmptyMemo) {
  node_ptr e = op(PLUS, id("i"), num(1));
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, e, Nil));
  // The copied table comes with a checker of its own, tied to that table and not to st.
  SymbTable_ptr other = SymbTable_copy(st, nullptr);
  TypeChecker_ptr copy = SymbTable_get_type_checker(other);
  // The expression is remembered by tc, but those entries must not be carried over.
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(copy, e, Nil));
  EXPECT_EQ(TypeChecker_get_symb_table(copy), other);
  // Even with an empty memo the copy can work out that e is an integer, using the symbols copied
  // with the table.
  EXPECT_EQ(TypeChecker_find_type_in_expr(copy, e, Nil, SymbTablePkg_integer_type(env)), e);
  // copy was obtained from other, so it must not be used after this point.
  SymbTable_destroy(other);
}

using TypeCheckerDeathTest = TypeCheckerTest;

TEST_F(TypeCheckerDeathTest, UnhandledExpressionsStop) {
  // A bare COLON has no type of its own; elsewhere it appears only inside case, if-then-else and
  // bit selection. The checker ends the process here instead of reporting a type error, and
  // EXPECT_EXIT runs the call in a child process so that the test program goes on.
  EXPECT_EXIT(type_checker_check_expression(tc, op(COLON, id("b"), id("c")), Nil),
              ::testing::ExitedWithCode(4), "");
}

// Needs no environment, so it uses plain TEST. The values 0 and 18 are the nearest neighbours on
// either side of the valid range.
TEST(TypeSystemViolationTest, ValidCodesAreOneToSeventeen) {
  EXPECT_FALSE(TypeSystemViolation_is_valid(0));
  for (int c = 1; c <= 17; ++c)
    EXPECT_TRUE(TypeSystemViolation_is_valid(c)) << c;
  EXPECT_FALSE(TypeSystemViolation_is_valid(18));
}

} // namespace
