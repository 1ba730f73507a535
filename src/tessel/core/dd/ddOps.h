// BDD and ADD operations of the framework: every diagram the system computes
// goes through these functions, each taking the manager first.
//
//   bdd_ptr x = bdd_new_var_with_index(dd, 1);
//   bdd_ptr y = bdd_new_var_with_index(dd, 2);
//   bdd_ptr f = bdd_and(dd, x, y);
//   double n = bdd_count_minterm(dd, f, 2);   // 1
//   bdd_free(dd, f); bdd_free(dd, y); bdd_free(dd, x);
//
// One reference rule: a function that returns a diagram returns it with one
// reference that belongs to the caller, released with bdd_free / add_free,
// unless its comment says "not referenced"; arguments are never consumed;
// the accumulate functions replace the diagram at the address and release
// the old one.
//
// One failure rule: when the package fails (out of memory, a rejected
// argument, a leaf operation that refuses), the function reports its own
// text through the error manager, which ends the running command with
// status 1; an interrupt ends it as an interrupt. ADD leaves are expressions
// (node_ptr); operations on ADDs whose leaves are not TRUE or FALSE where a
// Boolean is needed end the command with a type error.
#pragma once

#include <cstddef>

#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/array.h"

#include <cstdio>
#include <utility>
#include <vector>

typedef DdNode* bdd_ptr;
typedef DdNode* add_ptr;

// ---- BDDs --------------------------------------------------------------------------

bdd_ptr bdd_true(DDMgr_ptr dd);
bdd_ptr bdd_false(DDMgr_ptr dd);
bool bdd_is_true(DDMgr_ptr dd, bdd_ptr f);
bool bdd_isnot_true(DDMgr_ptr dd, bdd_ptr f);
bool bdd_is_false(DDMgr_ptr dd, bdd_ptr f);
bool bdd_isnot_false(DDMgr_ptr dd, bdd_ptr f);

void bdd_ref(bdd_ptr f);
// Drops a reference without releasing what it reaches.
void bdd_deref(bdd_ptr f);
void bdd_free(DDMgr_ptr dd, bdd_ptr f);
bdd_ptr bdd_dup(bdd_ptr f);

bdd_ptr bdd_not(DDMgr_ptr dd, bdd_ptr f);
bdd_ptr bdd_and(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_or(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_xor(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_iff(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_imply(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
void bdd_and_accumulate(DDMgr_ptr dd, bdd_ptr* a, bdd_ptr b);
void bdd_or_accumulate(DDMgr_ptr dd, bdd_ptr* a, bdd_ptr b);
// The conjunction of n diagrams of single variables, taken from the lowest
// level up so that each step puts one variable above the cube built so far
// (in any other order each step may walk the whole cube).
bdd_ptr bdd_cube_of_vars(DDMgr_ptr dd, const bdd_ptr* vars, std::size_t n);
// The positive cube of the variables of the indices (any order), built as
// bdd_cube_of_vars builds it.
bdd_ptr bdd_cube_of_indices(DDMgr_ptr dd, const std::vector<int>& indices);
// The indices of the variables of a positive cube, from the top level down.
std::vector<int> bdd_cube_indices(DDMgr_ptr dd, bdd_ptr cube);
bdd_ptr bdd_forsome(DDMgr_ptr dd, bdd_ptr f, bdd_ptr cube);
bdd_ptr bdd_forall(DDMgr_ptr dd, bdd_ptr f, bdd_ptr cube);
// The relational product: exists cube. f and g.
bdd_ptr bdd_and_abstract(DDMgr_ptr dd, bdd_ptr f, bdd_ptr g, bdd_ptr cube);
bdd_ptr bdd_permute(DDMgr_ptr dd, bdd_ptr f, int* permutation);
bdd_ptr bdd_swap_variables(DDMgr_ptr dd, bdd_ptr f, bdd_ptr* x, bdd_ptr* y, int n);
bdd_ptr bdd_compose(DDMgr_ptr dd, bdd_ptr f, bdd_ptr g, int index);
bdd_ptr bdd_ite(DDMgr_ptr dd, bdd_ptr i, bdd_ptr t, bdd_ptr e);
bdd_ptr bdd_simplify_assuming(DDMgr_ptr dd, bdd_ptr f, bdd_ptr care);
bdd_ptr bdd_minimize(DDMgr_ptr dd, bdd_ptr f, bdd_ptr care);
bdd_ptr bdd_cofactor(DDMgr_ptr dd, bdd_ptr f, bdd_ptr g);
// A small diagram between fmin and fmax (fmin implies it, it implies fmax).
bdd_ptr bdd_between(DDMgr_ptr dd, bdd_ptr fmin, bdd_ptr fmax);
bdd_ptr bdd_support(DDMgr_ptr dd, bdd_ptr f);
bdd_ptr bdd_new_var_with_index(DDMgr_ptr dd, int index);
bdd_ptr bdd_make_prime(DDMgr_ptr dd, bdd_ptr cube, bdd_ptr f);
bdd_ptr bdd_largest_cube(DDMgr_ptr dd, bdd_ptr f, int* length);
bdd_ptr bdd_compute_essentials(DDMgr_ptr dd, bdd_ptr f);
// Cube arithmetic on positive cubes: the variables of a not in b; of both;
// of either.
bdd_ptr bdd_cube_diff(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_cube_intersection(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
bdd_ptr bdd_cube_union(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);

// One minterm of f over the n variables, the same each time; the logical
// zero for the logical zero. f depending on a variable outside vars is a
// failure.
bdd_ptr bdd_pick_one_minterm(DDMgr_ptr dd, bdd_ptr f, bdd_ptr* vars, int n);
// The same, chosen at random (the package's generator).
bdd_ptr bdd_pick_one_minterm_rand(DDMgr_ptr dd, bdd_ptr f, bdd_ptr* vars, int n);
// Every minterm of f over the n variables into result[0..size), referenced;
// for the logical one, those with vars[0] true fill the first half and those
// with it false the second half. 0 on success; 1 after "Error from
// Cudd_PickAllTerms.\n" on the error stream. Size the array with
// bdd_count_minterm(f, n).
int bdd_pick_all_terms(DDMgr_ptr dd, bdd_ptr f, bdd_ptr* vars, int n, bdd_ptr* result, int size);
// A cube implying f that names only the variables on one path of f, found
// with automatic reordering held off.
bdd_ptr bdd_get_one_sparse_sat(DDMgr_ptr dd, bdd_ptr f);
// The path to the true leaf that bdd_get_one_sparse_sat takes, from the
// root down: each variable index met with the value it takes (empty for a
// constant).
std::vector<std::pair<int, bool>> bdd_one_sparse_path(DDMgr_ptr dd, bdd_ptr f);
// Prime implicants: one prime of f covering the largest cube of part; a cover
// of part by primes of f (an array of bdd_ptr, the caller owns array and
// primes); a cover of f.
bdd_ptr bdd_compute_prime_low(DDMgr_ptr dd, bdd_ptr f, bdd_ptr part);
array_t* bdd_compute_primes_low(DDMgr_ptr dd, bdd_ptr f, bdd_ptr part);
array_t* bdd_compute_primes(DDMgr_ptr dd, bdd_ptr f);

int bdd_size(DDMgr_ptr dd, bdd_ptr f);
// The number of minterms over n variables, floored to a whole number.
double bdd_count_minterm(DDMgr_ptr dd, bdd_ptr f, int n);
// Whether a implies b.
bool bdd_entailed(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
bool bdd_leq(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);
// Whether a and b have a common minterm.
bool bdd_intersected(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b);

// Children of f's regular node as stored (not referenced, the handle's
// complement not applied); a constant is reported.
bdd_ptr bdd_then(DDMgr_ptr dd, bdd_ptr f);
bdd_ptr bdd_else(DDMgr_ptr dd, bdd_ptr f);
bool bdd_iscomplement(DDMgr_ptr dd, bdd_ptr f);
int bdd_index(DDMgr_ptr dd, bdd_ptr f);
int bdd_readperm(DDMgr_ptr dd, bdd_ptr f);
bool bdd_isleaf(bdd_ptr f);
// The index of f's variable deepest in the order.
int bdd_get_lowest_index(DDMgr_ptr dd, bdd_ptr f);
int bdd_ref_count(DDMgr_ptr dd, bdd_ptr f);
// f on an assignment (values indexed by variable index, non-zero: true).
int calculate_bdd_value(DDMgr_ptr dd, bdd_ptr f, int* values);
int bdd_DumpBlif(DDMgr_ptr dd, int n, bdd_ptr* f, char** inames, char** onames, char* mname,
                 FILE* file);
int bdd_DumpBlifBody(DDMgr_ptr dd, int n, bdd_ptr* f, char** inames, char** onames, FILE* file);

// ---- ADDs over expression leaves -------------------------------------------------

add_ptr add_true(DDMgr_ptr dd);
add_ptr add_false(DDMgr_ptr dd);
// The NUMBER 1 and NUMBER 0 leaves.
add_ptr add_one(DDMgr_ptr dd);
add_ptr add_zero(DDMgr_ptr dd);
bool add_is_true(DDMgr_ptr dd, add_ptr f);
bool add_is_false(DDMgr_ptr dd, add_ptr f);
bool add_is_one(DDMgr_ptr dd, add_ptr f);
bool add_is_zero(DDMgr_ptr dd, add_ptr f);

void add_ref(add_ptr f);
void add_deref(add_ptr f);
void add_free(DDMgr_ptr dd, add_ptr f);
add_ptr add_dup(add_ptr f);

// The leaf of an expression.
add_ptr add_leaf(DDMgr_ptr dd, node_ptr value);
bool add_isleaf(add_ptr f);
// The expression of a leaf (not referenced); another node is reported.
node_ptr add_get_leaf(DDMgr_ptr dd, add_ptr f);
// The first defined leaf value in else-first order (not referenced).
node_ptr add_value(DDMgr_ptr dd, add_ptr f);
// The leaf of f on the path that values give its variables (by index: a
// positive value takes the then branch; zero, negative or past the end the
// else branch).
node_ptr add_value_at(DDMgr_ptr dd, add_ptr f, const std::vector<signed char>& values);
add_ptr add_then(DDMgr_ptr dd, add_ptr f);
add_ptr add_else(DDMgr_ptr dd, add_ptr f);
int add_index(DDMgr_ptr dd, add_ptr f);
// The node (index, t, e), or t when t equals e.
add_ptr add_build(DDMgr_ptr dd, int index, add_ptr t, add_ptr e);
add_ptr add_new_var_with_index(DDMgr_ptr dd, int index);
add_ptr add_new_var_at_level(DDMgr_ptr dd, int level);

add_ptr add_and(DDMgr_ptr dd, add_ptr a, add_ptr b);
add_ptr add_or(DDMgr_ptr dd, add_ptr a, add_ptr b);
add_ptr add_xor(DDMgr_ptr dd, add_ptr a, add_ptr b);
add_ptr add_xnor(DDMgr_ptr dd, add_ptr a, add_ptr b);
add_ptr add_not(DDMgr_ptr dd, add_ptr a);
add_ptr add_implies(DDMgr_ptr dd, add_ptr a, add_ptr b);
add_ptr add_iff(DDMgr_ptr dd, add_ptr a, add_ptr b);
void add_and_accumulate(DDMgr_ptr dd, add_ptr* a, add_ptr b);
void add_or_accumulate(DDMgr_ptr dd, add_ptr* a, add_ptr b);
add_ptr add_ifthenelse(DDMgr_ptr dd, add_ptr c, add_ptr t, add_ptr e);
// t where c holds, the no-value leaf elsewhere.
add_ptr add_if_then(DDMgr_ptr dd, add_ptr c, add_ptr t);

// A leaf operation: (left value, right value, environment) -> the result,
// null to fail the apply.
typedef node_ptr (*FP_A_DD)(node_ptr, node_ptr, void*);
add_ptr add_apply(DDMgr_ptr dd, FP_A_DD op, add_ptr a, add_ptr b);
// op applied to every leaf, with the TRUE expression as its second operand.
add_ptr add_monadic_apply(DDMgr_ptr dd, FP_A_DD op, add_ptr a);
// The sum (node_plus) of f over the variables of a BDD cube.
add_ptr add_exist_abstract(DDMgr_ptr dd, add_ptr f, bdd_ptr cube);
add_ptr add_cube_diff(DDMgr_ptr dd, add_ptr a, add_ptr b);
add_ptr add_permute(DDMgr_ptr dd, add_ptr f, int* permutation);
// The ADD cube (over TRUE/FALSE) of f's variables.
add_ptr add_support(DDMgr_ptr dd, add_ptr f);
add_ptr add_simplify_assuming(DDMgr_ptr dd, add_ptr f, add_ptr care);

// The BDD of an ADD whose leaves are TRUE and FALSE.
bdd_ptr add_to_bdd(DDMgr_ptr dd, add_ptr f);
// The assignments where f (NUMBER leaves) is strictly greater than k.
bdd_ptr add_to_bdd_strict_threshold(DDMgr_ptr dd, add_ptr f, int k);
// BDD to ADD over TRUE/FALSE, and over NUMBER 1/0.
add_ptr bdd_to_add(DDMgr_ptr dd, bdd_ptr f);
add_ptr bdd_to_01_add(DDMgr_ptr dd, bdd_ptr f);

int add_size(DDMgr_ptr dd, add_ptr f);
// Not floored.
double add_count_minterm(DDMgr_ptr dd, add_ptr f, int n);
// Calls visitor(dd, leaf value) on every leaf, then-side first.
typedef void (*VPFNNF)(DDMgr_ptr, node_ptr);
void add_walkleaves(DDMgr_ptr dd, VPFNNF visitor, add_ptr f);
