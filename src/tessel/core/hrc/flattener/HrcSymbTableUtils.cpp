// Declaring a hierarchy node's symbols in a layer: parameters first (their
// actual expressions belong to the parent's context), then state, frozen and
// input variables, frozen functions, defines, array defines and constants.
#include "tessel/core/hrc/flattener/HrcSymbTableUtils.h"

#include "tessel/core/compile/flattening/declarations.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/HrcPrefixUtils.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Turns the lists of one hierarchy node into declarations in one layer. A Populator serves a
// single node: run() walks the node's lists in a fixed order, and the steps share the table, the
// layer, the context and the update flag. Except for parameters and constants, an entry's name
// first goes through resolve(), is then tested against what the table holds, and is declared under
// the resolved name. A name the layer refuses ends the run through the error manager, so the later
// steps are not reached.
class Populator {
public:
  // Members are initialised in the order they are declared, so env_ has to stay ahead of nm_ and
  // em_, which are fetched through it.
  Populator(SymbTable_ptr st, SymbLayer_ptr layer, HrcNode_ptr node, node_ptr context,
            bool allow_update)
      : st_(st), layer_(layer), node_(node), context_(context), update_(allow_update),
        env_(SymbTable_get_environment(st)), nm_(TesselEnv_nodes(env_)),
        em_(TesselEnv_errors(env_)) {}

  void run() {
    // Parameters go in before everything else, so that refuse() can tell a later declaration that
    // shadows one from a plain redefinition.
    parameters();
    // The number is the category passed on to Compile_DeclareVariable: 0 for state, 1 for frozen
    // and 2 for input variables.
    variables(HrcNode_get_state_variables_iter(node_), 0);
    variables(HrcNode_get_frozen_variables_iter(node_), 1);
    variables(HrcNode_get_input_variables_iter(node_), 2);
    functions();
    defines();
    array_defines();
    constants();
  }

private:
  node_ptr resolve(node_ptr name) {
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st_, name, context_));
  }
  // The error of a name the layer refuses: shadowing a parameter, or a
  // redefinition.
  [[noreturn]] void refuse(node_ptr name) {
    // The shadowing report unwinds, so the redefinition report is reached only for a name that is
    // not a parameter.
    if (SymbTable_is_symbol_parameter(st_, name)) ErrorMgr_error_shadowing(em_, name);
    ErrorMgr_error_redefining(em_, name);
  }

  // Pairs formals and actuals by position: with formals (a, b) and actuals (x, y), a is declared
  // in this context with the expression x, which is to be read in the parent's context, and b
  // likewise with y.
  void parameters() {
    Oiter formal = HrcNode_get_formal_parameters_iter(node_);
    node_ptr outer = hrc_prefix_utils_pop_context(env_, context_);
    for (Oiter actual = HrcNode_get_actual_parameters_iter(node_); !Oiter_is_end(actual);
         actual = Oiter_next(actual)) {
      // Actuals beyond the last formal have nothing to bind to; stopping here also keeps
      // Oiter_element off an exhausted iterator.
      if (Oiter_is_end(formal)) break;
      node_ptr formal_name = car(static_cast<node_ptr>(Oiter_element(formal)));
      node_ptr actual_expr = car(static_cast<node_ptr>(Oiter_element(actual)));
      // Advanced before the skip below, since a continue that left formal behind would bind the
      // next actual to the wrong parameter.
      formal = Oiter_next(formal);
      node_ptr name = hrc_prefix_utils_concat_context(env_, context_, formal_name);
      if (update_ && SymbTable_is_symbol_parameter(st_, resolve(formal_name))) continue;
      // Not sent through refuse(), which would report a name that is already a parameter as
      // shadowed; here the clash is a redefinition.
      if (!SymbLayer_can_declare_parameter(layer_, name)) ErrorMgr_error_redefining(em_, name);
      SymbLayer_declare_parameter(layer_, name, outer, actual_expr);
    }
  }

  void variables(Oiter it, int category) {
    const bool keep_single = opt_keep_single_value_vars(OptsHandler_get_instance(env_));
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr entry = static_cast<node_ptr>(Oiter_element(it));
      node_ptr local = MasterNormalizer_normalize_node(TesselEnv_normalizer(env_), car(entry));
      node_ptr name = resolve(local);
      // Unless single-value variables are kept, a define of this name also counts as the
      // variable's earlier declaration. With the option on, a define does not cause a skip.
      if (update_ &&
          (SymbTable_is_symbol_var(st_, name) || SymbTable_is_symbol_variable_array(st_, name) ||
           (!keep_single && SymbTable_is_symbol_define(st_, name))))
        continue;
      SymbType_ptr type = Compile_InstantiateType(st_, layer_, name, cdr(entry), context_);
      Compile_DeclareVariable(st_, layer_, name, type, context_, category);
    }
  }

  void functions() {
    for (Oiter it = HrcNode_get_frozen_functions_iter(node_); !Oiter_is_end(it);
         it = Oiter_next(it)) {
      node_ptr entry = static_cast<node_ptr>(Oiter_element(it));
      node_ptr name = resolve(car(entry));
      // The skip must come before the layer is asked, because on a second population the name is
      // already taken and would end in refuse().
      if (update_ && SymbTable_is_symbol_function(st_, name)) continue;
      if (!SymbLayer_can_declare_function(layer_, name)) refuse(name);
      SymbLayer_declare_function(layer_, name, context_,
                                 Compile_InstantiateType(st_, layer_, name, cdr(entry), context_));
    }
  }

  void defines() {
    for (Oiter it = HrcNode_get_defines_iter(node_); !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr entry = static_cast<node_ptr>(Oiter_element(it));
      node_ptr name = resolve(car(entry));
      if (update_ && SymbTable_is_symbol_define(st_, name)) continue;
      if (!SymbLayer_can_declare_define(layer_, name)) refuse(name);
      // The body is handed over as the node holds it, with the context beside it; nothing is
      // flattened at this point.
      SymbLayer_declare_define(layer_, name, context_, cdr(entry));
    }
  }

  void array_defines() {
    for (Oiter it = HrcNode_get_array_defines_iter(node_); !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr entry = static_cast<node_ptr>(Oiter_element(it));
      node_ptr name = resolve(car(entry));
      if (update_ && SymbTable_is_symbol_array_define(st_, name)) continue;
      compile_declare_array_define(st_, layer_, name, context_, cdr(entry));
    }
  }

  void constants() {
    for (Oiter it = HrcNode_get_constants_iter(node_); !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr constant = MasterNormalizer_normalize_node(TesselEnv_normalizer(env_),
                                                          static_cast<node_ptr>(Oiter_element(it)));
      // Constants take no context and are not resolved, and a repeated one is passed over whatever
      // update_ says: if two modules both use the constant idle, the first declares it and the
      // second finds it in the table.
      if (SymbLayer_can_declare_constant(layer_, constant) &&
          !SymbTable_is_symbol_declared(st_, constant))
        SymbLayer_declare_constant(layer_, constant);
    }
  }

  SymbTable_ptr st_;
  SymbLayer_ptr layer_;
  HrcNode_ptr node_;
  node_ptr context_;
  bool update_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  ErrorMgr_ptr em_;
};

} // namespace

void hrc_symb_table_utils_populate_symb_table(SymbTable_ptr st, SymbLayer_ptr layer,
                                              HrcNode_ptr node, node_ptr context,
                                              bool allow_update) {
  Populator(st, layer, node, context, allow_update).run();
}
