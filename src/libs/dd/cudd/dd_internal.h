// Internal state of the decision-diagram manager, shared by the engine's
// source files: the manager record, the unique subtables, the computed
// table, node allocation, and the helpers of the recursive operations
// (cofactoring, node creation, cache access, interrupt polling, top-level
// entry). Nothing here is part of the public interface.
//
// Memory model. A node's `ref` counts its parents in the store plus client
// references. A node whose count drops to 0 is dead but keeps its children
// referenced until the collector reclaims it; the collector sweeps the
// levels top-down, so a reclaimed node's children are reclaimed in the same
// sweep when they die with it. Recursions therefore never reference their
// intermediates: collection and reordering only run at the entry of a
// top-level operation (with its operands protected), and anything an
// abandoned operation built is simply dead.
#pragma once

#include "libs/dd/cudd/cudd.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

// Self-checks of the engine's invariants, compiled in debug builds only
// (CMake defines WARDEX_DEBUG_CHECKS there): a failed check names itself on
// stderr and aborts. Elsewhere the condition is not even evaluated.
#ifdef WARDEX_DEBUG_CHECKS
#define DD_CHECK(cond) ((cond) ? void(0) : ::ddi::checkFailed(#cond, __FILE__, __LINE__))
#define DD_CHECK_STORE(dd) ::ddi::checkStore(dd)
#else
#define DD_CHECK(cond) void(0)
#define DD_CHECK_STORE(dd) void(0)
#endif

namespace ddi {

[[noreturn]] void checkFailed(const char* cond, const char* file, int line);

// Raised inside recursions to abandon the running operation; caught at the
// top-level entry, which returns the failure value with the error code set.
struct Abort {
  Cudd_ErrorType code;
};

// Raised at an interrupt poll when the thread's stack runs short; the
// top-level entry runs the operation again on a larger stack of its own.
struct StackShort {};

// The address below which the running thread's stack is too short for the
// recursion steps between two polls (null when its bounds are unknown).
const char* stackLimitOfThread();
// Runs fn(arg) on a new thread with a stack of the given size and waits
// for it; false when no such thread could be made.
bool runOnStack(std::size_t bytes, void (*fn)(void*), void* arg);

// Memory policy. The store is collected at an operation's entry once it
// holds kGcGrowth times the nodes that survived the last collection, or
// once it fills its node blocks if that comes first and it then holds at
// least kGcReuse times the survivors, but not before it has used
// kGcSweepYield of the room its blocks had left (a collection sweeps every
// block, so it should reclaim a fair share of what it sweeps: see
// nextGcTrigger), nor before it holds the nodes that the computed table's
// memory would hold (a collection clears the table); the computed
// table doubles (up to its hard limit) while the store holds more than
// kNodesPerCacheSlot nodes per entry (an entry holds one three-operand key
// or two conjunction / exclusive-or keys: one of those per 4 nodes).
constexpr double kGcGrowth = 1.5;
constexpr double kGcReuse = 1.25;
constexpr double kGcSweepYield = 0.25;
constexpr long kNodesPerCacheSlot = 8;

// Average chain length at which a subtable doubles its slots.
constexpr unsigned kMaxLoad = 2;

// One per level. Open hashing with chains; the slot count is a power of two
// and the hash takes the top bits of a multiplicative mix of the children.
// A slot names its chain's first node by its position in the manager's node
// arena (bits 0..27; 0: an empty chain), in half the room of a pointer; the
// chains link on through the nodes' `next` positions. Bits 28..31 of a slot
// sum up its chain's keys: each node in it sets one of the four, chosen by
// bits of its hash that no slot index uses, so that a lookup whose bit is
// clear knows its key is absent without loading a node (most new nodes are
// made so). Taking a node out of a chain leaves its bit set, which is only
// a weaker summary; a chain rebuilt from nothing starts with none.
constexpr unsigned kSlotPositionBits = 28;
constexpr uint32_t kSlotPositionMask = (uint32_t(1) << kSlotPositionBits) - 1;

struct Subtable {
  uint32_t* slots = nullptr; // chain heads, as arena positions and key marks
  unsigned shift = 0;        // 64 - log2(number of slots)
  unsigned nslots = 0;       // number of slots (power of two)
  unsigned keys = 0;         // nodes in this subtable (dead ones included)
  bool pooled = false;       // slots cut from the manager's pool of first tables
};

// Computed-table entry: three key words and the result. The operation tag
// lives in bits 48..63 of `h` (user-space pointers use 48 bits); the ADD
// apply and abstraction keys use the operation's address as `h` (tag 0).
struct CacheEntry {
  uintptr_t f;
  uintptr_t g;
  uintptr_t h;
  DdNode* r;
};

enum Tag : uintptr_t {
  TAG_ITE = 1,
  TAG_LEQ,
  TAG_EXIST,
  TAG_ANDABS,
  TAG_COMPOSE,
  TAG_CONSTRAIN,
  TAG_RESTRICT,
  TAG_ADD_ITE,
  TAG_ADD_AND,
  TAG_ADD_OR,
  TAG_ADD_XOR,
  TAG_ADD_IFTHEN,
  TAG_ADD_ELSE,
  TAG_BOOLMAP,
  TAG_BDD2ADD,
  TAG_BDD201ADD,
  TAG_ADD_RESTRICT,
  TAG_ADD_CUBEDIFF,
  TAG_BDD_CUBEDIFF,
  TAG_COFACTOR,
  TAG_PERMUTE,
  TAG_ADD_PERMUTE,
};

inline uintptr_t tagKey(Tag t) {
  return static_cast<uintptr_t>(t) << 48;
}
inline uintptr_t tagKey(Tag t, DdNode* h) {
  return reinterpret_cast<uintptr_t>(h) | tagKey(t);
}
inline uintptr_t key(DdNode* n) {
  return reinterpret_cast<uintptr_t>(n);
}

// Node -> node map of one operation (a permutation's images, the nodes a
// walk has seen): open addressing with linear probing over a power-of-two
// table kept at most half full, so that a walk allocates a few times, not
// once per node.
class NodeMemo {
public:
  DdNode* find(DdNode* key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      if (slots_[i].first == key) return slots_[i].second;
      if (slots_[i].first == nullptr) return nullptr;
    }
  }
  // key must not be in the map yet.
  void insert(DdNode* key, DdNode* value) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    size_t i = home(key);
    while (slots_[i].first != nullptr)
      i = (i + 1) & mask_;
    slots_[i] = {key, value};
    ++used_;
  }
  size_t size() const { return used_; }

private:
  size_t home(DdNode* key) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >>
                               shift_);
  }
  void grow() {
    std::vector<std::pair<DdNode*, DdNode*>> old;
    old.swap(slots_);
    size_t n = old.empty() ? 64 : old.size() * 2;
    slots_.assign(n, {nullptr, nullptr});
    mask_ = n - 1;
    shift_ = 64;
    for (size_t m = n; m > 1; m >>= 1)
      --shift_;
    used_ = 0;
    for (const auto& e : old) {
      if (e.first != nullptr) insert(e.first, e.second);
    }
  }
  std::vector<std::pair<DdNode*, DdNode*>> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t used_ = 0;
};

} // namespace ddi

struct DdManager {
  // ---- hot path: node creation and the computed table ----
  DdNode* one = nullptr;                // the TRUE leaf: logical one of BDDs
  DdNode* zero = nullptr;               // complement of one: logical zero of BDDs
  std::vector<int> perm;                // index -> level
  std::vector<ddi::Subtable> subtables; // by level
  ddi::Subtable constants;              // leaves, hashed by value
  ddi::CacheEntry* cache = nullptr;     // aligned on a cache line inside cacheBlock
  unsigned cacheShift = 0;              // 64 - log2(cacheSlots)
  unsigned pairBits = 0;                // log2 of the table's halves (see pairSlot)
  uint64_t pairMask = 0;                // the halves' count - 1
  unsigned cacheSlots = 0;
  // The entries stored since the table was last emptied, by position, while
  // they fit: cacheLogged counts them, cacheLogCap + 1 once more were
  // stored (the whole table is emptied then).
  uint32_t* cacheLog = nullptr;
  unsigned cacheLogged = 0;
  unsigned cacheLogCap = 0;
  DdNode* arena = nullptr; // every node lives at arena + its position (from 1)
  // The first free node's arena position (0: none); they link by `next`.
  uint32_t freeList = 0;
  // When set, the free nodes from here to bumpNext, handed out in address
  // order once the free list is empty (a collection that leaves few
  // survivors does not link them into the list).
  DdNode* sweepAt = nullptr;
  DdNode* bumpNext = nullptr; // untouched nodes of the newest block: [bumpNext, bumpEnd)
  DdNode* bumpEnd = nullptr;
  int pollCountdown = 4096; // recursion steps until the next interrupt poll
  long keys = 0;            // nodes in the store
  long capacity = 0;        // nodes the allocated blocks hold
  int opDepth = 0;          // nesting of top-level operations

  // ---- variables ----
  int size = 0;              // number of variables
  std::vector<int> invperm;  // level -> index
  std::vector<DdNode*> vars; // BDD projections (referenced for life)
  MtrNode* tree = nullptr;   // variable groups, null when none

  // ---- leaves ----
  DdNode* falseLeaf = nullptr; // the FALSE leaf (ADD zero, background)
  DdNode* numOne = nullptr;    // the client's number-one leaf
  DdNode* numZero = nullptr;   // the client's number-zero leaf
  DdNode* background = nullptr;

  // ---- client callbacks ----
  DD_LEAF_PRINT_FP leafPrinter = nullptr;
  DD_LEAF_TOSTRING_FP leafToString = nullptr;
  DD_TYPE_ERROR_FP typeError = nullptr;
  DD_FATAL_ERROR_FP fatalError = nullptr;
  DD_LEAF_IS_FAILURE_FP isFailure = nullptr;
  DD_INTERRUPT_FP interrupt = nullptr;
  void* interruptArg = nullptr;
  void* userData = nullptr;
  FILE* out = stdout;
  FILE* err = stderr;
  Cudd_ErrorType errorCode = CUDD_NO_ERROR;

  // ---- memory ----
  // The node arena: address space reserved at creation (inaccessible until
  // a block of it is made usable), mapped at [arenaMap, arenaMap +
  // arenaMapBytes); arenaNodes positions, of which arenaUsed are in blocks.
  void* arenaMap = nullptr;
  size_t arenaMapBytes = 0;
  size_t arenaNodes = 0;
  size_t arenaUsed = 0;
  // Node blocks as [first node, node count), in allocation order and
  // adjacent in the arena; the last one's nodes from bumpNext on have never
  // been handed out.
  std::vector<std::pair<DdNode*, size_t>> blocks;
  std::vector<DdNode*> gcStack; // nodes dying with a reclaimed parent
  void* cacheBlock = nullptr;   // allocation holding the computed table
  long memoryInUse = 0;         // bytes held by nodes, tables and cache
  long peakMemory = 0;
  unsigned long maxMemory = 0;    // target given at creation
  unsigned long maxMemHard = 0;   // node allocation fails beyond this
  void* reserve = nullptr;        // set aside, released when memory runs out
  unsigned long reserveBytes = 0; // size of the reserve's mapping
  unsigned initSlots = 256;       // initial slots of a new subtable
  unsigned looseUpTo = 0;         // fast unique-table growth limit
  unsigned maxCacheHard = 0;      // cache slots limit
  unsigned minHit = 30;           // cache hit percentage to grow
  // The first subtables of the variables made once a manager has many are
  // cut from larger zeroed mappings (see addVariable): the mappings as
  // [start, bytes), the unused part of the newest, and tables of that size
  // given back (not zero), taken again before the newest is cut further.
  std::vector<std::pair<void*, size_t>> slotPool;
  char* slotPoolNext = nullptr;
  size_t slotPoolLeft = 0;
  std::vector<uint32_t*> slotPoolFree;

  // ---- collection ----
  bool gcEnabled = true;
  bool countDead = true;
  long gcTrigger = 1L << 16; // collect when keys reach this at an entry
  long minGcTrigger = 1L << 16;
  int garbageCollections = 0;
  long gcTime = 0;
  long nodesFreed = 0;
  long lastSurvivors = 0; // nodes the last collection left
  double cacheLookups = 0;
  double cacheHits = 0;

  // ---- reordering ----
  bool autoDyn = false;
  Cudd_ReorderingType autoMethod = CUDD_REORDER_SIFT;
  bool autoDynZ = false;
  Cudd_ReorderingType autoMethodZ = CUDD_REORDER_SIFT;
  bool realign = false;  // ZDDs to BDDs
  bool realignZ = false; // BDDs to ZDDs
  unsigned nextDyn = 4004;
  int reorderings = 0;
  long reordTime = 0;
  int siftMaxVar = 1000;
  int siftMaxSwap = 2000000;
  double maxGrowth = 1.2;
  int groupcheck = 1; // CUDD_GROUP_CHECK7 in the usual numbering
  int recomb = 0;
  int symmviolation = 0;
  int arcviolation = 0;
  int populationSize = 0;
  int numberXovers = 0;
  long swapsDone = 0; // swaps of the running reordering
  int numVarsZ = 0;
  // The running operation's recursions stop when the stack reaches below
  // this address (checked at each interrupt poll); null: unchecked.
  const char* stackLimit = nullptr;

  // ---- permutations ----
  // The variable permutations met lately, by content, each with the
  // identity that keys its results in the computed table (see dd_subst.cpp).
  std::vector<std::pair<uintptr_t, std::vector<int>>> permutations;
  uintptr_t lastPermutationId = 0;
};

namespace ddi {

// ---- node store ----
// The index of a free node (above every creatable index, below the leaves'
// CUDD_CONST_INDEX): the collector scans the blocks and tells free nodes
// from stored ones by it, and so does allocNode from sweepAt on. A node
// freed outside a collection (by reordering) goes on the free list, which
// allocNode empties before it scans, so the scan never meets a node that
// is on the list.
constexpr DdHalfWord kFreeIndex = CUDD_CONST_INDEX - 1;
inline void freeNode(DdManager* dd, DdNode* n) {
  n->index = kFreeIndex;
  n->next = dd->freeList;
  dd->freeList = static_cast<uint32_t>(n - dd->arena);
}
// Calls f(first, count) for the handed-out nodes of every block (free
// nodes among them, told by kFreeIndex).
template <class F> void forEachBlock(DdManager* dd, F&& f) {
  for (size_t b = 0; b < dd->blocks.size(); ++b) {
    DdNode* first = dd->blocks[b].first;
    size_t count = b + 1 == dd->blocks.size() ? static_cast<size_t>(dd->bumpNext - first)
                                              : dd->blocks[b].second;
    f(first, count);
  }
}
// A node to fill: the first on the free list, else the next free node from
// sweepAt, else a new one (allocNodeSlow; throws Abort on memory
// exhaustion). The recursions make most nodes through the first two.
DdNode* allocNodeSlow(DdManager* dd);
[[gnu::always_inline]] inline DdNode* allocNode(DdManager* dd) {
  if (const uint32_t at = dd->freeList) {
    // The collector strings the free list through the store in address
    // order: start loading the next free node now, so that the next
    // allocation does not wait for it.
    DdNode* n = dd->arena + at;
    dd->freeList = n->next;
    __builtin_prefetch(dd->arena + n->next, 1);
    return n;
  }
  if (DdNode* at = dd->sweepAt; at != nullptr && at != dd->bumpNext && at->index == kFreeIndex) {
    dd->sweepAt = at + 1;
    return at;
  }
  return allocNodeSlow(dd);
}
void growSubtable(DdManager* dd, Subtable& st);
// A subtable's first slots (zero): with `pool`, from the manager's pool of
// first tables where the size allows.
void initSubtable(DdManager* dd, Subtable& st, unsigned slots, bool pool);
void freeSubtable(DdManager* dd, Subtable& st);
DdNode* constLookup(DdManager* dd, CUDD_VALUE_TYPE value);
void addVariable(DdManager* dd); // a new variable at the bottom
void ensureVars(DdManager* dd, int index);
void garbageCollect(DdManager* dd);
// The store is collected once it holds kGcGrowth times the survivors, or
// sooner once it fills the node blocks it has (rather than taking new
// memory), but not before it holds kGcReuse times the survivors, nor before
// the nodes made since fill kGcSweepYield of the blocks' free room (blocks
// taken in a large operation stay: when few nodes survive, growth by
// kGcGrowth alone would sweep all of them to reclaim a few). Nor before the
// store holds as many nodes as the computed table's memory would hold: a
// collection clears the whole table, so a loop of small operations over a
// large table (a client's initial size) would pay for clearing it every few
// operations and lose the results, and the nodes, of its earlier rounds; the
// store may take that much memory again instead (a table grows with the
// store, so the bound binds only where the table is larger than the store).
inline long nextGcTrigger(const DdManager* dd) {
  double survivors = static_cast<double>(dd->keys);
  long t = static_cast<long>(survivors * kGcGrowth);
  long reuse = static_cast<long>(survivors * kGcReuse);
  if (dd->capacity < t) t = dd->capacity > reuse ? dd->capacity : reuse;
  long yield = static_cast<long>(survivors +
                                 kGcSweepYield * (static_cast<double>(dd->capacity) - survivors));
  if (yield > t) t = yield;
  long least = static_cast<long>(dd->cacheSlots * sizeof(CacheEntry) / sizeof(DdNode));
  if (least < dd->minGcTrigger) least = dd->minGcTrigger;
  return t > least ? t : least;
}
// Walks the whole store and checks it (debug builds, through
// DD_CHECK_STORE): every node sits in the chain its hash names at its
// index's level and holds that level, no two nodes of a level share their
// children, children lie strictly below their parent, then-children are
// regular and differ from else-children, each node holds at least one
// reference per parent, the level maps are each other's inverse, and the
// counts of every subtable and of the store agree.
void checkStore(DdManager* dd);

void cacheClear(DdManager* dd);
void cacheResize(DdManager* dd, unsigned slots);
void poll(DdManager* dd);
void entryMaintenance(DdManager* dd, std::initializer_list<DdNode*> operands);
[[noreturn]] void typeError(DdManager* dd, DdNode* leaf);
[[noreturn]] void fatalError(DdManager* dd, const char* msg);
int reduceHeap(DdManager* dd, Cudd_ReorderingType method, int minsize);
void swapInPlace(DdManager* dd, int x); // swaps levels x and x+1

// The unique tables' hash of a key (the children; a leaf's value and null):
// its top bits index the slots, bits 16 and 17 choose the key's mark.
inline uint64_t hashKey(const DdNode* T, const DdNode* E) {
  return reinterpret_cast<uintptr_t>(T) * 0x9E3779B97F4A7C15ULL +
         reinterpret_cast<uintptr_t>(E) * 0xC2B2AE3D27D4EB4FULL;
}
inline unsigned hashPair(const DdNode* T, const DdNode* E, unsigned shift) {
  return static_cast<unsigned>(hashKey(T, E) >> shift);
}
inline uint32_t keyMark(uint64_t h) {
  return uint32_t(1) << (kSlotPositionBits + ((h >> 16) & 3));
}
// The hash of a stored node's key.
inline uint64_t nodeHash(const DdNode* n) {
  return n->index == CUDD_CONST_INDEX ? hashKey(reinterpret_cast<DdNode*>(n->type.value), nullptr)
                                      : hashKey(n->type.kids.T, n->type.kids.E);
}

inline void refNode(DdNode* n) {
  DdNode* r = Cudd_Regular(n);
  if (r->ref != UINT32_MAX) ++r->ref;
}
inline void derefNode(DdNode* n) {
  DdNode* r = Cudd_Regular(n);
  DD_CHECK(r->ref != 0); // dropping a reference nobody holds
  if (r->ref != UINT32_MAX && r->ref != 0) --r->ref;
}

// The first node of a chain, null for an empty one; the arena position
// naming a node (chain heads are always stored nodes, never null).
inline DdNode* chainHead(const DdManager* dd, uint32_t slot) {
  uint32_t at = slot & kSlotPositionMask;
  return at != 0 ? dd->arena + at : nullptr;
}
inline uint32_t slotOf(const DdManager* dd, const DdNode* n) {
  DD_CHECK(static_cast<size_t>(n - dd->arena) <= kSlotPositionMask);
  return static_cast<uint32_t>(n - dd->arena);
}
// The node after n in its chain (or on the free list), null at the end.
inline DdNode* nextNode(const DdManager* dd, const DdNode* n) {
  return n->next != 0 ? dd->arena + n->next : nullptr;
}
// Puts n first in the chain of `slot`, with the mark of its key's hash h.
inline void linkFirst(const DdManager* dd, uint32_t& slot, DdNode* n, uint64_t h) {
  n->next = slot & kSlotPositionMask;
  slot = (slot & ~kSlotPositionMask) | keyMark(h) | slotOf(dd, n);
}
// The slot value once the chain's first node is taken out: its successor
// first, the marks kept.
inline uint32_t unlinkFirst(uint32_t slot, const DdNode* first) {
  return (slot & ~kSlotPositionMask) | first->next;
}

// A node's level, kept in the node (CUDD_CONST_INDEX for a leaf): every
// node of a level holds it, and reordering rewrites it where levels move.
inline int level([[maybe_unused]] const DdManager* dd, const DdNode* regular) {
  DD_CHECK(regular->level == (regular->index == CUDD_CONST_INDEX
                                  ? DdHalfWord(CUDD_CONST_INDEX)
                                  : static_cast<DdHalfWord>(dd->perm[regular->index])));
  return static_cast<int>(regular->level);
}
inline int levelOf(const DdManager* dd, DdNode* handle) {
  return level(dd, Cudd_Regular(handle));
}
inline bool isConst(DdNode* handle) {
  return Cudd_Regular(handle)->index == CUDD_CONST_INDEX;
}

// The cofactors of f (a handle) with respect to the variable at level top;
// f itself for both when its top level is below.
inline void cofactors(const DdManager* dd, DdNode* f, int top, DdNode*& fT, DdNode*& fE) {
  DdNode* r = Cudd_Regular(f);
  if (level(dd, r) == top) {
    int c = Cudd_IsComplement(f);
    fT = Cudd_NotCond(r->type.kids.T, c);
    fE = Cudd_NotCond(r->type.kids.E, c);
  } else {
    fT = fE = f;
  }
}

// The same for f whose top level lf the caller has already read.
inline void cofactorsAt(DdNode* f, int lf, int top, DdNode*& fT, DdNode*& fE) {
  if (lf == top) {
    DdNode* r = Cudd_Regular(f);
    int c = Cudd_IsComplement(f);
    fT = Cudd_NotCond(r->type.kids.T, c);
    fE = Cudd_NotCond(r->type.kids.E, c);
  } else {
    fT = fE = f;
  }
}

// Find-or-add of the node (index, T, E) at the index's level lev, with T
// regular and T != E. This, uniqueInterAt and stepResult are inlined into
// the recursions by force: left to itself the compiler keeps one or another
// of them out of line in the large steps, a call per node made.
[[gnu::always_inline]] inline DdNode* uniqueLookupAt(DdManager* dd, int lev, unsigned index,
                                                     DdNode* T, DdNode* E) {
  DD_CHECK(!Cudd_IsComplement(T) && T != E);
  DD_CHECK(dd->perm[index] == lev && levelOf(dd, T) > lev && levelOf(dd, E) > lev);
  Subtable& st = dd->subtables[lev];
  uint64_t h = hashKey(T, E);
  uint32_t slot = st.slots[h >> st.shift];
  if (slot & keyMark(h)) {
    for (uint32_t at = slot & kSlotPositionMask; at != 0;) {
      DdNode* n = dd->arena + at;
      if (n->type.kids.T == T && n->type.kids.E == E) return n;
      at = n->next;
    }
  }
  if (st.keys >= kMaxLoad * st.nslots) growSubtable(dd, st);
  DdNode* n = allocNode(dd);
  n->index = index;
  n->ref = 0;
  n->level = static_cast<DdHalfWord>(lev);
  n->type.kids.T = T;
  n->type.kids.E = E;
  refNode(T);
  refNode(E);
  linkFirst(dd, st.slots[h >> st.shift], n, h);
  ++st.keys;
  ++dd->keys;
  return n;
}

inline DdNode* uniqueLookup(DdManager* dd, unsigned index, DdNode* T, DdNode* E) {
  return uniqueLookupAt(dd, dd->perm[index], index, T, E);
}

// The reduced node (index, T, E) in canonical form: equal children collapse
// and a complemented then-child moves to the output. The ...At form takes
// the index's level when the caller already knows it.
[[gnu::always_inline]] inline DdNode* uniqueInterAt(DdManager* dd, int lev, unsigned index,
                                                    DdNode* T, DdNode* E) {
  if (T == E) return T;
  if (Cudd_IsComplement(T)) {
    return Cudd_Not(uniqueLookupAt(dd, lev, index, Cudd_Not(T), Cudd_Not(E)));
  }
  return uniqueLookupAt(dd, lev, index, T, E);
}
inline DdNode* uniqueInter(DdManager* dd, unsigned index, DdNode* T, DdNode* E) {
  return uniqueInterAt(dd, dd->perm[index], index, T, E);
}

// The node (index, T, E) at level lev made by a step on the operands f and
// g, whose cofactors at lev are fT, fE and gT, gE: an operand whose
// cofactors T and E are is that node (nodes are unique), so it needs no
// unique-table lookup.
[[gnu::always_inline]] inline DdNode* stepResult(DdManager* dd, int lev, unsigned index, DdNode* T,
                                                 DdNode* E, DdNode* f, DdNode* fT, DdNode* fE,
                                                 DdNode* g, DdNode* gT, DdNode* gE) {
  if (T == fT && E == fE) return f;
  if (T == gT && E == gE) return g;
  return uniqueInterAt(dd, lev, index, T, E);
}

inline unsigned cacheHash(uintptr_t f, uintptr_t g, uintptr_t h, unsigned shift) {
  uint64_t x = f * 0x9E3779B97F4A7C15ULL ^ g * 0xC2B2AE3D27D4EB4FULL ^ h * 0x165667B19E3779F9ULL;
  return static_cast<unsigned>(x >> shift);
}

// A key's entry of the computed table. The recursions find it once, probe
// it, and write their result into it after recursing (the table is resized
// only at the entry of a top-level operation).
inline CacheEntry* cacheSlot(const DdManager* dd, uintptr_t f, uintptr_t g, uintptr_t h) {
  return &dd->cache[cacheHash(f, g, h, dd->cacheShift)];
}

// Notes a store into the entry at position `pos` for the next emptying of
// the table.
inline void cacheNoteStore(DdManager* dd, std::ptrdiff_t pos) {
  // Once the log has overflowed (the usual state of a busy table) one
  // comparison passes it by.
  const unsigned n = dd->cacheLogged;
  if (n <= dd->cacheLogCap) {
    if (n < dd->cacheLogCap) dd->cacheLog[n] = static_cast<uint32_t>(pos);
    dd->cacheLogged = n + 1;
  }
}

inline DdNode* cacheFind(const CacheEntry* e, uintptr_t f, uintptr_t g, uintptr_t h) {
  if (e->f == f && e->g == g && e->h == h && e->r != nullptr) {
    DD_CHECK(Cudd_Regular(e->r)->index != kFreeIndex); // entry outlived its result
    return e->r;
  }
  return nullptr;
}

inline void cacheStore(DdManager* dd, CacheEntry* e, uintptr_t f, uintptr_t g, uintptr_t h,
                       DdNode* r) {
  DD_CHECK(r != nullptr && Cudd_Regular(r)->index != kFreeIndex);
  cacheNoteStore(dd, e - dd->cache);
  *e = CacheEntry{f, g, h, r};
}

inline DdNode* cacheLookup(DdManager* dd, uintptr_t f, uintptr_t g, uintptr_t h) {
  return cacheFind(cacheSlot(dd, f, g, h), f, g, h);
}

inline void cacheInsert(DdManager* dd, uintptr_t f, uintptr_t g, uintptr_t h, DdNode* r) {
  cacheStore(dd, cacheSlot(dd, f, g, h), f, g, h, r);
}

// Two-operand entries (conjunction, exclusive or) take half an entry of 16
// bytes, so a cache line holds four of them. A node handle packs into 44
// bits (48-bit addresses, nodes aligned on 32 bytes, the complement in bit
// 0). The half is chosen by the low bits of f's packed handle mixed with a
// hash of the rest of the key, so only f's high bits are stored:
//   a = 1 (bit 63) | operation (bit 62) | g (bits 18..61) | f's high bits 0..17
//   b = result (bits 0..43) | f's high bits 18.. (bits 44..63)
// Bit 63 tells a half-entry from the halves of a three-key entry, whose
// first words (an address, or a tag below bit 63) never have it set.
struct __attribute__((may_alias)) PairEntry {
  uint64_t a;
  uint64_t b;
};
static_assert(sizeof(CacheEntry) == 2 * sizeof(PairEntry));

enum PairOp : uint64_t { PAIR_AND = 0, PAIR_XOR = 1 };

constexpr unsigned kHandleBits = 44;
constexpr uint64_t kHandleMask = (uint64_t(1) << kHandleBits) - 1;

inline uint64_t packHandle(const DdNode* n) {
  uintptr_t x = reinterpret_cast<uintptr_t>(n);
  DD_CHECK((x >> 48) == 0 && (x & 0x1E) == 0);
  return (x >> 4) | (x & 1);
}
inline DdNode* unpackHandle(uint64_t c) {
  return reinterpret_cast<DdNode*>(((c & ~uint64_t(1)) << 4) | (c & 1));
}

// Where the key (op, f, g) lives and the words that name it there.
struct PairSlot {
  PairEntry* e;
  uint64_t a;    // the whole first word
  uint64_t high; // the second word's key bits, the result's bits clear
};

inline PairSlot pairSlot(const DdManager* dd, PairOp op, DdNode* f, DdNode* g) {
  // 2 * cacheSlots halves, at least 2048: f's high bits fit in 33 bits.
  unsigned k = dd->pairBits;
  uint64_t cf = packHandle(f), cg = packHandle(g);
  uint64_t fh = cf >> k;
  uint64_t x = cg * 0x9E3779B97F4A7C15ULL ^ (fh * 2 + op) * 0xC2B2AE3D27D4EB4FULL;
  uint64_t idx = (cf ^ (x >> (64 - k))) & dd->pairMask;
  return {reinterpret_cast<PairEntry*>(dd->cache) + idx,
          uint64_t(1) << 63 | uint64_t(op) << 62 | cg << 18 | (fh & 0x3FFFF),
          (fh >> 18) << kHandleBits};
}

inline DdNode* pairFind(const PairSlot& s) {
  const PairEntry* e = s.e;
  if (e->a == s.a && (e->b & ~kHandleMask) == s.high) {
    DdNode* r = unpackHandle(e->b & kHandleMask);
    DD_CHECK(Cudd_Regular(r)->index != kFreeIndex); // entry outlived its result
    return r;
  }
  return nullptr;
}

inline void pairStore(DdManager* dd, const PairSlot& s, DdNode* r) {
  DD_CHECK(r != nullptr && Cudd_Regular(r)->index != kFreeIndex);
  // the two halves of an entry are emptied with it
  cacheNoteStore(dd, (s.e - reinterpret_cast<const PairEntry*>(dd->cache)) / 2);
  s.e->a = s.a;
  s.e->b = s.high | packHandle(r);
}

// Starts loading, for writing, the node of a then-result while the
// else-recursion runs: a result taken from the computed table has not been
// read, and a new parent of it will raise its reference count.
inline void prefetchResult(DdNode* r) {
  __builtin_prefetch(Cudd_Regular(r), 1);
}

// A store of at most this many nodes (1 MiB of them) mostly sits in the
// second-level cache: there the conjunction, exclusive or and relational
// product start no loads ahead (their hints would only add instructions to
// steps whose loads hit), nor does the collector.
constexpr long kSmallStoreNodes = (1L << 20) / static_cast<long>(sizeof(DdNode));
inline bool loadsAhead(const DdManager* dd) {
  return dd->capacity > kSmallStoreNodes;
}

// The countdown runs from 4096 to 0 (poll starts it again), so that its
// test is the flags of the decrement in memory.
inline void step(DdManager* dd) {
  if (__builtin_expect(--dd->pollCountdown == 0, 0)) poll(dd);
}

inline bool leafIsFailure(const DdManager* dd, DdNode* leaf) {
  DdNode* r = Cudd_Regular(leaf);
  return r->index == CUDD_CONST_INDEX && dd->isFailure != nullptr && dd->isFailure(r->type.value);
}

// Depth of top-level operations; the outermost one runs the maintenance
// (collection, reordering) before its body.
struct OpScope {
  DdManager* dd;
  explicit OpScope(DdManager* m) : dd(m) { ++dd->opDepth; }
  ~OpScope() { --dd->opDepth; }
  OpScope(const OpScope&) = delete;
  OpScope& operator=(const OpScope&) = delete;
};

// The body's result, or the failure value with the error code set; a
// stack that runs short is left to the top-level entry.
template <class R, class F> R runBody(DdManager* dd, R failure, F& body) {
  try {
    return body();
  } catch (const Abort& a) {
    dd->errorCode = a.code;
    return failure;
  } catch (const std::bad_alloc&) {
    dd->errorCode = CUDD_MEMORY_OUT;
    return failure;
  }
}

// A recursion as deep as the variables are many may need more stack than
// the caller's thread has: the body then runs again (its computed-table
// entries kept) on threads of growing stacks, up to a gigabyte; past that
// it fails as out of memory.
template <class R, class F> R runOnLargerStacks(DdManager* dd, R failure, F& body) {
  struct Run {
    DdManager* dd;
    R failure;
    F* body;
    R result;
    bool shortOfStack = false;
    // What the client's handlers threw, thrown again on the caller's thread.
    std::exception_ptr thrown;
  } run{dd, failure, &body, failure, false, nullptr};
  auto thread = [](void* p) {
    Run& r = *static_cast<Run*>(p);
    r.dd->stackLimit = stackLimitOfThread();
    try {
      r.result = runBody(r.dd, r.failure, *r.body);
    } catch (const StackShort&) {
      r.shortOfStack = true;
    } catch (...) {
      r.thrown = std::current_exception();
    }
  };
  for (std::size_t bytes = std::size_t(64) << 20; bytes <= std::size_t(1) << 30; bytes *= 4) {
    run.shortOfStack = false;
    if (!runOnStack(bytes, thread, &run)) break;
    if (run.thrown) std::rethrow_exception(run.thrown);
    if (!run.shortOfStack) return run.result;
  }
  dd->errorCode = CUDD_MEMORY_OUT;
  return failure;
}

template <class R, class F>
R runOp(DdManager* dd, std::initializer_list<DdNode*> operands, R failure, F&& body) {
  if (dd->opDepth != 0) {
    OpScope scope(dd);
    return runBody(dd, failure, body);
  }
  dd->errorCode = CUDD_NO_ERROR;
  entryMaintenance(dd, operands);
  OpScope scope(dd);
  // Polls outside an operation check no stack.
  struct Unchecked {
    DdManager* dd;
    ~Unchecked() { dd->stackLimit = nullptr; }
  } unchecked{dd};
  dd->stackLimit = stackLimitOfThread();
  try {
    return runBody(dd, failure, body);
  } catch (const StackShort&) {
    return runOnLargerStacks(dd, failure, body);
  }
}

template <class F> DdNode* runNodeOp(DdManager* dd, std::initializer_list<DdNode*> ops, F&& body) {
  return runOp<DdNode*>(dd, ops, nullptr, static_cast<F&&>(body));
}

// Internal recursions shared between files (the caller is inside runOp).
DdNode* iteRec(DdManager* dd, DdNode* f, DdNode* g, DdNode* h);
DdNode* andRec(DdManager* dd, DdNode* f, DdNode* g);
DdNode* xorRec(DdManager* dd, DdNode* f, DdNode* g);
bool leqRec(DdManager* dd, DdNode* f, DdNode* g);
DdNode* existRec(DdManager* dd, DdNode* f, DdNode* cube);
DdNode* addIteRec(DdManager* dd, DdNode* f, DdNode* g, DdNode* h);
DdNode* addOrRec(DdManager* dd, DdNode* f, DdNode* g);
DdNode* bddToAddRec(DdManager* dd, DdNode* f);
DdNode* addVar(DdManager* dd, int index); // the ADD projection (index, TRUE, FALSE)
inline DdNode* orRec(DdManager* dd, DdNode* f, DdNode* g) {
  return Cudd_Not(andRec(dd, Cudd_Not(f), Cudd_Not(g)));
}
bool isPositiveCube(DdManager* dd, DdNode* cube);
int dagSize(DdNode* f);
void collectSupport(DdManager* dd, DdNode* f, std::vector<char>& inSupport);
DdNode* cubeFromIndices(DdManager* dd, const std::vector<int>& indices); // BDD cube

} // namespace ddi
