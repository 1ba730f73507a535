// Generalised cofactors (Coudert and Madre): constrain, which maps every
// point outside the care set to its nearest point inside it, and restrict,
// which also abstracts care-set variables absent from f; both for BDDs, and
// restrict for ADDs over TRUE/FALSE care sets. Cofactor by a cube is
// constrain by that cube.
#include "libs/dd/cudd/dd_internal.h"

using namespace ddi;

namespace {

DdNode* constrainRec(DdManager* dd, DdNode* f, DdNode* c) {
  DdNode* one = dd->one;
  DdNode* zero = Cudd_Not(one);
  if (c == one || isConst(f)) return f;
  if (c == zero) return zero;
  if (f == c) return one;
  if (f == Cudd_Not(c)) return zero;
  int comp = Cudd_IsComplement(f);
  f = Cudd_Regular(f);
  uintptr_t h = tagKey(TAG_CONSTRAIN);
  if (DdNode* r = cacheLookup(dd, key(f), key(c), h)) return Cudd_NotCond(r, comp);
  step(dd);
  int lf = level(dd, f), lc = levelOf(dd, c);
  int top = lf < lc ? lf : lc;
  unsigned index = lf <= lc ? f->index : Cudd_Regular(c)->index;
  DdNode *fT, *fE, *cT, *cE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, c, top, cT, cE);
  DdNode* r;
  if (cE == zero) {
    r = constrainRec(dd, fT, cT);
  } else if (cT == zero) {
    r = constrainRec(dd, fE, cE);
  } else {
    DdNode* T = constrainRec(dd, fT, cT);
    DdNode* E = constrainRec(dd, fE, cE);
    r = uniqueInter(dd, index, T, E);
  }
  cacheInsert(dd, key(f), key(c), h, r);
  return Cudd_NotCond(r, comp);
}

DdNode* restrictRec(DdManager* dd, DdNode* f, DdNode* c) {
  DdNode* one = dd->one;
  DdNode* zero = Cudd_Not(one);
  if (c == one || isConst(f)) return f;
  if (c == zero) return zero;
  if (f == c) return one;
  if (f == Cudd_Not(c)) return zero;
  int comp = Cudd_IsComplement(f);
  f = Cudd_Regular(f);
  uintptr_t h = tagKey(TAG_RESTRICT);
  if (DdNode* r = cacheLookup(dd, key(f), key(c), h)) return Cudd_NotCond(r, comp);
  step(dd);
  int lf = level(dd, f), lc = levelOf(dd, c);
  DdNode* r;
  DdNode *cT, *cE;
  if (lc < lf) {
    // The care set's top variable does not occur in f: abstract it.
    cofactors(dd, c, lc, cT, cE);
    r = restrictRec(dd, f, orRec(dd, cT, cE));
  } else {
    DdNode *fT, *fE;
    cofactors(dd, f, lf, fT, fE);
    cofactors(dd, c, lf, cT, cE);
    if (cE == zero) {
      r = restrictRec(dd, fT, cT);
    } else if (cT == zero) {
      r = restrictRec(dd, fE, cE);
    } else {
      DdNode* T = restrictRec(dd, fT, cT);
      DdNode* E = restrictRec(dd, fE, cE);
      r = uniqueInter(dd, f->index, T, E);
    }
  }
  cacheInsert(dd, key(f), key(c), h, r);
  return Cudd_NotCond(r, comp);
}

DdNode* addRestrictRec(DdManager* dd, DdNode* f, DdNode* c) {
  DdNode* tl = dd->one;
  DdNode* fl = dd->falseLeaf;
  if (c == tl || c == fl || isConst(f)) return f;
  uintptr_t h = tagKey(TAG_ADD_RESTRICT);
  if (DdNode* r = cacheLookup(dd, key(f), key(c), h)) return r;
  step(dd);
  int lf = level(dd, f), lc = level(dd, c);
  DdNode* r;
  if (lc < lf) {
    r = addRestrictRec(dd, f, addOrRec(dd, c->type.kids.T, c->type.kids.E));
  } else {
    DdNode *fT, *fE, *cT, *cE;
    cofactors(dd, f, lf, fT, fE);
    cofactors(dd, c, lf, cT, cE);
    if (cE == fl) {
      r = addRestrictRec(dd, fT, cT);
    } else if (cT == fl) {
      r = addRestrictRec(dd, fE, cE);
    } else {
      DdNode* T = addRestrictRec(dd, fT, cT);
      DdNode* E = addRestrictRec(dd, fE, cE);
      r = uniqueInter(dd, f->index, T, E);
    }
  }
  cacheInsert(dd, key(f), key(c), h, r);
  return r;
}

} // namespace

DdNode* Cudd_bddConstrain(DdManager* dd, DdNode* f, DdNode* c) {
  return runNodeOp(dd, {f, c}, [&] { return constrainRec(dd, f, c); });
}

DdNode* Cudd_Cofactor(DdManager* dd, DdNode* f, DdNode* cube) {
  return runNodeOp(dd, {f, cube}, [&]() -> DdNode* {
    if (cube == Cudd_Not(dd->one)) throw Abort{CUDD_INVALID_ARG};
    return constrainRec(dd, f, cube);
  });
}

DdNode* Cudd_bddRestrict(DdManager* dd, DdNode* f, DdNode* c) {
  return runNodeOp(dd, {f, c}, [&] {
    DdNode* r = restrictRec(dd, f, c);
    // Restrict is a heuristic: keep f when it did not get smaller.
    if (dagSize(r) > dagSize(f)) return f;
    return r;
  });
}

DdNode* Cudd_addRestrict(DdManager* dd, DdNode* f, DdNode* c) {
  return runNodeOp(dd, {f, c}, [&] { return addRestrictRec(dd, f, c); });
}
