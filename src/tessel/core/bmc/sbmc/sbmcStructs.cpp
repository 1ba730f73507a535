// The SBMC records and containers.
#include "tessel/core/bmc/sbmc/sbmcStructs.h"

#include "tessel/core/bmc/sbmc/sbmcUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Shared by the hash and the stack. It must not be 0: slot_of takes a remainder by the capacity,
// and doubling 0 would never make room.
constexpr int kInitialCapacity = 127;

lsList fresh_list() {
  return lsCreate();
}

void print_list_line(const sbmc_state_vars* vars, FILE* out, const char* title, lsList list) {
  std::fputs(title, out);
  sbmc_print_node_list(vars->env, out, list);
  std::fputs("\n", out);
}

void print_name_line(const sbmc_state_vars* vars, FILE* out, const char* title, node_ptr name) {
  sbmc_print_node(vars->env, out, title, name, "\n");
}

// Hashes the address of the node, so keys match by identity, not by structure. A key at address
// 1000 goes to slot 111 of 127 and to slot 238 of 254, which is why a table that grows has to
// place its entries again.
std::size_t slot_of(node_ptr key, int capacity) {
  return static_cast<std::size_t>(reinterpret_cast<std::uint64_t>(key) %
                                  static_cast<std::uint64_t>(capacity));
}

// The slot holding the key, or the free slot where it would go.
std::size_t probe(const Bmc_Hash_Entry* entries, int capacity, node_ptr key) {
  std::size_t i = slot_of(key, capacity);
  // Ends only because insertion leaves at least one slot free; in a full table the search for an
  // absent key would go round forever. After slot 126 of 127 it goes on at slot 0.
  while (entries[i].key != nullptr && entries[i].key != key)
    i = (i + 1) % static_cast<std::size_t>(capacity);
  return i;
}

// No constructor runs, so T must be a type for which all-zero bytes are a valid value. The hash
// relies on the zeros: a null key marks a free slot.
template <typename T> T* zeroed(TesselEnv_ptr env, int n, const char* message) {
  T* p = static_cast<T*>(std::calloc(static_cast<std::size_t>(n), sizeof(T)));
  if (p == nullptr) ErrorMgr_internal_error(TesselEnv_errors(env), "%s", message);
  return p;
}

} // namespace

sbmc_state_vars* sbmc_state_vars_create(TesselEnv_ptr env) {
  sbmc_increment_unique_id(env);
  return sbmc_state_vars_alloc(env);
}

sbmc_state_vars* sbmc_state_vars_alloc(TesselEnv_ptr env) {
  auto* vars = new sbmc_state_vars;
  vars->env = env;
  // The list fields get a list each, because the destroy function frees every field separately;
  // two fields must never hold the same list.
  vars->trans_state_vars = fresh_list();
  vars->l_var = Nil;
  vars->LoopExists_var = Nil;
  vars->LastState_var = Nil;
  vars->translation_vars_pd0 = fresh_list();
  vars->translation_vars_pdx = fresh_list();
  vars->translation_vars_aux = fresh_list();
  vars->formula_state_vars = fresh_list();
  vars->formula_input_vars = fresh_list();
  vars->simple_path_system_vars = fresh_list();
  return vars;
}

// Frees whatever lists the fields hold now. A list handed over by a setter therefore belongs to
// the record, while the one it displaced is left to the caller.
void sbmc_state_vars_destroy(sbmc_state_vars* vars) {
  for (lsList l : {vars->trans_state_vars, vars->translation_vars_pd0, vars->translation_vars_pdx,
                   vars->translation_vars_aux, vars->formula_state_vars, vars->formula_input_vars,
                   vars->simple_path_system_vars})
    lsDestroy(l, nullptr);
  delete vars;
}

// Defines the getter and setter of one field, with names pasted from the record and the field. The
// getter returns the stored pointer, not a copy, so a change made to a list or array through it is
// seen by all users of the record.
#define SBMC_FIELD(record, type, field)                                                            \
  type record##_get_##field(const record* r) {                                                     \
    return r->field;                                                                               \
  }                                                                                                \
  void record##_set_##field(record* r, type value) {                                               \
    r->field = value;                                                                              \
  }

SBMC_FIELD(sbmc_state_vars, lsList, trans_state_vars)
SBMC_FIELD(sbmc_state_vars, node_ptr, l_var)
SBMC_FIELD(sbmc_state_vars, node_ptr, LoopExists_var)
SBMC_FIELD(sbmc_state_vars, node_ptr, LastState_var)
SBMC_FIELD(sbmc_state_vars, lsList, translation_vars_pd0)
SBMC_FIELD(sbmc_state_vars, lsList, translation_vars_pdx)
SBMC_FIELD(sbmc_state_vars, lsList, translation_vars_aux)
SBMC_FIELD(sbmc_state_vars, lsList, formula_state_vars)
SBMC_FIELD(sbmc_state_vars, lsList, formula_input_vars)
SBMC_FIELD(sbmc_state_vars, lsList, simple_path_system_vars)

void sbmc_state_vars_print(const sbmc_state_vars* vars, FILE* out) {
  std::fprintf(
      out, "The %d state variables in transition relation are: ", lsLength(vars->trans_state_vars));
  sbmc_print_node_list(vars->env, out, vars->trans_state_vars);
  std::fputs("\n", out);
  print_name_line(vars, out, "The l variable is: ", vars->l_var);
  print_name_line(vars, out, "The LoopExists variable is: ", vars->LoopExists_var);
  print_name_line(vars, out, "The LastState variable is: ", vars->LastState_var);
  print_list_line(vars, out,
                  "Translation state variables at depth 0 are: ", vars->translation_vars_pd0);
  print_list_line(vars, out,
                  "Translation state variables at depth d>0 are: ", vars->translation_vars_pdx);
  print_list_line(vars, out, "Translation state variables for aux translation are: ",
                  vars->translation_vars_aux);
  print_list_line(vars, out, "State variables in formula are: ", vars->formula_state_vars);
  print_list_line(vars, out, "Input variables in formula are: ", vars->formula_input_vars);
  std::fprintf(out, "The %d system variables in the simple path constraint are: ",
               lsLength(vars->simple_path_system_vars));
  sbmc_print_node_list(vars->env, out, vars->simple_path_system_vars);
  std::fputs("\n", out);
}

sbmc_node_info* sbmc_alloc_node_info() {
  auto* info = new sbmc_node_info;
  info->past_depth = 0;
  info->trans_vars = nullptr;
  info->trans_bes = array_alloc(array_t*, 1);
  // Entry 0 is the one for state index L. Null means that no vector has been stored there yet, and
  // the free function skips it.
  array_insert(array_t*, info->trans_bes, 0, static_cast<array_t*>(nullptr));
  info->aux_F_node = Nil;
  info->aux_F_trans = nullptr;
  info->aux_G_node = Nil;
  info->aux_G_trans = nullptr;
  return info;
}

void sbmc_node_info_free(sbmc_node_info* info) {
  if (info->trans_vars != nullptr) array_free(info->trans_vars);
  if (info->trans_bes != nullptr) {
    // The outer array holds only pointers to the per-state arrays, so these must be freed first,
    // while they can still be reached.
    for (int i = 0; i < array_n(info->trans_bes); ++i) {
      array_t* inner = array_fetch(array_t*, info->trans_bes, i);
      if (inner != nullptr) array_free(inner);
    }
    array_free(info->trans_bes);
  }
  if (info->aux_F_trans != nullptr) array_free(info->aux_F_trans);
  if (info->aux_G_trans != nullptr) array_free(info->aux_G_trans);
  delete info;
}

SBMC_FIELD(sbmc_node_info, int, past_depth)
SBMC_FIELD(sbmc_node_info, array_t*, trans_bes)
SBMC_FIELD(sbmc_node_info, node_ptr, aux_F_node)
SBMC_FIELD(sbmc_node_info, array_t*, aux_F_trans)
SBMC_FIELD(sbmc_node_info, node_ptr, aux_G_node)
SBMC_FIELD(sbmc_node_info, array_t*, aux_G_trans)

array_t* sbmc_node_info_get_trans_vars(const sbmc_node_info* info) {
  return info->trans_vars;
}
// Written by hand since its name differs from the field's, which the macro could not produce.
void sbmc_node_info_set_past_trans_vars(sbmc_node_info* info, array_t* vars) {
  info->trans_vars = vars;
}

hash_ptr sbmc_node_info_assoc_create() {
  return new_assoc();
}

// The map frees the record in the end. Put a record under one node only, or it would be freed
// twice.
void sbmc_node_info_assoc_insert(hash_ptr map, node_ptr node, sbmc_node_info* info) {
  insert_assoc(map, node, reinterpret_cast<node_ptr>(info));
}

sbmc_node_info* sbmc_node_info_assoc_find(hash_ptr map, node_ptr node) {
  return reinterpret_cast<sbmc_node_info*>(find_assoc(map, node));
}

void sbmc_node_info_assoc_free(hash_ptr* map) {
  assoc_foreach(
      *map,
      [](void*, void* value, void*) -> st_retval {
        sbmc_node_info_free(static_cast<sbmc_node_info*>(value));
        // Removes the entry along with its record, so the map holds no dangling pointer when it is
        // freed itself.
        return ST_DELETE;
      },
      nullptr);
  free_assoc(*map);
  *map = nullptr;
}

hash_ptr sbmc_set_create() {
  return new_assoc();
}

void sbmc_set_insert(hash_ptr set, node_ptr node) {
  // The value only has to differ from Nil, which is what a lookup gives for an absent node;
  // storing 0 would make a member look absent.
  insert_assoc(set, node, reinterpret_cast<node_ptr>(static_cast<std::intptr_t>(1)));
}

int sbmc_set_is_in(hash_ptr set, node_ptr node) {
  return find_assoc(set, node) != Nil ? 1 : 0;
}

void sbmc_set_destroy(hash_ptr set) {
  if (set != nullptr) free_assoc(set);
}

Bmc_Hash Bmc_Hash_new_htable(TesselEnv_ptr env) {
  auto* table = new Bmc_Hash_struct;
  table->capacity = kInitialCapacity;
  table->count = 0;
  table->entries =
      zeroed<Bmc_Hash_Entry>(env, kInitialCapacity, "Bmc_Hash_new_htable: Out of Memory\n");
  return table;
}

int Bmc_Hash_find(Bmc_Hash table, node_ptr key) {
  const std::size_t i = probe(table->entries, table->capacity, key);
  // The probe stops at the key or at a free slot, so one comparison tells them apart. A stored
  // value of -1 could not be told from absence, and null cannot serve as a key.
  return table->entries[i].key == key ? table->entries[i].value : -1;
}

// Runs at most two rounds: when the table has to grow, the slot found is no longer valid, so the
// second round probes the larger table and stores there.
void Bmc_Hash_insert(Bmc_Hash table, node_ptr key, int value) {
  for (;;) {
    const std::size_t i = probe(table->entries, table->capacity, key);
    if (table->entries[i].key == key) return;
    // Keeps one slot free for the probe to stop at. With capacity 127 the 126th key still fits
    // (125 + 1 < 127), and the 127th doubles the table to 254 first.
    if (table->count + 1 < table->capacity) {
      table->entries[i] = Bmc_Hash_Entry{key, value};
      ++table->count;
      return;
    }
    const int old_capacity = table->capacity;
    Bmc_Hash_Entry* old = table->entries;
    table->capacity = old_capacity * 2;
    table->entries = static_cast<Bmc_Hash_Entry*>(
        std::calloc(static_cast<std::size_t>(table->capacity), sizeof(Bmc_Hash_Entry)));
    if (table->entries == nullptr) throw std::bad_alloc();
    // Each old key is probed afresh, since its slot depends on the capacity. The keys are distinct
    // and the new table has room, so every probe ends at a free slot; the count stays as it was.
    for (int j = old_capacity - 1; j >= 0; --j)
      if (old[j].key != nullptr)
        table->entries[probe(table->entries, table->capacity, old[j].key)] = old[j];
    std::free(old);
  }
}

int Bmc_Hash_size(Bmc_Hash table) {
  return table->count;
}

// The entries come from calloc and the table from new, so each needs its own way of release. The
// key nodes are not touched.
void Bmc_Hash_delete_table(Bmc_Hash table) {
  std::free(table->entries);
  delete table;
}

Bmc_Stack Bmc_Stack_new_stack(TesselEnv_ptr env) {
  auto* stack = new Bmc_Stack_struct;
  stack->capacity = kInitialCapacity;
  stack->size = 0;
  stack->items = zeroed<node_ptr>(env, kInitialCapacity, "Bmc_Stack_new_stack: Out of Memory");
  return stack;
}

void Bmc_Stack_push(Bmc_Stack stack, node_ptr node) {
  // Unlike the hash, the stack may fill up completely: the 128th push is the first to grow it,
  // from 127 to 254 items.
  if (stack->size == stack->capacity) {
    auto* items = static_cast<node_ptr*>(std::realloc(
        stack->items, sizeof(node_ptr) * static_cast<std::size_t>(stack->capacity) * 2));
    // The result is checked before it replaces the old pointer: when realloc fails, the old block
    // is still valid and the stack keeps its items.
    if (items == nullptr) throw std::bad_alloc();
    stack->items = items;
    stack->capacity *= 2;
  }
  stack->items[stack->size++] = node;
}

node_ptr Bmc_Stack_pop(Bmc_Stack stack) {
  // The size drops before the read, as the top item lies at size - 1; on an empty stack the index
  // would be -1. The capacity never shrinks.
  return stack->items[--stack->size];
}

node_ptr Bmc_Stack_top(Bmc_Stack stack) {
  return stack->items[stack->size - 1];
}

int Bmc_Stack_size(Bmc_Stack stack) {
  return stack->size;
}

void Bmc_Stack_delete(Bmc_Stack stack) {
  std::free(stack->items);
  delete stack;
}
