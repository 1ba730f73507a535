// The master logic recogniser: dispatches an expression to the first
// registered recogniser that handles its node type, and keeps the memo of
// kinds per (expression, context) that the recognisers fill. A node no
// recogniser handles is reported on the error stream and is LOGIC_UNKNOWN.
#include "tessel/core/wff/lr/MasterLogicRecognizer.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/lr/LogicRecognizerBase.h"
#include "tessel/core/wff/lr/LogicRecognizerCore.h"

namespace {

// The memo key of an expression in a context.
node_ptr memo_key(MasterLogicRecognizer_ptr self, node_ptr expression, node_ptr context) {
  // With no context the expression is its own key. The query (CONTEXT(c, e), null) therefore
  // shares its entry with (e, c), which asks about the same thing.
  if (context == Nil) return expression;
  auto* nm = TesselEnv_nodes(self->environment);
  // An entry is found again because find_node returns the same node for the same context and
  // expression.
  return NodeMgr_find_node(nm, CONTEXT, context, expression);
}

} // namespace

MasterLogicRecognizer::MasterLogicRecognizer(TesselEnv_ptr env)
    : MasterNodeWalker(env), expr2logic(new_assoc()) {}

MasterLogicRecognizer::~MasterLogicRecognizer() {
  // The table is created in the constructor and belongs to this master alone, so the memo ends
  // with it.
  free_assoc(expr2logic);
}

// The new master gets its own empty memo and has no walkers registered; kinds learned here are not
// carried over.
MasterNodeWalker_ptr MasterLogicRecognizer::make_empty() const {
  return new MasterLogicRecognizer(environment);
}

MasterLogicRecognizer_ptr MasterLogicRecognizer_create(TesselEnv_ptr env) {
  return new MasterLogicRecognizer(env);
}

MasterLogicRecognizer_ptr MasterLogicRecognizer_create_with_default_recognizers(TesselEnv_ptr env) {
  MasterLogicRecognizer_ptr self = MasterLogicRecognizer_create(env);
  MasterNodeWalker_register_walker(self, LogicRecognizerCore_create(env));
  return self;
}

void MasterLogicRecognizer_destroy(MasterLogicRecognizer_ptr self) {
  delete self;
}

LogicType MasterLogicRecognizer_recognize(MasterLogicRecognizer_ptr self, node_ptr expression,
                                          node_ptr context) {
  const LogicType memo = master_logic_recognizer_lookup(self, expression, context);
  // The kinds start at 1, so any nonzero answer is a real memo hit.
  if (memo != 0) return memo;

  // Walkers are tried in the order of the list and the first match answers, so order matters when
  // two of them handle the same node type.
  for (NodeWalker_ptr walker : self->walkers) {
    if (NodeWalker_can_handle(walker, expression))
      return LogicRecognizerBase_recognize(LOGIC_RECOGNIZER_BASE(walker), expression, context);
  }

  TesselEnv_ptr env = self->environment;
  auto* streams = TesselEnv_streams(env);
  // LOGIC_UNKNOWN is returned here without a memo entry, so asking again about the same expression
  // prints the warning again.
  StreamMgr_print_error(streams, "Warning: no compatible logic recognizer found for expression:\n");
  StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env), "%N\n", expression);
  StreamMgr_nprint_error(streams, TesselEnv_sexp_printer(env), "%N", expression);
  return LOGIC_UNKNOWN;
}

LogicType master_logic_recognizer_lookup(MasterLogicRecognizer_ptr self, node_ptr expression,
                                         node_ptr context) {
  // Null has no entry: insert ignores it too, so both sides of the memo agree.
  if (expression == Nil) return static_cast<LogicType>(0);
  return static_cast<LogicType>(
      NODE_TO_INT(find_assoc(self->expr2logic, memo_key(self, expression, context))));
}

void master_logic_recognizer_insert(MasterLogicRecognizer_ptr self, node_ptr expression,
                                    node_ptr context, LogicType kind) {
  if (expression == Nil) return;
  // The kind itself is stored in place of a node pointer, with no allocation. Storing 0 would look
  // the same as having no entry.
  insert_assoc(self->expr2logic, memo_key(self, expression, context), NODE_FROM_INT(kind));
}

LogicType master_logic_recognizer_merge(MasterLogicRecognizer_ptr, LogicType a, LogicType b) {
  // For example, merging LOGIC_NEXT (2) with LOGIC_LTL (3) gives LOGIC_LTL, and LOGIC_UNKNOWN (5)
  // absorbs every other kind.
  return a > b ? a : b;
}
