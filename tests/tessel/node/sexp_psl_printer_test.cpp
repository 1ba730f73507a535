// The s-expression printer (layouts, special forms, the closing line break
// written after a failure, the No-Match block) and the PSL printer (SEREs,
// replicators, suffix implications, next families, mixed with core
// operands through the master).
#include "printers_fixture.h"

#include "tessel/core/utils/ErrorMgr.h"

#include <utility>
#include <vector>

namespace {

// Adds nothing to the fixture; it gives the s-expression tests a suite name of their own.
class SexpPrinterTest : public PrintersTest {};

TEST_F(SexpPrinterTest, PrintsEachLayout) {
  node_ptr a = atom("a");
  node_ptr b = atom("b");
  // The texts are exact, line breaks included. An operand brings its own closing break: AND writes
  // "\n(AND ", then "(ATOM a)\n" and "(ATOM b)\n", and then its own ")\n". A missing operand is
  // written as " Nil " in some layouts, such as EQUAL, and left out in others, such as OP_GLOBAL.
  // Operator names can differ from the type names, as with G and S.
  const std::vector<std::pair<node_ptr, std::string>> cases = {
      {n(AND, a, b), "\n(AND (ATOM a)\n(ATOM b)\n)\n"},
      {n(EQUAL, a, Nil), "\n(EQUAL (ATOM a)\n Nil )\n"},
      {n(OP_GLOBAL, a, Nil), "\n(G (ATOM a)\n)\n"},
      {n(SINCE, a, b), "\n(S (ATOM a)\n(ATOM b)\n)\n"},
      {n(NOT, n(TRUEEXP)), "\n(NOT (TRUE)\n)\n"},
      // An operator without a layout of its own prints its operands.
      {n(FLOOR, a), "\n(FLOOR (ATOM a)\n)\n"},
      {n(TRUEEXP), "(TRUE)\n"},
      {n(DOT, Nil, a), "(DOT  Nil (ATOM a)\n)\n"},
      {n(CAST_BOOL, a), "(CAST_BOOL (ATOM a)\n)\n"},
      {n(EQDEF, a, num(3)), "\n\t(EQDEF (ATOM a)\n\n(NUMBER 3)\n)\n"},
      {n(ATTIME, a, num(1)), "\n (ATTIME (ATOM a)\n\n(NUMBER 1)\n)\n\n"},
      {n(SEMI, a, Nil), "\n(SEMI (ATOM a)\n Nil )\n\n"},
      {n(SIMPWFF, a), "\n (SIMPWFF (ATOM a)\n)\n\n"},
      {n(ARRAY, a, num(2)), "\n(ARRAY (ATOM a)\n\n(NUMBER 2)\n) \n"},
      {n(NEXT, a), "\n(NEXT ((ATOM a)\n)) \n"},
      {n(BIT, a, NODE_FROM_INT(3)), "\n(BIT (ATOM a)\n 3)\n"},
      {n(BIT_SELECTION, a, n(COLON, num(3), num(0))),
       "(BIT_SELECTION (ATOM a)\n\n(NUMBER 3)\n\n(NUMBER 0)\n)\n"},
      {n(VAR, Nil, n(BOOLEAN)), "\n(VAR (CDR (BOOLEAN)\n))\n\n"},
      {n(IVAR, a), "\n (IVAR (ATOM a)\n)\n\n"},
      {n(LAMBDA, a, Nil), "\n (LAMBDA <can be node or bdd>, Nil)\n\n"},
      {n(PSLSPEC, a), "\n(PSL specification)\n"},
      {n(static_cast<int>(189), a, b), "\n\n ********* No Match \n********** Descriptor: 189 \n\n"},
      {sword(-1, 8), "\n(NUMBER_SIGNED_WORD -0sd8_1)\n"},
      {Nil, " Nil "},
  };
  for (const auto& [e, expected] : cases)
    EXPECT_EQ(sexp(e), expected);
  // The failure kind is written as the number of its enumerator, here 0 for FAILURE_DIV_BY_ZERO,
  // next to the line and the message given at creation.
  node_ptr failure = ErrorMgr_failure_make(errmgr, "oops", FAILURE_DIV_BY_ZERO, 12);
  EXPECT_EQ(sexp(failure), "(FAILURE line = 12, message = \"oops\", kind = 0)\n");
}

TEST_F(SexpPrinterTest, AFailedWriteStillClosesTheOpenForms) {
  auto* printer = MASTER_PRINTER(TesselEnv_get_value(env, ENV_SEXP_PRINTER));
  std::string sink;
  PrinterStreamArg arg;
  // Returns 0 to report a failed write when the text is exactly "a", and otherwise collects the
  // text and returns 1. The lambda has no captures, so the sink reaches it through the argument
  // pointer.
  arg.func = [](const char* s, void* p) {
    if (std::string(s) == "a") return 0;
    *static_cast<std::string*>(p) += s;
    return 1;
  };
  arg.argument = &sink;
  // The stream is chosen on the printer that the environment holds, so the callback and the sink
  // have to stay alive as long as this printer may write to them.
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_CALLBACK, &arg);
  MasterPrinter_reset_stream(printer, 0);
  EXPECT_EQ(MasterPrinter_print_node(printer, n(AND, atom("a"), atom("b"))), 0);
  // "\n(AND " and "(ATOM " are written before "a" is refused. The two open forms then each add
  // their line break without the closing parenthesis, and the second operand is not started.
  EXPECT_EQ(sink, "\n(AND (ATOM \n\n");
}

class PslPrinterTest : public PrintersTest {
public:
  // Wraps an expression as a SERE, which prints in braces. A SERE directly inside another prints a
  // single pair, as the second row of the table below shows.
  node_ptr sere(node_ptr e) { return n(PSL_SERE, e); }
};

TEST_F(PslPrinterTest, PrintsPslSyntaxWithCoreOperands) {
  node_ptr a = atom("a");
  node_ptr b = atom("b");
  node_ptr c = atom("c");
  node_ptr i = atom("i");
  // Operators with more than two operands pack the extra ones in a COLON, with Nil for an absent
  // one: next_event_a! holds a on the left and COLON(range, b) on the right, and prints b, the
  // range and then a. A repetition keeps its mark on the left and its count on the right, so a
  // star with count 2 over {a} gives "{{a}[*2]}". For the suffix implication, a NOT node on the
  // right is what adds the "!".
  const std::vector<std::pair<node_ptr, std::string>> cases = {
      {sere(a), "{a}"},
      {sere(sere(a)), "{a}"},
      {sere(n(PSL_SERE_CONCAT, sere(a), sere(b))), "{{a}; {b}}"},
      {n(PSL_SERE_FUSION, sere(a), sere(n(EQUAL, b, num(1)))), "{{a} : {b = 1}}"},
      {n(PSL_SERE_REPEATED, n(PSL_REPEAT_STAR)), "{[*]}"},
      {n(PSL_SERE_REPEATED, n(PSL_REPEAT_STAR, sere(a)), num(2)), "{{a}[*2]}"},
      {n(PSL_SERE_REPEATED, n(PSL_REPEAT_GOTO, sere(a)), n(PSL_RANGE, num(1), n(PSL_INF))),
       "{{a}[->1..]}"},
      {n(PSL_SERE_REPEATED, n(PSL_REPEAT_PLUS, sere(a))), "{{a}[+]}"},
      {n(PSL_SERE_COMPOUND, n(PSL_AMP_AMP, sere(a), sere(b))), "{{a} && {b}}"},
      {n(PSL_SERE_COMPOUND, n(OR, sere(a), sere(b))), "{{a} | {b}}"},
      {n(PSL_SUFFIX_IMPL_NEXT, n(COLON, sere(a), b), n(NOT)), "({a} |=> b!)"},
      {n(PSL_SUFFIX_IMPL_OVERLAP, n(COLON, sere(a), b)), "({a} |-> b)"},
      {n(PSL_ALWAYS, n(IMPLIES, a, b)), "always ((a -> b))"},
      {n(PSL_NEVER, sere(a)), "never {a}"},
      {n(PSL_EVENTUALLY_STRONG, a), "eventually! (a)"},
      {n(AND, a, n(PSL_ALWAYS, b)), "(a & always (b))"},
      {n(PSL_ITE, n(COLON, c, a), b), "c ? a : b"},
      {n(PSL_REPL_PROP, n(PSL_FORALL, i, n(SETIN, Nil, n(BOOLEAN))), n(PSL_ALWAYS, i)),
       "( forall i in boolean : always (i) )"},
      {n(PSL_FORANY, i, n(SETIN, n(PSL_RANGE, num(0), num(3)), list({num(1), num(2)}))),
       "forany i [0:3] in {1, 2}"},
      {n(PSL_WITHIN_STRONG, n(COLON, a, b), c), "within! (a, b) c"},
      {n(PSL_WHILENOT_INCL, a, b), "whilenot_ (a) b"},
      {n(PSL_NEXT_EVENT_A_STRONG, a, n(COLON, n(PSL_RANGE, num(1), num(2)), b)),
       "next_event_a! (b) [1:2] (a)"},
      {n(PSL_NEXT_EVENT, a, n(COLON, Nil, b)), "next_event (b) (a)"},
      {n(PSL_NEXT_E, a, n(COLON, n(PSL_RANGE, num(1), num(3)), Nil)), "next_e [1:3] (a)"},
      {n(PSL_NEXT, a), "next (a)"},
      {n(PSL_X_STRONG, a, n(COLON, num(2), Nil)), "X! [2] (a)"},
      {n(PSL_X, a), "X(a)"},
      {n(PSL_UNTIL_STRONG, a, b), "(a until! b)"},
      {n(PSL_BEFORE_INCL, a, b), "(a before_ b)"},
      {n(PSL_PIPE_PIPE, a, b), "(a || b)"},
      {n(PSL_SELECT, a, n(COLON, num(7), num(4))), "select(a, 7, 4)"},
  };
  // Both model-syntax printers must give the same text, since none of these rows contains a block
  // that the indenting printer would break over lines.
  for (const auto& [e, expected] : cases) {
    EXPECT_EQ(wff(e), expected);
    EXPECT_EQ(iwff(e), expected);
  }
}

TEST_F(PslPrinterTest, RepetitionMarksAloneAreInternalErrors) {
  // A repetition mark has a printed form only below PSL_SERE_REPEATED, so on its own it ends the
  // process with code 1. The check runs in a child process, and the message is matched as a
  // regular expression.
  EXPECT_EXIT(wff(n(PSL_REPEAT_STAR, atom("a"))), testing::ExitedWithCode(1),
              "printer_psl_print_node: not supported type");
  // The reverse case: the repetition node is there, but its left is a range where a repetition
  // mark is required.
  EXPECT_EXIT(wff(n(PSL_SERE_REPEATED, n(PSL_RANGE))), testing::ExitedWithCode(1),
              "Unsupported sere repeated operator");
}

} // namespace
