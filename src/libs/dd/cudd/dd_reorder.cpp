// Dynamic variable reordering. The primitive is the in-place swap of two
// adjacent levels (Rudell): nodes of the upper variable that do not depend
// on the lower one simply change level, the others are rewritten in place
// so that every node keeps representing the same function. On top of it:
// sifting and converging sifting (Rudell), window permutation of 2-4
// adjacent blocks (Fujita et al., Ishiura et al.), and group sifting where
// the groups of the variable tree move as blocks and fixed groups are never
// permuted inside. Every method works on "units": a fixed or default group
// of the tree is one unit, an ungrouped variable is a unit of its own.
// Entry points: reduceHeap (Cudd_ReduceHeap, automatic reordering),
// Cudd_ShuffleHeap, Cudd_addNewVarAtLevel; the tree is kept in step.
#include "libs/dd/cudd/dd_internal.h"
#include "libs/dd/util/util.h"

#include <algorithm>
#include <numeric>

using namespace ddi;

namespace {

// Puts n into the subtable st of level lev, which n takes.
void insertNode(DdManager* dd, Subtable& st, int lev, DdNode* n) {
  n->level = static_cast<DdHalfWord>(lev);
  if (st.keys >= kMaxLoad * st.nslots) growSubtable(dd, st);
  uint64_t h = hashKey(n->type.kids.T, n->type.kids.E);
  linkFirst(dd, st.slots[h >> st.shift], n, h);
  ++st.keys;
}

void freeDead(DdManager* dd, DdNode* n);

// Drops one reference; a node left without any is reclaimed at once (no
// operation is running during reordering, so it is garbage).
void derefFree(DdManager* dd, DdNode* h) {
  DdNode* n = Cudd_Regular(h);
  DD_CHECK(n->ref != 0); // dropping a reference nobody holds
  if (n->ref == UINT32_MAX || n->ref == 0) return;
  if (--n->ref == 0) freeDead(dd, n);
}

void freeDead(DdManager* dd, DdNode* n) {
  Subtable& st = n->index == CUDD_CONST_INDEX ? dd->constants : dd->subtables[dd->perm[n->index]];
  unsigned pos = n->index == CUDD_CONST_INDEX
                     ? hashPair(reinterpret_cast<DdNode*>(n->type.value), nullptr, st.shift)
                     : hashPair(n->type.kids.T, n->type.kids.E, st.shift);
  if (chainHead(dd, st.slots[pos]) == n) {
    st.slots[pos] = unlinkFirst(st.slots[pos], n);
  } else {
    const uint32_t at = slotOf(dd, n);
    for (DdNode* p = chainHead(dd, st.slots[pos]); p != nullptr; p = nextNode(dd, p)) {
      if (p->next == at) {
        p->next = n->next;
        break;
      }
    }
  }
  --st.keys;
  --dd->keys;
  if (n->index != CUDD_CONST_INDEX) {
    DdNode* T = n->type.kids.T;
    DdNode* E = n->type.kids.E;
    freeNode(dd, n);
    derefFree(dd, T);
    derefFree(dd, E);
  } else {
    freeNode(dd, n);
  }
}

std::vector<DdNode*> drain(DdManager* dd, Subtable& st) {
  std::vector<DdNode*> nodes;
  nodes.reserve(st.keys);
  for (unsigned i = 0; i < st.nslots; ++i) {
    for (DdNode* n = chainHead(dd, st.slots[i]); n != nullptr;) {
      DdNode* next = nextNode(dd, n);
      nodes.push_back(n);
      n = next;
    }
    st.slots[i] = 0;
  }
  st.keys = 0;
  return nodes;
}

// ---- units and sifting ----

struct Unit {
  int size;       // number of levels
  MtrNode* group; // the tree group it stands for, null for a lone variable
};

class Reorderer {
public:
  Reorderer(DdManager* dd) : dd_(dd) {}

  // Reorders the levels [lo, lo + total) whose structure is given by the
  // children of `node` (null: every level is its own unit).
  void run(Cudd_ReorderingType method, int lo, int total, MtrNode* node) {
    std::vector<Unit> units = makeUnits(lo, total, node);
    if (units.size() >= 2) {
      units_ = units;
      lo_ = lo;
      rebuildStarts();
      dispatch(method);
      units = units_;
    }
    // Default groups may be reordered inside.
    int start = lo;
    for (const Unit& u : units) {
      // (Groups with sub-groups keep their inside order: the sub-groups'
      // recorded levels are only brought up to date after the whole run.)
      if (u.group != nullptr && !(u.group->flags & MTR_FIXED) && u.size > 1 &&
          u.group->child == nullptr) {
        Reorderer inner(dd_);
        inner.run(method, start, u.size, u.group);
      }
      start += u.size;
    }
  }

private:
  DdManager* dd_;
  std::vector<Unit> units_;
  std::vector<int> start_; // first level of each unit
  int lo_ = 0;

  std::vector<Unit> makeUnits(int lo, int total, MtrNode* node) {
    std::vector<Unit> units;
    int level = lo;
    int end = lo + total;
    MtrNode* c = node != nullptr ? node->child : nullptr;
    while (level < end) {
      while (c != nullptr && static_cast<int>(c->low + c->size) <= level)
        c = c->younger;
      if (c != nullptr && static_cast<int>(c->low) == level) {
        int sz = std::min(static_cast<int>(c->size), end - level);
        units.push_back({sz, c});
        level += sz;
        c = c->younger;
      } else {
        units.push_back({1, nullptr});
        ++level;
      }
    }
    return units;
  }

  void rebuildStarts() {
    start_.resize(units_.size());
    int s = lo_;
    for (size_t i = 0; i < units_.size(); ++i) {
      start_[i] = s;
      s += units_[i].size;
    }
  }

  bool swapBudgetLeft() const { return dd_->swapsDone < dd_->siftMaxSwap; }

  // Exchanges units p and p+1.
  void exchange(size_t p) {
    int s = start_[p];
    int ka = units_[p].size, kb = units_[p + 1].size;
    for (int i = ka - 1; i >= 0; --i) {
      for (int j = 0; j < kb; ++j)
        swapInPlace(dd_, s + i + j);
    }
    dd_->swapsDone += static_cast<long>(ka) * kb;
    std::swap(units_[p], units_[p + 1]);
    start_[p + 1] = s + units_[p].size;
  }

  long unitNodes(size_t p) const {
    long n = 0;
    for (int l = start_[p]; l < start_[p] + units_[p].size; ++l)
      n += dd_->subtables[l].keys;
    return n;
  }

  void dispatch(Cudd_ReorderingType method) {
    switch (method) {
    case CUDD_REORDER_WINDOW2:
      window(2);
      break;
    case CUDD_REORDER_WINDOW3:
      window(3);
      break;
    case CUDD_REORDER_WINDOW4:
      window(4);
      break;
    case CUDD_REORDER_WINDOW2_CONV:
      converge([&] { window(2); });
      break;
    case CUDD_REORDER_WINDOW3_CONV:
      converge([&] { window(3); });
      break;
    case CUDD_REORDER_WINDOW4_CONV:
      converge([&] { window(4); });
      break;
    case CUDD_REORDER_SYMM_SIFT:
    case CUDD_REORDER_GROUP_SIFT:
      groupSift();
      break;
    case CUDD_REORDER_SYMM_SIFT_CONV:
    case CUDD_REORDER_GROUP_SIFT_CONV:
      converge([&] { groupSift(); });
      break;
    case CUDD_REORDER_SIFT_CONVERGE:
    case CUDD_REORDER_LINEAR_CONVERGE:
      converge([&] { sift(); });
      break;
    case CUDD_REORDER_RANDOM:
    case CUDD_REORDER_RANDOM_PIVOT:
    case CUDD_REORDER_SIFT:
    case CUDD_REORDER_ANNEALING:
    case CUDD_REORDER_GENETIC:
    case CUDD_REORDER_LINEAR:
    case CUDD_REORDER_LAZY_SIFT:
    case CUDD_REORDER_EXACT:
    default:
      sift();
      break;
    }
  }

  template <class F> void converge(F&& pass) {
    long before;
    do {
      before = dd_->keys;
      pass();
    } while (dd_->keys < before && swapBudgetLeft());
  }

  // Group sifting: sift, then bind adjacent lone variables that are
  // symmetric into blocks (they gain nothing from being apart), and sift
  // the blocks. The blocks live only for this reordering; the tree's
  // groups are never merged.
  void groupSift() {
    sift();
    bool merged = false;
    for (size_t p = 0; p + 1 < units_.size();) {
      bool lone = units_[p].group == nullptr && units_[p + 1].group == nullptr;
      int last = start_[p] + units_[p].size - 1;
      if (lone && symmetric(last)) {
        units_[p].size += units_[p + 1].size;
        units_.erase(units_.begin() + static_cast<long>(p) + 1);
        rebuildStarts();
        merged = true;
      } else {
        ++p;
      }
    }
    if (merged && units_.size() > 1) sift();
  }

  // Whether every function is symmetric in the variables of levels x and
  // x+1: each node at x has equal (x=1, y=0) and (x=0, y=1) cofactors, and
  // the nodes at x+1 are referenced only from nodes at x (besides the
  // manager's reference to the projection of y).
  bool symmetric(int x) {
    unsigned yi = static_cast<unsigned>(dd_->invperm[x + 1]);
    const Subtable& sx = dd_->subtables[x];
    const Subtable& sy = dd_->subtables[x + 1];
    long edges = 0;
    for (unsigned i = 0; i < sx.nslots; ++i) {
      for (DdNode* f = chainHead(dd_, sx.slots[i]); f != nullptr; f = nextNode(dd_, f)) {
        DdNode* f1 = f->type.kids.T;
        DdNode* f0 = f->type.kids.E;
        DdNode* r0 = Cudd_Regular(f0);
        DdNode* f10 = f1->index == yi ? f1->type.kids.E : f1;
        DdNode* f01 = r0->index == yi ? Cudd_NotCond(r0->type.kids.T, Cudd_IsComplement(f0)) : f0;
        if (f10 != f01) return false;
        edges += (f1->index == yi) + (r0->index == yi);
      }
    }
    long refs = 0;
    for (unsigned i = 0; i < sy.nslots; ++i) {
      for (DdNode* g = chainHead(dd_, sy.slots[i]); g != nullptr; g = nextNode(dd_, g))
        refs += g->ref;
    }
    return refs - 1 == edges; // the manager's own reference to the projection
  }

  // Rudell's sifting over units: each unit, largest first, is moved through
  // every position (nearer end first), stopping a direction when the size
  // exceeds maxGrowth times the best, and is left at the best position.
  void sift() {
    size_t n = units_.size();
    std::vector<int> ids(n);
    // Identify units by a stable id kept in a parallel vector.
    std::iota(ids.begin(), ids.end(), 0);
    ids_ = ids;
    std::vector<std::pair<long, int>> bySize;
    for (size_t p = 0; p < n; ++p)
      bySize.push_back({unitNodes(p), static_cast<int>(p)});
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    int sifted = 0;
    for (const auto& entry : bySize) {
      if (sifted++ >= dd_->siftMaxVar || !swapBudgetLeft()) break;
      size_t p =
          static_cast<size_t>(std::find(ids_.begin(), ids_.end(), entry.second) - ids_.begin());
      siftUnit(p);
    }
  }

  std::vector<int> ids_; // stable id of the unit at each position

  void moveDown(size_t& p) {
    exchange(p);
    std::swap(ids_[p], ids_[p + 1]);
    ++p;
  }
  void moveUp(size_t& p) {
    exchange(p - 1);
    std::swap(ids_[p - 1], ids_[p]);
    --p;
  }

  void siftUnit(size_t p) {
    size_t n = units_.size();
    long best = dd_->keys;
    size_t bestPos = p;
    auto limit = [&] { return static_cast<double>(best) * dd_->maxGrowth; };
    bool downFirst = (n - 1 - p) < p;
    for (int pass = 0; pass < 2; ++pass) {
      bool down = (pass == 0) == downFirst;
      if (down) {
        while (p + 1 < n && swapBudgetLeft()) {
          moveDown(p);
          if (dd_->keys < best) {
            best = dd_->keys;
            bestPos = p;
          } else if (static_cast<double>(dd_->keys) > limit()) {
            break;
          }
        }
      } else {
        while (p > 0 && swapBudgetLeft()) {
          moveUp(p);
          if (dd_->keys < best) {
            best = dd_->keys;
            bestPos = p;
          } else if (static_cast<double>(dd_->keys) > limit()) {
            break;
          }
        }
      }
    }
    while (p < bestPos)
      moveDown(p);
    while (p > bestPos)
      moveUp(p);
  }

  // Adjacent transpositions (positions within the window) that run through
  // all permutations of w elements and come back to the start
  // (Steinhaus-Johnson-Trotter).
  static std::vector<int> permutationCycle(int w) {
    std::vector<int> perm(w), dir(w, -1), swaps;
    std::iota(perm.begin(), perm.end(), 0);
    while (true) {
      int mobile = -1, at = -1;
      for (int i = 0; i < w; ++i) {
        int j = i + dir[perm[i]];
        if (j >= 0 && j < w && perm[j] < perm[i] && perm[i] > mobile) {
          mobile = perm[i];
          at = i;
        }
      }
      if (mobile < 0) break;
      int j = at + dir[mobile];
      std::swap(perm[at], perm[j]);
      swaps.push_back(std::min(at, j));
      for (int i = 0; i < w; ++i) {
        if (perm[i] > mobile) dir[perm[i]] = -dir[perm[i]];
      }
    }
    // The last permutation differs from the first in one adjacent pair.
    for (int i = 0; i + 1 < w; ++i) {
      if (perm[i] != i) {
        swaps.push_back(i);
        break;
      }
    }
    return swaps;
  }

  void window(int w) {
    size_t n = units_.size();
    if (n < 2) return;
    if (static_cast<size_t>(w) > n) w = static_cast<int>(n);
    std::vector<int> cycle = permutationCycle(w);
    for (size_t p = 0; p + w <= n && swapBudgetLeft(); ++p) {
      long best = dd_->keys;
      size_t bestStep = 0;
      for (size_t s = 0; s < cycle.size(); ++s) {
        exchange(p + cycle[s]);
        if (dd_->keys < best) {
          best = dd_->keys;
          bestStep = s + 1;
        }
      }
      // Back at the start: replay the cycle up to the best permutation.
      for (size_t s = 0; s < bestStep % cycle.size(); ++s)
        exchange(p + cycle[s]);
    }
  }
};

// Records, for each group of the tree that may move, its member variables,
// and puts the groups back on their (moved) levels afterwards. The levels
// above `first` keep their variables, so a group starting above it keeps
// its first level: only the groups starting at `first` or below are
// recorded (a shuffle that moves the bottom of a large order records a few
// groups), their members in one array.
struct TreeFixer {
  struct Members {
    MtrNode* group;
    size_t begin; // into `indices`
    size_t end;
  };
  DdManager* dd;
  unsigned first;
  std::vector<Members> members;
  std::vector<int> indices;
  std::vector<MtrNode*> parents; // of the recorded groups, each once

  TreeFixer(DdManager* m, int first_moved) : dd(m), first(static_cast<unsigned>(first_moved)) {
    if (dd->tree == nullptr) return;
    // Depth first over the groups reaching `first`, without recursion; the
    // children of a group are disjoint and in increasing order of level, so
    // those reaching it are the last ones.
    std::vector<MtrNode*> stack{dd->tree};
    while (!stack.empty()) {
      MtrNode* g = stack.back();
      stack.pop_back();
      if (g->low >= first) collect(g);
      bool parent = false;
      for (MtrNode* c = g->youngest; c != nullptr && c->low + c->size > first; c = c->elder) {
        stack.push_back(c);
        parent = parent || c->low >= first;
      }
      if (parent) parents.push_back(g);
    }
  }
  void collect(MtrNode* g) {
    const size_t begin = indices.size();
    for (unsigned l = g->low; l < g->low + g->size && static_cast<int>(l) < dd->size; ++l) {
      indices.push_back(dd->invperm[l]);
    }
    members.push_back({g, begin, indices.size()});
  }
  void apply() {
    for (const Members& m : members) {
      if (m.begin == m.end) continue;
      int low = dd->size;
      for (size_t k = m.begin; k < m.end; ++k)
        low = std::min(low, dd->perm[static_cast<size_t>(indices[k])]);
      m.group->low = static_cast<MtrHalfWord>(low);
      m.group->index = static_cast<MtrHalfWord>(dd->invperm[low]);
    }
    std::vector<MtrNode*> kids;
    for (MtrNode* g : parents)
      sortMovedChildren(g, kids);
  }
  // Puts the children of g that were recorded (the last ones, now all at
  // `first` or below, the others above it) in increasing order of their
  // first level, those of one level in the order they had.
  void sortMovedChildren(MtrNode* g, std::vector<MtrNode*>& kids) const {
    kids.clear();
    MtrNode* c = g->youngest;
    for (; c != nullptr && c->low >= first; c = c->elder)
      kids.push_back(c);
    MtrNode* prev = c; // the last child left in place
    std::reverse(kids.begin(), kids.end());
    if (std::is_sorted(kids.begin(), kids.end(),
                       [](const MtrNode* a, const MtrNode* b) { return a->low < b->low; }))
      return;
    std::stable_sort(kids.begin(), kids.end(),
                     [](const MtrNode* a, const MtrNode* b) { return a->low < b->low; });
    for (MtrNode* k : kids) {
      k->elder = prev;
      k->younger = nullptr;
      if (prev != nullptr)
        prev->younger = k;
      else
        g->child = k;
      prev = k;
    }
    g->youngest = prev;
  }
};

bool validMethod(int m) {
  return m >= 0 && m <= CUDD_REORDER_EXACT && m != CUDD_REORDER_LAZY_SIFT;
}

} // namespace

namespace ddi {

void swapInPlace(DdManager* dd, int x) {
  int y = x + 1;
  unsigned xi = static_cast<unsigned>(dd->invperm[x]);
  unsigned yi = static_cast<unsigned>(dd->invperm[y]);
  Subtable& sx = dd->subtables[x];
  Subtable& sy = dd->subtables[y];
  std::vector<DdNode*> xnodes = drain(dd, sx);
  std::vector<DdNode*> ynodes = drain(dd, sy);
  // Exchange the subtables' slot arrays' roles: level x now holds yi.
  std::swap(sx, sy);
  dd->perm[xi] = y;
  dd->perm[yi] = x;
  dd->invperm[x] = static_cast<int>(yi);
  dd->invperm[y] = static_cast<int>(xi);
  Subtable& upper = dd->subtables[x]; // yi nodes
  Subtable& lower = dd->subtables[y]; // xi nodes
  for (DdNode* n : ynodes)
    insertNode(dd, upper, x, n);
  std::vector<DdNode*> rewrite;
  for (DdNode* f : xnodes) {
    if (Cudd_Regular(f->type.kids.T)->index != yi && Cudd_Regular(f->type.kids.E)->index != yi) {
      insertNode(dd, lower, y, f);
    } else {
      rewrite.push_back(f);
    }
  }
  for (DdNode* f : rewrite) {
    DdNode* f1 = f->type.kids.T;
    DdNode* f0 = f->type.kids.E;
    DdNode *f11, *f10, *f01, *f00;
    if (f1->index == yi) {
      f11 = f1->type.kids.T;
      f10 = f1->type.kids.E;
    } else {
      f11 = f10 = f1;
    }
    DdNode* r0 = Cudd_Regular(f0);
    if (r0->index == yi) {
      int c = Cudd_IsComplement(f0);
      f01 = Cudd_NotCond(r0->type.kids.T, c);
      f00 = Cudd_NotCond(r0->type.kids.E, c);
    } else {
      f01 = f00 = f0;
    }
    DdNode* newT = uniqueInter(dd, xi, f11, f01);
    refNode(newT);
    DdNode* newE = uniqueInter(dd, xi, f10, f00);
    refNode(newE);
    f->index = yi;
    f->type.kids.T = newT;
    f->type.kids.E = newE;
    insertNode(dd, upper, x, f);
    derefFree(dd, f1);
    derefFree(dd, f0);
  }
}

int reduceHeap(DdManager* dd, Cudd_ReorderingType method, int minsize) {
  if (!validMethod(method)) {
    dd->errorCode = CUDD_INVALID_ARG;
    return 0;
  }
  if (method == CUDD_REORDER_SAME) method = dd->autoMethod;
  if (method == CUDD_REORDER_NONE || !validMethod(method)) return 1;
  garbageCollect(dd);
  if (dd->keys < minsize || dd->size < 2) return 1;
  long t0 = util_cpu_time();
  dd->swapsDone = 0;
  TreeFixer fixer(dd, 0);
  Reorderer r(dd);
  r.run(method, 0, dd->size, dd->tree);
  fixer.apply();
  cacheClear(dd);
  dd->reorderings++;
  dd->reordTime += util_cpu_time() - t0;
  dd->nextDyn = static_cast<unsigned>(std::max<long>(4004, 2 * dd->keys));
  dd->gcTrigger = nextGcTrigger(dd);
  DD_CHECK_STORE(dd);
  return 1;
}

} // namespace ddi

int Cudd_ReduceHeap(DdManager* dd, Cudd_ReorderingType heuristic, int minsize) {
  if (dd->opDepth != 0) return 0;
  OpScope scope(dd);
  try {
    return reduceHeap(dd, heuristic, minsize);
  } catch (const Abort& a) {
    dd->errorCode = a.code;
    return 0;
  }
}

namespace {

// Whether moving the variables to the levels of the permutation (the
// variable of each level) rewrites a node: whether some stored node has a
// child whose variable goes above the node's own.
// Only the nodes at and below the first level that changes can be: the
// variables above it keep their levels and every other one stays below
// them. When those levels hold a small part of the store, their chains are
// walked instead of the whole store (new variables placed near the bottom
// of a large order).
bool rewritesNodes(DdManager* dd, const int* permutation) {
  std::vector<int> level(static_cast<size_t>(dd->size));
  for (int l = 0; l < dd->size; ++l)
    level[static_cast<size_t>(permutation[l])] = l;
  int first_moved = 0;
  while (first_moved < dd->size && dd->invperm[first_moved] == permutation[first_moved])
    ++first_moved;
  bool rewrites = false;
  auto check = [&](const DdNode* n) {
    const int at = level[n->index];
    for (const DdNode* c : {n->type.kids.T, Cudd_Regular(n->type.kids.E)})
      if (c->index < kFreeIndex && level[c->index] < at) rewrites = true;
  };
  long below = 0;
  for (int l = first_moved; l < dd->size; ++l)
    below += dd->subtables[static_cast<size_t>(l)].keys;
  if (8 * below < dd->keys) {
    for (int l = first_moved; l < dd->size && !rewrites; ++l) {
      const Subtable& st = dd->subtables[static_cast<size_t>(l)];
      for (unsigned k = 0; k < st.nslots && !rewrites; ++k)
        for (const DdNode* n = chainHead(dd, st.slots[k]); n != nullptr && !rewrites;
             n = nextNode(dd, n))
          check(n);
    }
    return rewrites;
  }
  forEachBlock(dd, [&](DdNode* first, size_t count) {
    for (DdNode *n = first, *end = first + count; n != end && !rewrites; ++n) {
      if (n->index >= kFreeIndex) continue; // free, or a leaf
      check(n);
    }
  });
  return rewrites;
}

// Moves each level's subtable from first_moved down whole to the level the
// permutation gives its variable (the levels above keep theirs), when no
// node is rewritten: every node keeps its children and its
// place in its subtable's chains (hashed by the children alone), only the
// level it records changes. The cost is the levels and the nodes of the
// levels that move, with no rehashing and no swap.
void relabelLevels(DdManager* dd, const int* permutation, int first_moved) {
  const size_t n = static_cast<size_t>(dd->size);
  const size_t first = static_cast<size_t>(first_moved);
  std::vector<Subtable> moved(n - first);
  for (size_t l = first; l < n; ++l) {
    const int index = permutation[l];
    const size_t from = static_cast<size_t>(dd->perm[static_cast<size_t>(index)]);
    Subtable& st = moved[l - first];
    st = dd->subtables[from];
    if (from == l) continue;
    for (unsigned k = 0; k < st.nslots; ++k)
      for (DdNode* node = chainHead(dd, st.slots[k]); node != nullptr; node = nextNode(dd, node))
        node->level = static_cast<DdHalfWord>(l);
  }
  std::copy(moved.begin(), moved.end(), dd->subtables.begin() + static_cast<std::ptrdiff_t>(first));
  for (size_t l = first; l < n; ++l) {
    dd->invperm[l] = permutation[l];
    dd->perm[static_cast<size_t>(permutation[l])] = static_cast<int>(l);
  }
}

} // namespace

int Cudd_ShuffleHeap(DdManager* dd, int* permutation) {
  if (dd->opDepth != 0 || permutation == nullptr) return 0;
  std::vector<char> seen(static_cast<size_t>(dd->size), 0);
  bool same = true;
  for (int l = 0; l < dd->size; ++l) {
    int idx = permutation[l];
    if (idx < 0 || idx >= dd->size || seen[idx]) return 0;
    seen[idx] = 1;
    same = same && dd->invperm[l] == idx;
  }
  // The order asked for is the order there is: nothing to move.
  if (same) return 1;
  int first_moved = 0;
  while (dd->invperm[static_cast<size_t>(first_moved)] == permutation[first_moved])
    ++first_moved;
  OpScope scope(dd);
  try {
    // Without a node whose child's variable goes above the node's own, no
    // swap rewrites a node and none is freed: every node keeps its
    // children, every function its diagram, and the variables along each
    // path of a diagram keep their order (a pair that changes places is
    // swapped while adjacent, so no edge links them). The computed table
    // stays right as it is, the order-dependent results included: the
    // generalised cofactors follow one path of the care set at a time. No
    // collection is needed either (freeing the dead nodes belongs to a
    // later one). Dead nodes count: they move too. Such a shuffle moves
    // each level's subtable whole (relabelLevels) instead of swapping.
    const bool relabel = !rewritesNodes(dd, permutation);
    // Otherwise the collection empties the computed table, and the swaps
    // store nothing in it: no entry names a node the swaps free.
    if (!relabel) garbageCollect(dd);
    TreeFixer fixer(dd, first_moved);
    if (relabel) {
      relabelLevels(dd, permutation, first_moved);
    } else {
      for (int l = 0; l < dd->size; ++l) {
        for (int cur = dd->perm[permutation[l]]; cur > l; --cur)
          swapInPlace(dd, cur - 1);
      }
    }
    fixer.apply();
    DD_CHECK_STORE(dd);
  } catch (const Abort& a) {
    dd->errorCode = a.code;
    return 0;
  }
  return 1;
}

DdNode* Cudd_addNewVarAtLevel(DdManager* dd, int level) {
  if (level < 0 || dd->size > CUDD_MAXINDEX - 3) return nullptr;
  return runNodeOp(dd, {}, [&]() -> DdNode* {
    int index = dd->size;
    addVariable(dd);
    if (level < index) {
      for (int cur = index; cur > level; --cur)
        swapInPlace(dd, cur - 1);
      cacheClear(dd);
    }
    return addVar(dd, index);
  });
}

int Cudd_AutodynEnable(DdManager* dd, Cudd_ReorderingType method) {
  if (!validMethod(method)) return 0;
  dd->autoDyn = true;
  if (method != CUDD_REORDER_SAME) dd->autoMethod = method;
  return 1;
}

void Cudd_AutodynDisable(DdManager* dd) {
  dd->autoDyn = false;
}

int Cudd_ReorderingStatus(DdManager* dd, Cudd_ReorderingType* method) {
  if (method != nullptr) *method = dd->autoMethod;
  return dd->autoDyn;
}

int Cudd_ReorderingReporting(DdManager*) {
  return 0;
}
int Cudd_ReadReorderings(DdManager* dd) {
  return dd->reorderings;
}
long Cudd_ReadReorderingTime(DdManager* dd) {
  return dd->reordTime;
}
unsigned int Cudd_ReadNextReordering(DdManager* dd) {
  return dd->nextDyn;
}
void Cudd_SetNextReordering(DdManager* dd, unsigned int next) {
  dd->nextDyn = next;
}

int Cudd_AutodynEnableZdd(DdManager* dd, Cudd_ReorderingType method) {
  if (!validMethod(method)) return 0;
  dd->autoDynZ = true;
  if (method != CUDD_REORDER_SAME) dd->autoMethodZ = method;
  return 1;
}
void Cudd_AutodynDisableZdd(DdManager* dd) {
  dd->autoDynZ = false;
}
int Cudd_ReorderingStatusZdd(DdManager* dd, Cudd_ReorderingType* method) {
  if (method != nullptr) *method = dd->autoMethodZ;
  return dd->autoDynZ;
}
void Cudd_zddRealignEnable(DdManager* dd) {
  dd->realign = true;
}
void Cudd_zddRealignDisable(DdManager* dd) {
  dd->realign = false;
}
int Cudd_zddRealignmentEnabled(DdManager* dd) {
  return dd->realign;
}
void Cudd_bddRealignEnable(DdManager* dd) {
  dd->realignZ = true;
}
void Cudd_bddRealignDisable(DdManager* dd) {
  dd->realignZ = false;
}
int Cudd_bddRealignmentEnabled(DdManager* dd) {
  return dd->realignZ;
}

MtrNode* Cudd_MakeTreeNode(DdManager* dd, unsigned int low, unsigned int size, unsigned int type) {
  if (low >= static_cast<unsigned>(CUDD_MAXINDEX) || size == 0) return nullptr;
  // `low` is a variable index; the group starts at its level (an index not
  // created yet will be created at the level equal to it).
  unsigned level =
      low < static_cast<unsigned>(dd->size) ? static_cast<unsigned>(dd->perm[low]) : low;
  if (dd->tree == nullptr) {
    unsigned total = std::max(static_cast<unsigned>(dd->size), level + size);
    dd->tree = Mtr_InitGroupTree(0, static_cast<int>(total));
    if (dd->tree == nullptr) return nullptr;
    dd->tree->index = 0;
  }
  if (dd->tree->size < level + size) dd->tree->size = level + size;
  MtrNode* g = Mtr_MakeGroup(dd->tree, level, size, static_cast<int>(type));
  if (g != nullptr) g->index = low;
  return g;
}

MtrNode* Cudd_ReadTree(DdManager* dd) {
  return dd->tree;
}

void Cudd_FreeTree(DdManager* dd) {
  Mtr_FreeTree(dd->tree);
  dd->tree = nullptr;
}
