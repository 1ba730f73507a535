// The normaliser of core expressions (node types 100 to 270, and null):
// leaves become their unique node, word constants their unique word number,
// every other node the shared node over its normalised children.
//
//   MasterNodeWalker_register_walker(master, NormalizerCore_create(env, "Core Normalizer"));
//
// Long spines are rebuilt with an explicit work list, never by recursion.
#pragma once

#include "tessel/core/node/normalizers/NormalizerBase.h"

class NormalizerCore;
typedef NormalizerCore* NormalizerCore_ptr;

#define NORMALIZER_CORE(x) (static_cast<NormalizerCore_ptr>(x))
#define NORMALIZER_CORE_CHECK_INSTANCE(x) ((void)(x))

class NormalizerCore : public NormalizerBase {
public:
  // normalizer_core_init; the destructor is normalizer_core_deinit.
  NormalizerCore(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  node_ptr normalize_node(node_ptr n) override;
  Object_ptr copy() const override;

protected:
  explicit NormalizerCore(const NormalizerCore* source) : NormalizerBase(source) {}
};

NormalizerCore_ptr NormalizerCore_create(TesselEnv_ptr env, const char* name);
