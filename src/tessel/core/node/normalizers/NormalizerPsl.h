// The normaliser of PSL expressions (node types 1000 to 1061, and null):
// every node becomes the shared node over its normalised children; core
// children go back through the master to the core normaliser.
//
//   MasterNodeWalker_register_walker(master, NormalizerPsl_create(env, "Psl Normalizer"));
#pragma once

#include "tessel/core/node/normalizers/NormalizerBase.h"

class NormalizerPsl;
typedef NormalizerPsl* NormalizerPsl_ptr;

#define NORMALIZER_PSL(x) (static_cast<NormalizerPsl_ptr>(x))
#define NORMALIZER_PSL_CHECK_INSTANCE(x) ((void)(x))

class NormalizerPsl : public NormalizerBase {
public:
  // normalizer_psl_init; the destructor is normalizer_psl_deinit.
  NormalizerPsl(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  node_ptr normalize_node(node_ptr n) override;
  Object_ptr copy() const override;

protected:
  explicit NormalizerPsl(const NormalizerPsl* source) : NormalizerBase(source) {}
};

NormalizerPsl_ptr NormalizerPsl_create(TesselEnv_ptr env, const char* name);
