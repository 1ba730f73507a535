// The s-expression printer: names every core node by its type and prints
// its children in a parenthesised prefix form: layouts for the regular forms
// (the operators without a layout of their own take theirs from the
// node-type table) and special cases for leaves, words, variables and the
// diagnostic nodes. Each form ends with a line break that is written even
// when a part of it failed. Forms are described to a PrintRun, so long
// spines print without recursion.
#include "tessel/core/node/printers/PrinterSexpCore.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

namespace {

// N is the buffer size including the NUL, and fmt must hold a single int conversion. The size 20
// used below is enough: " %d)\n" with -2147483648 takes 14 characters plus the NUL. The result is
// an owned string because the run prints it after the caller has returned.
template <std::size_t N> std::string format_int(const char* fmt, int value) {
  char buf[N];
  const int c = std::snprintf(buf, N, fmt, value);
  SNPRINTF_CHECK(c, N);
  return buf;
}

// The name a node prints under: its type's name, with the temporal
// operators and the constants shortened.
const char* sexp_name(int type) {
  switch (type) {
  case FALSEEXP:
    return "FALSE";
  case TRUEEXP:
    return "TRUE";
  case SINCE:
    return "S";
  case BOUNDED_SINCE:
    return "BOUNDED_S";
  case UNTIL:
    return "U";
  case BOUNDED_UNTIL:
    return "BOUNDED_U";
  case TRIGGERED:
    return "T";
  case RELEASES:
    return "V";
  case OP_NEXT:
    return "X";
  case OP_GLOBAL:
    return "G";
  case OP_FUTURE:
    return "F";
  case OP_PREC:
    return "Y";
  case OP_NOTPRECNOT:
    return "Z";
  case OP_HISTORICAL:
    return "H";
  case OP_ONCE:
    return "O";
  default:
    return NodeType_get_name(type);
  }
}

// Layouts of the regular forms.
enum class Layout {
  None,     // a special form or no match
  One,      // "\n(NAME " left ")"
  OneFlat,  // "(NAME " left ")"
  Two,      // "\n(NAME " left right ")"
  TwoFlat,  // "(NAME " left right ")"
  TwoTab,   // "\n\t(NAME " left right ")"
  OptRight, // "\n(NAME " left [right] ")"
  TwoLine,  // "\n (NAME " left right ")\n"
  OneLine,  // "\n (NAME " left ")\n"
  TwoSpace, // "\n(NAME " left right ") "
};

// The explicit cases take precedence over the node-type table, which is consulted only for types
// not listed here. A type given a layout is printed by regular() and never reaches special().
Layout layout_of(int type) {
  switch (type) {
  case TRANS:
  case INVAR:
  case ASSIGN:
  case FAIRNESS:
  case JUSTICE:
  case SPEC:
  case LTLSPEC:
  case INVARSPEC:
  case COMPUTE:
  case DEFINE:
  case ISA:
  case PROCESS:
  case CONSTANTS:
  case ITYPE:
    return Layout::One;
  case SCALAR:
  case CAST_BOOL:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
    return Layout::OneFlat;
  case INIT:
  case COMPASSION:
  case MODTYPE:
  case CONTEXT:
  case EBU:
  case ABU:
  case TWODOTS:
  case BOUNDED_SINCE:
  case BOUNDED_UNTIL:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case WORDARRAY:
  case UWCONST:
  case SWCONST:
  case WORDARRAY_TYPE:
    return Layout::Two;
  case DOT:
  case UNSIGNED_WORD:
  case SIGNED_WORD:
  case CONCATENATION:
  case EXTEND:
    return Layout::TwoFlat;
  case EQDEF:
    return Layout::TwoTab;
  case ATTIME:
  case SEMI:
  case IFTHENELSE:
  case COMMA:
  case RANGE:
  case ARRAY_TYPE:
  case ARRAY_DEF:
    return Layout::TwoLine;
  case CONSTRAINT:
  case SIMPWFF:
  case NEXTWFF:
  case LTLWFF:
  case CTLWFF:
  case COMPWFF:
  case COMPID:
    return Layout::OneLine;
  case MODULE:
  case ARRAY:
    return Layout::TwoSpace;
  // Special forms.
  case NEXT:
  case BIT_SELECTION:
  case CAST_TO_UNSIGNED_WORD:
    // These types have their own cases in special(); returning here keeps the table below from
    // choosing a regular layout for them.
    return Layout::None;
  default:
    break;
  }
  // The other operators print their children as the node-type table places
  // their operands: the left alone, the left and an optional bound, or both.
  switch (NodeType_operand_shape(type)) {
  case NodeShape::Unary:
  case NodeShape::List:
    return Layout::One;
  case NodeShape::Bounded:
    return Layout::OptRight;
  case NodeShape::Binary:
  case NodeShape::Conditional:
  case NodeShape::Select:
  case NodeShape::Valued:
    return Layout::Two;
  default:
    // Types of other shapes go to special(), where a type without a case prints the "No Match"
    // text.
    return Layout::None;
  }
}

// Describes one node at a time as parts of the run, which calls expand again for each queued child
// this printer handles. Every node with a form made here gets a final line break, so nested
// children end their own lines before the parent's closing parenthesis.
class SexpForms {
public:
  SexpForms(PrinterSexpCore_ptr printer, PrintRun& run)
      : printer_(printer), run_(run), errmgr_(TesselEnv_errors(printer->environment)) {}

  int expand(node_ptr n);

private:
  bool regular(node_ptr n, int type);
  void special(node_ptr n, int type);

  // For leaves that carry text, the child slot holds a string of the string manager instead of a
  // node; such a child must not be queued with run_.node.
  const char* text_of(node_ptr s) {
    return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(s));
  }

  PrinterSexpCore_ptr printer_;
  PrintRun& run_;
  ErrorMgr_ptr errmgr_;
};

// Derives the opening text, the closing text and the number of children from the layout. False is
// answered before any part is queued, so that special() can start the form from nothing.
bool SexpForms::regular(node_ptr n, int type) {
  const Layout layout = layout_of(type);
  const char* open = nullptr; // before the name
  const char* close = ")";    // after the children
  bool two = true;
  switch (layout) {
  case Layout::None:
    return false;
  case Layout::One:
    open = "\n(";
    two = false;
    break;
  case Layout::OneFlat:
    open = "(";
    two = false;
    break;
  case Layout::Two:
  case Layout::OptRight:
    open = "\n(";
    break;
  case Layout::TwoFlat:
    open = "(";
    break;
  case Layout::TwoTab:
    open = "\n\t(";
    break;
  case Layout::TwoLine:
    open = "\n (";
    close = ")\n";
    break;
  case Layout::OneLine:
    open = "\n (";
    close = ")\n";
    two = false;
    break;
  case Layout::TwoSpace:
    open = "\n(";
    close = ") ";
    break;
  }
  // SEMI replaces only the opening of its TwoLine layout, dropping the space after the line break;
  // its two children and the closing ")\n" stay those of the layout.
  if (type == SEMI) {
    run_.text("\n(SEMI ");
  } else {
    run_.text(open);
    run_.text(sexp_name(type));
    run_.text(" ");
  }
  run_.node(car(n), 0);
  // Only OptRight leaves out a Nil right child. In the other two-child layouts it is queued and
  // expands to " Nil ", so an INIT without a right child still shows that the place is empty.
  if (two && !(layout == Layout::OptRight && cdr(n) == Nil)) run_.node(cdr(n), 0);
  run_.text(close);
  return true;
}

// Handles the nodes whose children cannot simply be queued: leaves holding integers or strings,
// slots that may hold a BDD, and nested holders that are skipped in the output.
void SexpForms::special(node_ptr n, int type) {
  switch (type) {
  case BOOLEAN:
    run_.text("(BOOLEAN)");
    break;
  case FALSEEXP:
    run_.text("(FALSE)");
    break;
  case TRUEEXP:
    run_.text("(TRUE)");
    break;
  case SELF:
    run_.text("(SELF)");
    break;
  case BDD:
    run_.text("(BDD TO BE PRINTED)");
    break;
  case PSLSPEC:
    run_.text("\n(PSL specification)");
    break;
  case ATOM:
    run_.text("(ATOM ");
    // The text is copied into the part. With a bare C string the run would keep just the pointer
    // and read it later, when the part is printed.
    run_.text(std::string(text_of(car(n))));
    run_.text(")");
    break;
  case NUMBER:
    run_.text("\n(NUMBER ");
    // The number is stored in the child slot itself and recovered by NODE_TO_INT; the slot does
    // not point to a node.
    run_.text(format_int<20>("%d", NODE_TO_INT(car(n))));
    run_.text(")");
    break;
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: {
    const bool is_signed = type == NUMBER_SIGNED_WORD;
    auto* opts = TesselEnv_options(printer_->environment);
    // The output word format comes from the environment's options, so the same node can print
    // differently when that option changes. A null result is shown as empty text, leaving
    // "(NUMBER_SIGNED_WORD )" for the signed type.
    const char* text = WordNumber_to_based_string(reinterpret_cast<WordNumber_ptr>(car(n)),
                                                  get_output_word_format(opts), is_signed);
    run_.text(is_signed ? "\n(NUMBER_SIGNED_WORD " : "\n(NUMBER_UNSIGNED_WORD ");
    run_.text(std::string(text == nullptr ? "" : text));
    run_.text(")");
    break;
  }
  case NUMBER_BIG:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    run_.text(type == NUMBER_BIG    ? "\n(NUMBER_BIG "
              : type == NUMBER_FRAC ? "\n(NUMBER_FRAC "
              : type == NUMBER_REAL ? "\n(NUMBER_REAL "
                                    : "\n(NUMBER_EXP ");
    // These numbers are kept as strings and written as stored, without conversion, so no digits
    // are lost.
    run_.text(std::string(text_of(car(n))));
    run_.text(")");
    break;
  case NEXT:
    run_.text("\n(NEXT (");
    run_.node(car(n), 0);
    run_.text(")) ");
    break;
  case BIT:
    run_.text("\n(BIT ");
    run_.node(car(n), 0);
    // The right child is an integer and not a node; the format also closes the form, so index 3
    // adds " 3)".
    run_.text(format_int<20>(" %d)", NODE_TO_INT(cdr(n))));
    break;
  case GOTO:
    run_.text("\n (GOTO ");
    run_.node(car(n), 0);
    run_.text(format_int<20>(" %d)\n", NODE_TO_INT(cdr(n))));
    break;
  case BIT_SELECTION:
    run_.text("(BIT_SELECTION ");
    run_.node(car(n), 0);
    // The right child only groups two further operands. They are read out of it and queued
    // directly, so the grouping node leaves no trace in the text.
    run_.node(car(cdr(n)), 0);
    run_.node(cdr(cdr(n)), 0);
    run_.text(")");
    break;
  case CAST_TO_UNSIGNED_WORD:
    run_.text("\n\t(CAST_TO_UNSIGNED_WORD ");
    run_.node(car(n), 0);
    run_.text(",");
    run_.node(cdr(n), 0);
    run_.text(")");
    break;
  case VAR:
  case FROZENVAR:
  case IVAR:
    run_.text(type == VAR ? "\n(VAR " : type == FROZENVAR ? "\n (FROZENVAR " : "\n (IVAR ");
    // When both children are set, the left one is replaced by a fixed text and not walked, as it
    // may be a BDD. It is queued as a node only when the right child is Nil; with both Nil the
    // form contains " Nil ".
    if (car(n) != Nil && cdr(n) != Nil) {
      run_.text("(CAR (BDD TO BE PRINTED))(CDR ");
      run_.node(cdr(n), 0);
      run_.text(")");
    } else if (cdr(n) != Nil) {
      run_.text("(CDR ");
      run_.node(cdr(n), 0);
      run_.text(")");
    } else {
      run_.node(car(n), 0);
    }
    run_.text(")\n");
    break;
  case LAMBDA:
    run_.text("\n (LAMBDA ");
    // Either child may be a node or a BDD and nothing here tells them apart, so they are only
    // compared with Nil and never followed.
    run_.text(car(n) != Nil ? "<can be node or bdd>, " : "Nil, ");
    run_.text(cdr(n) != Nil ? "<can be node or bdd>" : "Nil");
    run_.text(")\n");
    break;
  case FAILURE:
    run_.text("(FAILURE line = ");
    run_.text(format_int<20>("%d", parser_line_shown(ErrorMgr_failure_get_lineno(errmgr_, n))));
    run_.text(", message = \"");
    run_.text(std::string(ErrorMgr_failure_get_msg(errmgr_, n)));
    run_.text("\", kind = ");
    run_.text(format_int<20>("%d", ErrorMgr_failure_get_kind(errmgr_, n)));
    run_.text(")");
    break;
  case SYNTAX_ERROR:
    // COLON(COLON(file name, line), COLON(text, text)): the last two are
    // plain character strings.
    run_.text("\n (SYNTAX_ERROR (COLON ");
    run_.text(std::string(text_of(car(car(n)))));
    run_.text(format_int<20>(" %d", NODE_TO_INT(cdr(car(n)))));
    run_.text(") (COLON ");
    run_.text(std::string(reinterpret_cast<const char*>(car(cdr(n)))));
    run_.text(std::string(reinterpret_cast<const char*>(cdr(cdr(n)))));
    run_.text("))\n");
    break;
  case INTERNAL_ARRAY_STRUCT: {
    // Each bound is an integer in the left child of its own holder node, and the right child of
    // the array node is a raw C array of node pointers, not a node.
    node_ptr bounds = cdr(car(n)); // (low holder, high holder)
    const int low = NODE_TO_INT(car(car(bounds)));
    const int high = NODE_TO_INT(car(cdr(bounds)));
    run_.text("\n(INTERNAL_ARRAY_STRUCT ");
    run_.text(car(car(n)) != Nil ? " typeof(...), " : " Nil, ");
    char buf[100];
    const int c = std::snprintf(buf, sizeof(buf), "[%d,%d]", low, high);
    SNPRINTF_CHECK(c, sizeof(buf));
    run_.text(std::string(buf));
    run_.text(", ");
    auto* elems = reinterpret_cast<node_ptr*>(cdr(n));
    // The array holds high - low + 1 elements, printed from the last to the first. Bounds 0 and 2
    // give elems[2], elems[1], elems[0], with a comma after the first two; a high bound below the
    // low one prints no element.
    for (int i = high - low; i >= 0; --i) {
      run_.node(elems[i], 0);
      if (i > 0) run_.text(", ");
    }
    run_.text(")");
    break;
  }
  default:
    // An unknown type is reported in the text itself with its number, and printing goes on as a
    // success.
    run_.text("\n\n ********* No Match \n");
    run_.text("********** Descriptor: ");
    run_.text(format_int<20>("%d \n", type));
    break;
  }
}

int SexpForms::expand(node_ptr n) {
  if (n == Nil) {
    (void)run_.write(" Nil "); // succeeds whatever the write gave
    return 1;
  }
  // This test and the one for Nil must precede everything that reads the node, because neither
  // value has a type. Both write at once and return without the final line break.
  if (n == printer_base_no_value_node()) return run_.write("No value");
  // The printer itself is asked first. An answer of 0 or more is final, whether success or
  // failure, and skips the forms and the line break below; a negative one means the node is still
  // to be described.
  const int own = printer_->target_form(run_, n);
  if (own >= 0) return own;
  const int type = node_get_type(n);
  if (!regular(n, type)) special(n, type);
  // Queued with close and not text, since the run drops waiting text parts after a failure but
  // still writes the closing ones.
  run_.close("\n");
  return 1;
}

} // namespace

PrinterSexpCore::PrinterSexpCore(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                                 bool handle_null)
    : PrinterBase(env, name, low, num, handle_null) {}

int PrinterSexpCore::print_node(node_ptr n, int priority) {
  PrintRun run(this);
  SexpForms forms(this, run);
  // The priority is dropped because each form brings its own parentheses. Children outside this
  // printer's range reach the master with the 0 they were queued with.
  return run.run(n, priority, [&](node_ptr m, int) { return forms.expand(m); });
}

Object_ptr PrinterSexpCore::copy() const {
  auto* c = new PrinterSexpCore(this);
  node_walker_copy_aux(this, c);
  return c;
}

PrinterSexpCore_ptr PrinterSexpCore_create(TesselEnv_ptr env, const char* name) {
  // The + 1 makes the last expression type part of the half-open range. Passing true for null
  // nodes brings Nil and the no-value node here, which the first two tests of expand rely on.
  return new PrinterSexpCore(env, name, TESSEL_CORE_SYMBOL_FIRST,
                             TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1, true);
}
