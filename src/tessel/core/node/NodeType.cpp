// The node-type predicates, the shared type nodes and the node-type table
// (indexed by code minus 100, one entry per core code from 100 to 271: its
// name, through which printers and diagnostics show the type of a node, and
// its operand shape, through which walkers find the operands).
#include "tessel/core/node/NodeType.h"

#include "tessel/core/node/NodeMgr.h"

namespace {

constexpr int kFirstNamed = TESSEL_CORE_SYMBOL_FIRST;
constexpr int kLastNamed = TESSEL_CORE_SYMBOL_LAST;

struct NodeTypeEntry {
  int code;
  const char* name;
  NodeShape shape;
};

// One entry per core code, in code order.
constexpr NodeTypeEntry kTypes[kLastNamed - kFirstNamed + 1] = {
    {100, "TESSEL_CORE_SYMBOL_FIRST", NodeShape::None},
    {101, "TRANS", NodeShape::None},
    {102, "INIT", NodeShape::None},
    {103, "INVAR", NodeShape::None},
    {104, "ASSIGN", NodeShape::None},
    {105, "FAIRNESS", NodeShape::None},
    {106, "JUSTICE", NodeShape::None},
    {107, "COMPASSION", NodeShape::None},
    {108, "SPEC", NodeShape::None},
    {109, "LTLSPEC", NodeShape::None},
    {110, "PSLSPEC", NodeShape::None},
    {111, "INVARSPEC", NodeShape::None},
    {112, "COMPUTE", NodeShape::None},
    {113, "DEFINE", NodeShape::None},
    {114, "ISA", NodeShape::None},
    {115, "GOTO", NodeShape::None},
    {116, "CONSTRAINT", NodeShape::None},
    {117, "MODULE", NodeShape::None},
    {118, "PROCESS", NodeShape::None},
    {119, "MODTYPE", NodeShape::None},
    {120, "LAMBDA", NodeShape::None},
    {121, "CONSTANTS", NodeShape::None},
    {122, "URGENT", NodeShape::None},
    {123, "PRED", NodeShape::None},
    {124, "ATTIME", NodeShape::Bounded},
    {125, "PREDS_LIST", NodeShape::None},
    {126, "MIRROR", NodeShape::None},
    {127, "PSYNTH_PROB", NodeShape::None},
    {128, "KLTL_PROB", NodeShape::None},
    {129, "UNKNOWN_SYMBOL", NodeShape::None},
    {130, "DEFINE_PROPERTY", NodeShape::None},
    {131, "SYNTAX_ERROR", NodeShape::None},
    {132, "TESSEL_STATEMENTS_SYMBOL_LAST", NodeShape::None},
    {133, "TESSEL_EXPR_SYMBOL_FIRST", NodeShape::None},
    {134, "FAILURE", NodeShape::Leaf},
    {135, "CONTEXT", NodeShape::Context},
    {136, "EU", NodeShape::Binary},
    {137, "AU", NodeShape::Binary},
    {138, "EBU", NodeShape::Bounded},
    {139, "ABU", NodeShape::Bounded},
    {140, "MINU", NodeShape::Binary},
    {141, "MAXU", NodeShape::Binary},
    {142, "VAR", NodeShape::None},
    {143, "FROZENVAR", NodeShape::None},
    {144, "IVAR", NodeShape::None},
    {145, "BOOLEAN", NodeShape::None},
    {146, "CLOCK", NodeShape::None},
    {147, "NON_CONTINUOUS", NodeShape::None},
    {148, "ARRAY", NodeShape::Name},
    {149, "SCALAR", NodeShape::None},
    {150, "CONS", NodeShape::Binary},
    {151, "BDD", NodeShape::None},
    {152, "SEMI", NodeShape::None},
    {153, "EQDEF", NodeShape::Binary},
    {154, "TWODOTS", NodeShape::Leaf},
    {155, "FALSEEXP", NodeShape::Leaf},
    {156, "TRUEEXP", NodeShape::Leaf},
    {157, "SELF", NodeShape::Leaf},
    {158, "CASE", NodeShape::Conditional},
    {159, "COLON", NodeShape::Binary},
    {160, "IFTHENELSE", NodeShape::Conditional},
    {161, "SIMPWFF", NodeShape::None},
    {162, "NEXTWFF", NodeShape::None},
    {163, "LTLWFF", NodeShape::None},
    {164, "CTLWFF", NodeShape::None},
    {165, "COMPWFF", NodeShape::None},
    {166, "ATOM", NodeShape::Name},
    {167, "NUMBER", NodeShape::Leaf},
    {168, "COMMA", NodeShape::None},
    {169, "IMPLIES", NodeShape::Binary},
    {170, "IFF", NodeShape::Binary},
    {171, "OR", NodeShape::Binary},
    {172, "XOR", NodeShape::Binary},
    {173, "XNOR", NodeShape::Binary},
    {174, "AND", NodeShape::Binary},
    {175, "NOT", NodeShape::Unary},
    {176, "EX", NodeShape::Unary},
    {177, "AX", NodeShape::Unary},
    {178, "EF", NodeShape::Unary},
    {179, "AF", NodeShape::Unary},
    {180, "EG", NodeShape::Unary},
    {181, "AG", NodeShape::Unary},
    {182, "SINCE", NodeShape::Binary},
    {183, "BOUNDED_SINCE", NodeShape::Bounded},
    {184, "UNTIL", NodeShape::Binary},
    {185, "BOUNDED_UNTIL", NodeShape::Bounded},
    {186, "TRIGGERED", NodeShape::Binary},
    {187, "UNKNOWN_SYMBOL", NodeShape::None},
    {188, "RELEASES", NodeShape::Binary},
    {189, "UNKNOWN_SYMBOL", NodeShape::None},
    {190, "EBF", NodeShape::Bounded},
    {191, "EBG", NodeShape::Bounded},
    {192, "ABF", NodeShape::Bounded},
    {193, "ABG", NodeShape::Bounded},
    {194, "OP_NEXT", NodeShape::Unary},
    {195, "OP_GLOBAL", NodeShape::Bounded},
    {196, "OP_FUTURE", NodeShape::Bounded},
    {197, "OP_PREC", NodeShape::Unary},
    {198, "OP_NOTPRECNOT", NodeShape::Unary},
    {199, "OP_HISTORICAL", NodeShape::Bounded},
    {200, "OP_ONCE", NodeShape::Bounded},
    {201, "EQUAL", NodeShape::Binary},
    {202, "NOTEQUAL", NodeShape::Binary},
    {203, "LT", NodeShape::Binary},
    {204, "GT", NodeShape::Binary},
    {205, "LE", NodeShape::Binary},
    {206, "GE", NodeShape::Binary},
    {207, "UNION", NodeShape::Binary},
    {208, "SETIN", NodeShape::Binary},
    {209, "MOD", NodeShape::Binary},
    {210, "PLUS", NodeShape::Binary},
    {211, "MINUS", NodeShape::Binary},
    {212, "TIMES", NodeShape::Binary},
    {213, "DIVIDE", NodeShape::Binary},
    {214, "UMINUS", NodeShape::Unary},
    {215, "NEXT", NodeShape::Unary},
    {216, "SMALLINIT", NodeShape::Unary},
    {217, "DOT", NodeShape::Name},
    {218, "BIT", NodeShape::Name},
    {219, "RANGE", NodeShape::None},
    {220, "UNSIGNED_WORD", NodeShape::None},
    {221, "SIGNED_WORD", NodeShape::None},
    {222, "INTEGER", NodeShape::None},
    {223, "REAL", NodeShape::None},
    {224, "CONTINUOUS", NodeShape::None},
    {225, "NUMBER_UNSIGNED_WORD", NodeShape::Leaf},
    {226, "NUMBER_SIGNED_WORD", NodeShape::Leaf},
    {227, "NUMBER_FRAC", NodeShape::Leaf},
    {228, "NUMBER_REAL", NodeShape::Leaf},
    {229, "NUMBER_EXP", NodeShape::Leaf},
    {230, "LSHIFT", NodeShape::Binary},
    {231, "RSHIFT", NodeShape::Binary},
    {232, "LROTATE", NodeShape::Binary},
    {233, "RROTATE", NodeShape::Binary},
    {234, "BIT_SELECTION", NodeShape::Select},
    {235, "CONCATENATION", NodeShape::Binary},
    {236, "CAST_BOOL", NodeShape::Unary},
    {237, "CAST_WORD1", NodeShape::Unary},
    {238, "CAST_SIGNED", NodeShape::Unary},
    {239, "CAST_UNSIGNED", NodeShape::Unary},
    {240, "EXTEND", NodeShape::Binary},
    {241, "WORDARRAY", NodeShape::None},
    {242, "WAREAD", NodeShape::Binary},
    {243, "WAWRITE", NodeShape::Select},
    {244, "UWCONST", NodeShape::Leaf},
    {245, "SWCONST", NodeShape::Leaf},
    {246, "WRESIZE", NodeShape::Binary},
    {247, "WSIZEOF", NodeShape::Unary},
    {248, "CAST_TOINT", NodeShape::Unary},
    {249, "COMPID", NodeShape::None},
    {250, "ARRAY_TYPE", NodeShape::None},
    {251, "ARRAY_DEF", NodeShape::List},
    {252, "NFUNCTION", NodeShape::Arguments},
    {253, "NFUNCTION_TYPE", NodeShape::None},
    {254, "FUN", NodeShape::None},
    {255, "COUNT", NodeShape::List},
    {256, "FLOOR", NodeShape::Unary},
    {257, "ITYPE", NodeShape::None},
    {258, "WORDARRAY_TYPE", NodeShape::None},
    {259, "INTERNAL_ARRAY_STRUCT", NodeShape::None},
    {260, "CONST_ARRAY", NodeShape::Valued},
    {261, "INTARRAY", NodeShape::None},
    {262, "INTARRAY_TYPE", NodeShape::None},
    {263, "TYPEOF", NodeShape::Unary},
    {264, "CAST_TO_UNSIGNED_WORD", NodeShape::Binary},
    {265, "TIME", NodeShape::Leaf},
    {266, "TIME_UNTIL", NodeShape::Unary},
    {267, "TIME_SINCE", NodeShape::Unary},
    {268, "OP_TIMED_NEXT", NodeShape::Unary},
    {269, "OP_TIMED_PREC", NodeShape::Unary},
    {270, "TESSEL_EXPR_SYMBOL_LAST", NodeShape::None},
    {271, "TESSEL_CORE_SYMBOL_LAST", NodeShape::None},
};

constexpr bool codes_in_order() {
  for (int i = 0; i <= kLastNamed - kFirstNamed; ++i)
    if (kTypes[i].code != kFirstNamed + i) return false;
  return true;
}
static_assert(codes_in_order(), "the node-type table holds every core code in order");

const NodeTypeEntry* entry_of(int type) {
  if (type < kFirstNamed || type > kLastNamed) return nullptr;
  return &kTypes[type - kFirstNamed];
}

// The elements of a cons list.
void push_list(node_ptr list, std::vector<node_ptr>& out) {
  for (node_ptr l = list; l != Nil; l = cdr(l))
    out.push_back(car(l));
}

// The two children of a pair node (null: none).
void push_pair(node_ptr pair, std::vector<node_ptr>& out) {
  if (pair == Nil) return;
  out.push_back(car(pair));
  out.push_back(cdr(pair));
}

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
  const NodeTypeEntry* e = entry_of(type);
  return e != nullptr ? e->name : "UNKNOWN_SYMBOL";
}

NodeShape NodeType_operand_shape(int type) {
  const NodeTypeEntry* e = entry_of(type);
  return e != nullptr ? e->shape : NodeShape::None;
}

bool NodeShape_has_operands(NodeShape shape) {
  return shape >= NodeShape::Unary;
}

void Node_get_operands(node_ptr n, std::vector<node_ptr>& out) {
  out.clear();
  switch (NodeType_operand_shape(node_get_type(n))) {
  case NodeShape::Unary:
  case NodeShape::Bounded:
    out.push_back(car(n));
    break;
  case NodeShape::Binary:
    out.push_back(car(n));
    out.push_back(cdr(n));
    break;
  case NodeShape::Conditional:
    push_pair(car(n), out);
    out.push_back(cdr(n));
    break;
  case NodeShape::Select:
    out.push_back(car(n));
    push_pair(cdr(n), out);
    break;
  case NodeShape::List:
    push_list(car(n), out);
    break;
  case NodeShape::Arguments:
    push_list(cdr(n), out);
    break;
  case NodeShape::Valued:
    out.push_back(cdr(n));
    break;
  case NodeShape::None:
  case NodeShape::Leaf:
  case NodeShape::Name:
  case NodeShape::Context:
    break;
  }
}
