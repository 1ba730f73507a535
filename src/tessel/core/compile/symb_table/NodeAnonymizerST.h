// The anonymiser that resolves identifiers in a symbol table and names each
// after its kind and type: sb_0 for the first boolean state variable, iw8_0
// for the first 8-bit input word, db_0 for the first boolean define.
// Identifiers the table does not define are left as they are.
//
//   NodeAnonymizerST_ptr a = NodeAnonymizerST_create(env, nullptr, 1000, st);
//   node_ptr anon = NodeAnonymizerBase_map_expr(NODE_ANONYMIZER_BASE(a), expr);
//   NodeAnonymizerST_destroy(a);
#pragma once

#include "tessel/core/node/anonymizers/NodeAnonymizerDot.h"

#include <cstdint>

class SymbTable;
typedef SymbTable* SymbTable_ptr;

class NodeAnonymizerST;
typedef NodeAnonymizerST* NodeAnonymizerST_ptr;

#define NODE_ANONYMIZER_ST(x) (static_cast<NodeAnonymizerST_ptr>(x))
#define NODE_ANONYMIZER_ST_CHECK_INSTANCE(x) ((void)(x))

class NodeAnonymizerST : public NodeAnonymizerDot {
public:
  // node_anonymizer_st_init; the destructor is the deinit.
  NodeAnonymizerST(TesselEnv_ptr env, const char* default_prefix,
                   std::uint64_t memoization_threshold, SymbTable_ptr st);

  node_ptr translate(node_ptr id, const char* prefix) override;
  char* build_anonymous(node_ptr id, const char* prefix) override;

  SymbTable_ptr st = nullptr; // not owned
  std::int32_t wvar_counter = 0;
  std::int32_t ipvar_counter = 0;
  std::int32_t enumvar_counter = 0;
  std::int32_t boolvar_counter = 0;
  std::int32_t constant_counter = 0;
  std::int32_t define_counter = 0;
  std::int32_t vararray_counter = 0;
  std::int32_t arraydefine_counter = 0;
  std::int32_t wordarray_counter = 0;
  std::int32_t function_counter = 0;
  std::int32_t intarray_counter = 0;
};

NodeAnonymizerST_ptr NodeAnonymizerST_create(TesselEnv_ptr env, const char* default_prefix,
                                             std::uint64_t memoization_threshold, SymbTable_ptr st);
void NodeAnonymizerST_destroy(NodeAnonymizerST_ptr self);
