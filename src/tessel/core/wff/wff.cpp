// Plain constructors of propositional and temporal formulas, the temporal
// depth of an LTL formula in negation normal form, and the test whether an
// expression is a propositional formula. The constructors hash-cons through
// the node manager and simplify only constant operands of AND and OR.
#include "tessel/core/wff/wff.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/lr/MasterLogicRecognizer.h"

#include <algorithm>

// Hash-consing gives one node per type and operands, so the constructors below can recognise the
// constants by comparing pointers.
node_ptr Wff_make_truth(NodeMgr_ptr nm) {
  return NodeMgr_find_node(nm, TRUEEXP, Nil, Nil);
}

node_ptr Wff_make_falsity(NodeMgr_ptr nm) {
  return NodeMgr_find_node(nm, FALSEEXP, Nil, Nil);
}

// Nothing is folded: a double negation keeps both nodes, and the negation of TRUE is not the FALSE
// node, so Wff_make_and does not treat it as a constant.
node_ptr Wff_make_not(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, NOT, f, Nil);
}

node_ptr Wff_make_and(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  node_ptr t = Wff_make_truth(nm);
  node_ptr f = Wff_make_falsity(nm);
  // FALSE is tested first and decides alone. After that a TRUE operand is dropped, so TRUE AND b
  // gives b itself and no new node. Equal operands are not merged.
  if (a == f || b == f) return f;
  if (a == t) return b;
  if (b == t) return a;
  return NodeMgr_find_node(nm, AND, a, b);
}

node_ptr Wff_make_or(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  node_ptr t = Wff_make_truth(nm);
  node_ptr f = Wff_make_falsity(nm);
  // The mirror image of Wff_make_and: TRUE decides alone and a FALSE operand is dropped.
  if (a == t || b == t) return t;
  if (a == f) return b;
  if (b == f) return a;
  return NodeMgr_find_node(nm, OR, a, b);
}

// Built as it stands, even over constants. Wff_get_depth rejects this node, so a formula holding
// it must go through Wff2Nnf first.
node_ptr Wff_make_implies(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(nm, IMPLIES, a, b);
}

node_ptr Wff_make_iff(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(nm, IFF, a, b);
}

// Not the same as Wff_make_opnext: NEXT refers to the next-state value of an expression, while
// OP_NEXT is the LTL operator. LtlDepth accepts only OP_NEXT.
node_ptr Wff_make_next(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, NEXT, f, Nil);
}

node_ptr Wff_make_opnext(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, OP_NEXT, f, Nil);
}

node_ptr Wff_make_opnext_times(NodeMgr_ptr nm, node_ptr f, int n) {
  // A negative count is a caller's error and stops the program. Zero returns f itself, and 3 wraps
  // it in three OP_NEXT nodes, which adds 3 to its depth.
  if (n < 0) error_unreachable_code();
  for (int i = 0; i < n; ++i)
    f = Wff_make_opnext(nm, f);
  return f;
}

node_ptr Wff_make_opprec(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, OP_PREC, f, Nil);
}

// The dual of OP_PREC: Wff2Nnf turns a negated OP_PREC over a into OP_NOTPRECNOT over the negated
// a, and the other way round.
node_ptr Wff_make_opnotprecnot(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, OP_NOTPRECNOT, f, Nil);
}

node_ptr Wff_make_globally(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, OP_GLOBAL, f, Nil);
}

node_ptr Wff_make_historically(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, OP_HISTORICAL, f, Nil);
}

node_ptr Wff_make_eventually(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, OP_FUTURE, f, Nil);
}

node_ptr Wff_make_once(NodeMgr_ptr nm, node_ptr f) {
  return NodeMgr_find_node(nm, OP_ONCE, f, Nil);
}

node_ptr Wff_make_until(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(nm, UNTIL, a, b);
}

node_ptr Wff_make_since(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(nm, SINCE, a, b);
}

// The dual of UNTIL: the negation of a UNTIL b is (NOT a) RELEASES (NOT b). The operands keep
// their order, as they do for SINCE and TRIGGERED.
node_ptr Wff_make_releases(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(nm, RELEASES, a, b);
}

node_ptr Wff_make_triggered(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(nm, TRIGGERED, a, b);
}

namespace {

// The walker of Wff_get_depth: leaves have depth 0, every LTL operator adds
// one to the depth of its operands.
struct LtlDepth {
  ErrorMgr_ptr errmgr;
  // True means that out holds the depth and the walk stops at this node; false sends the walk on
  // to its children.
  bool leaf(node_ptr f, int, int& out) {
    if (f == Nil) { // the missing operand of a unary operator
      out = 0;
      return true;
    }
    const int type = node_get_type(f);
    switch (type) {
    // Comparisons and the like count as atoms, so their operands are not visited. This is why a
    // bare ATOM or number below is an error: it can only be met outside such an atom.
    case ARRAY:
    case FALSEEXP:
    case TRUEEXP:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case CAST_BOOL:
      out = 0;
      return true;
    case NOT:
    case IFF:
    case OR:
    case AND:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
      return false;
    case IMPLIES:
      ErrorMgr_internal_error(errmgr, "implies should have been nnf-ef away!\n");
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EBF:
    case ABF:
    case EBG:
    case ABG:
      ErrorMgr_internal_error(errmgr, "Unexpected CTL operator, node type %d\n", type);
    case ATOM:
    case NUMBER:
    case NUMBER_BIG:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      ErrorMgr_internal_error(errmgr, "Unexpected leaf, node type %d\n", type);
    default:
      ErrorMgr_internal_error(errmgr, "Unexpected node, node type %d\n", type);
    }
  }
  // Used by both children and combine, which must agree on which nodes have a second operand.
  static bool binary(int type) {
    return type == IFF || type == OR || type == AND || type == SINCE || type == UNTIL ||
           type == TRIGGERED || type == RELEASES;
  }
  void children(node_ptr f, int, node_ptr kids[2], int[2]) {
    kids[0] = car(f);
    // A unary operator leaves kids[1] alone.
    if (binary(node_get_type(f))) kids[1] = cdr(f);
  }
  int combine(node_ptr f, int, int left, int right) {
    const int type = node_get_type(f);
    const int below = binary(type) ? std::max(left, right) : left;
    // Boolean operators pass on the depth below them, and the temporal ones add 1. For globally (p
    // AND eventually q), with p and q atoms, eventually gives 1, AND gives max(0, 1) = 1, and
    // globally gives 2.
    return type == NOT || type == IFF || type == OR || type == AND ? below : 1 + below;
  }
};

} // namespace

int Wff_get_depth(TesselEnv_ptr env, node_ptr f) {
  // Walked with an explicit stack: formulas nested to any depth.
  LtlDepth walker{TesselEnv_errors(env)};
  return PostOrderWalk<int, LtlDepth>(walker).run(f, 0);
}

bool Wff_is_propositional(SymbTable_ptr st, node_ptr e, node_ptr context, bool allow_next) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  if (!TypeChecker_is_expression_wellformed(tc, e, context)) return false;

  // A type that is already known is tested now, before the recognizer runs. Otherwise the type is
  // asked for last, when temporal formulas have been ruled out.
  const bool checked = TypeChecker_is_expression_type_checked(tc, e, context);
  if (checked && !SymbType_is_boolean(TypeChecker_get_expression_type(tc, e, context)))
    return false;

  auto* lr = TesselEnv_logic_recognizer(SymbTable_get_environment(st));
  switch (MasterLogicRecognizer_recognize(lr, e, context)) {
  case LOGIC_LTL:
  case LOGIC_CTL:
    return false;
  // A NEXT makes the expression fail only when the caller does not allow it; otherwise the boolean
  // test still decides.
  case LOGIC_NEXT:
    if (!allow_next) return false;
    break;
  case LOGIC_PROPOSITIONAL:
    break;
  default:
    error_unreachable_code();
  }

  // A checked expression that gets here has already passed the boolean test above.
  if (checked) return true;
  return SymbType_is_boolean(TypeChecker_get_expression_type(tc, e, context));
}
