// Shared fixture of the decision-diagram tests: a manager over four static
// leaf records, truth tables as bit vectors, random Boolean formulas built
// both as BDDs and as truth tables, the pairwise-conjunction function, and
// evaluation of a diagram on an assignment (by variable index, so it does
// not depend on the order).
#pragma once

#include "libs/dd/cudd/cudd.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace ddtest {

// Leaf values: addresses of these records (never dereferenced).
struct LeafRecord {
  int tag;
};
inline LeafRecord g_leaves[16];
inline CUDD_VALUE_TYPE leaf(int i) {
  return reinterpret_cast<CUDD_VALUE_TYPE>(&g_leaves[i]);
}
enum { L_ZERO = 0, L_ONE = 1, L_FALSE = 2, L_TRUE = 3, L_FAIL = 4, L_NUM2 = 5, L_NUM3 = 6 };

inline void printLeaf(DdManager*, FILE* fp, CUDD_VALUE_TYPE v, void*) {
  for (int i = 0; i < 16; ++i) {
    if (v == leaf(i)) {
      static const char* names[] = {"0", "1", "FALSE", "TRUE", "FAIL", "2", "3"};
      std::fprintf(fp, "%s", i < 7 ? names[i] : "L");
      return;
    }
  }
  std::fprintf(fp, "?");
}
inline int isFailure(CUDD_VALUE_TYPE v) {
  return v == leaf(L_FAIL);
}

struct TypeErrorThrown {
  CUDD_VALUE_TYPE value;
};
struct FatalThrown {
  std::string msg;
};
inline void throwTypeError(DdManager*, FILE*, CUDD_VALUE_TYPE v, void*) {
  throw TypeErrorThrown{v};
}
inline void throwFatal(DdManager*, FILE*, const char* m, void*) {
  throw FatalThrown{m};
}

inline DdManager* makeManager(unsigned nvars = 0, unsigned slots = 256, unsigned cache = 1 << 14) {
  DdManager* dd = Cudd_Init(nvars, 0, slots, cache, 0, leaf(L_ZERO), leaf(L_ONE), leaf(L_FALSE),
                            leaf(L_TRUE), printLeaf, nullptr, throwTypeError, throwFatal, nullptr);
  Cudd_SetLeafIsFailure(dd, isFailure);
  return dd;
}

// Truth table over n variables: bit a is the value on assignment a, where
// variable v has value (a >> v) & 1.
struct TT {
  int n = 0;
  std::vector<uint64_t> w;
  explicit TT(int nv = 0) : n(nv), w(((size_t(1) << nv) + 63) / 64, 0) {}
  size_t size() const { return size_t(1) << n; }
  bool get(size_t a) const { return (w[a / 64] >> (a % 64)) & 1; }
  void set(size_t a, bool b) {
    if (b)
      w[a / 64] |= uint64_t(1) << (a % 64);
    else
      w[a / 64] &= ~(uint64_t(1) << (a % 64));
  }
  static TT var(int n, int v) {
    TT t(n);
    for (size_t a = 0; a < t.size(); ++a)
      t.set(a, (a >> v) & 1);
    return t;
  }
  TT operator&(const TT& o) const {
    return zip(o, [](uint64_t a, uint64_t b) { return a & b; });
  }
  TT operator|(const TT& o) const {
    return zip(o, [](uint64_t a, uint64_t b) { return a | b; });
  }
  TT operator^(const TT& o) const {
    return zip(o, [](uint64_t a, uint64_t b) { return a ^ b; });
  }
  TT operator~() const {
    TT t(n);
    for (size_t a = 0; a < size(); ++a)
      t.set(a, !get(a));
    return t;
  }
  bool operator==(const TT& o) const {
    for (size_t a = 0; a < size(); ++a) {
      if (get(a) != o.get(a)) return false;
    }
    return true;
  }
  // Existential quantification of variable v.
  TT exists(int v) const {
    TT t(n);
    for (size_t a = 0; a < size(); ++a)
      t.set(a, get(a) || get(a ^ (size_t(1) << v)));
    return t;
  }
  size_t count() const {
    size_t c = 0;
    for (size_t a = 0; a < size(); ++a)
      c += get(a);
    return c;
  }
  template <class F> TT zip(const TT& o, F f) const {
    TT t(n);
    for (size_t i = 0; i < w.size(); ++i)
      t.w[i] = f(w[i], o.w[i]);
    if (size() < 64) t.w[0] &= (uint64_t(1) << size()) - 1;
    return t;
  }
};

// Value of the BDD on the assignment (bit v of a is variable index base + v).
inline bool evalBdd(DdManager* dd, DdNode* f, size_t a, unsigned base = 0) {
  bool c = false;
  while (!Cudd_IsConstant(f)) {
    c ^= Cudd_IsComplement(f) != 0;
    DdNode* r = Cudd_Regular(f);
    f = ((a >> (r->index - base)) & 1) ? Cudd_T(r) : Cudd_E(r);
  }
  c ^= Cudd_IsComplement(f) != 0;
  return (Cudd_Regular(f) == Cudd_ReadTrue(dd)) != c;
}

// Leaf value of the ADD on the assignment.
inline CUDD_VALUE_TYPE evalAdd(DdNode* f, size_t a) {
  while (!Cudd_IsConstant(f))
    f = ((a >> f->index) & 1) ? Cudd_T(f) : Cudd_E(f);
  return Cudd_V(f);
}

inline TT ttOf(DdManager* dd, DdNode* f, int n) {
  TT t(n);
  for (size_t a = 0; a < t.size(); ++a)
    t.set(a, evalBdd(dd, f, a));
  return t;
}

// A referenced BDD with its truth table.
struct Fn {
  DdNode* bdd;
  TT tt;
};

// Random formula over n variables, built bottom-up with random operators.
inline Fn randomFn(DdManager* dd, int n, std::mt19937& rng, int depth = 5) {
  if (depth == 0 || rng() % 5 == 0) {
    int v = static_cast<int>(rng() % n);
    DdNode* x = Cudd_bddIthVar(dd, v);
    Cudd_Ref(x);
    TT t = TT::var(n, v);
    if (rng() % 2) return {Cudd_Not(x), ~t};
    return {x, t};
  }
  Fn a = randomFn(dd, n, rng, depth - 1);
  Fn b = randomFn(dd, n, rng, depth - 1);
  DdNode* r;
  TT t(n);
  switch (rng() % 3) {
  case 0:
    r = Cudd_bddAnd(dd, a.bdd, b.bdd);
    t = a.tt & b.tt;
    break;
  case 1:
    r = Cudd_bddOr(dd, a.bdd, b.bdd);
    t = a.tt | b.tt;
    break;
  default:
    r = Cudd_bddXor(dd, a.bdd, b.bdd);
    t = a.tt ^ b.tt;
    break;
  }
  Cudd_Ref(r);
  Cudd_RecursiveDeref(dd, a.bdd);
  Cudd_RecursiveDeref(dd, b.bdd);
  return {r, t};
}

// f | p (referenced), both referenced and dereferenced here.
inline DdNode* orInto(DdManager* dd, DdNode* f, DdNode* p) {
  DdNode* g = Cudd_bddOr(dd, f, p);
  Cudd_Ref(g);
  Cudd_RecursiveDeref(dd, p);
  Cudd_RecursiveDeref(dd, f);
  return g;
}

// f = OR over i < k of (x_{b+i} & x_{b+i+k}): exponential in the order of
// the indices (2^k nodes at its middle level), linear when x_{b+i} and
// x_{b+i+k} are adjacent.
inline DdNode* pairs(DdManager* dd, int k, int b = 0) {
  DdNode* f = Cudd_ReadLogicFalse(dd);
  Cudd_Ref(f);
  for (int i = 0; i < k; ++i) {
    DdNode* p = Cudd_bddAnd(dd, Cudd_bddIthVar(dd, b + i), Cudd_bddIthVar(dd, b + i + k));
    Cudd_Ref(p);
    f = orInto(dd, f, p);
  }
  return f;
}

} // namespace ddtest
