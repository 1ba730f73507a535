// The base of normaliser walkers: a node walker with one virtual operation,
// normalize_node, plus the helpers that go through the master's cache.
//
//   class NormalizerMine : public NormalizerBase {
//   public:
//     NormalizerMine(TesselEnv_ptr env) : NormalizerBase(env, "Mine", FIRST, COUNT, true) {}
//     node_ptr normalize_node(node_ptr n) override { ... normalizer_base_throw_normalize_node(this,
//     car(n)) ... }
//   };
//
// Each result is stored in the master's cache before it is returned, so a
// node shared in the input is normalised once per top-level call.
#pragma once

#include "tessel/core/node/NodeWalker.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"

class NormalizerBase;
typedef NormalizerBase* NormalizerBase_ptr;

#define NORMALIZER_BASE(x) (static_cast<NormalizerBase_ptr>(x))
#define NORMALIZER_BASE_CHECK_INSTANCE(x) ((void)(x))

class NormalizerBase : public NodeWalker {
public:
  // normalizer_base_init; the destructor is normalizer_base_deinit.
  NormalizerBase(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  // Pure in the base: calling it is the internal error
  // "NormalizerBase: Pure virtual method normalize_node not implemented\n".
  virtual node_ptr normalize_node(node_ptr n);

protected:
  explicit NormalizerBase(const NormalizerBase* source) : NodeWalker(source) {}
};

// A normaliser over [low, low + num) that handles null nodes.
NormalizerBase_ptr NormalizerBase_create(TesselEnv_ptr env, const char* name, int low,
                                         std::size_t num);
// The cached result when there is one; otherwise the normalize_node slot,
// whose result is cached in the master.
node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr n);
// Normalises a child: with this walker when it handles the node, otherwise
// through the master (again through the cache).
node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self, node_ptr n);
