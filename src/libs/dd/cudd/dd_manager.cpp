// The manager: creation and destruction, the node store (blocks and free
// list), the per-level unique subtables and the leaf table, variables,
// reference counting, garbage collection, the computed table, interrupt
// polling, the maintenance run at the entry of top-level operations, and
// the simple readers and setters. The recursive operations live in the
// other dd_*.cpp files; reordering in dd_reorder.cpp.
#include "libs/dd/cudd/dd_internal.h"
#include "libs/dd/util/util.h"

#include <algorithm>
#include <memory>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>

using namespace ddi;

namespace {

constexpr unsigned kNodesPerChunk = 4096;
// Tables of at least a huge page are aligned on one and advised for
// transparent huge pages: the recursions touch nodes, slots and cache entries
// at random, and with 4 KiB pages most of those touches would also miss the
// TLB. Node blocks grow with the store up to kMaxChunkBytes.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMaxChunkBytes = size_t(64) << 20;
constexpr unsigned kMinSlots = 16;
// A new variable's first subtable comes from the manager's pool once the
// manager has this many variables (those of smaller managers come from the
// heap), when it is no larger than kMostPooledBytes. A pool mapping holds
// the first tables of about as many variables as the manager has, in whole
// multiples of 2 MiB up to kMaxPoolBytes, so that its unused part stays
// below what the tables already made take.
constexpr int kPoolFromVars = 2048;
constexpr size_t kMostPooledBytes = size_t(64) << 10;
constexpr size_t kMaxPoolBytes = size_t(16) << 20;
constexpr unsigned kMinCache = 1024;
// How many nodes ahead of its sequential pass the collector starts loading
// what a node will need (its children, its chain head).
constexpr size_t kSweepAhead = 16;

void* alignLine(void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<void*>((a + 63) & ~uintptr_t(63));
}

unsigned roundPow2(unsigned n, unsigned minimum) {
  unsigned p = minimum;
  while (p < n && p < (1u << 30))
    p <<= 1;
  return p;
}

unsigned log2u(unsigned n) {
  unsigned l = 0;
  while ((1u << l) < n)
    ++l;
  return l;
}

// Allocation of a table, zeroed unless `zero` is false: from the heap below
// a huge page, else a fresh mapping of whole huge pages aligned on one and
// advised (zero already, so that its pages are first touched where the
// table is used), which tableFree unmaps, so that a released table gives
// its memory back at once. With `hook`, a failure calls the client's
// out-of-memory hook as MMalloc does.
void* tableAlloc(size_t bytes, bool hook, bool zero = true) {
  if (bytes < kHugePage) {
    void* p = hook ? MMalloc(bytes) : std::malloc(bytes);
    if (p != nullptr && zero) std::memset(p, 0, bytes);
    return p;
  }
  size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* m = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (m == MAP_FAILED) {
    if (hook && MMoutOfMemory != nullptr) MMoutOfMemory(bytes);
    return nullptr;
  }
  // Keep the aligned part of the mapping, unmap the rest.
  uintptr_t start = reinterpret_cast<uintptr_t>(m);
  uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned != start) munmap(m, aligned - start);
  uintptr_t end = start + rounded + kHugePage;
  if (end != aligned + rounded)
    munmap(reinterpret_cast<void*>(aligned + rounded), end - aligned - rounded);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

// Releases a table of `bytes` (as asked of tableAlloc).
void tableFree(void* p, size_t bytes) {
  if (p == nullptr) return;
  if (bytes < kHugePage) {
    std::free(p);
    return;
  }
  munmap(p, (bytes + kHugePage - 1) & ~(kHugePage - 1));
}

// The bytes a subtable of `nslots` slots takes: from half a huge page on, a
// whole one (the lookups' random loads then stay within one page-table
// entry, as they did when a slot took twice the room).
size_t slotTableBytes(unsigned nslots) {
  size_t bytes = sizeof(uint32_t) * static_cast<size_t>(nslots);
  return bytes >= kHugePage / 2 ? std::max(bytes, kHugePage) : bytes;
}

void accountMemory(DdManager* dd, long bytes) {
  dd->memoryInUse += bytes;
  if (dd->memoryInUse > dd->peakMemory) dd->peakMemory = dd->memoryInUse;
}

unsigned long defaultMemory() {
  struct rlimit rl;
  if (getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    return static_cast<unsigned long>(rl.rlim_cur);
  }
  long pages = sysconf(_SC_PHYS_PAGES);
  long pagesize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pagesize > 0) return static_cast<unsigned long>(pages) * pagesize;
  return 1UL << 32;
}

// The memory set aside for running out: an anonymous mapping whose pages are
// never touched, so it costs address space only (also under the sanitizers,
// which would otherwise shadow and poison the whole block at every manager's
// start and end). Unmapping it gives the room back when memory runs out.
void setAsideReserve(DdManager* dd, unsigned long bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  dd->reserve = p == MAP_FAILED ? nullptr : p;
  dd->reserveBytes = p == MAP_FAILED ? 0 : bytes;
}

void releaseReserve(DdManager* dd) {
  if (dd->reserve != nullptr) munmap(dd->reserve, dd->reserveBytes);
  dd->reserve = nullptr;
  dd->reserveBytes = 0;
}

// Reserves the node arena: address space for as many nodes as the hard
// memory limit holds (at most 2^28 - 1, what a slot can name: 8 GiB of nodes), inaccessible
// and costing nothing until commitArena makes a block of it usable. Under a
// limit on the process's address space it takes at most an eighth of that
// limit, so that the rest of the process keeps room; where that much address
// space is refused, less is taken (down to 16 MiB). Position 0 is never a
// node (a slot holding 0 is an empty chain), nor is 1: the first node lies
// a cache line into the arena, where the first node of the store always
// was, so that the names dumps derive from node addresses stay the same.
bool reserveArena(DdManager* dd) {
  size_t limit = dd->maxMemHard != 0 ? dd->maxMemHard : size_t(1) << 40;
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    limit = std::min<size_t>(limit, static_cast<size_t>(rl.rlim_cur) / 8);
  }
  size_t nodes = std::min<size_t>(limit / sizeof(DdNode) + kNodesPerChunk + 1, kSlotPositionMask);
  size_t bytes = (nodes * sizeof(DdNode) + kHugePage - 1) & ~(kHugePage - 1);
  size_t least = std::min(bytes, size_t(16) << 20);
  for (; bytes >= least; bytes /= 2) {
    void* m = mmap(nullptr, bytes + kHugePage, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) continue;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(m) + kHugePage - 1) & ~(kHugePage - 1);
    dd->arenaMap = m;
    dd->arenaMapBytes = bytes + kHugePage;
    dd->arena = reinterpret_cast<DdNode*>(aligned);
    dd->arenaNodes = std::min<size_t>(bytes / sizeof(DdNode), kSlotPositionMask);
    dd->arenaUsed = 2;
    return true;
  }
  return false;
}

// Makes the arena's nodes [first, first + bytes) usable: readable and
// writable (zero, touched only when used), advised for transparent huge
// pages where the range covers whole ones.
bool commitArena(DdNode* first, size_t bytes) {
  const uintptr_t page = 4096;
  uintptr_t start = reinterpret_cast<uintptr_t>(first) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(first) + bytes + page - 1) & ~(page - 1);
  if (mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE) != 0) {
    return false;
  }
  uintptr_t hugeStart = (start + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t hugeEnd = end & ~(kHugePage - 1);
  if (hugeEnd > hugeStart) {
    madvise(reinterpret_cast<void*>(hugeStart), hugeEnd - hugeStart, MADV_HUGEPAGE);
  }
  return true;
}

// Stored nodes with more references than the store accounts for: held by
// the client. With deadParentsHold, dead parents that are not collected yet
// count among the holders.
int countReferenced(DdManager* dd, bool deadParentsHold) {
  // References that the store itself accounts for: parents and the
  // manager's own permanent references.
  std::unordered_map<DdNode*, long> owned;
  auto scan = [&](Subtable& st) {
    for (unsigned i = 0; i < st.nslots; ++i) {
      for (DdNode* n = chainHead(dd, st.slots[i]); n != nullptr; n = nextNode(dd, n)) {
        if (n->index == CUDD_CONST_INDEX || (n->ref == 0 && !deadParentsHold)) continue;
        owned[Cudd_Regular(n->type.kids.T)]++;
        owned[Cudd_Regular(n->type.kids.E)]++;
      }
    }
  };
  for (Subtable& st : dd->subtables)
    scan(st);
  for (DdNode* v : dd->vars)
    owned[v]++;
  for (DdNode* l : {dd->one, dd->falseLeaf, dd->numOne, dd->numZero})
    owned[l]++;
  int count = 0;
  auto check = [&](Subtable& st) {
    for (unsigned i = 0; i < st.nslots; ++i) {
      for (DdNode* n = chainHead(dd, st.slots[i]); n != nullptr; n = nextNode(dd, n)) {
        auto it = owned.find(n);
        long o = it == owned.end() ? 0 : it->second;
        if (n->ref != UINT32_MAX && static_cast<long>(n->ref) > o) ++count;
      }
    }
  };
  for (Subtable& st : dd->subtables)
    check(st);
  check(dd->constants);
  return count;
}

} // namespace

namespace ddi {

DdNode* allocNodeSlow(DdManager* dd) {
  if (dd->freeList != 0) return allocNode(dd);
  if (DdNode* at = dd->sweepAt) {
    // The free nodes a collection left unlisted, in address order.
    for (DdNode* end = dd->bumpNext; at != end;) {
      DdNode* n = at++;
      if (n->index == kFreeIndex) {
        dd->sweepAt = at;
        return n;
      }
    }
    dd->sweepAt = nullptr;
  }
  if (dd->bumpNext == dd->bumpEnd) {
    // A new block at the end of the used arena, sized to a quarter of the
    // store once that exceeds a huge page (whole huge pages, which the
    // block extends to start on: the nodes before them go with it), else
    // kNodesPerChunk nodes. Its nodes are handed out in address order and
    // touched only when handed out.
    size_t bytes = sizeof(DdNode) * kNodesPerChunk;
    size_t quarter = sizeof(DdNode) * static_cast<size_t>(dd->keys) / 4;
    if (quarter >= kHugePage) {
      uintptr_t at = reinterpret_cast<uintptr_t>(dd->arena + dd->arenaUsed);
      size_t lead = ((at + kHugePage - 1) & ~(kHugePage - 1)) - at;
      bytes = lead + std::min(quarter & ~(kHugePage - 1), kMaxChunkBytes);
    }
    size_t room = (dd->arenaNodes - dd->arenaUsed) * sizeof(DdNode);
    if (bytes > room) bytes = room;
    if (dd->maxMemHard != 0 &&
        static_cast<unsigned long>(dd->memoryInUse) + bytes > dd->maxMemHard) {
      bytes = std::min(room, sizeof(DdNode) * kNodesPerChunk);
      if (static_cast<unsigned long>(dd->memoryInUse) + bytes > dd->maxMemHard) {
        throw Abort{CUDD_MAX_MEM_EXCEEDED};
      }
    }
    if (bytes < sizeof(DdNode)) throw Abort{CUDD_MAX_MEM_EXCEEDED};
    DdNode* chunk = dd->arena + dd->arenaUsed;
    if (!commitArena(chunk, bytes)) {
      // Out of memory: give back the reserve and try once more.
      if (dd->reserve == nullptr) throw Abort{CUDD_MEMORY_OUT};
      releaseReserve(dd);
      if (!commitArena(chunk, bytes)) throw Abort{CUDD_MEMORY_OUT};
    }
    size_t count = bytes / sizeof(DdNode);
    dd->arenaUsed += count;
    dd->blocks.push_back({chunk, count});
    dd->capacity += static_cast<long>(count);
    accountMemory(dd, static_cast<long>(count * sizeof(DdNode)));
    dd->bumpNext = chunk;
    dd->bumpEnd = chunk + count;
  }
  return dd->bumpNext++;
}

// Zero slots of `bytes` for a new variable's first subtable, from the pool:
// a table given back (cleared), else the newest mapping's unused part, else
// a new mapping whose pages the kernel makes present and zero in the one
// call, so that the tables of a run of new variables cost neither a fault
// per page (two: their first access reads) nor a clearing each. (Huge pages
// cost more here: the kernel clears each on first touch, at page-fault time,
// 2 MiB at a time and fresh from the host.) Null when no mapping can be had.
uint32_t* pooledSlots(DdManager* dd, size_t bytes) {
  if (!dd->slotPoolFree.empty()) {
    uint32_t* slots = dd->slotPoolFree.back();
    dd->slotPoolFree.pop_back();
    std::memset(slots, 0, bytes);
    return slots;
  }
  if (dd->slotPoolLeft < bytes) {
    size_t want = bytes * static_cast<size_t>(dd->size);
    want = std::min(kMaxPoolBytes, std::max(kHugePage, want));
    want = (want + kHugePage - 1) & ~(kHugePage - 1);
    void* block = mmap(nullptr, want, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    try {
      dd->slotPool.push_back({block, want});
    } catch (...) {
      munmap(block, want);
      return nullptr;
    }
    dd->slotPoolNext = static_cast<char*>(block);
    dd->slotPoolLeft = want;
  }
  auto* slots = reinterpret_cast<uint32_t*>(dd->slotPoolNext);
  dd->slotPoolNext += bytes;
  dd->slotPoolLeft -= bytes;
  return slots;
}

// Gives back the slots of a subtable: a pooled table to the pool.
void releaseSlots(DdManager* dd, Subtable& st) {
  if (!st.pooled) {
    tableFree(st.slots, slotTableBytes(st.nslots));
  } else {
    try {
      dd->slotPoolFree.push_back(st.slots);
    } catch (...) {
      // The table stays unused in its mapping until the manager ends.
    }
  }
  st.pooled = false;
}

void initSubtable(DdManager* dd, Subtable& st, unsigned slots, bool pool) {
  slots = roundPow2(slots, kMinSlots);
  const size_t bytes = slotTableBytes(slots);
  st.slots = pool && bytes <= kMostPooledBytes ? pooledSlots(dd, bytes) : nullptr;
  st.pooled = st.slots != nullptr;
  if (st.slots == nullptr) st.slots = static_cast<uint32_t*>(tableAlloc(bytes, true));
  if (st.slots == nullptr) throw Abort{CUDD_MEMORY_OUT};
  st.nslots = slots;
  st.shift = 64 - log2u(slots);
  st.keys = 0;
  accountMemory(dd, static_cast<long>(bytes));
}

void freeSubtable(DdManager* dd, Subtable& st) {
  if (st.slots != nullptr) {
    releaseSlots(dd, st);
    dd->memoryInUse -= static_cast<long>(slotTableBytes(st.nslots));
  }
  st.slots = nullptr;
  st.nslots = 0;
}

// Doubles the slots of a subtable and rehashes its chains. Leaves are hashed
// by value, inner nodes by children. Failure keeps the old table (chains
// just get longer).
void growSubtable(DdManager* dd, Subtable& st) {
  unsigned nslots = st.nslots * 2;
  if (nslots == 0 || nslots > (1u << 30)) return;
  uint32_t* slots = static_cast<uint32_t*>(tableAlloc(slotTableBytes(nslots), false));
  if (slots == nullptr) return;
  unsigned shift = st.shift - 1;
  for (unsigned i = 0; i < st.nslots; ++i) {
    // The chain heads lie anywhere in the store: start loading the one a
    // few slots ahead, so that the walks do not wait for them in turn.
    if (i + kSweepAhead < st.nslots) {
      if (DdNode* ahead = chainHead(dd, st.slots[i + kSweepAhead])) __builtin_prefetch(ahead);
    }
    DdNode* n = chainHead(dd, st.slots[i]);
    while (n != nullptr) {
      DdNode* next = nextNode(dd, n);
      uint64_t h = nodeHash(n);
      linkFirst(dd, slots[h >> shift], n, h);
      n = next;
    }
  }
  releaseSlots(dd, st);
  accountMemory(dd, static_cast<long>(slotTableBytes(nslots)) -
                        static_cast<long>(slotTableBytes(st.nslots)));
  st.slots = slots;
  st.nslots = nslots;
  st.shift = shift;
}

DdNode* constLookup(DdManager* dd, CUDD_VALUE_TYPE value) {
  Subtable& st = dd->constants;
  uint64_t h = hashKey(reinterpret_cast<DdNode*>(value), nullptr);
  unsigned pos = static_cast<unsigned>(h >> st.shift);
  for (DdNode* n = chainHead(dd, st.slots[pos]); n != nullptr; n = nextNode(dd, n)) {
    if (n->type.value == value) return n;
  }
  if (st.keys >= kMaxLoad * st.nslots) {
    growSubtable(dd, st);
    pos = static_cast<unsigned>(h >> st.shift);
  }
  DdNode* n = allocNode(dd);
  n->index = CUDD_CONST_INDEX;
  n->ref = 0;
  n->level = CUDD_CONST_INDEX;
  n->type.kids.E = nullptr;
  n->type.value = value;
  linkFirst(dd, st.slots[pos], n, h);
  ++st.keys;
  ++dd->keys;
  return n;
}

void addVariable(DdManager* dd) {
  int index = dd->size;
  dd->subtables.emplace_back();
  try {
    initSubtable(dd, dd->subtables.back(), dd->initSlots, dd->size >= kPoolFromVars);
  } catch (...) {
    dd->subtables.pop_back();
    throw;
  }
  dd->perm.push_back(index);
  dd->invperm.push_back(index);
  dd->vars.push_back(nullptr);
  dd->size++;
  DdNode* v = uniqueInter(dd, static_cast<unsigned>(index), dd->one, dd->zero);
  refNode(v);
  dd->vars[index] = v;
  // The next variable's first table is cut from the pool just after this
  // one's, long after the kernel cleared it, and its projections (the
  // variable's and its 0-1 function's) land in the same two slots as this
  // one's: start loading those now.
  const Subtable& st = dd->subtables.back();
  if (st.pooled && dd->slotPoolFree.empty() && dd->slotPoolLeft >= slotTableBytes(st.nslots)) {
    const auto* next = reinterpret_cast<const uint32_t*>(dd->slotPoolNext);
    __builtin_prefetch(next + hashPair(dd->one, dd->zero, st.shift), 1);
    __builtin_prefetch(next + hashPair(dd->one, dd->falseLeaf, st.shift), 1);
  }
  if (dd->tree != nullptr && dd->tree->size < static_cast<unsigned>(dd->size)) {
    dd->tree->size = static_cast<unsigned>(dd->size);
  }
}

void ensureVars(DdManager* dd, int index) {
  if (index < 0 || index > CUDD_MAXINDEX - 2) throw Abort{CUDD_INVALID_ARG};
  while (dd->size <= index)
    addVariable(dd);
}

// Empties the entries stored since the table was last emptied: those logged
// one by one, all of them once more were stored than the log holds (a
// table nothing was stored in is left as it is: the collections and
// reorderings that empty it come in runs, and between two of them the
// store often makes a few thousand entries of a table of hundreds of
// thousands).
void cacheClear(DdManager* dd) {
  if (dd->cacheLogged > dd->cacheLogCap) {
    std::memset(static_cast<void*>(dd->cache), 0, sizeof(CacheEntry) * dd->cacheSlots);
  } else {
    for (unsigned i = 0; i < dd->cacheLogged; ++i)
      dd->cache[dd->cacheLog[i]] = CacheEntry{};
  }
  dd->cacheLogged = 0;
}

// The store log of a table of `slots` entries: one of them in 16 (emptying
// that many one by one costs about what one pass over the table does).
unsigned cacheLogCapOf(unsigned slots) {
  return slots / 16;
}

void cacheLogFree(DdManager* dd) {
  delete[] dd->cacheLog;
  dd->memoryInUse -= static_cast<long>(sizeof(uint32_t)) * dd->cacheLogCap;
  dd->cacheLog = nullptr;
  dd->cacheLogCap = 0;
  dd->cacheLogged = 0;
}

// Entries are not carried over to the new table, so the old one is given
// back first and the two never take memory together. Failing the new size,
// the table keeps its old size (or the smallest one).
void cacheResize(DdManager* dd, unsigned slots) {
  slots = roundPow2(slots, kMinCache);
  unsigned old = dd->cacheSlots;
  cacheLogFree(dd);
  if (dd->cache != nullptr) {
    tableFree(dd->cacheBlock, sizeof(CacheEntry) * (old + 2));
    dd->memoryInUse -= static_cast<long>(sizeof(CacheEntry)) * old;
    dd->cacheBlock = nullptr;
    dd->cache = nullptr;
    dd->cacheSlots = 0;
  }
  void* raw = nullptr;
  for (unsigned n : {slots, old, kMinCache}) {
    if (n == 0) continue;
    raw = tableAlloc(sizeof(CacheEntry) * (n + 2), false);
    if (raw != nullptr) {
      slots = n;
      break;
    }
  }
  if (raw == nullptr) throw Abort{CUDD_MEMORY_OUT};
  CacheEntry* c = static_cast<CacheEntry*>(alignLine(raw));
  dd->cacheBlock = raw;
  dd->cache = c;
  dd->cacheSlots = slots;
  dd->cacheShift = 64 - log2u(slots);
  dd->pairBits = 65 - dd->cacheShift;
  dd->pairMask = (uint64_t(1) << dd->pairBits) - 1;
  accountMemory(dd, static_cast<long>(sizeof(CacheEntry)) * slots);
  // Without room for the log, every emptying is one pass over the table.
  if (uint32_t* log = new (std::nothrow) uint32_t[cacheLogCapOf(slots)]; log != nullptr) {
    dd->cacheLog = log;
    dd->cacheLogCap = cacheLogCapOf(slots);
    accountMemory(dd, static_cast<long>(sizeof(uint32_t)) * dd->cacheLogCap);
  }
}

// The second pass of a collection: empties the unique chains of the levels
// that lost nodes (dirty, the leaves at nlevels) and links their stored nodes
// back, either from the survivors' list the sweep kept (fromList: live holds
// liveCount arena positions, newest first) or by a sequential walk of the
// store that also rebuilds the free list in address order.
static void rebuildChains(DdManager* dd, const bool* dirty, size_t nlevels, const uint32_t* live,
                          size_t liveCount, bool fromList) {
  // A stored node's level as an index of dirty (the leaves at nlevels).
  auto levelAt = [nlevels](const DdNode* n) __attribute__((always_inline)) {
    return n->level == CUDD_CONST_INDEX ? nlevels : static_cast<size_t>(n->level);
  };
  for (size_t lev = 0; lev <= nlevels; ++lev) {
    if (!dirty[lev]) continue;
    Subtable& st = lev < nlevels ? dd->subtables[lev] : dd->constants;
    std::memset(st.slots, 0, sizeof(uint32_t) * st.nslots);
    st.keys = 0;
  }
  if (fromList) {
    // Few survivors: they go back into the chains of dirty levels from the
    // list, in address order as the sweep below would insert them, and the
    // free nodes are handed out from the start of the store by allocNode.
    Subtable* const subtables = dd->subtables.data();
    for (size_t i = liveCount; i-- != 0;) {
      if (i >= kSweepAhead) __builtin_prefetch(dd->arena + live[i - kSweepAhead]);
      DdNode* n = dd->arena + live[i];
      if (n->index == kFreeIndex) continue; // died later in the sweep
      size_t lev = levelAt(n);
      if (!dirty[lev]) continue;
      Subtable* st = lev < nlevels ? subtables + lev : &dd->constants;
      uint64_t h = nodeHash(n);
      linkFirst(dd, st->slots[h >> st->shift], n, h);
      ++st->keys;
    }
    dd->freeList = 0;
    dd->sweepAt = dd->blocks.empty() ? nullptr : dd->blocks.front().first;
  } else {
    dd->sweepAt = nullptr;
    uint32_t freeHead = 0;
    uint32_t* tail = &freeHead;
    Subtable* const subtables = dd->subtables.data();
    // The chain heads of a run of stored nodes of dirty levels, found (and
    // started loading) for the whole run before its nodes are inserted, with
    // their keys' hashes and subtables; null for nodes that are not inserted.
    constexpr size_t kRun = 2 * kSweepAhead;
    uint32_t* heads[kRun];
    uint64_t hashes[kRun];
    Subtable* tables[kRun];
    auto headOf = [&](DdNode * n, uint64_t & h, Subtable * &st) __attribute__((always_inline))
                      ->uint32_t* {
      if (n->index == kFreeIndex) return nullptr;
      size_t lev = levelAt(n);
      if (!dirty[lev]) return nullptr;
      st = lev < nlevels ? subtables + lev : &dd->constants;
      h = nodeHash(n);
      uint32_t* head = &st->slots[h >> st->shift];
      __builtin_prefetch(head, 1);
      return head;
    };
    forEachBlock(dd, [&](DdNode* first, size_t count) {
      for (size_t at = 0; at < count; at += kRun) {
        DdNode* const run = first + at;
        const size_t len = count - at < kRun ? count - at : kRun;
        for (size_t k = 0; k < len; ++k)
          heads[k] = headOf(run + k, hashes[k], tables[k]);
        for (size_t k = 0; k < len; ++k) {
          DdNode* n = run + k;
          if (n->index == kFreeIndex) {
            *tail = slotOf(dd, n);
            tail = &n->next;
          } else if (heads[k] != nullptr) {
            linkFirst(dd, *heads[k], n, hashes[k]);
            ++tables[k]->keys;
          }
        }
      }
    });
    *tail = 0;
    dd->freeList = freeHead;
  }
}

// Reclaims every dead node in two sequential passes over the node blocks
// (the stores' nodes are otherwise reached only at random). The first frees
// each dead node, and at once every node that dies with it; the second
// rebuilds the unique chains of the levels that lost nodes from their stored
// nodes (a level that lost none keeps its chains) and the free list from
// the free ones in address order, so that the nodes built next lie together.
// When the last collection left at most an eighth of the store, the first
// pass also lists the nodes it finds referenced (while they are at most a
// quarter of it), and the second pass is replaced by the survivors' walk of
// that list and by allocNode's scan of the store for its free nodes: the
// same chains, and the same nodes handed out in the same order.
void garbageCollect(DdManager* dd) {
  long t0 = util_cpu_time();
  long freed = 0;
  // The passes keep what they use in locals: the levels that lose a node
  // and the stack as plain arrays (a byte array's stores would oblige the
  // compiler to read every other value again after each).
  const size_t nlevels = static_cast<size_t>(dd->size);
  // The levels that lose a node (the leaves last, at nlevels): only their
  // chains are rebuilt, the others stay as they are.
  // Debug builds rebuild them all, so that the store walk after the
  // collection sees every chain as made from its nodes.
#ifdef WARDEX_DEBUG_CHECKS
  constexpr bool kAllDirty = true;
#else
  constexpr bool kAllDirty = false;
#endif
  // The sweep notes them by the levels its nodes hold.
  std::unique_ptr<bool[]> dirtyLevels(new bool[nlevels + 1]);
  bool* const dirty = dirtyLevels.get();
  std::fill(dirty, dirty + nlevels + 1, kAllDirty);
  // The nodes dying with a reclaimed parent wait on a stack. Each waiting
  // node was left by a distinct node on the path of deaths being followed,
  // whose levels increase, so the stack holds at most one node per level
  // and the leaves, and the two children of the node being freed.
  std::vector<DdNode*>& stack = dd->gcStack;
  if (stack.size() < nlevels + 4) stack.resize(nlevels + 4);
  DdNode** const waiting = stack.data();
  [[maybe_unused]] const size_t room = stack.size();
  size_t top = 0;
  // The nodes found referenced by the sweep, by arena position (downwards),
  // while they are at most a quarter of the handed-out nodes (the store is
  // then mostly garbage): those that do not die later in the sweep are the
  // survivors, and the rest of the store need not be swept again. Kept only
  // when the last collection left few enough survivors for that.
  const size_t handedOut =
      dd->blocks.empty() ? 0 : static_cast<size_t>(dd->bumpNext - dd->blocks.front().first);
  const size_t liveRoom =
      static_cast<size_t>(dd->lastSurvivors) <= handedOut / 8 ? handedOut / 4 : 0;
  std::unique_ptr<uint32_t[]> liveList(new uint32_t[liveRoom + 1]);
  uint32_t* const live = liveList.get();
  size_t liveCount = 0;
  // The helpers below are inlined by force: the sweeps instantiate them
  // four ways, and left to itself the compiler calls one of them per node.
  // Drops the reference of a dead node to its child c; a child that dies
  // too waits on the stack (its children's drops come soon after).
  auto drop = [&](DdNode * c, auto ahead) __attribute__((always_inline)) {
    c = Cudd_Regular(c);
    const uint32_t r = c->ref;
    if (r != 1) {
      // A count of 0 or a saturated one stays as it is.
      if (r - 2 < UINT32_MAX - 2) c->ref = r - 1;
    } else {
      c->ref = 0;
      if constexpr (decltype(ahead)::value) {
        if (c->index != CUDD_CONST_INDEX) {
          __builtin_prefetch(Cudd_Regular(c->type.kids.T), 1);
          __builtin_prefetch(Cudd_Regular(c->type.kids.E), 1);
        }
      }
      DD_CHECK(top < room);
      waiting[top++] = c;
    }
  };
  // While it keeps the list, the sweep runs down from the newest node: a
  // node is mostly made after its children, and so lies above them, so that
  // a dead parent is mostly freed before its children are reached, and a
  // node the sweep finds referenced mostly survives.
  DdNode* const lowest = dd->blocks.empty() ? dd->bumpNext : dd->blocks.front().first;
  for (size_t b = 1; b < dd->blocks.size(); ++b) // the blocks lie end to end
    DD_CHECK(dd->blocks[b].first == dd->blocks[b - 1].first + dd->blocks[b - 1].second);
  auto sweep = [&](DdNode * n, auto record, auto ahead) __attribute__((always_inline)) {
    if (n->index == kFreeIndex) return;
    if (n->ref != 0) {
      if constexpr (decltype(record)::value) {
        if (liveCount < liveRoom) live[liveCount] = slotOf(dd, n);
        ++liveCount;
      }
      return;
    }
    DdNode* d = n;
    for (;;) {
      const DdHalfWord index = d->index;
      d->index = kFreeIndex;
      ++freed;
      if (index != CUDD_CONST_INDEX) {
        dirty[d->level] = true;
        drop(d->type.kids.T, ahead);
        drop(d->type.kids.E, ahead);
      } else {
        dirty[nlevels] = true;
      }
      if (top == 0) break;
      d = waiting[--top];
    }
  };
  // The children of a dead node a few places ahead lie anywhere in the
  // store: start loading them now, so that their reference drops below do
  // not wait for them one after the other.
  auto loadAhead = [](DdNode* a) {
    if (a->ref == 0 && a->index < kFreeIndex) {
      __builtin_prefetch(Cudd_Regular(a->type.kids.T), 1);
      __builtin_prefetch(Cudd_Regular(a->type.kids.E), 1);
    }
  };
  DdNode* const highest = dd->bumpNext;
  // A store that fits the second-level cache is swept without loading
  // ahead: its loads mostly hit, and the hints would only add instructions.
  const bool small = handedOut <= static_cast<size_t>(kSmallStoreNodes);
  if (liveRoom != 0) {
    // Down from the newest node, keeping the list.
    DdNode* n = highest;
    if (small) {
      while (n != lowest)
        sweep(--n, std::true_type{}, std::false_type{});
    } else {
      if (static_cast<size_t>(n - lowest) > kSweepAhead) {
        for (DdNode* stop = lowest + kSweepAhead; n != stop;) {
          --n;
          loadAhead(n - kSweepAhead);
          sweep(n, std::true_type{}, std::true_type{});
        }
      }
      while (n != lowest)
        sweep(--n, std::true_type{}, std::true_type{});
    }
  } else {
    // Most of the store survives: up from the oldest node, the order the
    // second pass reads it in.
    DdNode* n = lowest;
    if (small) {
      for (; n != highest; ++n)
        sweep(n, std::false_type{}, std::false_type{});
    } else {
      if (static_cast<size_t>(highest - n) > kSweepAhead) {
        for (DdNode* stop = highest - kSweepAhead; n != stop; ++n) {
          loadAhead(n + kSweepAhead);
          sweep(n, std::false_type{}, std::true_type{});
        }
      }
      for (; n != highest; ++n)
        sweep(n, std::false_type{}, std::true_type{});
    }
  }
  rebuildChains(dd, dirty, nlevels, live, liveCount, liveRoom != 0 && liveCount <= liveRoom);
  dd->keys -= freed;
  dd->nodesFreed += freed;
  dd->lastSurvivors = dd->keys;
  // Entries may name reclaimed nodes whose memory will be reused: start the
  // computed table afresh (one sequential pass, cheaper than checking every
  // entry's nodes).
  cacheClear(dd);
  dd->garbageCollections++;
  dd->gcTime += util_cpu_time() - t0;
  dd->gcTrigger = nextGcTrigger(dd);
  DD_CHECK_STORE(dd);
}

namespace {

// What the recursions may use between two polls: 4096 steps of at most a
// few hundred bytes each, with room for the leaf functions they call.
constexpr std::size_t kStackReserve = std::size_t(4) << 20;

} // namespace

const char* stackLimitOfThread() {
  thread_local const char* limit = [] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return static_cast<const char*>(nullptr);
    void* low = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0 && size > kStackReserve;
    pthread_attr_destroy(&attr);
    return known ? static_cast<const char*>(low) + kStackReserve : nullptr;
  }();
  return limit;
}

bool runOnStack(std::size_t bytes, void (*fn)(void*), void* arg) {
  struct Call {
    void (*fn)(void*);
    void* arg;
  } call{fn, arg};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool made =
      pthread_attr_setstacksize(&attr, bytes) == 0 && pthread_create(
                                                          &thread, &attr,
                                                          [](void* p) -> void* {
                                                            Call& c = *static_cast<Call*>(p);
                                                            c.fn(c.arg);
                                                            return nullptr;
                                                          },
                                                          &call) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  return made;
}

void poll(DdManager* dd) {
  dd->pollCountdown = 4096;
  if (dd->stackLimit != nullptr &&
      static_cast<const char*>(__builtin_frame_address(0)) < dd->stackLimit)
    throw StackShort{};
  if (dd->interrupt != nullptr && dd->interrupt(dd, dd->interruptArg)) {
    throw Abort{CUDD_TERMINATION};
  }
}

void entryMaintenance(DdManager* dd, std::initializer_list<DdNode*> operands) {
  bool wantReorder = dd->autoDyn && dd->keys >= static_cast<long>(dd->nextDyn);
  bool wantGc = dd->gcEnabled && dd->keys >= dd->gcTrigger;
  bool wantCache = dd->cacheSlots < dd->maxCacheHard &&
                   static_cast<long>(dd->cacheSlots) * kNodesPerCacheSlot < dd->keys;
  if (!wantReorder && !wantGc && !wantCache) return;
  for (DdNode* op : operands) {
    if (op != nullptr) refNode(op);
  }
  try {
    if (wantReorder && !dd->countDead) {
      // Only live nodes count toward the trigger: collect, then look again.
      garbageCollect(dd);
      wantReorder = dd->keys >= static_cast<long>(dd->nextDyn);
      wantGc = false;
    }
    if (wantReorder) {
      reduceHeap(dd, dd->autoMethod, 1);
    } else if (wantGc) {
      garbageCollect(dd);
    }
    if (dd->cacheSlots < dd->maxCacheHard &&
        static_cast<long>(dd->cacheSlots) * kNodesPerCacheSlot < dd->keys) {
      cacheResize(dd, dd->cacheSlots * 2);
    }
  } catch (...) {
    for (DdNode* op : operands) {
      if (op != nullptr) derefNode(op);
    }
    throw;
  }
  for (DdNode* op : operands) {
    if (op != nullptr) derefNode(op);
  }
}

void typeError(DdManager* dd, DdNode* leaf) {
  if (dd->typeError != nullptr) {
    dd->typeError(dd, dd->err, Cudd_Regular(leaf)->type.value, dd->userData);
  }
  throw Abort{CUDD_INVALID_ARG};
}

void fatalError(DdManager* dd, const char* msg) {
  if (dd->fatalError != nullptr) dd->fatalError(dd, dd->err, msg, dd->userData);
  throw Abort{CUDD_INVALID_ARG};
}

} // namespace ddi

// ---------------------------------------------------------------------------

DdManager* Cudd_Init(unsigned int numVars, unsigned int numVarsZ, unsigned int numSlots,
                     unsigned int cacheSize, unsigned long maxMemory, CUDD_VALUE_TYPE zero,
                     CUDD_VALUE_TYPE one, CUDD_VALUE_TYPE falseValue, CUDD_VALUE_TYPE trueValue,
                     DD_LEAF_PRINT_FP leafPrinter, DD_LEAF_TOSTRING_FP leafToString,
                     DD_TYPE_ERROR_FP typeError, DD_FATAL_ERROR_FP fatalError, void* userData) {
  if (numVarsZ != 0) return nullptr; // no ZDD variables in this engine
  DdManager* dd = new (std::nothrow) DdManager();
  if (dd == nullptr) return nullptr;
  try {
    unsigned long mem = maxMemory != 0 ? maxMemory : defaultMemory();
    dd->maxMemory = mem;
    dd->looseUpTo = static_cast<unsigned>(std::min<unsigned long>(mem / 160, 0xFFFFFFFFUL));
    dd->maxMemHard = mem / 10 * 9;
    dd->maxCacheHard = static_cast<unsigned>(std::min<unsigned long>(mem / 96, 1UL << 30));
    setAsideReserve(dd, mem / 64 + 4);
    if (dd->reserve == nullptr) std::fprintf(dd->err, "Unable to set aside memory\n");
    if (!reserveArena(dd)) throw std::bad_alloc();
    dd->initSlots = numSlots == 0 ? kMinSlots : numSlots;
    // Collection starts once the store holds a few times what the initial
    // subtables were sized for.
    dd->minGcTrigger = std::max<long>(4096, static_cast<long>(dd->initSlots) * 64);
    cacheResize(dd, cacheSize == 0 ? kMinCache : cacheSize);
    dd->gcTrigger = nextGcTrigger(dd);
    if (dd->maxCacheHard < dd->cacheSlots) dd->maxCacheHard = dd->cacheSlots;
    initSubtable(dd, dd->constants, 64, false);
    dd->one = constLookup(dd, trueValue);
    refNode(dd->one);
    dd->zero = Cudd_Not(dd->one);
    dd->falseLeaf = constLookup(dd, falseValue);
    refNode(dd->falseLeaf);
    dd->leafPrinter = leafPrinter;
    dd->leafToString = leafToString;
    dd->typeError = typeError;
    dd->fatalError = fatalError;
    dd->userData = userData;
    dd->numOne = constLookup(dd, one);
    refNode(dd->numOne);
    dd->numZero = constLookup(dd, zero);
    refNode(dd->numZero);
    dd->background = dd->falseLeaf;
    for (unsigned i = 0; i < numVars; ++i)
      addVariable(dd);
  } catch (...) {
    Cudd_Quit(dd);
    return nullptr;
  }
  return dd;
}

void Cudd_Quit(DdManager* dd) {
  if (dd == nullptr) return;
#ifdef WARDEX_DEBUG_CHECKS
  // Every reference a client still holds is a leak in the client.
  if (int live = countReferenced(dd, true); live != 0) {
    std::fprintf(dd->err, "Cudd_Quit: %d nodes still referenced\n", live);
  }
#endif
  if (dd->arenaMap != nullptr) munmap(dd->arenaMap, dd->arenaMapBytes);
  for (Subtable& st : dd->subtables)
    if (!st.pooled) freeSubtable(dd, st);
  freeSubtable(dd, dd->constants);
  for (auto [block, bytes] : dd->slotPool)
    munmap(block, bytes);
  tableFree(dd->cacheBlock, sizeof(CacheEntry) * (dd->cacheSlots + 2));
  cacheLogFree(dd);
  releaseReserve(dd);
  Mtr_FreeTree(dd->tree);
  delete dd;
}

void Cudd_SetLeafIsFailure(DdManager* dd, DD_LEAF_IS_FAILURE_FP pred) {
  dd->isFailure = pred;
}
void Cudd_SetInterruptHook(DdManager* dd, DD_INTERRUPT_FP hook, void* arg) {
  dd->interrupt = hook;
  dd->interruptArg = arg;
}
void* Cudd_ReadUserData(DdManager* dd) {
  return dd->userData;
}
DD_LEAF_TOSTRING_FP Cudd_ReadLeafToString(DdManager* dd) {
  return dd->leafToString;
}
FILE* Cudd_ReadStdout(DdManager* dd) {
  return dd->out;
}
void Cudd_SetStdout(DdManager* dd, FILE* fp) {
  dd->out = fp;
}
FILE* Cudd_ReadStderr(DdManager* dd) {
  return dd->err;
}
void Cudd_SetStderr(DdManager* dd, FILE* fp) {
  dd->err = fp;
}
Cudd_ErrorType Cudd_ReadErrorCode(DdManager* dd) {
  return dd->errorCode;
}
void Cudd_ClearErrorCode(DdManager* dd) {
  dd->errorCode = CUDD_NO_ERROR;
}

DdNode* Cudd_ReadTrue(DdManager* dd) {
  return dd->one;
}
DdNode* Cudd_ReadFalse(DdManager* dd) {
  return dd->falseLeaf;
}
DdNode* Cudd_ReadLogicFalse(DdManager* dd) {
  return dd->zero;
}
DdNode* Cudd_ReadOne(DdManager* dd) {
  return dd->numOne;
}
DdNode* Cudd_ReadZero(DdManager* dd) {
  return dd->numZero;
}
DdNode* Cudd_ReadBackground(DdManager* dd) {
  return dd->background;
}
DdNode* Cudd_ReadZddTrue(DdManager* dd, int i) {
  if (i < 0) return nullptr;
  return dd->one; // no ZDD variables: every index is at or beyond them
}

int Cudd_ReadSize(DdManager* dd) {
  return dd->size;
}
int Cudd_ReadZddSize(DdManager* dd) {
  return dd->numVarsZ;
}
int Cudd_ReadPerm(DdManager* dd, int index) {
  if (index == CUDD_CONST_INDEX) return CUDD_CONST_INDEX;
  if (index < 0 || index >= dd->size) return -1;
  return dd->perm[index];
}
int Cudd_ReadInvPerm(DdManager* dd, int level) {
  if (level == CUDD_CONST_INDEX) return CUDD_CONST_INDEX;
  if (level < 0 || level >= dd->size) return -1;
  return dd->invperm[level];
}
unsigned int Cudd_NodeReadIndex(DdNode* node) {
  return Cudd_Regular(node)->index;
}

void Cudd_Ref(DdNode* n) {
  refNode(n);
}
void Cudd_RecursiveDeref(DdManager*, DdNode* n) {
  if (n != nullptr) derefNode(n);
}
void Cudd_IterDerefBdd(DdManager*, DdNode* n) {
  if (n != nullptr) derefNode(n);
}
void Cudd_Deref(DdNode* n) {
  if (n != nullptr) derefNode(n);
}
DdHalfWord Cudd_ReadRefCount(DdNode* n) {
  return Cudd_Regular(n)->ref;
}

int Cudd_CheckZeroRef(DdManager* dd) {
  if (dd->opDepth == 0) garbageCollect(dd);
  return countReferenced(dd, false);
}

long Cudd_ReadKeys(DdManager* dd) {
  return dd->keys;
}
long Cudd_ReadDead(DdManager* dd) {
  long dead = 0;
  auto scan = [&](Subtable& st) {
    for (unsigned i = 0; i < st.nslots; ++i) {
      for (DdNode* n = chainHead(dd, st.slots[i]); n != nullptr; n = nextNode(dd, n))
        dead += n->ref == 0;
    }
  };
  for (Subtable& st : dd->subtables)
    scan(st);
  scan(dd->constants);
  return dead;
}
long Cudd_ReadNodeCount(DdManager* dd) {
  return dd->keys - Cudd_ReadDead(dd);
}
int Cudd_GarbageCollect(DdManager* dd) {
  if (dd->opDepth != 0) return 0;
  long before = dd->keys;
  garbageCollect(dd);
  return static_cast<int>(before - dd->keys);
}
void Cudd_EnableGarbageCollection(DdManager* dd) {
  dd->gcEnabled = true;
}
void Cudd_DisableGarbageCollection(DdManager* dd) {
  dd->gcEnabled = false;
}
int Cudd_GarbageCollectionEnabled(DdManager* dd) {
  return dd->gcEnabled;
}
void Cudd_TurnOnCountDead(DdManager* dd) {
  dd->countDead = true;
}
void Cudd_TurnOffCountDead(DdManager* dd) {
  dd->countDead = false;
}
int Cudd_DeadAreCounted(DdManager* dd) {
  return dd->countDead;
}
int Cudd_ReadGarbageCollections(DdManager* dd) {
  return dd->garbageCollections;
}
long Cudd_ReadMemoryInUse(DdManager* dd) {
  return dd->memoryInUse;
}
long Cudd_ReadPeakMemory(DdManager* dd) {
  return dd->peakMemory;
}

unsigned int Cudd_ReadMaxCacheHard(DdManager* dd) {
  return dd->maxCacheHard;
}
void Cudd_SetMaxCacheHard(DdManager* dd, unsigned int mc) {
  dd->maxCacheHard = mc;
}
unsigned int Cudd_ReadMinHit(DdManager* dd) {
  return dd->minHit;
}
void Cudd_SetMinHit(DdManager* dd, unsigned int hr) {
  dd->minHit = hr;
}
unsigned int Cudd_ReadLooseUpTo(DdManager* dd) {
  return dd->looseUpTo;
}
void Cudd_SetLooseUpTo(DdManager* dd, unsigned int lut) {
  dd->looseUpTo = lut;
}
int Cudd_ReadSiftMaxVar(DdManager* dd) {
  return dd->siftMaxVar;
}
void Cudd_SetSiftMaxVar(DdManager* dd, int smv) {
  dd->siftMaxVar = smv;
}
int Cudd_ReadSiftMaxSwap(DdManager* dd) {
  return dd->siftMaxSwap;
}
void Cudd_SetSiftMaxSwap(DdManager* dd, int sms) {
  dd->siftMaxSwap = sms;
}
double Cudd_ReadMaxGrowth(DdManager* dd) {
  return dd->maxGrowth;
}
void Cudd_SetMaxGrowth(DdManager* dd, double mg) {
  dd->maxGrowth = mg;
}
int Cudd_ReadGroupcheck(DdManager* dd) {
  return dd->groupcheck;
}
void Cudd_SetGroupcheck(DdManager* dd, int gc) {
  dd->groupcheck = gc;
}
int Cudd_ReadRecomb(DdManager* dd) {
  return dd->recomb;
}
void Cudd_SetRecomb(DdManager* dd, int recomb) {
  dd->recomb = recomb;
}
int Cudd_ReadSymmviolation(DdManager* dd) {
  return dd->symmviolation;
}
void Cudd_SetSymmviolation(DdManager* dd, int v) {
  dd->symmviolation = v;
}
int Cudd_ReadArcviolation(DdManager* dd) {
  return dd->arcviolation;
}
void Cudd_SetArcviolation(DdManager* dd, int v) {
  dd->arcviolation = v;
}
int Cudd_ReadPopulationSize(DdManager* dd) {
  return dd->populationSize;
}
void Cudd_SetPopulationSize(DdManager* dd, int n) {
  dd->populationSize = n;
}
int Cudd_ReadNumberXovers(DdManager* dd) {
  return dd->numberXovers;
}
void Cudd_SetNumberXovers(DdManager* dd, int n) {
  dd->numberXovers = n;
}
unsigned int Cudd_ReadCacheSlots(DdManager* dd) {
  return dd->cacheSlots;
}
