// The rewriting steps before the tableau is built: memory sharing (every
// node rebuilt from shared nodes) and the normal form the tableau works on
// (OR, NOT, U, S, X, Y over propositional leaves). Both walk the formula
// with explicit stacks (PostOrderWalk).
#include "tessel/core/ltl/ltl2smv/ltl2smvInt.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

namespace {

// The constants that memory sharing replaces by their unique node.
bool is_shared_constant(int type) {
  switch (type) {
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case UWCONST:
  case SWCONST:
  case BIT: // a bit keeps its number on the right
    return true;
  default:
    return false;
  }
}

// Callbacks for PostOrderWalk: leaf settles a node without descending, children names the operands
// to visit, and combine rebuilds the node from operands that are already rebuilt. The int
// arguments are not read here.
class SharingWalker {
public:
  explicit SharingWalker(TesselEnv_ptr env)
      : env_(env), nodes_(TesselEnv_nodes(env)), exprs_(TesselEnv_exprs(env)) {}

  bool leaf(node_ptr e, int, node_ptr& out) {
    // Must come before node_get_type: children hands over both sides of every operator, so the
    // empty right side of a unary one arrives here as Nil.
    if (e == Nil) {
      out = Nil;
      return true;
    }
    const int type = node_get_type(e);
    if (is_shared_constant(type)) {
      out = NodeMgr_find_atom(nodes_, e);
      return true;
    }
    // Kept as it is, so nothing below an ITYPE node is rebuilt.
    if (type == ITYPE) {
      out = e;
      return true;
    }
    if (type == NEXT) {
      ErrorMgr_rpterr(TesselEnv_errors(env_), "Unexpected next operator.\n");
    }
    return false;
  }

  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = cdr(e);
  }

  node_ptr combine(node_ptr e, int, node_ptr left, node_ptr right) {
    const int type = node_get_type(e);
    // NOT NOT a and - - a are a.
    if ((type == NOT || type == UMINUS) && left != Nil && node_get_type(left) == type) {
      // left is already rebuilt, so longer chains collapse pairwise: in NOT NOT NOT a the inner
      // step gives NOT a, the middle one returns a, and the outer one builds NOT a again.
      return car(left);
    }
    if (type == DOT && left == Nil) return NodeMgr_find_node(nodes_, DOT, Nil, right);
    return ExprMgr_resolve(exprs_, nullptr, type, left, right);
  }

private:
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  ExprMgr_ptr exprs_;
};

// Rewrites bottom-up: combine gets operands already in normal form and only has to express its own
// operator through OR, NOT, U, S, X and Y.
class NormalWalker {
public:
  explicit NormalWalker(TesselEnv_ptr env)
      : env_(env), nodes_(TesselEnv_nodes(env)), exprs_(TesselEnv_exprs(env)) {}

  bool leaf(node_ptr e, int, node_ptr& out) {
    // A leaf is returned whole, so connectives inside a comparison or a CASE stay as written.
    if (e == Nil || ltl2smv_is_propositional_leaf(e)) {
      out = e;
      return true;
    }
    switch (node_get_type(e)) {
    case IMPLIES:
    case IFF:
    case XNOR:
    case XOR:
    case AND:
    case OR:
    case NOT:
    case SINCE:
    case UNTIL:
    case OP_NEXT:
    case OP_PREC:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      return false;
    default:
      ltl2smv_unexpected(env_, "normalise_formula", e);
    }
  }

  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    // For a unary operator the right slot is not written, and combine does not read b.
    if (is_binary(node_get_type(e))) kids[1] = cdr(e);
  }

  node_ptr combine(node_ptr e, int, node_ptr a, node_ptr b) {
    switch (node_get_type(e)) {
    case IMPLIES:
      return or_(not_(a), b);
    case IFF:
    case XNOR:
      // Both true or both false, with each AND written as a negated OR. For a true and b false the
      // halves are NOT(false OR true) and NOT(true OR false), so the result is false.
      return or_(not_(or_(not_(a), not_(b))), not_(or_(a, b)));
    case XOR:
      // Either a without b or b without a; a true and b false makes the first half NOT(false OR
      // false), which is true.
      return or_(not_(or_(not_(a), b)), not_(or_(a, not_(b))));
    case AND:
      return not_(or_(not_(a), not_(b)));
    case OR:
      return or_(a, b);
    case NOT:
      return not_(a);
    case SINCE:
    case UNTIL:
      return NodeMgr_find_node(nodes_, node_get_type(e), a, b);
    case OP_NEXT:
    case OP_PREC:
      return NodeMgr_find_node(nodes_, node_get_type(e), a, Nil);
    case OP_GLOBAL:
      // a holds globally when no state ahead violates it: NOT (TRUE U NOT a).
      return not_(NodeMgr_find_node(nodes_, UNTIL, true_(), not_(a)));
    case OP_FUTURE:
      return NodeMgr_find_node(nodes_, UNTIL, true_(), a);
    case OP_NOTPRECNOT:
      // Differs from plain OP_PREC only in the first state: with no previous state OP_PREC is
      // false there, so this form is true.
      return not_(NodeMgr_find_node(nodes_, OP_PREC, not_(a), Nil));
    case OP_HISTORICAL:
      return not_(NodeMgr_find_node(nodes_, SINCE, true_(), not_(a)));
    case OP_ONCE:
      return NodeMgr_find_node(nodes_, SINCE, true_(), a);
    default:
      ltl2smv_unexpected(env_, "normalise_formula", e);
    }
  }

private:
  // Has to list each operator whose combine case reads b; one left out would lose its right
  // operand.
  static bool is_binary(int type) {
    switch (type) {
    case IMPLIES:
    case IFF:
    case XNOR:
    case XOR:
    case AND:
    case OR:
    case SINCE:
    case UNTIL:
      return true;
    default:
      return false;
    }
  }
  node_ptr not_(node_ptr a) { return ExprMgr_not(exprs_, a); }
  node_ptr or_(node_ptr a, node_ptr b) { return ExprMgr_or(exprs_, a, b); }
  node_ptr true_() { return ExprMgr_true(exprs_); }

  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
  ExprMgr_ptr exprs_;
};

} // namespace

bool ltl2smv_is_propositional_leaf(node_ptr e) {
  const int type = node_get_type(e);
  // Both range tests rely on the order of the node type enumeration: a type inserted between the
  // bounds becomes a leaf and is no longer normalised. The argument must not be Nil.
  if (type >= EQUAL && type <= DIVIDE) return true;
  if (type >= NUMBER_UNSIGNED_WORD && type <= EXTEND) return true;
  switch (type) {
  case FAILURE:
  case ARRAY:
  case TWODOTS:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case CASE:
  case IFTHENELSE:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case DOT:
  case UWCONST:
  case SWCONST:
  case WRESIZE:
  case WSIZEOF:
  case CAST_TOINT:
  case NFUNCTION:
  case COUNT:
    return true;
  default:
    return false;
  }
}

// Declared noreturn, and the default branches in NormalWalker depend on that, as they have no
// value to return afterwards.
void ltl2smv_unexpected(TesselEnv_ptr env, const char* step, node_ptr e) {
  StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                         "Unexpected expression found during %s: %N\n", step, e);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

node_ptr ltl2smv_normalise_formula(TesselEnv_ptr env, node_ptr formula) {
  NormalWalker w(env);
  return PostOrderWalk<node_ptr, NormalWalker>(w).run(formula, 0);
}

node_ptr perform_memory_sharing(TesselEnv_ptr env, node_ptr expr, void*) {
  SharingWalker w(env);
  return PostOrderWalk<node_ptr, SharingWalker>(w).run(expr, 0);
}
