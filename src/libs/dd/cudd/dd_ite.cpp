// If-then-else, conjunction, exclusive or and implication on BDDs with
// complement edges (Brace, Rudell and Bryant's standard-triple reductions).
// Each recursion normalises its operands so that equivalent calls share one
// computed-table entry: the condition of ite and the then-operand are made
// regular, and the commutative operations order their operands by address.
#include "libs/dd/cudd/dd_internal.h"

using namespace ddi;

namespace ddi {

DdNode* andRec(DdManager* dd, DdNode* f, DdNode* g) {
  DdNode* one = dd->one;
  // Terminal cases.
  if (f == g) return f;
  if (f == Cudd_Not(g)) return Cudd_Not(one);
  if (f == one) return g;
  if (g == one) return f;
  if (f == Cudd_Not(one) || g == Cudd_Not(one)) return Cudd_Not(one);
  if (key(f) > key(g)) std::swap(f, g);
  PairSlot entry = pairSlot(dd, PAIR_AND, f, g);
  if (DdNode* r = pairFind(entry)) return r;
  step(dd);
  DdNode* F = Cudd_Regular(f);
  DdNode* G = Cudd_Regular(g);
  int lf = level(dd, F), lg = level(dd, G);
  int top = lf < lg ? lf : lg;
  unsigned index = lf <= lg ? F->index : G->index;
  DdNode *fT, *fE, *gT, *gE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, g, top, gT, gE);
  // Start loading the computed-table entries and the nodes of both pairs
  // at once, so that their misses overlap: the then pair's are read right
  // away, the else pair's after the whole then recursion.
  prefetchPair(dd, fT, gT, PAIR_AND);
  prefetchPair(dd, fE, gE, PAIR_AND);
  DdNode* T = andRec(dd, fT, gT);
  prefetchResult(T);
  DdNode* E = andRec(dd, fE, gE);
  DdNode* r = uniqueInterAt(dd, top, index, T, E);
  pairStore(entry, r);
  return r;
}

DdNode* xorRec(DdManager* dd, DdNode* f, DdNode* g) {
  DdNode* one = dd->one;
  if (f == g) return Cudd_Not(one);
  if (f == Cudd_Not(g)) return one;
  if (f == Cudd_Not(one)) return g;
  if (g == Cudd_Not(one)) return f;
  if (f == one) return Cudd_Not(g);
  if (g == one) return Cudd_Not(f);
  // xor(!a, b) = !xor(a, b): work on regular operands.
  int c = Cudd_IsComplement(f) ^ Cudd_IsComplement(g);
  f = Cudd_Regular(f);
  g = Cudd_Regular(g);
  if (key(f) > key(g)) std::swap(f, g);
  PairSlot entry = pairSlot(dd, PAIR_XOR, f, g);
  if (DdNode* r = pairFind(entry)) return Cudd_NotCond(r, c);
  step(dd);
  int lf = level(dd, f), lg = level(dd, g);
  int top = lf < lg ? lf : lg;
  unsigned index = lf <= lg ? f->index : g->index;
  DdNode *fT, *fE, *gT, *gE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, g, top, gT, gE);
  prefetchPair(dd, Cudd_Regular(fT), Cudd_Regular(gT), PAIR_XOR);
  prefetchPair(dd, Cudd_Regular(fE), Cudd_Regular(gE), PAIR_XOR);
  DdNode* T = xorRec(dd, fT, gT);
  prefetchResult(T);
  DdNode* E = xorRec(dd, fE, gE);
  DdNode* r = uniqueInterAt(dd, top, index, T, E);
  pairStore(entry, r);
  return Cudd_NotCond(r, c);
}

DdNode* iteRec(DdManager* dd, DdNode* f, DdNode* g, DdNode* h) {
  DdNode* one = dd->one;
  DdNode* zero = Cudd_Not(one);
  if (f == one) return g;
  if (f == zero) return h;
  // Replace operands equal to the condition by constants.
  if (g == f)
    g = one;
  else if (g == Cudd_Not(f))
    g = zero;
  if (h == f)
    h = zero;
  else if (h == Cudd_Not(f))
    h = one;
  if (g == h) return g;
  if (g == one && h == zero) return f;
  if (g == zero && h == one) return Cudd_Not(f);
  if (g == one) return orRec(dd, f, h);
  if (h == zero) return andRec(dd, f, g);
  if (g == zero) return andRec(dd, Cudd_Not(f), h);
  if (h == one) return Cudd_Not(andRec(dd, f, Cudd_Not(g)));
  if (g == Cudd_Not(h)) return Cudd_Not(xorRec(dd, f, g));
  // Standard triple: regular condition, regular then-operand.
  if (Cudd_IsComplement(f)) {
    f = Cudd_Not(f);
    std::swap(g, h);
  }
  int c = 0;
  if (Cudd_IsComplement(g)) {
    g = Cudd_Not(g);
    h = Cudd_Not(h);
    c = 1;
  }
  uintptr_t hk = tagKey(TAG_ITE, h);
  CacheEntry* entry = cacheSlot(dd, key(f), key(g), hk);
  if (DdNode* r = cacheFind(entry, key(f), key(g), hk)) return Cudd_NotCond(r, c);
  step(dd);
  int lf = level(dd, f), lg = levelOf(dd, g), lh = levelOf(dd, h);
  int top = lf;
  unsigned index = f->index;
  if (lg < top) {
    top = lg;
    index = Cudd_Regular(g)->index;
  }
  if (lh < top) {
    top = lh;
    index = Cudd_Regular(h)->index;
  }
  DdNode *fT, *fE, *gT, *gE, *hT, *hE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, g, top, gT, gE);
  cofactors(dd, h, top, hT, hE);
  DdNode* T = iteRec(dd, fT, gT, hT);
  prefetchResult(T);
  DdNode* E = iteRec(dd, fE, gE, hE);
  DdNode* r = uniqueInterAt(dd, top, index, T, E);
  cacheStore(entry, key(f), key(g), hk, r);
  return Cudd_NotCond(r, c);
}

// Whether f implies g.
bool leqRec(DdManager* dd, DdNode* f, DdNode* g) {
  DdNode* one = dd->one;
  DdNode* zero = Cudd_Not(one);
  if (f == g || g == one || f == zero) return true;
  if (f == one || g == zero) return false;
  if (f == Cudd_Not(g)) return false; // f <= !f only for f == 0, handled above
  // f <= g  iff  !g <= !f: keep f regular.
  if (Cudd_IsComplement(f)) {
    DdNode* t = f;
    f = Cudd_Not(g);
    g = Cudd_Not(t);
  }
  uintptr_t h = tagKey(TAG_LEQ);
  if (DdNode* r = cacheLookup(dd, key(f), key(g), h)) return r == one;
  step(dd);
  int lf = levelOf(dd, f), lg = levelOf(dd, g);
  int top = lf < lg ? lf : lg;
  DdNode *fT, *fE, *gT, *gE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, g, top, gT, gE);
  bool res = leqRec(dd, fT, gT) && leqRec(dd, fE, gE);
  cacheInsert(dd, key(f), key(g), h, res ? one : zero);
  return res;
}

} // namespace ddi

DdNode* Cudd_bddIthVar(DdManager* dd, int i) {
  if (i < 0 || i > CUDD_MAXINDEX - 2) return nullptr;
  if (i < dd->size) return dd->vars[i];
  return runNodeOp(dd, {}, [&] {
    ensureVars(dd, i);
    return dd->vars[i];
  });
}

DdNode* Cudd_bddNewVar(DdManager* dd) {
  return Cudd_bddIthVar(dd, dd->size);
}

DdNode* Cudd_bddIte(DdManager* dd, DdNode* f, DdNode* g, DdNode* h) {
  return runNodeOp(dd, {f, g, h}, [&] { return iteRec(dd, f, g, h); });
}

DdNode* Cudd_bddAnd(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return andRec(dd, f, g); });
}

DdNode* Cudd_bddOr(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return orRec(dd, f, g); });
}

DdNode* Cudd_bddNand(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return Cudd_Not(andRec(dd, f, g)); });
}

DdNode* Cudd_bddNor(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return Cudd_Not(orRec(dd, f, g)); });
}

DdNode* Cudd_bddXor(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return xorRec(dd, f, g); });
}

DdNode* Cudd_bddXnor(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return Cudd_Not(xorRec(dd, f, g)); });
}

int Cudd_bddLeq(DdManager* dd, DdNode* f, DdNode* g) {
  return runOp<int>(dd, {f, g}, 0, [&] { return leqRec(dd, f, g) ? 1 : 0; });
}
