// The registry and memo of a BDD encoder: the ADD leaf of every encoded
// constant (counted by the commits that registered it), the ADD variable and
// BDD index of every encoded Boolean variable and of the NEXT node of every
// state bit, and the evaluations of expressions into ADD arrays.
//
//   BddEncCache_ptr c = BddEncCache_create(st, dd);
//   BddEncCache_set_evaluation(c, key, AddArray_duplicate(value));
//   AddArray_ptr v = BddEncCache_get_evaluation(c, key);  // a duplicate
//   BddEncCache_clean_evaluation_about(c, removed_symbols);
//   BddEncCache_destroy(c);
//
// While a symbol is being evaluated its entry holds BDD_ENC_EVALUATING, a
// marker distinct from every array. Each cache numbers its logged insertions
// by itself and is named in logs by a serial number within its environment.
#pragma once

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/AddArray.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/utils/assoc.h"

#include <cstddef>
#include <functional>

#define BDD_ENC_EVALUATING (reinterpret_cast<AddArray_ptr>(~static_cast<std::uintptr_t>(0)))

struct BddEncCache;
typedef BddEncCache* BddEncCache_ptr;

BddEncCache_ptr BddEncCache_create(SymbTable_ptr st, DDMgr_ptr dd);
void BddEncCache_destroy(BddEncCache_ptr self);

// A second registration raises the count and ignores the given ADD.
void BddEncCache_new_constant(BddEncCache_ptr self, node_ptr constant, add_ptr leaf);
bool BddEncCache_is_constant_encoded(const BddEncCache* self, node_ptr constant);
// Lowers the count; the last removal frees the leaf.
void BddEncCache_remove_constant(BddEncCache_ptr self, node_ptr constant);
// The leaf with a new reference, or none.
add_ptr BddEncCache_lookup_constant(const BddEncCache* self, node_ptr constant);

// The name (or the argument of a NEXT node) must be a declared variable;
// index is the BDD index the encoder gave it.
void BddEncCache_new_boolean_var(BddEncCache_ptr self, node_ptr name, add_ptr var, int index);
bool BddEncCache_is_boolean_var_encoded(const BddEncCache* self, node_ptr name);
// Room for `count` more variables and NEXT nodes without growing.
void BddEncCache_reserve_vars(BddEncCache_ptr self, std::size_t count);
// The index the name was registered with, -1 when it is not encoded (never
// or no longer).
int BddEncCache_boolean_var_index(const BddEncCache* self, node_ptr name);
// Calls f(name, index) on every encoded Boolean variable and NEXT node, in
// no order anyone may rely on.
void BddEncCache_for_each_boolean_var(const BddEncCache* self,
                                      const std::function<void(node_ptr, int)>& f);
// Starts loading the slot of the name among the variables, and changes nothing.
void BddEncCache_prefetch_var(const BddEncCache* self, node_ptr name);
void BddEncCache_remove_boolean_var(BddEncCache_ptr self, node_ptr name);
add_ptr BddEncCache_lookup_boolean_var(const BddEncCache* self, node_ptr name);

// Stores the array (owned from now on) or the marker under the key; with
// the option enable_sexp2bdd_caching off, the array is destroyed instead.
void BddEncCache_set_evaluation(BddEncCache_ptr self, node_ptr key, AddArray_ptr value);
void BddEncCache_remove_evaluation(BddEncCache_ptr self, node_ptr key);
// A duplicate of the stored array (the caller owns it), the marker, or none.
AddArray_ptr BddEncCache_get_evaluation(BddEncCache_ptr self, node_ptr key);
// Forgets the evaluations that depend on any of the symbols.
void BddEncCache_clean_evaluation_about(BddEncCache_ptr self, NodeList_ptr symbols);
void BddEncCache_clean_evaluation(BddEncCache_ptr self);
// Evaluations of passing expressions (the observations of a monitor):
// between a start and its end, the keys stored anew are noted; the end
// drops the oldest noted ones beyond the most recent `keep`, so that the
// memo keeps what observations share without growing with expressions that
// never come back. Entries stored outside the brackets stay.
void BddEncCache_start_transient(BddEncCache_ptr self);
void BddEncCache_end_transient(BddEncCache_ptr self, std::size_t keep);
// Whether expressions are evaluated within such a span now.
bool BddEncCache_in_transient(const BddEncCache* self);
