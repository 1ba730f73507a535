// The DAG vertex store: records from a pool, the unique table, marks, the
// collection list and the freeing cascade (iterative, so a chain of any
// length is freed without deep recursion). The traversal is in dagDfs.cpp.
#include "tessel/core/rbc/dag/dag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Set when AddressSanitizer is built in. GCC defines the macro tested above; Clang answers through
// __has_feature, which is tested in a nested #if because a preprocessor without it could not parse
// the call.
#define DAG_POISON_RECORDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DAG_POISON_RECORDS 1
#endif
#endif
#ifdef DAG_POISON_RECORDS
#include <sanitizer/asan_interface.h>
// A poisoned record makes the sanitizer report any access through a stale pointer. The record has
// to be unpoisoned before its free-list link is read.
#define DAG_POISON(p) ASAN_POISON_MEMORY_REGION((p), sizeof(Dag_Vertex))
#define DAG_UNPOISON(p) ASAN_UNPOISON_MEMORY_REGION((p), sizeof(Dag_Vertex))
#else
#define DAG_POISON(p) ((void)(p))
#define DAG_UNPOISON(p) ((void)(p))
#endif

namespace {

constexpr std::size_t kChunk = 4096; // records per pool block

// Depends on the order of its inputs, so swapped children normally hash differently. The shift
// before the multiplication brings high bits down, and the multiplication carries low bits up,
// which matters because the table uses both ends of the result.
std::uint64_t mix(std::uint64_t h, std::uint64_t k) {
  h ^= k + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ull;
  return h;
}

// Unlinks in constant time and does nothing for a vertex that is not listed, so callers need not
// check first.
void gc_list_remove(Dag_Manager* dag, Dag_Vertex* v) {
  if (!v->onGcList) return;
  if (v->gcPrev)
    v->gcPrev->gcNext = v->gcNext;
  else
    dag->gcList = v->gcNext;
  if (v->gcNext) v->gcNext->gcPrev = v->gcPrev;
  v->gcPrev = v->gcNext = nullptr;
  v->onGcList = false;
}

// The vertex must not be on the list already, or its old neighbours would keep links to it.
void gc_list_push(Dag_Manager* dag, Dag_Vertex* v) {
  v->gcPrev = nullptr;
  v->gcNext = dag->gcList;
  if (dag->gcList) dag->gcList->gcPrev = v;
  dag->gcList = v;
  v->onGcList = true;
}

// Steps 1-2 of freeing a vertex: out of the unique table, client data freed.
void free_begin(Dag_Manager* dag, Dag_Vertex* v, Dag_ProcPtr free_data, Dag_ProcPtr free_aux) {
  // Vertices made by Dag_VertexInsert were never entered in the table, and searching for one there
  // would not end.
  if (v->inUnique) {
    dag->vTable.erase(v);
    v->inUnique = false;
  }
  if (free_data) free_data(reinterpret_cast<void*>(v->data));
  if (free_aux) free_aux(v->gRef);
}

// The cascade from v: each child whose mark drops to 0 is freed at once,
// before v's later children, exactly as a recursive descent would.
void free_cascade(Dag_Manager* dag, Dag_Vertex* root, Dag_ProcPtr free_data, Dag_ProcPtr free_aux) {
  struct Frame {
    Dag_Vertex* v;
    unsigned next;
  };
  std::vector<Frame> stack;
  free_begin(dag, root, free_data, free_aux);
  stack.push_back({root, 0});
  while (!stack.empty()) {
    // This reference points into the stack, so it must not be used after the push below.
    Frame& f = stack.back();
    if (f.next < f.v->outDim) {
      Dag_Vertex* c = Dag_VertexGetRef(f.v->outList[f.next++]);
      // An edge counts in both parents and mark, so both go down together; a child whose mark
      // stays above 0 still has another parent or an explicit mark.
      --c->parents;
      if (--c->mark == 0) {
        free_begin(dag, c, free_data, free_aux);
        stack.push_back({c, 0});
      }
      continue;
    }
    // Reached when all children are dealt with. The pointer is copied out first, because the pop
    // ends the frame.
    Dag_Vertex* v = f.v;
    stack.pop_back();
    v->outDim = 0;
    // Must come before the release, which reuses gcNext as the free-list link.
    gc_list_remove(dag, v);
    ++dag->stats_freed;
    dag->release(v);
  }
}

// Sets the fields a recycled record may still hold from its last use; mark, parents, dag, visit
// and serial are left to DagVertexInit, which has to follow. At most three children are stored.
Dag_Vertex* make_vertex(Dag_Manager* dag, int symbol, std::int64_t data,
                        Dag_Vertex* const* children, unsigned count) {
  Dag_Vertex* v = dag->allocate();
  v->symbol = symbol;
  v->data = data;
  v->outDim = count;
  for (unsigned i = 0; i < 3; ++i)
    v->outList[i] = i < count ? children[i] : nullptr;
  v->gRef = nullptr;
  v->iRef = 0;
  v->inUnique = false;
  v->onGcList = false;
  v->gcPrev = v->gcNext = nullptr;
  return v;
}

void clean_check_first(Dag_Vertex* v, char*, int) {
  v->gRef = nullptr;
  v->iRef = 0;
}
int clean_set(Dag_Vertex*, char*, int) {
  return 0;
}
void clean_nothing(Dag_Vertex*, char*, int) {}

} // namespace

// Covers the same fields as equal, so that equal vertices land on the same probe path.
std::uint64_t Dag_UniqueTable::hash(const Dag_Vertex* v) {
  std::uint64_t h = mix(static_cast<std::uint64_t>(v->symbol), static_cast<std::uint64_t>(v->data));
  for (unsigned i = 0; i < v->outDim; ++i)
    h = mix(h, Dag_VertexOrderKey(v->outList[i]));
  return h ^ (h >> 29);
}

// Children are compared as handles, not by content, which keeps the test short whatever the depth
// below.
bool Dag_UniqueTable::equal(const Dag_Vertex* a, const Dag_Vertex* b) {
  if (a->symbol != b->symbol || a->data != b->data || a->outDim != b->outDim) return false;
  for (unsigned i = 0; i < a->outDim; ++i)
    if (a->outList[i] != b->outList[i]) return false;
  return true;
}

std::uintptr_t* Dag_UniqueTable::ZeroedSlots::allocate(std::size_t n) {
  // Zeroed memory is needed because 0 marks an empty slot. A vector expects an exception rather
  // than a null pointer on failure.
  void* p = std::calloc(n, sizeof(std::uintptr_t));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<std::uintptr_t*>(p);
}

// 65,536 slots. The count must stay a power of two, since size minus one serves as the probe mask;
// doubling in grow preserves this.
Dag_UniqueTable::Dag_UniqueTable() : slots(std::size_t{1} << 16) {}

// The home slot comes from the low 32 bits (kept in the vertex as hashKey),
// the tag from the top 16.
Dag_Vertex* Dag_UniqueTable::find(const Dag_Vertex* key, std::uint64_t* hash_out) const {
  const std::size_t mask = slots.size() - 1;
  const std::uint64_t full = hash(key);
  // Handed out on a miss too, so that Dag_VertexLookup can insert without hashing again.
  if (hash_out != nullptr) *hash_out = full;
  const std::uint32_t h = static_cast<std::uint32_t>(full);
  const std::uintptr_t tag = tag_of(full);
  // Linear probing, ended by an empty slot; insert keeps at least half of the slots empty, so
  // there is one to find.
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const std::uintptr_t slot = slots[i];
    if (slot == 0) return nullptr;
    // The tag in the slot rules out most other vertices without reading their records.
    if ((slot & ~kAddressMask) != tag) continue;
    Dag_Vertex* v = vertex_of(slot);
    if (v->hashKey == h && equal(v, key)) return v;
  }
}

// Expects the hash find computed for v, and that no equal vertex is in the table, since nothing is
// compared here.
void Dag_UniqueTable::insert(Dag_Vertex* v, std::uint64_t full) {
  const auto address = reinterpret_cast<std::uintptr_t>(v);
  // A slot packs the 16-bit tag above a 48-bit address; a longer address would be mixed up with
  // the tag.
  if ((address & ~kAddressMask) != 0) {
    std::fputs("vertex store: an address past 48 bits cannot be entered in the unique table\n",
               stderr);
    std::abort();
  }
  // With 65,536 slots, the 32,769th entry makes the table double: 2 * 32,769 is 65,538.
  if (2 * (count + 1) > slots.size()) grow();
  const std::size_t mask = slots.size() - 1;
  v->hashKey = static_cast<std::uint32_t>(full);
  std::size_t i = v->hashKey & mask;
  while (slots[i])
    i = (i + 1) & mask;
  slots[i] = tag_of(full) | address;
  ++count;
}

// The vertex must be in the table: the search compares addresses and stops at nothing else.
void Dag_UniqueTable::erase(Dag_Vertex* v) {
  const std::size_t mask = slots.size() - 1;
  std::size_t i = v->hashKey & mask;
  while (vertex_of(slots[i]) != v)
    i = (i + 1) & mask;
  slots[i] = 0;
  --count;
  // Entries after the hole whose home slot is not between the hole and
  // their place move back into it.
  for (std::size_t j = (i + 1) & mask; slots[j]; j = (j + 1) & mask) {
    const std::size_t home = vertex_of(slots[j])->hashKey & mask;
    // Without the moves, a lookup would stop at the hole and miss entries beyond it. With the hole
    // at 5 and an entry at 7, home 6 stays, while home 5 or 4 moves into the hole. The second form
    // covers a run that wraps past the end of the table.
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    slots[i] = slots[j];
    slots[j] = 0;
    // The moved entry leaves a new hole, which the rest of the run is checked against.
    i = j;
  }
}

void Dag_UniqueTable::grow() {
  std::vector<std::uintptr_t, ZeroedSlots> old(slots.size() * 2);
  old.swap(slots);
  const std::size_t mask = slots.size() - 1;
  // Slots are copied with their tags and placed by the stored hashKey, so no vertex is hashed
  // again.
  for (std::uintptr_t slot : old) {
    if (!slot) continue;
    std::size_t i = vertex_of(slot)->hashKey & mask;
    while (slots[i])
      i = (i + 1) & mask;
    slots[i] = slot;
  }
}

// The fixed seed gives each manager the same coefficients for DagVertexHash.
Dag_Manager::Dag_Manager() : random(0x5eed0da9u) {
  for (int& c : hashCoeff)
    c = static_cast<int>(random() % 32);
}

Dag_Manager::~Dag_Manager() {
  for (Dag_Vertex* v = freeRecords; v != nullptr;) {
    // Free records may be poisoned; this lifts it before their link is read and before the pool's
    // memory is given back.
    DAG_UNPOISON(v);
    Dag_Vertex* next = v->gcNext;
    v = next;
  }
}

// Recycled records come first and still hold old values, so the caller has to set the fields. A
// new chunk never moves the earlier ones, so vertex pointers stay valid.
Dag_Vertex* Dag_Manager::allocate() {
  if (freeRecords) {
    Dag_Vertex* v = freeRecords;
    DAG_UNPOISON(v);
    freeRecords = v->gcNext;
    return v;
  }
  if (chunks.empty() || chunkUsed == kChunk) {
    chunks.emplace_back(new Dag_Vertex[kChunk]);
    chunkUsed = 0;
  }
  return &chunks.back()[chunkUsed++];
}

void Dag_Manager::release(Dag_Vertex* v) {
  // No live vertex has a negative symbol, as both creating functions refuse one.
  v->symbol = -1;
  v->gcNext = freeRecords;
  freeRecords = v;
}

Dag_Manager* Dag_ManagerAlloc() {
  return new Dag_Manager();
}

// Sets up the counting rule the collectors rely on: mark is the number of parent edges plus the
// explicit marks, so mark minus parents is what clients hold.
void DagVertexInit(Dag_Manager* dag, Dag_Vertex* v) {
  for (unsigned i = 0; i < v->outDim; ++i) {
    Dag_Vertex* c = Dag_VertexGetRef(v->outList[i]);
    ++c->parents;
    ++c->mark;
    gc_list_remove(dag, c); // a child is reclaimed only through its parents
  }
  // Nothing refers to the new vertex yet; unless it is marked or gains a parent, the next
  // Dag_ManagerGC frees it.
  v->mark = 0;
  v->parents = 0;
  gc_list_push(dag, v);
  v->dag = dag;
  v->visit = 0;
  // Serials grow with creation and children exist before their parents, so a vertex always has a
  // higher serial than anything below it.
  v->serial = ++dag->stats_created;
}

// Returns the existing vertex when symbol, data and child handles all match, else makes and enters
// a new one. The result carries no mark for the caller, who has to add one to keep it through
// Dag_ManagerGC.
Dag_Vertex* Dag_VertexLookup(Dag_Manager* dag, int symbol, std::int64_t data,
                             Dag_Vertex* const* children, unsigned count) {
  if (!dag || symbol < 0) return nullptr;
  Dag_Vertex key{};
  key.symbol = symbol;
  key.data = data;
  key.outDim = count;
  key.dag = dag;
  for (unsigned i = 0; i < count; ++i)
    key.outList[i] = children[i];
  std::uint64_t hash = 0;
  if (Dag_Vertex* found = dag->vTable.find(&key, &hash)) return found;
  Dag_Vertex* v = make_vertex(dag, symbol, data, children, count);
  DagVertexInit(dag, v);
  dag->vTable.insert(v, hash);
  v->inUnique = true;
  // Lets a later Dag_CollectBegin go through the new vertices instead of the whole table.
  if (dag->logging) dag->made.push_back(v);
  return v;
}

// Makes a new vertex at each call, even for equal arguments; it is neither entered in the table
// nor logged, so Dag_CollectBegin does not take it as a candidate.
Dag_Vertex* Dag_VertexInsert(Dag_Manager* dag, int symbol, std::int64_t data,
                             Dag_Vertex* const* children, unsigned count) {
  if (!dag || symbol < 0) return nullptr;
  Dag_Vertex* v = make_vertex(dag, symbol, data, children, count);
  DagVertexInit(dag, v);
  return v;
}

void Dag_VertexMark(Dag_Vertex* h) {
  ++Dag_VertexGetRef(h)->mark;
}

void Dag_VertexUnmark(Dag_Vertex* h) {
  Dag_Vertex* v = Dag_VertexGetRef(h);
  // Never takes away a mark owed to a parent: with 2 parents and mark 3, one call gives 2 and
  // further calls change nothing.
  if (v->mark > v->parents) --v->mark;
}

void Dag_ManagerGC(Dag_Manager* dag, Dag_ProcPtr free_data, Dag_ProcPtr free_aux) {
  if (!dag) return;
  Dag_Vertex* v = dag->gcList;
  while (v) {
    // Read first, because freeing v overwrites its link. The cascade cannot free the next vertex,
    // since a listed vertex has no parents.
    Dag_Vertex* next = v->gcNext;
    if (v->mark == 0) free_cascade(dag, v, free_data, free_aux);
    v = next;
  }
}

// Starts the log afresh. Earlier points stay usable, but Dag_CollectBegin then has to scan the
// table for them.
std::uint64_t Dag_ManagerOpenPoint(Dag_Manager* dag) {
  dag->logging = true;
  dag->loggedSince = dag->stats_created;
  dag->made.clear();
  return dag->loggedSince;
}

void Dag_ManagerClosePoints(Dag_Manager* dag) {
  dag->logging = false;
  std::vector<Dag_Vertex*>().swap(dag->made);
}

// Decides what dies without freeing anything, so that callers can drop their references before
// Dag_CollectFinish. Kept are the roots, the candidates with explicit marks, and whatever lies
// below either.
std::size_t Dag_CollectBegin(Dag_Manager* dag, std::uint64_t since, Dag_Vertex* const* roots,
                             std::size_t count) {
  if (!dag) return 0;
  dag->dying.clear();
  // The vertices that may be collected: those made after the point.
  std::vector<Dag_Vertex*> candidates;
  // With the log begun at 500, a point of 500 or 620 is served from it; a point of 300 needs the
  // table scan.
  if (dag->logging && since >= dag->loggedSince) {
    for (Dag_Vertex* v : dag->made)
      if (v->serial > since) candidates.push_back(v);
  } else {
    const Dag_UniqueTable& table = dag->vTable;
    for (std::size_t s = 0; s < table.slot_count(); ++s) {
      Dag_Vertex* v = table.at(s);
      if (v != nullptr && v->serial > since) candidates.push_back(v);
    }
  }
  if (candidates.empty()) return 0;
  // A new code makes all earlier visit values stale at once, with no clearing pass.
  const int reached = ++dag->dfsCode;
  std::vector<Dag_Vertex*> stack;
  auto reach = [&](Dag_Vertex* h) {
    if (!h) return;
    Dag_Vertex* v = Dag_VertexGetRef(h);
    // The walk can stop at a vertex from before the point, because everything below it is older
    // still.
    if (v->dag != dag || v->serial <= since || v->visit == reached) return;
    v->visit = reached;
    stack.push_back(v);
  };
  for (std::size_t i = 0; i < count; ++i)
    reach(roots[i]);
  for (Dag_Vertex* v : candidates)
    if (v->mark > v->parents) reach(v);
  while (!stack.empty()) {
    Dag_Vertex* v = stack.back();
    stack.pop_back();
    for (unsigned i = 0; i < v->outDim; ++i)
      reach(v->outList[i]);
  }
  // A second code tells the dying from the reached. It is kept in visit, which must not be
  // overwritten until Dag_CollectFinish has run.
  dag->dyingCode = ++dag->dfsCode;
  for (Dag_Vertex* v : candidates) {
    if (v->visit == reached) continue;
    v->visit = dag->dyingCode;
    dag->dying.push_back(v);
  }
  // Nothing to free: no collection stays under way, and the caller need not
  // finish one.
  if (dag->dying.empty()) dag->dyingCode = 0;
  return dag->dying.size();
}

bool Dag_VertexIsDying(const Dag_Vertex* h) {
  if (h == nullptr) return false;
  const Dag_Vertex* v = Dag_VertexGetRef(const_cast<Dag_Vertex*>(h));
  // The test against 0 matters between collections: new vertices have visit 0 and would otherwise
  // match.
  return v->dag->dyingCode != 0 && v->visit == v->dag->dyingCode;
}

std::size_t Dag_CollectFinish(Dag_Manager* dag) {
  if (!dag) return 0;
  // All dying vertices leave the table before any is released, because erase reads the hashKey of
  // neighbouring entries, which may be dying too.
  for (Dag_Vertex* v : dag->dying) {
    dag->vTable.erase(v);
    v->inUnique = false;
    gc_list_remove(dag, v);
  }
  for (Dag_Vertex* v : dag->dying) {
    for (unsigned i = 0; i < v->outDim; ++i) {
      Dag_Vertex* c = Dag_VertexGetRef(v->outList[i]);
      // Edges between two dying vertices need no accounting, as both ends go.
      if (c->visit == dag->dyingCode) continue;
      --c->parents;
      // A survivor that lost its last reference is not freed here; it goes back on the list for
      // Dag_ManagerGC to find.
      if (--c->mark == 0 && !c->onGcList) gc_list_push(dag, c);
    }
  }
  if (dag->logging) {
    std::vector<Dag_Vertex*>& made = dag->made;
    // Done while the records can still be read, so that the log holds no released vertex at the
    // next collection.
    made.erase(std::remove_if(made.begin(), made.end(),
                              [dag](const Dag_Vertex* v) { return v->visit == dag->dyingCode; }),
               made.end());
  }
  // The pool hands released records out last in, first out: released from
  // the highest address down, they are handed out in address order, as
  // fresh records are, and circuits built from them keep their locality.
  std::sort(dag->dying.begin(), dag->dying.end(), std::greater<Dag_Vertex*>());
  const std::size_t freed = dag->dying.size();
  for (Dag_Vertex* v : dag->dying) {
    v->outDim = 0;
    dag->release(v);
    // Comes after the release, which itself writes to the record.
    DAG_POISON(v);
  }
  dag->stats_freed += freed;
  dag->dying.clear();
  dag->dyingCode = 0;
  return freed;
}

void Dag_ManagerFree(Dag_Manager* dag, Dag_ProcPtr free_data, Dag_ProcPtr free_aux) {
  if (!dag) return;
  // The cascade unlinks its root, so the head is read anew each round. Marks on the listed
  // vertices are ignored, as the whole store is going.
  while (dag->gcList)
    free_cascade(dag, dag->gcList, free_data, free_aux);
  // Vertices that were children and still hold explicit marks are not
  // reached by the cascade; the pool releases them with the store.
  delete dag;
}

// Resets gRef and iRef in the vertices the traversal visits from h, for use as scratch by a later
// one.
void Dag_DfsClean(Dag_Vertex* h) {
  Dag_DfsWith(h, Dag_DfsStatic<clean_set, clean_check_first, clean_nothing, clean_nothing>{},
              nullptr);
}

// Symbol decides first, then data, then the first pair of children whose order keys differ.
int DagVertexComp(const Dag_Vertex* a, const Dag_Vertex* b) {
  if (a->symbol != b->symbol) return a->symbol > b->symbol ? 1 : -1;
  if (a->data != b->data) return a->data - b->data > 0 ? 1 : -1;
  if (a->outDim == 0 || b->outDim == 0) return 0;
  if (a->outDim != b->outDim) return 1;
  for (unsigned i = 0; i < a->outDim; ++i) {
    std::uint64_t ka = Dag_VertexOrderKey(a->outList[i]);
    std::uint64_t kb = Dag_VertexOrderKey(b->outList[i]);
    if (ka != kb) return ka > kb ? 1 : -1;
  }
  return 0;
}

int DagVertexHash(const Dag_Vertex* v, int modulus) {
  // Four halves from symbol and data plus two for each of up to three children make ten.
  std::int64_t k[10];
  k[0] = v->symbol >> 16;
  k[1] = v->symbol & 0xFFFF;
  k[2] = v->data >> 32;
  k[3] = static_cast<std::int64_t>(static_cast<std::uint32_t>(v->data));
  unsigned n = 4;
  for (unsigned j = 0; j < v->outDim; ++j) {
    auto key = static_cast<std::int64_t>(Dag_VertexOrderKey(v->outList[j]));
    k[n++] = key >> 32;
    k[n++] = static_cast<std::int64_t>(static_cast<std::uint32_t>(key));
  }
  std::uint64_t h = 0;
  // Summed as unsigned values, so that overflow wraps in a defined way. The modulus must be above
  // 0.
  for (unsigned i = 0; i < n; ++i)
    h += static_cast<std::uint64_t>(static_cast<std::int64_t>(v->dag->hashCoeff[i])) *
         static_cast<std::uint64_t>(k[i]);
  return static_cast<int>(h % static_cast<std::uint64_t>(modulus));
}

// Treats each slot as a bucket holding 0 or 1 entries, so the mean is the fill ratio of the table.
void Dag_PrintStats(Dag_Manager* dag, int cluster_size, FILE* stream) {
  const Dag_UniqueTable& t = dag->vTable;
  const std::size_t buckets = t.slot_count();
  const double total = static_cast<double>(t.size());
  const float mean = static_cast<float>(total / static_cast<double>(buckets));
  int shared = 0, min = 1, max = 0, run = 0, inRun = 0;
  double var = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    const int len = t.at(b) ? 1 : 0;
    // The mark includes explicit marks, so a vertex with one parent and one client mark counts as
    // shared.
    if (len && t.at(b)->mark >= 2) ++shared;
    var += (len - mean) * (len - mean);
    if (len < min) min = len;
    if (len > max) max = len;
    if (cluster_size > 0) {
      run += len;
      if (++inRun == cluster_size) {
        std::fprintf(stream, "%6d\n", run);
        run = inRun = 0;
      }
    }
  }
  // Prints the last, incomplete cluster, which is 0 when the slots divide evenly: 65,536 slots in
  // clusters of 4,096 give 16 lines and then a 0.
  if (cluster_size > 0) std::fprintf(stream, "%6d\n", run);
  var = buckets > 1 ? var / static_cast<double>(buckets - 1) : 0.0;
  std::fprintf(stream, "Mean     %10.3f\n", static_cast<double>(mean));
  std::fprintf(stream, "Variance %10.3f\n", var);
  std::fprintf(stream, "Min      %10d\n", min);
  std::fprintf(stream, "Max      %10d\n", max);
  std::fprintf(stream, "Total    %10.0f\n", total);
  std::fprintf(stream, "Shared   %10d\n", shared);
}
