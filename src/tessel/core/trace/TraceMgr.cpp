// The trace manager: for now the registry of the layers whose symbols the
// traces of the model show, in registration order and without repetitions.
#include "tessel/core/trace/TraceMgr.h"

#include <algorithm>

TraceMgr_ptr TraceMgr_create(TesselEnv_ptr env) {
  auto* self = new TraceMgr();
  self->env = env;
  return self;
}

void TraceMgr_destroy(TraceMgr_ptr self) {
  delete self;
}

void TraceMgr_register_layer(TraceMgr_ptr self, const char* layer_name) {
  auto& names = self->layer_names;
  if (std::find(names.begin(), names.end(), layer_name) == names.end())
    names.emplace_back(layer_name);
}

void TraceMgr_unregister_layer(TraceMgr_ptr self, const char* layer_name) {
  auto& names = self->layer_names;
  names.erase(std::remove(names.begin(), names.end(), layer_name), names.end());
}

const std::vector<std::string>& TraceMgr_get_layer_names(const TraceMgr* self) {
  return self->layer_names;
}
