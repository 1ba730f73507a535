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
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The registered machine freers, oldest first (package-private slot).
#define ENV_COMPILE_MACHINE_FREERS "compile_machine_freers"
using MachineFreers = std::vector<std::pair<std::string, Compile_machine_freer>>;

// Frees the machines stored under the registered keys, latest registration
// first, and forgets the registrations.
void free_machines(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, ENV_COMPILE_MACHINE_FREERS)) return;
  auto* freers =
      static_cast<MachineFreers*>(TesselEnv_remove_value(env, ENV_COMPILE_MACHINE_FREERS));
  for (auto it = freers->rbegin(); it != freers->rend(); ++it) {
    if (!TesselEnv_has_value(env, it->first.c_str())) continue;
    void* machine = TesselEnv_remove_value(env, it->first.c_str());
    if (machine != nullptr) it->second(machine);
  }
  delete freers;
}

void mark_model_read(TesselEnv_ptr env) {
  cmp_struct_set_read_model(Compile_phases(env));
}

} // namespace

void Compile_register_machine_freer(TesselEnv_ptr env, const char* key,
                                    Compile_machine_freer freer) {
  if (!TesselEnv_has_value(env, ENV_COMPILE_MACHINE_FREERS))
    TesselEnv_set_value(env, ENV_COMPILE_MACHINE_FREERS, new MachineFreers);
  auto* freers = static_cast<MachineFreers*>(TesselEnv_get_value(env, ENV_COMPILE_MACHINE_FREERS));
  for (auto& entry : *freers) {
    if (entry.first == key) {
      entry.second = freer;
      return;
    }
  }
  freers->emplace_back(key, freer);
}

void Compile_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_COMPILE_PHASES, cmp_struct_init());
  TesselEnv_set_value(env, ENV_BOOLEANIZE_HASH, new_assoc());
  SymbTablePkg_init(env);
  FlatteningPkg_init(env);
  DependencyPkg_init(env);
  PnePkg_init(env);
  Parser_set_model_read_hook(env, mark_model_read);
}

void Compile_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 2))
    Logger_log(TesselEnv_logger(env), "Shutting down the compiler...\n");
  if (TesselEnv_has_value(env, ENV_BOOLEANIZE_HASH))
    free_assoc(static_cast<hash_ptr>(TesselEnv_remove_value(env, ENV_BOOLEANIZE_HASH)));
  free_machines(env);
  if (TesselEnv_has_value(env, ENV_FLAT_HIERARCHY))
    FlatHierarchy_destroy(
        static_cast<FlatHierarchy_ptr>(TesselEnv_remove_value(env, ENV_FLAT_HIERARCHY)));
  DependencyPkg_quit(env);
  FlatteningPkg_quit(env);
  SymbTablePkg_quit(env);
  PnePkg_quit(env);
  CompileFlatten_quit_flattener(env);
  Parser_set_model_read_hook(env, nullptr);
  cmp_struct_quit(static_cast<cmp_struct_ptr>(TesselEnv_remove_value(env, ENV_COMPILE_PHASES)));
}
