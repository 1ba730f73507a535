// Self-checks of the node store for debug builds: the report of a failed
// check, and the walk over every subtable that checks the unique tables,
// the variable order and the reference counts against each other. The
// cheap checks of single operations are the DD_CHECK lines beside the code
// they guard (dd_internal.h); the walk runs after each collection and each
// reordering, when the store has just been rebuilt.
#include "libs/dd/cudd/dd_internal.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#ifdef WARDEX_DEBUG_CHECKS

namespace ddi {

void checkFailed(const char* cond, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: decision-diagram self-check failed: %s\n", file, line, cond);
  std::abort();
}

void checkStore(DdManager* dd) {
  for (int i = 0; i < dd->size; ++i) {
    DD_CHECK(dd->perm[i] >= 0 && dd->perm[i] < dd->size && dd->invperm[dd->perm[i]] == i);
  }
  // Parents per child; dead parents still hold their children.
  std::unordered_map<const DdNode*, long> parents;
  long total = 0;
  for (int lev = 0; lev < dd->size; ++lev) {
    const Subtable& st = dd->subtables[lev];
    unsigned count = 0;
    for (unsigned pos = 0; pos < st.nslots; ++pos) {
      for (DdNode* n = chainHead(dd, st.slots[pos]); n != nullptr; n = nextNode(dd, n)) {
        DdNode* T = n->type.kids.T;
        DdNode* E = n->type.kids.E;
        DD_CHECK(n->index != kFreeIndex && n->index != CUDD_CONST_INDEX);
        DD_CHECK(dd->perm[n->index] == lev && n->level == static_cast<DdHalfWord>(lev));
        DD_CHECK(!Cudd_IsComplement(T) && T != E);
        DD_CHECK(T->index != kFreeIndex && Cudd_Regular(E)->index != kFreeIndex);
        DD_CHECK(levelOf(dd, T) > lev && levelOf(dd, E) > lev);
        DD_CHECK(hashPair(T, E, st.shift) == pos);
        DD_CHECK((st.slots[pos] & keyMark(hashKey(T, E))) != 0); // a stored key looks absent
        for (DdNode* m = nextNode(dd, n); m != nullptr; m = nextNode(dd, m)) {
          DD_CHECK(m->type.kids.T != T || m->type.kids.E != E);
        }
        ++parents[T];
        ++parents[Cudd_Regular(E)];
        ++count;
      }
    }
    DD_CHECK(count == st.keys);
    total += count;
  }
  const Subtable& leaves = dd->constants;
  unsigned count = 0;
  for (unsigned pos = 0; pos < leaves.nslots; ++pos) {
    for (DdNode* n = chainHead(dd, leaves.slots[pos]); n != nullptr; n = nextNode(dd, n)) {
      DD_CHECK(n->index == CUDD_CONST_INDEX && n->level == CUDD_CONST_INDEX);
      DD_CHECK(hashPair(reinterpret_cast<DdNode*>(n->type.value), nullptr, leaves.shift) == pos);
      DD_CHECK((leaves.slots[pos] & keyMark(nodeHash(n))) != 0);
      ++count;
    }
  }
  DD_CHECK(count == leaves.keys);
  total += count;
  DD_CHECK(total == dd->keys);
  for (const auto& [child, n] : parents) {
    DD_CHECK(child->ref == UINT32_MAX || static_cast<long>(child->ref) >= n);
  }
}

} // namespace ddi

#endif
