// The master printer: dispatch to printer walkers, line splitting with
// re-indentation, the destinations and the string buffer's growth rule.
#include "node_fixture.h"

#include "libs/dd/util/util.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/printers/PrinterBase.h"

#include <string>
#include <vector>

namespace {

// Prints AND(l, r) as "(l & r)", the operands through the master; an XNOR
// node prints as a block with its operand on an indented line.
class OpPrinter : public PrinterBase {
public:
  // The walker takes XNOR and AND nodes. OR must stay outside its range, because other tests rely
  // on OR having no walker.
  explicit OpPrinter(TesselEnv_ptr env) : PrinterBase(env, "Ops", XNOR, 2, false) {}
  // A positive priority asks for parentheses. The top node is printed with 0 and operands with 1,
  // so AND(AND(a, b), c) gives "(a & b) & c". The && chain stops at the first failed print and
  // returns 0.
  int print_node(node_ptr n, int priority) override {
    if (node_get_type(n) == XNOR) {
      // The qualified this->master is needed because the new local of the same name is already in
      // scope in its own initialiser.
      auto* master = MASTER_PRINTER(this->master);
      // Indenting pushes the current column, so it must follow "case" and precede the newline: the
      // operand then starts in column 4. The deindent comes before the last newline so that "esac"
      // returns to the outer level.
      return printer_base_print_string(this, "case") && master_printer_indent(master) &&
             printer_base_print_string(this, "\n") &&
             printer_base_throw_print_node(this, car(n), 0) && master_printer_deindent(master) &&
             printer_base_print_string(this, "\nesac");
    }
    return printer_base_print_string(this, priority > 0 ? "(" : "") &&
           printer_base_throw_print_node(this, car(n), 1) &&
           printer_base_print_string(this, " & ") &&
           printer_base_throw_print_node(this, cdr(n), 1) &&
           printer_base_print_string(this, priority > 0 ? ")" : "");
  }
};

class MasterPrinterTest : public NodeEnvTest {
protected:
  MasterPrinterTest() {
    printer = MasterPrinter_create(env);
    MasterNodeWalker_register_walker(printer, new AtomPrinter(env));
    MasterNodeWalker_register_walker(printer, new OpPrinter(env));
  }
  ~MasterPrinterTest() override { MasterNodeWalker_destroy(printer); }

  // The returned C string belongs to the caller and is released with free. A null result is shown
  // as "<null>", to keep it apart from an empty printout.
  std::string sprint(node_ptr n, int ofs = 0) {
    char* s = sprint_node_indent_at(printer, n, ofs);
    std::string r = s == nullptr ? "<null>" : s;
    std::free(s);
    return r;
  }

  MasterPrinter_ptr printer;
};

TEST_F(MasterPrinterTest, DispatchesEachNodeToItsWalker) {
  node_ptr a = atom("a"), b = atom("b"), c = atom("c");
  node_ptr ab = NodeMgr_find_node(nodemgr, AND, a, b);
  EXPECT_EQ(sprint(a), "a");
  EXPECT_EQ(sprint(ab), "a & b");
  // ab is a shared node: it was printed bare above and gets its parentheses here only because it
  // is now an operand.
  EXPECT_EQ(sprint(NodeMgr_find_node(nodemgr, AND, ab, c)), "(a & b) & c");
  // No walker takes null nodes or OR nodes: nothing printed, success.
  EXPECT_EQ(sprint(Nil), "");
  EXPECT_EQ(sprint(NodeMgr_find_node(nodemgr, OR, a, b)), "");
  // The environment's printers start with no walkers of their own here.
  char* s = sprint_node(MASTER_PRINTER(TesselEnv_get_value(env, ENV_WFF_PRINTER)), Nil);
  EXPECT_STREQ(s, "");
  std::free(s);
}

TEST_F(MasterPrinterTest, IndentsNewLinesToTheTopOfTheStack) {
  node_ptr a = atom("a");
  node_ptr cs = NodeMgr_find_node(nodemgr, XNOR, NodeMgr_find_node(nodemgr, AND, a, a), Nil);
  EXPECT_EQ(sprint(cs), "case\n    a & a\nesac");
  // The offset sets the starting column but is not pushed on the stack. "case" therefore ends at 2
  // + 4 = 6 and the operand is indented by 6, while "esac" goes back to column 0.
  EXPECT_EQ(sprint(cs, 2), "case\n      a & a\nesac");

  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_STRING, nullptr);
  // The column is set to 4 without writing any spaces, and the indent pushes that 4. Only the text
  // after a newline is padded, so "a" stands at the front, and b ends at column 4 + 1 = 5.
  MasterPrinter_reset_stream(printer, 4);
  master_printer_indent(printer);
  EXPECT_EQ(printer->current_ofs, 4);
  EXPECT_TRUE(MasterPrinter_print_string(printer, "a\nb"));
  EXPECT_STREQ(MasterPrinter_get_streamed_string(printer), "a\n    b");
  EXPECT_EQ(printer->current_ofs, 5);
  master_printer_deindent(printer);

  testing::internal::CaptureStderr();
  // The deindent above has emptied the stack, so one more is an internal error, which
  // ErrorMgr_protect reports as 2.
  EXPECT_EQ(ErrorMgr_protect(errmgr, [&] { master_printer_deindent(printer); }), 2);
  EXPECT_NE(
      testing::internal::GetCapturedStderr().find("printout failure: empty indentation stack!"),
      std::string::npos);
}

TEST_F(MasterPrinterTest, CallbackReceivesEveryPiece) {
  std::vector<std::string> pieces;
  PrinterStreamArg arg;
  // The function captures nothing; the vector reaches it through arg.argument as the void pointer.
  // A nonzero return means the piece was accepted.
  arg.func = [](const char* text, void* out) {
    static_cast<std::vector<std::string>*>(out)->push_back(text);
    return 1;
  };
  arg.argument = &pieces;
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_CALLBACK, &arg);
  EXPECT_TRUE(MasterPrinter_print_string(printer, "x\n"));
  // The text is cut at the newline, which is passed on as a piece of its own, and an empty piece
  // follows it.
  EXPECT_EQ(pieces, (std::vector<std::string>{"x", "\n", ""}));
  EXPECT_TRUE(MasterPrinter_flush_stream(printer));

  // A refusing callback fails the print and drops the rest.
  pieces.clear();
  arg.func = [](const char* text, void* out) {
    static_cast<std::vector<std::string>*>(out)->push_back(text);
    return 0;
  };
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_CALLBACK, &arg);
  EXPECT_FALSE(MasterPrinter_print_string(printer, "x\ny"));
  // Just "x" arrived: after the refusal neither the newline nor "y" is offered.
  EXPECT_EQ(pieces.size(), 1U);
  EXPECT_EQ(sprint(atom("a")), "a"); // kind 3 again
}

// When a text does not fit, the new capacity is the needed length, plus one for the terminating
// null, plus the average of the needed lengths at all growths so far. The first growth needs 10,
// which gives 10 + 1 + 10 / 1 = 21.
TEST_F(MasterPrinterTest, StringBufferGrowsByTheAverageRequest) {
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_STRING, nullptr);
  EXPECT_EQ(printer->sstream_cap, 1U);
  MasterPrinter_print_string(printer, "0123456789");
  EXPECT_EQ(printer->sstream_cap, 21U);
  EXPECT_EQ(printer->sstream_grow_num, 1);
  // Fifteen characters and the null fit in 21, so this call counts neither as a growth nor towards
  // the total.
  MasterPrinter_print_string(printer, "abcde");
  EXPECT_EQ(printer->sstream_cap, 21U);
  EXPECT_EQ(printer->sstream_len, 15U);
  MasterPrinter_print_string(printer, "ABCDEF"); // 21 does not fit in 21
  EXPECT_EQ(printer->sstream_grow_num, 2);
  // The total adds whole needed lengths, not the size of the added text: 10 + 21 = 31. The average
  // is an integer division, 31 / 2 = 15, so the capacity becomes 37.
  EXPECT_EQ(printer->sstream_total, 31U);
  EXPECT_EQ(printer->sstream_cap, 21U + 1U + 31U / 2U);
  EXPECT_STREQ(MasterPrinter_get_streamed_string(printer), "0123456789abcdeABCDEF");
  // Selecting kind 3 again keeps the text; a reset empties it.
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_STRING, nullptr);
  EXPECT_EQ(printer->sstream_len, 21U);
  MasterPrinter_reset_stream(printer, 0);
  EXPECT_STREQ(MasterPrinter_get_streamed_string(printer), "");
  // The reset drops the text but keeps the buffer at its grown size.
  EXPECT_EQ(printer->sstream_cap, 37U);
}

TEST_F(MasterPrinterTest, PrintsToFilesAndNeverClosesTheManagersStreams) {
  StreamMgr_ptr streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE* out = std::tmpfile();
  // From here on the file belongs to the stream manager, which closes it when another output
  // stream is set; the test has no fclose of its own.
  StreamMgr_set_output_stream(streams, out);
  node_ptr ab = NodeMgr_find_node(nodemgr, AND, atom("a"), atom("b"));
  EXPECT_TRUE(print_node(printer, out, ab));
  EXPECT_EQ(MasterPrinter_get_stream_type(printer), PRINTER_STREAM_FILE);
  // Closing returns the printer to the default kind but leaves the file open, because it is the
  // manager's output stream.
  MasterPrinter_close_stream(printer);
  EXPECT_EQ(MasterPrinter_get_stream_type(printer), PRINTER_STREAM_DEFAULT);
  EXPECT_GT(std::fputs("!", out), 0); // still open
  std::fflush(out);
  std::rewind(out);
  char buf[32] = {0};
  EXPECT_NE(std::fgets(buf, sizeof buf, out), nullptr);
  EXPECT_STREQ(buf, "a & b!");

  // Kind 0 writes to the output stream as it is when selected.
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_OUTPUT, nullptr);
  EXPECT_EQ(printer->stream, out);
  // The printer has to be checked against out before this call, as the file is gone afterwards.
  StreamMgr_set_output_stream(streams, stdout); // closes out
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_ERROR, nullptr);
  EXPECT_EQ(printer->stream, stderr);
}

TEST_F(MasterPrinterTest, InvalidUsesAreInternalErrors) {
  // The capture spans both errors, so their messages are looked up together in one string at the
  // end.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ErrorMgr_protect(errmgr,
                             [&] {
                               // The value 6 names no stream kind, and the cast is what lets it
                               // through the type check.
                               MasterPrinter_set_stream_type(
                                   printer, static_cast<PrinterStreamKind>(6), nullptr);
                             }),
            2);
  // This walker takes OR nodes but has no print_node of its own. OR is used because no other
  // registered walker claims it, so the dispatch must end up here.
  PrinterBase_ptr pure = PrinterBase_create(env, "pure", OR, 1);
  MasterNodeWalker_register_walker(printer, pure);
  EXPECT_EQ(ErrorMgr_protect(errmgr,
                             [&] {
                               MasterPrinter_print_node(printer,
                                                        NodeMgr_find_node(nodemgr, OR, Nil, Nil));
                             }),
            2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("MasterPrinter::set_stream_type: Invalid stream type\n"), std::string::npos);
  EXPECT_NE(err.find("PrinterBase: Pure virtual method print_node not implemented\n"),
            std::string::npos);
}

TEST_F(MasterPrinterTest, TransformationChainRunsBeforePrinting) {
  // The walker is looked up by the name it was registered with. The transformation replaces each
  // node this walker receives, so a and b both print as z, while the AND node goes to the "Ops"
  // walker unchanged.
  NodeWalker_ptr atoms = MasterNodeWalker_get_walker(printer, "Atoms");
  NodeWalker_add_node_transformation(
      atoms, {[](NodeWalker_ptr, node_ptr, void* other) { return static_cast<node_ptr>(other); },
              atom("z")});
  EXPECT_EQ(sprint(NodeMgr_find_node(nodemgr, AND, atom("a"), atom("b"))), "z & z");
}

} // namespace
