// The search of a sub-expression of a given type among core expressions:
// operators test themselves and then their operands, identifiers are typed
// through the memo or their resolution, leaves test themselves only. Answers
// are memoised per searched type; a private marker node stands for "none".
#include "tessel/core/compile/type_checking/type_in_expr_walkers/TypeInExprCore.h"

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <typeinfo>
#include <utility>
#include <vector>

namespace {

bool same_type(SymbType_ptr a, SymbType_ptr b) {
  return a != nullptr && b != nullptr && SymbType_equals(a, b);
}

// The type of an identifier for the search (the checker's memo first).
SymbType_ptr identifier_type(TypeInExprCore_ptr self, node_ptr expr, node_ptr context,
                             node_ptr key) {
  TypeChecker_ptr tc = self->type_checker;
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  SymbTable_ptr st = TypeChecker_get_symb_table(tc);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_error(rs)) error_unreachable_code();
  if (ResolveSymbol_is_constant(rs)) return type_checker_check_expression(tc, expr, context);
  if (ResolveSymbol_is_parameter(rs))
    return type_checker_check_expression(tc, SymbTable_get_flatten_actual_parameter(st, name),
                                         context);
  if (ResolveSymbol_is_define(rs))
    return type_checker_check_expression(tc, SymbTable_get_define_body(st, name),
                                         SymbTable_get_define_context(st, name));
  if (ResolveSymbol_is_array_def(rs))
    return type_checker_check_expression(tc, SymbTable_get_array_define_body(st, name),
                                         SymbTable_get_array_define_context(st, name));
  if (ResolveSymbol_is_array(rs)) return SymbTable_get_variable_array_type(st, name);
  if (ResolveSymbol_is_function(rs)) return SymbTable_get_function_type(st, name);
  if (ResolveSymbol_is_var(rs)) return SymbTable_get_var_type(st, name);
  error_unreachable_code();
}

// How the search treats a node type: an operator tests itself, then its
// left and right children (Binary) or its left child (Unary); a COLON pair
// searches its children only; identifiers are typed through the memo or
// their resolution; leaves, and the nodes typed as a whole, test themselves.
enum class Shape { Binary, Colon, Unary, Identifier, Leaf, Other };

Shape shape_of(int type) {
  switch (type) {
  case COLON:
    return Shape::Colon;
  case ATOM:
  case DOT:
    return Shape::Identifier;
  case ARRAY:
  case BIT_SELECTION:
  case COUNT:
  case ITYPE:
    return Shape::Leaf;
  default:
    break;
  }
  switch (NodeType_operand_shape(type)) {
  case NodeShape::Leaf:
    return Shape::Leaf;
  case NodeShape::Unary:
  case NodeShape::Bounded:
    return Shape::Unary;
  case NodeShape::Binary:
  case NodeShape::Conditional:
  case NodeShape::Select:
  case NodeShape::Valued:
    return Shape::Binary;
  default:
    return Shape::Other;
  }
}

} // namespace

TypeInExprCore::TypeInExprCore(TesselEnv_ptr env, TypeChecker_ptr checker, const char* name,
                               int low, std::size_t num, bool handle_null)
    : TypeInExprBase(env, checker, name, low, num, handle_null) {
  memo = new_assoc();
  marker = NodeMgr_new_lined_node(TesselEnv_nodes(environment), CONS, Nil, Nil, -1);
}

TypeInExprCore::TypeInExprCore(const TypeInExprCore* source) : TypeInExprBase(source) {}

TypeInExprCore::~TypeInExprCore() {
  if (memo != nullptr) free_assoc(memo);
  if (marker != nullptr) NodeMgr_free_node(TesselEnv_nodes(environment), marker);
}

Object_ptr TypeInExprCore::copy() const {
  auto* copy = new TypeInExprCore(this);
  type_in_expr_core_copy_aux(this, copy);
  return copy;
}

// The search runs on an explicit stack so that long operator spines do not
// reach the call stack. Each frame is one expression in its phase: 0 not
// started, 1 left child searched, 2 right child searched.
node_ptr TypeInExprCore::find_type_in_expr(node_ptr expr, node_ptr context, SymbType_ptr type) {
  if (expr == Nil) return Nil;
  if (!same_type(type, last_type)) {
    clear_assoc(memo);
    last_type = type;
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(environment);
  auto key_of = [&](node_ptr e) {
    return context == Nil ? e : NodeMgr_find_node(nodes, CONTEXT, context, e);
  };
  struct Frame {
    node_ptr expr;
    int phase;
  };
  std::vector<Frame> stack{{expr, 0}};
  node_ptr result = Nil; // the answer of the frame popped last
  while (!stack.empty()) {
    Frame& f = stack.back();
    node_ptr e = f.expr;
    node_ptr key = key_of(e);
    if (f.phase == 0) {
      node_ptr hit = find_assoc(memo, key);
      if (hit != Nil) {
        result = type_in_expr_core_is_marker(this, hit) ? Nil : hit;
        stack.pop_back();
        continue;
      }
    }
    Shape shape = shape_of(node_get_type(e));
    node_ptr found = Nil;
    bool done = true;
    switch (shape) {
    case Shape::Binary:
    case Shape::Colon:
    case Shape::Unary:
      if (f.phase == 0) {
        if (shape != Shape::Colon &&
            same_type(type_checker_check_expression(type_checker, e, context), type)) {
          found = e;
        } else if (car(e) != Nil) {
          f.phase = 1;
          done = false;
          stack.push_back({car(e), 0});
        } else if (shape != Shape::Unary && cdr(e) != Nil) {
          f.phase = 2;
          done = false;
          stack.push_back({cdr(e), 0});
        }
      } else if (f.phase == 1) {
        if (result != Nil || shape == Shape::Unary || cdr(e) == Nil) {
          found = result;
        } else {
          f.phase = 2;
          done = false;
          stack.push_back({cdr(e), 0});
        }
      } else {
        found = result;
      }
      break;
    case Shape::Identifier:
      if (same_type(identifier_type(this, e, context, key), type)) found = e;
      break;
    case Shape::Leaf:
      if (same_type(type_checker_check_expression(type_checker, e, context), type)) found = e;
      break;
    default:
      // A kind without a shape here: a derived walker's own search when it
      // lies in the range, the master's when it does not; the core walker
      // itself tests such a node as a whole.
      if (!NodeWalker_can_handle(this, e))
        found = TypeChecker_find_type_in_expr(type_checker, e, context, type);
      else if (typeid(*this) != typeid(TypeInExprCore))
        found = find_type_in_expr(e, context, type);
      else if (same_type(type_checker_check_expression(type_checker, e, context), type))
        found = e;
    }
    if (!done) continue;
    insert_assoc(memo, key, found != Nil ? found : marker);
    result = found;
    stack.pop_back();
  }
  return result;
}

TypeInExprCore_ptr TypeInExprCore_create(TypeChecker_ptr type_checker) {
  return new TypeInExprCore(type_checker->environment, type_checker, "Type In Expr Core",
                            TESSEL_CORE_SYMBOL_FIRST,
                            TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1, true);
}

void TypeInExprCore_destroy(TypeInExprCore_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void type_in_expr_core_copy_aux(const TypeInExprCore* self, TypeInExprCore_ptr copy) {
  type_in_expr_base_copy_aux(self, copy);
  copy->memo = copy_assoc(self->memo);
  copy->last_type = self->last_type;
  copy->marker =
      NodeMgr_new_lined_node(TesselEnv_nodes(self->environment), node_get_type(self->marker),
                             car(self->marker), cdr(self->marker), node_get_lineno(self->marker));
}

bool type_in_expr_core_is_marker(TypeInExprCore_ptr self, node_ptr node) {
  if (node == self->marker) return true;
  return node != Nil && node_get_type(node) == node_get_type(self->marker) &&
         car(node) == car(self->marker) && cdr(node) == cdr(self->marker) &&
         node_get_lineno(node) == node_get_lineno(self->marker);
}
