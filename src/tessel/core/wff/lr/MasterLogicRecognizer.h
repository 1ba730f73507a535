// The master logic recogniser: tells which logic an expression belongs to
// (propositional, with NEXT, LTL, CTL) by dispatching each node to the
// recogniser walker that handles its type. Answers are memoised per
// (expression, context) for the life of the master.
//
//   MasterLogicRecognizer_ptr lr = TesselEnv_logic_recognizer(env);
//   LogicType k = MasterLogicRecognizer_recognize(lr, expr, Nil); // LOGIC_LTL for a & X b
//
// A node no recogniser handles prints a warning on the error stream and
// makes the whole expression LOGIC_UNKNOWN.
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"

// Ordered so that merging two kinds takes the larger.
enum LogicType : int {
  LOGIC_PROPOSITIONAL = 1, // no temporal operator and no NEXT
  LOGIC_NEXT = 2,          // NEXT but no temporal operator
  LOGIC_LTL = 3,           // an LTL operator
  LOGIC_CTL = 4,           // a CTL operator
  LOGIC_UNKNOWN = 5,       // a node no recogniser handles
};

class MasterLogicRecognizer;
typedef MasterLogicRecognizer* MasterLogicRecognizer_ptr;

#define MASTER_LOGIC_RECOGNIZER(x) (static_cast<MasterLogicRecognizer_ptr>(x))
#define MASTER_LOGIC_RECOGNIZER_CHECK_INSTANCE(x) ((void)(x))

class MasterLogicRecognizer : public MasterNodeWalker {
public:
  explicit MasterLogicRecognizer(TesselEnv_ptr env);
  ~MasterLogicRecognizer() override;

  hash_ptr expr2logic; // key (e or CONTEXT(c, e)) -> LogicType; 0 means absent

protected:
  MasterNodeWalker_ptr make_empty() const override;
};

// A master with no recognisers and an empty memo.
MasterLogicRecognizer_ptr MasterLogicRecognizer_create(TesselEnv_ptr env);
// The same with the core recogniser registered.
MasterLogicRecognizer_ptr MasterLogicRecognizer_create_with_default_recognizers(TesselEnv_ptr env);
void MasterLogicRecognizer_destroy(MasterLogicRecognizer_ptr self);

// The kind of the expression in the context (null for none).
LogicType MasterLogicRecognizer_recognize(MasterLogicRecognizer_ptr self, node_ptr expression,
                                          node_ptr context);

// Memo access under the key of (expression, context); 0 when absent.
LogicType master_logic_recognizer_lookup(MasterLogicRecognizer_ptr self, node_ptr expression,
                                         node_ptr context);
void master_logic_recognizer_insert(MasterLogicRecognizer_ptr self, node_ptr expression,
                                    node_ptr context, LogicType kind);
// The larger of the two kinds.
LogicType master_logic_recognizer_merge(MasterLogicRecognizer_ptr self, LogicType a, LogicType b);
