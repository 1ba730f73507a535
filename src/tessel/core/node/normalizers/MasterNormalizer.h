// The master normaliser: rebuilds an expression bottom-up through the node
// manager's hash-consing, so that the result is the unique shared node of
// the same tree and pointer comparison works on it. It dispatches each node
// to the normaliser walker (NormalizerBase) of its type and memoises results
// during one top-level call.
//
//   MasterNormalizer_ptr norm =
//       TesselEnv_normalizer(env);
//   node_ptr unique = MasterNormalizer_normalize_node(norm, fresh_tree);
//
// The cache is empty between top-level calls. A node that no walker handles
// normalises to null (also inside a tree: the child becomes null).
#pragma once

#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <unordered_map>

class MasterNormalizer;
typedef MasterNormalizer* MasterNormalizer_ptr;

#define MASTER_NORMALIZER(x) (static_cast<MasterNormalizer_ptr>(x))
#define MASTER_NORMALIZER_CHECK_INSTANCE(x) ((void)(x))

class MasterNormalizer : public MasterNodeWalker {
public:
  explicit MasterNormalizer(TesselEnv_ptr env) : MasterNodeWalker(env) {}

  std::unordered_map<node_ptr, node_ptr> cache; // input node -> normalised node, one call

protected:
  MasterNodeWalker_ptr make_empty() const override;
};

// A master with no walkers and an empty cache.
MasterNormalizer_ptr MasterNormalizer_create(TesselEnv_ptr env);
// The top-level call: normalises through the first walker that handles the
// node, then empties the cache. Null when no walker handles the node.
node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n);
// The same dispatch without emptying the cache: how a walker normalises a
// child it does not handle.
node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n);
// The cached result for the node, or null.
node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr n);
void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr n, node_ptr result);
