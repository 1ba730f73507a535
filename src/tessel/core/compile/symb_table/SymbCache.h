// The symbol cache: the single store of every symbol declared in one symbol
// table, whatever layer declared it. Maps each fully qualified name to its
// kind and payload, keeps live names in declaration order, counts symbols by
// kind and calls the add, remove and redeclare triggers other packages
// registered. Layers check names; the cache does not.
//
//   SymbCache_ptr c = SymbCache_create(st, env);    // done by SymbTable
//   SymbCache_new_state_var(c, name, type);        // c owns type
//   SymbTableIter it;
//   for (SymbCache_gen_iter(c, &it, STT_VAR); !SymbCache_is_iter_end(c, &it);
//        SymbCache_next_iter(c, &it)) { node_ptr v = SymbCache_iter_get_symbol(c, &it); }
//   SymbCache_remove_var(c, name);                 // runs the remove triggers
//   SymbCache_destroy(c);
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"

#include <cstddef>
#include <cstdint>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
class SymbLayer;

// The kind of a declared symbol, one bit each; iterations take masks.
enum SymbTableType {
  STT_NONE = 0,
  STT_CONSTANT = 1,
  STT_STATE_VAR = 2,
  STT_INPUT_VAR = 4,
  STT_FROZEN_VAR = 8,
  STT_DEFINE = 16,
  STT_ARRAY_DEFINE = 32,
  STT_PARAMETER = 64,
  STT_FUNCTION = 128,
  STT_VARIABLE_ARRAY = 256,
  STT_VAR = STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR,
  STT_STATE_FROZEN_VAR = STT_STATE_VAR | STT_FROZEN_VAR,
  STT_ALL = 511,
};
typedef unsigned int SymbKind;

enum SymbTableTriggerAction {
  ST_TRIGGER_SYMBOL_ADD = 0,
  ST_TRIGGER_SYMBOL_REMOVE = 1,
  ST_TRIGGER_SYMBOL_REDECLARE = 2,
};

typedef void (*SymbTableTriggerFun)(SymbTable_ptr st, node_ptr sym, SymbTableTriggerAction action,
                                    void* arg);
typedef bool (*SymbTableIterFilterFun)(SymbTable_ptr st, node_ptr sym, void* arg);

// Caller-allocated iterator, copied by value.
struct SymbTableIter {
  std::uint32_t index = 0;
  unsigned int mask = 0;
  SymbTableIterFilterFun filter = nullptr;
  SymbTable_ptr st = nullptr;
  void* arg = nullptr;
};

class SymbCache;
typedef SymbCache* SymbCache_ptr;

SymbCache_ptr SymbCache_create(SymbTable_ptr symb_table, TesselEnv_ptr env);
void SymbCache_destroy(SymbCache_ptr self);
TesselEnv_ptr SymbCache_get_environment(const SymbCache* self);

void SymbCache_new_state_var(SymbCache_ptr self, node_ptr var, SymbType_ptr type);
void SymbCache_new_input_var(SymbCache_ptr self, node_ptr var, SymbType_ptr type);
void SymbCache_new_frozen_var(SymbCache_ptr self, node_ptr var, SymbType_ptr type);
void SymbCache_new_variable_array(SymbCache_ptr self, node_ptr name, SymbType_ptr type);
// Room for that many more symbols without the tables growing one step at
// a time (a reader that knows its model's size asks once): the name map
// takes the smallest array that holds them 4/5 full.
void SymbCache_reserve(SymbCache_ptr self, std::size_t symbols);
// Starts loading the slot of the name's record, and changes nothing: a
// caller declaring many symbols asks a few names ahead.
void SymbCache_prefetch(const SymbCache* self, node_ptr name);
// The name and kind columns of a table of symbols (the cache's, a layer's),
// doubled until they hold `needed` entries; new slots are holes.
template <class Names, class Kinds>
void SymbCache_grow_columns(Names& names, Kinds& kinds, std::size_t needed) {
  std::size_t capacity = names.size();
  while (capacity < needed)
    capacity *= 2;
  if (capacity == names.size()) return;
  names.resize(capacity, Nil);
  kinds.resize(capacity, STT_NONE);
}
void SymbCache_new_define(SymbCache_ptr self, node_ptr name, node_ptr ctx, node_ptr body);
void SymbCache_new_array_define(SymbCache_ptr self, node_ptr name, node_ptr ctx, node_ptr body);
void SymbCache_new_parameter(SymbCache_ptr self, node_ptr formal, node_ptr ctx, node_ptr actual);
void SymbCache_new_function(SymbCache_ptr self, node_ptr name, node_ptr ctx, SymbType_ptr type);
void SymbCache_new_constant(SymbCache_ptr self, node_ptr name);
void SymbCache_redeclare_state_as_frozen_var(SymbCache_ptr self, node_ptr var);

void SymbCache_remove_var(SymbCache_ptr self, node_ptr var);
void SymbCache_remove_define(SymbCache_ptr self, node_ptr define);
void SymbCache_remove_function(SymbCache_ptr self, node_ptr fun);
void SymbCache_remove_parameter(SymbCache_ptr self, node_ptr formal);
void SymbCache_remove_variable_array(SymbCache_ptr self, node_ptr name);
void SymbCache_remove_constant(SymbCache_ptr self, node_ptr constant);
// Removes every non-null entry, compacting once at the end.
void SymbCache_remove_symbols(SymbCache_ptr self, const node_ptr* symbols, std::uint32_t size);

bool SymbCache_is_symbol_declared(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_var(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_state_var(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_input_var(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_frozen_var(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_state_frozen_var(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_define(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_array_define(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_parameter(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_function(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_constant(const SymbCache* self, node_ptr name);
bool SymbCache_is_symbol_variable_array(const SymbCache* self, node_ptr name);
// A variable of Boolean type (one lookup; the type is not read).
bool SymbCache_is_symbol_bool_var(const SymbCache* self, node_ptr name);

// The kind bit of a declared name.
SymbTableType SymbCache_get_symbol_type(const SymbCache* self, node_ptr name);
// The kind bit of a name, STT_NONE when it is not declared: one lookup where
// several of the questions above would each make their own.
SymbTableType SymbCache_get_symbol_kind(const SymbCache* self, node_ptr name);
SymbType_ptr SymbCache_get_var_type(const SymbCache* self, node_ptr name);
SymbType_ptr SymbCache_get_variable_array_type(const SymbCache* self, node_ptr name);
node_ptr SymbCache_get_define_body(const SymbCache* self, node_ptr name);
node_ptr SymbCache_get_array_define_body(const SymbCache* self, node_ptr name);
node_ptr SymbCache_get_actual_parameter(const SymbCache* self, node_ptr name);
node_ptr SymbCache_get_define_context(const SymbCache* self, node_ptr name);
node_ptr SymbCache_get_array_define_context(const SymbCache* self, node_ptr name);
node_ptr SymbCache_get_actual_parameter_context(const SymbCache* self, node_ptr name);
node_ptr SymbCache_get_function_context(const SymbCache* self, node_ptr name);
SymbType_ptr SymbCache_get_function_type(const SymbCache* self, node_ptr name);
// Computed once (Flatten_GetDefinition) and kept.
node_ptr SymbCache_get_define_flatten_body(SymbCache_ptr self, node_ptr name);
// CONTEXT(context, actual), made once and kept.
node_ptr SymbCache_get_flatten_actual_parameter(SymbCache_ptr self, node_ptr name);

int SymbCache_get_constants_num(const SymbCache* self);
int SymbCache_get_state_vars_num(const SymbCache* self);
int SymbCache_get_input_vars_num(const SymbCache* self);
int SymbCache_get_frozen_vars_num(const SymbCache* self);
int SymbCache_get_defines_num(const SymbCache* self);
int SymbCache_get_functions_num(const SymbCache* self);
int SymbCache_get_parameters_num(const SymbCache* self);
// How many times a parameter was declared or removed: what was resolved
// through parameters holds while this stays the same.
std::uint64_t SymbCache_get_parameter_changes(const SymbCache* self);
// How many times a symbol was removed or redeclared: a name that was
// declared keeps its declaration while this stays the same.
std::uint64_t SymbCache_get_symbol_removals(const SymbCache* self);
int SymbCache_get_array_defines_num(const SymbCache* self);
int SymbCache_get_variable_arrays_num(const SymbCache* self);
int SymbCache_get_symbols_num(const SymbCache* self);
int SymbCache_get_enum_vars_num(const SymbCache* self);
int SymbCache_get_continuous_vars_num(const SymbCache* self);
int SymbCache_get_infinite_precision_vars_num(const SymbCache* self);

bool SymbCache_list_contains_input_var(const SymbCache* self, NodeList_ptr var_list);
bool SymbCache_list_contains_state_frozen_var(const SymbCache* self, NodeList_ptr var_list);
bool SymbCache_list_contains_undef_var(const SymbCache* self, NodeList_ptr var_list);
bool SymbCache_is_symbol_array_var_element(const SymbCache* self, node_ptr name);

void SymbCache_gen_iter(const SymbCache* self, SymbTableIter* iter, unsigned int mask);
void SymbCache_next_iter(const SymbCache* self, SymbTableIter* iter);
void SymbCache_iter_set_filter(const SymbCache* self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg);
bool SymbCache_is_iter_end(const SymbCache* self, const SymbTableIter* iter);
node_ptr SymbCache_iter_get_symbol(const SymbCache* self, const SymbTableIter* iter);
// Whether the symbol at the iterator is a variable of Boolean type (as
// SymbCache_is_symbol_bool_var answers), read beside the names.
bool SymbCache_iter_is_bool_var(const SymbCache* self, const SymbTableIter* iter);
// False once a declaration took a name from a live record of another kind:
// what a layer keeps beside its names may then differ from the map's answer
// for the name.
bool SymbCache_columns_match_names(const SymbCache* self);

// The layer that declared a symbol other than a constant (constants may be
// declared by several), as the layer records it after declaring; null when
// none is recorded or the name is not declared.
void SymbCache_set_layer(SymbCache_ptr self, node_ptr name, const SymbLayer* layer);
const SymbLayer* SymbCache_get_layer(const SymbCache* self, node_ptr name);

void SymbCache_add_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg);
void SymbCache_remove_trigger(SymbCache_ptr self, SymbTableTriggerFun trigger,
                              SymbTableTriggerAction action);

// Internals visible to the symbol-table package (capacity of the names array,
// for the compaction tests).
std::uint32_t SymbCache_get_names_capacity(const SymbCache* self);
