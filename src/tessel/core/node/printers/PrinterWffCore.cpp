// The model-syntax printers: the priority table that decides parentheses,
// the forms of every core node type, and the case blocks, flat for
// PrinterWffCore and indented for PrinterIWffCore. The form of each node is
// described to a PrintRun, which prints long spines (chains of operators,
// lists, case alternatives) without recursion.
#include "tessel/core/node/printers/PrinterWffCore.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/node/printers/PrinterIWffCore.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/error_stops.h"

#include <cstddef>
#include <cstdio>

namespace {

// Highest priority: an operand printed with it parenthesises every operator.
constexpr int kBitSelectionOperand = 18;

// Formats one integer into a fixed buffer of the given size, stopping the
// program when it does not fit.
template <std::size_t N> std::string format_int(const char* fmt, int value) {
  char buf[N];
  const int c = std::snprintf(buf, N, fmt, value);
  SNPRINTF_CHECK(c, N);
  return buf;
}

// The parts of an INTERNAL_ARRAY_STRUCT node: its left child holds the
// subtype on the left and, on the right, a node whose left and right
// children hold the bounds (each in its left child); its right child is an
// array of one node per index from the lower to the upper bound.
node_ptr internal_array_subtype(node_ptr n) {
  return car(car(n));
}
int internal_array_lower_bound(node_ptr n) {
  return NODE_TO_INT(car(car(cdr(car(n)))));
}
int internal_array_upper_bound(node_ptr n) {
  return NODE_TO_INT(car(cdr(cdr(car(n)))));
}
node_ptr* internal_array_local_array(node_ptr n) {
  return reinterpret_cast<node_ptr*>(cdr(n));
}

// The operators of one shape each, by node type: written prefix, infix
// (both parenthesised when their own priority is not above the enclosing
// one) or always parenthesised, with their text and own priority.
struct OperatorForm {
  int type;
  const char* text;
  int own;
};
constexpr OperatorForm PREFIX_FORMS[] = {
    {VAR, "VAR ", 8},
    {IVAR, "IVAR ", 8},
    {EX, "EX ", 8},
    {AX, "AX ", 8},
    {EF, "EF ", 8},
    {AF, "AF ", 8},
    {EG, "EG ", 8},
    {AG, "AG ", 8},
    {OP_NEXT, " X ", 8},
    {OP_PREC, " Y ", 8},
    {OP_NOTPRECNOT, " Z ", 8},
    {OP_TIMED_NEXT, " X~ ", 8},
    {OP_TIMED_PREC, " Y~ ", 8},
    {NOT, "!", 17},
};
constexpr OperatorForm INFIX_FORMS[] = {
    {EQDEF, ":=", 1},     {TWODOTS, "..", 3},   {EQUAL, "=", 9},
    {NOTEQUAL, "!=", 9},  {LT, "<", 9},         {GT, ">", 9},
    {LE, "<=", 9},        {GE, ">=", 9},        {SETIN, "in", 10},
    {UNION, "union", 11}, {LSHIFT, "<<", 12},   {RSHIFT, ">>", 12},
    {LROTATE, "<<<", 12}, {RROTATE, ">>>", 12}, {MOD, "mod", 14},
    {TIMES, "*", 15},     {DIVIDE, "/", 15},    {CONCATENATION, "::", 16},
};
constexpr OperatorForm PARENTHESISED_FORMS[] = {
    {IMPLIES, "->", 4}, {IFF, "<->", 4}, {XOR, "xor", 4},     {XNOR, "xnor", 4},  {OR, "|", 5},
    {SINCE, "S", 8},    {UNTIL, "U", 8}, {TRIGGERED, "T", 8}, {RELEASES, "V", 8},
};
// The functions of one or two operands, by node type: the name with its
// opening parenthesis and (two operands) the separator.
struct FunctionForm {
  int type;
  const char* name;
  const char* separator = nullptr;
};
constexpr FunctionForm FUNCTION1_FORMS[] = {
    {NEXT, "next("},
    {SMALLINIT, "init("},
    {CAST_BOOL, "bool("},
    {CAST_WORD1, "word1("},
    {CAST_SIGNED, "signed("},
    {CAST_UNSIGNED, "unsigned("},
    {WSIZEOF, "sizeof("},
    {CAST_TOINT, "toint("},
    {COUNT, "count("},
    {TYPEOF, "typeof("},
    {FLOOR, "floor("},
    {TIME_UNTIL, "time_until("},
    {TIME_SINCE, "time_since("},
};
constexpr FunctionForm FUNCTION2_FORMS[] = {
    {WAREAD, "READ(", ", "},    {UWCONST, "uwconst(", ", "},        {SWCONST, "swconst(", ", "},
    {WRESIZE, "resize(", ", "}, {CONST_ARRAY, "CONSTARRAY(", ", "}, {EXTEND, "extend(", " , "},
};

template <class Form, std::size_t N> const Form* form_of(const Form (&forms)[N], int type) {
  for (const Form& f : forms)
    if (f.type == type) return &f;
  return nullptr;
}

// The form of one node in the model syntax, described to a PrintRun.
class WffForms {
public:
  WffForms(PrinterWffCore_ptr printer, PrintRun& run, bool indent_cases)
      : printer_(printer), run_(run), indent_cases_(indent_cases),
        errmgr_(TesselEnv_errors(printer->environment)) {}

  int expand(node_ptr n, int priority);

private:
  // An operator printed with the test: parenthesised when its own priority
  // is not above the enclosing one.
  void open_if(bool paren) {
    if (paren) run_.text("(");
  }
  void close_if(bool paren) {
    if (paren) run_.text(")");
  }

  void prefix(node_ptr n, const char* op, int own, int priority) {
    const bool paren = own <= priority;
    open_if(paren);
    run_.text(op);
    run_.node(car(n), own);
    close_if(paren);
  }

  void infix(node_ptr n, const char* op, int own, int priority) {
    const bool paren = own <= priority;
    open_if(paren);
    infix_operands(n, op, own);
    close_if(paren);
  }

  void infix_operands(node_ptr n, const char* op, int own) {
    if (car(n) != Nil) {
      run_.node(car(n), own);
      run_.text(" ");
      run_.text(op);
      run_.text(" ");
    }
    run_.node(cdr(n), own);
  }

  void always_paren(node_ptr n, const char* op, int own) {
    run_.text("(");
    infix_operands(n, op, own);
    run_.text(")");
  }

  void function1(const char* name, node_ptr arg) {
    run_.text(name);
    run_.node(arg, 0);
    run_.text(")");
  }

  void function2(node_ptr n, const char* name, const char* sep) {
    run_.text(name);
    run_.node(car(n), 0);
    run_.text(sep);
    run_.node(cdr(n), 0);
    run_.text(")");
  }
  // The left operand, then the right one between two brackets: a call or an
  // array subscript.
  void applied(node_ptr n, const char* open, const char* close) {
    run_.node(car(n), 0);
    run_.text(open);
    run_.node(cdr(n), 0);
    run_.text(close);
  }

  void case_block(node_ptr n);
  void word_type(node_ptr n, bool is_signed, int priority);
  void internal_array(node_ptr n);
  int word_constant(node_ptr n, bool is_signed);
  // The operators and functions of the tables above: true when n's type is
  // one of theirs, written.
  bool tabled(node_ptr n, int type, int priority);
  // The forms of the other kinds of node: what expand answers, or -1 when
  // n's type is not of that kind.
  int leaf(node_ptr n, int type);
  int operator_form(node_ptr n, int type, int priority);
  int structural_form(node_ptr n, int type, int priority);

  PrinterWffCore_ptr printer_;
  PrintRun& run_;
  bool indent_cases_; // lay out CASE and IFTHENELSE as indented blocks
  ErrorMgr_ptr errmgr_;
};

int WffForms::word_constant(node_ptr n, bool is_signed) {
  auto* opts = TesselEnv_options(printer_->environment);
  const char* text = WordNumber_to_based_string(reinterpret_cast<WordNumber_ptr>(car(n)),
                                                get_output_word_format(opts), is_signed);
  if (text == nullptr) return 0; // no text for this constant in this base
  return run_.write(text);
}

// CASE(COLON(c, v), rest): the alternatives go on while the rest is again a
// CASE or an IFTHENELSE; anything else is the default.
void WffForms::case_block(node_ptr n) {
  run_.text("case");
  if (indent_cases_) run_.indent();
  run_.text("\n");
  node_ptr alt = n;
  for (; alt != Nil && (node_get_type(alt) == CASE || node_get_type(alt) == IFTHENELSE);
       alt = cdr(alt)) {
    run_.node(car(car(alt)), 0);
    run_.text(" : ");
    run_.node(cdr(car(alt)), 0);
    run_.text(";\n");
  }
  if (alt == Nil || node_get_type(alt) != FAILURE) {
    run_.text("TRUE : ");
    run_.node(alt, 0);
    run_.text(indent_cases_ ? ";" : ";\n");
  }
  if (indent_cases_) {
    run_.deindent();
    run_.text("\n");
  }
  run_.text("esac");
}

void WffForms::word_type(node_ptr n, bool is_signed, int priority) {
  node_ptr width = car(n);
  if (width != Nil && node_get_type(width) == NUMBER) {
    run_.text(is_signed ? "signed word[" : "word[");
    run_.node(width, 0);
    run_.text("]");
    return;
  }
  // A word given as a list of bit expressions: their concatenation.
  const bool paren = priority >= 16;
  open_if(paren);
  bool first = true;
  for (node_ptr bits = width; bits != Nil; bits = cdr(bits)) {
    run_.text(first ? "word1(" : " :: word1(");
    run_.node(car(bits), 16);
    run_.text(")");
    first = false;
  }
  close_if(paren);
}

void WffForms::internal_array(node_ptr n) {
  run_.text("INTERNAL_ARRAY_STRUCT(");
  run_.text(internal_array_subtype(n) != Nil ? "typeof(...), " : "Nil, ");
  char buf[100];
  const int c = std::snprintf(buf, sizeof(buf), "[%d,%d]", internal_array_lower_bound(n),
                              internal_array_upper_bound(n));
  SNPRINTF_CHECK(c, sizeof(buf));
  run_.text(std::string(buf));
  run_.text(", ");
  const int size = internal_array_upper_bound(n) - internal_array_lower_bound(n) + 1;
  node_ptr* elems = internal_array_local_array(n);
  for (int i = size - 1; i >= 0; --i) {
    run_.node(elems[i], 0);
    if (i > 0) run_.text(", ");
  }
  run_.text(")");
}

bool WffForms::tabled(node_ptr n, int type, int priority) {
  if (const OperatorForm* f = form_of(PREFIX_FORMS, type)) {
    prefix(n, f->text, f->own, priority);
  } else if (const OperatorForm* f = form_of(INFIX_FORMS, type)) {
    infix(n, f->text, f->own, priority);
  } else if (const OperatorForm* f = form_of(PARENTHESISED_FORMS, type)) {
    always_paren(n, f->text, f->own);
  } else if (const FunctionForm* f = form_of(FUNCTION1_FORMS, type)) {
    function1(f->name, car(n));
  } else if (const FunctionForm* f = form_of(FUNCTION2_FORMS, type)) {
    function2(n, f->name, f->separator);
  } else {
    return false;
  }
  return true;
}

// Constants, names and numbers.
int WffForms::leaf(node_ptr n, int type) {
  switch (type) {
  case FALSEEXP:
    return run_.write("FALSE");
  case TRUEEXP:
    return run_.write("TRUE");
  case SELF:
    return run_.write("self");
  case BOOLEAN:
    return run_.write("boolean");
  case ATOM:
    if (!run_.write(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))))) return 0;
    if (cdr(n) != Nil) return run_.write(format_int<20>("_%d", NODE_TO_INT(cdr(n))).c_str());
    return 1;
  case NUMBER:
    return run_.write(format_int<20>("%d", NODE_TO_INT(car(n))).c_str());
  case NUMBER_UNSIGNED_WORD:
    return word_constant(n, false);
  case NUMBER_SIGNED_WORD:
    return word_constant(n, true);
  case NUMBER_BIG:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return run_.write(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))));
  case FAILURE: {
    const int line = parser_line_shown(ErrorMgr_failure_get_lineno(errmgr_, n));
    return run_.write("FAILURE(\"") && run_.write(ErrorMgr_failure_get_msg(errmgr_, n)) &&
           run_.write("\", line ") && run_.write(format_int<20>("%d", line).c_str()) &&
           run_.write(")");
  }
  default:
    return -1;
  }
  return 1;
}

// The operators the tables leave out.
int WffForms::operator_form(node_ptr n, int type, int priority) {
  switch (type) {
  // Prefix operators with the test.
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_HISTORICAL:
  case OP_ONCE: {
    const bool g = type == OP_GLOBAL, f = type == OP_FUTURE, h = type == OP_HISTORICAL;
    if (cdr(n) == Nil) {
      prefix(n, g ? " G " : f ? " F " : h ? " H " : " O ", 8, priority);
      break;
    }
    // A bounded operator is never parenthesised.
    run_.text(g ? " G [" : f ? " F [" : h ? " H [" : " O [");
    run_.node(car(cdr(n)), 0);
    run_.text(",");
    run_.node(cdr(cdr(n)), 0);
    run_.text("] ");
    run_.node(car(n), 0);
    break;
  }
  case UMINUS: {
    node_ptr arg = car(n);
    const bool spaced = arg != Nil && node_get_type(arg) == NUMBER_SIGNED_WORD &&
                        WordNumber_get_sign(reinterpret_cast<WordNumber_ptr>(car(arg)));
    prefix(n, spaced ? "- " : "-", 17, priority);
    break;
  }

  // Infix operators with the test.
  case PLUS:
  case MINUS: {
    const char* op = type == PLUS ? "+" : "-";
    if (cdr(n) == Nil)
      prefix(n, op, 17, priority);
    else
      infix(n, op, 13, priority);
    break;
  }

  // Infix operators always parenthesised.
  case AND:
    if (car(n) == Nil && cdr(n) == Nil) return run_.write("TRUE");
    if (car(n) == Nil || cdr(n) == Nil)
      run_.node(car(n) == Nil ? cdr(n) : car(n), 0);
    else
      always_paren(n, "&", 6);
    break;

  // Bounded and path-quantified temporal operators.
  case EBF:
  case EBG:
  case ABF:
  case ABG: {
    const bool paren = 8 <= priority;
    open_if(paren);
    run_.text(type == EBF ? "EBF " : type == EBG ? "EBG " : type == ABF ? "ABF " : "ABG ");
    run_.node(car(cdr(n)), 8);
    run_.text("..");
    run_.node(cdr(cdr(n)), 8);
    run_.text(" ");
    run_.node(car(n), 8);
    close_if(paren);
    break;
  }
  case EU:
  case AU:
    run_.text(type == EU ? "E" : "A");
    run_.text(" [ ");
    run_.node(car(n), 8);
    run_.text(" U ");
    run_.node(cdr(n), 8);
    run_.text(" ] ");
    break;
  case EBU:
  case ABU:
    run_.text(type == EBU ? "E" : "A");
    run_.text(" [ ");
    run_.node(car(car(n)), 8);
    run_.text(" BU ");
    run_.node(car(cdr(n)), 8);
    run_.text("..");
    run_.node(cdr(cdr(n)), 8);
    run_.text(" ");
    run_.node(cdr(car(n)), 8);
    run_.text(" ] ");
    break;
  case MINU:
  case MAXU:
    run_.text(type == MINU ? "MIN" : "MAX");
    run_.text(" [ ");
    run_.node(car(n), 8);
    run_.text(" , ");
    run_.node(cdr(n), 8);
    run_.text(" ] ");
    break;
  case BOUNDED_SINCE:
  case BOUNDED_UNTIL:
    run_.text("((");
    run_.node(car(car(n)), 0);
    run_.text(") ");
    run_.text(type == BOUNDED_SINCE ? "S" : "U");
    run_.text(" [");
    run_.node(car(cdr(n)), 0);
    run_.text(",");
    run_.node(cdr(cdr(n)), 0);
    run_.text("] (");
    run_.node(cdr(car(n)), 0);
    run_.text("))");
    break;
  default:
    return -1;
  }
  return 1;
}

// Function-like and structural forms.
int WffForms::structural_form(node_ptr n, int type, int priority) {
  switch (type) {
  // Function-like forms.
  case TIME:
    return run_.write("time");
  case NFUNCTION:
    // A function application: the name, then its arguments.
    applied(n, "(", ")");
    break;
  case WAWRITE:
    run_.text("WRITE(");
    run_.node(car(n), 0);
    run_.text(", ");
    run_.node(car(cdr(n)), 0);
    run_.text(", ");
    run_.node(cdr(cdr(n)), 0);
    run_.text(")");
    break;
  case CAST_TO_UNSIGNED_WORD:
    run_.text("unsigned word[");
    run_.node(cdr(n), 0);
    run_.text("](");
    run_.node(car(n), 0);
    run_.text(")");
    break;

  // Structural forms.
  case CONSTANTS:
    run_.text("CONSTANTS ");
    run_.node(car(n), 0);
    run_.text(";");
    break;
  case ATTIME:
    run_.text("@");
    run_.node(cdr(n), 0);
    run_.text("{");
    run_.node(car(n), 0);
    run_.text("}");
    break;
  case CONTEXT:
    run_.node(cdr(n), 0);
    if (car(n) != Nil) {
      run_.text(" IN ");
      run_.node(car(n), 0);
    }
    break;
  case ARRAY:
    applied(n, "[", "]");
    break;
  case SCALAR:
    run_.text("{");
    run_.node(car(n), 0);
    run_.text("}");
    break;
  case CONS:
    run_.node(car(n), 0);
    if (cdr(n) != Nil) {
      run_.text(", ");
      run_.node(cdr(n), 0);
    }
    break;
  case DOT:
    if (car(n) != Nil) {
      run_.node(car(n), 0);
      run_.text(".");
    }
    run_.node(cdr(n), 0);
    break;
  case BIT:
    run_.node(car(n), 0);
    run_.text(format_int<30>(".%d", NODE_TO_INT(cdr(n))));
    break;
  case BIT_SELECTION:
    run_.node(car(n), kBitSelectionOperand);
    run_.text("[");
    run_.node(car(cdr(n)), 0);
    run_.text(" : ");
    run_.node(cdr(cdr(n)), 0);
    run_.text("]");
    break;
  case UNSIGNED_WORD:
    word_type(n, false, priority);
    break;
  case SIGNED_WORD:
    word_type(n, true, priority);
    break;
  case ARRAY_DEF:
    run_.text("[");
    run_.node(car(n), 0);
    run_.text("]");
    break;
  case WORDARRAY_TYPE:
    run_.text("array word[");
    run_.node(car(n), 0);
    run_.text("] of ");
    run_.node(cdr(n), 0);
    break;
  case ITYPE:
    run_.node(car(n), 0);
    break;
  case IFTHENELSE:
    if (indent_cases_) {
      case_block(n);
      break;
    }
    run_.text(" (");
    run_.node(car(car(n)), 0);
    run_.text(" ? ");
    run_.node(cdr(car(n)), 0);
    run_.text(" : ");
    run_.node(cdr(n), 0);
    run_.text(") ");
    break;
  case CASE:
    case_block(n);
    break;
  case INTERNAL_ARRAY_STRUCT:
    internal_array(n);
    break;
  default:
    return -1;
  }
  return 1;
}

int WffForms::expand(node_ptr n, int priority) {
  if (n == Nil) return 1;
  if (n == printer_base_no_value_node()) return run_.write("*no value*");

  const int own = printer_->target_form(run_, n, priority);
  if (own >= 0) return own;

  const int type = node_get_type(n);
  if (tabled(n, type, priority)) return 1;
  int r = leaf(n, type);
  if (r < 0) r = operator_form(n, type, priority);
  if (r < 0) r = structural_form(n, type, priority);
  if (r >= 0) return r;
  ErrorMgr_internal_error(errmgr_, "%s: not supported type = %d", printer_->print_function_name(),
                          type);
  return 1;
}

} // namespace

PrinterWffCore::PrinterWffCore(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                               bool handle_null)
    : PrinterBase(env, name, low, num, handle_null) {}

int PrinterWffCore::print_node(node_ptr n, int priority) {
  PrintRun run(this);
  WffForms forms(this, run, indents_case_blocks());
  return run.run(n, priority, [&](node_ptr m, int prio) { return forms.expand(m, prio); });
}

Object_ptr PrinterWffCore::copy() const {
  auto* c = new PrinterWffCore(this);
  node_walker_copy_aux(this, c);
  return c;
}

PrinterWffCore_ptr PrinterWffCore_create(TesselEnv_ptr env, const char* name) {
  return new PrinterWffCore(env, name, TESSEL_CORE_SYMBOL_FIRST,
                            TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1, true);
}

PrinterIWffCore::PrinterIWffCore(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                                 bool handle_null)
    : PrinterWffCore(env, name, low, num, handle_null) {}

Object_ptr PrinterIWffCore::copy() const {
  auto* c = new PrinterIWffCore(this);
  node_walker_copy_aux(this, c);
  return c;
}

PrinterIWffCore_ptr PrinterIWffCore_create(TesselEnv_ptr env, const char* name) {
  return new PrinterIWffCore(env, name, TESSEL_CORE_SYMBOL_FIRST,
                             TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1, true);
}
