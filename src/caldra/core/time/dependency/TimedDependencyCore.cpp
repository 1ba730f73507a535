// The dependencies of the timed node types and the start-up that installs
// the timed dependency walker.
#include "caldra/core/time/dependency/TimedDependencyCore.h"

#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

constexpr int kFirst = TESSEL_CORE_SYMBOL_FIRST;
// Both ends belong to the range, hence the + 1: a range from 10 to 12 would hold 12 - 10 + 1 = 3
// types.
constexpr std::size_t kCount = AT_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

} // namespace

TimedDependencyCore::TimedDependencyCore(TesselEnv_ptr env, const char* name)
    : CaldraDependencyCore(env, name, kFirst, kCount) {}

Set_t TimedDependencyCore::get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                            int filter, bool preserve_time, int time,
                                            hash_ptr memo) {
  return timed_dependency_core_get_dependencies(this, st, formula, context, filter, preserve_time,
                                                time, memo);
}

TimedDependencyCore_ptr TimedDependencyCore_create(TesselEnv_ptr env, const char* name) {
  return new TimedDependencyCore(env, name);
}

Set_t timed_dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e,
                                             node_ptr context, int filter, bool preserve_time,
                                             int time, hash_ptr memo) {
  // With no formula or an empty filter there is nothing to collect, and the memo is left alone.
  if (e == Nil || filter == 0) return Set_MakeEmpty();
  switch (node_get_type(e)) {
  case TIME: {
    Set_t result = Set_MakeEmpty();
    // The empty result is memoised as well. The key includes the context, filter and time settings
    // because the same node may have other dependencies under other settings.
    Tuple5 key;
    formula_dependency_mk_hash_key(e, context, filter, preserve_time, time, &key);
    formula_dependency_insert_hash(memo, &key, result);
    return result;
  }
  case TIME_UNTIL:
  case TIME_SINCE:
    // No return follows, so this relies on the error call not coming back; otherwise control would
    // run on into the default case.
    ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                            "time_until and time_since must be rewritten before computing "
                            "dependencies");
  default:
    // For x + time the sum goes this way, while time itself is answered by the case above with the
    // empty set, which leaves {x}.
    return caldra_dependency_core_get_dependencies(self, st, e, context, filter, preserve_time,
                                                   time, memo);
  }
}

void TimedDependencyPkg_init(TesselEnv_ptr env) {
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(TesselEnv_dependency(env));
  // The old walker has to leave before the timed one takes over the node types it handled. If none
  // was registered, the timed one is installed all the same.
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(master, CALDRA_DEPENDENCY_NAME);
  if (old != nullptr) NodeWalker_destroy(old);
  MasterNodeWalker_register_walker(master, TimedDependencyCore_create(env, TIMED_DEPENDENCY_NAME));
}

// The walker that the init destroyed is not brought back, so after the quit neither of the two is
// registered by this code.
void TimedDependencyPkg_quit(TesselEnv_ptr env) {
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(TesselEnv_dependency(env));
  if (master == nullptr) return;
  NodeWalker_ptr timed = MasterNodeWalker_unregister_walker(master, TIMED_DEPENDENCY_NAME);
  // Unregistering does not free the walker, so it is destroyed here; null means there was none to
  // remove.
  if (timed != nullptr) NodeWalker_destroy(timed);
}
