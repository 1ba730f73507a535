// The master of a node operation: registration with the collision check
// that keeps the walkers' ranges disjoint, lookup and removal by name,
// destruction of the walkers still registered, and copy with copies of the
// walkers in registration order.
#include "tessel/core/node/MasterNodeWalker.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstring>

namespace {

// The logger when option verbose_level is above the level, else null (also
// before the option registry or the logger exist).
Logger_ptr verbose_logger(TesselEnv_ptr env, int level) {
  auto* opts = TesselEnv_options(env);
  auto* logger = TesselEnv_logger(env);
  if (opts == nullptr || logger == nullptr || !opt_verbose_level_gt(opts, level)) return nullptr;
  return logger;
}

} // namespace

MasterNodeWalker::MasterNodeWalker(TesselEnv_ptr env) : EnvObject(env) {}

MasterNodeWalker::~MasterNodeWalker() {
  // A destroyed walker unregisters itself, so take each one off first.
  while (!walkers.empty()) {
    NodeWalker_ptr w = walkers.front();
    walkers.erase(walkers.begin());
    w->master = nullptr;
    NodeWalker_destroy(w);
  }
}

MasterNodeWalker_ptr MasterNodeWalker::make_empty() const {
  return new MasterNodeWalker(environment);
}

Object_ptr MasterNodeWalker::copy() const {
  MasterNodeWalker_ptr copy = make_empty();
  copy->destroy_hook = destroy_hook;
  for (NodeWalker_ptr w : walkers) {
    auto* wc = NODE_WALKER(Object_copy(OBJECT(w)));
    wc->master = copy;
    copy->walkers.push_back(wc);
  }
  return copy;
}

MasterNodeWalker_ptr MasterNodeWalker_create(TesselEnv_ptr env) {
  return new MasterNodeWalker(env);
}

void MasterNodeWalker_destroy(MasterNodeWalker_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

bool MasterNodeWalker_register_walker(MasterNodeWalker_ptr self, NodeWalker_ptr walker) {
  Logger_ptr logger = verbose_logger(self->environment, 3);
  if (logger != nullptr)
    Logger_log(logger, "MasterNodeWalker: registering walker '%s'...", walker->name);
  for (NodeWalker_ptr w : self->walkers) {
    if (w == walker) return false;
    if (NodeWalker_collides(w, walker)) {
      auto* errmgr = TesselEnv_errors(self->environment);
      ErrorMgr_rpterr(errmgr,
                      "The walker '%s' partition collides with the registered walker '%s'\n",
                      walker->name, w->name);
    }
  }
  self->walkers.push_back(walker);
  node_walker_set_master(walker, self);
  if (logger != nullptr) Logger_log(logger, " ok\n");
  return true;
}

NodeWalker_ptr MasterNodeWalker_unregister_walker(MasterNodeWalker_ptr self, const char* name) {
  for (auto it = self->walkers.begin(); it != self->walkers.end(); ++it) {
    NodeWalker_ptr w = *it;
    if (w->name != nullptr && name != nullptr && std::strcmp(w->name, name) == 0) {
      self->walkers.erase(it);
      w->master = nullptr;
      return w;
    }
  }
  return nullptr;
}

void MasterNodeWalker_remove_walker(MasterNodeWalker_ptr self, const char* name) {
  if (self == nullptr) return;
  NodeWalker_ptr w = MasterNodeWalker_unregister_walker(self, name);
  if (w != nullptr) NodeWalker_destroy(w);
}

NodeWalker_ptr MasterNodeWalker_get_walker(MasterNodeWalker_ptr self, const char* name) {
  for (NodeWalker_ptr w : self->walkers)
    if (w->name != nullptr && name != nullptr && std::strcmp(w->name, name) == 0) return w;
  return nullptr;
}
