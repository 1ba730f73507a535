// The flattener of the pattern kinds: both children (pairs of formulas or
// bounds) flattened in the current context into a new, unshared node.
#pragma once

#include "tessel/core/compile/flattening/FlattenerBase.h"

class PatternsFlattener : public FlattenerBase {
public:
  PatternsFlattener(TesselEnv_ptr env, const char* name);
  node_ptr flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr, node_ptr context,
                   int mode) override;
  Object_ptr copy() const override;
};

FlattenerBase_ptr PatternsFlattener_create(TesselEnv_ptr env, const char* name);
