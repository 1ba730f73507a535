// The DAG vertex store under the reduced Boolean circuits: vertices with a
// small kind (symbol), one 64-bit datum and up to three ordered children,
// hash-consed when made through Dag_VertexLookup, reference-marked, walked
// without recursion by Dag_Dfs and reclaimed from a collection list.
//
//   Dag_Manager* dag = Dag_ManagerAlloc();
//   Dag_Vertex* kids[2] = {a, Dag_VertexNot(b)};
//   Dag_Vertex* v = Dag_VertexLookup(dag, 2, 0, kids, 2); // same v for same content
//   Dag_Dfs(v, &visitor, arg);
//   Dag_ManagerFree(dag, nullptr, nullptr);
//
// A handle is a vertex address whose lowest bit may be set (a complemented
// edge); the store only carries the bit. Every vertex has a creation serial,
// and orders that show (children kept in ascending order, hashing) use
// serials, never addresses, so results repeat from run to run. The hash
// coefficients come from a generator private to each store.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

class Dag_Manager;

// The fields are ordered so that no padding falls between them, and the
// small ones share the creation number's word: a large circuit holds
// millions of vertices.
struct Dag_Vertex {
  int symbol;                 // kind chosen by the client, never negative
  int iRef;                   // scratch integer for traversal clients
  std::int64_t data;          // the client's datum (a variable index for variables)
  Dag_Vertex* outList[3];     // children handles, complement bits included
  Dag_Manager* dag;           // owner
  int mark;                   // one per parent edge plus one per explicit mark
  int parents;                // parent edges among the marks
  int visit;                  // code of the last traversal that entered the vertex
  std::uint32_t hashKey;      // its unique-table hash, kept so the table never rereads children
  Dag_Vertex* gcPrev;         // collection list links, valid while onGcList
  Dag_Vertex* gcNext;         //   (also the pool's free list once released)
  void* gRef;                 // scratch pointer for traversal clients
  std::uint64_t serial : 60;  // creation number in the store, from 1
  std::uint64_t outDim : 2;   // number of children (0 to 3)
  std::uint64_t onGcList : 1; // never used as a child yet
  std::uint64_t inUnique : 1; // entered in the unique table
};
static_assert(sizeof(void*) != 8 || sizeof(Dag_Vertex) == 96, "a vertex has no padding");

// The four callbacks of a traversal, each called with the vertex (complement
// bit cleared), the client argument and the complement bit of the edge by
// which the vertex was reached.
struct Dag_DfsFunctions {
  // 1 ends (at the root) or skips; 0 enters unless already entered in this
  // traversal; -1 enters always.
  int (*Set)(Dag_Vertex* v, char* arg, int sign);
  void (*FirstVisit)(Dag_Vertex* v, char* arg, int sign); // on entering
  void (*BackVisit)(Dag_Vertex* v, char* arg, int sign);  // after each child edge
  void (*LastVisit)(Dag_Vertex* v, char* arg, int sign);  // after the last child edge
};
typedef Dag_DfsFunctions Dag_DfsVisitor;

typedef void (*Dag_ProcPtr)(void* p);

// Handles: the complement bit and the plain vertex.
inline bool Dag_VertexIsSet(const Dag_Vertex* h) {
  return (reinterpret_cast<std::uintptr_t>(h) & 1u) != 0;
}
inline Dag_Vertex* Dag_VertexGetRef(Dag_Vertex* h) {
  return reinterpret_cast<Dag_Vertex*>(reinterpret_cast<std::uintptr_t>(h) & ~std::uintptr_t(1));
}
inline Dag_Vertex* Dag_VertexNot(Dag_Vertex* h) {
  return reinterpret_cast<Dag_Vertex*>(reinterpret_cast<std::uintptr_t>(h) ^ 1u);
}
inline Dag_Vertex* Dag_VertexNotIf(Dag_Vertex* h, int sign) {
  return reinterpret_cast<Dag_Vertex*>(reinterpret_cast<std::uintptr_t>(h) ^
                                       static_cast<std::uintptr_t>(sign & 1));
}
// The run-independent order of handles: creation serial, then complement bit.
inline std::uint64_t Dag_VertexOrderKey(Dag_Vertex* h) {
  return (Dag_VertexGetRef(h)->serial << 1) | (Dag_VertexIsSet(h) ? 1u : 0u);
}

// The unique table: open addressing with linear probing over the vertices'
// contents (symbol, datum, children by creation order), at most half full;
// removal shifts the following entries back, so no tombstones build up.
// Each slot holds the vertex address with 16 further bits of its hash in
// the address's unused top bits, so a probe passes over most entries of a
// run without reading their vertices.
class Dag_UniqueTable {
public:
  Dag_UniqueTable();
  // The equal vertex, or null; the key's hash in *hash when given, for the
  // insertion that may follow.
  Dag_Vertex* find(const Dag_Vertex* key, std::uint64_t* hash = nullptr) const;
  void insert(Dag_Vertex* v, std::uint64_t hash); // v must be absent; hash as find gave it
  void erase(Dag_Vertex* v);                      // v must be present
  std::size_t size() const { return count; }
  std::size_t slot_count() const { return slots.size(); }
  Dag_Vertex* at(std::size_t slot) const { return vertex_of(slots[slot]); } // null when empty

private:
  static constexpr unsigned kTagShift = 48;
  static constexpr std::uintptr_t kAddressMask = (std::uintptr_t(1) << kTagShift) - 1;
  static std::uint64_t hash(const Dag_Vertex* v);
  static bool equal(const Dag_Vertex* a, const Dag_Vertex* b);
  static Dag_Vertex* vertex_of(std::uintptr_t slot) {
    return reinterpret_cast<Dag_Vertex*>(slot & kAddressMask);
  }
  static std::uintptr_t tag_of(std::uint64_t hash) {
    return static_cast<std::uintptr_t>(hash >> kTagShift) << kTagShift;
  }
  void grow();

  // calloc's zeroed memory, each slot left as it comes (0): the pages of
  // a fresh table stay untouched until a vertex is entered there.
  struct ZeroedSlots {
    using value_type = std::uintptr_t;
    template <class U> struct rebind { using other = ZeroedSlots; };
    ZeroedSlots() = default;
    std::uintptr_t* allocate(std::size_t n);
    void deallocate(std::uintptr_t* p, std::size_t) { std::free(p); }
    void construct(std::uintptr_t* p) { (void)p; }
    bool operator==(const ZeroedSlots&) const { return true; }
    bool operator!=(const ZeroedSlots&) const { return false; }
  };
  // 0: empty; else tag | address. The size is a power of two.
  std::vector<std::uintptr_t, ZeroedSlots> slots;
  std::size_t count = 0; // entries
};

// One entered vertex of a traversal: the edge sign that reached it and the
// child edge being handled.
struct Dag_DfsFrame {
  Dag_Vertex* v;
  int sign;
  unsigned child;
};

class Dag_Manager {
public:
  Dag_Manager();
  ~Dag_Manager();
  Dag_Manager(const Dag_Manager&) = delete;
  Dag_Manager& operator=(const Dag_Manager&) = delete;

  Dag_Vertex* allocate();      // an uninitialised record from the pool
  void release(Dag_Vertex* v); // back to the pool

  Dag_UniqueTable vTable;          // unique table
  int hashCoeff[10];               // 0..31, drawn per store
  std::mt19937 random;             // the store's own generator
  Dag_Vertex* gcList = nullptr;    // never-children, newest first
  int dfsCode = 0;                 // traversal counter
  std::uint64_t stats_created = 0; // vertices made
  std::uint64_t stats_freed = 0;   // vertices freed
  // The traversals' stack, kept between them; a traversal started from a
  // callback of another stacks its frames above the running one's.
  std::vector<Dag_DfsFrame> dfsStack;
  std::size_t dfsTop = 0; // frames in use
  // The vertices a collection found unreachable, until it frees them, and
  // the visit code they carry meanwhile (0: no collection under way).
  std::vector<Dag_Vertex*> dying;
  int dyingCode = 0;
  // While a collection point is open: the vertices of the unique table made
  // since it, oldest first, and the serial it was opened at.
  bool logging = false;
  std::uint64_t loggedSince = 0;
  std::vector<Dag_Vertex*> made;

private:
  std::vector<std::unique_ptr<Dag_Vertex[]>> chunks; // the pool's blocks
  std::size_t chunkUsed = 0;                         // records used in the last block
  Dag_Vertex* freeRecords = nullptr;                 // released records
};

Dag_Manager* Dag_ManagerAlloc();
// Frees every vertex of the collection list, whatever its mark, with the
// freeing cascade (free_data on each datum and free_aux on each scratch
// pointer when given), then every remaining record and the store. Null is
// ignored.
void Dag_ManagerFree(Dag_Manager* dag, Dag_ProcPtr free_data, Dag_ProcPtr free_aux);
// Frees the vertices of the collection list whose mark is 0, with the
// cascade: a child whose mark drops to 0 is freed at once, depth first,
// without recursion.
void Dag_ManagerGC(Dag_Manager* dag, Dag_ProcPtr free_data, Dag_ProcPtr free_aux);
// Collection of the vertices made after a point, in two steps so that the
// clients' caches can forget the dying vertices while they are still
// readable. Dag_ManagerOpenPoint returns the point (the newest creation
// serial) and lists the vertices made from then on, so that a collection
// looks at those only; Dag_ManagerClosePoints stops the listing (a
// collection without it scans the unique table). Dag_CollectBegin finds
// every vertex of the unique table made after creation serial `since` that
// no root reaches and no explicit mark holds, and returns their number
// (none: there is nothing to finish); older vertices and those made by
// Dag_VertexInsert are never collected. Reaching stops at older vertices:
// they and their cones stay as they are. Between the two calls nothing may
// be made in the store.
// Dag_CollectFinish frees the dying vertices (a surviving child left
// without parents goes back on the collection list) and returns their
// number. Under the address sanitizer a record it freed is poisoned until
// the pool hands it out again, so a handle kept past its collection fails
// at its first use.
std::size_t Dag_CollectBegin(Dag_Manager* dag, std::uint64_t since, Dag_Vertex* const* roots,
                             std::size_t count);
// Whether h's vertex was found dying by the collection under way.
bool Dag_VertexIsDying(const Dag_Vertex* h);
std::size_t Dag_CollectFinish(Dag_Manager* dag);
std::uint64_t Dag_ManagerOpenPoint(Dag_Manager* dag);
void Dag_ManagerClosePoints(Dag_Manager* dag);

// The clean walk from h: every vertex below h gets its scratch slots back to
// null and 0.
void Dag_DfsClean(Dag_Vertex* h);

// The hash-consing constructor: the vertex of this content, made when
// missing (children are copied; count at most 3, no handle twice). Null for
// a null store or a negative symbol. An existing vertex is returned as it
// is, its mark untouched.
Dag_Vertex* Dag_VertexLookup(Dag_Manager* dag, int symbol, std::int64_t data,
                             Dag_Vertex* const* children, unsigned count);
// As Dag_VertexLookup, but always a new vertex, not entered in the unique table.
Dag_Vertex* Dag_VertexInsert(Dag_Manager* dag, int symbol, std::int64_t data,
                             Dag_Vertex* const* children, unsigned count);
void DagVertexInit(Dag_Manager* dag, Dag_Vertex* v);
void Dag_VertexMark(Dag_Vertex* h);
// One explicit mark less: never below the number of parent edges (a parent's
// reference is not the client's to drop), never below 0. The vertex does not
// go back on the collection list.
void Dag_VertexUnmark(Dag_Vertex* h);

// The depth-first traversal (iterative). A null vertex does nothing.
void Dag_Dfs(Dag_Vertex* h, const Dag_DfsFunctions* visitor, char* arg);

// The same traversal with the visitor's callbacks known to the compiler
// (members set, first, back and last of V, as in Dag_DfsFunctions), so that
// they are direct calls it may inline: the small walks of a conversion
// spend much of their time in the calls.
template <class V> void Dag_DfsWith(Dag_Vertex* h, const V& visitor, char* arg);

// A visitor of four functions fixed at compile time, for Dag_DfsWith.
template <int (*Set)(Dag_Vertex*, char*, int), void (*First)(Dag_Vertex*, char*, int),
          void (*Back)(Dag_Vertex*, char*, int), void (*Last)(Dag_Vertex*, char*, int)>
struct Dag_DfsStatic {
  int set(Dag_Vertex* v, char* arg, int sign) const { return Set(v, arg, sign); }
  void first(Dag_Vertex* v, char* arg, int sign) const { First(v, arg, sign); }
  void back(Dag_Vertex* v, char* arg, int sign) const { Back(v, arg, sign); }
  void last(Dag_Vertex* v, char* arg, int sign) const { Last(v, arg, sign); }
};

template <class V> void Dag_DfsWith(Dag_Vertex* h, const V& visitor, char* arg) {
  if (!h) return;
  Dag_Vertex* root = Dag_VertexGetRef(h);
  Dag_Manager* dag = root->dag;
  const int code = ++dag->dfsCode;
  int rootSign = Dag_VertexIsSet(h) ? 1 : 0;
  if (visitor.set(root, arg, rootSign) == 1) return;
  root->visit = code;
  visitor.first(root, arg, rootSign);
  if (root->outDim == 0) {
    visitor.last(root, arg, rootSign);
    return;
  }
  // The frames live in the store's stack from base up: a callback may start
  // another traversal, which stacks above them and may move the stack, so
  // frames are reached by position after every callback. The frames are
  // given back to the store whichever way the traversal ends.
  std::vector<Dag_DfsFrame>& stack = dag->dfsStack;
  const std::size_t base = dag->dfsTop;
  struct StackScope {
    Dag_Manager* dag;
    std::size_t base;
    ~StackScope() { dag->dfsTop = base; }
  } scope{dag, base};
  std::size_t top = base;
  auto push = [&](Dag_Vertex* v, int sign) {
    if (top == stack.size()) stack.resize(std::max<std::size_t>(64, 2 * stack.size()));
    stack[top++] = {v, sign, 0};
    dag->dfsTop = top;
  };
  push(root, rootSign);
  while (top > base) {
    const Dag_DfsFrame t = stack[top - 1];
    Dag_Vertex* ch = t.v->outList[t.child];
    Dag_Vertex* c = Dag_VertexGetRef(ch);
    int sign = Dag_VertexIsSet(ch) ? 1 : 0;
    int r = visitor.set(c, arg, sign);
    if (r == -1 || (r == 0 && c->visit != code)) {
      c->visit = code;
      visitor.first(c, arg, sign);
      if (c->outDim > 0) {
        push(c, sign);
        continue;
      }
      visitor.last(c, arg, sign);
    }
    // The child edge is handled: tell the parent, and close every vertex
    // whose last child edge this was.
    while (top > base) {
      const Dag_DfsFrame p = stack[top - 1];
      visitor.back(p.v, arg, p.sign);
      Dag_DfsFrame& q = stack[top - 1];
      if (++q.child < p.v->outDim) break;
      visitor.last(p.v, arg, p.sign);
      dag->dfsTop = --top;
    }
  }
}

// Occupancy of the unique table's slots (each a bucket of 0 or 1 entries)
// and the summary lines.
void Dag_PrintStats(Dag_Manager* dag, int cluster_size, FILE* stream);

// 0 equal; otherwise 1 or -1 by symbol, data, child count, then the first
// differing child (run-independent handle order). Vertices of equal symbol
// and data are equal when either has no children.
int DagVertexComp(const Dag_Vertex* a, const Dag_Vertex* b);
// The store's coefficient-weighted sum of the key words (symbol, data and
// the run-independent keys of the children), modulo the modulus.
int DagVertexHash(const Dag_Vertex* v, int modulus);
