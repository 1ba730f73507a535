// The base of the dependency walkers and the recursion every walker uses on
// its operands: operands of another walker's range go back to the master,
// the others are answered from the memo or by this walker's own operation.
#include "tessel/core/compile/dependency/DependencyBase.h"

#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

DependencyBase::DependencyBase(TesselEnv_ptr env, const char* name, int first_type,
                               std::size_t count, bool handles_null)
    : NodeWalker(env, name, first_type, count, handles_null) {}

// DependencyBase_create instantiates this class directly, so the operation has a body that raises
// an internal error instead of being abstract.
Set_t DependencyBase::get_dependencies(SymbTable_ptr, node_ptr, node_ptr, int, bool, int,
                                       hash_ptr) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "DependencyBase: Pure virtual method get_dependencies not implemented\n");
}

DependencyBase_ptr DependencyBase_create(TesselEnv_ptr env, const char* name, int first_type,
                                         std::size_t count) {
  return new DependencyBase(env, name, first_type, count, false);
}

Set_t DependencyBase_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo) {
  return self->get_dependencies(st, formula, context, filter, preserve_time, time, memo);
}

// The caller owns the returned set and releases it, whichever path produced it.
Set_t dependency_base_throw_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st,
                                             node_ptr formula, node_ptr context, int filter,
                                             bool preserve_time, int time, hash_ptr memo) {
  if (!NodeWalker_can_handle(self, formula))
    return formula_dependency_get_dependencies(FORMULA_DEPENDENCY(self->master), st, formula,
                                               context, filter, preserve_time, time, memo);
  // All five values form the key, since one formula can have different answers. In a & next(a)
  // with filter VFT_CURRENT | VFT_NEXT, DependencyCore asks for the second a with VFT_CURRENT at
  // DEPENDENCY_TIME_NEXT, so the two do not share an entry.
  Tuple5 key;
  formula_dependency_mk_hash_key(formula, context, filter, preserve_time, time, &key);
  Set_t stored = formula_dependency_lookup_hash(memo, &key);
  // The two markers are compared before the copy below because they record a state, not a set that
  // could be copied.
  if (stored == DEPENDENCY_EMPTY_SET) return Set_MakeEmpty();
  // Meeting an unfinished entry means the definition depends on itself; descending again would not
  // end.
  if (stored == DEPENDENCY_IN_PROGRESS) formula_dependency_report_circular(st, formula);
  if (stored != nullptr) return Set_Copy(stored);
  // Nothing is stored here on a miss: the walker's own operation must insert its answer, as
  // dependency_core_get_dependencies does.
  return self->get_dependencies(st, formula, context, filter, preserve_time, time, memo);
}
