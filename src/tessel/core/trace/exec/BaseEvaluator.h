// The evaluator of defines on trace steps that the trace manager holds: it
// computes the constant value of an expression from the values one step
// assigns to symbols (and to NEXT(symbol) for the values of the next step).
// What cannot be evaluated becomes a FAILURE node; evaluation never stops
// the program. Later evaluators derive from it and override resolve.
//
//   BaseEvaluator_set_context(ev, st, values);   // symbol -> constant
//   node_ptr v = BaseEvaluator_evaluate(ev, body);
#pragma once

#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/object.h"

struct SymbTable;
typedef SymbTable* SymbTable_ptr;

class BaseEvaluator : public Object {
public:
  void finalize(void* arg) override;
  // Computes an operator node whose operands are already constants.
  virtual node_ptr resolve(node_ptr expr);

  SymbTable_ptr st = nullptr; // context table (not owned)
  hash_ptr values = nullptr;  // context values (not owned)
  hash_ptr cache = nullptr;   // evaluated nodes to results (owned)
};
typedef BaseEvaluator* BaseEvaluator_ptr;

#define BASE_EVALUATOR(x) (static_cast<BaseEvaluator_ptr>(x))

BaseEvaluator_ptr BaseEvaluator_create();
void base_evaluator_init(BaseEvaluator_ptr self);
void base_evaluator_deinit(BaseEvaluator_ptr self);
void BaseEvaluator_destroy(BaseEvaluator_ptr self);

// Drops the cache of the previous context and stores the new one.
void BaseEvaluator_set_context(BaseEvaluator_ptr self, SymbTable_ptr st, hash_ptr values);
// A constant, a FAILURE node (kind FAILURE_UNSPECIFIED, no line) or null for
// a null expression.
node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr);
node_ptr base_evaluator_resolve(BaseEvaluator_ptr self, node_ptr expr);
