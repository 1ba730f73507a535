// Structural queries and counting: support (as a cube or a size), number of
// nodes, minterm and path counts, the deepest variable, and building cubes
// from variable lists. Walks use explicit visited sets, never marks in the
// nodes, so they are safe on shared diagrams and after exceptions.
#include "libs/dd/cudd/dd_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
double density(DdManager* dd, DdNode* f, std::unordered_map<DdNode*, double>& memo) {
  DdNode* R = Cudd_Regular(f);
  if (R->index == CUDD_CONST_INDEX) {
    double d = R == dd->background ? 0.0 : 1.0;
    return Cudd_IsComplement(f) ? 1.0 - d : d;
  }
  auto it = memo.find(f);
  if (it != memo.end()) return it->second;
  int c = Cudd_IsComplement(f);
  double d = 0.5 * (density(dd, Cudd_NotCond(R->type.kids.T, c), memo) +
                    density(dd, Cudd_NotCond(R->type.kids.E, c), memo));
  memo.emplace(f, d);
  return d;
}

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
  try {
    std::unordered_map<DdNode*, double> memo;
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
