// Arrays of ADDs: the value of an expression as the BDD encoder evaluates it.
// A scalar expression is an array of one ADD whose leaves are its possible
// values; a word of width n is n 0-1 ADDs, index 0 the least significant bit.
// The word operations are circuits over the ADD operations.
//
//   AddArray_ptr a = AddArray_from_word_number(dd, five);   // 4 bits
//   AddArray_ptr s = AddArray_word_plus(dd, a, a);          // caller owns s
//   AddArray_destroy(dd, s);
//   AddArray_destroy(dd, a);
//
// An array holds one reference to each of its ADDs. Every operation returns
// a new array and leaves its operands unchanged. Division by zero and shift
// or rotation amounts out of range become FAILURE leaves of the result.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/utils/WordNumber.h"

#include <vector>

struct AddArray {
  std::vector<add_ptr> elems;
};
typedef AddArray* AddArray_ptr;

// An empty array with room for size elements.
AddArray_ptr AddArray_create(int size);
// Element i is the TRUE or FALSE leaf of bit i of the constant.
AddArray_ptr AddArray_from_word_number(DDMgr_ptr dd, WordNumber_ptr wn);
// An array of one, taking over the caller's reference.
AddArray_ptr AddArray_from_add(add_ptr add);
AddArray_ptr AddArray_duplicate(const AddArray* self);
void AddArray_destroy(DDMgr_ptr dd, AddArray_ptr self);
// Stores the ADD at the index (growing the array), taking over the reference;
// an ADD already there is released.
void AddArray_set_n(DDMgr_ptr dd, AddArray_ptr self, int index, add_ptr add);
int AddArray_get_size(const AddArray* self);
// Element 0 (borrowed); the array must not be empty.
add_ptr AddArray_get_add(const AddArray* self);
add_ptr AddArray_get_n(const AddArray* self, int index);
std::vector<add_ptr>& AddArray_get_array(AddArray_ptr self);
// The sum of the node counts of the ADDs.
long AddArray_get_add_size(const AddArray* self, DDMgr_ptr dd);

typedef add_ptr (*AddArrayUnaryOp)(DDMgr_ptr dd, add_ptr a);
typedef add_ptr (*AddArrayBinaryOp)(DDMgr_ptr dd, add_ptr a, add_ptr b);
AddArray_ptr AddArray_word_apply_unary(DDMgr_ptr dd, const AddArray* a, AddArrayUnaryOp op);
// Element by element over the indices of a.
AddArray_ptr AddArray_word_apply_binary(DDMgr_ptr dd, const AddArray* a, const AddArray* b,
                                        AddArrayBinaryOp op);
// The conjunction (disjunction) of per-bit functions, taken pairwise level
// by level: folding them one after the other walks the whole result so
// far for each bit of a wide word, quadratic in its width. Takes the
// references of the parts and leaves the vector empty.
add_ptr AddArray_balanced(DDMgr_ptr dd, std::vector<add_ptr>& parts, bool conjunction);
add_ptr AddArray_make_conjunction(DDMgr_ptr dd, const AddArray* a);
add_ptr AddArray_make_disjunction(DDMgr_ptr dd, const AddArray* a);

AddArray_ptr AddArray_word_plus(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_minus(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_unary_minus(DDMgr_ptr dd, const AddArray* a);
AddArray_ptr AddArray_word_times(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_unsigned_divide(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_unsigned_mod(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_signed_divide(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_signed_mod(DDMgr_ptr dd, const AddArray* a, const AddArray* b);

// The amount is a word (0-1 ADDs) or an integer (one ADD of NUMBER leaves).
AddArray_ptr AddArray_word_left_shift(DDMgr_ptr dd, const AddArray* a, const AddArray* amount);
AddArray_ptr AddArray_word_unsigned_right_shift(DDMgr_ptr dd, const AddArray* a,
                                                const AddArray* amount);
AddArray_ptr AddArray_word_signed_right_shift(DDMgr_ptr dd, const AddArray* a,
                                              const AddArray* amount);
AddArray_ptr AddArray_word_left_rotate(DDMgr_ptr dd, const AddArray* a, const AddArray* amount);
AddArray_ptr AddArray_word_right_rotate(DDMgr_ptr dd, const AddArray* a, const AddArray* amount);

// One element each.
AddArray_ptr AddArray_word_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_not_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_unsigned_less(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_unsigned_less_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_unsigned_greater(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_unsigned_greater_equal(DDMgr_ptr dd, const AddArray* a,
                                                  const AddArray* b);
AddArray_ptr AddArray_word_signed_less(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_signed_less_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_signed_greater(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
AddArray_ptr AddArray_word_signed_greater_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b);

// count / width: one leaf ADD holding a NUMBER.
AddArray_ptr AddArray_word_signed_extend(DDMgr_ptr dd, const AddArray* a, const AddArray* count);
AddArray_ptr AddArray_word_unsigned_extend(DDMgr_ptr dd, const AddArray* a, const AddArray* count);
AddArray_ptr AddArray_word_signed_resize(DDMgr_ptr dd, const AddArray* a, const AddArray* width);
AddArray_ptr AddArray_word_unsigned_resize(DDMgr_ptr dd, const AddArray* a, const AddArray* width);
// b in the low bits, a in the high bits.
AddArray_ptr AddArray_word_concatenation(DDMgr_ptr dd, const AddArray* a, const AddArray* b);
// range: one leaf ADD holding RANGE(high, low) of NUMBERs.
AddArray_ptr AddArray_word_bit_selection(DDMgr_ptr dd, const AddArray* a, const AddArray* range);
// Element i is ITE(cond[0], t[i], e[i]); an e of one element serves every i.
AddArray_ptr AddArray_word_ite(DDMgr_ptr dd, const AddArray* cond, const AddArray* t,
                               const AddArray* e);
