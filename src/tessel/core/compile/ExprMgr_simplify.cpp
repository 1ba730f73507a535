// The recursive simplifier of the expression manager and its syntactic
// classifier by logic. Both walk the expression with an explicit stack of
// frames instead of the call stack, so chains of 10^5 operators take heap
// memory, not stack. The simplifier rebuilds every node through
// ExprMgr_resolve (which applies the constructors' rules), short-circuits
// AND, OR, IMPLIES and conditionals so the side it does not need is never
// visited, and memoises its results in the symbol table's handled hash
// "___expr_simplifier_hash___".
#include "tessel/core/compile/ExprMgrPrivate.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"

#include <utility>
#include <vector>

using namespace expr_mgr;

namespace {

const char* const SIMPLIFIER_HASH = "___expr_simplifier_hash___";

// How the simplifier treats a node type.
enum class Rule {
  Leaf,        // rebuilt as it is, not memoised
  Constant,    // TRUEEXP / FALSEEXP: the stored node
  Plain,       // ARRAY, DOT: children simplified, rebuilt, not memoised
  Range,       // TWODOTS: range of the simplified children
  ShortAnd,    // AND: stop at a false left
  ShortOr,     // OR: stop at a true left
  ShortImpl,   // IMPLIES: a false left gives TRUE
  Conditional, // CASE, IFTHENELSE
  Resolved,    // operands simplified, then resolved (see resolves_left_only)
  Other,       // both children simplified, built as they are
  Kept,        // returned as it is, not memoised
};

Rule rule_of(int type) {
  switch (type) {
  case FAILURE:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case BIT:
    return Rule::Leaf;
  case INTERNAL_ARRAY_STRUCT:
    // Its right child is a block of element pointers, not a node.
    return Rule::Kept;
  case TRUEEXP:
  case FALSEEXP:
    return Rule::Constant;
  case ARRAY:
  case DOT:
    return Rule::Plain;
  case TWODOTS:
    return Rule::Range;
  case AND:
    return Rule::ShortAnd;
  case OR:
    return Rule::ShortOr;
  case IMPLIES:
    return Rule::ShortImpl;
  case CASE:
  case IFTHENELSE:
    return Rule::Conditional;
  case IFF:
  case XOR:
  case XNOR:
  case UWCONST:
  case SWCONST:
  case WRESIZE:
  case NOT:
  case UMINUS:
  case NEXT:
  case WSIZEOF:
  case CAST_TOINT:
  case FLOOR:
  case EBU:
  case ABU:
    return Rule::Resolved;
  default:
    break;
  }
  if (type >= NUMBER_UNSIGNED_WORD && type <= NUMBER_EXP) return Rule::Leaf;
  if (type >= EBF && type <= ABG) return Rule::Resolved;
  if (type >= EQUAL && type <= DIVIDE) return Rule::Resolved;
  if (type >= LSHIFT && type <= EXTEND) return Rule::Resolved;
  return Rule::Other;
}

// A resolved operator with its left child as its only operand (by the
// node-type table): resolved with a null right child, or with its bound
// kept as it is.
bool resolves_left_only(int type) {
  const NodeShape shape = NodeType_operand_shape(type);
  return shape == NodeShape::Unary || shape == NodeShape::Bounded;
}

// One node being simplified. stage counts the children already done; for
// conditionals, cond holds the simplified first condition.
struct Frame {
  node_ptr e;
  int stage;
  node_ptr left;  // simplified left child (or first value)
  node_ptr cond;  // simplified first condition of a conditional
  bool take_left; // conditional: the condition was true
};

class Simplifier {
public:
  Simplifier(ExprMgr_ptr em, SymbTable_ptr st, hash_ptr memo) : em_(em), st_(st), memo_(memo) {}

  node_ptr run(node_ptr root) {
    node_ptr result = Nil;
    if (!start(root, result)) return result;
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      node_ptr value = Nil;
      node_ptr child = Nil;
      if (step(f, result, child, value)) {
        // The frame is done: store and hand the value to its parent.
        node_ptr e = f.e;
        const Rule rule = rule_of(node_get_type(e));
        stack_.pop_back();
        if (rule != Rule::Plain) insert_assoc(memo_, e, value);
        result = value;
      } else if (!start(child, result)) {
        // The child's value is known at once; continue the frame with it.
      }
    }
    return result;
  }

private:
  // Begins the walk of e: either its value is known at once (returns false,
  // value in out) or a frame is pushed (returns true).
  bool start(node_ptr e, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return false;
    }
    const Rule s = rule_of(node_get_type(e));
    if (s == Rule::Leaf) {
      out = NodeMgr_find_node(em_->nodes, node_get_type(e), car(e), cdr(e));
      return false;
    }
    if (s == Rule::Kept) {
      out = e;
      return false;
    }
    if (s == Rule::Constant) {
      out = node_get_type(e) == TRUEEXP ? em_->true_node : em_->false_node;
      return false;
    }
    if (s != Rule::Plain) {
      node_ptr hit = find_assoc(memo_, e);
      if (hit != Nil) {
        out = hit;
        return false;
      }
    }
    stack_.push_back(Frame{e, 0, Nil, Nil, false});
    return true;
  }

  // Advances the top frame with the value of the child it asked for last
  // (in). Returns true with the frame's value in value when it is done,
  // false with the next child to simplify in child.
  bool step(Frame& f, node_ptr in, node_ptr& child, node_ptr& value) {
    node_ptr e = f.e;
    const int type = node_get_type(e);
    switch (rule_of(type)) {
    case Rule::Plain:
    case Rule::Other:
    case Rule::Range:
    case Rule::Resolved:
      if (f.stage == 0) {
        f.stage = 1;
        child = car(e);
        return false;
      }
      if (f.stage == 1 && rule_of(type) == Rule::Resolved && resolves_left_only(type)) {
        const bool bounded = NodeType_operand_shape(type) == NodeShape::Bounded;
        value = ExprMgr_resolve(em_, st_, type, in, bounded ? cdr(e) : Nil);
        return true;
      }
      if (f.stage == 1) {
        f.left = in;
        f.stage = 2;
        child = cdr(e);
        return false;
      }
      value = combine(type, f.left, in);
      return true;
    case Rule::ShortAnd:
    case Rule::ShortOr:
    case Rule::ShortImpl:
      if (f.stage == 0) {
        f.stage = 1;
        child = car(e);
        return false;
      }
      if (f.stage == 1) {
        if (type == AND && ExprMgr_is_false(em_, in)) {
          value = in;
          return true;
        }
        if (type == OR && ExprMgr_is_true(em_, in)) {
          value = in;
          return true;
        }
        if (type == IMPLIES && ExprMgr_is_false(em_, in)) {
          value = em_->true_node;
          return true;
        }
        f.left = in;
        f.stage = 2;
        child = cdr(e);
        return false;
      }
      value = type == AND  ? ExprMgr_and(em_, f.left, in)
              : type == OR ? ExprMgr_or(em_, f.left, in)
                           : ExprMgr_implies(em_, f.left, in);
      return true;
    case Rule::Conditional:
      return step_conditional(f, in, child, value);
    case Rule::Leaf:
    case Rule::Constant:
    case Rule::Kept:
      break;
    }
    value = e;
    return true;
  }

  // CASE(COLON(c, t), rest): the condition first; a true condition leaves the
  // rest unvisited, a false one the first value.
  bool step_conditional(Frame& f, node_ptr in, node_ptr& child, node_ptr& value) {
    node_ptr e = f.e;
    node_ptr branch = car(e);
    switch (f.stage) {
    case 0:
      f.stage = 1;
      child = car(branch);
      return false;
    case 1:
      f.cond = in;
      if (ExprMgr_is_false(em_, in)) {
        f.left = cdr(branch);
        f.stage = 3;
        child = cdr(e);
      } else {
        f.take_left = ExprMgr_is_true(em_, in);
        f.stage = 2;
        child = cdr(branch);
      }
      return false;
    case 2:
      f.left = in;
      if (f.take_left) {
        value = rebuild_conditional(f, cdr(e));
        return true;
      }
      f.stage = 3;
      child = cdr(e);
      return false;
    default:
      value = rebuild_conditional(f, in);
      return true;
    }
  }

  node_ptr rebuild_conditional(const Frame& f, node_ptr rest) {
    node_ptr colon = NodeMgr_find_node(em_->nodes, COLON, f.cond, f.left);
    return ExprMgr_resolve(em_, st_, node_get_type(f.e), colon, rest);
  }

  node_ptr combine(int type, node_ptr l, node_ptr r) {
    switch (rule_of(type)) {
    case Rule::Plain:
    case Rule::Other:
      return NodeMgr_find_node(em_->nodes, type, l, r);
    case Rule::Range:
      return ExprMgr_range(em_, l, r);
    default:
      return ExprMgr_resolve(em_, st_, type, l, r);
    }
  }

  ExprMgr_ptr em_;
  SymbTable_ptr st_;
  hash_ptr memo_;
  std::vector<Frame> stack_;
};

} // namespace

node_ptr ExprMgr_simplify(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e) {
  // Without a table the results are kept for this call only.
  hash_ptr memo =
      st != nullptr
          ? SymbTable_get_handled_hash_ptr(st, SIMPLIFIER_HASH, nullptr, nullptr, nullptr, nullptr,
                                           SymbTable_clear_handled_remove_action_hash, nullptr)
          : new_assoc();
  node_ptr result = Nil;
  const int failed = ErrorMgr_protect(self->errors, [&] {
    Simplifier walk(self, st, memo);
    result = walk.run(e);
  });
  if (st == nullptr) free_assoc(memo);
  if (failed != 0) ErrorMgr_rpterr(self->errors, "An error occurred during Expr_simplify");
  return result;
}

// ---- Syntactic classification ----------------------------------------------------

namespace {

enum { KIND_SIMPLE = 0, KIND_NEXT = 1, KIND_LTL = 2, KIND_CTL = 3 };

// The kind under which the operands of a non-boolean operator are checked.
int operand_kind(int kind) {
  if (kind == KIND_LTL) return KIND_NEXT;
  if (kind == KIND_CTL) return KIND_SIMPLE;
  return kind;
}

} // namespace

bool ExprMgr_is_syntax_correct(node_ptr e, int kind) {
  // Every check must hold: a work list of (node, kind) pairs, in any order.
  std::vector<std::pair<node_ptr, int>> work{{e, kind}};
  while (!work.empty()) {
    auto [n, k] = work.back();
    work.pop_back();
    if (n == Nil) continue;
    const int type = node_get_type(n);
    switch (type) {
    case FAILURE:
    case ARRAY:
    case TWODOTS:
    case FALSEEXP:
    case TRUEEXP:
    case SELF:
    case ATOM:
    case NUMBER:
    case NUMBER_BIG:
    case DOT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
    case COUNT:
    case ITYPE:
      break;
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      work.push_back({car(n), k});
      work.push_back({cdr(n), k});
      break;
    case CASE:
    case COLON:
    case IFTHENELSE:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case WRESIZE:
    case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
      work.push_back({car(n), operand_kind(k)});
      work.push_back({cdr(n), operand_kind(k)});
      break;
    case NOT:
    case UMINUS:
      work.push_back({car(n), k});
      break;
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
    case TYPEOF:
      work.push_back({car(n), operand_kind(k)});
      break;
    case NEXT:
      if (k != KIND_NEXT && k != KIND_LTL) return false;
      work.push_back({car(n), KIND_SIMPLE});
      break;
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
    case EBU:
    case ABU:
      if (k != KIND_CTL) return false;
      work.push_back({car(n), KIND_CTL});
      break;
    case EU:
    case AU:
      if (k != KIND_CTL) return false;
      work.push_back({car(n), KIND_CTL});
      work.push_back({cdr(n), KIND_CTL});
      break;
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      if (k != KIND_LTL) return false;
      work.push_back({car(n), KIND_LTL});
      break;
    case SINCE:
    case UNTIL:
      if (k != KIND_LTL) return false;
      work.push_back({car(n), KIND_LTL});
      work.push_back({cdr(n), KIND_LTL});
      break;
    case BOUNDED_SINCE:
    case BOUNDED_UNTIL:
      // A bounded past or future operator: LTL only, with both children and
      // a range as the bound; its operand is an LTL formula.
      if (k != KIND_LTL || car(n) == Nil || cdr(n) == Nil || node_get_type(cdr(n)) != TWODOTS)
        return false;
      work.push_back({car(n), KIND_LTL});
      break;
    default:
      if ((type >= EQUAL && type <= DIVIDE) || (type >= LSHIFT && type <= CONCATENATION)) {
        work.push_back({car(n), operand_kind(k)});
        work.push_back({cdr(n), operand_kind(k)});
        break;
      }
      return false;
    }
  }
  return true;
}
