// The children codes of the node types and the iterative walk.
#include "caldra/core/time/walker/BaseNodeWalker.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

// Drives a depth-first walk with an explicit stack in place of recursion. A table turns a node
// type into a code in which the value 1 stands for the left child and 2 for the right, and the
// walk asks for that code through the virtual get_children_code when it pushes a node. Subclasses
// act through visit, whose answer steers the walk. No record of visited nodes is kept, so a shared
// node is walked again at each occurrence unless visit answers 1.
constexpr int kFirst = TESSEL_CORE_SYMBOL_FIRST;
constexpr std::size_t kCount = AT_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

// The code of a node type, or -1 for a type outside the table.
int code_of_type(int type) {
  // CONTEXT and CONS are absent and give -1 here, since base_node_walker_get_children_code settles
  // them per node beforehand. A type with code 1 keeps its right side out of the walk, as
  // BOUNDED_UNTIL does, and code 0 makes a leaf even of a node that holds children, such as DOT.
  switch (type) {
  case TRANS:
  case INIT:
  case INVAR:
  case PRED:
  case PREDS_LIST:
  case MIRROR:
  case EBU:
  case ABU:
  case NOT:
  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
  case BOUNDED_SINCE:
  case BOUNDED_UNTIL:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
  case UMINUS:
  case NEXT:
  case CAST_BOOL:
  case CAST_WORD1:
  case CAST_SIGNED:
  case CAST_UNSIGNED:
  case WSIZEOF:
  case CAST_TOINT:
  case FLOOR:
  case TYPEOF:
  case TIME_UNTIL:
  case TIME_SINCE:
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC:
  case SIN_FUN:
  case COS_FUN:
  case TAN_FUN:
  case LN_FUN:
  case EXP_FUN:
  case ASIN_FUN:
  case ACOS_FUN:
  case ATAN_FUN:
  case SQRT_FUN:
    return 1;
  case PLUS_INFINITY:
  case FAILURE:
  case CLOCK:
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
  case BIT_SELECTION:
  case UWCONST:
  case SWCONST:
  case COUNT:
  case ITYPE:
  case TIME:
  case PI_CONST:
    return 0;
  case PSYNTH_PROB:
  case KLTL_PROB:
  case DEFINE_PROPERTY:
  case EU:
  case AU:
  case EQDEF:
  case CASE:
  case COLON:
  case IFTHENELSE:
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
  case SINCE:
  case UNTIL:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case UNION:
  case SETIN:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case LSHIFT:
  case RSHIFT:
  case LROTATE:
  case RROTATE:
  case CONCATENATION:
  case EXTEND:
  case WAREAD:
  case WAWRITE:
  case WRESIZE:
  case NFUNCTION:
  case CONST_ARRAY:
  case CAST_TO_UNSIGNED_WORD:
  case AT_NEXT:
  case AT_LAST:
  case POW_FUN:
    return 3;
  default:
    return -1;
  }
}

struct Entry {
  node_ptr node;
  int code;
  int state; // 0 no child entered, 1 the left, 2 the right
};

} // namespace

int BaseNodeWalker_children_code_of_type(int type) {
  return code_of_type(type);
}

BaseNodeWalker::BaseNodeWalker(TesselEnv_ptr env, const char* name)
    : NodeWalker(env, name, kFirst, kCount, true) {}

int BaseNodeWalker::get_children_code(node_ptr n) {
  return base_node_walker_get_children_code(this, n);
}

int BaseNodeWalker::visit(node_ptr, int) {
  return 0;
}

BaseNodeWalker_ptr BaseNodeWalker_create(TesselEnv_ptr env, const char* name) {
  return new BaseNodeWalker(env, name);
}

void base_node_walker_init(BaseNodeWalker_ptr self, TesselEnv_ptr env, const char* name) {
  (void)self, (void)env, (void)name; // the constructor does the init
}

void BaseNodeWalker_destroy(BaseNodeWalker_ptr self) {
  delete self;
}

int base_node_walker_get_children_code(BaseNodeWalker_ptr self, node_ptr n) {
  if (n == Nil) return 0;
  const int type = node_get_type(n);
  // An empty side is dropped from the code: a CONTEXT without a left part gives 2, a CONS without
  // a tail gives 1.
  if (type == CONTEXT) return car(n) != Nil ? 3 : 2;
  if (type == CONS) return cdr(n) != Nil ? 3 : 1;
  const int code = code_of_type(type);
  if (code < 0)
    ErrorMgr_internal_error(TesselEnv_errors(self->environment), "unhandled node type: %d", type);
  return code;
}

void BaseNodeWalker_walk(BaseNodeWalker_ptr self, node_ptr n) {
  if (n == Nil) return;
  std::vector<Entry> stack;
  stack.push_back({n, self->get_children_code(n), 0});
  // A null child is not walked.
  auto push = [&](node_ptr child) {
    // The code is taken at push time, so a type outside the table is reported before visit sees
    // the node, even if visit would have skipped it.
    if (child != Nil) stack.push_back({child, self->get_children_code(child), 0});
  };
  while (!stack.empty()) {
    Entry& top = stack.back();
    switch (top.state) {
    case 0: {
      const int r = self->visit(top.node, 0);
      if (r == 2) return;
      if (r == 1) {
        stack.pop_back();
        break;
      }
      // The state moves on before the push, because the push may reallocate the stack and leave
      // top dangling.
      top.state = 1;
      if ((top.code & 1) != 0) push(car(top.node));
      break;
    }
    case 1:
      top.state = 2;
      if ((top.code & 2) != 0) push(cdr(top.node));
      break;
    default: {
      // The node is copied out first, since the pop ends the life of top. For AND(a, b) with
      // leaves a and b the visits run: AND 0, a 0, a 1, b 0, b 1, AND 1.
      const node_ptr done = top.node;
      stack.pop_back();
      if (self->visit(done, 1) == 2) return;
      break;
    }
    }
  }
}
