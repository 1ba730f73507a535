// A conjunctively partitioned BDD: an array of referenced BDDs whose
// conjunction is the function, with the smallest level and index of their
// top variables; and a stack of such arrays, all allocated up front, for
// the cofactors of each level of a traversal.
//
//   BddArray_ptr a = BddArray_create_from_expr(bdd_enc, conjunction);
//   if (!BddArray_any_zero(a)) {
//     BddArray_ptr t = BddArrayStack_top(stack);   // after BddArrayStack_push
//     BddArray_then_at_level(a, t, BddArray_level(a));
//   }
//   BddArray_destroy(a);
//
// The empty array stands for true. BddArray_get_value answers 1 (the
// elements force the variable true), 2 (false), 3 (nothing) or 0 (both).
#pragma once

#include <cstdio>
#include <vector>

class DDMgr;
typedef DDMgr* DDMgr_ptr;
struct DdNode;
typedef DdNode* bdd_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
struct node;
typedef node* node_ptr;

struct BddArray {
  DDMgr_ptr dd;               // the manager (not owned)
  std::vector<bdd_ptr> slots; // each used slot holds one reference
  int size = 0;               // slots 0 .. size - 1 are in use
  int level = 0;              // the smallest top level inserted since the last reset
  int index = 0;              // the smallest top index inserted since the last reset
};
typedef BddArray* BddArray_ptr;

BddArray_ptr BddArray_create(DDMgr_ptr dd, int capacity);
void BddArray_destroy(BddArray_ptr self);
void BddArray_clear(BddArray_ptr self);
// Stores a new reference of the BDD in the next slot.
void BddArray_insert(BddArray_ptr self, bdd_ptr bdd);
int BddArray_level(const BddArray* self);
int BddArray_index(const BddArray* self);
int BddArray_get_size(const BddArray* self);
DDMgr_ptr BddArray_get_dd(const BddArray* self);
// Fill the empty target with the cofactors of the source at the level.
void BddArray_then_at_level(BddArray_ptr source, BddArray_ptr target, int level);
void BddArray_else_at_level(BddArray_ptr source, BddArray_ptr target, int level);
bool BddArray_any_zero(BddArray_ptr self);
bool BddArray_all_one(BddArray_ptr self);
int BddArray_get_value(BddArray_ptr self, bdd_ptr var);
// The BDD of a slot, without a new reference.
bdd_ptr BddArray_get_element_at_index(BddArray_ptr self, int index);
int BddArray_gen_iter(BddArray_ptr self);
bool BddArray_iter_is_end(BddArray_ptr self, int iter);
int BddArray_iter_next(int iter);
bdd_ptr BddArray_iter_get_element(BddArray_ptr self, int iter);
bool BddArray_iter_is_last(BddArray_ptr self, int iter);
bool BddArray_iter_is_first(BddArray_ptr self, int iter);
// New BDDs: the conjunction of the elements; of their supports.
bdd_ptr BddArray_get_monolithicbdd(BddArray_ptr self);
bdd_ptr BddArray_get_supportbdd(BddArray_ptr self);
// A new array: elements larger than the threshold alone, smaller neighbours
// merged until the merged BDD passes it.
BddArray_ptr BddArray_apply_threshold(BddArray_ptr self, int threshold);
// A new array of the BDDs of the conjuncts of the expression.
BddArray_ptr BddArray_create_from_expr(BddEnc_ptr enc, node_ptr expr);
// Deeper top variables first.
void BddArray_sort_by_level(BddArray_ptr self);
void BddArray_print_sizes(BddArray_ptr self, void* enc, FILE* file);
void BddArray_print_wffs(BddArray_ptr self, BddEnc_ptr enc, FILE* file);
void BddArray_print_wff_at_index(BddArray_ptr self, BddEnc_ptr enc, int index, FILE* file);

struct BddArrayStack {
  std::vector<BddArray_ptr> arrays; // all created with the stack
  int top = 0;                      // position 0 is never handed out
};
typedef BddArrayStack* BddArrayStack_ptr;

BddArrayStack_ptr BddArrayStack_create(DDMgr_ptr dd, int count, int capacity);
void BddArrayStack_destroy(BddArrayStack_ptr self);
void BddArrayStack_push(BddArrayStack_ptr self);
BddArray_ptr BddArrayStack_top(BddArrayStack_ptr self);
BddArray_ptr BddArrayStack_pop(BddArrayStack_ptr self);
