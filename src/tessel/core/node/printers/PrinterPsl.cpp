// The PSL printer: the concrete syntax of SEREs, replicators, suffix
// implications, the within/whilenot/next families and the binary PSL
// operators. Operands are printed with the priority this printer received;
// core operands go back through the master. Forms are described to a
// PrintRun, so long chains print without recursion.
#include "tessel/core/node/printers/PrinterPsl.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Readers of the PSL node layout: the operator is the node type, a SERE one
// of the five SERE types.
int op_of(node_ptr n) {
  return node_get_type(n);
}
// The range test holds only while the SERE types stay contiguous between PSL_SERE and
// PSL_SERE_REPEATED. Nil is ruled out first, since op_of has to read a type from the node.
bool is_sere(node_ptr n) {
  return n != Nil && op_of(n) >= PSL_SERE && op_of(n) <= PSL_SERE_REPEATED;
}
bool is_boolean_type(node_ptr n) {
  return n != Nil && op_of(n) == BOOLEAN;
}
// Optional parts are read through this and right_of, so that a missing pair yields Nil for both of
// its members instead of a read through a null pointer.
node_ptr left_of(node_ptr n) {
  return n == Nil ? Nil : car(n);
}
node_ptr right_of(node_ptr n) {
  return n == Nil ? Nil : cdr(n);
}

// The binary operators, written between their operands in parentheses.
constexpr NodeTypeText BINARY_FORMS[] = {{PSL_BEFORE_STRONG, "before!"},
                                         {PSL_BEFORE, "before"},
                                         {PSL_BEFORE_STRONG_INCL, "before!_"},
                                         {PSL_BEFORE_INCL, "before_"},
                                         {PSL_UNTIL_STRONG, "until!"},
                                         {PSL_UNTIL, "until"},
                                         {PSL_UNTIL_STRONG_INCL, "until!_"},
                                         {PSL_UNTIL_INCL, "until_"},
                                         {PSL_ABORT, "abort"},
                                         {PSL_W, "W"},
                                         {PSL_AMP_AMP, "&&"},
                                         {PSL_OR, "or"},
                                         {PSL_CARET, "^"},
                                         {PSL_TILDE, "~"},
                                         {PSL_EQ_EQ, "=="},
                                         {PSL_PIPE_PIPE, "||"}};

// Turns one node into parts queued on the run; nothing is printed here. The run calls expand again
// for each queued operand that the PSL printer handles, so these methods never call each other for
// operands. The run is held by reference and must outlive this object.
class PslForms {
public:
  PslForms(PrinterPsl_ptr printer, PrintRun& run)
      : run_(run), errmgr_(TesselEnv_errors(printer->environment)) {}

  int expand(node_ptr n, int priority);

private:
  // The forms of the other kinds of node: what expand answers, or -1 when
  // the operator is not of that kind.
  int sere_form(node_ptr n, int op, int p);
  int property_form(node_ptr n, int op, int p);
  // PSL_UNTIL(a, b) becomes "(a until b)". The run keeps only the pointer of a C string until the
  // part is printed, so op must be static text, as the entries of BINARY_FORMS are.
  void infix(node_ptr n, const char* op, int priority) {
    run_.text("(");
    run_.node(car(n), priority);
    run_.text(" ");
    run_.text(op);
    run_.text(" ");
    run_.node(cdr(n), priority);
    run_.text(")");
  }

  PrintRun& run_;
  ErrorMgr_ptr errmgr_;
};

// A SERE: concatenation, fusion, repetition, braces, compounds.
int PslForms::sere_form(node_ptr n, int op, int p) {
  node_ptr l = car(n);
  node_ptr r = cdr(n);
  switch (op) {
  case PSL_SERE:
    // A SERE operand brings its own braces, so none are added around it: PSL_SERE(a) gives "{a}",
    // and PSL_SERE(PSL_SERE(a)) gives "{a}" too.
    if (is_sere(l)) {
      run_.node(l, p);
    } else {
      run_.text("{");
      run_.node(l, p);
      run_.text("}");
    }
    break;
  // Each level keeps its braces, so the grouping of a chain stays visible: PSL_SERE_CONCAT(a,
  // PSL_SERE_CONCAT(b, c)) gives "{a; {b; c}}".
  case PSL_SERE_CONCAT:
  case PSL_SERE_FUSION:
    run_.text("{");
    run_.node(l, p);
    run_.text(op == PSL_SERE_CONCAT ? "; " : " : ");
    run_.node(r, p);
    run_.text("}");
    break;
  // The left child is the repetition mark, whose own left child is the repeated expression; the
  // right child is the optional count. A PSL_REPEAT_STAR mark over a with count 3 gives "{a[*3]}".
  // With neither expression nor count it gives "{[*]}".
  case PSL_SERE_REPEATED: {
    const char* mark = nullptr;
    switch (op_of(l)) {
    case PSL_REPEAT_STAR:
      mark = "*";
      break;
    case PSL_REPEAT_EQ:
      mark = "=";
      break;
    case PSL_REPEAT_GOTO:
      mark = "->";
      break;
    case PSL_REPEAT_PLUS:
      mark = "+";
      break;
    default:
      ErrorMgr_internal_error(errmgr_,
                              "printer_psl_print_node: Unsupported sere repeated operator");
    }
    run_.text("{");
    if (car(l) != Nil) run_.node(car(l), p);
    run_.text("[");
    run_.text(mark);
    if (r != Nil) run_.node(r, p);
    run_.text("]}");
    break;
  }
  // Unlike PSL_SERE, this form adds its braces whatever the operand is: PSL_BRACED(PSL_SERE(a))
  // gives "{{a}}".
  case PSL_BRACED:
    run_.text("{");
    run_.node(l, p);
    run_.text("}");
    break;
  // The left child is the connective node, and it holds both operands. Only its type is read and
  // it is never queued itself; queued, a PSL_AMP_AMP would take the infix form "(a && b)" instead
  // of "{a && b}".
  case PSL_SERE_COMPOUND: {
    const char* conn = nullptr;
    switch (op_of(l)) {
    case OR:
      conn = " | ";
      break;
    case PSL_AMP_AMP:
      conn = " && ";
      break;
    case AND:
      conn = " & ";
      break;
    default:
      ErrorMgr_internal_error(errmgr_,
                              "printer_psl_print_node: Unsupported sere compound operator");
    }
    run_.text("{");
    run_.node(car(l), p);
    run_.text(conn);
    run_.node(cdr(l), p);
    run_.text("}");
    break;
  }
  default:
    // No part has been queued on this path, so the caller can go on to property_form with a clean
    // form.
    return -1;
  }
  return 1;
}

// A property or an operator other than the binary ones.
int PslForms::property_form(node_ptr n, int op, int p) {
  node_ptr l = car(n);
  node_ptr r = cdr(n);
  switch (op) {
  case PSL_REPL_PROP:
    run_.text("( ");
    run_.node(l, p);
    run_.text(" : ");
    run_.node(r, p);
    run_.text(" )");
    break;
  case PSL_INF:
    run_.text("inf");
    break;
  case PSL_FORALL:
  case PSL_FORANY: {
    // The right child pairs an optional index range with the set of values. With i on the left,
    // range 0 to 3 and value v, the text is "forall i [0:3] in {v}"; without a range the brackets
    // disappear.
    node_ptr range = left_of(r);
    node_ptr values = right_of(r);
    run_.text(op == PSL_FORALL ? "forall " : "forany ");
    run_.node(l, p);
    if (range != Nil) {
      run_.text(" [");
      run_.node(range, p);
      run_.text("]");
    }
    run_.text(" in ");
    // The boolean type stands as a set by itself and is written bare; other values are enclosed in
    // braces.
    if (is_boolean_type(values)) {
      run_.node(values, p);
    } else {
      run_.text("{");
      run_.node(values, p);
      run_.text("}");
    }
    break;
  }
  case PSL_ALWAYS:
  case PSL_NEVER:
  case PSL_EVENTUALLY_STRONG:
    run_.text(op == PSL_ALWAYS ? "always " : op == PSL_NEVER ? "never " : "eventually! ");
    // The braces of a SERE already delimit it, so PSL_ALWAYS(PSL_SERE(b)) prints "always {b}",
    // while another operand gets parentheses.
    if (is_sere(l)) {
      run_.node(l, p);
    } else {
      run_.text("(");
      run_.node(l, p);
      run_.text(")");
    }
    break;
  case PSL_WITHIN_STRONG:
  case PSL_WITHIN:
  case PSL_WITHIN_STRONG_INCL:
  case PSL_WITHIN_INCL:
    run_.text(op == PSL_WITHIN_STRONG        ? "within!"
              : op == PSL_WITHIN             ? "within"
              : op == PSL_WITHIN_STRONG_INCL ? "within!_"
                                             : "within_");
    run_.text(" (");
    // The left child is a pair with the two delimiters and the right child is the property, giving
    // "within! (a, b) p".
    run_.node(left_of(l), p);
    run_.text(", ");
    run_.node(right_of(l), p);
    run_.text(") ");
    run_.node(r, p);
    break;
  case PSL_WHILENOT_STRONG:
  case PSL_WHILENOT:
  case PSL_WHILENOT_STRONG_INCL:
  case PSL_WHILENOT_INCL:
    run_.text(op == PSL_WHILENOT_STRONG        ? "whilenot!"
              : op == PSL_WHILENOT             ? "whilenot"
              : op == PSL_WHILENOT_STRONG_INCL ? "whilenot!_"
                                               : "whilenot_");
    run_.text(" (");
    run_.node(l, p);
    run_.text(") ");
    run_.node(r, p);
    break;
  case PSL_NEXT_EVENT_A_STRONG:
  case PSL_NEXT_EVENT_A:
  case PSL_NEXT_EVENT_E_STRONG:
  case PSL_NEXT_EVENT_E:
    run_.text(op == PSL_NEXT_EVENT_A_STRONG   ? "next_event_a!"
              : op == PSL_NEXT_EVENT_A        ? "next_event_a"
              : op == PSL_NEXT_EVENT_E_STRONG ? "next_event_e!"
                                              : "next_event_e");
    run_.text(" (");
    // The printing order differs from the child order: the property is the left child but comes
    // last, and the right child pairs the range with the event. Property p, range 1 to 3 and event
    // e give "next_event_a (e) [1:3] (p)".
    run_.node(right_of(r), p);
    run_.text(") [");
    run_.node(left_of(r), p);
    run_.text("] (");
    run_.node(l, p);
    run_.text(")");
    break;
  case PSL_NEXT_EVENT_STRONG:
  case PSL_NEXT_EVENT:
    run_.text(op == PSL_NEXT_EVENT_STRONG ? "next_event!" : "next_event");
    run_.text(" (");
    run_.node(right_of(r), p);
    run_.text(")");
    // The count is optional here, unlike in the next_event_a and next_event_e forms: without it
    // the text is "next_event (e) (p)".
    if (left_of(r) != Nil) {
      run_.text(" [");
      run_.node(left_of(r), p);
      run_.text("]");
    }
    run_.text(" (");
    run_.node(l, p);
    run_.text(")");
    break;
  case PSL_NEXT_A_STRONG:
  case PSL_NEXT_E_STRONG:
  case PSL_NEXT_A:
  case PSL_NEXT_E:
  case PSL_NEXT_STRONG:
  case PSL_NEXT:
    run_.text(op == PSL_NEXT_A_STRONG   ? "next_a!"
              : op == PSL_NEXT_E_STRONG ? "next_e!"
              : op == PSL_NEXT_A        ? "next_a"
              : op == PSL_NEXT_E        ? "next_e"
              : op == PSL_NEXT_STRONG   ? "next!"
                                        : "next");
    // The count sits in the left child of a holder node, and both the holder and the count may be
    // Nil. Count 2 gives "next [2] (p)", no count gives "next (p)".
    if (r != Nil && car(r) != Nil) {
      run_.text(" [");
      run_.node(car(r), p);
      run_.text("]");
    }
    run_.text(" (");
    run_.node(l, p);
    run_.text(")");
    break;
  case PSL_X_STRONG:
  case PSL_X:
    run_.text(op == PSL_X_STRONG ? "X!" : "X");
    // The space before the parenthesis belongs to the bracketed part, so the text is "X(p)"
    // without a count and "X [2] (p)" with one.
    if (r != Nil) {
      run_.text(" [");
      run_.node(car(r), p);
      run_.text("] ");
    }
    run_.text("(");
    run_.node(l, p);
    run_.text(")");
    break;
  case PSL_RANGE:
    run_.node(l, p);
    // A range without an upper bound is printed as it is read: "2..".
    if (r != Nil && node_get_type(r) == PSL_INF) {
      run_.text("..");
      break;
    }
    // A bounded range keeps the colon, so 2 and 5 give "2:5". Inside a repetition this yields
    // "{a[*2:5]}".
    run_.text(":");
    run_.node(r, p);
    break;
  // The left child pairs the condition with the first branch; the right child is the other branch.
  // No parentheses are added, so the result is plain "c ? a : b".
  case PSL_ITE:
    run_.node(left_of(l), p);
    run_.text(" ? ");
    run_.node(right_of(l), p);
    run_.text(" : ");
    run_.node(r, p);
    break;
  case PSL_SELECT:
    run_.text("select(");
    run_.node(l, p);
    run_.text(", ");
    run_.node(left_of(r), p);
    run_.text(", ");
    run_.node(right_of(r), p);
    run_.text(")");
    break;
  case PSL_SUFFIX_IMPL_OVERLAP:
  case PSL_SUFFIX_IMPL_DIAMOND:
  case PSL_SUFFIX_IMPL_NEXT:
    run_.text("(");
    run_.node(left_of(l), p);
    run_.text(op == PSL_SUFFIX_IMPL_OVERLAP   ? " |-> "
              : op == PSL_SUFFIX_IMPL_DIAMOND ? " <>-> "
                                              : " |=> ");
    run_.node(right_of(l), p);
    // The right child is only a flag: when it is not Nil the strong mark is appended, and its
    // content is never printed. PSL_SERE(a) implying b gives "({a} |-> b)", or "({a} |-> b!)" with
    // the flag.
    if (r != Nil) run_.text("!");
    run_.text(")");
    break;
  default:
    return -1;
  }
  return 1;
}

int PslForms::expand(node_ptr n, int p) {
  const int op = op_of(n);
  if (const char* text = NodeType_text_of(BINARY_FORMS, op)) {
    infix(n, text, p);
    return 1;
  }
  // A negative answer means "not mine", so the three groups are tried in turn: the table of binary
  // operators, the SEREs, then the properties. A new operator must be added to exactly one of
  // them.
  int result = sere_form(n, op, p);
  if (result < 0) result = property_form(n, op, p);
  if (result >= 0) return result;
  // The repetition marks print inside PSL_SERE_REPEATED only.
  ErrorMgr_internal_error(errmgr_, "printer_psl_print_node: not supported type");
  return 1;
}

} // namespace

PrinterPsl::PrinterPsl(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                       bool handle_null)
    : PrinterBase(env, name, low, num, handle_null) {}

int PrinterPsl::print_node(node_ptr n, int priority) {
  // Each call has its own run, so a PSL node reached again through the master, below a core
  // operand, cannot disturb the parts still waiting in the outer run.
  PrintRun run(this);
  PslForms forms(this, run);
  return run.run(n, priority, [&](node_ptr m, int prio) { return forms.expand(m, prio); });
}

// A subclass must override this as well, since it creates a plain PrinterPsl whatever the dynamic
// type of the source is.
Object_ptr PrinterPsl::copy() const {
  auto* c = new PrinterPsl(this);
  node_walker_copy_aux(this, c);
  return c;
}

PrinterPsl_ptr PrinterPsl_create(TesselEnv_ptr env, const char* name) {
  // The base takes a half-open range, so TESSEL_PSL_SYMBOL_LAST itself is the first type left out.
  // Null nodes are not handled: a Nil operand is handed to the master for another walker.
  return new PrinterPsl(env, name, TESSEL_PSL_SYMBOL_FIRST,
                        TESSEL_PSL_SYMBOL_LAST - TESSEL_PSL_SYMBOL_FIRST, false);
}
