// Symbol layers: the unit in which symbols are declared and dropped
// together. A layer checks that a name is free, records the symbol in the
// table's cache, keeps its own members in declaration order with per-kind
// counts, and counts the encoders it is committed to. Its insertion policy
// decides where the table places it among the other layers.
//
//   SymbLayer_ptr l = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
//   if (SymbLayer_can_declare_var(l, v)) SymbLayer_declare_state_var(l, v, type);
//   SymbLayerIter it;
//   SYMB_LAYER_FOREACH(l, it, STT_VAR) { node_ptr n = SymbLayer_iter_get_symbol(l, &it); }
//   SymbTable_remove_layer(st, l);      // removes its symbols from the cache
#pragma once

#include "tessel/core/compile/symb_table/SymbCache.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/set/Set.h"

#include <cstdint>
#include <unordered_map>

// Insertion policies.
enum LayerInsertPolicy {
  SYMB_LAYER_POS_UNSET = 0, // read as SYMB_LAYER_POS_DEFAULT
  SYMB_LAYER_POS_FORCE_TOP = 1,
  SYMB_LAYER_POS_TOP = 2,
  SYMB_LAYER_POS_DEFAULT = 3,
  SYMB_LAYER_POS_BOTTOM = 4,
};

class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

typedef bool (*SymbLayerIterFilterFun)(SymbLayer_ptr layer, node_ptr sym, void* arg);

// Caller-allocated iterator, copied by value.
struct SymbLayerIter {
  std::uint32_t index = 0;
  unsigned int mask = 0;
  SymbLayerIterFilterFun filter = nullptr;
  void* arg = nullptr;
};

#define SYMB_LAYER_FOREACH(self, iter, kind)                                                       \
  for (SymbLayer_gen_iter(self, &(iter), kind); !SymbLayer_iter_is_end(self, &(iter));             \
       SymbLayer_iter_next(self, &(iter)))

SymbLayer_ptr SymbLayer_create(const char* name, LayerInsertPolicy policy, SymbCache_ptr cache);
void SymbLayer_destroy(SymbLayer_ptr self);
void SymbLayer_destroy_raw(SymbLayer_ptr self);
TesselEnv_ptr SymbLayer_get_environment(const SymbLayer* self);
const char* SymbLayer_get_name(const SymbLayer* self);
void SymbLayer_set_name(SymbLayer_ptr self, const char* new_name);
LayerInsertPolicy SymbLayer_get_insert_policy(const SymbLayer* self);
bool SymbLayer_must_insert_before(const SymbLayer* self, const SymbLayer* other);

// A list of layers (the symbol table's, an encoder's committed ones), each
// new one placed before the first listed layer it must go before
// (SymbLayer_must_insert_before), else at the end; with what makes placing
// and removing a layer take constant time in the usual cases, however many
// layers there are: the number of forced-top and bottom layers listed, and
// the cell of each layer listed once. The list is the owner's; only these
// members change it.
class SymbLayerOrder {
public:
  void insert(NodeList_ptr list, SymbLayer_ptr layer);
  // Removes the layer's first cell; false when it is not listed.
  bool remove(NodeList_ptr list, SymbLayer_ptr layer);

private:
  void count(const SymbLayer* layer, int by);

  std::unordered_map<const SymbLayer*, ListIter_ptr> cells_; // of layers listed once
  int force_tops_ = 0;
  int bottoms_ = 0;
};
// The encodings a layer is committed to, each once per commit, with the
// function that removes the layer from it.
typedef void (*SymbLayerRemover)(void* encoding, const char* layer_name);
void SymbLayer_committed_to_enc(SymbLayer_ptr self, void* encoding, SymbLayerRemover remove);
void SymbLayer_removed_from_enc(SymbLayer_ptr self, void* encoding);
// Removes the layer from every encoding that still holds it (before the
// layer is destroyed).
void SymbLayer_leave_encodings(SymbLayer_ptr self);

bool SymbLayer_can_declare_constant(const SymbLayer* self, node_ptr name);
bool SymbLayer_can_declare_var(const SymbLayer* self, node_ptr name);
bool SymbLayer_can_declare_define(const SymbLayer* self, node_ptr name);
bool SymbLayer_can_declare_array_define(const SymbLayer* self, node_ptr name);
bool SymbLayer_can_declare_variable_array(const SymbLayer* self, node_ptr name);
bool SymbLayer_can_declare_parameter(const SymbLayer* self, node_ptr name);
bool SymbLayer_can_declare_function(const SymbLayer* self, node_ptr name);

// The types given pass to the cache, which owns them.
void SymbLayer_declare_constant(SymbLayer_ptr self, node_ptr name);
void SymbLayer_declare_input_var(SymbLayer_ptr self, node_ptr var, SymbType_ptr type);
void SymbLayer_declare_state_var(SymbLayer_ptr self, node_ptr var, SymbType_ptr type);
void SymbLayer_declare_frozen_var(SymbLayer_ptr self, node_ptr var, SymbType_ptr type);
void SymbLayer_declare_variable_array(SymbLayer_ptr self, node_ptr name, SymbType_ptr type);
// Room for that many more symbols in the layer and its table without their
// tables growing one step at a time, in the smallest arrays that hold them
// 4/5 full (a count the caller knows, not a guess).
void SymbLayer_reserve(SymbLayer_ptr self, std::size_t symbols);
// Starts loading the entries a declaration of the name reads, and changes
// nothing: a caller declaring many symbols asks a few names ahead.
void SymbLayer_prefetch_declaration(const SymbLayer* self, node_ptr name);
void SymbLayer_declare_define(SymbLayer_ptr self, node_ptr name, node_ptr ctx, node_ptr body);
void SymbLayer_declare_array_define(SymbLayer_ptr self, node_ptr name, node_ptr ctx, node_ptr body);
void SymbLayer_declare_parameter(SymbLayer_ptr self, node_ptr formal, node_ptr ctx,
                                 node_ptr actual);
void SymbLayer_declare_function(SymbLayer_ptr self, node_ptr name, node_ptr ctx, SymbType_ptr type);
void SymbLayer_redeclare_state_as_frozen_var(SymbLayer_ptr self, node_ptr var);

void SymbLayer_remove_var(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_define(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_function(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_variable_array(SymbLayer_ptr self, node_ptr name);
void SymbLayer_remove_symbol(SymbLayer_ptr self, node_ptr name);

int SymbLayer_get_symbols_num(const SymbLayer* self);
int SymbLayer_get_vars_num(const SymbLayer* self);
int SymbLayer_get_constants_num(const SymbLayer* self);
int SymbLayer_get_state_vars_num(const SymbLayer* self);
int SymbLayer_get_bool_state_vars_num(const SymbLayer* self);
int SymbLayer_get_frozen_vars_num(const SymbLayer* self);
int SymbLayer_get_bool_frozen_vars_num(const SymbLayer* self);
int SymbLayer_get_input_vars_num(const SymbLayer* self);
int SymbLayer_get_bool_input_vars_num(const SymbLayer* self);
int SymbLayer_get_defines_num(const SymbLayer* self);
int SymbLayer_get_functions_num(const SymbLayer* self);
int SymbLayer_get_parameters_num(const SymbLayer* self);
int SymbLayer_get_array_defines_num(const SymbLayer* self);
int SymbLayer_get_variable_arrays_num(const SymbLayer* self);
bool SymbLayer_is_symbol_in_layer(const SymbLayer* self, node_ptr name);
bool SymbLayer_is_variable_in_layer(const SymbLayer* self, node_ptr name);

void SymbLayer_gen_iter(const SymbLayer* self, SymbLayerIter* iter, unsigned int mask);
void SymbLayer_iter_next(const SymbLayer* self, SymbLayerIter* iter);
void SymbLayer_iter_set_filter(const SymbLayer* self, SymbLayerIter* iter,
                               SymbLayerIterFilterFun filter, void* arg);
bool SymbLayer_iter_is_end(const SymbLayer* self, const SymbLayerIter* iter);
node_ptr SymbLayer_iter_get_symbol(const SymbLayer* self, const SymbLayerIter* iter);
// Whether the symbol at the iterator is a variable of Boolean type, as
// SymbTable_is_symbol_bool_var answers, read beside the layer's names: a
// pass over a large layer's variables asks no table.
bool SymbLayer_iter_is_bool_var(const SymbLayer* self, const SymbLayerIter* iter);
Set_t SymbLayer_iter_to_set(const SymbLayer* self, SymbLayerIter iter);
NodeList_ptr SymbLayer_iter_to_list(const SymbLayer* self, SymbLayerIter iter);
unsigned int SymbLayer_iter_count(const SymbLayer* self, SymbLayerIter iter);

bool SymbLayer_iter_filter_out_var_array_elems(SymbLayer_ptr layer, node_ptr sym, void* arg);
// The argument is the symbol table.
bool SymbLayerIterFilterFun_skip_var_array_elems(SymbLayer_ptr layer, node_ptr sym, void* arg);
bool SymbLayerIterFilterFun_take_bool_vars(SymbLayer_ptr layer, node_ptr sym, void* arg);

// Slots of the names array, for the compaction tests.
std::uint32_t SymbLayer_get_names_capacity(const SymbLayer* self);
