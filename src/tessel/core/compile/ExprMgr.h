// The expression manager: the one place where expressions are built with
// simplification on the fly. Every constructor takes operands that are
// already expressions, tries a fixed list of rules (constant folding,
// identities, absorption, collapsing of conditionals) and builds the node
// through NodeMgr_find_node only when no rule applies. Operands are never
// reordered, so identical expressions are recognised by node identity.
//
//   ExprMgr_ptr em = ExprMgr_create(env);      // node, error, word managers exist
//   node_ptr e = ExprMgr_and(em, ExprMgr_true(em), p);           // p
//   node_ptr s = ExprMgr_plus(em, ExprMgr_number(em, 2),
//                             ExprMgr_number(em, 3));            // NUMBER 5
//   node_ptr r = ExprMgr_simplify(em, st, expr); // memoised in the table
//   ExprMgr_destroy(em);
//
// Constructors taking an optional symbol table (st) skip the rules that need
// types or symbol kinds when it is null. NUMBER arithmetic is 32-bit
// two's complement, computed without overflow (wrapping to 32 bits).
// Fatal errors (word division by zero, shift amounts out of range, malformed
// timed expressions) go through the error manager and unwind to the
// innermost recovery point.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/object.h"

#include <cstdint>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class WordNumber;
typedef WordNumber* WordNumber_ptr;

class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;
#define EXPR_MGR(x) (static_cast<ExprMgr_ptr>(x))
#define EXPR_MGR_CHECK_INSTANCE(x) ((void)(x))

// Life cycle and access. The node, error and word-number managers must be in
// the environment.
ExprMgr_ptr ExprMgr_create(TesselEnv_ptr env);
void ExprMgr_destroy(ExprMgr_ptr self);
NodeMgr_ptr ExprMgr_get_node_manager(ExprMgr_ptr self);

node_ptr ExprMgr_true(ExprMgr_ptr self);
node_ptr ExprMgr_false(ExprMgr_ptr self);
// Any TRUEEXP (FALSEEXP) node; e must not be null.
bool ExprMgr_is_true(ExprMgr_ptr self, node_ptr e);
bool ExprMgr_is_false(ExprMgr_ptr self, node_ptr e);
// The list CONS(FALSE, CONS(TRUE, null)), and the identity test with it.
node_ptr ExprMgr_boolean_range(ExprMgr_ptr self);
bool ExprMgr_is_boolean_range(ExprMgr_ptr self, node_ptr e);
node_ptr ExprMgr_number(ExprMgr_ptr self, int n);
bool ExprMgr_is_number(ExprMgr_ptr self, node_ptr e, int n);
// The largest word constant of the width for NUMBER_SIGNED_WORD or
// NUMBER_UNSIGNED_WORD; null for any other type.
node_ptr ExprMgr_word_max_value(ExprMgr_ptr self, int width, int type);

// Boolean connectives.
node_ptr ExprMgr_and(ExprMgr_ptr self, node_ptr a, node_ptr b);
// ExprMgr_and(a, b) for a walk that rebuilds the conjunction e from its
// operands' results a and b: when both came back unchanged, e's shared node
// (e itself when this manager shares it) without a lookup of the table.
node_ptr ExprMgr_and_rebuilt(ExprMgr_ptr self, node_ptr e, node_ptr a, node_ptr b);
node_ptr ExprMgr_and_nil(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_and_from_list(ExprMgr_ptr self, node_ptr list, SymbTable_ptr st);
node_ptr ExprMgr_or(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_or_nil(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_not(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_xor(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_xnor(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_iff(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_simplify_iff(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a, node_ptr b);
// Never an IMPLIES node: OR(NOT a, b) through the OR and NOT rules.
node_ptr ExprMgr_implies(ExprMgr_ptr self, node_ptr a, node_ptr b);
// CASE(COLON(c, t), e), collapsed where possible.
node_ptr ExprMgr_ite(ExprMgr_ptr self, node_ptr c, node_ptr t, node_ptr e, SymbTable_ptr st);

// Equality and order.
node_ptr ExprMgr_equal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
node_ptr ExprMgr_notequal(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
node_ptr ExprMgr_lt(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_simplify_lt(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a, node_ptr b);
node_ptr ExprMgr_le(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
node_ptr ExprMgr_gt(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_simplify_gt(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a, node_ptr b);
node_ptr ExprMgr_ge(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);
// ite(ge(a, b), a, b); a null gives b, b null gives a.
node_ptr ExprMgr_max(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);

// Arithmetic.
node_ptr ExprMgr_plus(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_minus(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_times(ExprMgr_ptr self, node_ptr a, node_ptr b);
// NUMBER division by zero warns "There is a division by 0" and builds the
// DIVIDE node; word division by zero is a fatal error.
node_ptr ExprMgr_divide(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_mod(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_unary_minus(ExprMgr_ptr self, node_ptr a);

// Time, sets and ranges.
node_ptr ExprMgr_next(ExprMgr_ptr self, node_ptr a, SymbTable_ptr st);
node_ptr ExprMgr_attime(ExprMgr_ptr self, node_ptr a, int time, SymbTable_ptr st);
int ExprMgr_attime_get_time(ExprMgr_ptr self, node_ptr e);
node_ptr ExprMgr_attime_get_untimed(ExprMgr_ptr self, node_ptr e);
node_ptr ExprMgr_union(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_range(ExprMgr_ptr self, node_ptr lo, node_ptr hi);
node_ptr ExprMgr_setin(ExprMgr_ptr self, node_ptr a, node_ptr b, SymbTable_ptr st);

// Casts and the nodes built without simplification.
node_ptr ExprMgr_cast_toint(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_floor(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_simplify_floor(ExprMgr_ptr self, SymbTable_ptr st, node_ptr a);
node_ptr ExprMgr_array_read(ExprMgr_ptr self, node_ptr a, node_ptr i);
node_ptr ExprMgr_array_write(ExprMgr_ptr self, node_ptr a, node_ptr i, node_ptr v);
node_ptr ExprMgr_function(ExprMgr_ptr self, node_ptr f, node_ptr args);
// CAST_TO_UNSIGNED_WORD whose left child is y and right child x.
node_ptr ExprMgr_cast_to_unsigned_word(ExprMgr_ptr self, node_ptr x, node_ptr y);

// Word constructors: shifts and rotations, selection, extension, resizing,
// concatenation, casts, word constants and the size of a word.
node_ptr ExprMgr_word_left_shift(ExprMgr_ptr self, node_ptr w, node_ptr n);
node_ptr ExprMgr_word_right_shift(ExprMgr_ptr self, node_ptr w, node_ptr n);
node_ptr ExprMgr_word_left_rotate(ExprMgr_ptr self, node_ptr w, node_ptr n);
node_ptr ExprMgr_word_right_rotate(ExprMgr_ptr self, node_ptr w, node_ptr n);
// range is COLON(high, low).
node_ptr ExprMgr_word_bit_select(ExprMgr_ptr self, node_ptr w, node_ptr range);
node_ptr ExprMgr_simplify_word_bit_select(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w,
                                          node_ptr range);
node_ptr ExprMgr_word_extend(ExprMgr_ptr self, node_ptr w, node_ptr n, SymbTable_ptr st);
node_ptr ExprMgr_simplify_word_extend(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr n);
node_ptr ExprMgr_simplify_word_resize(ExprMgr_ptr self, SymbTable_ptr st, node_ptr w, node_ptr n);
node_ptr ExprMgr_word_concatenate(ExprMgr_ptr self, node_ptr a, node_ptr b);
node_ptr ExprMgr_word1_to_bool(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_bool_to_word1(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_unsigned_word_to_signed(ExprMgr_ptr self, node_ptr a);
node_ptr ExprMgr_signed_word_to_unsigned(ExprMgr_ptr self, node_ptr a);
// The word number of the given width that uwconst (type UWCONST) or
// swconst (SWCONST) makes of an integer constant (NUMBER or NUMBER_BIG):
// every value of the width's signed range, and for uwconst also the
// positive values below 2^width. Null when the width holds no such word.
WordNumber_ptr ExprMgr_word_number_of_integer(ExprMgr_ptr self, int type, node_ptr value,
                                              int width);
// type is UWCONST or SWCONST.
node_ptr ExprMgr_word_constant(ExprMgr_ptr self, SymbTable_ptr st, int type, node_ptr value,
                               node_ptr size);
node_ptr ExprMgr_wsizeof(ExprMgr_ptr self, node_ptr w);

// Generic entry points. ExprMgr_resolve rebuilds a node of the given type
// from its two children through the matching constructor.
node_ptr ExprMgr_resolve(ExprMgr_ptr self, SymbTable_ptr st, int type, node_ptr left,
                         node_ptr right);
// The recursive simplifier, memoised in the table's handled hash
// "___expr_simplifier_hash___" (emptied when symbols are removed). An error
// inside is reported as "An error occurred during Expr_simplify".
node_ptr ExprMgr_simplify(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);

// Small numeric operations on NUMBER nodes and word constants.
node_ptr ExprMgr_plus_one(ExprMgr_ptr self, node_ptr e);
node_ptr ExprMgr_minus_one(ExprMgr_ptr self, node_ptr e);
node_ptr ExprMgr_plus_number(ExprMgr_ptr self, node_ptr e, int n);
// Any other operand than a NUMBER or a word constant is an unreachable-code
// stop.
bool ExprMgr_is_equal_to_zero(ExprMgr_ptr self, node_ptr e);
// n is a NUMBER node.
bool ExprMgr_is_ge_to_number(ExprMgr_ptr self, node_ptr e, node_ptr n);

// Syntactic check of e against a kind: 0 simple, 1 next, 2 LTL, 3 CTL.
bool ExprMgr_is_syntax_correct(node_ptr e, int kind);

// Timed expressions and next-state handling. Times: 0 or more a time step,
// -1 next, -2 current (untimed), -3 does not depend on time.
bool ExprMgr_time_is_dont_care(ExprMgr_ptr self, int time);
bool ExprMgr_time_is_current(ExprMgr_ptr self, int time);
bool ExprMgr_time_is_next(ExprMgr_ptr self, int time);
// Whether an ATTIME occurs in e (not looking below NEXT). memo may be null
// (a fresh one is used) or a pointer-keyed table the caller keeps.
bool ExprMgr_is_timed(ExprMgr_ptr self, node_ptr e, hash_ptr memo);
int ExprMgr_get_time(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);
// A new pair (minimum, maximum) owned by the caller (delete[]).
int* ExprMgr_get_time_interval(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);
node_ptr ExprMgr_untimed(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);
node_ptr ExprMgr_untimed_explicit_time(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e, int time);
// On flattened expressions with defines inlined.
node_ptr ExprMgr_move_next_to_leaves(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);
node_ptr ExprMgr_remove_next(ExprMgr_ptr self, SymbTable_ptr st, node_ptr e);
