// The anonymiser whose identifiers are atoms and dotted names, named with a
// prefix and a counter (x1, x2, ...).
//
//   NodeAnonymizerDot_ptr a = NodeAnonymizerDot_create(env, nullptr, 1000);
//   node_ptr anon = NodeAnonymizerBase_map_expr(NODE_ANONYMIZER_BASE(a), expr);
//   NodeAnonymizerDot_destroy(a);
#pragma once

#include "tessel/core/node/anonymizers/NodeAnonymizerBase.h"

class NodeAnonymizerDot;
typedef NodeAnonymizerDot* NodeAnonymizerDot_ptr;

#define NODE_ANONYMIZER_DOT(x) (static_cast<NodeAnonymizerDot_ptr>(x))
#define NODE_ANONYMIZER_DOT_CHECK_INSTANCE(x) ((void)(x))

class NodeAnonymizerDot : public NodeAnonymizerBase {
public:
  // node_anonymizer_dot_init; the destructor is the deinit.
  NodeAnonymizerDot(TesselEnv_ptr env, const char* default_prefix,
                    std::uint64_t memoization_threshold);
  // True exactly for non-null ATOM and DOT nodes.
  bool is_id(node_ptr n) override;
};

NodeAnonymizerDot_ptr NodeAnonymizerDot_create(TesselEnv_ptr env, const char* default_prefix,
                                               std::uint64_t memoization_threshold);
void NodeAnonymizerDot_destroy(NodeAnonymizerDot_ptr self);
