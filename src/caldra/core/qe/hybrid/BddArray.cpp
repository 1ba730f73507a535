// BDD arrays and their stack: cofactors of every element at one level at
// once (the others shared by reference), early false and true answers, the
// value the elements force on a variable, and the regrouping by size.
#include "caldra/core/qe/hybrid/BddArray.h"

#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <vector>

namespace {

// The true constant's level and index are the starting values for the minimum that BddArray_insert
// takes. Leaves don't lower them, so an array of constants keeps these values.
void reset_bounds(BddArray_ptr a) {
  bdd_ptr one = bdd_true(a->dd);
  a->level = bdd_readperm(a->dd, one);
  a->index = bdd_index(a->dd, one);
  bdd_free(a->dd, one);
}

// The cofactor of the element at its top variable, the handle's complement
// applied (a new reference).
bdd_ptr cofactor(DDMgr_ptr dd, bdd_ptr f, bool then_side) {
  bdd_ptr child = then_side ? bdd_then(dd, f) : bdd_else(dd, f);
  // The children are borrowed from the node, so both branches produce a reference that the caller
  // must free. The stored children belong to the uncomplemented function, hence the negation for a
  // complemented handle.
  return bdd_iscomplement(dd, f) ? bdd_not(dd, child) : bdd_dup(child);
}

// The array holding only the BDD.
void become(BddArray_ptr a, bdd_ptr f) {
  // Only the count is reset. The insert then frees the handle it overwrites in slot 0, while
  // handles in later slots stay until an insert reaches them or BddArray_clear releases them.
  a->size = 0;
  reset_bounds(a);
  BddArray_insert(a, f);
}

// The target is read as a conjunction: true cofactors are dropped and a false one replaces
// everything. Only an element's top variable is compared with level, so an element that starts
// above level and depends on that variable further down would be passed on unchanged. The level
// therefore has to be no deeper than the top of any element that depends on it, as the array's own
// level is.
void at_level(BddArray_ptr source, BddArray_ptr target, int level, bool then_side) {
  DDMgr_ptr dd = source->dd;
  for (int i = 0; i < source->size; ++i) {
    bdd_ptr e = source->slots[static_cast<size_t>(i)];
    if (bdd_isleaf(e) || bdd_readperm(dd, e) != level) {
      if (!bdd_is_true(dd, e)) BddArray_insert(target, e);
      continue;
    }
    bdd_ptr c = cofactor(dd, e, then_side);
    if (bdd_is_false(dd, c)) {
      // One false conjunct decides the whole conjunction, so the cofactors gathered so far are
      // dropped and the remaining elements are skipped.
      become(target, c);
      bdd_free(dd, c);
      return;
    }
    if (!bdd_is_true(dd, c)) BddArray_insert(target, c);
    bdd_free(dd, c);
  }
  // Every cofactor was true. The result is stored as one explicit true element instead of an empty
  // array.
  if (target->size == 0) {
    bdd_ptr one = bdd_true(dd);
    become(target, one);
    bdd_free(dd, one);
  }
}

// The value the element forces on its top variable: 1 true, 2 false, 3
// nothing.
int forced(DDMgr_ptr dd, bdd_ptr e) {
  // With x on top, x & y has a false else cofactor and gives 1, !x has a false then cofactor and
  // gives 2, and x | y gives 3.
  bdd_ptr t = cofactor(dd, e, true);
  bdd_ptr f = cofactor(dd, e, false);
  const bool t0 = bdd_is_false(dd, t), f0 = bdd_is_false(dd, f);
  bdd_free(dd, t);
  bdd_free(dd, f);
  if (t0 && !f0) return 2;
  if (f0 && !t0) return 1;
  return 3;
}

// The combined forced value over the elements at the level: 0 when two
// force opposite values.
int value_at_level(BddArray_ptr a, int level) {
  int value = 3;
  for (int i = 0; i < a->size; ++i) {
    bdd_ptr e = a->slots[static_cast<size_t>(i)];
    if (bdd_isleaf(e) || bdd_readperm(a->dd, e) != level) continue;
    const int v = forced(a->dd, e);
    if (v == 3) continue;
    // For example x & y forces 1 and !x & z forces 2, so no value of x satisfies both and the
    // conjunction is false.
    if (value != 3 && value != v) return 0;
    value = v;
  }
  return value;
}

} // namespace

BddArray_ptr BddArray_create(DDMgr_ptr dd, int capacity) {
  BddArray_ptr a = new BddArray{dd, {}, 0, 0, 0};
  // At least one slot is allocated, whatever capacity is asked for. Null marks a slot that holds
  // no reference.
  a->slots.assign(static_cast<size_t>(capacity > 0 ? capacity : 1), nullptr);
  reset_bounds(a);
  return a;
}

void BddArray_destroy(BddArray_ptr self) {
  BddArray_clear(self);
  delete self;
}

void BddArray_clear(BddArray_ptr self) {
  // The loop goes by the slots and not by size, because handles can remain beyond size after
  // at_level has collapsed an array. Slots fill from the front without gaps, so the first null
  // ends the search.
  for (bdd_ptr& s : self->slots) {
    if (s == nullptr) break;
    bdd_free(self->dd, s);
    s = nullptr;
  }
  self->size = 0;
  reset_bounds(self);
}

void BddArray_insert(BddArray_ptr self, bdd_ptr bdd) {
  const size_t at = static_cast<size_t>(self->size);
  if (at >= self->slots.size()) self->slots.resize(2 * self->slots.size() + 1, nullptr);
  // A slot at the insertion point can still hold a handle from before the array was collapsed; its
  // reference is released here. The array then takes its own reference to the new BDD, and the
  // caller keeps its own.
  if (self->slots[at] != nullptr) bdd_free(self->dd, self->slots[at]);
  self->slots[at] = bdd_dup(bdd);
  ++self->size;
  if (!bdd_isleaf(bdd)) {
    self->level = std::min(self->level, bdd_readperm(self->dd, bdd));
    self->index = std::min(self->index, bdd_index(self->dd, bdd));
  }
}

int BddArray_level(const BddArray* self) {
  return self->level;
}

int BddArray_index(const BddArray* self) {
  return self->index;
}

int BddArray_get_size(const BddArray* self) {
  return self->size;
}

DDMgr_ptr BddArray_get_dd(const BddArray* self) {
  return self->dd;
}

void BddArray_then_at_level(BddArray_ptr source, BddArray_ptr target, int level) {
  at_level(source, target, level, true);
}

void BddArray_else_at_level(BddArray_ptr source, BddArray_ptr target, int level) {
  at_level(source, target, level, false);
}

bool BddArray_any_zero(BddArray_ptr self) {
  for (int i = 0; i < self->size; ++i)
    if (bdd_is_false(self->dd, self->slots[static_cast<size_t>(i)])) return true;
  // A true answer proves the conjunction false, but a false answer leaves it open. With x above y,
  // the elements x | y, x | !y and !x force only x = false here, although together they are
  // unsatisfiable.
  return value_at_level(self, self->level) == 0;
}

bool BddArray_all_one(BddArray_ptr self) {
  // An empty array also answers true, in line with the empty conjunction.
  for (int i = 0; i < self->size; ++i)
    if (!bdd_is_true(self->dd, self->slots[static_cast<size_t>(i)])) return false;
  return true;
}

int BddArray_get_value(BddArray_ptr self, bdd_ptr var) {
  // Only elements with var as their top variable are consulted. One that contains var further down
  // is ignored, so 3 does not show that var is free.
  return value_at_level(self, bdd_readperm(self->dd, var));
}

bdd_ptr BddArray_get_element_at_index(BddArray_ptr self, int index) {
  if (index < 0 || static_cast<size_t>(index) >= self->slots.size())
    ErrorMgr_internal_error(TesselEnv_errors(self->dd->environment),
                            "array_t: index %d out of bounds", index);
  return self->slots[static_cast<size_t>(index)];
}

int BddArray_gen_iter(BddArray_ptr) {
  return 0;
}

bool BddArray_iter_is_end(BddArray_ptr self, int iter) {
  return iter >= self->size;
}

int BddArray_iter_next(int iter) {
  return iter + 1;
}

bdd_ptr BddArray_iter_get_element(BddArray_ptr self, int iter) {
  return BddArray_get_element_at_index(self, iter);
}

bool BddArray_iter_is_last(BddArray_ptr self, int iter) {
  return iter + 1 == self->size;
}

bool BddArray_iter_is_first(BddArray_ptr self, int iter) {
  return self->size > 0 && iter == 0;
}

// The caller owns the result, which is true for an empty array.
bdd_ptr BddArray_get_monolithicbdd(BddArray_ptr self) {
  bdd_ptr r = bdd_true(self->dd);
  for (int i = 0; i < self->size; ++i) {
    bdd_ptr e = self->slots[static_cast<size_t>(i)];
    if (bdd_is_false(self->dd, e)) {
      bdd_free(self->dd, r);
      return bdd_false(self->dd);
    }
    if (!bdd_is_true(self->dd, e)) bdd_and_accumulate(self->dd, &r, e);
  }
  return r;
}

bdd_ptr BddArray_get_supportbdd(BddArray_ptr self) {
  bdd_ptr r = bdd_true(self->dd);
  for (int i = 0; i < self->size; ++i) {
    bdd_ptr e = self->slots[static_cast<size_t>(i)];
    if (bdd_is_false(self->dd, e)) {
      bdd_free(self->dd, r);
      return bdd_false(self->dd);
    }
    if (bdd_is_true(self->dd, e)) continue;
    // The support is a cube of variables, so conjoining the cubes gives their union: x & y and y |
    // z yield x & y & z. A false element makes the result false instead of a cube.
    bdd_ptr s = bdd_support(self->dd, e);
    bdd_and_accumulate(self->dd, &r, s);
    bdd_free(self->dd, s);
  }
  return r;
}

// The conjunction is preserved but the order may change. With threshold 10 and sizes 4, 30, 5, the
// 30 is copied out first, and the 4 and 5 are conjoined and flushed at the end.
BddArray_ptr BddArray_apply_threshold(BddArray_ptr self, int threshold) {
  DDMgr_ptr dd = self->dd;
  BddArray_ptr out = BddArray_create(dd, self->size);
  if (self->size == 0) return out;
  bdd_ptr acc = bdd_true(dd);
  auto flush = [&] {
    if (!bdd_is_true(dd, acc)) BddArray_insert(out, acc);
    bdd_free(dd, acc);
    acc = bdd_true(dd);
  };
  for (int i = 0; i < self->size; ++i) {
    bdd_ptr e = self->slots[static_cast<size_t>(i)];
    if (bdd_size(dd, e) > threshold)
      BddArray_insert(out, e);
    else
      bdd_and_accumulate(dd, &acc, e);
    // The size is tested after conjoining, so a group may exceed the threshold by its last
    // conjunct. The last element flushes whatever is pending.
    if (i + 1 == self->size || bdd_size(dd, acc) > threshold) flush();
  }
  // The flush at the last element left a fresh true in acc, and this releases it.
  bdd_free(dd, acc);
  return out;
}

BddArray_ptr BddArray_create_from_expr(BddEnc_ptr enc, node_ptr expr) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddArray_ptr a = BddArray_create(dd, 4);
  // The top-level AND tree, left to right, with an explicit stack.
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e != Nil && node_get_type(e) == AND) {
      // The right operand is pushed first so that the left one is popped first: (a & b) & c gives
      // a, b, c.
      todo.push_back(cdr(e));
      todo.push_back(car(e));
      continue;
    }
    bdd_ptr b = BddEnc_expr_to_bdd(enc, e, Nil);
    if (!bdd_is_true(dd, b)) BddArray_insert(a, b);
    bdd_free(dd, b);
  }
  // If every conjunct was true, a single true element stands for them, so the result has at least
  // one element.
  if (a->size == 0) {
    bdd_ptr one = bdd_true(dd);
    BddArray_insert(a, one);
    bdd_free(dd, one);
  }
  return a;
}

// Deepest top variable first, with ties in their existing order. Only the first size slots take
// part, since later ones may be null; the level and index minima do not depend on order.
void BddArray_sort_by_level(BddArray_ptr self) {
  DDMgr_ptr dd = self->dd;
  std::stable_sort(
      self->slots.begin(), self->slots.begin() + self->size,
      [dd](bdd_ptr a, bdd_ptr b) { return bdd_readperm(dd, a) > bdd_readperm(dd, b); });
}

void BddArray_print_sizes(BddArray_ptr self, void*, FILE* file) {
  std::fprintf(file, "[[ (%2d) : ", self->size);
  for (int i = 0; i < self->size; ++i)
    std::fprintf(file, "%3d;", bdd_size(self->dd, self->slots[static_cast<size_t>(i)]));
  std::fprintf(file, "]]\n");
}

void BddArray_print_wff_at_index(BddArray_ptr self, BddEnc_ptr enc, int index, FILE* file) {
  std::fprintf(file, "BDD at index %d : ", index);
  node_ptr e = BddEnc_bdd_to_expr(enc, BddArray_get_element_at_index(self, index));
  print_node(TesselEnv_wff_printer(self->dd->environment), file, e);
  std::fprintf(file, "\n");
}

void BddArray_print_wffs(BddArray_ptr self, BddEnc_ptr enc, FILE* file) {
  for (int i = 0; i < self->size; ++i) {
    std::fprintf(file, "BDD at index %d : \n", i);
    node_ptr e = BddEnc_bdd_to_expr(enc, self->slots[static_cast<size_t>(i)]);
    print_node(TesselEnv_wff_printer(self->dd->environment), file, e);
    std::fprintf(file, "\n");
  }
}

BddArrayStack_ptr BddArrayStack_create(DDMgr_ptr dd, int count, int capacity) {
  BddArrayStack_ptr s = new BddArrayStack;
  for (int i = 0; i < count; ++i)
    s->arrays.push_back(BddArray_create(dd, capacity));
  return s;
}

void BddArrayStack_destroy(BddArrayStack_ptr self) {
  for (BddArray_ptr a : self->arrays)
    BddArray_destroy(a);
  delete self;
}

// Only the position moves. The array reached keeps the elements of its previous use until it is
// cleared, and a position out of range is reported by BddArrayStack_top, not here.
void BddArrayStack_push(BddArrayStack_ptr self) {
  ++self->top;
}

BddArray_ptr BddArrayStack_top(BddArrayStack_ptr self) {
  if (self->top < 0 || static_cast<size_t>(self->top) >= self->arrays.size())
    ErrorMgr_internal_error(TesselEnv_errors(BddArray_get_dd(self->arrays.front())->environment),
                            "array_t: index %d out of bounds", self->top);
  return self->arrays[static_cast<size_t>(self->top)];
}

BddArray_ptr BddArrayStack_pop(BddArrayStack_ptr self) {
  // The range check in BddArrayStack_top runs before the position drops. The array still belongs
  // to the stack, so the caller must not destroy it, and a later push can hand out the same one
  // again.
  BddArray_ptr a = BddArrayStack_top(self);
  --self->top;
  return a;
}
