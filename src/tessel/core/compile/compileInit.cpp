// Start-up and shut-down of the compilation package: the phase record, the
// booleanisation memo and the packages of symbol tables, flattening,
// dependencies and predicate normalisation. Shut-down empties every
// model-dependent slot of the environment, so a reset starts every phase
// afresh.
#include "tessel/core/compile/compile.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

void Compile_init(TesselEnv_ptr env) {
  cmps = cmp_struct_init();
  TesselEnv_set_value(env, ENV_BOOLEANIZE_HASH, new_assoc());
  SymbTablePkg_init(env);
  FlatteningPkg_init(env);
  DependencyPkg_init(env);
  PnePkg_init(env);
}

void Compile_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 2))
    Logger_log(TesselEnv_logger(env), "Shutting down the compiler...\n");
  if (TesselEnv_has_value(env, ENV_BOOLEANIZE_HASH))
    free_assoc(static_cast<hash_ptr>(TesselEnv_remove_value(env, ENV_BOOLEANIZE_HASH)));
  // The machines join with their packages; the flat hierarchy is released
  // here.
  if (TesselEnv_has_value(env, ENV_FLAT_HIERARCHY))
    FlatHierarchy_destroy(
        static_cast<FlatHierarchy_ptr>(TesselEnv_remove_value(env, ENV_FLAT_HIERARCHY)));
  DependencyPkg_quit(env);
  FlatteningPkg_quit(env);
  SymbTablePkg_quit(env);
  PnePkg_quit(env);
  CompileFlatten_quit_flattener(env);
  cmp_struct_quit(cmps);
  cmps = nullptr;
}
