/* The model-language grammar. One parse accepts, by parse_mode_flag, a model
 * file (time domain and modules), a command behind a parse-mode keyword
 * ("SIMPWFF ", "ITYPE ", ...) or a bare LTL expression, and leaves the
 * syntax tree in parsed_tree; every rule builds its node_ptr directly.
 * Expressions are checked against their kind (simple, next, CTL, LTL, KLTL)
 * as soon as they are reduced to it. Syntax errors go through
 * tessel_yyerror; in lax mode a module section with an error is skipped.
 * After "PSLSPEC" the PSL parser reads the property from the same input. */

%define api.prefix {tessel_yy}
%define lr.type ielr

%code requires {
#include "tessel/core/node/node.h"
}

%code {
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/psl_parser.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/parser_lineno.h"

#include "libs/dd/util/util.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

/* The stacks start with room for 200 states and double up to 2^31 - 1. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 2147483647

/* Grown parser stacks. A fatal error unwinds through tessel_yyparse without
   its clean-up, so the grown stacks are remembered and whatever a previous,
   unwound parse left is released when the next parse starts. The list is
   never destroyed, so that what the last parse left stays reachable. */
namespace {
std::vector<void*>& grown_stacks = *new std::vector<void*>();

void* stack_alloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block != nullptr) grown_stacks.push_back(block);
  return block;
}

void stack_free(void* block) {
  for (auto it = grown_stacks.begin(); it != grown_stacks.end(); ++it)
    if (*it == block) {
      grown_stacks.erase(it);
      break;
    }
  std::free(block);
}

void release_unwound_stacks() {
  for (void* block : grown_stacks) std::free(block);
  grown_stacks.clear();
}
} // namespace
#define YYMALLOC stack_alloc
#define YYFREE stack_free

node_ptr parsed_tree = Nil;
int parse_mode_flag = PARSE_MODULES;
TesselEnv_ptr __tessel_parser_env__ = nullptr;
const char* parser_command_text_end = nullptr;

namespace {

NodeMgr_ptr nodes() {
  return TesselEnv_nodes(__tessel_parser_env__);
}

ErrorMgr_ptr errors() {
  return TesselEnv_errors(__tessel_parser_env__);
}

OptsHandler_ptr options() {
  return OptsHandler_get_instance(__tessel_parser_env__);
}

StreamMgr_ptr streams() {
  return TesselEnv_streams(__tessel_parser_env__);
}

bool bool_option(const char* name) {
  OptsHandler_ptr opts = options();
  return OptsHandler_is_option_registered(opts, name) &&
         OptsHandler_get_bool_option_value(opts, name);
}

/* Fresh nodes: with the scanner's current line, or with a given line. */
node_ptr mk(int type, node_ptr left, node_ptr right) {
  return NodeMgr_new_node(nodes(), type, left, right);
}
node_ptr mkl(int type, node_ptr left, node_ptr right, int line) {
  return NodeMgr_new_lined_node(nodes(), type, left, right, line);
}
node_ptr cons(node_ptr head, node_ptr tail) {
  return NodeMgr_cons(nodes(), head, tail);
}
/* The shared copy of a scanner leaf; the fresh leaf is given back. */
node_ptr share_leaf(node_ptr leaf) {
  node_ptr shared = NodeMgr_find_atom(nodes(), leaf);
  if (shared != leaf) NodeMgr_free_node(nodes(), leaf);
  return shared;
}

/* A list built last-written-first, put back in written order in place. */
node_ptr in_written_order(node_ptr reversed_list) {
  return reverse(reversed_list);
}

/* What a specification section holds: the expression, under its context
   when one is written. */
node_ptr with_context(node_ptr expr, node_ptr context) {
  return context == Nil ? expr : mk(CONTEXT, context, expr);
}

/* The wrapped expression of the WFF commands: always a shared CONTEXT. */
node_ptr wff_context(node_ptr expr, node_ptr context) {
  node_ptr ctx =
      context == Nil ? Nil : CompileFlatten_concat_contexts(__tessel_parser_env__, Nil, context);
  return NodeMgr_find_node(nodes(), CONTEXT, ctx, expr);
}

/* ---- Expression kinds ---------------------------------------------------- */

/* Permissions of the kind check. */
enum KindPermission : unsigned {
  PERM_P = 1,   // plain marker; allows nothing by itself
  PERM_N = 2,   // next()
  PERM_TI = 4,  // timed operators
  PERM_L = 8,   // LTL operators
  PERM_C = 16,  // CTL operators
  PERM_KN = 32, // knowledge operator
};

constexpr unsigned KIND_SIMPLE = PERM_P;
constexpr unsigned KIND_NEXT = PERM_N;
constexpr unsigned KIND_CTL = PERM_P | PERM_C;
constexpr unsigned KIND_LTL = PERM_N | PERM_TI | PERM_L;
constexpr unsigned KIND_KLTL = PERM_KN;

/* Below arithmetic, relations and casts CTL (else LTL) is no longer allowed. */
unsigned reduced(unsigned perms) {
  if ((perms & PERM_C) != 0) return perms & ~PERM_C;
  if ((perms & PERM_L) != 0) return perms & ~PERM_L;
  return perms;
}

/* The nodes of the current parse whose subtree a kind check passed, with
   the permissions it had. A subtree that passes with some permissions
   passes with more (every child's permissions grow with its parent's), so
   an operand checked once, as the argument of toint or uwconst, is not
   walked again by the check of each enclosing expression. A check that
   fails ends the parse; the next parse starts with none. */
std::unordered_map<node_ptr, unsigned>& kind_checked = *new std::unordered_map<node_ptr, unsigned>();

/* Walks the expression (left child before right child, without recursion)
   and reports the first operator its kind does not allow. False after a
   report. */
bool check_kind(node_ptr expr, unsigned start) {
  struct Item {
    node_ptr node;
    unsigned perms;
  };
  std::vector<Item> todo;
  todo.push_back({expr, start});
  while (!todo.empty()) {
    const Item item = todo.back();
    todo.pop_back();
    node_ptr n = item.node;
    const unsigned s = item.perms;
    if (n == Nil) continue;
    auto [seen, first_time] = kind_checked.try_emplace(n, s);
    if (!first_time) {
      if ((seen->second & s) == seen->second) continue; /* passed with fewer */
      if ((seen->second & s) == s) seen->second = s;
    }
    const char* violation = nullptr;
    /* children to visit, pushed right first so the left one comes first */
    node_ptr first = Nil, second = Nil;
    unsigned first_perms = s, second_perms = s;
    switch (node_get_type(n)) {
    case FAILURE: case ARRAY: case TWODOTS: case FALSEEXP: case TRUEEXP: case SELF:
    case ATOM: case NUMBER: case NUMBER_BIG: case DOT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case BIT_SELECTION: case UWCONST:
    case SWCONST: case NFUNCTION: case COUNT: case ITYPE: case TIME: case PI_CONST:
      break;
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND:
      first = car(n);
      second = cdr(n);
      break;
    case NOT: case UMINUS: case FLOOR:
      first = car(n);
      break;
    case CASE: case COLON: case IFTHENELSE: case EQUAL: case NOTEQUAL: case LT: case GT:
    case LE: case GE: case UNION: case SETIN: case MOD: case PLUS: case MINUS: case TIMES:
    case DIVIDE: case LSHIFT: case RSHIFT: case LROTATE: case RROTATE: case CONCATENATION:
    case EXTEND: case WAREAD: case WAWRITE: case WRESIZE: case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
      first = car(n);
      second = cdr(n);
      first_perms = second_perms = reduced(s);
      break;
    case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED: case CAST_UNSIGNED: case WSIZEOF:
    case CAST_TOINT: case TYPEOF:
      first = car(n);
      first_perms = reduced(s);
      break;
    case EX: case AX: case EF: case AF: case EG: case AG: case EBF: case EBG: case ABF:
    case ABG: case EBU: case ABU:
      if ((s & PERM_C) == 0) violation = "unexpected CTL operator";
      first = car(n);
      break;
    case EU: case AU:
      if ((s & PERM_C) == 0) violation = "unexpected CTL operator";
      first = car(n);
      second = cdr(n);
      break;
    case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC: case OP_NOTPRECNOT:
    case OP_HISTORICAL: case OP_ONCE: case OP_TIMED_NEXT: case OP_TIMED_PREC:
      if ((s & (PERM_L | PERM_KN)) == 0) violation = "unexpected LTL operator (1)";
      first = car(n);
      break;
    case UNTIL: case SINCE:
      if ((s & (PERM_L | PERM_KN)) == 0) violation = "unexpected LTL operator (2)";
      first = car(n);
      second = cdr(n);
      break;
    case BOUNDED_UNTIL: case BOUNDED_SINCE:
      if ((s & (PERM_L | PERM_KN)) == 0) violation = "unexpected LTL operator (2)";
      first = car(car(n));
      second = cdr(car(n));
      break;
    case NEXT:
      if ((s & (PERM_N | PERM_L)) == 0) violation = "unexpected 'next' operator";
      first = car(n);
      first_perms = s & ~(PERM_N | PERM_L);
      break;
    case TIME_UNTIL: case TIME_SINCE:
      if ((s & PERM_TI) == 0)
        violation = node_get_type(n) == TIME_UNTIL ? "unexpected 'time_until' operator"
                                                   : "unexpected 'time_since' operator";
      first = car(n);
      first_perms = PERM_N | PERM_TI | PERM_L;
      break;
    case AT_NEXT: case AT_LAST:
      if ((s & PERM_TI) == 0)
        violation = node_get_type(n) == AT_NEXT ? "unexpected 'at next' operator"
                                                : "unexpected 'at last' operator";
      first = car(n);
      first_perms = PERM_N | PERM_TI;
      second = cdr(n);
      second_perms = PERM_N | PERM_TI | PERM_L;
      break;
    case K:
      if ((s & PERM_KN) == 0) violation = "unexpected KLTL operator";
      first = car(n);
      break;
    case SIN_FUN: case COS_FUN: case TAN_FUN: case LN_FUN: case EXP_FUN: case ASIN_FUN:
    case ACOS_FUN: case ATAN_FUN: case SQRT_FUN:
      first = car(n);
      break;
    case POW_FUN:
      first = car(n);
      second = cdr(n);
      second_perms = s & PERM_P;
      break;
    default:
      return false; /* no tree of this grammar holds another node type */
    }
    if (violation != nullptr) {
      tessel_yyerror_lined(violation, node_get_lineno(n));
      return false;
    }
    if (second != Nil) todo.push_back({second, second_perms});
    if (first != Nil) todo.push_back({first, first_perms});
  }
  return true;
}

/* ---- Actions with more than one node ---------------------------------------- */

/* Sets the time domain of the model being read ("none" when name is nil). */
void set_time_domain(node_ptr name, int line) {
  int domain = 1;
  if (name != Nil) {
    const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(name)));
    if (std::strcmp(text, "none") == 0) domain = 1;
    else if (std::strcmp(text, "discrete") == 0) domain = 2;
    else if (std::strcmp(text, "continuous") == 0) domain = 3;
    else {
      tessel_yyerror_lined("Unknown time domain (valid values are: none, discrete, continuous)",
                           line);
      ErrorMgr_tessel_exit(errors(), 1);
    }
  }
  const bool timed = bool_option("timed_enabled");
  if (timed && domain == 1) {
    ErrorMgr_start_parsing_err(errors());
    StreamMgr_print_error(
        streams(), "%s",
        "\nThe current model is untimed but command line option -time has been specified.\n"
        "To use -time, either @TIME_DOMAIN continuous or @TIME_DOMAIN discrete\n"
        "shall be specified at the beginning of the input file.");
    ErrorMgr_finish_parsing_err(errors());
  }
  if (!timed && domain != 1) {
    ErrorMgr_start_parsing_err(errors());
    StreamMgr_print_error(
        streams(), "%s",
        "\nThe current model is untimed since no command line option -time has been "
        "specified.\n"
        "Either remove @TIME_DOMAIN or change the @TIME_DOMAIN to none or specify the -time "
        "command line option.");
    ErrorMgr_finish_parsing_err(errors());
  }
  TesselEnv_set_value(__tessel_parser_env__, "env_time_domain_type",
                      reinterpret_cast<void*>(static_cast<std::intptr_t>(domain)));
}

/* The CASE chain of the items (given last first) ending in the failure of
   non-exhaustive conditions; the list cells are given back. */
node_ptr case_chain(node_ptr reversed_items) {
  node_ptr result = ErrorMgr_failure_make(errors(), "case conditions are not exhaustive",
                                          FAILURE_CASE_NOT_EXHAUSTIVE, tessel_yylineno);
  node_ptr l = reversed_items;
  while (l != Nil) {
    node_ptr next = cdr(l);
    result = mk(CASE, car(l), result);
    NodeMgr_free_node(nodes(), l);
    l = next;
  }
  return result;
}

/* One case item; under backward_compatibility a condition 1 reads TRUE. */
node_ptr case_item(node_ptr cond, node_ptr value, int colon_line) {
  if (opt_backward_comp(options()) && node_get_type(cond) == NUMBER && node_get_int(cond) == 1) {
    static bool deprecation_shown = false;
    StreamMgr_ptr err = streams();
    if (!deprecation_shown) {
      deprecation_shown = true;
      StreamMgr_print_error(err, "\nWARNING *** Option backward_compatibility (-old) is "
                                 "deprecate ***\n");
      StreamMgr_print_error(err, "WARNING *** and will no longer be supported in future Tessel "
                                 "versions. ***\n\n");
    }
    StreamMgr_print_error(err, "WARNING (");
    const char* file = get_input_file(options());
    if (file != nullptr) StreamMgr_print_error(err, "file %s", file);
    else StreamMgr_print_error(err, "file stdin");
    StreamMgr_print_error(err, ", line %d) : Deprecated use of \"1\" for case condition\n",
                          colon_line);
    cond = mk(TRUEEXP, Nil, Nil);
  }
  return mkl(COLON, cond, value, colon_line);
}

/* A user function call: the name must not end in an index or a bit
   selection. Nil after a report. */
node_ptr function_call(node_ptr name, node_ptr reversed_args, int paren_line) {
  if (node_get_type(name) == ARRAY || node_get_type(name) == BIT_SELECTION) {
    tessel_yyerror_lined("incorrect DOT expression", paren_line);
    return Nil;
  }
  return mkl(NFUNCTION, name, in_written_order(reversed_args), paren_line);
}

/* PRED(EQDEF(name, expression), index), both lined at "PRED". */
node_ptr predicate(node_ptr expr, node_ptr name, node_ptr index, int line) {
  if (index == Nil) index = mkl(NUMBER, NODE_FROM_INT(0), Nil, line);
  if (name == Nil && bool_option("abstraction_use_expression_as_predicate_name")) {
    MasterPrinter_ptr wff = TesselEnv_wff_printer(__tessel_parser_env__);
    char* text = sprint_node(wff, expr);
    std::string quoted = std::string("\"") + (text != nullptr ? text : "") + "\"";
    FREE(text);
    UStringMgr_ptr strings = TesselEnv_strings(__tessel_parser_env__);
    node_ptr atom = NodeMgr_find_node(
        nodes(), ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, quoted.c_str())),
        Nil);
    name = NodeMgr_find_node(nodes(), DOT, Nil, atom);
  }
  return mkl(PRED, mkl(EQDEF, name, expr, line), index, line);
}

/* The release and trigger forms: NOT(op(NOT(p), NOT(q))) around an UNTIL or
   a SINCE, bounded when a bound is given. */
node_ptr negated_dual(int op, int bounded_op, node_ptr p, node_ptr q, node_ptr bound, int line) {
  node_ptr np = mkl(NOT, p, Nil, node_get_lineno(p));
  node_ptr nq = mkl(NOT, q, Nil, node_get_lineno(q));
  node_ptr inner = mkl(op, np, nq, line);
  if (bound != Nil) {
    node_set_lineno(bound, line);
    inner = mkl(bounded_op, inner, bound, line);
  }
  return mkl(NOT, inner, Nil, line);
}

node_ptr bounded(int op, int bounded_op, node_ptr p, node_ptr q, node_ptr bound, int line) {
  node_set_lineno(bound, line);
  return mkl(bounded_op, mkl(op, p, q, line), bound, line);
}

node_ptr temporal(int op, node_ptr e, node_ptr bound, int line) {
  if (bound != Nil) node_set_lineno(bound, line);
  return mkl(op, e, bound, line);
}

/* abs(e): e >= 0 ? e : -e; min and max as conditionals on a < b. */
node_ptr abs_expr(node_ptr e, int line) {
  node_ptr ge = mkl(GE, e, mkl(NUMBER, NODE_FROM_INT(0), Nil, line), line);
  return mkl(IFTHENELSE, mkl(COLON, ge, e, line), mkl(UMINUS, e, Nil, line), line);
}
node_ptr min_max_expr(node_ptr a, node_ptr b, bool is_min, int line) {
  node_ptr lt = mkl(LT, a, b, line);
  return mkl(IFTHENELSE, mkl(COLON, lt, is_min ? a : b, line), is_min ? b : a, line);
}

/* A range bound, an enumerated value or an index written with more than
   32 bits: the NUMBER of the value when its negation fits (-2147483648),
   otherwise refused with the number (such values are 32-bit integers). */
node_ptr small_integer(node_ptr big, bool negative) {
  const std::string text = Node_integer_text(big);
  if (negative && text == "2147483648") {
    NodeMgr_free_node(nodes(), big);
    return mk(NUMBER, NODE_FROM_INT(INT_MIN), Nil);
  }
  const std::string shown = (negative ? "-" : "") + text;
  parser_add_syntax_error(__tessel_parser_env__, get_input_file(options()), tessel_yylineno,
                          shown.c_str(), "integer out of the 32-bit range");
  if (!bool_option("parser_is_lax"))
    ErrorMgr_rpterr(errors(),
                    "integer out of the 32-bit range of ranges, enumerated values and indices: "
                    "\"%s\"",
                    shown.c_str());
  NodeMgr_free_node(nodes(), big);
  return mk(NUMBER, NODE_FROM_INT(0), Nil);
}

node_ptr negate_number(node_ptr number) {
  // Through the whole word: writing only the int would leave the upper half
  // of the word clear, and the node would not match the shared -n.
  setcar(number, NODE_FROM_INT(-node_get_int(number)));
  return number;
}

} // namespace

void tessel_yyerror(const char* message) {
  TesselEnv_ptr env = __tessel_parser_env__;
  OptsHandler_ptr opts = options();
  const char* token = tessel_yytext != nullptr ? tessel_yytext : "";
  parser_add_syntax_error(env, get_input_file(opts), tessel_yylineno, token, message);
  if (bool_option("parser_is_lax")) return;
  ErrorMgr_start_parsing_err(errors());
  if (parser_command_text_end != nullptr && tessel_yytext != nullptr &&
      tessel_yytext >= parser_command_text_end)
    StreamMgr_print_error(streams(), "at the end of the text: %s\n", message);
  else
    StreamMgr_print_error(streams(), "at token \"%s\": %s\n", token, message);
  if (opt_batch(opts)) ErrorMgr_finish_parsing_err(errors());
}

void tessel_yyerror_lined(const char* message, int line) {
  tessel_yylineno = line;
  TesselEnv_ptr env = __tessel_parser_env__;
  OptsHandler_ptr opts = options();
  const char* token = tessel_yytext != nullptr ? tessel_yytext : "";
  parser_add_syntax_error(env, get_input_file(opts), tessel_yylineno, token, message);
  if (bool_option("parser_is_lax")) return;
  ErrorMgr_start_parsing_err(errors());
  StreamMgr_print_error(streams(), "%s\n", message);
  if (opt_batch(opts)) ErrorMgr_finish_parsing_err(errors());
}

#define CHECK_KIND(expr, kind)                                                                     \
  do {                                                                                             \
    if (!check_kind((expr), (kind))) YYABORT;                                                      \
  } while (0)
}

%union {
  node_ptr node;
  int lineno;
}

/* Keywords, operators and punctuation carry their line. */
%token <lineno> TOK_MODULE TOK_PROCESS TOK_TIME_DOMAIN TOK_ISA
%token <lineno> TOK_VAR TOK_FROZENVAR TOK_IVAR TOK_FUN TOK_DEFINE TOK_MDEFINE TOK_CONSTANTS
%token <lineno> TOK_ASSIGN TOK_INIT TOK_INVAR TOK_TRANS TOK_URGENT TOK_FAIRNESS TOK_JUSTICE
%token <lineno> TOK_COMPASSION TOK_CONSTRAINT TOK_SPEC TOK_CTLSPEC TOK_LTLSPEC TOK_PSLSPEC
%token <lineno> TOK_INVARSPEC TOK_COMPUTE TOK_NAME TOK_IN
%token <lineno> TOK_SIMPWFF TOK_NEXTWFF TOK_CTLWFF TOK_LTLWFF TOK_COMPWFF TOK_COMPID TOK_ITYPE
%token <lineno> TOK_PREDICATES
%token <lineno> TOK_PRED TOK_MIRROR TOK_DEFINE_PROPERTY TOK_PARSYNTH TOK_KLTLPROBLEM TOK_AGENT
%token <lineno> TOK_RECALL TOK_SAT TOK_VALID TOK_MONOPOS TOK_MONONEG
%token <lineno> TOK_INITIALLY_OCCURS TOK_INITIALLY_HOLDS TOK_INITIALLY_OCCURS_AFTER
%token <lineno> TOK_INITIALLY_HOLDS_AFTER TOK_ALWAYS_OCCURS_AFTER TOK_ALWAYS_HOLDS_AFTER
%token <lineno> TOK_DELAY_EVENT
%token <lineno> TOK_ARRAY TOK_OF TOK_BOOLEAN TOK_INTEGER TOK_REAL TOK_WORD TOK_SIGNED
%token <lineno> TOK_UNSIGNED TOK_NONCONTINUOUS TOK_CLOCK
%token <lineno> TOK_BOOL TOK_WORD1 TOK_EXTEND TOK_RESIZE TOK_UWCONST TOK_SWCONST TOK_SIZEOF
%token <lineno> TOK_TOINT TOK_COUNT TOK_FLOOR TOK_ABS TOK_MIN TOK_MAX TOK_READ TOK_WRITE
%token <lineno> TOK_CONSTARRAY TOK_TYPEOF TOK_NEXT TOK_SMALLINIT TOK_SIN TOK_COS TOK_TAN
%token <lineno> TOK_LN TOK_EXP TOK_POW TOK_ASIN TOK_ACOS TOK_ATAN TOK_SQRT TOK_TIME_UNTIL
%token <lineno> TOK_TIME_SINCE TOK_SELF TOK_CASE TOK_ESAC TOK_MOD TOK_UNION TOK_SETIN TOK_XOR
%token <lineno> TOK_XNOR
%token <lineno> TOK_EX TOK_AX TOK_EF TOK_AF TOK_EG TOK_AG TOK_EE TOK_AA TOK_BUNTIL TOK_EBF
%token <lineno> TOK_ABF TOK_EBG TOK_ABG
%token <lineno> TOK_OP_NEXT TOK_OP_PREC TOK_OP_NOTPRECNOT TOK_OP_GLOBAL TOK_OP_FUTURE
%token <lineno> TOK_OP_HISTORICAL TOK_OP_ONCE TOK_UNTIL TOK_SINCE TOK_RELEASES TOK_TRIGGERED
%token <lineno> TOK_OP_TIMED_NEXT TOK_OP_TIMED_PREC TOK_KNOW TOK_AT_NEXT TOK_AT_LAST
%token <lineno> TOK_QMIN TOK_QMAX
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_EQDEF TOK_PLUS TOK_MINUS
%token <lineno> TOK_TIMES TOK_DIVIDE TOK_LSHIFT TOK_RSHIFT TOK_LROTATE TOK_RROTATE TOK_EQUAL
%token <lineno> TOK_NOTEQUAL TOK_LT TOK_GT TOK_LE TOK_GE TOK_IMPLIES TOK_IFF TOK_OR TOK_AND
%token <lineno> TOK_NOT TOK_QUESTION TOK_COMMA TOK_COLON TOK_SEMI TOK_CONCATENATION TOK_DOT
%token <lineno> TOK_TWODOTS
/* Tokens that carry the scanner's leaf node. */
%token <node> TOK_ATOM TOK_NUMBER TOK_NUMBER_WORD TOK_NUMBER_FRAC TOK_NUMBER_REAL
%token <node> TOK_NUMBER_EXP TOK_NUMBER_BIG TOK_FALSE TOK_TRUE TOK_PI TOK_TIME TOK_PLUS_INF

%type <node> module_list module_definition module_header formal_parameters module_body
%type <node> module_element isa_declaration var_section var_declarations var_declaration
%type <node> frozenvar_section ivar_section simple_declarations simple_declaration
%type <node> fun_section fun_declarations fun_declaration fun_argument_types
%type <node> define_section define_entries define_entry array_expression next_expr_list
%type <node> array_expression_list mdefine_section mdefine_entries mdefine_entry
%type <node> assign_section assignments assignment
%type <node> init_section invar_section trans_section urgent_section fairness_section
%type <node> justice_section compassion_section constants_section constant_names
%type <node> invarspec_section ctlspec_section ltlspec_section compute_section
%type <node> pslspec_section context_suffix command
%type <node> expr implies_expr iff_expr ite_expr or_expr and_expr ltl_binary_expr
%type <node> ltl_unary_expr ltl_operation ctl_unary_expr ctl_operation time_bound
%type <node> ctl_path_expr ctl_path_iff ctl_path_or ctl_path_and
%type <node> relational_expr in_expr union_expr set_operand set_elements shift_expr sum_expr
%type <node> product_expr concat_expr unary_minus_expr not_expr operand primary
%type <node> function_application expr_list case_items
%type <node> simple_expr next_expr ctl_expr ltl_expr kltl_expr compute_expr
%type <node> variable_ref declared_name context_name constant_name integer integer_range
%type <node> type enum_values enum_value var_type module_type module_arguments
%type <node> range_bound rb_sum rb_product rb_concat rb_unary_minus rb_not rb_operand
%type <node> pred_section mirror_section predicates_list define_property_section pattern
%type <node> delay parsynth_section psynth_problem psynth_kind psynth_options psynth_option_list
%type <node> psynth_option psynth_parameters kltl_section kltl_problem agents agent
%type <node> declared_names

/* A range type inside a function signature: "*" after a range bound reads as
   a product of the bound, as in any other range bound. */
%expect 3

%start begin

%initial-action {
  release_unwound_stacks();
  kind_checked.clear();
}

%%

begin
  : model_mark time_domain module_list { parsed_tree = $3; }
  | command_mark command               { parsed_tree = $2; }
  | expression_mark ltl_expr           { parsed_tree = $2; }
  ;

/* The first token decides what is read; each mark checks that the reader
   asked for it. */
model_mark
  : %empty {
      if (parse_mode_flag != PARSE_MODULES) {
        tessel_yyerror("unexpected MODULE definition encountered during parsing");
        YYABORT;
      }
    }
  ;
command_mark
  : %empty {
      if (parse_mode_flag != PARSE_COMMAND) {
        tessel_yyerror("unexpected command encountered during parsing");
        YYABORT;
      }
    }
  ;
expression_mark
  : %empty {
      if (parse_mode_flag != PARSE_EXPR) {
        tessel_yyerror("unexpected expression encountered during parsing");
        YYABORT;
      }
    }
  ;

/* ---- Model file ------------------------------------------------------------ */

time_domain
  : %empty                  { set_time_domain(Nil, 0); }
  | TOK_TIME_DOMAIN TOK_ATOM { set_time_domain($2, node_get_lineno($2)); }
  ;

module_list
  : module_definition             { $$ = cons($1, Nil); }
  | module_list module_definition { $$ = cons($2, $1); }
  ;

module_definition
  : TOK_MODULE module_header module_body { $$ = mkl(MODULE, $2, $3, $1); }
  ;

module_header
  : TOK_ATOM                                 { $$ = mk(MODTYPE, $1, Nil); }
  | TOK_ATOM TOK_LP TOK_RP                   { $$ = mk(MODTYPE, $1, Nil); }
  | TOK_ATOM TOK_LP formal_parameters TOK_RP { $$ = mk(MODTYPE, $1, $3); }
  ;

formal_parameters
  : TOK_ATOM                             { $$ = cons(share_leaf($1), Nil); }
  | formal_parameters TOK_COMMA TOK_ATOM { $$ = cons(share_leaf($3), $1); }
  ;

module_body
  : %empty                   { $$ = Nil; }
  | module_body module_element { $$ = cons($2, $1); }
  | module_body error optional_semi {
      if (!bool_option("parser_is_lax")) YYABORT;
      $$ = $1;
    }
  ;

optional_semi
  : %empty
  | TOK_SEMI
  ;

module_element
  : isa_declaration | var_section | frozenvar_section | ivar_section | fun_section
  | define_section | mdefine_section | assign_section | init_section | invar_section
  | trans_section | urgent_section | fairness_section | justice_section
  | compassion_section | constants_section | invarspec_section | ctlspec_section
  | ltlspec_section | compute_section | pslspec_section | pred_section | mirror_section
  | define_property_section | parsynth_section | kltl_section
  ;

isa_declaration
  : TOK_ISA TOK_ATOM { $$ = mk(ISA, $2, Nil); }
  ;

var_section
  : TOK_VAR var_declarations { $$ = mkl(VAR, $2, Nil, $1); }
  ;
var_declarations
  : %empty                          { $$ = Nil; }
  | var_declarations var_declaration { $$ = cons($2, $1); }
  ;
var_declaration
  : declared_name TOK_COLON var_type TOK_SEMI { $$ = mkl(COLON, $1, $3, $2); }
  | declared_name TOK_COLON type TOK_NONCONTINUOUS TOK_SEMI {
      $$ = mkl(COLON, $1, mkl(NON_CONTINUOUS, $3, Nil, $5), $2);
    }
  ;

frozenvar_section
  : TOK_FROZENVAR simple_declarations { $$ = mkl(FROZENVAR, $2, Nil, $1); }
  ;
ivar_section
  : TOK_IVAR simple_declarations { $$ = mkl(IVAR, $2, Nil, $1); }
  ;
simple_declarations
  : %empty                                { $$ = Nil; }
  | simple_declarations simple_declaration { $$ = cons($2, $1); }
  ;
simple_declaration
  : declared_name TOK_COLON type TOK_SEMI { $$ = mkl(COLON, $1, $3, $2); }
  ;

fun_section
  : TOK_FUN fun_declarations { $$ = mkl(FUN, $2, Nil, $1); }
  ;
fun_declarations
  : %empty                          { $$ = Nil; }
  | fun_declarations fun_declaration { $$ = cons($2, $1); }
  ;
fun_declaration
  : declared_name TOK_COLON fun_argument_types TOK_IMPLIES type TOK_SEMI {
      $$ = mkl(COLON, $1, mkl(NFUNCTION_TYPE, in_written_order($3), $5, $4), $2);
    }
  ;
fun_argument_types
  : type                              { $$ = cons($1, Nil); }
  | fun_argument_types TOK_TIMES type { $$ = cons($3, $1); }
  ;

define_section
  : TOK_DEFINE define_entries { $$ = mkl(DEFINE, $2, Nil, $1); }
  ;
define_entries
  : %empty                      { $$ = Nil; }
  | define_entries define_entry { $$ = cons($2, $1); }
  ;
define_entry
  : declared_name TOK_EQDEF next_expr TOK_SEMI        { $$ = mkl(EQDEF, $1, $3, $2); }
  | declared_name TOK_EQDEF array_expression TOK_SEMI { $$ = mkl(EQDEF, $1, $3, $2); }
  ;
array_expression
  : TOK_LB next_expr_list TOK_RB {
      $$ = mkl(ARRAY_DEF, in_written_order($2), Nil, $1);
    }
  | TOK_LB array_expression_list TOK_RB {
      $$ = mkl(ARRAY_DEF, in_written_order($2), Nil, $1);
    }
  ;
next_expr_list
  : next_expr                          { $$ = cons($1, Nil); }
  | next_expr_list TOK_COMMA next_expr { $$ = cons($3, $1); }
  ;
array_expression_list
  : array_expression                                 { $$ = cons($1, Nil); }
  | array_expression_list TOK_COMMA array_expression { $$ = cons($3, $1); }
  ;

mdefine_section
  : TOK_MDEFINE mdefine_entries { $$ = mkl(DEFINE, $2, Nil, $1); }
  ;
mdefine_entries
  : %empty                        { $$ = Nil; }
  | mdefine_entries mdefine_entry { $$ = cons($2, $1); }
  ;
mdefine_entry
  : declared_name TOK_EQDEF array_expression TOK_SEMI { $$ = mkl(EQDEF, $1, $3, $2); }
  ;

assign_section
  : TOK_ASSIGN assignments { $$ = mkl(ASSIGN, $2, Nil, $1); }
  ;
assignments
  : %empty                 { $$ = Nil; }
  | assignments assignment { $$ = mk(AND, $1, $2); }
  ;
assignment
  : variable_ref TOK_EQDEF simple_expr TOK_SEMI { $$ = mkl(EQDEF, $1, $3, $2); }
  | TOK_SMALLINIT TOK_LP variable_ref TOK_RP TOK_EQDEF simple_expr TOK_SEMI {
      $$ = mkl(EQDEF, mkl(SMALLINIT, $3, Nil, $1), $6, $5);
    }
  | TOK_NEXT TOK_LP simple_expr TOK_RP TOK_EQDEF next_expr TOK_SEMI {
      $$ = mkl(EQDEF, mkl(NEXT, $3, Nil, $1), $6, $5);
    }
  ;

init_section
  : TOK_INIT simple_expr optional_semi { $$ = mkl(INIT, $2, Nil, $1); }
  ;
invar_section
  : TOK_INVAR simple_expr optional_semi { $$ = mkl(INVAR, $2, Nil, $1); }
  ;
trans_section
  : TOK_TRANS next_expr optional_semi { $$ = mkl(TRANS, $2, Nil, $1); }
  ;
urgent_section
  : TOK_URGENT next_expr optional_semi { $$ = mkl(URGENT, $2, Nil, $1); }
  ;
fairness_section
  : TOK_FAIRNESS simple_expr optional_semi { $$ = mkl(JUSTICE, $2, Nil, $1); }
  ;
justice_section
  : TOK_JUSTICE simple_expr optional_semi { $$ = mkl(JUSTICE, $2, Nil, $1); }
  ;
compassion_section
  : TOK_COMPASSION TOK_LP simple_expr TOK_COMMA simple_expr TOK_RP optional_semi {
      $$ = mkl(COMPASSION, cons($3, $5), Nil, $1);
    }
  ;

constants_section
  : TOK_CONSTANTS TOK_SEMI                { $$ = mkl(CONSTANTS, Nil, Nil, $1); }
  | TOK_CONSTANTS constant_names TOK_SEMI { $$ = mkl(CONSTANTS, $2, Nil, $1); }
  ;
constant_names
  : constant_name                          { $$ = cons($1, Nil); }
  | constant_names TOK_COMMA constant_name { $$ = cons($3, $1); }
  ;

context_suffix
  : %empty              { $$ = Nil; }
  | TOK_IN context_name { $$ = $2; }
  ;

invarspec_section
  : TOK_INVARSPEC next_expr context_suffix optional_semi {
      $$ = mkl(INVARSPEC, with_context($2, $3), Nil, $1);
    }
  | TOK_INVARSPEC TOK_NAME variable_ref TOK_EQDEF next_expr context_suffix optional_semi {
      $$ = mkl(INVARSPEC, with_context($5, $6), $3, $1);
    }
  ;
ctlspec_section
  : spec_keyword ctl_expr context_suffix optional_semi {
      $$ = mkl(SPEC, with_context($2, $3), Nil, $<lineno>1);
    }
  | spec_keyword TOK_NAME variable_ref TOK_EQDEF ctl_expr context_suffix optional_semi {
      $$ = mkl(SPEC, with_context($5, $6), $3, $<lineno>1);
    }
  ;
spec_keyword
  : TOK_SPEC    { $<lineno>$ = $1; }
  | TOK_CTLSPEC { $<lineno>$ = $1; }
  ;
ltlspec_section
  : TOK_LTLSPEC ltl_expr context_suffix optional_semi {
      $$ = mkl(LTLSPEC, with_context($2, $3), Nil, $1);
    }
  | TOK_LTLSPEC TOK_NAME variable_ref TOK_EQDEF ltl_expr context_suffix optional_semi {
      $$ = mkl(LTLSPEC, with_context($5, $6), $3, $1);
    }
  ;
compute_section
  : TOK_COMPUTE compute_expr context_suffix optional_semi {
      $$ = mkl(COMPUTE, with_context($2, $3), Nil, $1);
    }
  | TOK_COMPUTE TOK_NAME variable_ref TOK_EQDEF compute_expr context_suffix optional_semi {
      $$ = mkl(COMPUTE, with_context($5, $6), $3, $1);
    }
  ;

/* The scanner has switched the input to the PSL scanner already; no further
   token of this parser is read before the PSL parser has run. */
pslspec_section
  : TOK_PSLSPEC {
      if (psl_yyparse() != 0) YYABORT;
      $$ = mkl(PSLSPEC, psl_parsed_tree, psl_property_name, $1);
      psl_property_name = Nil;
    }
  ;

/* ---- Commands ------------------------------------------------------------------- */

command
  : TOK_INIT simple_expr TOK_SEMI       { $$ = mkl(INIT, $2, Nil, $1); }
  | TOK_FAIRNESS simple_expr TOK_SEMI   { $$ = mkl(JUSTICE, $2, Nil, $1); }
  | TOK_TRANS next_expr TOK_SEMI        { $$ = mkl(TRANS, $2, Nil, $1); }
  | TOK_CONSTRAINT simple_expr TOK_SEMI { $$ = mkl(CONSTRAINT, $2, Nil, $1); }
  | TOK_ITYPE type TOK_SEMI             { $$ = mkl(ITYPE, $2, Nil, $1); }
  | TOK_SIMPWFF simple_expr context_suffix optional_semi {
      $$ = mkl(SIMPWFF, wff_context($2, $3), Nil, $1);
    }
  | TOK_NEXTWFF next_expr context_suffix optional_semi {
      $$ = mkl(NEXTWFF, wff_context($2, $3), Nil, $1);
    }
  | TOK_CTLWFF ctl_expr context_suffix optional_semi {
      $$ = mkl(CTLWFF, wff_context($2, $3), Nil, $1);
    }
  | TOK_LTLWFF ltl_expr context_suffix optional_semi {
      $$ = mkl(LTLWFF, wff_context($2, $3), Nil, $1);
    }
  | TOK_COMPWFF compute_expr context_suffix optional_semi {
      $$ = mkl(COMPWFF, wff_context($2, $3), Nil, $1);
    }
  | TOK_COMPID variable_ref TOK_SEMI      { $$ = mkl(COMPID, $2, Nil, $1); }
  | TOK_PREDICATES predicates_list        { $$ = mkl(PREDS_LIST, $2, Nil, $1); }
  | TOK_PARSYNTH psynth_problem optional_semi { $$ = mk(PSYNTH_PROB, $2, Nil); }
  | error optional_semi                   { YYABORT; }
  ;

predicates_list
  : pred_or_mirror                 { $$ = cons($<node>1, Nil); }
  | predicates_list pred_or_mirror { $$ = cons($<node>2, $1); }
  ;
pred_or_mirror
  : pred_section   { $<node>$ = $1; }
  | mirror_section { $<node>$ = $1; }
  ;

/* ---- Expressions -------------------------------------------------------------- */

expr
  : implies_expr
  | implies_expr TOK_AT_NEXT expr { $$ = mkl(AT_NEXT, $1, $3, $2); }
  | implies_expr TOK_AT_LAST expr { $$ = mkl(AT_LAST, $1, $3, $2); }
  ;
implies_expr
  : iff_expr
  | iff_expr TOK_IMPLIES implies_expr { $$ = mkl(IMPLIES, $1, $3, $2); }
  ;
iff_expr
  : ite_expr
  | iff_expr TOK_IFF ite_expr { $$ = mkl(IFF, $1, $3, $2); }
  ;
ite_expr
  : or_expr
  | or_expr TOK_QUESTION expr TOK_COLON ite_expr {
      $$ = mkl(IFTHENELSE, mkl(COLON, $1, $3, $2), $5, $2);
    }
  ;
or_expr
  : and_expr
  | or_expr TOK_OR and_expr   { $$ = mkl(OR, $1, $3, $2); }
  | or_expr TOK_XOR and_expr  { $$ = mkl(XOR, $1, $3, $2); }
  | or_expr TOK_XNOR and_expr { $$ = mkl(XNOR, $1, $3, $2); }
  ;
and_expr
  : ltl_binary_expr
  | and_expr TOK_AND ltl_binary_expr { $$ = mkl(AND, $1, $3, $2); }
  ;
ltl_binary_expr
  : ltl_unary_expr
  | ltl_binary_expr TOK_UNTIL ltl_unary_expr { $$ = mkl(UNTIL, $1, $3, $2); }
  | ltl_binary_expr TOK_SINCE ltl_unary_expr { $$ = mkl(SINCE, $1, $3, $2); }
  | ltl_binary_expr TOK_UNTIL time_bound ltl_unary_expr {
      $$ = bounded(UNTIL, BOUNDED_UNTIL, $1, $4, $3, $2);
    }
  | ltl_binary_expr TOK_SINCE time_bound ltl_unary_expr {
      $$ = bounded(SINCE, BOUNDED_SINCE, $1, $4, $3, $2);
    }
  | ltl_binary_expr TOK_RELEASES ltl_unary_expr {
      $$ = negated_dual(UNTIL, BOUNDED_UNTIL, $1, $3, Nil, $2);
    }
  | ltl_binary_expr TOK_RELEASES time_bound ltl_unary_expr {
      $$ = negated_dual(UNTIL, BOUNDED_UNTIL, $1, $4, $3, $2);
    }
  | ltl_binary_expr TOK_TRIGGERED ltl_unary_expr {
      $$ = negated_dual(SINCE, BOUNDED_SINCE, $1, $3, Nil, $2);
    }
  | ltl_binary_expr TOK_TRIGGERED time_bound ltl_unary_expr {
      $$ = negated_dual(SINCE, BOUNDED_SINCE, $1, $4, $3, $2);
    }
  ;
time_bound
  : TOK_LB expr TOK_COMMA expr TOK_RB         { $$ = mk(TWODOTS, $2, $4); }
  | TOK_LB expr TOK_COMMA TOK_PLUS_INF TOK_RP { $$ = mk(TWODOTS, $2, $4); }
  ;
ltl_unary_expr
  : ctl_unary_expr
  | ltl_operation
  ;
ltl_operation
  : TOK_OP_NEXT ltl_unary_expr         { $$ = mkl(OP_NEXT, $2, Nil, $1); }
  | TOK_OP_PREC ltl_unary_expr         { $$ = mkl(OP_PREC, $2, Nil, $1); }
  | TOK_OP_NOTPRECNOT ltl_unary_expr   { $$ = mkl(OP_NOTPRECNOT, $2, Nil, $1); }
  | TOK_OP_TIMED_NEXT ltl_unary_expr   { $$ = mkl(OP_TIMED_NEXT, $2, Nil, $1); }
  | TOK_OP_TIMED_PREC ltl_unary_expr   { $$ = mkl(OP_TIMED_PREC, $2, Nil, $1); }
  | TOK_OP_GLOBAL ltl_unary_expr       { $$ = temporal(OP_GLOBAL, $2, Nil, $1); }
  | TOK_OP_HISTORICAL ltl_unary_expr   { $$ = temporal(OP_HISTORICAL, $2, Nil, $1); }
  | TOK_OP_FUTURE ltl_unary_expr       { $$ = temporal(OP_FUTURE, $2, Nil, $1); }
  | TOK_OP_ONCE ltl_unary_expr         { $$ = temporal(OP_ONCE, $2, Nil, $1); }
  | TOK_OP_GLOBAL time_bound ltl_unary_expr     { $$ = temporal(OP_GLOBAL, $3, $2, $1); }
  | TOK_OP_HISTORICAL time_bound ltl_unary_expr { $$ = temporal(OP_HISTORICAL, $3, $2, $1); }
  | TOK_OP_FUTURE time_bound ltl_unary_expr     { $$ = temporal(OP_FUTURE, $3, $2, $1); }
  | TOK_OP_ONCE time_bound ltl_unary_expr       { $$ = temporal(OP_ONCE, $3, $2, $1); }
  | TOK_KNOW TOK_LB declared_name TOK_RB ltl_unary_expr {
      $$ = mkl(K, $5, NodeMgr_find_atom(nodes(), $3), $1);
    }
  | TOK_NOT ltl_operation { $$ = mkl(NOT, $2, Nil, $1); }
  ;
ctl_unary_expr
  : relational_expr
  | ctl_operation
  ;
ctl_operation
  : TOK_EX ctl_unary_expr { $$ = mkl(EX, $2, Nil, $1); }
  | TOK_AX ctl_unary_expr { $$ = mkl(AX, $2, Nil, $1); }
  | TOK_EF ctl_unary_expr { $$ = mkl(EF, $2, Nil, $1); }
  | TOK_AF ctl_unary_expr { $$ = mkl(AF, $2, Nil, $1); }
  | TOK_EG ctl_unary_expr { $$ = mkl(EG, $2, Nil, $1); }
  | TOK_AG ctl_unary_expr { $$ = mkl(AG, $2, Nil, $1); }
  | TOK_AA TOK_LB ctl_path_expr TOK_UNTIL ctl_path_expr TOK_RB {
      $$ = mkl(AU, $3, $5, $1);
    }
  | TOK_EE TOK_LB ctl_path_expr TOK_UNTIL ctl_path_expr TOK_RB {
      $$ = mkl(EU, $3, $5, $1);
    }
  | TOK_AA TOK_LB ctl_path_expr TOK_BUNTIL integer_range ctl_path_expr TOK_RB {
      $$ = mkl(ABU, mkl(AU, $3, $6, $1), $5, $1);
    }
  | TOK_EE TOK_LB ctl_path_expr TOK_BUNTIL integer_range ctl_path_expr TOK_RB {
      $$ = mkl(EBU, mkl(EU, $3, $6, $1), $5, $1);
    }
  | TOK_EBF integer_range ctl_unary_expr { $$ = mkl(EBF, $3, $2, $1); }
  | TOK_ABF integer_range ctl_unary_expr { $$ = mkl(ABF, $3, $2, $1); }
  | TOK_EBG integer_range ctl_unary_expr { $$ = mkl(EBG, $3, $2, $1); }
  | TOK_ABG integer_range ctl_unary_expr { $$ = mkl(ABG, $3, $2, $1); }
  | TOK_NOT ctl_operation { $$ = mkl(NOT, $2, Nil, $1); }
  ;
/* Operands of the bracket forms of A and E: Boolean combinations of CTL
   operands only. */
ctl_path_expr
  : ctl_path_iff
  | ctl_path_iff TOK_IMPLIES ctl_path_expr { $$ = mkl(IMPLIES, $1, $3, $2); }
  ;
ctl_path_iff
  : ctl_path_or
  | ctl_path_iff TOK_IFF ctl_path_or { $$ = mkl(IFF, $1, $3, $2); }
  ;
ctl_path_or
  : ctl_path_and
  | ctl_path_or TOK_OR ctl_path_and   { $$ = mkl(OR, $1, $3, $2); }
  | ctl_path_or TOK_XOR ctl_path_and  { $$ = mkl(XOR, $1, $3, $2); }
  | ctl_path_or TOK_XNOR ctl_path_and { $$ = mkl(XNOR, $1, $3, $2); }
  ;
ctl_path_and
  : ctl_unary_expr
  | ctl_path_and TOK_AND ctl_unary_expr { $$ = mkl(AND, $1, $3, $2); }
  ;

relational_expr
  : in_expr
  | relational_expr TOK_EQUAL in_expr    { $$ = mkl(EQUAL, $1, $3, $2); }
  | relational_expr TOK_NOTEQUAL in_expr { $$ = mkl(NOTEQUAL, $1, $3, $2); }
  | relational_expr TOK_LT in_expr       { $$ = mkl(LT, $1, $3, $2); }
  | relational_expr TOK_GT in_expr       { $$ = mkl(GT, $1, $3, $2); }
  | relational_expr TOK_LE in_expr       { $$ = mkl(LE, $1, $3, $2); }
  | relational_expr TOK_GE in_expr       { $$ = mkl(GE, $1, $3, $2); }
  ;
in_expr
  : union_expr
  | in_expr TOK_SETIN union_expr { $$ = mkl(SETIN, $1, $3, $2); }
  ;
union_expr
  : set_operand
  | union_expr TOK_UNION set_operand { $$ = mkl(UNION, $1, $3, $2); }
  ;
set_operand
  : integer_range
  | TOK_LCB set_elements TOK_RCB { $$ = $2; }
  | shift_expr
  ;
set_elements
  : expr
  | set_elements TOK_COMMA expr { $$ = mkl(UNION, $1, $3, $2); }
  ;
shift_expr
  : sum_expr
  | shift_expr TOK_LSHIFT sum_expr { $$ = mkl(LSHIFT, $1, $3, $2); }
  | shift_expr TOK_RSHIFT sum_expr { $$ = mkl(RSHIFT, $1, $3, $2); }
  ;
sum_expr
  : product_expr
  | sum_expr TOK_PLUS product_expr  { $$ = mkl(PLUS, $1, $3, $2); }
  | sum_expr TOK_MINUS product_expr { $$ = mkl(MINUS, $1, $3, $2); }
  ;
product_expr
  : concat_expr
  | product_expr TOK_TIMES concat_expr  { $$ = mkl(TIMES, $1, $3, $2); }
  | product_expr TOK_DIVIDE concat_expr { $$ = mkl(DIVIDE, $1, $3, $2); }
  | product_expr TOK_MOD concat_expr    { $$ = mkl(MOD, $1, $3, $2); }
  ;
concat_expr
  : unary_minus_expr
  | concat_expr TOK_CONCATENATION unary_minus_expr { $$ = mkl(CONCATENATION, $1, $3, $2); }
  ;
unary_minus_expr
  : not_expr
  | TOK_MINUS unary_minus_expr { $$ = mkl(UMINUS, $2, Nil, $1); }
  ;
not_expr
  : operand
  | TOK_NOT not_expr { $$ = mkl(NOT, $2, Nil, $1); }
  ;
operand
  : variable_ref
  | primary
  | function_application
  ;

primary
  : TOK_LP expr TOK_RP { $$ = $2; }
  | TOK_FALSE
  | TOK_TRUE
  | TOK_PI
  | TOK_TIME
  | TOK_NUMBER
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_NUMBER_BIG
  | TOK_PLUS TOK_NUMBER_BIG { $$ = $2; }
  | TOK_NUMBER_WORD
  | TOK_NUMBER_FRAC
  | TOK_NUMBER_EXP
  | TOK_NUMBER_REAL
  | TOK_UWCONST TOK_LP simple_expr TOK_COMMA shift_expr TOK_RP { $$ = mkl(UWCONST, $3, $5, $1); }
  | TOK_SWCONST TOK_LP simple_expr TOK_COMMA shift_expr TOK_RP { $$ = mkl(SWCONST, $3, $5, $1); }
  | TOK_SIZEOF TOK_LP next_expr TOK_RP { $$ = mkl(WSIZEOF, $3, Nil, $1); }
  | TOK_TOINT TOK_LP next_expr TOK_RP  { $$ = mkl(CAST_TOINT, $3, Nil, $1); }
  | TOK_ABS TOK_LP expr TOK_RP { $$ = abs_expr($3, $1); }
  | TOK_MIN TOK_LP expr TOK_COMMA expr TOK_RP { $$ = min_max_expr($3, $5, true, $1); }
  | TOK_MAX TOK_LP expr TOK_COMMA expr TOK_RP { $$ = min_max_expr($3, $5, false, $1); }
  | TOK_FLOOR TOK_LP expr TOK_RP      { $$ = mkl(FLOOR, $3, Nil, $1); }
  | TOK_BOOL TOK_LP expr TOK_RP       { $$ = mkl(CAST_BOOL, $3, Nil, $1); }
  | TOK_NEXT TOK_LP expr TOK_RP       { $$ = mkl(NEXT, $3, Nil, $1); }
  | TOK_TIME_UNTIL TOK_LP expr TOK_RP { $$ = mkl(TIME_UNTIL, $3, Nil, $1); }
  | TOK_TIME_SINCE TOK_LP expr TOK_RP { $$ = mkl(TIME_SINCE, $3, Nil, $1); }
  | TOK_WORD1 TOK_LP expr TOK_RP      { $$ = mkl(CAST_WORD1, $3, Nil, $1); }
  | TOK_SIGNED TOK_LP expr TOK_RP     { $$ = mkl(CAST_SIGNED, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_LP expr TOK_RP   { $$ = mkl(CAST_UNSIGNED, $3, Nil, $1); }
  | TOK_EXTEND TOK_LP expr TOK_COMMA expr TOK_RP { $$ = mkl(EXTEND, $3, $5, $1); }
  | TOK_RESIZE TOK_LP expr TOK_COMMA expr TOK_RP { $$ = mkl(WRESIZE, $3, $5, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expr TOK_RB TOK_LP expr TOK_RP {
      $$ = mkl(CAST_TO_UNSIGNED_WORD, $7, $4, $1);
    }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expr TOK_RB TOK_LP expr TOK_RP {
      $$ = mkl(CAST_SIGNED, mkl(CAST_TO_UNSIGNED_WORD, $7, $4, $1), Nil, $1);
    }
  | TOK_CASE case_items TOK_ESAC { $$ = case_chain($2); }
  | TOK_READ TOK_LP expr TOK_COMMA expr TOK_RP { $$ = mkl(WAREAD, $3, $5, $1); }
  | TOK_WRITE TOK_LP expr TOK_COMMA expr TOK_COMMA expr TOK_RP {
      $$ = mkl(WAWRITE, $3, mk(WAWRITE, $5, $7), $2);
    }
  | TOK_CONSTARRAY TOK_LP TOK_TYPEOF TOK_LP variable_ref TOK_RP TOK_COMMA expr TOK_RP {
      $$ = mkl(CONST_ARRAY, mkl(TYPEOF, $5, Nil, $1), $8, $1);
    }
  | TOK_CONSTARRAY TOK_LP type TOK_COMMA expr TOK_RP {
      $$ = mkl(CONST_ARRAY, mkl(ITYPE, $3, Nil, $1), $5, $1);
    }
  | TOK_COUNT TOK_LP expr_list TOK_RP { $$ = mkl(COUNT, in_written_order($3), Nil, $2); }
  | primary TOK_LB simple_expr TOK_COLON simple_expr TOK_RB {
      $$ = mkl(BIT_SELECTION, $1, mkl(COLON, $3, $5, $4), $2);
    }
  | primary TOK_LB next_expr TOK_RB { $$ = mkl(ARRAY, $1, $3, $2); }
  ;
case_items
  : expr TOK_COLON expr TOK_SEMI            { $$ = cons(case_item($1, $3, $2), Nil); }
  | case_items expr TOK_COLON expr TOK_SEMI { $$ = cons(case_item($2, $4, $3), $1); }
  ;
expr_list
  : expr                     { $$ = cons($1, Nil); }
  | expr_list TOK_COMMA expr { $$ = cons($3, $1); }
  ;

function_application
  : variable_ref TOK_LP expr_list TOK_RP {
      $$ = function_call($1, $3, $2);
      if ($$ == Nil) YYABORT;
    }
  | TOK_SIN TOK_LP expr TOK_RP  { $$ = mkl(SIN_FUN, $3, Nil, $2); }
  | TOK_COS TOK_LP expr TOK_RP  { $$ = mkl(COS_FUN, $3, Nil, $2); }
  | TOK_TAN TOK_LP expr TOK_RP  { $$ = mkl(TAN_FUN, $3, Nil, $2); }
  | TOK_LN TOK_LP expr TOK_RP   { $$ = mkl(LN_FUN, $3, Nil, $2); }
  | TOK_EXP TOK_LP expr TOK_RP  { $$ = mkl(EXP_FUN, $3, Nil, $2); }
  | TOK_ASIN TOK_LP expr TOK_RP { $$ = mkl(ASIN_FUN, $3, Nil, $2); }
  | TOK_ACOS TOK_LP expr TOK_RP { $$ = mkl(ACOS_FUN, $3, Nil, $2); }
  | TOK_ATAN TOK_LP expr TOK_RP { $$ = mkl(ATAN_FUN, $3, Nil, $2); }
  | TOK_SQRT TOK_LP expr TOK_RP { $$ = mkl(SQRT_FUN, $3, Nil, $2); }
  | TOK_POW TOK_LP expr TOK_COMMA simple_expr TOK_RP { $$ = mkl(POW_FUN, $3, $5, $2); }
  ;

/* The expression kinds, checked as soon as the expression is complete. */
simple_expr : expr { CHECK_KIND($1, KIND_SIMPLE); $$ = $1; } ;
next_expr   : expr { CHECK_KIND($1, KIND_NEXT); $$ = $1; } ;
ctl_expr    : expr { CHECK_KIND($1, KIND_CTL); $$ = $1; } ;
ltl_expr    : expr { CHECK_KIND($1, KIND_LTL); $$ = $1; } ;
kltl_expr   : expr { CHECK_KIND($1, KIND_KLTL); $$ = $1; } ;

compute_expr
  : TOK_QMIN TOK_LB ctl_expr TOK_COMMA ctl_expr TOK_RB { $$ = mkl(MINU, $3, $5, $1); }
  | TOK_QMAX TOK_LB ctl_expr TOK_COMMA ctl_expr TOK_RB { $$ = mkl(MAXU, $3, $5, $1); }
  ;

/* ---- Names ------------------------------------------------------------------------ */

variable_ref
  : TOK_ATOM
  | TOK_SELF                          { $$ = mk(SELF, Nil, Nil); }
  | variable_ref TOK_DOT TOK_ATOM     { $$ = mk(DOT, $1, $3); }
  | variable_ref TOK_DOT integer      { $$ = mk(DOT, $1, $3); }
  | variable_ref TOK_LB next_expr TOK_RB { $$ = mk(ARRAY, $1, $3); }
  | variable_ref TOK_LB simple_expr TOK_COLON simple_expr TOK_RB {
      $$ = mkl(BIT_SELECTION, $1, mkl(COLON, $3, $5, $4), $2);
    }
  ;
declared_name
  : TOK_ATOM
  | declared_name TOK_DOT TOK_ATOM        { $$ = mk(DOT, $1, $3); }
  | declared_name TOK_DOT integer         { $$ = mk(DOT, $1, $3); }
  | declared_name TOK_LB integer TOK_RB   { $$ = mk(ARRAY, $1, $3); }
  ;
context_name
  : TOK_ATOM                           { $$ = share_leaf($1); }
  | context_name TOK_DOT TOK_ATOM {
      $$ = NodeMgr_find_node(nodes(), DOT, $1, share_leaf($3));
    }
  | context_name TOK_LB simple_expr TOK_RB { $$ = NodeMgr_find_node(nodes(), ARRAY, $1, $3); }
  ;
constant_name
  : TOK_ATOM
  | constant_name TOK_DOT TOK_ATOM { $$ = mkl(DOT, $1, $3, $2); }
  ;
integer
  : TOK_NUMBER
  | TOK_PLUS TOK_NUMBER  { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = negate_number($2); }
  | TOK_NUMBER_BIG            { $$ = small_integer($1, false); }
  | TOK_PLUS TOK_NUMBER_BIG   { $$ = small_integer($2, false); }
  | TOK_MINUS TOK_NUMBER_BIG  { $$ = small_integer($2, true); }
  ;
integer_range
  : integer TOK_TWODOTS integer { $$ = mkl(TWODOTS, $1, $3, $2); }
  ;

/* ---- Types ------------------------------------------------------------------------ */

type
  : TOK_BOOLEAN { $$ = mk(BOOLEAN, Nil, Nil); }
  | TOK_INTEGER { $$ = mk(INTEGER, Nil, Nil); }
  | TOK_REAL    { $$ = mk(REAL, Nil, Nil); }
  | TOK_CLOCK   { $$ = mk(CLOCK, Nil, Nil); }
  | TOK_WORD TOK_LB simple_expr TOK_RB { $$ = mkl(UNSIGNED_WORD, $3, Nil, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expr TOK_RB { $$ = mkl(UNSIGNED_WORD, $4, Nil, $1); }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expr TOK_RB   { $$ = mkl(SIGNED_WORD, $4, Nil, $1); }
  | range_bound TOK_TWODOTS range_bound { $$ = mkl(TWODOTS, $1, $3, $2); }
  | TOK_LCB enum_values TOK_RCB { $$ = mkl(SCALAR, $2, Nil, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB simple_expr TOK_RB TOK_OF type {
      $$ = mkl(WORDARRAY_TYPE, $4, $7, $1);
    }
  | TOK_ARRAY range_bound TOK_TWODOTS range_bound TOK_OF type {
      $$ = mkl(ARRAY_TYPE, mkl(TWODOTS, $2, $4, $3), $6, $1);
    }
  | TOK_ARRAY TOK_INTEGER TOK_OF type { $$ = mkl(INTARRAY_TYPE, $4, Nil, $1); }
  ;
enum_values
  : enum_value                       { $$ = cons($1, Nil); }
  | enum_values TOK_COMMA enum_value { $$ = cons($3, $1); }
  ;
enum_value
  : constant_name { $$ = share_leaf($1); }
  | integer       { $$ = share_leaf($1); }
  | TOK_FALSE     { $$ = share_leaf($1); }
  | TOK_TRUE      { $$ = share_leaf($1); }
  ;
var_type
  : type
  | module_type
  | TOK_PROCESS module_type { $$ = mkl(PROCESS, $2, Nil, $1); }
  ;
module_type
  : TOK_ATOM                 { $$ = mk(MODTYPE, $1, Nil); }
  | TOK_ATOM TOK_LP TOK_RP   { $$ = mk(MODTYPE, $1, Nil); }
  | TOK_ATOM TOK_LP module_arguments TOK_RP {
      $$ = mkl(MODTYPE, $1, $3, node_get_lineno($1));
    }
  | TOK_ARRAY range_bound TOK_TWODOTS range_bound TOK_OF module_type {
      tessel_yyerror_lined("array of modules is no supported", $1);
      YYABORT;
    }
  ;
module_arguments
  : next_expr                            { $$ = cons($1, Nil); }
  | module_arguments TOK_COMMA next_expr { $$ = cons($3, $1); }
  ;

/* A range bound: the levels from shift_expr down to not_expr over names and
   primaries, without function applications. */
range_bound
  : rb_sum
  | range_bound TOK_LSHIFT rb_sum { $$ = mkl(LSHIFT, $1, $3, $2); }
  | range_bound TOK_RSHIFT rb_sum { $$ = mkl(RSHIFT, $1, $3, $2); }
  ;
rb_sum
  : rb_product
  | rb_sum TOK_PLUS rb_product  { $$ = mkl(PLUS, $1, $3, $2); }
  | rb_sum TOK_MINUS rb_product { $$ = mkl(MINUS, $1, $3, $2); }
  ;
rb_product
  : rb_concat
  | rb_product TOK_TIMES rb_concat  { $$ = mkl(TIMES, $1, $3, $2); }
  | rb_product TOK_DIVIDE rb_concat { $$ = mkl(DIVIDE, $1, $3, $2); }
  | rb_product TOK_MOD rb_concat    { $$ = mkl(MOD, $1, $3, $2); }
  ;
rb_concat
  : rb_unary_minus
  | rb_concat TOK_CONCATENATION rb_unary_minus { $$ = mkl(CONCATENATION, $1, $3, $2); }
  ;
rb_unary_minus
  : rb_not
  | TOK_MINUS rb_unary_minus { $$ = mkl(UMINUS, $2, Nil, $1); }
  ;
rb_not
  : rb_operand
  | TOK_NOT rb_not { $$ = mkl(NOT, $2, Nil, $1); }
  ;
rb_operand
  : variable_ref
  | primary
  ;

/* ---- Extension sections -------------------------------------------------------------- */

pred_section
  : TOK_PRED simple_expr optional_semi { $$ = predicate($2, Nil, Nil, $1); }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB simple_expr optional_semi {
      $$ = predicate($5, Nil, $3, $1);
    }
  | TOK_PRED TOK_LT variable_ref TOK_GT TOK_EQDEF simple_expr optional_semi {
      $$ = predicate($6, $3, Nil, $1);
    }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB TOK_LT variable_ref TOK_GT TOK_EQDEF simple_expr
    optional_semi {
      $$ = predicate($9, $6, $3, $1);
    }
  /* an index past 32 bits is refused by its value, at the line of PRED */
  | TOK_PRED TOK_LB TOK_NUMBER_BIG TOK_RB simple_expr optional_semi {
      ParserLineScope at($1);
      $$ = predicate($5, Nil, small_integer($3, false), $1);
    }
  | TOK_PRED TOK_LB TOK_NUMBER_BIG TOK_RB TOK_LT variable_ref TOK_GT TOK_EQDEF simple_expr
    optional_semi {
      ParserLineScope at($1);
      $$ = predicate($9, $6, small_integer($3, false), $1);
    }
  | TOK_PRED variable_ref TOK_EQDEF simple_expr optional_semi {
      $$ = predicate($4, $2, Nil, $1);
    }
  ;
mirror_section
  : TOK_MIRROR declared_name optional_semi { $$ = mkl(MIRROR, $2, Nil, $1); }
  ;

define_property_section
  : TOK_DEFINE_PROPERTY variable_ref TOK_EQDEF pattern optional_semi {
      $$ = mk(DEFINE_PROPERTY, $4, $2);
    }
  ;
pattern
  : TOK_INITIALLY_OCCURS TOK_LP next_expr TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = mkl(INITIALLY_OCCURS, $3, cons($5, $7), $1);
    }
  | TOK_INITIALLY_HOLDS TOK_LP next_expr TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = mkl(INITIALLY_HOLDS, $3, cons($5, $7), $1);
    }
  | TOK_INITIALLY_OCCURS_AFTER TOK_LP next_expr TOK_COMMA next_expr TOK_COMMA TOK_NUMBER
    TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = mkl(INITIALLY_OCCURS_AFTER, cons($3, $5), cons($7, $9), $1);
    }
  | TOK_INITIALLY_HOLDS_AFTER TOK_LP next_expr TOK_COMMA next_expr TOK_COMMA TOK_NUMBER
    TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = mkl(INITIALLY_HOLDS_AFTER, cons($3, $5), cons($7, $9), $1);
    }
  | TOK_ALWAYS_OCCURS_AFTER TOK_LP next_expr TOK_COMMA next_expr TOK_COMMA delay TOK_COMMA
    delay TOK_RP {
      $$ = mkl(ALWAYS_OCCURS_AFTER, cons($3, $5), cons($7, $9), $1);
    }
  | TOK_ALWAYS_HOLDS_AFTER TOK_LP next_expr TOK_COMMA next_expr TOK_COMMA delay TOK_COMMA
    delay TOK_RP {
      $$ = mkl(ALWAYS_HOLDS_AFTER, cons($3, $5), cons($7, $9), $1);
    }
  ;
delay
  : TOK_DELAY_EVENT TOK_LP next_expr TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = mkl(DELAY_EVENT, $3, $5, $1);
    }
  | next_expr
  ;

parsynth_section
  : TOK_PARSYNTH psynth_problem optional_semi { $$ = mkl(PSYNTH_PROB, $2, Nil, $1); }
  | TOK_PARSYNTH psynth_problem TOK_IN context_name optional_semi {
      $$ = mkl(PSYNTH_PROB, mk(CONTEXT, $4, $2), Nil, $1);
    }
  ;
psynth_problem
  : variable_ref TOK_EQDEF TOK_LCB psynth_parameters TOK_OR psynth_kind ltl_expr
    psynth_options TOK_RCB {
      node_ptr kind = $6 != Nil ? $6 : mkl(PSYNTH_PROB_VALID, Nil, Nil, $5);
      setcar(kind, $4);
      setcdr(kind, $7);
      $$ = mkl(PSYNTH_PROB_BODY, mkl(COLON, kind, $8, $5), $1, $2);
    }
  ;
psynth_parameters
  : enum_value                             { $$ = cons($1, Nil); }
  | psynth_parameters TOK_COMMA enum_value { $$ = cons($3, $1); }
  ;
psynth_kind
  : %empty    { $$ = Nil; }
  | TOK_SAT   { $$ = mkl(PSYNTH_PROB_SAT, Nil, Nil, $1); }
  | TOK_VALID { $$ = mkl(PSYNTH_PROB_VALID, Nil, Nil, $1); }
  ;
psynth_options
  : %empty { $$ = Nil; }
  | psynth_option_list
  ;
psynth_option_list
  : TOK_COMMA psynth_option                    { $$ = cons($2, Nil); }
  | psynth_option_list TOK_COMMA psynth_option { $$ = mkl(CONS, $3, $1, $2); }
  ;
psynth_option
  : TOK_QMAX TOK_LP simple_expr TOK_RP { $$ = mkl(MAXU, $3, Nil, $1); }
  | TOK_QMIN TOK_LP simple_expr TOK_RP { $$ = mkl(MINU, $3, Nil, $1); }
  | TOK_MONOPOS { $$ = mkl(MONOPOS, Nil, Nil, $1); }
  | TOK_MONONEG { $$ = mkl(MONONEG, Nil, Nil, $1); }
  ;

kltl_section
  : TOK_KLTLPROBLEM kltl_problem optional_semi { $$ = mkl(KLTL_PROB, $2, Nil, $1); }
  | TOK_KLTLPROBLEM kltl_problem TOK_IN context_name optional_semi {
      $$ = mkl(KLTL_PROB, mk(CONTEXT, $4, $2), Nil, $1);
    }
  ;
kltl_problem
  : declared_name TOK_EQDEF TOK_LCB TOK_RECALL integer TOK_SEMI agents TOK_SPEC kltl_expr
    optional_semi TOK_RCB {
      $$ = mk(EQDEF, $1, mk(KLTL_PROB_BODY, $5, mk(CONS, in_written_order($7), $9)));
    }
  ;
agents
  : agent        { $$ = cons($1, Nil); }
  | agents agent { $$ = cons($2, $1); }
  ;
agent
  : TOK_AGENT declared_name TOK_EQDEF declared_names TOK_SEMI {
      $$ = mk(KLTL_AGENT, $2, in_written_order($4));
    }
  ;
declared_names
  : declared_name                          { $$ = cons($1, Nil); }
  | declared_names TOK_COMMA declared_name { $$ = cons($3, $1); }
  ;

%%
