// Operators on constant values and on word expressions.
//
// Leaf operators (node_and ... node_setin) combine two constant nodes (TRUE,
// FALSE, NUMBER, sets as CONS lists) into a constant node; they are the leaf
// operations of ADDs whose leaves are expressions, so they take the
// environment as an untyped pointer:
//
//   node_ptr s = node_plus(ExprMgr_number(em, 2), ExprMgr_number(em, 3), env); // NUMBER 5
//   add_ptr sum = add_apply(dd, node_plus, a, b);
//
// A FAILURE operand is passed through unchanged (the left one first), so a
// deferred error is reported only when a result that needs a value reaches
// it. Division and remainder by the NUMBER 0 give the FAILURE "Division by
// zero" instead of stopping. Operands of a kind an operator does not accept
// end the command with "not suitable constants for operator '<op>' : ...".
// Integer results are exact: past 32 bits they are NUMBER_BIG constants.
//
// Word operators (node_word_*) build word expressions: UNSIGNED_WORD nodes
// whose left child is the list of the bits' Boolean expressions, most
// significant first, and whose right child is the NUMBER of the width. They
// build bits through the expression manager, which folds constants. Two
// operands of one operator have equal widths; operands that are not word
// expressions (or word constants where accepted) are an internal error.
#pragma once

#include <vector>

#include "tessel/core/node/node.h"
#include "tessel/core/utils/array.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct WordNumber;
typedef WordNumber* WordNumber_ptr;

// ---- Leaf operators: (left, right, environment) -> constant -------------------

node_ptr node_and(node_ptr n1, node_ptr n2, void* env);
node_ptr node_or(node_ptr n1, node_ptr n2, void* env);
node_ptr node_not(node_ptr n, node_ptr unused, void* env);
node_ptr node_iff(node_ptr n1, node_ptr n2, void* env);
node_ptr node_xor(node_ptr n1, node_ptr n2, void* env);
node_ptr node_implies(node_ptr n1, node_ptr n2, void* env);
// TRUE when the two are the same node.
node_ptr node_equal(node_ptr n1, node_ptr n2, void* env);
node_ptr node_not_equal(node_ptr n1, node_ptr n2, void* env);
node_ptr node_lt(node_ptr n1, node_ptr n2, void* env);
node_ptr node_gt(node_ptr n1, node_ptr n2, void* env);
node_ptr node_le(node_ptr n1, node_ptr n2, void* env);
node_ptr node_ge(node_ptr n1, node_ptr n2, void* env);
node_ptr node_unary_minus(node_ptr n, node_ptr unused, void* env);
node_ptr node_plus(node_ptr n1, node_ptr n2, void* env);
node_ptr node_minus(node_ptr n1, node_ptr n2, void* env);
node_ptr node_times(node_ptr n1, node_ptr n2, void* env);
// Truncated toward zero with the option use_ansi_c_div_op (the default),
// else floored so that the remainder is not negative for a positive divisor.
node_ptr node_divide(node_ptr n1, node_ptr n2, void* env);
node_ptr node_mod(node_ptr n1, node_ptr n2, void* env);
// The RANGE of two numbers.
node_ptr node_bit_range(node_ptr n1, node_ptr n2, void* env);
// The union of two values or sets (lists ordered by node creation serial).
node_ptr node_union(node_ptr n1, node_ptr n2, void* env);
// The union of many values or sets at once: what folding node_union over
// them from the left gives (the first failure among them wins), in time
// near linear in the number of elements instead of quadratic.
node_ptr node_union_all(const std::vector<node_ptr>& values, void* env);
// TRUE when every element of the left is an element of the right.
node_ptr node_setin(node_ptr n1, node_ptr n2, void* env);

// ---- Word operators -----------------------------------------------------------------

node_ptr node_word_create(node_ptr bit, int count, TesselEnv_ptr env);
node_ptr node_word_create_from_list(node_ptr bits, int width, TesselEnv_ptr env);
node_ptr node_word_create_from_wordnumber(WordNumber_ptr value, TesselEnv_ptr env);
node_ptr node_word_create_from_integer(unsigned long long value, int width, TesselEnv_ptr env);
// From an array of bit expressions, index 0 least significant.
node_ptr node_word_create_from_array(array_t* bits, TesselEnv_ptr env);
int node_word_get_width(node_ptr word);
// A new array of the word's bits, index 0 least significant.
array_t* node_word_to_array(node_ptr word);

node_ptr node_word_apply_unary(node_ptr word, int op, TesselEnv_ptr env);
node_ptr node_word_apply_attime(node_ptr word, int time, TesselEnv_ptr env);
node_ptr node_word_apply_binary(node_ptr a, node_ptr b, int op, TesselEnv_ptr env);
node_ptr node_word_make_conjuction(node_ptr word, TesselEnv_ptr env);
node_ptr node_word_make_disjunction(node_ptr word, TesselEnv_ptr env);
node_ptr node_word_cast_bool(node_ptr word, TesselEnv_ptr env);

node_ptr node_word_not(node_ptr a, TesselEnv_ptr env);
node_ptr node_word_and(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_or(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_xor(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_xnor(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_implies(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_iff(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_equal(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_notequal(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_concat(node_ptr a, node_ptr b, TesselEnv_ptr env);
// Bits high down to low (a COLON of two NUMBERs); of a word constant, the
// NUMBER_UNSIGNED_WORD of the selected bits.
node_ptr node_word_selection(node_ptr word, node_ptr range, TesselEnv_ptr env);
node_ptr node_word_extend(node_ptr word, node_ptr times, bool is_signed, TesselEnv_ptr env);

// The ripple-carry sum with a carry-in; the carry-out through the pointer.
node_ptr node_word_adder(node_ptr a, node_ptr b, node_ptr carry_in, node_ptr* carry_out,
                         TesselEnv_ptr env);
node_ptr node_word_plus(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_minus(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_uminus(node_ptr a, TesselEnv_ptr env);
node_ptr node_word_times(node_ptr a, node_ptr b, TesselEnv_ptr env);
// Quotient, remainder through the pointer; a zero divisor makes every bit
// the "Division by zero" FAILURE.
node_ptr node_word_unsigned_divide_reminder(node_ptr a, node_ptr b, node_ptr* reminder,
                                            TesselEnv_ptr env);
node_ptr node_word_unsigned_divide(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_unsigned_mod(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_signed_divide_reminder(node_ptr a, node_ptr b, node_ptr* reminder,
                                          TesselEnv_ptr env);
node_ptr node_word_signed_divide(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_signed_mod(node_ptr a, node_ptr b, TesselEnv_ptr env);

node_ptr node_word_unsigned_less(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_unsigned_less_equal(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_unsigned_greater(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_unsigned_greater_equal(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_signed_less(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_signed_less_equal(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_signed_greater(node_ptr a, node_ptr b, TesselEnv_ptr env);
node_ptr node_word_signed_greater_equal(node_ptr a, node_ptr b, TesselEnv_ptr env);
