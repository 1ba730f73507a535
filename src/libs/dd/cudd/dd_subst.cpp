// Substitution: variable permutation of BDDs and ADDs (the renaming between
// current and next state variables), swapping of two variable vectors, and
// functional composition of one variable. Permutation memoises per call in
// a local table since its key (the permutation) is not a diagram.
#include "libs/dd/cudd/dd_internal.h"

#include <unordered_map>

using namespace ddi;

namespace {

struct Permuter {
  DdManager* dd;
  const int* perm;
  bool add;
  std::unordered_map<DdNode*, DdNode*> memo; // regular node -> image

  DdNode* run(DdNode* f) {
    DdNode* R = Cudd_Regular(f);
    if (R->index == CUDD_CONST_INDEX) return f;
    auto it = memo.find(R);
    if (it != memo.end()) return Cudd_NotCond(it->second, Cudd_IsComplement(f));
    step(dd);
    DdNode* T = run(R->type.kids.T);
    DdNode* E = run(R->type.kids.E);
    int target = perm[R->index];
    DdNode* r = add ? addIteRec(dd, addVar(dd, target), T, E) : iteRec(dd, dd->vars[target], T, E);
    memo.emplace(R, r);
    return Cudd_NotCond(r, Cudd_IsComplement(f));
  }
};

DdNode* permute(DdManager* dd, DdNode* f, const int* permut, bool add) {
  if (permut == nullptr) throw Abort{CUDD_INVALID_ARG};
  int n = dd->size;
  for (int i = 0; i < n; ++i) {
    if (permut[i] < 0) throw Abort{CUDD_INVALID_ARG};
  }
  for (int i = 0; i < n; ++i)
    ensureVars(dd, permut[i]);
  Permuter p{dd, permut, add, {}};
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
