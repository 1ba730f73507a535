// The model-syntax printers: priorities and parentheses, the forms of the
// core node types, case blocks flat and indented, failures of the
// destination, unsupported types, and spines too long for recursion.
#include "printers_fixture.h"

#include "tessel/core/utils/ErrorMgr.h"

#include <functional>
#include <vector>

namespace {

// One row of the table: the exact text and a function that builds the tree. The function is called
// in the loop, so no row makes its nodes before its turn.
struct Case {
  const char* expected;
  std::function<node_ptr()> build;
};

// The atoms are functions and not fields, so the rows can name them briefly and still build them
// only when they run.
class WffPrinterTest : public PrintersTest {
public:
  node_ptr a() { return atom("a"); }
  node_ptr b() { return atom("b"); }
  node_ptr c() { return atom("c"); }
};

TEST_F(WffPrinterTest, PrintsTheModelSyntaxWithItsPriorities) {
  // Parentheses come from priorities: TIMES binds tighter than PLUS, so "a * b + c" needs none,
  // while an operand of equal priority gets them even on the left, as in "(a + b) + c". Binary
  // boolean operators write their own pair. AND drops a Nil operand and prints TRUE when both are
  // Nil. A minus before a positive word constant merges with it, giving "-0sd8_1"; before a
  // negative one a space is written, giving "- -0sd8_1".
  const std::vector<Case> cases = {
      {"(a = 1 & (b | c))", [&] { return n(AND, n(EQUAL, a(), num(1)), n(OR, b(), c())); }},
      {"(a + b) + c", [&] { return n(PLUS, n(PLUS, a(), b()), c()); }},
      {"a - (b - c)", [&] { return n(MINUS, a(), n(MINUS, b(), c())); }},
      {"a * b + c", [&] { return n(PLUS, n(TIMES, a(), b()), c()); }},
      {"a * (b + c)", [&] { return n(TIMES, a(), n(PLUS, b(), c())); }},
      {"!(a = b)", [&] { return n(NOT, n(EQUAL, a(), b())); }},
      {"!(!a)", [&] { return n(NOT, n(NOT, a())); }},
      {"-a", [&] { return n(UMINUS, a()); }},
      {"-(-a)", [&] { return n(MINUS, n(UMINUS, a())); }},
      {"- -0sd8_1", [&] { return n(UMINUS, sword(-1, 8)); }},
      {"-0sd8_1", [&] { return n(UMINUS, sword(1, 8)); }},
      {"next(x)", [&] { return n(NEXT, atom("x")); }},
      {"init(x)", [&] { return n(SMALLINIT, atom("x")); }},
      {"(a -> (b <-> c))", [&] { return n(IMPLIES, a(), n(IFF, b(), c())); }},
      {"(a xor b)", [&] { return n(XOR, a(), b()); }},
      {"TRUE", [&] { return n(AND, Nil, Nil); }},
      {"a = b", [&] { return n(AND, Nil, n(EQUAL, a(), b())); }},
      {"a", [&] { return n(AND, a(), Nil); }},
      {"(a + b)[3 : 0]",
       [&] { return n(BIT_SELECTION, n(PLUS, a(), b()), n(COLON, num(3), num(0))); }},
      {"a[3 : 0] :: b",
       [&] { return n(CONCATENATION, n(BIT_SELECTION, a(), n(COLON, num(3), num(0))), b()); }},
      {" G [1,3] a = b",
       [&] { return n(OP_GLOBAL, n(EQUAL, a(), b()), n(TWODOTS, num(1), num(3))); }},
      {"( G a & b)", [&] { return n(AND, n(OP_GLOBAL, a()), b()); }},
      {" X ( X a)", [&] { return n(OP_NEXT, n(OP_NEXT, a())); }},
      {"(a U b)", [&] { return n(UNTIL, a(), b()); }},
      {"E [ a U b ] ", [&] { return n(EU, a(), b()); }},
      {"A [ a BU 1..2 b ] ",
       [&] { return n(ABU, n(COLON, a(), b()), n(TWODOTS, num(1), num(2))); }},
      {"EBF 1..2 a", [&] { return n(EBF, a(), n(TWODOTS, num(1), num(2))); }},
      {"MAX [ a , b ] ", [&] { return n(MAXU, a(), b()); }},
      {"((a) S [1,2] (b))",
       [&] { return n(BOUNDED_SINCE, n(COLON, a(), b()), n(TWODOTS, num(1), num(2))); }},
      {"AG (EF a)", [&] { return n(AG, n(EF, a())); }},
      {"signed word[8]", [&] { return n(SIGNED_WORD, num(8)); }},
      {"word[8]", [&] { return n(UNSIGNED_WORD, num(8)); }},
      {"word1(a) :: word1(b)", [&] { return n(UNSIGNED_WORD, n(CONS, a(), n(CONS, b(), Nil))); }},
      {"(word1(a) :: word1(b)) :: c",
       [&] { return n(CONCATENATION, n(SIGNED_WORD, n(CONS, a(), n(CONS, b(), Nil))), c()); }},
      {"array word[4] of boolean", [&] { return n(WORDARRAY_TYPE, num(4), n(BOOLEAN)); }},
      {"unsigned word[8](a)", [&] { return n(CAST_TO_UNSIGNED_WORD, a(), num(8)); }},
      {"WRITE(a, b, c)", [&] { return n(WAWRITE, a(), n(COLON, b(), c())); }},
      {"READ(a, b)", [&] { return n(WAREAD, a(), b()); }},
      {"extend(a , 2)", [&] { return n(EXTEND, a(), num(2)); }},
      {"toint(a)", [&] { return n(CAST_TOINT, a()); }},
      {"m.x[3]", [&] { return n(ARRAY, n(DOT, n(DOT, Nil, atom("m")), atom("x")), num(3)); }},
      {"x_2", [&] { return NodeMgr_find_node(nodemgr, ATOM, car(atom("x")), NODE_FROM_INT(2)); }},
      {"a.4", [&] { return n(BIT, a(), NODE_FROM_INT(4)); }},
      {"a, b, c",
       [&] {
         return list({a(), b(), c()});
       }},
      {"{a, b}",
       [&] {
         return n(SCALAR, list({a(), b()}));
       }},
      {"a IN m", [&] { return n(CONTEXT, atom("m"), a()); }},
      {"@1{a}", [&] { return n(ATTIME, a(), num(1)); }},
      {"x := a + 1", [&] { return n(EQDEF, atom("x"), n(PLUS, a(), num(1))); }},
      {"1 .. 3", [&] { return n(TWODOTS, num(1), num(3)); }},
      {"a in {1, 2}",
       [&] {
         return n(SETIN, a(), n(SCALAR, list({num(1), num(2)})));
       }},
      {" (c ? 1 : -2) ", [&] { return n(IFTHENELSE, n(COLON, c(), num(1)), num(-2)); }},
      {"case\na : 1;\nb : 2;\nTRUE : 3;\nesac",
       [&] { return n(CASE, n(COLON, a(), num(1)), n(CASE, n(COLON, b(), num(2)), num(3))); }},
      {"FALSE, TRUE, self, boolean",
       [&] {
         return list({n(FALSEEXP), n(TRUEEXP), n(SELF), n(BOOLEAN)});
       }},
      {"*no value*", [&] { return reinterpret_cast<node_ptr>(~std::uintptr_t(0)); }},
      {"", [&] { return Nil; }},
  };
  // The last two rows have no node to read. The pointer with all bits set is a marker and no
  // address, so it must be recognised before anything is read through it, and Nil prints as empty
  // text.
  for (const Case& c : cases) {
    node_ptr e = c.build();
    EXPECT_EQ(wff(e), c.expected);
    // The indenting printer prints everything but case blocks the same way.
    const std::string text = c.expected;
    // Tells by the expected text which rows the two printers lay out differently: those with a "?"
    // and those that begin with "case". Comparing find with 0 accepts the word at the start only.
    const bool case_block = text.find('?') != std::string::npos || text.find("case") == 0;
    if (!case_block) {
      EXPECT_EQ(iwff(e), c.expected);
    }
  }
}

TEST_F(WffPrinterTest, CaseListsStopAtADefaultAndSkipAFailureDefault) {
  // A failure in the default place stands for "no branch applies", so the block closes after "b :
  // 2;" without a TRUE line. Printed by itself, the same node gives the FAILURE text.
  node_ptr failure = ErrorMgr_failure_make(errmgr, "no branch", FAILURE_CASE_NOT_EXHAUSTIVE, 7);
  // The rest of a CASE may be an IFTHENELSE. It continues the same list of branches and does not
  // open a nested block.
  node_ptr e = n(CASE, n(COLON, a(), num(1)), n(IFTHENELSE, n(COLON, b(), num(2)), failure));
  EXPECT_EQ(wff(e), "case\na : 1;\nb : 2;\nesac");
  EXPECT_EQ(wff(failure), "FAILURE(\"no branch\", line 7)");
}

TEST_F(WffPrinterTest, IndentedCaseBlocksStartAfterTheKeyword) {
  node_ptr e = n(CASE, n(COLON, a(), num(1)), n(CASE, n(COLON, b(), num(2)), num(3)));
  // The branches stand at the column reached after the keyword: "case" has 4 characters, hence 4
  // spaces.
  EXPECT_EQ(iwff(e), "case\n    a : 1;\n    b : 2;\n    TRUE : 3;\nesac");
  // Nested in an assignment, and in a value of another block.
  node_ptr inner = n(IFTHENELSE, n(COLON, c(), num(4)), num(5));
  // "x := case" is 9 characters long, so the outer branches start at column 9. The inner keyword
  // ends 8 characters further, after "a : case", which puts the inner branches at column 17. The
  // inner "esac" returns to column 9 and the outer one to column 0.
  node_ptr outer = n(EQDEF, atom("x"), n(CASE, n(COLON, a(), inner), num(6)));
  EXPECT_EQ(iwff(outer), "x := case\n"
                         "         a : case\n"
                         "                 c : 4;\n"
                         "                 TRUE : 5;\n"
                         "         esac;\n"
                         "         TRUE : 6;\n"
                         "esac");
  // The initial column is where the first push is taken from; "esac" goes to
  // the enclosing indentation.
  EXPECT_EQ(iwff(e, 2), "case\n      a : 1;\n      b : 2;\n      TRUE : 3;\nesac");
}

TEST_F(WffPrinterTest, InternalArraysPrintTheirElementsFromTheLast) {
  // The node holds only a pointer to this local array, so the array must outlive every print of
  // it. The node has no length either: the count of 3 follows from the bounds 1 and 3.
  node_ptr elems[3] = {a(), b(), c()};
  node_ptr bounds = n(TWODOTS, num(1), num(3)); // each bound in the left of its holder
  node_ptr array =
      fresh(INTERNAL_ARRAY_STRUCT, fresh(COLON, Nil, bounds), reinterpret_cast<node_ptr>(elems));
  EXPECT_EQ(wff(array), "INTERNAL_ARRAY_STRUCT(Nil, [1,3], c, b, a)");
  EXPECT_EQ(sexp(array),
            "\n(INTERNAL_ARRAY_STRUCT  Nil, [1,3], (ATOM c)\n, (ATOM b)\n, (ATOM a)\n)\n");
  // Changes the first field of the holder in place, from Nil to a type, and the text turns from
  // "Nil" to "typeof(...)". The holder was made with fresh; changing a unique node this way would
  // alter every tree that shares it.
  setcar(car(array), n(BOOLEAN));
  EXPECT_EQ(wff(array), "INTERNAL_ARRAY_STRUCT(typeof(...), [1,3], c, b, a)");
}

TEST_F(WffPrinterTest, AFailedWriteStopsThePrint) {
  auto* printer = MASTER_PRINTER(TesselEnv_get_value(env, ENV_WFF_PRINTER));
  // The callback gets a single untyped pointer, which leads here. The sink is a local, so it is
  // valid only until the end of the test.
  struct Sink {
    std::string text;
  } sink;
  PrinterStreamArg arg;
  // Refuses the text "b" by returning 0 and collects everything else, so the failure falls inside
  // the nested OR.
  arg.func = [](const char* s, void* p) {
    if (std::string(s) == "b") return 0;
    static_cast<Sink*>(p)->text += s;
    return 1;
  };
  arg.argument = &sink;
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_CALLBACK, &arg);
  MasterPrinter_reset_stream(printer, 0);
  EXPECT_EQ(MasterPrinter_print_node(printer, n(AND, a(), n(OR, b(), c()))), 0);
  // The text ends where the write failed. No parenthesis is closed and c is not tried, whereas the
  // s-expression printer still writes its closing breaks.
  EXPECT_EQ(sink.text, "(a & (");
  EXPECT_EQ(wff(n(AND, a(), c())), "(a & c)"); // sprint_node selects the buffer again
}

TEST_F(WffPrinterTest, UnsupportedTypesAreInternalErrors) {
  EXPECT_EXIT(wff(n(FROZENVAR, a())), testing::ExitedWithCode(1),
              "printer_wff_core_print_node: not supported type = 143");
  // COLON prints only below a parent that gives it a meaning, such as the bounds of a
  // BIT_SELECTION. As a plain operand of AND it is an unsupported type, and this is found in the
  // middle of the print.
  EXPECT_EXIT(wff(n(AND, a(), n(COLON, a(), b()))), testing::ExitedWithCode(1),
              "not supported type = 159");
}

TEST_F(WffPrinterTest, LongSpinesPrintWithoutRecursion) {
  // Deep enough that a call per level could exhaust the stack. Left nesting, right nesting and a
  // list are built side by side, since each is a different path through the printer.
  constexpr int kLength = 100000;
  node_ptr left = a();
  node_ptr right = a();
  node_ptr list = Nil;
  for (int i = 0; i < kLength; ++i) {
    left = n(AND, left, b());
    right = n(AND, b(), right);
    list = n(CONS, c(), list);
  }
  // For 100000 levels this is 7 + 6 * 99999 = 600001 characters.
  const std::size_t size = 7 + 6 * (kLength - 1); // "(a & b)", then "(" and " & b)" each
  const std::string l = wff(left);
  ASSERT_EQ(l.size(), size);
  // Left nesting writes all the opening parentheses first, so the first other character is at
  // index 100000.
  EXPECT_EQ(l.find_first_not_of('('), static_cast<std::size_t>(kLength));
  EXPECT_EQ(l.substr(kLength, 11), "a & b) & b)");
  const std::string r = iwff(right);
  ASSERT_EQ(r.size(), size);
  EXPECT_EQ(r.substr(0, 10), "(b & (b & ");
  // Right nesting gathers the closing parentheses at the end instead: the last 100000 characters
  // are ")", and the final operand stands just before them.
  EXPECT_EQ(r.find_last_not_of(')'), size - kLength - 1);
  // There are 100000 names of one character and 99999 separators ", " of two, which makes 3 *
  // 100000 - 2.
  EXPECT_EQ(wff(list).size(), 3U * kLength - 2);
  EXPECT_EQ(sexp(left).substr(0, 12), "\n(AND \n(AND ");
}

} // namespace
