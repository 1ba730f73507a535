// Entry points of the dependency computation and the package set-up: the
// master walker kept in the environment under "+>_dependency", with the
// built-in walkers "Dependency core" and "Dependency psl".
#include "tessel/core/compile/dependency/dependency.h"

#include "tessel/core/compile/dependency/DependencyCore.h"
#include "tessel/core/compile/dependency/DependencyPsl.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>

namespace {

// Registration order matters: dispatch takes the first walker whose range covers a node, so the
// core walker is asked before the PSL one. Destroying the returned master also destroys both
// walkers.
FormulaDependency_ptr make_master(TesselEnv_ptr env) {
  FormulaDependency_ptr master = FormulaDependency_create(env);
  MasterNodeWalker_register_walker(master, DependencyCore_create(env, "Dependency core"));
  MasterNodeWalker_register_walker(master, DependencyPsl_create(env, "Dependency psl"));
  return master;
}

// The environment's master; when the compile package has not stored one, a
// master made for this question only.
class MasterHandle {
public:
  // The stored master is only borrowed, so owned_ stays null and the handle's end leaves it alone.
  // A master built here dies with the handle, yet its answers remain in the symbol table's memo
  // for later questions.
  explicit MasterHandle(SymbTable_ptr st) {
    TesselEnv_ptr env = SymbTable_get_environment(st);
    if (TesselEnv_has_value(env, ENV_DEPENDENCY)) {
      master_ = TesselEnv_dependency(env);
    } else {
      owned_.reset(make_master(env));
      master_ = owned_.get();
    }
  }
  FormulaDependency_ptr get() const { return master_; }

private:
  FormulaDependency_ptr master_ = nullptr;
  std::unique_ptr<FormulaDependency> owned_;
};

// Prints from verbose level 5 upwards and stays silent when there are no options or no logger. The
// text goes through "%s", so a percent sign in it is not read as a format.
void log_verbose(TesselEnv_ptr env, const char* msg) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (opts == nullptr || !opt_verbose_level_gt(opts, 4)) return;
  Logger_ptr logger = TesselEnv_logger(env);
  if (logger != nullptr) Logger_log(logger, "%s", msg);
}

} // namespace

// VFT_CNIF is 1 + 2 + 4 + 8 = 15, so defines, functions and constants are left out. With
// preserve_time false, a variable under next() comes back as the plain variable.
Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr formula, node_ptr context) {
  return Formula_GetDependenciesByType(st, formula, context, VFT_CNIF, false);
}

Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                    int filter, bool preserve_time) {
  // Answered before the handle exists, so a null formula never costs building a temporary master.
  if (formula == Nil) return Set_MakeEmpty();
  MasterHandle master(st);
  return FormulaDependency_get_dependencies_by_type(master.get(), st, formula, context, filter,
                                                    preserve_time);
}

Set_t Formulae_GetDependencies(SymbTable_ptr st, node_ptr formula1, node_ptr formula2,
                               node_ptr formula3) {
  return Formulae_GetDependenciesByType(st, formula1, formula2, formula3, VFT_CNIF, false);
}

Set_t Formulae_GetDependenciesByType(SymbTable_ptr st, node_ptr formula1, node_ptr formula2,
                                     node_ptr formula3, int filter, bool preserve_time) {
  // The handle must stay a named local: a temporary master has to outlive the call that uses it.
  // Null formulas are passed on, since any of the three may be absent.
  MasterHandle master(st);
  return FormulaDependency_formulae_get_dependencies_by_type(master.get(), st, formula1, formula2,
                                                             formula3, filter, preserve_time);
}

void DependencyPkg_init(TesselEnv_ptr env) {
  log_verbose(env,
              "Instantiating the FormulaDependency instance within the given environment...\n");
  // The environment keeps this pointer until DependencyPkg_quit; from here on MasterHandle borrows
  // it instead of building its own.
  TesselEnv_set_value(env, ENV_DEPENDENCY, make_master(env));
}

void DependencyPkg_quit(TesselEnv_ptr env) {
  // Taken out of the environment before it is destroyed, so no lookup can find a dead master.
  auto master = FORMULA_DEPENDENCY(TesselEnv_remove_value(env, ENV_DEPENDENCY));
  log_verbose(env, "Clearing the formula dependency instance in the given environment...\n");
  FormulaDependency_destroy(master);
}
