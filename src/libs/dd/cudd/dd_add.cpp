// ADDs whose leaves are client values: leaf creation, projections,
// if-then-else, apply of a client operation, the Boolean operations over
// TRUE/FALSE leaves with failure leaves travelling through them, abstraction,
// if-then / else with the no-value leaf, the first defined value, the leaf
// walk, and the conversions between BDDs and ADDs. Boolean operations test
// their operands in a fixed order (dominating constants, failure leaves,
// type errors) and order commuting operands by address before the cache.
#include "libs/dd/cudd/dd_internal.h"

#include <unordered_map>
#include <unordered_set>

using namespace ddi;

namespace {

inline bool isBoolLeaf(DdManager* dd, DdNode* f) {
  return f == dd->one || f == dd->falseLeaf;
}

// Levels count downward from the root, so the smaller level is the node nearer the top; on a tie
// either node has the same variable. Callers pass at least one non-leaf, so the result's index
// names a real variable.
DdNode* topVar(DdManager* dd, DdNode* f, DdNode* g, int& top) {
  int lf = level(dd, f), lg = level(dd, g);
  top = lf < lg ? lf : lg;
  return lf <= lg ? f : g;
}

// Conjunction and disjunction of Boolean ADDs share one recursion: the
// dominating leaf (FALSE for and, TRUE for or) wins at once, then failure
// leaves (the first one wins), then type errors for any leaf other than the
// two Boolean ones (also against the neutral leaf), then the neutral
// shortcuts.
DdNode* addAndOrRec(DdManager* dd, DdNode* f, DdNode* g, DdNode* dominant, DdNode* neutral,
                    uintptr_t h) {
  if (f == dominant || g == dominant) return dominant;
  if (leafIsFailure(dd, f)) return f;
  if (leafIsFailure(dd, g)) return g;
  // Both constant tests come before the f == g shortcut, so combining a non-Boolean leaf with
  // itself still goes to typeError instead of returning that leaf.
  if (isConst(f) && f != neutral) typeError(dd, f);
  if (isConst(g) && g != neutral) typeError(dd, g);
  if (g == neutral || f == g) return f;
  if (f == neutral) return g;
  // Conjunction and disjunction commute, so one operand order lets (f, g) and (g, f) share a cache
  // entry. Neither operand is a constant from here on.
  if (key(f) < key(g)) std::swap(f, g);
  if (DdNode* r = cacheLookup(dd, key(f), key(g), h)) return r;
  step(dd);
  int top;
  DdNode* v = topVar(dd, f, g, top);
  DdNode *fT, *fE, *gT, *gE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, g, top, gT, gE);
  DdNode* t = addAndOrRec(dd, fT, gT, dominant, neutral, h);
  DdNode* e = addAndOrRec(dd, fE, gE, dominant, neutral, h);
  DdNode* r = uniqueInter(dd, v->index, t, e);
  cacheInsert(dd, key(f), key(g), h, r);
  return r;
}

// The tag keeps these results apart from those of addOrRec, which runs the same recursion on the
// same operand pairs with the two leaves exchanged.
DdNode* addAndRec(DdManager* dd, DdNode* f, DdNode* g) {
  return addAndOrRec(dd, f, g, dd->falseLeaf, dd->one, tagKey(TAG_ADD_AND));
}

DdNode* addXorRec(DdManager* dd, DdNode* f, DdNode* g) {
  DdNode* T = dd->one;
  DdNode* F = dd->falseLeaf;
  if (f == T && g == T) return F;
  // FALSE returns the other operand whole, whatever leaves it has, so neither a failure leaf nor a
  // type error is looked for there. In addAndOrRec, by contrast, the neutral leaf is type-checked
  // against its partner.
  if (f == F) return g;
  if (g == F) return f;
  if (f == g) return F;
  bool fc = isConst(f), gc = isConst(g);
  if (fc && leafIsFailure(dd, f)) return f;
  if (gc && leafIsFailure(dd, g)) return g;
  if (fc && f != T) typeError(dd, f);
  if (gc && g != T) typeError(dd, g);
  // TRUE is the one constant that can still be here, paired with a non-leaf. That is the case
  // Cudd_addNot relies on: the recursion then descends the other operand alone.
  if (key(f) < key(g)) std::swap(f, g);
  uintptr_t h = tagKey(TAG_ADD_XOR);
  if (DdNode* r = cacheLookup(dd, key(f), key(g), h)) return r;
  step(dd);
  int top;
  DdNode* v = topVar(dd, f, g, top);
  DdNode *fT, *fE, *gT, *gE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, g, top, gT, gE);
  DdNode* t = addXorRec(dd, fT, gT);
  DdNode* e = addXorRec(dd, fE, gE);
  DdNode* r = uniqueInter(dd, v->index, t, e);
  cacheInsert(dd, key(f), key(g), h, r);
  return r;
}

DdNode* addApplyRec(DdManager* dd, DD_VOP op, DdNode* f, DdNode* g, void* ud) {
  // The client's operation runs on pairs of leaves only, and leaf pairs are not cached, so it can
  // be called repeatedly for the same two values. A null result aborts the whole apply.
  if (isConst(f) && isConst(g)) {
    CUDD_VALUE_TYPE v = op(f->type.value, g->type.value, ud);
    if (v == nullptr) throw Abort{CUDD_INVALID_ARG};
    return constLookup(dd, v);
  }
  // The operation's address is its cache key and ud is not part of it, so op must give equal
  // results for equal leaves whatever ud holds. Operands are not swapped, because op need not
  // commute.
  uintptr_t h = reinterpret_cast<uintptr_t>(op);
  if (DdNode* r = cacheLookup(dd, key(f), key(g), h)) return r;
  step(dd);
  int top;
  DdNode* v = topVar(dd, f, g, top);
  DdNode *fT, *fE, *gT, *gE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, g, top, gT, gE);
  DdNode* t = addApplyRec(dd, op, fT, gT, ud);
  DdNode* e = addApplyRec(dd, op, fE, gE, ud);
  DdNode* r = uniqueInter(dd, v->index, t, e);
  cacheInsert(dd, key(f), key(g), h, r);
  return r;
}

// A cube is a chain of then-children ending in TRUE, with FALSE as every else-child; TRUE alone is
// the empty cube. The complement test comes first because the fields are read through the plain
// pointer.
bool isAddCube(DdManager* dd, DdNode* cube) {
  while (cube != dd->one) {
    if (Cudd_IsComplement(cube) || isConst(cube)) return false;
    if (cube->type.kids.E != dd->falseLeaf) return false;
    cube = cube->type.kids.T;
  }
  return true;
}

DdNode* addAbstractRec(DdManager* dd, DD_VOP op, DdNode* f, DdNode* cube, void* ud) {
  // FALSE is returned without applying op for the cube variables still left, so op is taken to map
  // FALSE and FALSE to FALSE.
  if (f == dd->falseLeaf || cube == dd->one) return f;
  int lf = level(dd, f), lc = level(dd, cube);
  // f does not depend on this cube variable, so both its cofactors are equal, but op need not be
  // idempotent and must still be applied. With addition, leaf 3 and a cube of two variables give
  // 3, then 6, then 12.
  if (lc < lf) {
    DdNode* r = addAbstractRec(dd, op, f, cube->type.kids.T, ud);
    return addApplyRec(dd, op, r, r, ud);
  }
  // The offset keeps abstraction results apart from those addApplyRec stores under the plain
  // address of the same op.
  uintptr_t h = reinterpret_cast<uintptr_t>(op) + 1;
  if (DdNode* r = cacheLookup(dd, key(f), key(cube), h)) return r;
  step(dd);
  DdNode* T = f->type.kids.T;
  DdNode* E = f->type.kids.E;
  DdNode* r;
  // Here f is no leaf, since its level is at most that of a cube variable. A matching variable
  // disappears by combining both halves: x ? 2 : 5 with addition becomes 7. Otherwise the variable
  // is kept and both halves receive the whole cube.
  if (lf == lc) {
    DdNode* t = addAbstractRec(dd, op, T, cube->type.kids.T, ud);
    DdNode* e = addAbstractRec(dd, op, E, cube->type.kids.T, ud);
    r = addApplyRec(dd, op, t, e, ud);
  } else {
    DdNode* t = addAbstractRec(dd, op, T, cube, ud);
    DdNode* e = addAbstractRec(dd, op, E, cube, ud);
    r = uniqueInter(dd, f->index, t, e);
  }
  cacheInsert(dd, key(f), key(cube), h, r);
  return r;
}

DdNode* addIfThenRec(DdManager* dd, DdNode* c, DdNode* v) {
  if (c == dd->falseLeaf) return constLookup(dd, CUDD_NO_VALUE);
  if (c == dd->one) return v;
  bool cc = isConst(c);
  // Failure leaves must be tested before typeError, since they are not Boolean leaves either. A
  // failure in the condition wins over one in the value.
  if (cc && leafIsFailure(dd, c)) return c;
  // A value that is just a failure leaf replaces the whole result here, including the paths on
  // which c is FALSE. Only a condition already decided as FALSE or TRUE is answered earlier.
  if (isConst(v) && leafIsFailure(dd, v)) return v;
  if (cc) typeError(dd, c);
  uintptr_t h = tagKey(TAG_ADD_IFTHEN);
  if (DdNode* r = cacheLookup(dd, key(c), key(v), h)) return r;
  step(dd);
  int top;
  DdNode* x = topVar(dd, c, v, top);
  DdNode *cT, *cE, *vT, *vE;
  cofactors(dd, c, top, cT, cE);
  cofactors(dd, v, top, vT, vE);
  DdNode* t = addIfThenRec(dd, cT, vT);
  DdNode* e = addIfThenRec(dd, cE, vE);
  DdNode* r = uniqueInter(dd, x->index, t, e);
  cacheInsert(dd, key(c), key(v), h, r);
  return r;
}

DdNode* addElseRec(DdManager* dd, DdNode* f, DdNode* fallback) {
  // The fallback has been cofactored along the same path as f, so it is the right part to insert.
  // Other leaves, failures included, stay. Applied to an addIfThenRec result, this also replaces
  // no-value leaves that came from the value itself.
  if (isConst(f)) return f->type.value == CUDD_NO_VALUE ? fallback : f;
  uintptr_t h = tagKey(TAG_ADD_ELSE);
  if (DdNode* r = cacheLookup(dd, key(f), key(fallback), h)) return r;
  step(dd);
  int top;
  DdNode* x = topVar(dd, f, fallback, top);
  DdNode *fT, *fE, *bT, *bE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, fallback, top, bT, bE);
  DdNode* t = addElseRec(dd, fT, bT);
  DdNode* e = addElseRec(dd, fE, bE);
  DdNode* r = uniqueInter(dd, x->index, t, e);
  cacheInsert(dd, key(f), key(fallback), h, r);
  return r;
}

DdNode* boolMapRec(DdManager* dd, DdNode* f) {
  if (f == dd->one) return dd->one;
  if (f == dd->falseLeaf) return Cudd_Not(dd->one);
  // Failure leaves have no BDD counterpart, so they end the conversion just like any other client
  // value.
  if (isConst(f)) {
    std::fprintf(dd->err, "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.");
    throw Abort{CUDD_INVALID_ARG};
  }
  uintptr_t h = tagKey(TAG_BOOLMAP);
  if (DdNode* r = cacheLookup(dd, key(f), 0, h)) return r;
  step(dd);
  DdNode* t = boolMapRec(dd, f->type.kids.T);
  DdNode* e = boolMapRec(dd, f->type.kids.E);
  // t can be complemented here, as for x ? FALSE : TRUE, whereas stored nodes have a plain
  // then-child; that normal form is left to uniqueInter.
  DdNode* r = uniqueInter(dd, f->index, t, e);
  cacheInsert(dd, key(f), 0, h, r);
  return r;
}

// BDD to ADD with the given leaves for the logical one and zero.
DdNode* bddToAddRec(DdManager* dd, DdNode* f, DdNode* oneLeaf, DdNode* zeroLeaf, Tag tag) {
  if (f == dd->one) return oneLeaf;
  if (f == Cudd_Not(dd->one)) return zeroLeaf;
  // The two leaves are not part of the key, so a tag must go with one fixed pair of leaves. The
  // key does include the complement bit of f, so a function and its negation have separate
  // entries.
  uintptr_t h = tagKey(tag);
  if (DdNode* r = cacheLookup(dd, key(f), 0, h)) return r;
  step(dd);
  DdNode* R = Cudd_Regular(f);
  int c = Cudd_IsComplement(f);
  // ADD results carry no complement bits, so the bit is pushed down to the leaves. For the
  // negation of x, the then-child becomes the logical zero and the else-child the logical one,
  // giving x ? zeroLeaf : oneLeaf.
  DdNode* t = bddToAddRec(dd, Cudd_NotCond(R->type.kids.T, c), oneLeaf, zeroLeaf, tag);
  DdNode* e = bddToAddRec(dd, Cudd_NotCond(R->type.kids.E, c), oneLeaf, zeroLeaf, tag);
  DdNode* r = uniqueInter(dd, R->index, t, e);
  cacheInsert(dd, key(f), 0, h, r);
  return r;
}

// Removes from cube a the variables that also occur in b: with order x, y, z, w, the cubes xyz and
// yw give xz. Only then-children are followed, so both arguments must already be cubes; this is
// not checked here.
DdNode* addCubeDiffRec(DdManager* dd, DdNode* a, DdNode* b) {
  DdNode* F = dd->falseLeaf;
  if (a == F || b == F) fatalError(dd, "cudd_addCubeDiff: f == FALSE || g == FALSE");
  if (a == dd->one || b == dd->one) return a;
  int la = level(dd, a), lb = level(dd, b);
  // A variable of b above a's top does not occur in a and is skipped; one at the same level is
  // dropped from both.
  if (lb < la) return addCubeDiffRec(dd, a, b->type.kids.T);
  if (la == lb) return addCubeDiffRec(dd, a->type.kids.T, b->type.kids.T);
  uintptr_t h = tagKey(TAG_ADD_CUBEDIFF);
  if (DdNode* r = cacheLookup(dd, key(a), key(b), h)) return r;
  step(dd);
  DdNode* rest = addCubeDiffRec(dd, a->type.kids.T, b);
  DdNode* r = uniqueInter(dd, a->index, rest, F);
  cacheInsert(dd, key(a), key(b), h, r);
  return r;
}

} // namespace

namespace ddi {

DdNode* addVar(DdManager* dd, int index) {
  ensureVars(dd, index);
  return uniqueInter(dd, static_cast<unsigned>(index), dd->one, dd->falseLeaf);
}

// Only the condition must be Boolean; g and h may have any leaves. A failure leaf in the condition
// becomes the result on its paths.
DdNode* addIteRec(DdManager* dd, DdNode* f, DdNode* g, DdNode* h) {
  DdNode* T = dd->one;
  DdNode* F = dd->falseLeaf;
  if (f == T) return g;
  if (f == F) return h;
  if (isConst(f)) {
    if (leafIsFailure(dd, f)) return f;
    typeError(dd, f);
  }
  // Where f selects g it is TRUE, and where it selects h it is FALSE, so repeats of f become
  // constants. This must precede the next two tests: for f, f, f it yields f ? TRUE : FALSE, which
  // is f.
  if (f == g) g = T;
  if (f == h) h = F;
  if (g == h) return g;
  if (g == T && h == F) return f;
  int lf = level(dd, f), lg = level(dd, g), lh = level(dd, h);
  // A bare or negated variable above both branches needs just one node. The comparison is strict
  // because a branch that tests the same variable would otherwise put it on a path twice.
  if (lf < lg && lf < lh) {
    DdNode* fT = f->type.kids.T;
    DdNode* fE = f->type.kids.E;
    if (fT == T && fE == F) return uniqueInter(dd, f->index, g, h);
    if (fT == F && fE == T) return uniqueInter(dd, f->index, h, g);
  }
  // The cache takes two operands and a tag, so the third operand is folded into the tag.
  uintptr_t hk = tagKey(TAG_ADD_ITE, h);
  if (DdNode* r = cacheLookup(dd, key(f), key(g), hk)) return r;
  step(dd);
  int top = lf;
  unsigned index = f->index;
  if (lg < top) {
    top = lg;
    index = g->index;
  }
  if (lh < top) {
    top = lh;
    index = h->index;
  }
  DdNode *fT, *fE, *gT, *gE, *hT, *hE;
  cofactors(dd, f, top, fT, fE);
  cofactors(dd, g, top, gT, gE);
  cofactors(dd, h, top, hT, hE);
  DdNode* t = addIteRec(dd, fT, gT, hT);
  DdNode* e = addIteRec(dd, fE, gE, hE);
  DdNode* r = uniqueInter(dd, index, t, e);
  cacheInsert(dd, key(f), key(g), hk, r);
  return r;
}

// Visible outside this file because restrict for ADDs uses it to abstract care-set variables that
// f does not contain.
DdNode* addOrRec(DdManager* dd, DdNode* f, DdNode* g) {
  return addAndOrRec(dd, f, g, dd->one, dd->falseLeaf, tagKey(TAG_ADD_OR));
}

DdNode* bddToAddRec(DdManager* dd, DdNode* f) {
  // The leading :: reaches the file-local function with five parameters, which the two-parameter
  // one in ddi would otherwise hide.
  return ::bddToAddRec(dd, f, dd->one, dd->falseLeaf, TAG_BDD2ADD);
}

} // namespace ddi

DdNode* Cudd_addConst(DdManager* dd, CUDD_VALUE_TYPE value) {
  return runNodeOp(dd, {}, [&] { return constLookup(dd, value); });
}

DdNode* Cudd_addIthVar(DdManager* dd, int i) {
  if (i < 0 || i > CUDD_MAXINDEX - 2) return nullptr;
  return runNodeOp(dd, {}, [&] { return addVar(dd, i); });
}

DdNode* Cudd_addIte(DdManager* dd, DdNode* f, DdNode* g, DdNode* h) {
  return runNodeOp(dd, {f, g, h}, [&] { return addIteRec(dd, f, g, h); });
}

DdNode* Cudd_addApply(DdManager* dd, DD_VOP op, DdNode* f, DdNode* g, void* userData) {
  return runNodeOp(dd, {f, g}, [&] { return addApplyRec(dd, op, f, g, userData); });
}

DdNode* Cudd_addAnd(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return addAndRec(dd, f, g); });
}

DdNode* Cudd_addOr(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return addOrRec(dd, f, g); });
}

DdNode* Cudd_addXor(DdManager* dd, DdNode* f, DdNode* g) {
  return runNodeOp(dd, {f, g}, [&] { return addXorRec(dd, f, g); });
}

DdNode* Cudd_addNot(DdManager* dd, DdNode* f) {
  // TRUE xor f swaps the Boolean leaves and passes failure leaves through; any other leaf is a
  // type error.
  return runNodeOp(dd, {f}, [&] { return addXorRec(dd, dd->one, f); });
}

void Cudd_addAccumulateAnd(DdManager* dd, DdNode** f, DdNode* g) {
  DdNode* old = *f;
  DdNode* r = Cudd_addAnd(dd, old, g);
  // The result is referenced before the old value is released, since it may be the same node or
  // share nodes with it. If the conjunction fails, the old reference is still given up and *f
  // becomes null.
  if (r != nullptr) Cudd_Ref(r);
  Cudd_RecursiveDeref(dd, old);
  *f = r;
}

DdNode* Cudd_addAbstract(DdManager* dd, DD_VOP op, DdNode* f, DdNode* cube, void* userData) {
  return runNodeOp(dd, {f, cube}, [&]() -> DdNode* {
    // Checked once before the recursion, which then follows the cube's then-children without
    // looking at the else side.
    if (!isAddCube(dd, cube)) {
      std::fprintf(dd->err, "Error: Can only abstract cubes");
      throw Abort{CUDD_INVALID_ARG};
    }
    return addAbstractRec(dd, op, f, cube, userData);
  });
}

DdNode* Cudd_addIfThen(DdManager* dd, DdNode* c, DdNode* v) {
  return runNodeOp(dd, {c, v}, [&] { return addIfThenRec(dd, c, v); });
}

DdNode* Cudd_addElse(DdManager* dd, DdNode* f, DdNode* fallback) {
  return runNodeOp(dd, {f, fallback}, [&] { return addElseRec(dd, f, fallback); });
}

CUDD_VALUE_TYPE Cudd_add_value(DdNode* f) {
  // value(n) = value(else) unless that is the no-value handle, then
  // value(then); memoised, so shared sub-diagrams are read once.
  std::unordered_map<DdNode*, CUDD_VALUE_TYPE> memo;
  struct Rec {
    std::unordered_map<DdNode*, CUDD_VALUE_TYPE>& memo;
    CUDD_VALUE_TYPE operator()(DdNode* n) {
      n = Cudd_Regular(n);
      if (n->index == CUDD_CONST_INDEX) return n->type.value;
      auto it = memo.find(n);
      if (it != memo.end()) return it->second;
      CUDD_VALUE_TYPE v = (*this)(n->type.kids.E);
      // The no-value handle is returned only if no leaf below has a value. For x ? 4 : no-value
      // the else side yields nothing, so the result is 4.
      if (v == CUDD_NO_VALUE) v = (*this)(n->type.kids.T);
      memo.emplace(n, v);
      return v;
    }
  };
  return Rec{memo}(f);
}

namespace {
void walkLeaves(DD_WALK_FP visitor, DdNode* f, void* arg);
} // namespace

void Cudd_addWalkLeaves(DdManager* dd, DD_WALK_FP visitor, DdNode* f, void* arg) {
  try {
    walkLeaves(visitor, f, arg);
  } catch (const std::bad_alloc&) {
    // Reported to the client (whose fatal handler ends the operation)
    // instead of ending the process here.
    std::fprintf(dd->err, "Cudd_addWalkLeaves: tmp_table == NULL\n");
    // Leaves visited before memory ran out are not undone, and if the handler returns, so does
    // this function, with the walk incomplete.
    if (dd->fatalError != nullptr) {
      dd->fatalError(dd, dd->err, "Cudd_addWalkLeaves: tmp_table == NULL", dd->userData);
    }
  }
}

namespace {

// The stack holds plain pointers and takes no references, so the visitor must not cause nodes of f
// to be freed.
void walkLeaves(DD_WALK_FP visitor, DdNode* f, void* arg) {
  std::unordered_set<DdNode*> seen;
  std::vector<DdNode*> stack{Cudd_Regular(f)};
  while (!stack.empty()) {
    DdNode* n = stack.back();
    stack.pop_back();
    // A shared node can be pushed several times before its first visit, so it is tested when
    // popped. Leaves go through the same test, so the visitor sees each distinct leaf once.
    if (!seen.insert(n).second) continue;
    if (n->index == CUDD_CONST_INDEX) {
      visitor(arg, n->type.value);
    } else {
      stack.push_back(Cudd_Regular(n->type.kids.E));
      stack.push_back(Cudd_Regular(n->type.kids.T));
    }
  }
}

} // namespace

DdNode* Cudd_addBddBooleanMap(DdManager* dd, DdNode* f) {
  return runNodeOp(dd, {f}, [&] { return boolMapRec(dd, f); });
}

DdNode* Cudd_BddToAdd(DdManager* dd, DdNode* f) {
  return runNodeOp(dd, {f}, [&] { return bddToAddRec(dd, f); });
}

DdNode* Cudd_BddTo01Add(DdManager* dd, DdNode* f) {
  return runNodeOp(dd, {f},
                   [&] { return ::bddToAddRec(dd, f, dd->numOne, dd->numZero, TAG_BDD201ADD); });
}

DdNode* Cudd_addCubeDiff(DdManager* dd, DdNode* a, DdNode* b) {
  return runNodeOp(dd, {a, b}, [&] { return addCubeDiffRec(dd, a, b); });
}

DdNode* Cudd_addCmpl(DdManager* dd, DdNode* f) {
  // The lambda has no return statement, so its result type must be spelled out for runNodeOp.
  // Every call ends in fatalError, whatever f is.
  return runNodeOp(dd, {f}, [&]() -> DdNode* {
    fatalError(dd, "Cudd_addCmpl: numeric complement is not available for client leaves");
  });
}
