// The BDD and ADD operations: each calls the package once, references the
// result and reports a null result with its own text; the few that do more
// (picking, sparse cubes, primes, cube arithmetic, thresholds) follow their
// comments in ddOps.h.
#include "tessel/core/dd/ddOps.h"

#include "tessel/core/dd/dd.h"
#include "tessel/core/wff/operators.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

DdManager* mgr(DDMgr_ptr dd) {
  return dd->dd;
}

void* env_data(DDMgr_ptr dd) {
  return EnvObject_get_environment(dd);
}

// The result referenced, or the failure reported with the text.
DdNode* checked(DDMgr_ptr dd, DdNode* r, const char* text) {
  // Cudd_Ref writes to the node, so the code depends on DDMgr_report not coming back for a null
  // result. On success the caller owns one reference and must release it.
  if (r == nullptr) DDMgr_report(dd, text);
  Cudd_Ref(r);
  return r;
}

// The result of a call made on an intermediate diagram, referenced; the
// intermediate is released whether the call succeeded or not.
DdNode* checked_releasing(DDMgr_ptr dd, DdNode* r, DdNode* intermediate, const char* text) {
  // The result is referenced before the intermediate is released, because the two may share nodes
  // that would otherwise die with the intermediate. The report comes last, so that a failure still
  // gives the intermediate back.
  if (r != nullptr) Cudd_Ref(r);
  Cudd_RecursiveDeref(dd->dd, intermediate);
  if (r == nullptr) DDMgr_report(dd, text);
  return r;
}

// An intermediate result that must not be null (not referenced).
DdNode* need(DDMgr_ptr dd, DdNode* r, const char* text) {
  // Fit only for a result that is used before another package call can collect it, or that the
  // caller references itself.
  if (r == nullptr) DDMgr_report(dd, text);
  return r;
}

// The constant is returned without a new reference, for comparisons and for callers that reference
// it themselves; the same holds for zero.
bdd_ptr one(DDMgr_ptr dd) {
  return Cudd_ReadTrue(mgr(dd));
}

bdd_ptr zero(DDMgr_ptr dd) {
  return Cudd_ReadLogicFalse(mgr(dd));
}

// The visitor of add_walkleaves and the manager it is handed.
struct LeafVisit {
  DDMgr_ptr dd;
  VPFNNF visitor;
};

// Adapts the package's untyped callback to the visitor's signature: the argument is the LeafVisit
// that add_walkleaves keeps on its stack.
void visit_leaf(void* arg, CUDD_VALUE_TYPE value) {
  auto* v = static_cast<LeafVisit*>(arg);
  v->visitor(v->dd, value);
}

} // namespace

// ---- BDDs --------------------------------------------------------------------------

bdd_ptr bdd_true(DDMgr_ptr dd) {
  return checked(dd, one(dd), "bdd_true: result = NULL");
}

bdd_ptr bdd_false(DDMgr_ptr dd) {
  return checked(dd, zero(dd), "bdd_false: result = NULL");
}

// Diagrams are canonical within one manager, so comparing pointers, complement bit included,
// decides equality of functions. The other constant tests rest on the same property.
bool bdd_is_true(DDMgr_ptr dd, bdd_ptr f) {
  return f == one(dd);
}

bool bdd_isnot_true(DDMgr_ptr dd, bdd_ptr f) {
  return f != one(dd);
}

bool bdd_is_false(DDMgr_ptr dd, bdd_ptr f) {
  return f == zero(dd);
}

bool bdd_isnot_false(DDMgr_ptr dd, bdd_ptr f) {
  return f != zero(dd);
}

void bdd_ref(bdd_ptr f) {
  Cudd_Ref(f);
}

// Drops one reference without passing on to the children, even when the count reaches zero. Use it
// to hand a node over; bdd_free is the one that gives up a diagram.
void bdd_deref(bdd_ptr f) {
  Cudd_Deref(f);
}

// Releases one reference, and when the node dies the references it held on its children go too.
// Each result of the operations here needs one such call.
void bdd_free(DDMgr_ptr dd, bdd_ptr f) {
  if (f == nullptr) DDMgr_report(dd, "bdd_free: dd_node = NULL");
  Cudd_RecursiveDeref(mgr(dd), f);
}

// Shares the node instead of copying it; the extra reference obliges the caller to one more
// bdd_free.
bdd_ptr bdd_dup(bdd_ptr f) {
  Cudd_Ref(f);
  return f;
}

bdd_ptr bdd_not(DDMgr_ptr dd, bdd_ptr f) {
  return checked(dd, Cudd_Not(f), "bdd_not: result == NULL");
}

bdd_ptr bdd_and(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  return checked(dd, Cudd_bddAnd(mgr(dd), a, b), "bdd_and: result = NULL");
}

bdd_ptr bdd_or(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  return checked(dd, Cudd_bddOr(mgr(dd), a, b), "bdd_or: result = NULL");
}

bdd_ptr bdd_xor(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  return checked(dd, Cudd_bddXor(mgr(dd), a, b), "bdd_xor: result = NULL");
}

bdd_ptr bdd_iff(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  // The exclusive-or stays unreferenced for a moment. That is enough, as Cudd_Not only flips a bit
  // of the pointer and creates no node that could trigger a collection before checked takes its
  // reference.
  DdNode* x = need(dd, Cudd_bddXor(mgr(dd), a, b), "bdd_iff: bdd_xor(a,b) = NULL");
  return checked(dd, Cudd_Not(x), "bdd_iff: result = NULL");
}

bdd_ptr bdd_imply(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  // The negation is the caller's own node with the complement bit flipped, so it needs no
  // reference and no release.
  DdNode* not_a = need(dd, Cudd_Not(a), "bdd_imply: not(a) = NULL");
  return checked(dd, Cudd_bddOr(mgr(dd), not_a, b), "bdd_imply: result = NULL");
}

void bdd_and_accumulate(DDMgr_ptr dd, bdd_ptr* a, bdd_ptr b) {
  // The new conjunction is held before the old value is released, since it may be the same node or
  // share parts of it. The caller's reference to *a moves to the result; b stays the caller's.
  DdNode* r = checked(dd, Cudd_bddAnd(mgr(dd), *a, b), "bdd_and_accumulate: result = NULL");
  Cudd_RecursiveDeref(mgr(dd), *a);
  *a = r;
}

// The cube is grown from the deepest variable upwards, so each conjunction adds one node on top
// instead of rebuilding what is below. For variables at levels 0, 5 and 3 the order is 5, 3, 0. No
// variables give true, and a duplicate changes nothing.
bdd_ptr bdd_cube_of_vars(DDMgr_ptr dd, const bdd_ptr* vars, std::size_t n) {
  std::vector<std::pair<int, bdd_ptr>> by_level;
  by_level.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    by_level.push_back({dd_get_level_at_index(dd, bdd_index(dd, vars[i])), vars[i]});
  std::stable_sort(by_level.begin(), by_level.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  bdd_ptr cube = bdd_true(dd);
  for (const auto& entry : by_level)
    bdd_and_accumulate(dd, &cube, entry.second);
  return cube;
}

bdd_ptr bdd_cube_of_indices(DDMgr_ptr dd, const std::vector<int>& indices) {
  std::vector<bdd_ptr> vars;
  vars.reserve(indices.size());
  // Frees the variables when the function is left, which is after the return expression has built
  // the cube. It refers to the vector itself, so variables pushed after its construction are
  // released too.
  struct Release {
    DDMgr_ptr dd;
    std::vector<bdd_ptr>& vars;
    ~Release() {
      for (bdd_ptr v : vars)
        bdd_free(dd, v);
    }
  } release{dd, vars};
  for (int i : indices)
    vars.push_back(bdd_new_var_with_index(dd, i));
  return bdd_cube_of_vars(dd, vars.data(), vars.size());
}

// Follows the then-branches down to a constant, so the indices come out in the current variable
// order. The cube must consist of positive literals: a negative one has a constant then-branch and
// would end the walk early.
std::vector<int> bdd_cube_indices(DDMgr_ptr dd, bdd_ptr cube) {
  std::vector<int> out;
  for (bdd_ptr f = cube; !bdd_isleaf(f); f = bdd_then(dd, f))
    out.push_back(bdd_index(dd, f));
  return out;
}

void bdd_or_accumulate(DDMgr_ptr dd, bdd_ptr* a, bdd_ptr b) {
  DdNode* r = checked(dd, Cudd_bddOr(mgr(dd), *a, b), "bdd_or_accumulate: result = NULL");
  Cudd_RecursiveDeref(mgr(dd), *a);
  *a = r;
}

bdd_ptr bdd_forsome(DDMgr_ptr dd, bdd_ptr f, bdd_ptr cube) {
  return checked(dd, Cudd_bddExistAbstract(mgr(dd), f, cube), "bdd_forsome: result = NULL");
}

bdd_ptr bdd_forall(DDMgr_ptr dd, bdd_ptr f, bdd_ptr cube) {
  return checked(dd, Cudd_bddUnivAbstract(mgr(dd), f, cube), "bdd_forall: result = NULL");
}

bdd_ptr bdd_and_abstract(DDMgr_ptr dd, bdd_ptr f, bdd_ptr g, bdd_ptr cube) {
  return checked(dd, Cudd_bddAndAbstract(mgr(dd), f, g, cube), "bdd_and_abstract: result = NULL");
}

// The array is indexed by variable index and gives the index that replaces it, so it must have an
// entry for every variable of the manager.
bdd_ptr bdd_permute(DDMgr_ptr dd, bdd_ptr f, int* permutation) {
  return checked(dd, Cudd_bddPermute(mgr(dd), f, permutation), "bdd_permute: result = NULL");
}

bdd_ptr bdd_swap_variables(DDMgr_ptr dd, bdd_ptr f, bdd_ptr* x, bdd_ptr* y, int n) {
  return checked(dd, Cudd_bddSwapVariables(mgr(dd), f, x, y, n),
                 "bdd_swap_variables: result == NULL");
}

// Substitutes g for the variable with this index; the argument is an index, not a level.
bdd_ptr bdd_compose(DDMgr_ptr dd, bdd_ptr f, bdd_ptr g, int index) {
  return checked(dd, Cudd_bddCompose(mgr(dd), f, g, index), "bdd_compose: result == NULL");
}

bdd_ptr bdd_ite(DDMgr_ptr dd, bdd_ptr i, bdd_ptr t, bdd_ptr e) {
  return checked(dd, Cudd_bddIte(mgr(dd), i, t, e), "bdd_ite: result = NULL");
}

// The result agrees with f wherever care holds and may take any value elsewhere, so it stands in
// for f only under that assumption.
bdd_ptr bdd_simplify_assuming(DDMgr_ptr dd, bdd_ptr f, bdd_ptr care) {
  return checked(dd, Cudd_bddRestrict(mgr(dd), f, care), "bdd_simplify_assuming: result = NULL");
}

bdd_ptr bdd_minimize(DDMgr_ptr dd, bdd_ptr f, bdd_ptr care) {
  return checked(dd, Cudd_bddRestrict(mgr(dd), f, care), "bdd_minimize: result = NULL");
}

// Uses constrain where bdd_minimize uses restrict. The result also agrees with f inside g, but
// constrain can bring variables of g into it that f doesn't have.
bdd_ptr bdd_cofactor(DDMgr_ptr dd, bdd_ptr f, bdd_ptr g) {
  return checked(dd, Cudd_bddConstrain(mgr(dd), f, g), "bdd_cofactor: result = NULL");
}

bdd_ptr bdd_between(DDMgr_ptr dd, bdd_ptr fmin, bdd_ptr fmax) {
  bdd_ptr care = bdd_imply(dd, fmin, fmax);
  DdNode* r = checked_releasing(dd, Cudd_bddRestrict(mgr(dd), fmin, care), care,
                                "bdd_minimize: result = NULL");
  // Only a strictly smaller r is kept. On equal sizes r is released and fmax is returned with a
  // reference of its own, so the caller owns one reference either way.
  if (Cudd_DagSize(r) < Cudd_DagSize(fmax)) return r;
  bdd_free(dd, r);
  return bdd_dup(fmax);
}

bdd_ptr bdd_support(DDMgr_ptr dd, bdd_ptr f) {
  return checked(dd, Cudd_Support(mgr(dd), f), "bdd_support: result = NULL");
}

// Returns the existing projection if the index is already in use, and creates the variable
// otherwise.
bdd_ptr bdd_new_var_with_index(DDMgr_ptr dd, int index) {
  return checked(dd, Cudd_bddIthVar(mgr(dd), index), "bdd_new_var_with_index: result = NULL");
}

// The cube must imply f, since expansion drops literals from an implicant for as long as it stays
// one.
bdd_ptr bdd_make_prime(DDMgr_ptr dd, bdd_ptr cube, bdd_ptr f) {
  return checked(dd, Cudd_bddMakePrime(mgr(dd), cube, f), "bdd_make_prime: result = NULL");
}

bdd_ptr bdd_largest_cube(DDMgr_ptr dd, bdd_ptr f, int* length) {
  return checked(dd, Cudd_LargestCube(mgr(dd), f, length), "bdd_largest_cube: result = NULL");
}

bdd_ptr bdd_compute_essentials(DDMgr_ptr dd, bdd_ptr f) {
  return checked(dd, Cudd_FindEssential(mgr(dd), f), "bdd_compute_essentials: result = NULL");
}

bdd_ptr bdd_cube_diff(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  return checked(dd, Cudd_bddCubeDiff(mgr(dd), a, b), "bdd_cube_diff: result = NULL");
}

// Conjoining two cubes joins their sets of variables: x0·x1 and x1·x2 give x0·x1·x2. Opposite
// literals of one variable would give false.
bdd_ptr bdd_cube_union(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  return checked(dd, Cudd_bddAnd(mgr(dd), a, b), "bdd_and: result = NULL");
}

bdd_ptr bdd_cube_intersection(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  // Computes a minus (a minus b). With a over variables 0 and 1 and b over 1 and 2, only_a holds
  // 0, and taking it from a leaves 1.
  bdd_ptr only_a = bdd_cube_diff(dd, a, b);
  return checked_releasing(dd, Cudd_bddCubeDiff(mgr(dd), a, only_a), only_a,
                           "bdd_cube_diff: result = NULL");
}

bdd_ptr bdd_pick_one_minterm(DDMgr_ptr dd, bdd_ptr f, bdd_ptr* vars, int n) {
  // A false f has no minterm to pick, so the answer is false and not a reported failure.
  if (bdd_is_false(dd, f)) return bdd_false(dd);
  return checked(dd, Cudd_bddPickOneMintermNR(mgr(dd), f, vars, n),
                 "bdd_pick_one_minterm: result = NULL");
}

bdd_ptr bdd_pick_one_minterm_rand(DDMgr_ptr dd, bdd_ptr f, bdd_ptr* vars, int n) {
  if (bdd_is_false(dd, f)) return bdd_false(dd);
  return checked(dd, Cudd_bddPickOneMinterm(mgr(dd), f, vars, n),
                 "bdd_pick_one_minterm_rand: result = NULL");
}

int bdd_pick_all_terms(DDMgr_ptr dd, bdd_ptr f, bdd_ptr* vars, int n, bdd_ptr* result, int size) {
  int failed = 0;
  if (bdd_isnot_true(dd, f)) {
    failed = Cudd_PickAllTerms(mgr(dd), f, vars, n, result, size);
  } else if (n > 0) {
    // The logical one: minterms with vars[0] true in the first half, with it
    // false in the second.
    const int half = size / 2;
    // The array is shared between both halves: with size 8, entries 0 to 3 get vars[0] true and
    // entries 4 to 7 get it false. An odd size would leave the extra entry to the second call.
    failed = Cudd_PickAllTerms(mgr(dd), vars[0], vars, n, result, half);
    if (failed == 0) {
      // If this half fails, the minterms from the first half already carry references, which are
      // released so that a failing call leaves the caller nothing to free.
      failed = Cudd_PickAllTerms(mgr(dd), Cudd_Not(vars[0]), vars, n, result + half, size - half);
      if (failed != 0)
        for (int i = 0; i < half; ++i)
          Cudd_RecursiveDeref(mgr(dd), result[i]);
    }
  }
  if (failed != 0) {
    StreamMgr_print_error(TesselEnv_streams(EnvObject_get_environment(dd)),
                          "Error from Cudd_PickAllTerms.\n");
    return 1;
  }
  return 0;
}

// Walks from the root to one satisfying path and records a value for each variable met, top first;
// variables that are skipped are free. For x0·!x1 it gives (0, true), (1, false). A constant gives
// an empty path, so callers must tell true from false beforehand.
std::vector<std::pair<int, bool>> bdd_one_sparse_path(DDMgr_ptr dd, bdd_ptr f) {
  std::vector<std::pair<int, bool>> path;
  if (Cudd_IsConstant(f)) return path;
  bdd_ptr node = f;
  for (;;) {
    const int complement = Cudd_IsComplement(node);
    // The complement bit sits on the pointer to the node, so it must be pushed onto both children
    // to see the function's real branches.
    DdNode* t = Cudd_NotCond(Cudd_T(node), complement);
    DdNode* e = Cudd_NotCond(Cudd_E(node), complement);
    const int index = static_cast<int>(Cudd_NodeReadIndex(node));
    bool value = true;
    DdNode* next = nullptr;
    // A branch that is already true ends the path at once, which keeps it short; only when neither
    // is true does the walk go deeper.
    if (t == one(dd)) {
      value = true;
    } else if (e == one(dd)) {
      value = false;
    } else if (t == zero(dd)) {
      // The else-branch is not constant here: it isn't true, and if it were false both children
      // would be equal and the node could not exist. The walk thus always moves to a node with a
      // variable.
      value = false;
      next = e;
    } else {
      next = t;
    }
    path.emplace_back(index, value);
    if (next == nullptr) return path;
    node = next;
  }
}

// The cube is made from the path's lowest literal up: each conjunction with
// a literal above the cube's top costs one node, so a path through n
// variables costs n steps.
bdd_ptr bdd_get_one_sparse_sat(DDMgr_ptr dd, bdd_ptr f) {
  // The path lists variables by their level at the time of the walk, and building from the bottom
  // counts on that order, so reordering is held off until the cube is done.
  DdReorderingOff off(dd);
  if (bdd_is_true(dd, f)) return bdd_true(dd);
  if (bdd_is_false(dd, f)) return bdd_false(dd);
  const std::vector<std::pair<int, bool>> path = bdd_one_sparse_path(dd, f);
  bdd_ptr cube = bdd_true(dd);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    // The projection is kept alive by the manager, so it is used without taking or releasing a
    // reference.
    DdNode* x = Cudd_bddIthVar(mgr(dd), it->first);
    bdd_ptr grown = bdd_and(dd, it->second ? x : Cudd_Not(x), cube);
    bdd_free(dd, cube);
    cube = grown;
  }
  return cube;
}

// Takes the largest cube of part, the one with the fewest literals, and expands it against f. The
// cube must therefore lie inside f, which holds when part implies f. The result is a prime of f,
// not necessarily of part.
bdd_ptr bdd_compute_prime_low(DDMgr_ptr dd, bdd_ptr f, bdd_ptr part) {
  int length = 0;
  bdd_ptr cube = bdd_largest_cube(dd, part, &length);
  DdNode* prime = Cudd_bddMakePrime(mgr(dd), cube, f);
  // The prime is referenced before the cube is released because they can be the same node, namely
  // when the cube was prime already.
  if (prime != nullptr) Cudd_Ref(prime);
  bdd_free(dd, cube);
  if (prime == nullptr) DDMgr_report(dd, "bdd_make_prime: result = NULL");
  return prime;
}

// Returns primes of f that together cover part, which must imply f. The caller owns the array and
// one reference to each prime. A false part gives an empty array.
array_t* bdd_compute_primes_low(DDMgr_ptr dd, bdd_ptr f, bdd_ptr part) {
  array_t* primes = array_alloc(bdd_ptr, 0);
  bdd_ptr rest = bdd_dup(part);
  // Each prime contains the cube taken from rest, so rest shrinks every time and the loop ends.
  // For f = x0 + x1 with x0 on top, the first prime is x0; rest becomes !x0·x1, whose cube expands
  // within f to x1, and then rest is false.
  while (bdd_isnot_false(dd, rest)) {
    bdd_ptr prime = bdd_compute_prime_low(dd, f, rest);
    array_insert_last(bdd_ptr, primes, prime);
    bdd_ptr not_prime = bdd_not(dd, prime);
    bdd_and_accumulate(dd, &rest, not_prime);
    bdd_free(dd, not_prime);
  }
  bdd_free(dd, rest);
  return primes;
}

array_t* bdd_compute_primes(DDMgr_ptr dd, bdd_ptr f) {
  return bdd_compute_primes_low(dd, f, f);
}

int bdd_size(DDMgr_ptr, bdd_ptr f) {
  return Cudd_DagSize(f);
}

// The count is over n variables, so n should cover the support of f. The package counts in
// floating point, and the floor drops any fraction.
double bdd_count_minterm(DDMgr_ptr dd, bdd_ptr f, int n) {
  return std::floor(Cudd_CountMinterm(mgr(dd), f, n));
}

bool bdd_entailed(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  return Cudd_bddLeq(mgr(dd), a, b) != 0;
}

bool bdd_leq(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  return Cudd_bddLeq(mgr(dd), a, b) != 0;
}

// The two meet exactly when a doesn't imply the negation of b. The test answers this without
// building the conjunction.
bool bdd_intersected(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  if (bdd_is_false(dd, a) || bdd_is_false(dd, b)) return false;
  return Cudd_bddLeq(mgr(dd), a, Cudd_Not(b)) == 0;
}

// Returns the child as stored, without a reference and without the complement bit of f. For a
// complemented f the caller must negate it to get the real cofactor; bdd_iscomplement tells. The
// same goes for bdd_else.
bdd_ptr bdd_then(DDMgr_ptr dd, bdd_ptr f) {
  if (Cudd_IsConstant(f)) ErrorMgr_rpterr(dd->errors, "bdd_then: called on a constant bdd.");
  return Cudd_T(f);
}

bdd_ptr bdd_else(DDMgr_ptr dd, bdd_ptr f) {
  if (Cudd_IsConstant(f)) ErrorMgr_rpterr(dd->errors, "bdd_else: called on a constant bdd.");
  return Cudd_E(f);
}

bool bdd_iscomplement(DDMgr_ptr, bdd_ptr f) {
  return Cudd_IsComplement(f) != 0;
}

int bdd_index(DDMgr_ptr, bdd_ptr f) {
  return static_cast<int>(Cudd_NodeReadIndex(f));
}

// Gives the variable's level in the current order, which changes with reordering, while bdd_index
// stays fixed.
int bdd_readperm(DDMgr_ptr dd, bdd_ptr f) {
  return Cudd_ReadPerm(mgr(dd), static_cast<int>(Cudd_NodeReadIndex(f)));
}

bool bdd_isleaf(bdd_ptr f) {
  return Cudd_IsConstant(f) != 0;
}

int bdd_get_lowest_index(DDMgr_ptr dd, bdd_ptr f) {
  return Cudd_BddGetLowestVar(mgr(dd), f);
}

// The count belongs to the node, so f and its negation report the same number.
int bdd_ref_count(DDMgr_ptr dd, bdd_ptr f) {
  if (Cudd_Regular(f) == nullptr)
    ErrorMgr_rpterr(dd->errors, "%s", "Could not make node regular, while getting ref-count.");
  return static_cast<int>(Cudd_ReadRefCount(Cudd_Regular(f)));
}

// Evaluates f under an assignment indexed by variable index, which needs an entry for each
// variable on the path. It creates no nodes.
int calculate_bdd_value(DDMgr_ptr, bdd_ptr f, int* values) {
  int complement = 0;
  DdNode* n = f;
  while (!Cudd_IsConstant(n)) {
    // Complement bits are gathered as a parity, since two negations cancel. For !x0 with x0 = 1
    // the root sets it to 1, the then-child is the plain constant and adds nothing, and the result
    // is 0.
    complement ^= Cudd_IsComplement(n);
    n = values[Cudd_NodeReadIndex(n)] != 0 ? Cudd_T(n) : Cudd_E(n);
  }
  complement ^= Cudd_IsComplement(n);
  return complement == 0 ? 1 : 0;
}

int bdd_DumpBlif(DDMgr_ptr dd, int n, bdd_ptr* f, char** inames, char** onames, char* mname,
                 FILE* file) {
  return Cudd_DumpBlif(mgr(dd), n, f, inames, onames, mname, file);
}

int bdd_DumpBlifBody(DDMgr_ptr dd, int n, bdd_ptr* f, char** inames, char** onames, FILE* file) {
  return Cudd_DumpBlifBody(mgr(dd), n, f, inames, onames, file);
}

// ---- ADDs ----------------------------------------------------------------------------

add_ptr add_true(DDMgr_ptr dd) {
  return checked(dd, Cudd_ReadTrue(mgr(dd)), "add_true: result = NULL");
}

// The ADD constant is read by another call than the BDD one in zero, so each kind of diagram has
// to be tested with its own predicates.
add_ptr add_false(DDMgr_ptr dd) {
  return checked(dd, Cudd_ReadFalse(mgr(dd)), "add_false: result = NULL");
}

add_ptr add_one(DDMgr_ptr dd) {
  return checked(dd, Cudd_ReadOne(mgr(dd)), "add_one: result = NULL");
}

add_ptr add_zero(DDMgr_ptr dd) {
  return checked(dd, Cudd_ReadZero(mgr(dd)), "add_zero: result = NULL");
}

bool add_is_true(DDMgr_ptr dd, add_ptr f) {
  return f == Cudd_ReadTrue(mgr(dd));
}

bool add_is_false(DDMgr_ptr dd, add_ptr f) {
  return f == Cudd_ReadFalse(mgr(dd));
}

bool add_is_one(DDMgr_ptr dd, add_ptr f) {
  return f == Cudd_ReadOne(mgr(dd));
}

bool add_is_zero(DDMgr_ptr dd, add_ptr f) {
  return f == Cudd_ReadZero(mgr(dd));
}

void add_ref(add_ptr f) {
  Cudd_Ref(f);
}

void add_deref(add_ptr f) {
  Cudd_Deref(f);
}

void add_free(DDMgr_ptr dd, add_ptr f) {
  if (f == nullptr) DDMgr_report(dd, "add_free: dd_node = NULL");
  Cudd_RecursiveDeref(mgr(dd), f);
}

add_ptr add_dup(add_ptr f) {
  Cudd_Ref(f);
  return f;
}

add_ptr add_leaf(DDMgr_ptr dd, node_ptr value) {
  return checked(dd, Cudd_addConst(mgr(dd), value), "add_leaf: result = NULL");
}

bool add_isleaf(add_ptr f) {
  return Cudd_IsConstant(f) != 0;
}

// Returns the leaf's expression and reports an error for an inner node; add_value makes no such
// check here.
node_ptr add_get_leaf(DDMgr_ptr dd, add_ptr f) {
  if (!Cudd_IsConstant(f)) ErrorMgr_rpterr(dd->errors, "add_get_leaf: not a leaf!");
  return Cudd_V(f);
}

node_ptr add_value(DDMgr_ptr, add_ptr f) {
  return Cudd_add_value(f);
}

node_ptr add_value_at(DDMgr_ptr, add_ptr f, const std::vector<signed char>& values) {
  DdNode* n = f;
  while (!Cudd_IsConstant(n)) {
    const int complement = Cudd_IsComplement(n);
    const std::size_t index = Cudd_NodeReadIndex(n);
    // Only a positive entry takes the then-branch. Zero, negative entries and indices past the end
    // of the vector all count as false, so a short vector is allowed.
    const bool set = index < values.size() && values[index] > 0;
    n = Cudd_NotCond(set ? Cudd_T(n) : Cudd_E(n), complement);
  }
  return Cudd_V(Cudd_Regular(n));
}

add_ptr add_then(DDMgr_ptr, add_ptr f) {
  return Cudd_T(f);
}

add_ptr add_else(DDMgr_ptr, add_ptr f) {
  return Cudd_E(f);
}

int add_index(DDMgr_ptr, add_ptr f) {
  return static_cast<int>(Cudd_NodeReadIndex(f));
}

add_ptr add_build(DDMgr_ptr dd, int index, add_ptr t, add_ptr e) {
  // A node with equal children is redundant in a reduced diagram, so the child itself is returned,
  // with a reference of its own.
  if (t == e) return add_dup(t);
  // The node (index, t, e): the projection's if-then-else makes it in
  // canonical form at the variable's place in the order.
  DdNode* var = need(dd, Cudd_addIthVar(mgr(dd), index), "add_build: result = NULL");
  // The variable must be held while the if-then-else creates nodes, as a collection could
  // otherwise take it.
  Cudd_Ref(var);
  return checked_releasing(dd, Cudd_addIte(mgr(dd), var, t, e), var, "add_build: result = NULL");
}

add_ptr add_new_var_with_index(DDMgr_ptr dd, int index) {
  // The largest index accepted is 2147483645; 2147483646 is reported.
  if (index > 0x7FFFFFFD) {
    ErrorMgr_rpterr(dd->errors, "Unable to allocate a new BDD variable, max. number exceeded (%d)",
                    index);
  }
  return checked(dd, Cudd_addIthVar(mgr(dd), index), "add_new_var_with_index: result = NULL");
}

add_ptr add_new_var_at_level(DDMgr_ptr dd, int level) {
  return checked(dd, Cudd_addNewVarAtLevel(mgr(dd), level), "add_new_var_at_level: result = NULL");
}

add_ptr add_and(DDMgr_ptr dd, add_ptr a, add_ptr b) {
  return checked(dd, Cudd_addAnd(mgr(dd), a, b), "add_and: result = NULL");
}

add_ptr add_or(DDMgr_ptr dd, add_ptr a, add_ptr b) {
  return checked(dd, Cudd_addOr(mgr(dd), a, b), "add_or: result = NULL");
}

add_ptr add_xor(DDMgr_ptr dd, add_ptr a, add_ptr b) {
  return checked(dd, Cudd_addXor(mgr(dd), a, b), "add_xor: result = NULL");
}

add_ptr add_not(DDMgr_ptr dd, add_ptr a) {
  return checked(dd, Cudd_addNot(mgr(dd), a), "add_not: result = NULL");
}

// Computed as a xor not b. Unlike a BDD negation, an ADD negation builds new nodes, so the
// intermediate is referenced and later released. add_iff reaches the same function by negating the
// exclusive-or.
add_ptr add_xnor(DDMgr_ptr dd, add_ptr a, add_ptr b) {
  DdNode* not_b = checked(dd, Cudd_addNot(mgr(dd), b), "add_xnor: not(b) = NULL");
  return checked_releasing(dd, Cudd_addXor(mgr(dd), a, not_b), not_b, "add_xor: result = NULL");
}

add_ptr add_implies(DDMgr_ptr dd, add_ptr a, add_ptr b) {
  DdNode* not_a = checked(dd, Cudd_addNot(mgr(dd), a), "add_implies: not(a) = NULL");
  return checked_releasing(dd, Cudd_addOr(mgr(dd), not_a, b), not_a, "add_implies: result = NULL");
}

add_ptr add_iff(DDMgr_ptr dd, add_ptr a, add_ptr b) {
  DdNode* x = checked(dd, Cudd_addXor(mgr(dd), a, b), "add_iff: xor(a,b) = NULL");
  return checked_releasing(dd, Cudd_addNot(mgr(dd), x), x, "add_iff: result = NULL");
}

void add_and_accumulate(DDMgr_ptr dd, add_ptr* a, add_ptr b) {
  DdNode* r = checked(dd, Cudd_addAnd(mgr(dd), *a, b), "add_and_accumulate: result = NULL");
  Cudd_RecursiveDeref(mgr(dd), *a);
  *a = r;
}

void add_or_accumulate(DDMgr_ptr dd, add_ptr* a, add_ptr b) {
  DdNode* r = checked(dd, Cudd_addOr(mgr(dd), *a, b), "add_or_accumulate: result = NULL");
  Cudd_RecursiveDeref(mgr(dd), *a);
  *a = r;
}

add_ptr add_ifthenelse(DDMgr_ptr dd, add_ptr c, add_ptr t, add_ptr e) {
  return checked(dd, Cudd_addIte(mgr(dd), c, t, e), "add_ifthenelse: result = NULL");
}

add_ptr add_if_then(DDMgr_ptr dd, add_ptr c, add_ptr t) {
  return checked(dd, Cudd_addIfThen(mgr(dd), c, t), "add_if_then: result = NULL");
}

add_ptr add_apply(DDMgr_ptr dd, FP_A_DD op, add_ptr a, add_ptr b) {
  return checked(dd, Cudd_addApply(mgr(dd), op, a, b, env_data(dd)), "add_apply: result = NULL");
}

// The package's apply takes two diagrams, so the constant true fills the second place. The
// operator is handed that leaf along with each leaf of a and must be written for it.
add_ptr add_monadic_apply(DDMgr_ptr dd, FP_A_DD op, add_ptr a) {
  return checked(dd, Cudd_addApply(mgr(dd), op, a, Cudd_ReadTrue(mgr(dd)), env_data(dd)),
                 "add_monadic_apply: result = NULL");
}

// The cofactors of each variable in the cube are combined with node_plus, so leaves 3 and 4 under
// such a variable become their sum. The cube arrives as a BDD and has to be converted first.
add_ptr add_exist_abstract(DDMgr_ptr dd, add_ptr f, bdd_ptr cube) {
  DdNode* add_cube = checked(dd, Cudd_BddToAdd(mgr(dd), cube), "add_exist_abstract: cube = NULL");
  return checked_releasing(dd, Cudd_addAbstract(mgr(dd), node_plus, f, add_cube, env_data(dd)),
                           add_cube, "add_exist_abstract: result = NULL");
}

add_ptr add_cube_diff(DDMgr_ptr dd, add_ptr a, add_ptr b) {
  return checked(dd, Cudd_addCubeDiff(mgr(dd), a, b), "add_cube_diff: result = NULL");
}

add_ptr add_permute(DDMgr_ptr dd, add_ptr f, int* permutation) {
  return checked(dd, Cudd_addPermute(mgr(dd), f, permutation), "add_permute: result = NULL");
}

// Cudd_Support yields a BDD cube even for an ADD, hence the conversion before it is returned.
add_ptr add_support(DDMgr_ptr dd, add_ptr f) {
  DdNode* support = checked(dd, Cudd_Support(mgr(dd), f), "add_support: tmp_1 = NULL");
  return checked_releasing(dd, Cudd_BddToAdd(mgr(dd), support), support,
                           "add_support: result = NULL");
}

add_ptr add_simplify_assuming(DDMgr_ptr dd, add_ptr f, add_ptr care) {
  return checked(dd, Cudd_addRestrict(mgr(dd), f, care), "add_simplify_assuming: result = NULL");
}

bdd_ptr add_to_bdd(DDMgr_ptr dd, add_ptr f) {
  return checked(dd, Cudd_addBddBooleanMap(mgr(dd), f), "add_to_bdd: result = NULL");
}

// Gives the BDD that is true where the leaf of f exceeds k: for k = 3, a leaf 3 maps to false and
// a leaf 4 to true. The leaves of f must be values that node_gt can compare.
bdd_ptr add_to_bdd_strict_threshold(DDMgr_ptr dd, add_ptr f, int k) {
  NodeMgr_ptr nodes = TesselEnv_nodes(EnvObject_get_environment(dd));
  add_ptr bound = add_leaf(dd, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(k), Nil));
  DdNode* above = checked_releasing(dd, Cudd_addApply(mgr(dd), node_gt, f, bound, env_data(dd)),
                                    bound, "add_apply: result = NULL");
  return checked_releasing(dd, Cudd_addBddBooleanMap(mgr(dd), above), above,
                           "add_to_bdd: result = NULL");
}

add_ptr bdd_to_add(DDMgr_ptr dd, bdd_ptr f) {
  return checked(dd, Cudd_BddToAdd(mgr(dd), f), "bdd_to_add: result = NULL");
}

add_ptr bdd_to_01_add(DDMgr_ptr dd, bdd_ptr f) {
  return checked(dd, Cudd_BddTo01Add(mgr(dd), f), "bdd_to_01_add: result = NULL");
}

int add_size(DDMgr_ptr, add_ptr f) {
  return Cudd_DagSize(f);
}

// Unlike bdd_count_minterm, the count is returned without rounding down.
double add_count_minterm(DDMgr_ptr dd, add_ptr f, int n) {
  return Cudd_CountMinterm(mgr(dd), f, n);
}

// The visit record lives on this stack frame, which is enough because the walk finishes before the
// function returns.
void add_walkleaves(DDMgr_ptr dd, VPFNNF visitor, add_ptr f) {
  LeafVisit visit{dd, visitor};
  Cudd_addWalkLeaves(mgr(dd), visit_leaf, f, &visit);
}
