// The memoised typing that the checkers of the extended language's own
// node kinds share.
#include "caldra/core/compile/CaldraWalkers.h"

#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Fixes the key under which a type is memoised: the bare expression when the context is Nil, else
// a CONTEXT node pairing the two. A checker asks memo() first, types its operands with operand(),
// and ends with done(), which stores under the key memo() reads.
CaldraTyping::CaldraTyping(CheckerBase* checker, node_ptr expr, node_ptr context)
    : checker_(checker), tc_(checker_base_get_type_checker(checker)), context_(context),
      key_(context == Nil
               ? expr
               : NodeMgr_find_node(TesselEnv_nodes(checker->environment), CONTEXT, context, expr)) {
}

SymbType_ptr CaldraTyping::memo() const {
  return tc_lookup_expr_type(tc_, key_);
}

SymbType_ptr CaldraTyping::operand(node_ptr e) const {
  return NodeWalker_can_handle(checker_, e) ? checker_->check_expression(e, context_)
                                            : type_checker_check_expression(tc_, e, context_);
}

SymbType_ptr CaldraTyping::done(SymbType_ptr type) const {
  // Without this store, a later memo() on the same key would find nothing and the operands would
  // be typed again.
  tc_set_expression_type(tc_, key_, type);
  return type;
}
