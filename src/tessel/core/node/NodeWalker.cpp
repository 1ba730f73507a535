// Node walkers and their master: the range test, the collision test that
// keeps registered ranges disjoint, the transformation chain every derived
// walker runs before its own work, registration by name and the copy of a
// master with its walkers.
#include "tessel/core/node/NodeWalker.h"

#include "libs/dd/util/util.h"
#include "tessel/core/node/MasterNodeWalker.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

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

// Takes this very walker off its master's list. Walkers are found by
// identity, not by name, so that a namesake registered with the same master
// is never taken off in its place.
void detach_from_master(NodeWalker_ptr walker) {
  auto& list = walker->master->walkers;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == walker) {
      list.erase(it);
      break;
    }
  walker->master = nullptr;
}

} // namespace

NodeWalker::NodeWalker(TesselEnv_ptr env, const char* walker_name, int first, std::size_t count,
                       bool handle_null)
    : EnvObject(env), name(util_strsav(walker_name)), low(first), num(count),
      can_handle_null(handle_null) {
  if (Logger_ptr logger = verbose_logger(env, 8)) {
    Logger_log(logger, "Created walker '%s' to handle nodes from %d to %lu", name, low,
               static_cast<unsigned long>(static_cast<std::uint64_t>(low) + num - 1));
    Logger_log(logger, can_handle_null ? " (and NULL nodes)\n" : "\n");
  }
}

NodeWalker::NodeWalker(const NodeWalker* source) : EnvObject(*source) {}

NodeWalker::~NodeWalker() {
  if (master != nullptr) detach_from_master(this);
  delete chain;
  std::free(name);
}

Object_ptr NodeWalker::copy() const {
  error_unreachable_code();
}

NodeWalker_ptr NodeWalker_create(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                                 bool handle_null) {
  return new NodeWalker(env, name, low, num, handle_null);
}

void NodeWalker_destroy(NodeWalker_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

bool NodeWalker_can_handle(const NodeWalker* self, node_ptr node) {
  if (node == Nil) return self->can_handle_null;
  const std::int64_t type = node_get_type(node);
  return self->low <= type && type < static_cast<std::int64_t>(self->low + self->num);
}

bool node_walker_can_handle_null_node(const NodeWalker* self) {
  return self->can_handle_null;
}

const char* NodeWalker_get_name(const NodeWalker* self) {
  return self->name;
}

bool NodeWalker_collides(const NodeWalker* self, const NodeWalker* other) {
  // The last code of each range, in wrapping signed 32-bit arithmetic.
  auto last_code = [](const NodeWalker* w) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(w->low) +
                                     static_cast<std::uint32_t>(w->num) - 1U);
  };
  return other->low <= last_code(self) && self->low <= last_code(other);
}

int NodeWalker_add_node_transformation(NodeWalker_ptr self, NodeTransformationEntry entry) {
  if (self->chain == nullptr) self->chain = new std::vector<NodeTransformationEntry>();
  self->chain->push_back(entry);
  return static_cast<int>(self->chain->size()) - 1;
}

void NodeWalker_remove_node_transformation(NodeWalker_ptr self, int index) {
  self->chain->erase(self->chain->begin() + index);
  if (self->chain->empty()) {
    delete self->chain;
    self->chain = nullptr;
  }
}

node_ptr node_walker_run_transformation_chain(const NodeWalker* self, node_ptr node) {
  if (self->chain == nullptr) return node;
  for (const NodeTransformationEntry& e : *self->chain)
    node = e.func(const_cast<NodeWalker_ptr>(self), node, e.arg);
  return node;
}

void node_walker_set_master(NodeWalker_ptr self, MasterNodeWalker_ptr master) {
  if (self->master == master) return;
  if (self->master != nullptr && master != nullptr) detach_from_master(self);
  self->master = master;
}

void node_walker_copy_aux(const NodeWalker* self, NodeWalker_ptr copy) {
  copy->environment = self->environment;
  copy->destroy_hook = self->destroy_hook;
  copy->name = util_strsav(self->name);
  copy->master = nullptr;
  copy->low = self->low;
  copy->num = self->num;
  copy->can_handle_null = self->can_handle_null;
  copy->chain =
      self->chain == nullptr ? nullptr : new std::vector<NodeTransformationEntry>(*self->chain);
}
