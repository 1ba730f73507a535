// Start-up and shut-down of the problem package: the problem database
// ("+@_problem_db") and the property view over it ("+/_prop_dba"), which
// the flatten_hierarchy step fills through the hooks registered here.
#include "tessel/core/prob/prob.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/TesselEnv.h"

#include <cstdint>

namespace {

// Passes the five property lists of the hierarchy to the accessor in one call. The accessor is
// looked up in the environment at call time, so ENV_PROP_DBA must be set by then.
int fill_properties(TesselEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr fh) {
  return PropDbAccessor_fill(TesselEnv_prop_db(env), st, FlatHierarchy_get_spec(fh),
                             FlatHierarchy_get_compute(fh), FlatHierarchy_get_ltlspec(fh),
                             FlatHierarchy_get_pslspec(fh), FlatHierarchy_get_invarspec(fh));
}

void discard_properties(TesselEnv_ptr env) {
  ProblemDb_remove_problems(ProblemDbAccessor_get_db(TesselEnv_prop_db(env)), ~std::uint64_t{0});
}

} // namespace

void ProbPkg_init(TesselEnv_ptr env) {
  ProblemDb_ptr db = ProblemDb_create(env);
  TesselEnv_set_value(env, ENV_PROBLEM_DB, db);
  // The value is stored as a base pointer, and ProbPkg_quit reads it back as that same type before
  // casting down. The two casts must change together.
  TesselEnv_set_value(env, ENV_PROP_DBA,
                      static_cast<ProblemDbAccessor_ptr>(PropDbAccessor_create(db)));
  Prop_register_error_printers(env);
  // Both hooks fetch the accessor from the environment, so they are registered after it has been
  // stored.
  CompileFlatten_set_properties_hooks(env, fill_properties, discard_properties);
}

void ProbPkg_quit(TesselEnv_ptr env) {
  // The hooks go first: once the values below are removed, neither hook would find its accessor.
  CompileFlatten_set_properties_hooks(env, nullptr, nullptr);
  auto* dba = static_cast<ProblemDbAccessor_ptr>(TesselEnv_remove_value(env, ENV_PROP_DBA));
  auto* db = static_cast<ProblemDb_ptr>(TesselEnv_remove_value(env, ENV_PROBLEM_DB));
  // The accessor was created over the database, so it is destroyed before it.
  PropDbAccessor_destroy(static_cast<PropDbAccessor_ptr>(dba));
  ProblemDb_destroy(db);
}
