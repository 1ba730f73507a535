// Substitution: variable permutation of BDDs and ADDs (the renaming between
// current and next state variables), swapping of two variable vectors, and
// functional composition of one variable. Permutation memoises per call in
// a local table (every node once, whatever the computed table loses) and
// keeps its results in the computed table under the permutation's identity,
// so that a client renaming the same diagrams again and again (a monitor's
// images, one pair of renamings per step) finds them there.
#include "libs/dd/cudd/dd_internal.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace ddi;

namespace {

// The number of permutations whose identities are kept: a client renames
// with a few (current to next state and back); one more replaces the
// oldest.
constexpr size_t kKeptPermutations = 8;
// The largest manager whose permutations keep their results in the
// computed table.
constexpr int kCachedPermutationVars = 4096;

// The identity of the permutation of the manager's n variables: the same
// for the same content (a client's array is reused and rewritten, so its
// address would not do); a new content gets an identity never given
// before, so that no computed-table entry of a forgotten one answers for it.
uintptr_t permutationId(DdManager* dd, const int* permut, int n) {
  auto& kept = dd->permutations;
  for (auto& [id, content] : kept) {
    if (content.size() == static_cast<size_t>(n) &&
        std::equal(content.begin(), content.end(), permut))
      return id;
  }
  if (kept.size() == kKeptPermutations) kept.erase(kept.begin());
  kept.emplace_back(++dd->lastPermutationId, std::vector<int>(permut, permut + n));
  return dd->lastPermutationId;
}

struct Permuter {
  DdManager* dd;
  const int* perm;
  bool add;
  uintptr_t id;
  NodeMemo memo; // regular node -> image

  DdNode* run(DdNode* f) {
    DdNode* R = Cudd_Regular(f);
    if (R->index == CUDD_CONST_INDEX) return f;
    if (DdNode* r = memo.find(R)) return Cudd_NotCond(r, Cudd_IsComplement(f));
    const uintptr_t h = tagKey(add ? TAG_ADD_PERMUTE : TAG_PERMUTE);
    if (id != 0)
      if (DdNode* r = cacheLookup(dd, key(R), id, h)) return Cudd_NotCond(r, Cudd_IsComplement(f));
    step(dd);
    DdNode* T = run(R->type.kids.T);
    DdNode* E = run(R->type.kids.E);
    int target = perm[R->index];
    if (target < 0) throw Abort{CUDD_INVALID_ARG};
    if (target >= dd->size) ensureVars(dd, target);
    DdNode* r;
    int lt = dd->perm[target];
    if (lt < levelOf(dd, T) && lt < levelOf(dd, E)) {
      // The target lies above both images (the usual renaming that keeps
      // the order): the node itself, with no computed-table probe.
      r = uniqueInterAt(dd, lt, static_cast<unsigned>(target), T, E);
    } else {
      r = add ? addIteRec(dd, addVar(dd, target), T, E) : iteRec(dd, dd->vars[target], T, E);
    }
    memo.insert(R, r);
    if (id != 0) cacheInsert(dd, key(R), id, h, r);
    return Cudd_NotCond(r, Cudd_IsComplement(f));
  }
};

// Only the entries of the variables that f reads are looked at (checked and
// their targets made when new), so that renaming a small diagram in a
// manager of many variables costs the diagram's size, not the manager's.
DdNode* permute(DdManager* dd, DdNode* f, const int* permut, bool add) {
  if (permut == nullptr) throw Abort{CUDD_INVALID_ARG};
  // Telling a permutation's content from the kept ones costs a pass over
  // the manager's variables: in a manager of many variables that would cost
  // more than renaming a small diagram, so there only the call's own memo
  // keeps results (identity 0: no computed-table entries).
  const uintptr_t id = dd->size <= kCachedPermutationVars ? permutationId(dd, permut, dd->size) : 0;
  Permuter p{dd, permut, add, id, {}};
  return p.run(f);
}

DdNode* composeRec(DdManager* dd, DdNode* f, DdNode* g, int v) {
  DdNode* F = Cudd_Regular(f);
  if (level(dd, F) > dd->perm[v]) return f;
  int c = Cudd_IsComplement(f);
  uintptr_t h = tagKey(TAG_COMPOSE, dd->vars[v]);
  if (DdNode* r = cacheLookup(dd, key(F), key(g), h)) return Cudd_NotCond(r, c);
  step(dd);
  DdNode* T = F->type.kids.T;
  DdNode* E = F->type.kids.E;
  DdNode* r;
  if (F->index == static_cast<unsigned>(v)) {
    r = iteRec(dd, g, T, E);
  } else {
    DdNode* t = composeRec(dd, T, g, v);
    DdNode* e = composeRec(dd, E, g, v);
    r = iteRec(dd, dd->vars[F->index], t, e);
  }
  cacheInsert(dd, key(F), key(g), h, r);
  return Cudd_NotCond(r, c);
}

} // namespace

DdNode* Cudd_bddPermute(DdManager* dd, DdNode* f, int* permut) {
  return runNodeOp(dd, {f}, [&] { return permute(dd, f, permut, false); });
}

DdNode* Cudd_addPermute(DdManager* dd, DdNode* f, int* permut) {
  return runNodeOp(dd, {f}, [&] { return permute(dd, f, permut, true); });
}

DdNode* Cudd_bddSwapVariables(DdManager* dd, DdNode* f, DdNode** x, DdNode** y, int n) {
  return runNodeOp(dd, {f}, [&]() -> DdNode* {
    std::vector<int> perm(static_cast<size_t>(dd->size));
    for (int i = 0; i < dd->size; ++i)
      perm[i] = i;
    for (int i = 0; i < n; ++i) {
      int xi = static_cast<int>(Cudd_Regular(x[i])->index);
      int yi = static_cast<int>(Cudd_Regular(y[i])->index);
      if (xi >= dd->size || yi >= dd->size) throw Abort{CUDD_INVALID_ARG};
      perm[xi] = yi;
      perm[yi] = xi;
    }
    return permute(dd, f, perm.data(), false);
  });
}

DdNode* Cudd_bddCompose(DdManager* dd, DdNode* f, DdNode* g, int v) {
  if (v < 0 || v >= dd->size) return nullptr;
  return runNodeOp(dd, {f, g}, [&] { return composeRec(dd, f, g, v); });
}
