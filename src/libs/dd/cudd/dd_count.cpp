// Structural queries and counting: support (as a cube or a size), number of
// nodes, minterm and path counts, the deepest variable, and building cubes
// from variable lists. Walks use explicit visited sets, never marks in the
// nodes, so they are safe on shared diagrams and after exceptions.
#include "libs/dd/cudd/dd_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace ddi;

namespace ddi {

void collectSupport(DdManager* dd, DdNode* f, std::vector<char>& inSupport) {
  inSupport.assign(static_cast<size_t>(dd->size), 0);
  std::unordered_set<DdNode*> seen;
  std::vector<DdNode*> stack{Cudd_Regular(f)};
  while (!stack.empty()) {
    DdNode* n = stack.back();
    stack.pop_back();
    if (n->index == CUDD_CONST_INDEX || !seen.insert(n).second) continue;
    inSupport[n->index] = 1;
    stack.push_back(Cudd_Regular(n->type.kids.T));
    stack.push_back(Cudd_Regular(n->type.kids.E));
  }
}

// The positive BDD cube of the given variable indices (any order).
DdNode* cubeFromIndices(DdManager* dd, const std::vector<int>& indices) {
  std::vector<int> byLevel(indices);
  std::sort(byLevel.begin(), byLevel.end(),
            [dd](int a, int b) { return dd->perm[a] > dd->perm[b]; });
  DdNode* r = dd->one;
  for (int idx : byLevel)
    r = uniqueInter(dd, static_cast<unsigned>(idx), r, Cudd_Not(dd->one));
  return r;
}

int dagSize(DdNode* f) {
  NodeMemo seen; // the nodes counted, each mapped to itself
  std::vector<DdNode*> stack{Cudd_Regular(f)};
  while (!stack.empty()) {
    DdNode* n = stack.back();
    stack.pop_back();
    if (seen.find(n) != nullptr) continue;
    seen.insert(n, n);
    if (n->index == CUDD_CONST_INDEX) continue;
    stack.push_back(Cudd_Regular(n->type.kids.T));
    stack.push_back(Cudd_Regular(n->type.kids.E));
  }
  return static_cast<int>(seen.size());
}

} // namespace ddi

namespace {

// Fraction of the assignments on which f is non-zero: the logical zero and
// the background leaf count 0, every other leaf 1. The complement is pushed
// down to the leaves (memo per handle) rather than taken as 1 - d, which
// would lose every sparse function's density to rounding.
template <class Memo> double density(DdManager* dd, DdNode* f, Memo& memo) {
  DdNode* R = Cudd_Regular(f);
  if (R->index == CUDD_CONST_INDEX) {
    double d = R == dd->background ? 0.0 : 1.0;
    return Cudd_IsComplement(f) ? 1.0 - d : d;
  }
  double d;
  if (memo.find(f, d)) return d;
  int c = Cudd_IsComplement(f);
  d = 0.5 * (density(dd, Cudd_NotCond(R->type.kids.T, c), memo) +
             density(dd, Cudd_NotCond(R->type.kids.E, c), memo));
  memo.insert(f, d);
  return d;
}

// The densities of one count in a map of their own.
struct MapMemo {
  std::unordered_map<DdNode*, double> map;
  bool find(DdNode* f, double& d) const {
    auto it = map.find(f);
    if (it == map.end()) return false;
    d = it->second;
    return true;
  }
  void insert(DdNode* f, double d) { map.emplace(f, d); }
};

// The densities of one count in a table of 16-byte slots (a handle, the
// bits of its density), all empty at the start: open addressing with linear
// probing, at most three quarters full; a diagram of more handles throws
// Full. With a manager, the slots are the halves of its computed table
// (which a count has no use for), and every slot filled is logged for the
// emptying after the count (its keys would read as entries).
class SlotMemo {
public:
  struct Full {};
  SlotMemo(PairEntry* slots, size_t count, DdManager* logTo)
      : slots_(slots), mask_(count - 1), limit_(count / 4 * 3), shift_(64 - log2(count)),
        logTo_(logTo) {}
  bool find(DdNode* f, double& d) const {
    for (size_t i = home(f);; i = (i + 1) & mask_) {
      if (slots_[i].a == key(f)) {
        std::memcpy(&d, &slots_[i].b, sizeof d);
        return true;
      }
      if (slots_[i].a == 0) return false;
    }
  }
  // f must not be in the table yet.
  void insert(DdNode* f, double d) {
    if (used_ == limit_) throw Full{};
    size_t i = home(f);
    while (slots_[i].a != 0)
      i = (i + 1) & mask_;
    slots_[i].a = key(f);
    std::memcpy(&slots_[i].b, &d, sizeof d);
    if (logTo_ != nullptr) cacheNoteStore(logTo_, static_cast<std::ptrdiff_t>(i / 2));
    ++used_;
  }

private:
  static unsigned log2(size_t n) {
    unsigned l = 0;
    while ((size_t(1) << l) < n)
      ++l;
    return l;
  }
  size_t home(DdNode* f) const {
    return static_cast<size_t>((key(f) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  PairEntry* slots_;
  size_t mask_;
  size_t limit_;
  unsigned shift_;
  DdManager* logTo_;
  size_t used_ = 0;
};

double paths(DdNode* f, std::unordered_map<DdNode*, double>& memo) {
  DdNode* R = Cudd_Regular(f);
  if (R->index == CUDD_CONST_INDEX) return 1.0;
  auto it = memo.find(R);
  if (it != memo.end()) return it->second;
  double p = paths(R->type.kids.T, memo) + paths(R->type.kids.E, memo);
  memo.emplace(R, p);
  return p;
}

} // namespace

DdNode* Cudd_Support(DdManager* dd, DdNode* f) {
  return runNodeOp(dd, {f}, [&] {
    std::vector<char> in;
    collectSupport(dd, f, in);
    std::vector<int> idx;
    for (int i = 0; i < dd->size; ++i) {
      if (in[i]) idx.push_back(i);
    }
    return cubeFromIndices(dd, idx);
  });
}

int Cudd_SupportSize(DdManager* dd, DdNode* f) {
  std::vector<char> in;
  collectSupport(dd, f, in);
  return static_cast<int>(std::count(in.begin(), in.end(), 1));
}

int Cudd_DagSize(DdNode* f) {
  return dagSize(f);
}

double Cudd_CountMinterm(DdManager* dd, DdNode* f, int nvars) {
  // A small diagram is counted in slots of its own (so that the computed
  // table keeps its entries); a larger one, outside an operation, in the
  // computed table's memory, emptied before and after; a diagram too large
  // for that in a map.
  {
    PairEntry slots[512] = {};
    SlotMemo memo(slots, 512, nullptr);
    try {
      return std::ldexp(density(dd, f, memo), nvars);
    } catch (const SlotMemo::Full&) {
    }
  }
  if (dd->opDepth == 0 && dd->cache != nullptr) {
    cacheClear(dd);
    SlotMemo memo(reinterpret_cast<PairEntry*>(dd->cache), 2 * static_cast<size_t>(dd->cacheSlots),
                  dd);
    bool fits = true;
    double d = 0;
    try {
      d = density(dd, f, memo);
    } catch (const SlotMemo::Full&) {
      fits = false;
    }
    cacheClear(dd);
    if (fits) return std::ldexp(d, nvars);
  }
  try {
    MapMemo memo;
    return std::ldexp(density(dd, f, memo), nvars);
  } catch (const std::bad_alloc&) {
    dd->errorCode = CUDD_MEMORY_OUT;
    return -1.0;
  }
}

double Cudd_CountPath(DdNode* f) {
  std::unordered_map<DdNode*, double> memo;
  return paths(f, memo);
}

int Cudd_BddGetLowestVar(DdManager* dd, DdNode* f) {
  int deepest = 0;
  std::unordered_set<DdNode*> seen;
  std::vector<DdNode*> stack{Cudd_Regular(f)};
  while (!stack.empty()) {
    DdNode* n = stack.back();
    stack.pop_back();
    if (n->index == CUDD_CONST_INDEX || !seen.insert(n).second) continue;
    deepest = std::max(deepest, dd->perm[n->index]);
    stack.push_back(Cudd_Regular(n->type.kids.T));
    stack.push_back(Cudd_Regular(n->type.kids.E));
  }
  return dd->size == 0 ? 0 : dd->invperm[deepest];
}

DdNode* Cudd_bddComputeCube(DdManager* dd, DdNode** vars, int* phase, int n) {
  return runNodeOp(dd, {}, [&] {
    DdNode* r = dd->one;
    // Conjoin from the deepest variable up so that each step is one node.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return levelOf(dd, vars[a]) > levelOf(dd, vars[b]); });
    for (int i : order) {
      DdNode* lit = (phase == nullptr || phase[i]) ? vars[i] : Cudd_Not(vars[i]);
      r = andRec(dd, r, lit);
    }
    return r;
  });
}

DdNode* Cudd_CubeArrayToBdd(DdManager* dd, int* array) {
  return runNodeOp(dd, {}, [&] {
    DdNode* r = dd->one;
    for (int l = dd->size - 1; l >= 0; --l) {
      int idx = dd->invperm[l];
      if (array[idx] == 1)
        r = andRec(dd, r, dd->vars[idx]);
      else if (array[idx] == 0)
        r = andRec(dd, r, Cudd_Not(dd->vars[idx]));
    }
    return r;
  });
}
