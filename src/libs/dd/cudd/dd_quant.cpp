// Quantification: existential and universal abstraction of a positive cube
// of variables, the relational product (conjunction and abstraction in one
// pass, the image step of symbolic model checking), and the difference of
// positive BDD cubes.
#include "libs/dd/cudd/dd_internal.h"

using namespace ddi;

namespace ddi {

bool isPositiveCube(DdManager* dd, DdNode* cube) {
  if (Cudd_IsComplement(cube)) return false;
  while (cube != dd->one) {
    if (Cudd_IsComplement(cube) || isConst(cube)) return false;
    if (cube->type.kids.E != Cudd_Not(dd->one)) return false;
    cube = cube->type.kids.T;
  }
  return true;
}

DdNode* existRec(DdManager* dd, DdNode* f, DdNode* cube) {
  DdNode* one = dd->one;
  if (isConst(f) || cube == one) return f;
  int lf = levelOf(dd, f);
  // Variables of the cube above f's top do not occur in f.
  int lc = level(dd, cube);
  while (lc < lf) {
    cube = cube->type.kids.T;
    if (cube == one) return f;
    lc = level(dd, cube);
  }
  uintptr_t h = tagKey(TAG_EXIST);
  CacheEntry* entry = cacheSlot(dd, key(f), key(cube), h);
  if (DdNode* r = cacheFind(entry, key(f), key(cube), h)) return r;
  step(dd);
  DdNode *fT, *fE;
  cofactorsAt(f, lf, lf, fT, fE);
  DdNode* r;
  if (lc == lf) {
    DdNode* rest = cube->type.kids.T;
    DdNode* T = existRec(dd, fT, rest);
    if (T == one) {
      r = one;
    } else {
      DdNode* E = existRec(dd, fE, rest);
      r = orRec(dd, T, E);
    }
  } else {
    DdNode* T = existRec(dd, fT, cube);
    prefetchResult(T);
    DdNode* E = existRec(dd, fE, cube);
    r = uniqueInterAt(dd, lf, Cudd_Regular(f)->index, T, E);
  }
  cacheStore(dd, entry, key(f), key(cube), h, r);
  return r;
}

} // namespace ddi

namespace {

template <bool kAhead> DdNode* andAbsStep(DdManager* dd, DdNode* f, DdNode* g, DdNode* cube);

// The relational product of f and g with the variables of cube quantified.
// The cases that need no step of their own are settled here, inlined into
// the callers, so that they cost no call: most pairs are two different
// nodes, neither of them a leaf, under a cube not used up, which four
// comparisons tell.
template <bool kAhead>
[[gnu::always_inline]] inline DdNode* andAbsRec(DdManager* dd, DdNode* f, DdNode* g, DdNode* cube) {
  DdNode* one = dd->one;
  DdNode* F = Cudd_Regular(f);
  DdNode* G = Cudd_Regular(g);
  if (F != G && F != one && G != one && cube != one) return andAbsStep<kAhead>(dd, f, g, cube);
  DdNode* zero = Cudd_Not(one);
  if (f == zero || g == zero || f == Cudd_Not(g)) return zero;
  if (f == one && g == one) return one;
  if (cube == one) return andRec(dd, f, g);
  if (f == one || f == g) return existRec(dd, g, cube);
  if (g == one) return existRec(dd, f, cube);
  return andAbsStep<kAhead>(dd, f, g, cube);
}

// The relational product of a pair that andAbsRec did not settle; with
// kAhead (a large store, see loadsAhead) it starts loading the cofactors'
// nodes.
template <bool kAhead> DdNode* andAbsStep(DdManager* dd, DdNode* f, DdNode* g, DdNode* cube) {
  DdNode* one = dd->one;
  if (key(f) > key(g)) std::swap(f, g);
  int lf = levelOf(dd, f), lg = levelOf(dd, g);
  int top = lf < lg ? lf : lg;
  int lc = level(dd, cube);
  while (lc < top) {
    cube = cube->type.kids.T;
    if (cube == one) return andRec(dd, f, g);
    lc = level(dd, cube);
  }
  uintptr_t h = tagKey(TAG_ANDABS, cube);
  CacheEntry* entry = cacheSlot(dd, key(f), key(g), h);
  if (DdNode* r = cacheFind(entry, key(f), key(g), h)) return r;
  step(dd);
  unsigned index = lf <= lg ? Cudd_Regular(f)->index : Cudd_Regular(g)->index;
  DdNode *fT, *fE, *gT, *gE;
  cofactorsAt(f, lf, top, fT, fE);
  cofactorsAt(g, lg, top, gT, gE);
  // Start loading the four cofactors' nodes, which the recursions read
  // first, so that their misses overlap.
  if constexpr (kAhead) {
    __builtin_prefetch(Cudd_Regular(fT));
    __builtin_prefetch(Cudd_Regular(gT));
    __builtin_prefetch(Cudd_Regular(fE));
    __builtin_prefetch(Cudd_Regular(gE));
  }
  DdNode* r;
  if (lc == top) {
    DdNode* rest = cube->type.kids.T;
    DdNode* T = andAbsRec<kAhead>(dd, fT, gT, rest);
    if (T == one) {
      r = one;
    } else {
      DdNode* E = andAbsRec<kAhead>(dd, fE, gE, rest);
      r = orRec(dd, T, E);
    }
  } else {
    DdNode* T = andAbsRec<kAhead>(dd, fT, gT, cube);
    if constexpr (kAhead) prefetchResult(T);
    DdNode* E = andAbsRec<kAhead>(dd, fE, gE, cube);
    r = stepResult(dd, top, index, T, E, f, fT, fE, g, gT, gE);
  }
  cacheStore(dd, entry, key(f), key(g), h, r);
  return r;
}

bool checkCube(DdManager* dd, DdNode* cube) {
  if (isPositiveCube(dd, cube)) return true;
  std::fprintf(dd->err, "Error: Can only abstract positive cubes\n");
  return false;
}

DdNode* bddCubeDiffRec(DdManager* dd, DdNode* a, DdNode* b) {
  DdNode* one = dd->one;
  if (a == Cudd_Not(one) || b == Cudd_Not(one)) {
    fatalError(dd, "cudd_bddCubeDiff: f == FALSE || g == FALSE");
  }
  if (a == one) return a;
  if (b == one) return a;
  int la = level(dd, a), lb = level(dd, b);
  if (lb < la) return bddCubeDiffRec(dd, a, b->type.kids.T);
  if (la == lb) return bddCubeDiffRec(dd, a->type.kids.T, b->type.kids.T);
  uintptr_t h = tagKey(TAG_BDD_CUBEDIFF);
  if (DdNode* r = cacheLookup(dd, key(a), key(b), h)) return r;
  step(dd);
  DdNode* rest = bddCubeDiffRec(dd, a->type.kids.T, b);
  DdNode* r = uniqueInter(dd, a->index, rest, Cudd_Not(one));
  cacheInsert(dd, key(a), key(b), h, r);
  return r;
}

} // namespace

DdNode* Cudd_bddExistAbstract(DdManager* dd, DdNode* f, DdNode* cube) {
  return runNodeOp(dd, {f, cube}, [&]() -> DdNode* {
    if (!checkCube(dd, cube)) throw Abort{CUDD_INVALID_ARG};
    return existRec(dd, f, cube);
  });
}

DdNode* Cudd_bddUnivAbstract(DdManager* dd, DdNode* f, DdNode* cube) {
  return runNodeOp(dd, {f, cube}, [&]() -> DdNode* {
    if (!checkCube(dd, cube)) throw Abort{CUDD_INVALID_ARG};
    return Cudd_Not(existRec(dd, Cudd_Not(f), cube));
  });
}

DdNode* Cudd_bddAndAbstract(DdManager* dd, DdNode* f, DdNode* g, DdNode* cube) {
  return runNodeOp(dd, {f, g, cube}, [&]() -> DdNode* {
    if (!checkCube(dd, cube)) throw Abort{CUDD_INVALID_ARG};
    return loadsAhead(dd) ? andAbsRec<true>(dd, f, g, cube) : andAbsRec<false>(dd, f, g, cube);
  });
}

DdNode* Cudd_bddCubeDiff(DdManager* dd, DdNode* a, DdNode* b) {
  return runNodeOp(dd, {a, b}, [&]() -> DdNode* {
    // The logical zero is the fatal case, tested before the shape.
    if (a != Cudd_Not(dd->one) && b != Cudd_Not(dd->one)) {
      if (!isPositiveCube(dd, a)) {
        std::fprintf(dd->err, "Error: (arg_1) Can only abstract positive cubes\n");
        throw Abort{CUDD_INVALID_ARG};
      }
      if (!isPositiveCube(dd, b)) {
        std::fprintf(dd->err, "Error: (arg_2) Can only abstract positive cubes\n");
        throw Abort{CUDD_INVALID_ARG};
      }
    }
    return bddCubeDiffRec(dd, a, b);
  });
}
