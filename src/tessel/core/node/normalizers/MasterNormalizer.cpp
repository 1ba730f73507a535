// The master normaliser and the base of its walkers: dispatch of a node to
// the first walker that handles it, the per-call cache that makes every
// shared sub-expression normalised once, and the pure slot of the base.
#include "tessel/core/node/normalizers/MasterNormalizer.h"

#include "tessel/core/node/normalizers/NormalizerBase.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

MasterNodeWalker_ptr MasterNormalizer::make_empty() const {
  return new MasterNormalizer(environment);
}

MasterNormalizer_ptr MasterNormalizer_create(TesselEnv_ptr env) {
  return new MasterNormalizer(env);
}

node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n) {
  // The cache goes when the call ends, also when it is unwound by an error.
  // Its buckets go with it: clearing would keep the bucket array of the
  // largest call and sweep all of it on every later call.
  struct ClearCache {
    MasterNormalizer_ptr master;
    ~ClearCache() {
      if (!master->cache.empty()) decltype(master->cache)().swap(master->cache);
    }
  } clear{self};
  return master_normalizer_normalize_node(self, n);
}

node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self, node_ptr n) {
  for (NodeWalker_ptr w : self->walkers)
    if (NodeWalker_can_handle(w, n)) return NormalizerBase_normalize_node(NORMALIZER_BASE(w), n);
  return Nil;
}

node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr n) {
  auto it = self->cache.find(n);
  return it == self->cache.end() ? Nil : it->second;
}

void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr n, node_ptr result) {
  self->cache[n] = result;
}

NormalizerBase::NormalizerBase(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                               bool handle_null)
    : NodeWalker(env, name, low, num, handle_null) {}

node_ptr NormalizerBase::normalize_node(node_ptr) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "NormalizerBase: Pure virtual method normalize_node not implemented\n");
}

NormalizerBase_ptr NormalizerBase_create(TesselEnv_ptr env, const char* name, int low,
                                         std::size_t num) {
  return new NormalizerBase(env, name, low, num, true);
}

node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  auto* master = MASTER_NORMALIZER(self->master);
  node_ptr result = MasterNormalizer_lookup_cache(master, n);
  if (result != Nil) return result;
  result = self->normalize_node(n);
  MasterNormalizer_insert_cache(master, n, result);
  return result;
}

node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self, node_ptr n) {
  if (NodeWalker_can_handle(self, n)) return NormalizerBase_normalize_node(self, n);
  return master_normalizer_normalize_node(MASTER_NORMALIZER(self->master), n);
}
