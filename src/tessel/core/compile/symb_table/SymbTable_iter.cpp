// Services of the symbol table that other packages build on: iteration with
// kind masks and filters, the standard filters, the symbols of chosen layers,
// triggers and memo hashes emptied when symbols go away, inclusion of one
// table in another, and copies of a table.
#include "tessel/core/compile/symb_table/SymbTable_private.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The record handed to the remove action of a memo hash; freed (with free)
// by the cache together with its trigger.
struct RemoveActionRecord {
  hash_ptr hash;
  // May be null, in which case the hash is emptied without freeing what its entries refer to. A
  // remove action gets this whole record as its argument, whereas add and redeclare actions get
  // the hash itself.
  ST_PFICPCP destroy_func;
};

SymbCategory category(SymbTable_ptr st, node_ptr sym) {
  return SymbTable_get_symbol_category(st, sym);
}

// Walks the table once and tests each symbol that passes the mask and filter against the chosen
// layers, so the result follows the iteration order of the table and not the order of layer_names.
// The new list belongs to the caller.
NodeList_ptr layers_symbols(SymbTable_ptr self, const array_t* layer_names, unsigned mask,
                            SymbTableIterFilterFun filter) {
  NodeList_ptr res = NodeList_create();
  Set_t seen = Set_MakeEmpty();
  SymbTableIter iter;
  SymbTable_gen_iter(self, &iter, mask);
  // The filter goes on after the iterator has been set up and before the first symbol is read from
  // it.
  if (filter != nullptr) SymbTable_iter_set_filter(self, &iter, filter, nullptr);
  // The layers looked up by name once, not for each symbol of the table.
  auto names = const_cast<array_t*>(layer_names);
  std::vector<SymbLayer_ptr> layers;
  for (int i = 0; i < array_n(names); ++i)
    layers.push_back(SymbTable_get_layer(self, array_fetch(const char*, names, i)));
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter)) {
    node_ptr sym = SymbTable_iter_get_symbol(self, &iter);
    for (SymbLayer_ptr layer : layers) {
      // A name that gave no layer leaves a null entry, which is passed over so that the other
      // layers still count.
      if (layer == nullptr || !SymbLayer_is_symbol_in_layer(layer, sym)) continue;
      // Keeps the list free of duplicates. If layer_names holds "model" twice, the vector holds
      // the same layer twice: the first match appends the symbol, the second finds it in the set
      // and does nothing.
      if (!Set_IsMember(seen, sym)) {
        NodeList_append(res, sym);
        seen = Set_AddMember(seen, sym);
      }
    }
  }
  Set_ReleaseSet(seen);
  return res;
}

} // namespace

// ---- Iteration -------------------------------------------------------------------

void SymbTable_gen_iter(const SymbTable* self, SymbTableIter* iter, unsigned int mask) {
  SymbCache_gen_iter(self->cache, iter, mask);
}

void SymbTable_iter_set_filter(const SymbTable* self, SymbTableIter* iter,
                               SymbTableIterFilterFun filter, void* arg) {
  // A filter takes the symbol table as its first argument, but the cache call below is given only
  // the cache and the iterator, so the table has to be recorded in the iterator first.
  iter->st = const_cast<SymbTable_ptr>(self);
  SymbCache_iter_set_filter(self->cache, iter, filter, arg);
}

void SymbTable_iter_next(const SymbTable* self, SymbTableIter* iter) {
  SymbCache_next_iter(self->cache, iter);
}

bool SymbTable_iter_is_end(const SymbTable* self, const SymbTableIter* iter) {
  return SymbCache_is_iter_end(self->cache, iter);
}

node_ptr SymbTable_iter_get_symbol(const SymbTable* self, const SymbTableIter* iter) {
  return SymbCache_iter_get_symbol(self->cache, iter);
}

bool SymbTable_iter_is_bool_var(const SymbTable* self, const SymbTableIter* iter) {
  return SymbCache_iter_is_bool_var(self->cache, iter);
}

void SymbTable_foreach(const SymbTable* self, unsigned int mask,
                       void (*fun)(SymbTable_ptr st, node_ptr sym, void* arg), void* arg) {
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(self, iter, mask) {
    fun(const_cast<SymbTable_ptr>(self), SymbTable_iter_get_symbol(self, &iter), arg);
  }
}

// The iterator comes by value, so the caller's own one does not move. Collection starts where it
// stands, not at the beginning, and keeps its mask and filter.
Set_t SymbTable_iter_to_set(const SymbTable* self, SymbTableIter iter) {
  Set_t res = Set_MakeEmpty();
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter))
    res = Set_AddMember(res, SymbTable_iter_get_symbol(self, &iter));
  return res;
}

NodeList_ptr SymbTable_iter_to_list(const SymbTable* self, SymbTableIter iter) {
  NodeList_ptr res = NodeList_create();
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter))
    NodeList_append(res, SymbTable_iter_get_symbol(self, &iter));
  return res;
}

// Counts by walking, so the cost grows with the number of symbols left. An iterator already moved
// past 2 of 5 matching symbols gives 3, and can still be used afterwards.
unsigned int SymbTable_iter_count(const SymbTable* self, SymbTableIter iter) {
  unsigned int n = 0;
  for (; !SymbTable_iter_is_end(self, &iter); SymbTable_iter_next(self, &iter))
    ++n;
  return n;
}

// ---- Standard filters ------------------------------------------------------------

bool SymbTableIterFilterFun_take_sf_symbols(SymbTable_ptr st, node_ptr sym, void*) {
  if (SymbTable_is_symbol_define(st, sym)) {
    const SymbCategory c = category(st, sym);
    // A define of category SYMBOL_CONSTANT is taken here and by neither the input filter nor the
    // mixed one, so it lands in one group only.
    return c == SYMBOL_CONSTANT || c == SYMBOL_STATE_DEFINE || c == SYMBOL_STATE_NEXT_DEFINE;
  }
  return SymbTable_is_symbol_state_frozen_var(st, sym);
}

bool SymbTableIterFilterFun_take_i_symbols(SymbTable_ptr st, node_ptr sym, void*) {
  // Defines are sorted by their category, other symbols by a direct kind test. A define that mixes
  // state and input is not taken here but by the mixed filter.
  if (SymbTable_is_symbol_define(st, sym)) {
    const SymbCategory c = category(st, sym);
    return c == SYMBOL_INPUT_DEFINE || c == SYMBOL_INPUT_NEXT_DEFINE;
  }
  return SymbTable_is_symbol_input_var(st, sym);
}

bool SymbTableIterFilterFun_take_sf_i_symbols(SymbTable_ptr st, node_ptr sym, void*) {
  if (SymbTable_is_symbol_define(st, sym)) {
    const SymbCategory c = category(st, sym);
    // Among defines only those mixing state and input pass, while the test below lets variables of
    // every kind through.
    return c == SYMBOL_STATE_INPUT_DEFINE || c == SYMBOL_STATE_INPUT_NEXT_DEFINE;
  }
  return SymbTable_is_symbol_var(st, sym);
}

// True keeps the symbol, hence the negation: elements of array variables are dropped and all other
// symbols stay, whatever their kind.
bool SymbTableIterFilterFun_skip_var_array_elems(SymbTable_ptr st, node_ptr sym, void*) {
  return !SymbTable_is_symbol_array_var_element(st, sym);
}

bool SymbTableIterFilterFun_take_bool_vars(SymbTable_ptr st, node_ptr sym, void*) {
  // The kind test must come first, since the type of a variable is asked for only once the name is
  // known to be one.
  return SymbTable_is_symbol_var(st, sym) && SymbType_is_boolean(SymbTable_get_var_type(st, sym));
}

// ---- Symbols of chosen layers --------------------------------------------------------

NodeList_ptr SymbTable_get_layers_sf_vars(SymbTable_ptr self, const array_t* layer_names) {
  // The mask alone selects variables by kind, so no filter is needed.
  return layers_symbols(self, layer_names, STT_STATE_FROZEN_VAR, nullptr);
}
NodeList_ptr SymbTable_get_layers_i_vars(SymbTable_ptr self, const array_t* layer_names) {
  return layers_symbols(self, layer_names, STT_INPUT_VAR, nullptr);
}
NodeList_ptr SymbTable_get_layers_sf_i_vars(SymbTable_ptr self, const array_t* layer_names) {
  return layers_symbols(self, layer_names, STT_VAR, nullptr);
}
// Whether a define belongs to the state or the input side depends on its category, so all symbols
// are walked and the filter decides. This costs a classification for each define met.
NodeList_ptr SymbTable_get_layers_sf_symbols(SymbTable_ptr self, const array_t* layer_names) {
  return layers_symbols(self, layer_names, STT_ALL, SymbTableIterFilterFun_take_sf_symbols);
}
NodeList_ptr SymbTable_get_layers_i_symbols(SymbTable_ptr self, const array_t* layer_names) {
  return layers_symbols(self, layer_names, STT_ALL, SymbTableIterFilterFun_take_i_symbols);
}
NodeList_ptr SymbTable_get_layers_sf_i_symbols(SymbTable_ptr self, const array_t* layer_names) {
  return layers_symbols(self, layer_names, STT_ALL, SymbTableIterFilterFun_take_sf_i_symbols);
}

// ---- Triggers and memo hashes ------------------------------------------------------

void SymbTable_add_trigger(const SymbTable* self, SymbTableTriggerFun trigger,
                           SymbTableTriggerAction action, void* arg, bool must_free_arg) {
  SymbCache_add_trigger(self->cache, trigger, action, arg, must_free_arg);
}

void SymbTable_remove_trigger(const SymbTable* self, SymbTableTriggerFun trigger,
                              SymbTableTriggerAction action) {
  SymbCache_remove_trigger(self->cache, trigger, action);
}

// The key alone identifies the memo. A later call with the same key gets the existing hash, and
// its compare, hash and action arguments are ignored, so users of one key must agree on them. The
// table keeps the hash; callers only borrow it.
hash_ptr SymbTable_get_handled_hash_ptr(SymbTable_ptr self, const char* key, st_compare_t compare,
                                        st_hash_t hash, ST_PFICPCP destroy_func,
                                        SymbTableTriggerFun add_action,
                                        SymbTableTriggerFun remove_action,
                                        SymbTableTriggerFun redeclare_action) {
  auto found = self->handled_hashes.find(key);
  if (found != self->handled_hashes.end()) return found->second;
  // Either function may be given alone, the other then falls back to the pointer version. Keys
  // that compare equal must also hash alike: a compare by content paired with the pointer hash
  // would miss an equal key stored at another address.
  hash_ptr h = (compare != nullptr || hash != nullptr)
                   ? new_assoc_with_params(compare != nullptr ? compare : assoc_hash_ptr_cmp,
                                           hash != nullptr ? hash : assoc_hash_ptr_hash)
                   : new_assoc();
  self->handled_hashes[key] = h;
  // Kept apart from the trigger record so that SymbTable_clear_memos can free the entries even
  // when no remove action was given.
  if (destroy_func != nullptr) self->handled_hash_destroyers[key] = destroy_func;
  if (add_action != nullptr)
    SymbCache_add_trigger(self->cache, add_action, ST_TRIGGER_SYMBOL_ADD, h, false);
  if (remove_action != nullptr) {
    // Taken with malloc because the true flag below makes the cache release it with free.
    auto rec = static_cast<RemoveActionRecord*>(std::malloc(sizeof(RemoveActionRecord)));
    rec->hash = h;
    rec->destroy_func = destroy_func;
    SymbCache_add_trigger(self->cache, remove_action, ST_TRIGGER_SYMBOL_REMOVE, rec, true);
  }
  if (redeclare_action != nullptr)
    SymbCache_add_trigger(self->cache, redeclare_action, ST_TRIGGER_SYMBOL_REDECLARE, h, false);
  return h;
}

void SymbTable_clear_handled_remove_action_hash(SymbTable_ptr, node_ptr, SymbTableTriggerAction,
                                                void* arg) {
  auto rec = static_cast<RemoveActionRecord*>(arg);
  // This runs on symbol removals, often many in a row, so a hash that is already empty is left at
  // once.
  if (st_count(rec->hash) == 0) return;
  if (rec->destroy_func != nullptr)
    clear_assoc_and_free_entries(rec->hash, rec->destroy_func);
  else
    clear_assoc(rec->hash);
}

namespace {

void clear_handled_node_map(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  auto* map = static_cast<PtrMap<node_ptr>*>(arg);
  if (!map->empty()) map->clear();
}

} // namespace

PtrMap<node_ptr>* SymbTable_get_handled_node_map(SymbTable_ptr self, const char* key) {
  // The lookup creates a null slot for a new key, and the reference lets the map be stored into it
  // directly.
  std::unique_ptr<PtrMap<node_ptr>>& map = self->handled_node_maps[key];
  if (map == nullptr) {
    map = std::make_unique<PtrMap<node_ptr>>();
    // Registered only when the map is made, so repeated calls do not pile up triggers. The false
    // flag leaves ownership with the table: the cache must not free a map held by a unique_ptr.
    SymbCache_add_trigger(self->cache, clear_handled_node_map, ST_TRIGGER_SYMBOL_REMOVE, map.get(),
                          false);
  }
  return map.get();
}

// Empties the memos but keeps the containers and their triggers, so pointers handed out earlier by
// the two getters stay usable and simply find nothing.
void SymbTable_clear_memos(SymbTable_ptr self) {
  for (auto& [key, hash] : self->handled_hashes) {
    // Only hashes registered with a destroy function have an entry here; the others hold nothing
    // that this table has been told to free.
    const auto destroyer = self->handled_hash_destroyers.find(key);
    if (destroyer != self->handled_hash_destroyers.end())
      clear_assoc_and_free_entries(hash, destroyer->second);
    else
      clear_assoc(hash);
  }
  for (auto& entry : self->handled_node_maps)
    entry.second->clear();
  self->category_memo.clear();
  // The resolver's memo names shared nodes too, transient ones among them.
  if (self->resolver != nullptr) ResolveSymbol_forget(self->resolver);
}

// ---- Comparison and copies ----------------------------------------------------------

bool SymbTable_is_included(SymbTable_ptr self, SymbTable_ptr other) {
  SymbTableIter iter;
  // Inclusion goes one way: other may hold further symbols. Only names, categories and types are
  // compared, not bodies, contexts or layers. An empty self is included in any table.
  SYMB_TABLE_FOREACH(self, iter, STT_ALL) {
    node_ptr sym = SymbTable_iter_get_symbol(self, &iter);
    if (!SymbTable_is_symbol_declared(other, sym)) return false;
    if (SymbTable_get_symbol_category(self, sym) != SymbTable_get_symbol_category(other, sym))
      return false;
    SymbType_ptr a = SymbTable_get_symbol_type(self, sym);
    SymbType_ptr b = SymbTable_get_symbol_type(other, sym);
    // Symbols without a type match only if both sides lack one; a type on just one side means the
    // tables differ. SymbType_equals is reached with two real types.
    if (a == nullptr || b == nullptr) {
      if (a != b) return false;
    } else if (!SymbType_equals(a, b)) {
      return false;
    }
  }
  return true;
}

// Rebuilds the table layer by layer in the same environment. Name nodes are shared with self,
// while types are copied. The caller owns the result.
SymbTable_ptr SymbTable_copy(SymbTable_ptr self, Set_t blacklist) {
  TesselEnv_ptr env = self->environment;
  ErrorMgr_ptr em = TesselEnv_errors(env);
  SymbTable_ptr res = new SymbTable(env);
  symb_table_init_common(res);
  // Counters are carried over so that the copy continues from where self stands instead of
  // starting again.
  res->layer_counter = self->layer_counter;
  res->default_class = self->default_class;
  res->det_counter = self->det_counter;
  // The type checker is copied for the new table and set before any layer is created or symbol
  // declared.
  res->type_checker = TypeChecker_copy(self->type_checker, res);

  for (ListIter_ptr it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr src = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(self->layers, it));
    const char* name = SymbLayer_get_name(src);
    SymbLayer_ptr dst = SymbTable_create_layer(res, name, SymbLayer_get_insert_policy(src));
    if (name != nullptr) {
      const char* cls = SymbTable_get_class_of_layer(self, name);
      if (cls != nullptr) SymbTable_layer_add_to_class(res, name, cls);
    }

    SymbLayerIter li;
    SYMB_LAYER_FOREACH(src, li, STT_ALL) {
      node_ptr sym = SymbLayer_iter_get_symbol(src, &li);
      // Checked before the kind is looked at, so a variable left out does not bring in the values
      // of its enum type either.
      if (Set_IsMember(blacklist, sym)) continue;
      if (SymbTable_is_symbol_var(self, sym)) {
        SymbType_ptr type = SymbTable_get_var_type(self, sym);
        if (SymbType_is_enum(type)) {
          for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
            node_ptr v = car(l);
            // Brings each value to the name under which it is declared: a dotted value goes
            // through the resolver of the source table with no context, any other is looked up as
            // an atom.
            node_ptr value =
                node_get_type(v) == DOT
                    ? ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(self, v, Nil))
                    : NodeMgr_find_atom(self->nodemgr, v);
            // The same value can turn up again, in another enum or as a constant symbol of this
            // layer, so it is declared only if the layer can take it. With two variables over
            // {red, green}, the second one meets both values again.
            if (SymbLayer_can_declare_constant(dst, value)) {
              SymbLayer_declare_constant(dst, value);
              if (SymbTable_is_var_non_continuous(self, value))
                SymbTable_mark_var_as_non_continuous(res, value);
            }
          }
        }
        // Each table gets a type object of its own.
        SymbType_ptr copy = SymbType_copy(type);
        if (SymbTable_is_symbol_state_var(self, sym))
          SymbLayer_declare_state_var(dst, sym, copy);
        else if (SymbTable_is_symbol_frozen_var(self, sym))
          SymbLayer_declare_frozen_var(dst, sym, copy);
        else
          SymbLayer_declare_input_var(dst, sym, copy);
        // The mark is kept by the table and is not part of the declaration, so it has to be
        // carried over separately, once the symbol exists in the copy.
        if (SymbTable_is_var_non_continuous(self, sym))
          SymbTable_mark_var_as_non_continuous(res, sym);
      } else if (SymbTable_is_symbol_constant(self, sym)) {
        // Values of enum variables walked earlier may have declared this constant already.
        if (SymbLayer_can_declare_constant(dst, sym)) SymbLayer_declare_constant(dst, sym);
      } else if (SymbTable_is_symbol_variable_array(self, sym)) {
        SymbLayer_declare_variable_array(
            dst, sym, SymbType_copy(SymbTable_get_variable_array_type(self, sym)));
        if (SymbTable_is_var_non_continuous(self, sym))
          SymbTable_mark_var_as_non_continuous(res, sym);
      } else if (SymbTable_is_symbol_array_define(self, sym)) {
        // The flattened body is read before the flattening information about the symbol is
        // dropped. It is declared with a Nil context, as its names are already resolved.
        node_ptr body = SymbTable_get_array_define_flatten_body(self, sym);
        Flatten_remove_symbol_info(env, sym);
        SymbLayer_declare_array_define(dst, sym, Nil, body);
      } else if (SymbTable_is_symbol_define(self, sym)) {
        // Flattening information belongs to the environment, which both tables share, so it is
        // dropped before the name is declared a second time. Unlike array defines, the body is
        // passed on unflattened and needs its original context.
        Flatten_remove_symbol_info(env, sym);
        SymbLayer_declare_define(dst, sym, SymbTable_get_define_context(self, sym),
                                 SymbTable_get_define_body(self, sym));
      } else if (SymbTable_is_symbol_parameter(self, sym)) {
        SymbLayer_declare_parameter(dst, sym, SymbTable_get_actual_parameter_context(self, sym),
                                    SymbTable_get_actual_parameter(self, sym));
      } else if (SymbTable_is_symbol_function(self, sym)) {
        SymbLayer_declare_function(dst, sym, SymbTable_get_function_context(self, sym),
                                   SymbType_copy(SymbTable_get_function_type(self, sym)));
      } else {
        char* s = sprint_node(self->printer, sym);
        std::string text = s;
        // Released before the error is reported, so the buffer is not lost if that call does not
        // return.
        std::free(s);
        ErrorMgr_rpterr(em, "SymbTable_copy: Symbol %s not handled.\n", text.c_str());
      }
    }
  }
  return res;
}
