// The symbol table: where the framework looks up what a fully qualified name
// means. An ordered list of layers over one symbol cache, layers grouped into
// named classes, kind and type questions, define classification, fresh names,
// triggers and memo hashes; it owns a type checker and a name resolver.
//
//   SymbTable_ptr st = SymbTable_create(env);           // or the env's "+-_symb_table"
//   SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
//   SymbLayer_declare_state_var(l, x, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
//   SymbType_ptr t = SymbTable_get_var_type(st, x);
//   hash_ptr memo = SymbTable_get_handled_hash_ptr(st, "my_memo", nullptr, nullptr, nullptr,
//       nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
//   SymbTable_destroy(st);
#pragma once

#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/object.h"
#include "tessel/core/utils/PtrMapFwd.h"

class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;
class NFunction;
typedef NFunction* NFunction_ptr;
class NodeAnonymizerBase;
typedef NodeAnonymizerBase* NodeAnonymizerBase_ptr;

enum SymbCategory {
  SYMBOL_INVALID = 0,
  SYMBOL_CONSTANT = 1,
  SYMBOL_FROZEN_VAR = 2,
  SYMBOL_STATE_VAR = 3,
  SYMBOL_INPUT_VAR = 4,
  SYMBOL_STATE_DEFINE = 5,
  SYMBOL_INPUT_DEFINE = 6,
  SYMBOL_STATE_INPUT_DEFINE = 7,
  SYMBOL_NEXT_DEFINE = 8,
  SYMBOL_STATE_NEXT_DEFINE = 9,
  SYMBOL_INPUT_NEXT_DEFINE = 10,
  SYMBOL_STATE_INPUT_NEXT_DEFINE = 11,
  SYMBOL_DEFINE = 12,
  SYMBOL_FUNCTION = 13,
  SYMBOL_PARAMETER = 14,
  SYMBOL_ARRAY_DEFINE = 15,
  SYMBOL_VARIABLE_ARRAY = 16,
};

// Standard names of layer classes.
#define MODEL_LAYERS_CLASS "Model Class"
#define ARTIFACTS_LAYERS_CLASS "Artifacts Class"

class SymbTable;
typedef SymbTable* SymbTable_ptr;

#define SYMB_TABLE(x) (static_cast<SymbTable_ptr>(x))

// Frees one entry of a memo hash (st_foreach convention: answer ST_DELETE).
typedef st_foreach_t ST_PFICPCP;

#define SYMB_TABLE_FOREACH(self, iter, kind)                                                       \
  for (SymbTable_gen_iter(self, &(iter), kind); !SymbTable_iter_is_end(self, &(iter));             \
       SymbTable_iter_next(self, &(iter)))

// ---- Life ------------------------------------------------------------------

SymbTable_ptr SymbTable_create(TesselEnv_ptr env);
void SymbTable_destroy(SymbTable_ptr self);
TypeChecker_ptr SymbTable_get_type_checker(const SymbTable* self);
TesselEnv_ptr SymbTable_get_environment(const SymbTable* self);

// ---- Layers ----------------------------------------------------------------

SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char* layer_name,
                                     LayerInsertPolicy ins_policy);
SymbLayer_ptr SymbTable_create_layer_extended(SymbTable_ptr self, const char* layer_name,
                                              LayerInsertPolicy ins_policy, bool make_unique);
void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer);
void SymbTable_rename_layer(SymbTable_ptr self, const char* layer_name, const char* new_name);
SymbLayer_ptr SymbTable_get_layer(const SymbTable* self, const char* layer_name);
bool SymbTable_has_layer(const SymbTable* self, const char* layer_name);
// The node list of layers (SymbLayer_ptr elements), in table order.
NodeList_ptr SymbTable_get_layers(const SymbTable* self);

// ---- Classes ---------------------------------------------------------------

void SymbTable_set_default_layers_class_name(SymbTable_ptr self, const char* class_name);
const char* SymbTable_get_default_layers_class_name(const SymbTable* self);
void SymbTable_create_layer_class(SymbTable_ptr self, const char* class_name);
bool SymbTable_layer_class_exists(SymbTable_ptr self, const char* class_name);
void SymbTable_layer_add_to_class(SymbTable_ptr self, const char* layer_name,
                                  const char* class_name);
void SymbTable_layer_remove_from_class(SymbTable_ptr self, const char* layer_name,
                                       const char* class_name);
// The class's array of layer names (char* elements), or null.
array_t* SymbTable_get_class_layer_names(SymbTable_ptr self, const char* class_name);
bool SymbTable_is_layer_in_class(SymbTable_ptr self, const char* layer_name,
                                 const char* class_name);
const char* SymbTable_get_class_of_layer(const SymbTable* self, const char* layer_name);

// ---- Counts ----------------------------------------------------------------

int SymbTable_get_vars_num(const SymbTable* self);
int SymbTable_get_state_vars_num(const SymbTable* self);
int SymbTable_get_frozen_vars_num(const SymbTable* self);
int SymbTable_get_input_vars_num(const SymbTable* self);
int SymbTable_get_constants_num(const SymbTable* self);
int SymbTable_get_defines_num(const SymbTable* self);
int SymbTable_get_array_defines_num(const SymbTable* self);
int SymbTable_get_parameters_num(const SymbTable* self);
// How many times a parameter was declared or removed (see SymbCache).
std::uint64_t SymbTable_get_parameter_changes(const SymbTable* self);
// How many times a symbol was removed or redeclared (see SymbCache).
std::uint64_t SymbTable_get_symbol_removals(const SymbTable* self);
int SymbTable_get_functions_num(const SymbTable* self);
int SymbTable_get_symbols_num(const SymbTable* self);

// ---- Kind tests --------------------------------------------------------------

bool SymbTable_is_symbol_declared(const SymbTable* self, node_ptr name);
// Starts loading what a question on the name reads, and changes nothing: a
// caller about to ask about many names asks a few names ahead, so that their
// memory waits overlap.
void SymbTable_prefetch_symbol(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_var(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_state_var(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_frozen_var(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_input_var(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_state_frozen_var(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_constant(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_define(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_array_define(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_parameter(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_function(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_variable_array(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_bool_var(const SymbTable* self, node_ptr name);
bool SymbTable_is_var_finite(const SymbTable* self, node_ptr name);
bool SymbTable_list_contains_input_var(const SymbTable* self, NodeList_ptr var_list);
bool SymbTable_list_contains_state_frozen_var(const SymbTable* self, NodeList_ptr var_list);
bool SymbTable_list_contains_undef_var(const SymbTable* self, NodeList_ptr var_list);

// ---- Payloads ----------------------------------------------------------------

SymbType_ptr SymbTable_get_var_type(const SymbTable* self, node_ptr name);
SymbType_ptr SymbTable_get_variable_array_type(const SymbTable* self, node_ptr name);
SymbType_ptr SymbTable_get_function_type(const SymbTable* self, node_ptr name);
NFunction_ptr SymbTable_get_function(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_function_context(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_define_body(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_define_context(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_define_flatten_body(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_actual_parameter(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_actual_parameter_context(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_flatten_actual_parameter(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_array_define_body(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_array_define_context(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_array_define_flatten_body(const SymbTable* self, node_ptr name);

SymbLayer_ptr SymbTable_symbol_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_variable_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_define_get_layer(SymbTable_ptr self, node_ptr name);
SymbLayer_ptr SymbTable_function_get_layer(SymbTable_ptr self, node_ptr name);

// ---- Names -------------------------------------------------------------------

node_ptr SymbTable_get_symbol_from_str(const SymbTable* self, const char* symbol_str);
node_ptr SymbTable_get_fresh_symbol_name(const SymbTable* self, const char* tpl);
node_ptr SymbTable_get_determinization_var_name(SymbTable_ptr self);
ResolveSymbol_ptr SymbTable_resolve_symbol(SymbTable_ptr self, node_ptr expr, node_ptr context);
// The resolver SymbTable_resolve_symbol answers with.
ResolveSymbol_ptr SymbTable_get_resolver(SymbTable_ptr self);

// ---- Types and categories ------------------------------------------------------

SymbType_ptr SymbTable_get_symbol_type(const SymbTable* self, node_ptr name);
SymbCategory SymbTable_get_symbol_category(const SymbTable* self, node_ptr name);
// A static text.
const char* SymbTable_sprint_category(SymbCategory category);
// A new set of SymbTypeTag values (as node_ptr).
Set_t SymbTable_get_type_tags(const SymbTable* self);

// ---- Non-continuous variables and contents ---------------------------------------

void SymbTable_mark_var_as_non_continuous(SymbTable_ptr self, node_ptr var);
bool SymbTable_is_var_non_continuous(const SymbTable* self, node_ptr var);
void SymbTable_unmark_non_continuous_var(SymbTable_ptr self, node_ptr var);
void SymbTable_unmark_all_non_continuous_vars(SymbTable_ptr self);
bool SymbTable_contains_infinite_precision_variables(const SymbTable* self);
bool SymbTable_contains_continuous_variables(const SymbTable* self);
bool SymbTable_contains_enum_variables(const SymbTable* self);
bool SymbTable_contains_array_variables(const SymbTable* self);
bool SymbTable_contains_functions(const SymbTable* self);
bool SymbTable_contains_clock_variables(const SymbTable* self);
bool SymbTable_contains_word_variables(const SymbTable* self);

// ---- Array variables ----------------------------------------------------------

bool SymbTable_is_symbol_array_var_element(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_var_array_from_element(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_array_lower_bound_variable(const SymbTable* self, node_ptr name);
node_ptr SymbTable_get_array_upper_bound_variable(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_state_var_array(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_frozen_var_array(const SymbTable* self, node_ptr name);
bool SymbTable_is_symbol_input_var_array(const SymbTable* self, node_ptr name);

// ---- Iteration -------------------------------------------------------------------

void SymbTable_gen_iter(const SymbTable* self, SymbTableIter* iter, unsigned int mask);
void SymbTable_iter_set_filter(const SymbTable* self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg);
void SymbTable_iter_next(const SymbTable* self, SymbTableIter* iter);
bool SymbTable_iter_is_end(const SymbTable* self, const SymbTableIter* iter);
node_ptr SymbTable_iter_get_symbol(const SymbTable* self, const SymbTableIter* iter);
// Whether the symbol at the iterator is a variable of Boolean type, as
// SymbTable_is_symbol_bool_var answers, without a lookup of the name: a pass
// over many variables reads it beside the names it walks.
bool SymbTable_iter_is_bool_var(const SymbTable* self, const SymbTableIter* iter);
void SymbTable_foreach(const SymbTable* self, unsigned int mask,
                       void (*fun)(SymbTable_ptr st, node_ptr sym, void* arg), void* arg);
Set_t SymbTable_iter_to_set(const SymbTable* self, SymbTableIter iter);
NodeList_ptr SymbTable_iter_to_list(const SymbTable* self, SymbTableIter iter);
unsigned int SymbTable_iter_count(const SymbTable* self, SymbTableIter iter);

bool SymbTableIterFilterFun_take_sf_symbols(SymbTable_ptr st, node_ptr sym, void* arg);
bool SymbTableIterFilterFun_take_i_symbols(SymbTable_ptr st, node_ptr sym, void* arg);
bool SymbTableIterFilterFun_take_sf_i_symbols(SymbTable_ptr st, node_ptr sym, void* arg);
bool SymbTableIterFilterFun_skip_var_array_elems(SymbTable_ptr st, node_ptr sym, void* arg);
bool SymbTableIterFilterFun_take_bool_vars(SymbTable_ptr st, node_ptr sym, void* arg);

// Each a new node list; layer_names is an array of const char*.
NodeList_ptr SymbTable_get_layers_sf_vars(SymbTable_ptr self, const array_t* layer_names);
NodeList_ptr SymbTable_get_layers_i_vars(SymbTable_ptr self, const array_t* layer_names);
NodeList_ptr SymbTable_get_layers_sf_i_vars(SymbTable_ptr self, const array_t* layer_names);
NodeList_ptr SymbTable_get_layers_sf_symbols(SymbTable_ptr self, const array_t* layer_names);
NodeList_ptr SymbTable_get_layers_i_symbols(SymbTable_ptr self, const array_t* layer_names);
NodeList_ptr SymbTable_get_layers_sf_i_symbols(SymbTable_ptr self, const array_t* layer_names);

// ---- Triggers and memo hashes ------------------------------------------------------

void SymbTable_add_trigger(const SymbTable* self, SymbTableTriggerFun trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg);
void SymbTable_remove_trigger(const SymbTable* self, SymbTableTriggerFun trigger,
                              SymbTableTriggerAction action);
hash_ptr SymbTable_get_handled_hash_ptr(SymbTable_ptr self, const char* key, st_compare_t compare,
                                        st_hash_t hash, ST_PFICPCP destroy_func,
                                        SymbTableTriggerFun add_action,
                                        SymbTableTriggerFun remove_action,
                                        SymbTableTriggerFun redeclare_action);
// The standard remove action of memo hashes: empties the hash.
void SymbTable_clear_handled_remove_action_hash(SymbTable_ptr st, node_ptr sym,
                                                SymbTableTriggerAction action, void* arg);
// A memo from nodes to nodes in one flat array (no allocation per entry),
// kept in the table under the key, made on first use and emptied whenever a
// symbol is removed, as a handled hash with the remove action above.
PtrMap<node_ptr>* SymbTable_get_handled_node_map(SymbTable_ptr self, const char* key);

// Empties every memo the table keeps (the handled hashes, freeing their
// entries, the node maps, the classification of expressions), as the
// removal of a symbol does: for a caller about to free nodes they may hold.
void SymbTable_clear_memos(SymbTable_ptr self);

// ---- Comparison and copies ----------------------------------------------------------

bool SymbTable_is_included(SymbTable_ptr self, SymbTable_ptr other);
// blacklist: a set of names left out, or null.
SymbTable_ptr SymbTable_copy(SymbTable_ptr self, Set_t blacklist);
// A new table with the same layers and classes whose symbols (those not in
// the blacklist, which may be null) are declared under the names the
// anonymizer gives them.
SymbTable_ptr SymbTable_anonymize(SymbTable_ptr self, Set_t blacklist,
                                  NodeAnonymizerBase_ptr anonymizer);
