// The node-type predicates, the shared type nodes, the names of the
// node-type table (through which printers and diagnostics show the type of a
// node) and the operand lists of nodes.
#include "tessel/core/node/NodeType.h"

#include "tessel/core/node/NodeMgr.h"

bool node_is_failure(node_ptr node) {
  return node_get_type(node) == FAILURE;
}

bool node_is_leaf(node_ptr node) {
  return NodeType_constant(node_get_type(node)) == NodeConstant::Atomic;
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
  return node_type_table::row(type).name;
}

const char* NodeType_transcendental_keyword(int type) {
  switch (type) {
  case SIN_FUN:
    return "sin";
  case COS_FUN:
    return "cos";
  case TAN_FUN:
    return "tan";
  case LN_FUN:
    return "ln";
  case EXP_FUN:
    return "exp";
  case POW_FUN:
    return "pow";
  case ASIN_FUN:
    return "asin";
  case ACOS_FUN:
    return "acos";
  case ATAN_FUN:
    return "atan";
  case SQRT_FUN:
    return "sqrt";
  case PI_CONST:
    return "pi";
  default:
    return nullptr;
  }
}

void Node_get_operands(node_ptr n, std::vector<node_ptr>& out) {
  out.clear();
  node_ptr fixed[3];
  const int k = Node_get_fixed_operands(n, fixed);
  if (k >= 0) {
    out.assign(fixed, fixed + k);
    return;
  }
  // A list of operands: on the left (List) or on the right (Arguments).
  const bool left = NodeType_operand_shape(node_get_type(n)) == NodeShape::List;
  for (node_ptr l = left ? car(n) : cdr(n); l != Nil; l = cdr(l))
    out.push_back(car(l));
}
