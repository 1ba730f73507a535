// The records and small containers shared by the SBMC engines: the
// variables of one incremental run (`sbmc_state_vars`), what the incremental
// tableau knows of one subformula (`sbmc_node_info`) with the map that holds
// them, a node set, an open-addressing hash from nodes to integers
// (`Bmc_Hash`) and a node stack (`Bmc_Stack`).
//
//   sbmc_state_vars* vars = sbmc_state_vars_create(env);   // a new unique id
//   hash_ptr info_map = sbmc_node_info_assoc_create();
//   sbmc_node_info_assoc_insert(info_map, f, sbmc_alloc_node_info());
//   ...
//   sbmc_node_info_assoc_free(&info_map);                  // records too
//   sbmc_state_vars_destroy(vars);
//
// Setters replace a field without freeing the old value; the names and
// circuits held in the records are never owned by them.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/list.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The variables of one incremental SBMC run.
struct sbmc_state_vars {
  TesselEnv_ptr env;
  lsList trans_state_vars;        // take part in the transition relation
  node_ptr l_var;                 // the loop selector l
  node_ptr LoopExists_var;        // the path has a loop
  node_ptr LastState_var;         // marks the last state
  lsList translation_vars_pd0;    // translation variables of past depth 0
  lsList translation_vars_pdx;    // translation variables of past depth > 0
  lsList translation_vars_aux;    // the <<F f>> and <<G f>> variables
  lsList formula_state_vars;      // state variables of the formula
  lsList formula_input_vars;      // input variables of the formula
  lsList simple_path_system_vars; // compared by the simple-path constraints
};

// Increments the unique id; the seven lists empty, the three names null.
sbmc_state_vars* sbmc_state_vars_create(TesselEnv_ptr env);
// The same without touching the unique id.
sbmc_state_vars* sbmc_state_vars_alloc(TesselEnv_ptr env);
// Destroys the lists (not the names they hold) and the record.
void sbmc_state_vars_destroy(sbmc_state_vars* vars);

lsList sbmc_state_vars_get_trans_state_vars(const sbmc_state_vars* vars);
node_ptr sbmc_state_vars_get_l_var(const sbmc_state_vars* vars);
node_ptr sbmc_state_vars_get_LoopExists_var(const sbmc_state_vars* vars);
node_ptr sbmc_state_vars_get_LastState_var(const sbmc_state_vars* vars);
lsList sbmc_state_vars_get_translation_vars_pd0(const sbmc_state_vars* vars);
lsList sbmc_state_vars_get_translation_vars_pdx(const sbmc_state_vars* vars);
lsList sbmc_state_vars_get_translation_vars_aux(const sbmc_state_vars* vars);
lsList sbmc_state_vars_get_formula_state_vars(const sbmc_state_vars* vars);
lsList sbmc_state_vars_get_formula_input_vars(const sbmc_state_vars* vars);
lsList sbmc_state_vars_get_simple_path_system_vars(const sbmc_state_vars* vars);

void sbmc_state_vars_set_trans_state_vars(sbmc_state_vars* vars, lsList list);
void sbmc_state_vars_set_l_var(sbmc_state_vars* vars, node_ptr name);
void sbmc_state_vars_set_LoopExists_var(sbmc_state_vars* vars, node_ptr name);
void sbmc_state_vars_set_LastState_var(sbmc_state_vars* vars, node_ptr name);
void sbmc_state_vars_set_translation_vars_pd0(sbmc_state_vars* vars, lsList list);
void sbmc_state_vars_set_translation_vars_pdx(sbmc_state_vars* vars, lsList list);
void sbmc_state_vars_set_translation_vars_aux(sbmc_state_vars* vars, lsList list);
void sbmc_state_vars_set_formula_state_vars(sbmc_state_vars* vars, lsList list);
void sbmc_state_vars_set_formula_input_vars(sbmc_state_vars* vars, lsList list);
void sbmc_state_vars_set_simple_path_system_vars(sbmc_state_vars* vars, lsList list);

// Writes the record, one item a line, lists separated by ",".
void sbmc_state_vars_print(const sbmc_state_vars* vars, FILE* out);

// What the incremental tableau knows of one subformula.
struct sbmc_node_info {
  int past_depth;      // 0 when past unrolling is off
  array_t* trans_vars; // node_ptr per past-depth copy 0..d; null until allocated
  // Indexed by state index (L, E, then times): array_t of be_ptr indexed by
  // past-depth copy, or null.
  array_t* trans_bes;
  node_ptr aux_F_node;  // <<F f>>, or null
  array_t* aux_F_trans; // owned, or null
  node_ptr aux_G_node;  // <<G f>>, or null
  array_t* aux_G_trans; // owned, or null
};

// Past depth 0, no translation variables, trans_bes of one null element.
sbmc_node_info* sbmc_alloc_node_info();
// Frees the arrays (not the names and circuits they hold) and the record.
void sbmc_node_info_free(sbmc_node_info* info);

int sbmc_node_info_get_past_depth(const sbmc_node_info* info);
array_t* sbmc_node_info_get_trans_vars(const sbmc_node_info* info);
array_t* sbmc_node_info_get_trans_bes(const sbmc_node_info* info);
node_ptr sbmc_node_info_get_aux_F_node(const sbmc_node_info* info);
array_t* sbmc_node_info_get_aux_F_trans(const sbmc_node_info* info);
node_ptr sbmc_node_info_get_aux_G_node(const sbmc_node_info* info);
array_t* sbmc_node_info_get_aux_G_trans(const sbmc_node_info* info);
void sbmc_node_info_set_past_depth(sbmc_node_info* info, int depth);
void sbmc_node_info_set_past_trans_vars(sbmc_node_info* info, array_t* vars);
void sbmc_node_info_set_trans_bes(sbmc_node_info* info, array_t* bes);
void sbmc_node_info_set_aux_F_node(sbmc_node_info* info, node_ptr name);
void sbmc_node_info_set_aux_F_trans(sbmc_node_info* info, array_t* trans);
void sbmc_node_info_set_aux_G_node(sbmc_node_info* info, node_ptr name);
void sbmc_node_info_set_aux_G_trans(sbmc_node_info* info, array_t* trans);

// Subformula -> sbmc_node_info.
hash_ptr sbmc_node_info_assoc_create();
void sbmc_node_info_assoc_insert(hash_ptr map, node_ptr node, sbmc_node_info* info);
// Null when absent.
sbmc_node_info* sbmc_node_info_assoc_find(hash_ptr map, node_ptr node);
// Frees every record and the map, and nulls the caller's map.
void sbmc_node_info_assoc_free(hash_ptr* map);

// A set of nodes.
hash_ptr sbmc_set_create();
void sbmc_set_insert(hash_ptr set, node_ptr node);
int sbmc_set_is_in(hash_ptr set, node_ptr node);
// Nothing for null.
void sbmc_set_destroy(hash_ptr set);

// Open addressing by linear probing, doubling when full.
struct Bmc_Hash_Entry {
  node_ptr key; // null when free
  int value;
};
struct Bmc_Hash_struct {
  int capacity; // 127 at creation
  int count;
  Bmc_Hash_Entry* entries;
};
typedef Bmc_Hash_struct* Bmc_Hash;

Bmc_Hash Bmc_Hash_new_htable(TesselEnv_ptr env);
// The value, or -1 when absent.
int Bmc_Hash_find(Bmc_Hash table, node_ptr key);
// A key already present keeps its value.
void Bmc_Hash_insert(Bmc_Hash table, node_ptr key, int value);
int Bmc_Hash_size(Bmc_Hash table);
void Bmc_Hash_delete_table(Bmc_Hash table);

struct Bmc_Stack_struct {
  int capacity; // 127 at creation
  int size;
  node_ptr* items;
};
typedef Bmc_Stack_struct* Bmc_Stack;

Bmc_Stack Bmc_Stack_new_stack(TesselEnv_ptr env);
void Bmc_Stack_push(Bmc_Stack stack, node_ptr node);
// Pop and top need a non-empty stack.
node_ptr Bmc_Stack_pop(Bmc_Stack stack);
node_ptr Bmc_Stack_top(Bmc_Stack stack);
int Bmc_Stack_size(Bmc_Stack stack);
void Bmc_Stack_delete(Bmc_Stack stack);
