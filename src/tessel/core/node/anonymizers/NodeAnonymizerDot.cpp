// The anonymiser whose identifiers are atoms and dotted names; everything
// else (naming, caches, the map file) is the base's.
#include "tessel/core/node/anonymizers/NodeAnonymizerDot.h"

#include "tessel/core/node/NodeType.h"

NodeAnonymizerDot::NodeAnonymizerDot(TesselEnv_ptr env, const char* prefix, std::uint64_t threshold)
    : NodeAnonymizerBase(env, prefix, threshold) {}

bool NodeAnonymizerDot::is_id(node_ptr n) {
  return n != Nil && (node_get_type(n) == ATOM || node_get_type(n) == DOT);
}

NodeAnonymizerDot_ptr NodeAnonymizerDot_create(TesselEnv_ptr env, const char* default_prefix,
                                               std::uint64_t memoization_threshold) {
  return new NodeAnonymizerDot(env, default_prefix, memoization_threshold);
}

void NodeAnonymizerDot_destroy(NodeAnonymizerDot_ptr self) {
  NodeAnonymizerBase_destroy(self);
}
