// Anonymisers replace the identifiers of expressions consistently by
// generated names and keep the map between original and anonymous
// identifiers, which can be printed, read back and applied in reverse.
//
//   NodeAnonymizerBase_ptr a = NODE_ANONYMIZER_BASE(NodeAnonymizerDot_create(env, nullptr, 1000));
//   node_ptr anon = NodeAnonymizerBase_map_expr(a, expr);   // x1 & x2 ...
//   node_ptr back = NodeAnonymizerBase_map_back(a, anon);   // expr again
//   NodeAnonymizerBase_print_map(a, file);                  // "ORIGINAL ID : ANONYMOUS ID"
//   NodeAnonymizerBase_destroy(a);
//
// The base is abstract: subclasses say which nodes are identifiers (is_id).
#pragma once

#include "tessel/core/node/BiMap.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/LRUCache.h"
#include "tessel/core/utils/object.h"

#include <cstdint>
#include <cstdio>

class NodeAnonymizerBase;
typedef NodeAnonymizerBase* NodeAnonymizerBase_ptr;

#define NODE_ANONYMIZER_BASE(x) (static_cast<NodeAnonymizerBase_ptr>(x))
#define NODE_ANONYMIZER_BASE_CHECK_INSTANCE(x) ((void)(x))

class NodeAnonymizerBase : public EnvObject {
public:
  // node_anonymizer_base_init: a null default prefix stands for "x".
  NodeAnonymizerBase(TesselEnv_ptr env, const char* default_prefix,
                     std::uint64_t memoization_threshold);
  NodeAnonymizerBase(const NodeAnonymizerBase&) = delete;
  NodeAnonymizerBase& operator=(const NodeAnonymizerBase&) = delete;
  // node_anonymizer_base_deinit: destroys the map and both caches.
  ~NodeAnonymizerBase() override;

  void finalize(void* arg) override;

  // The anonymous identifier of the identifier, made (and recorded) when
  // it has none yet.
  virtual node_ptr translate(node_ptr id, const char* prefix);
  // A new text (released with FREE) for a candidate name.
  virtual char* build_anonymous(node_ptr id, const char* prefix);
  virtual bool is_leaf(node_ptr n);
  // Abstract in the base: stops as an unreachable-code assertion.
  virtual bool is_id(node_ptr n);

  BiMap_ptr map = nullptr;           // normalised original identifier -> anonymous identifier
  LRUCache_ptr expr_cache = nullptr; // original expression -> anonymous expression
  LRUCache_ptr anon2orig = nullptr;  // anonymous expression -> original expression
  std::uint64_t memoization_threshold = 0;
  std::int32_t counter = 1;             // the prefix naming scheme's counter
  const char* default_prefix = nullptr; // not owned
};

// Destroys any anonymiser.
void NodeAnonymizerBase_destroy(NodeAnonymizerBase_ptr self);

node_ptr NodeAnonymizerBase_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr);
node_ptr NodeAnonymizerBase_map_back(NodeAnonymizerBase_ptr self, node_ptr expr);
void NodeAnonymizerBase_map(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix);
// Records the pair as given; neither side may be mapped yet.
void NodeAnonymizerBase_force_map(NodeAnonymizerBase_ptr self, node_ptr id, node_ptr anon_id);
bool NodeAnonymizerBase_is_id_original(NodeAnonymizerBase_ptr self, node_ptr id);
bool NodeAnonymizerBase_is_id_anonymous(NodeAnonymizerBase_ptr self, node_ptr id);
std::size_t NodeAnonymizerBase_get_map_size(NodeAnonymizerBase_ptr self);
bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase_ptr self);
// Writes the map file: a header line, then "original:anonymous" per pair in
// the order the pairs were made.
void NodeAnonymizerBase_print_map(NodeAnonymizerBase_ptr self, FILE* stream);
// 0 when the whole map file was read and merged, 1 otherwise.
int NodeAnonymizerBase_read_map_from_stream(NodeAnonymizerBase_ptr self, FILE* stream);
// Merges the pairs in the map's order: 0 on success, 1 at the first conflict
// (the pairs merged before it stay).
int NodeAnonymizer_read_map_from_bimap(NodeAnonymizerBase_ptr self, BiMap_ptr map);

// For subclasses.
node_ptr node_anonymizer_base_search_mapping(NodeAnonymizerBase_ptr self, node_ptr id);
void node_anonymizer_base_insert_mapping(NodeAnonymizerBase_ptr self, node_ptr id,
                                         node_ptr anon_id);
node_ptr node_anonymizer_base_search_expr_cache(NodeAnonymizerBase_ptr self, node_ptr expr);
void node_anonymizer_base_insert_expr_cache(NodeAnonymizerBase_ptr self, node_ptr expr,
                                            node_ptr anon_expr);
node_ptr node_anonymizer_base_search_anon2orig(NodeAnonymizerBase_ptr self, node_ptr anon_expr);
void node_anonymizer_base_insert_anon2orig(NodeAnonymizerBase_ptr self, node_ptr anon_expr,
                                           node_ptr expr);
const char* node_anonymizer_base_choose_prefix(NodeAnonymizerBase_ptr self, const char* prefix);
