// A tableau joined to a model: translated with the run's next tableau
// number, registered as a module, flattened into a layer and merged into a
// flat hierarchy.
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <string>

namespace {

// The last tableau number of the run plus 3; absent before the first.
const char* const spec_counter_key = "ltl_spec_counter";

unsigned next_spec_number(TesselEnv_ptr env) {
  unsigned number = 0;
  if (TesselEnv_has_value(env, spec_counter_key)) {
    number = static_cast<unsigned>(
        reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, spec_counter_key)) - 3 + 1);
  }
  TesselEnv_set_or_replace_value(env, spec_counter_key,
                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(number) + 3));
  return number;
}

} // namespace

void Ltl_spec_to_hierarchy(TesselEnv_ptr env, node_ptr formula, node_ptr context,
                           Ltl2smvTranslator translator, SymbLayer_ptr layer,
                           FlatHierarchy_ptr fh) {
  if (formula != Nil && ExprMgr_is_true(TesselEnv_exprs(env), formula)) return;
  const unsigned number = next_spec_number(env);
  // The name grows as the number does: a long-running service makes any
  // number of tableaux.
  const std::string module_name = "ltl_spec_" + std::to_string(number);

  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  node_ptr module = translator(st, number, formula);
  CompileFlatten_hash_module(env, module);

  if (opt_verbose_level_gt(TesselEnv_options(env), 0)) {
    Logger_log(TesselEnv_logger(env), "Flattening the generated tableau....");
  }
  FlatHierarchy_ptr tableau = Compile_FlattenHierarchy(
      env, st, layer, sym_intern(env, module_name.c_str()), context, Nil, false, true, nullptr);
  FlatHierarchy_mergeinto(fh, tableau);
  FlatHierarchy_destroy(tableau);
}

node_ptr Ltl_hierarchy_ltlspec_conjunction(TesselEnv_ptr env, FlatHierarchy_ptr fh) {
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  node_ptr conj = ExprMgr_true(exprs);
  for (node_ptr l = FlatHierarchy_get_ltlspec(fh); l != Nil; l = cdr(l)) {
    node_ptr s = car(l); // LTLSPEC(CONTEXT(context, formula), name)
    if (s != Nil && (node_get_type(s) == LTLSPEC || node_get_type(s) == CONS)) s = car(s);
    if (s != Nil && node_get_type(s) == CONTEXT) s = Compile_FlattenSexp(st, cdr(s), car(s));
    conj = ExprMgr_and(exprs, conj, s);
  }
  return conj;
}
