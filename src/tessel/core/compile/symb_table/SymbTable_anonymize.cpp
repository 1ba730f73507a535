// The anonymised copy of a symbol table: a fresh table with the same layers
// and classes whose symbols are declared under the names a node anonymizer
// gives them, for writing an obfuscated model. Every symbol is named first,
// in table order, so the names do not depend on which symbols are left out.
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/anonymizers/NodeAnonymizerBase.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <string>

namespace {

// Walks the layers of a source table twice and fills a new table in the same environment. The
// first pass only asks the anonymizer for names; the second recreates each layer and declares the
// symbols in it, choosing the declaration by the kind the source table reports. The anonymizer
// carries the mapping from one pass to the other. Layer and class names are passed on unchanged.
// The source table is only queried, but the flattening information that the environment holds
// about its defines is dropped on the way.
SymbLayer_ptr layer_at(NodeList_ptr layers, ListIter_ptr it) {
  return reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
}

} // namespace

// The caller receives a new table, to be released with SymbTable_destroy.
SymbTable_ptr SymbTable_anonymize(SymbTable_ptr self, Set_t blacklist,
                                  NodeAnonymizerBase_ptr anonymizer) {
  TesselEnv_ptr env = SymbTable_get_environment(self);
  SymbTable_ptr res = SymbTable_create(env);
  const char* def = SymbTable_get_default_layers_class_name(self);
  if (def != nullptr) SymbTable_set_default_layers_class_name(res, def);

  NodeList_ptr layers = SymbTable_get_layers(self);
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr src = layer_at(layers, it);
    SymbLayerIter li;
    SYMB_LAYER_FOREACH(src, li, STT_ALL) {
      // The result is dropped on purpose: the call is made so that the anonymizer settles the
      // name. With symbols a, b, c and b in the blacklist, c is still the third one asked for.
      // Bodies mapped in the second pass may mention symbols of later layers, and those have been
      // named here too.
      NodeAnonymizerBase_map_expr(anonymizer, SymbLayer_iter_get_symbol(src, &li));
    }
  }

  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr src = layer_at(layers, it);
    const char* name = SymbLayer_get_name(src);
    SymbLayer_ptr dst = SymbTable_create_layer(res, name, SymbLayer_get_insert_policy(src));
    // Classes refer to layers by name, so a layer without a name has no class to look up.
    if (name != nullptr) {
      const char* cls = SymbTable_get_class_of_layer(self, name);
      if (cls != nullptr) SymbTable_layer_add_to_class(res, name, cls);
    }

    SymbLayerIter li;
    SYMB_LAYER_FOREACH(src, li, STT_ALL) {
      node_ptr sym = SymbLayer_iter_get_symbol(src, &li);
      if (Set_IsMember(blacklist, sym)) continue;
      node_ptr anon = NodeAnonymizerBase_map_expr(anonymizer, sym);
      if (SymbTable_is_symbol_var(self, sym)) {
        SymbType_ptr type = SymbTable_get_var_type(self, sym);
        SymbType_ptr new_type;
        if (SymbType_is_enum(type)) {
          // The values inside an enum type are names as well, so the type is rebuilt from the
          // mapped list; a plain copy would keep the original names. The mapped result is walked
          // below as a cons list ending in Nil.
          node_ptr values =
              NodeAnonymizerBase_map_expr(anonymizer, SymbType_get_enum_type_values(type));
          new_type = SymbType_create(env, SYMB_TYPE_ENUM, values);
          // Two enums may share a value, so each value is declared only if the layer can still
          // take it.
          for (node_ptr l = values; l != Nil; l = cdr(l))
            if (SymbLayer_can_declare_constant(dst, car(l)))
              SymbLayer_declare_constant(dst, car(l));
        } else {
          new_type = SymbType_copy(type);
        }
        if (SymbTable_is_symbol_state_var(self, sym))
          SymbLayer_declare_state_var(dst, anon, new_type);
        else if (SymbTable_is_symbol_frozen_var(self, sym))
          SymbLayer_declare_frozen_var(dst, anon, new_type);
        else
          SymbLayer_declare_input_var(dst, anon, new_type);
      } else if (SymbTable_is_symbol_constant(self, sym)) {
        // The constant may already have come in as a value of an enum variable.
        if (SymbLayer_can_declare_constant(dst, anon)) SymbLayer_declare_constant(dst, anon);
      } else if (SymbTable_is_symbol_variable_array(self, sym)) {
        SymbLayer_declare_variable_array(
            dst, anon, SymbType_copy(SymbTable_get_variable_array_type(self, sym)));
      } else if (SymbTable_is_symbol_array_define(self, sym)) {
        node_ptr body = SymbTable_get_array_define_flatten_body(self, sym);
        Flatten_remove_symbol_info(env, sym);
        SymbLayer_declare_array_define(dst, anon, Nil, body);
      } else if (SymbTable_is_symbol_define(self, sym)) {
        node_ptr ctx = SymbTable_get_define_context(self, sym);
        node_ptr body = SymbTable_get_define_body(self, sym);
        Flatten_remove_symbol_info(env, sym);
        // Context and body are mapped together, because the names in the body are read relative to
        // the context.
        SymbLayer_declare_define(dst, anon, NodeAnonymizerBase_map_expr(anonymizer, ctx),
                                 NodeAnonymizerBase_map_expr(anonymizer, body));
      } else if (SymbTable_is_symbol_parameter(self, sym)) {
        SymbLayer_declare_parameter(dst, anon, SymbTable_get_actual_parameter_context(self, sym),
                                    SymbTable_get_actual_parameter(self, sym));
      } else if (SymbTable_is_symbol_function(self, sym)) {
        SymbLayer_declare_function(dst, anon, SymbTable_get_function_context(self, sym),
                                   SymbType_copy(SymbTable_get_function_type(self, sym)));
      } else {
        MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
        char* s = sprint_node(printer, sym);
        // A std::string cannot be built from null, so a null result becomes an empty text. The
        // copy lets the C buffer be freed before the error is reported.
        std::string text = s != nullptr ? s : "";
        std::free(s);
        ErrorMgr_rpterr(TesselEnv_errors(env), "SymbTable_anonymize: Symbol %s not handled.\n",
                        text.c_str());
      }
    }
  }
  return res;
}
