// If-then-else, conjunction, exclusive or and implication on BDDs with
// complement edges (Brace, Rudell and Bryant's standard-triple reductions).
// Each recursion normalises its operands so that equivalent calls share one
// computed-table entry: the condition of ite and the then-operand are made
// regular, and the commutative operations order their operands by address.
#include "libs/dd/cudd/dd_internal.h"

using namespace ddi;

namespace ddi {

namespace {

// The conjunction's terminal cases: the result, or null when the pair needs
// the recursion.
// Most pairs are two different nodes, neither of them a leaf: three
// comparisons of the regular nodes tell them.
inline DdNode* andTerminal(DdNode* one, DdNode* f, DdNode* g) {
  DdNode* F = Cudd_Regular(f);
  DdNode* G = Cudd_Regular(g);
  if (F != G && F != one && G != one) return nullptr;
  if (f == g) return f;
  if (F == G) return Cudd_Not(one); // f == !g
  if (f == one) return g;
  if (g == one) return f;
  return Cudd_Not(one); // one of them is the logical zero
}

// The computed-table slot of a non-terminal pair, its operands ordered.
inline PairSlot andSlot(const DdManager* dd, DdNode*& f, DdNode*& g) {
  if (key(f) > key(g)) std::swap(f, g);
  return pairSlot(dd, PAIR_AND, f, g);
}

// The conjunction of an ordered non-terminal pair whose slot is known. The
// parent sorts out its children's terminal cases and slots, so that the else
// pair's entry and nodes load while the then recursion runs, at no cost of
// its own: a recursion never computes a slot twice.
// With kAhead (a large store, see loadsAhead) it starts loading what the
// next steps read. The callers probe the entry (andCached): a result found
// there costs no call.
template <bool kAhead> DdNode* andStep(DdManager* dd, DdNode* f, DdNode* g, const PairSlot& entry);
template <bool kAhead>
[[gnu::always_inline]] inline DdNode* andCached(DdManager* dd, DdNode* f, DdNode* g,
                                                const PairSlot& entry) {
  if (DdNode* r = pairFind(entry)) return r;
  return andStep<kAhead>(dd, f, g, entry);
}
template <bool kAhead> DdNode* andStep(DdManager* dd, DdNode* f, DdNode* g, const PairSlot& entry) {
  step(dd);
  DdNode* one = dd->one;
  DdNode* F = Cudd_Regular(f);
  DdNode* G = Cudd_Regular(g);
  int lf = level(dd, F), lg = level(dd, G);
  int top = lf < lg ? lf : lg;
  unsigned index = lf <= lg ? F->index : G->index;
  DdNode *fT, *fE, *gT, *gE;
  cofactorsAt(f, lf, top, fT, fE);
  cofactorsAt(g, lg, top, gT, gE);
  // The pairs as their recursions take them (ordered).
  DdNode *e1 = fE, *e2 = gE;
  DdNode* E = andTerminal(one, e1, e2);
  PairSlot elseEntry;
  if (E == nullptr) {
    elseEntry = andSlot(dd, e1, e2);
    if constexpr (kAhead) {
      __builtin_prefetch(elseEntry.e);
      __builtin_prefetch(Cudd_Regular(e1));
      __builtin_prefetch(Cudd_Regular(e2));
    }
  }
  DdNode* T = andTerminal(one, fT, gT);
  if (T == nullptr) {
    DdNode *t1 = fT, *t2 = gT;
    PairSlot thenEntry = andSlot(dd, t1, t2);
    T = andCached<kAhead>(dd, t1, t2, thenEntry);
  }
  if constexpr (kAhead) prefetchResult(T);
  if (E == nullptr) E = andCached<kAhead>(dd, e1, e2, elseEntry);
  DdNode* r = stepResult(dd, top, index, T, E, f, fT, fE, g, gT, gE);
  pairStore(dd, entry, r);
  return r;
}

} // namespace

DdNode* andRec(DdManager* dd, DdNode* f, DdNode* g) {
  if (DdNode* r = andTerminal(dd->one, f, g)) return r;
  PairSlot entry = andSlot(dd, f, g);
  return loadsAhead(dd) ? andCached<true>(dd, f, g, entry) : andCached<false>(dd, f, g, entry);
}

namespace {

// The exclusive or's terminal cases: the result, or null when the pair needs
// the recursion (two different non-leaf nodes, told as in andTerminal).
inline DdNode* xorTerminal(DdNode* one, DdNode* f, DdNode* g) {
  DdNode* F = Cudd_Regular(f);
  DdNode* G = Cudd_Regular(g);
  if (F != G && F != one && G != one) return nullptr;
  if (f == g) return Cudd_Not(one);
  if (F == G) return one; // f == !g
  if (F == one) return Cudd_NotCond(g, f == one);
  return Cudd_NotCond(f, g == one);
}

// xor(!a, b) = !xor(a, b): the slot of a non-terminal pair made regular and
// ordered, and in c the complement its result takes.
inline PairSlot xorSlot(const DdManager* dd, DdNode*& f, DdNode*& g, int& c) {
  c = Cudd_IsComplement(f) ^ Cudd_IsComplement(g);
  f = Cudd_Regular(f);
  g = Cudd_Regular(g);
  if (key(f) > key(g)) std::swap(f, g);
  return pairSlot(dd, PAIR_XOR, f, g);
}

// The exclusive or of a regular ordered non-terminal pair whose slot is
// known; the children's terminal cases and slots as in andStep, the entry
// probed by the callers (xorCached).
template <bool kAhead> DdNode* xorStep(DdManager* dd, DdNode* f, DdNode* g, const PairSlot& entry);
template <bool kAhead>
[[gnu::always_inline]] inline DdNode* xorCached(DdManager* dd, DdNode* f, DdNode* g,
                                                const PairSlot& entry) {
  if (DdNode* r = pairFind(entry)) return r;
  return xorStep<kAhead>(dd, f, g, entry);
}
template <bool kAhead> DdNode* xorStep(DdManager* dd, DdNode* f, DdNode* g, const PairSlot& entry) {
  step(dd);
  DdNode* one = dd->one;
  int lf = level(dd, f), lg = level(dd, g);
  int top = lf < lg ? lf : lg;
  unsigned index = lf <= lg ? f->index : g->index;
  DdNode *fT, *fE, *gT, *gE;
  cofactorsAt(f, lf, top, fT, fE);
  cofactorsAt(g, lg, top, gT, gE);
  DdNode* E = xorTerminal(one, fE, gE);
  PairSlot elseEntry;
  int elseNot = 0;
  if (E == nullptr) {
    elseEntry = xorSlot(dd, fE, gE, elseNot);
    if constexpr (kAhead) {
      __builtin_prefetch(elseEntry.e);
      __builtin_prefetch(fE);
      __builtin_prefetch(gE);
    }
  }
  DdNode* T = xorTerminal(one, fT, gT);
  if (T == nullptr) {
    int thenNot;
    PairSlot thenEntry = xorSlot(dd, fT, gT, thenNot);
    T = Cudd_NotCond(xorCached<kAhead>(dd, fT, gT, thenEntry), thenNot);
  }
  if constexpr (kAhead) prefetchResult(T);
  if (E == nullptr) E = Cudd_NotCond(xorCached<kAhead>(dd, fE, gE, elseEntry), elseNot);
  DdNode* r = uniqueInterAt(dd, top, index, T, E);
  pairStore(dd, entry, r);
  return r;
}

} // namespace

DdNode* xorRec(DdManager* dd, DdNode* f, DdNode* g) {
  if (DdNode* r = xorTerminal(dd->one, f, g)) return r;
  int c;
  PairSlot entry = xorSlot(dd, f, g, c);
  DdNode* r = loadsAhead(dd) ? xorCached<true>(dd, f, g, entry) : xorCached<false>(dd, f, g, entry);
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
  cofactorsAt(f, lf, top, fT, fE);
  cofactorsAt(g, lg, top, gT, gE);
  cofactorsAt(h, lh, top, hT, hE);
  DdNode* T = iteRec(dd, fT, gT, hT);
  prefetchResult(T);
  DdNode* E = iteRec(dd, fE, gE, hE);
  DdNode* r = uniqueInterAt(dd, top, index, T, E);
  cacheStore(dd, entry, key(f), key(g), hk, r);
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
  cofactorsAt(f, lf, top, fT, fE);
  cofactorsAt(g, lg, top, gT, gE);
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
