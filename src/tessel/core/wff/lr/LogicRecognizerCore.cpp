// The logic recogniser of core expressions. Temporal operators and NEXT
// decide the kind by themselves; leaves are propositional; every other
// operator merges the kinds of its operands, and those results are memoised
// in the master. Chains of operators (right spines of binary operators and
// CONS lists, towers of unary operators) are followed in a loop, and the
// operators nested on the left are computed first with an explicit stack,
// so neither long conjunctions nor deep nestings deepen the call stack.
#include "tessel/core/wff/lr/LogicRecognizerCore.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

constexpr int CORE_FIRST = TESSEL_EXPR_SYMBOL_FIRST;
constexpr std::size_t CORE_COUNT = TESSEL_EXPR_SYMBOL_LAST - TESSEL_EXPR_SYMBOL_FIRST;

// How a node type of the core range is recognised.
enum class Rule {
  Leaf,      // LOGIC_PROPOSITIONAL at once
  Context,   // the right child in the left child as context
  Ctl,       // LOGIC_CTL at once
  Ltl,       // LOGIC_LTL at once
  Next,      // LOGIC_NEXT at once
  Unary,     // the left child's kind
  Cons,      // left merged with right when the right is not null
  Binary,    // both children merged (pairs below are walked as operators)
  Function,  // propositional merged with the argument list's elements
  Unhandled, // internal error
};

Rule rule_of(int type) {
  switch (type) {
  case CONTEXT:
    return Rule::Context;
  case NEXT:
    return Rule::Next;
  case CONS:
    return Rule::Cons;
  case NFUNCTION:
    return Rule::Function;
  case COUNT:
    return Rule::Leaf;
  case MINU:
  case MAXU:
  case TIME_UNTIL:
  case TIME_SINCE:
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC:
    return Rule::Unhandled;
  default:
    break;
  }
  // The temporal operators decide the kind by their logic.
  switch (NodeType_logic(type)) {
  case NodeLogic::Ctl:
    return Rule::Ctl;
  case NodeLogic::Ltl:
    return Rule::Ltl;
  case NodeLogic::None:
    break;
  }
  // The other operators merge the kinds of their operands, as the
  // node-type table places them.
  switch (NodeType_operand_shape(type)) {
  case NodeShape::Leaf:
  case NodeShape::Name:
    return Rule::Leaf;
  case NodeShape::Unary:
    return Rule::Unary;
  case NodeShape::Binary:
  case NodeShape::Conditional:
  case NodeShape::Select:
    return Rule::Binary;
  default:
    return Rule::Unhandled;
  }
}

} // namespace

LogicRecognizerCore::LogicRecognizerCore(TesselEnv_ptr env, const char* name, int low,
                                         std::size_t num)
    : LogicRecognizerBase(env, name, low, num) {}

Object_ptr LogicRecognizerCore::copy() const {
  auto* c = new LogicRecognizerCore(this);
  node_walker_copy_aux(this, c);
  return c;
}

LogicRecognizerCore_ptr LogicRecognizerCore_create(TesselEnv_ptr env) {
  return new LogicRecognizerCore(env, "Core WFF Logic Recognizer", CORE_FIRST, CORE_COUNT);
}

LogicType LogicRecognizerCore::recognize(node_ptr expression, node_ptr context) {
  auto* master = MASTER_LOGIC_RECOGNIZER(this->master);

  // A child: by this recogniser when it handles it, else through the master.
  auto child = [&](node_ptr n, node_ptr ctx) {
    if (NodeWalker_can_handle(this, n)) return recognize(n, ctx);
    return MasterLogicRecognizer_recognize(master, n, ctx);
  };

  // The chain of nodes still to be computed below the expression: each
  // entry holds its node and, for a merging node, the kind of its operand
  // off the chain (0 for a unary node, whose kind is that of the chain).
  struct Pending {
    node_ptr node;
    LogicType side;
  };
  std::vector<Pending> chain;

  // The merging operators among the left operands (sections grown on the
  // left, `a union b union c`), computed bottom-up with an explicit stack
  // before the loop below asks for them, so that each is a memo hit.
  auto merging = [&](node_ptr n) {
    if (n == Nil || !NodeWalker_can_handle(this, n)) return false;
    const Rule r = rule_of(node_get_type(n));
    return (r == Rule::Unary || r == Rule::Binary || r == Rule::Cons) &&
           master_logic_recognizer_lookup(master, n, context) == 0;
  };
  const Rule top = NodeWalker_can_handle(this, expression) ? rule_of(node_get_type(expression))
                                                           : Rule::Unhandled;
  if ((top == Rule::Binary || top == Rule::Cons) && merging(car(expression))) {
    std::vector<std::pair<node_ptr, bool>> todo{{car(expression), false}};
    while (!todo.empty()) {
      auto [n, operands_done] = todo.back();
      todo.pop_back();
      if (!merging(n)) continue;
      if (operands_done) {
        recognize(n, context);
        continue;
      }
      todo.push_back({n, true});
      if (rule_of(node_get_type(n)) != Rule::Unary) todo.push_back({cdr(n), false});
      todo.push_back({car(n), false});
    }
  }

  node_ptr e = expression;
  LogicType kind;
  while (true) {
    if (!NodeWalker_can_handle(this, e)) {
      kind = MasterLogicRecognizer_recognize(master, e, context);
      break;
    }
    const int type = node_get_type(e);
    const Rule rule = rule_of(type);
    if (rule == Rule::Leaf) {
      kind = LOGIC_PROPOSITIONAL;
      break;
    }
    if (rule == Rule::Context) {
      kind = child(cdr(e), car(e));
      break;
    }
    if (rule == Rule::Ctl) {
      kind = LOGIC_CTL;
      break;
    }
    if (rule == Rule::Ltl) {
      kind = LOGIC_LTL;
      break;
    }
    if (rule == Rule::Next) {
      kind = LOGIC_NEXT;
      break;
    }
    const LogicType memo = master_logic_recognizer_lookup(master, e, context);
    if (memo != 0) {
      kind = memo;
      break;
    }
    if (rule == Rule::Unary) {
      chain.push_back({e, static_cast<LogicType>(0)});
      e = car(e);
      continue;
    }
    if (rule == Rule::Cons) {
      const LogicType left = child(car(e), context);
      if (cdr(e) == Nil) {
        master_logic_recognizer_insert(master, e, context, left);
        kind = left;
        break;
      }
      chain.push_back({e, left});
      e = cdr(e);
      continue;
    }
    if (rule == Rule::Binary) {
      chain.push_back({e, child(car(e), context)});
      e = cdr(e);
      continue;
    }
    if (rule == Rule::Function) {
      kind = LOGIC_PROPOSITIONAL;
      for (node_ptr args = cdr(e); args != Nil; args = cdr(args))
        kind = master_logic_recognizer_merge(master, kind, child(car(args), context));
      master_logic_recognizer_insert(master, e, context, kind);
      break;
    }

    TesselEnv_ptr env = environment;
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_sexp_printer(env),
                           "Internal Error: unhandled operator in expr \n%N\n", e);
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }

  // Folds the chain back up, memoising each node's kind.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it->side != 0) kind = master_logic_recognizer_merge(master, it->side, kind);
    master_logic_recognizer_insert(master, it->node, context, kind);
  }
  return kind;
}
