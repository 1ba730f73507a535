// The node-type predicates, the shared type nodes and the node-type name
// table (indexed by code minus 100, one entry per core code from 100 to 271),
// through which printers and diagnostics show the type of a node.
#include "tessel/core/node/NodeType.h"

#include "tessel/core/node/NodeMgr.h"

namespace {

constexpr int kFirstNamed = TESSEL_CORE_SYMBOL_FIRST;
constexpr int kLastNamed = TESSEL_CORE_SYMBOL_LAST;

const char* const kTypeNames[kLastNamed - kFirstNamed + 1] = {"TESSEL_CORE_SYMBOL_FIRST",
                                                              "TRANS",
                                                              "INIT",
                                                              "INVAR",
                                                              "ASSIGN",
                                                              "FAIRNESS",
                                                              "JUSTICE",
                                                              "COMPASSION",
                                                              "SPEC",
                                                              "LTLSPEC",
                                                              "PSLSPEC",
                                                              "INVARSPEC",
                                                              "COMPUTE",
                                                              "DEFINE",
                                                              "ISA",
                                                              "GOTO",
                                                              "CONSTRAINT",
                                                              "MODULE",
                                                              "PROCESS",
                                                              "MODTYPE",
                                                              "LAMBDA",
                                                              "CONSTANTS",
                                                              "URGENT",
                                                              "PRED",
                                                              "ATTIME",
                                                              "PREDS_LIST",
                                                              "MIRROR",
                                                              "PSYNTH_PROB",
                                                              "KLTL_PROB",
                                                              "UNKNOWN_SYMBOL",
                                                              "DEFINE_PROPERTY",
                                                              "SYNTAX_ERROR",
                                                              "TESSEL_STATEMENTS_SYMBOL_LAST",
                                                              "TESSEL_EXPR_SYMBOL_FIRST",
                                                              "FAILURE",
                                                              "CONTEXT",
                                                              "EU",
                                                              "AU",
                                                              "EBU",
                                                              "ABU",
                                                              "MINU",
                                                              "MAXU",
                                                              "VAR",
                                                              "FROZENVAR",
                                                              "IVAR",
                                                              "BOOLEAN",
                                                              "CLOCK",
                                                              "NON_CONTINUOUS",
                                                              "ARRAY",
                                                              "SCALAR",
                                                              "CONS",
                                                              "BDD",
                                                              "SEMI",
                                                              "EQDEF",
                                                              "TWODOTS",
                                                              "FALSEEXP",
                                                              "TRUEEXP",
                                                              "SELF",
                                                              "CASE",
                                                              "COLON",
                                                              "IFTHENELSE",
                                                              "SIMPWFF",
                                                              "NEXTWFF",
                                                              "LTLWFF",
                                                              "CTLWFF",
                                                              "COMPWFF",
                                                              "ATOM",
                                                              "NUMBER",
                                                              "COMMA",
                                                              "IMPLIES",
                                                              "IFF",
                                                              "OR",
                                                              "XOR",
                                                              "XNOR",
                                                              "AND",
                                                              "NOT",
                                                              "EX",
                                                              "AX",
                                                              "EF",
                                                              "AF",
                                                              "EG",
                                                              "AG",
                                                              "SINCE",
                                                              "BOUNDED_SINCE",
                                                              "UNTIL",
                                                              "BOUNDED_UNTIL",
                                                              "TRIGGERED",
                                                              "UNKNOWN_SYMBOL",
                                                              "RELEASES",
                                                              "UNKNOWN_SYMBOL",
                                                              "EBF",
                                                              "EBG",
                                                              "ABF",
                                                              "ABG",
                                                              "OP_NEXT",
                                                              "OP_GLOBAL",
                                                              "OP_FUTURE",
                                                              "OP_PREC",
                                                              "OP_NOTPRECNOT",
                                                              "OP_HISTORICAL",
                                                              "OP_ONCE",
                                                              "EQUAL",
                                                              "NOTEQUAL",
                                                              "LT",
                                                              "GT",
                                                              "LE",
                                                              "GE",
                                                              "UNION",
                                                              "SETIN",
                                                              "MOD",
                                                              "PLUS",
                                                              "MINUS",
                                                              "TIMES",
                                                              "DIVIDE",
                                                              "UMINUS",
                                                              "NEXT",
                                                              "SMALLINIT",
                                                              "DOT",
                                                              "BIT",
                                                              "RANGE",
                                                              "UNSIGNED_WORD",
                                                              "SIGNED_WORD",
                                                              "INTEGER",
                                                              "REAL",
                                                              "CONTINUOUS",
                                                              "NUMBER_UNSIGNED_WORD",
                                                              "NUMBER_SIGNED_WORD",
                                                              "NUMBER_FRAC",
                                                              "NUMBER_REAL",
                                                              "NUMBER_EXP",
                                                              "LSHIFT",
                                                              "RSHIFT",
                                                              "LROTATE",
                                                              "RROTATE",
                                                              "BIT_SELECTION",
                                                              "CONCATENATION",
                                                              "CAST_BOOL",
                                                              "CAST_WORD1",
                                                              "CAST_SIGNED",
                                                              "CAST_UNSIGNED",
                                                              "EXTEND",
                                                              "WORDARRAY",
                                                              "WAREAD",
                                                              "WAWRITE",
                                                              "UWCONST",
                                                              "SWCONST",
                                                              "WRESIZE",
                                                              "WSIZEOF",
                                                              "CAST_TOINT",
                                                              "COMPID",
                                                              "ARRAY_TYPE",
                                                              "ARRAY_DEF",
                                                              "NFUNCTION",
                                                              "NFUNCTION_TYPE",
                                                              "FUN",
                                                              "COUNT",
                                                              "FLOOR",
                                                              "ITYPE",
                                                              "WORDARRAY_TYPE",
                                                              "INTERNAL_ARRAY_STRUCT",
                                                              "CONST_ARRAY",
                                                              "INTARRAY",
                                                              "INTARRAY_TYPE",
                                                              "TYPEOF",
                                                              "CAST_TO_UNSIGNED_WORD",
                                                              "TIME",
                                                              "TIME_UNTIL",
                                                              "TIME_SINCE",
                                                              "OP_TIMED_NEXT",
                                                              "OP_TIMED_PREC",
                                                              "TESSEL_EXPR_SYMBOL_LAST",
                                                              "TESSEL_CORE_SYMBOL_LAST"};

} // namespace

bool node_is_failure(node_ptr node) {
  return node_get_type(node) == FAILURE;
}

bool node_is_leaf(node_ptr node) {
  switch (node_get_type(node)) {
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case TIME:
    return true;
  default:
    return false;
  }
}

bool Node_is_symbol(node_ptr node) {
  int t = node_get_type(node);
  return t == ATOM || t == DOT || t == BIT || t == ARRAY;
}

bool Node_is_relation(node_ptr node) {
  int t = node_get_type(node);
  return t >= EQUAL && t <= GE;
}

bool Node_is_temporal_op(node_ptr node) {
  int t = node_get_type(node);
  return (t >= EU && t <= ABU) || (t >= EX && t <= BOUNDED_UNTIL) || (t >= EBF && t <= OP_ONCE);
}

node_ptr Node_find_boolean_type(NodeMgr_ptr nodemgr) {
  return NodeMgr_find_node(nodemgr, BOOLEAN, Nil, Nil);
}

node_ptr Node_find_integer_type(NodeMgr_ptr nodemgr) {
  return NodeMgr_find_node(nodemgr, INTEGER, Nil, Nil);
}

node_ptr Node_find_real_type(NodeMgr_ptr nodemgr) {
  return NodeMgr_find_node(nodemgr, REAL, Nil, Nil);
}

node_ptr Node_find_clock_type(NodeMgr_ptr nodemgr) {
  return NodeMgr_find_node(nodemgr, CLOCK, Nil, Nil);
}

node_ptr Node_find_error_type() {
  return Nil;
}

const char* NodeType_get_name(int type) {
  if (type < kFirstNamed || type > kLastNamed) return "UNKNOWN_SYMBOL";
  return kTypeNames[type - kFirstNamed];
}
