// The circuit manager: the vertex store, the variable table, the constant,
// the CNF numbering maps and the inlining cache; accessors and traversal
// entry points.
#include "tessel/core/rbc/rbcInt.h"

#include "tessel/core/rbc/InlineResult.h"
#include "tessel/core/utils/LRUCache.h"

void Rbc_pkg_init() {}
void Rbc_pkg_quit() {}

// A negative capacity gives null. The capacity is only a starting size, as Rbc_GetIthVar grows the
// table on demand.
Rbc_Manager_t* Rbc_ManagerAlloc(TesselEnv_ptr env, int capacity) {
  if (capacity < 0) return nullptr;
  auto* rbcm = new Rbc_Manager();
  rbcm->env = env;
  rbcm->dagManager = Dag_ManagerAlloc();
  rbcm->varTable.assign(static_cast<std::size_t>(capacity), nullptr);
  rbc_inlining_cache_init(rbcm);
  rbcm->one = Dag_VertexInsert(rbcm->dagManager, RBCTOP, 0, nullptr, 0);
  // Both constants are handles of this one vertex, so a single mark covers them.
  Dag_VertexMark(rbcm->one);
  rbcm->zero = Dag_VertexNot(rbcm->one);
  return rbcm;
}

// Only ever grows the table, and makes no variables: new slots stay null until Rbc_GetIthVar fills
// them.
void Rbc_ManagerReserve(Rbc_Manager_t* rbcm, int size) {
  if (size > static_cast<int>(rbcm->varTable.size()))
    rbcm->varTable.resize(static_cast<std::size_t>(size), nullptr);
}

int Rbc_ManagerCapacity(Rbc_Manager_t* rbcm) {
  return static_cast<int>(rbcm->varTable.size());
}

void Rbc_ManagerFree(Rbc_Manager_t* rbcm) {
  if (!rbcm) return;
  // The cached inlining results hold handles into the vertex store, so the cache goes first.
  // Deleting the manager then frees the conversion scratch through its deleter.
  rbc_inlining_cache_quit(rbcm);
  Dag_ManagerFree(rbcm->dagManager, nullptr, nullptr);
  delete rbcm;
}

// Forgets the fresh numbers of inner vertices and extra variables. maxCnfVariable is not lowered,
// so forgotten numbers are not given out again: if 11 is a variable, 12 a conjunction and 13 an
// extra variable, only 11 is kept and the next fresh number is 14.
void Rbc_ManagerReset(Rbc_Manager_t* rbcm) {
  if (!rbcm) return;
  // Variables numbered freshly keep their numbers: clauses already given to
  // a solver name them, and a variable must stay one CNF variable.
  std::vector<int> node2cnf;
  std::vector<Rbc_t*> cnf2node;
  for (std::size_t c = 0; c < rbcm->cnfVar2rbcNode_fresh.size(); ++c) {
    Rbc_t* v = rbcm->cnfVar2rbcNode_fresh[c];
    // The extra key is the address of a manager field, not a vertex, so it must be ruled out
    // before symbol is read.
    if (v == nullptr || v == Rbc_get_extra_var_key(rbcm) || v->symbol != RBCVAR) continue;
    if (cnf2node.size() <= c) cnf2node.resize(c + 1, nullptr);
    cnf2node[c] = v;
    if (node2cnf.size() <= v->serial) node2cnf.resize(v->serial + 1, 0);
    node2cnf[v->serial] = static_cast<int>(c);
  }
  rbcm->rbcNode2cnfVar_fresh.swap(node2cnf);
  rbcm->cnfVar2rbcNode_fresh.swap(cnf2node);
}

void Rbc_ManagerGC(Rbc_Manager_t* rbcm) {
  if (!rbcm) return;
  Dag_ManagerGC(rbcm->dagManager, nullptr, nullptr);
}

namespace {

bool dying_or_null(Rbc_t* f) {
  return f != nullptr && Dag_VertexIsDying(f);
}

// Whether an inlining result holds a dying vertex anywhere.
bool holds_dying(const InlineResult* r) {
  // One dying handle anywhere condemns the whole result, since a later cache hit would hand it
  // out.
  if (dying_or_null(r->original) || dying_or_null(r->walked) || dying_or_null(r->inlined) ||
      dying_or_null(r->inlinedAndC) || dying_or_null(r->conjunction))
    return true;
  const ConjSet* set = r->conjSet;
  for (const auto& entry : set->assignments)
    if (dying_or_null(entry.first) || dying_or_null(entry.second.assigned) ||
        dying_or_null(entry.second.flattened))
      return true;
  for (Rbc_t* v : set->variables)
    if (dying_or_null(v)) return true;
  for (const auto& image : set->images)
    if (dying_or_null(image.second)) return true;
  return false;
}

void forget_dying_inlinings(Rbc_Manager_t* rbcm) {
  LRUCache_ptr cache = rbcm->inliningCache;
  // Keys are gathered first and removed after the loop, so the table does not change under its
  // iterator.
  std::vector<const void*> gone;
  OAHash_ptr table = &cache->hash;
  for (OAHashIter i = OAHash_get_first_iter(table); !OAHash_iter_is_end(table, i);
       i = OAHash_iter_next(table, i)) {
    const void* key = nullptr;
    void* value = nullptr;
    LRUCache_iter_values(cache, i, &key, &value);
    if (dying_or_null(static_cast<Rbc_t*>(const_cast<void*>(key))) ||
        holds_dying(static_cast<const InlineResult*>(value)))
      gone.push_back(key);
  }
  for (const void* key : gone)
    LRUCache_remove(cache, key);
}

// Slots are emptied in place, because the position is the CNF variable. Rbc_CnfVar2RbcIndex then
// answers -1 for such a number, unless the other inverse map has it.
void forget_dying_numbers(std::vector<Rbc_t*>& inverse, Rbc_t* extra_key) {
  for (Rbc_t*& v : inverse)
    if (v != nullptr && v != extra_key && Dag_VertexIsDying(v)) v = nullptr;
}

} // namespace

std::uint64_t Rbc_ManagerOpenPoint(Rbc_Manager_t* rbcm) {
  return Dag_ManagerOpenPoint(rbcm->dagManager);
}

void Rbc_ManagerClosePoints(Rbc_Manager_t* rbcm) {
  Dag_ManagerClosePoints(rbcm->dagManager);
}

// First half of a collection: once the dying vertices are known, the manager's cache and inverse
// maps drop them. This has to happen before Rbc_ManagerCollectFinish, while the vertices can still
// be asked whether they are dying. Callers holding handles of their own can use Rbc_IsDying in the
// same interval.
std::size_t Rbc_ManagerCollectBegin(Rbc_Manager_t* rbcm, std::uint64_t since,
                                    const std::vector<Rbc_t*>& roots) {
  const std::size_t dying = Dag_CollectBegin(rbcm->dagManager, since, roots.data(), roots.size());
  if (dying == 0) return 0;
  forget_dying_inlinings(rbcm);
  forget_dying_numbers(rbcm->cnfVar2rbcNode_model, Rbc_get_extra_var_key(rbcm));
  forget_dying_numbers(rbcm->cnfVar2rbcNode_fresh, Rbc_get_extra_var_key(rbcm));
  return dying;
}

bool Rbc_IsDying(Rbc_t* f) {
  return Dag_VertexIsDying(f);
}

std::size_t Rbc_ManagerCollectFinish(Rbc_Manager_t* rbcm) {
  return Dag_CollectFinish(rbcm->dagManager);
}

TesselEnv_ptr Rbc_ManagerGetEnvironment(Rbc_Manager_t* rbcm) {
  return rbcm->env;
}

Rbc_t* Rbc_GetOne(Rbc_Manager_t* rbcm) {
  return rbcm->one;
}
Rbc_t* Rbc_GetZero(Rbc_Manager_t* rbcm) {
  return rbcm->zero;
}
bool Rbc_IsConstant(Rbc_Manager_t* rbcm, Rbc_t* f) {
  return f == rbcm->one || f == rbcm->zero;
}

// Makes the variable on first request, so even a lookup such as Rbc_RbcIndex2CnfVar can create
// one. The index must not be negative.
Rbc_t* Rbc_GetIthVar(Rbc_Manager_t* rbcm, int index) {
  if (index >= static_cast<int>(rbcm->varTable.size()))
    rbcm->varTable.resize(static_cast<std::size_t>(index) + 1, nullptr);
  // The reference is taken after the resize, which could move the table's storage.
  Rbc_t*& slot = rbcm->varTable[static_cast<std::size_t>(index)];
  if (!slot) {
    slot = Dag_VertexInsert(rbcm->dagManager, RBCVAR, index, nullptr, 0);
    Dag_VertexMark(slot);
    ++rbcm->stats_vars;
    // Rbc_Convert2Cnf reads this maximum when it extends the range of variables that keep their
    // index as CNF variable.
    if (index > rbcm->maxVarIndex) rbcm->maxVarIndex = index;
  }
  return slot;
}

// A leaf is its own operand, complement included. For an inner vertex the complement on f is
// ignored, so the caller must check Rbc_IsNegated.
Rbc_t* Rbc_GetLeftOpnd(Rbc_t* f) {
  Rbc_t* v = Dag_VertexGetRef(f);
  return v->outDim == 0 ? f : v->outList[0];
}

// Takes the last child, so for an if-then-else this is the else branch; the then branch is reached
// by neither accessor.
Rbc_t* Rbc_GetRightOpnd(Rbc_t* f) {
  Rbc_t* v = Dag_VertexGetRef(f);
  return v->outDim == 0 ? f : v->outList[v->outDim - 1];
}

// The complement is ignored: x and !x give the same index. Anything but a variable gives -1.
int Rbc_GetVarIndex(Rbc_t* f) {
  Rbc_t* v = Dag_VertexGetRef(f);
  return v->symbol == RBCVAR ? static_cast<int>(v->data) : -1;
}

void Rbc_Mark(Rbc_Manager_t*, Rbc_t* f) {
  Dag_VertexMark(f);
}
void Rbc_Unmark(Rbc_Manager_t*, Rbc_t* f) {
  Dag_VertexUnmark(f);
}

// Holds for true and false alike, which are two handles of one vertex.
bool Rbc_is_top(Rbc_t* f) {
  return Dag_VertexGetRef(f)->symbol == RBCTOP;
}
bool Rbc_is_var(Rbc_t* f) {
  return Dag_VertexGetRef(f)->symbol == RBCVAR;
}
bool Rbc_is_and(Rbc_t* f) {
  return Dag_VertexGetRef(f)->symbol == RBCAND;
}
bool Rbc_is_iff(Rbc_t* f) {
  return Dag_VertexGetRef(f)->symbol == RBCIFF;
}
bool Rbc_is_ite(Rbc_t* f) {
  return Dag_VertexGetRef(f)->symbol == RBCITE;
}
// Tells about the handle, not the operator: a disjunction is stored as a complemented conjunction,
// so it usually answers true here and to Rbc_is_and.
bool Rbc_IsNegated(Rbc_t* f) {
  return Dag_VertexIsSet(f);
}

void Rbc_Dfs_exported(Rbc_t* f, Rbc_DfsFunctions_t* visitor, void* arg, Rbc_Manager_t*) {
  Dag_Dfs(f, visitor, static_cast<char*>(arg));
}

// The tseitin conversion depends on this walk, since the scratch slots may still hold what an
// earlier traversal left.
void Rbc_Dfs_clean_exported(Rbc_t* f, Rbc_Manager_t*) {
  Dag_DfsClean(f);
}

void Rbc_PrintStats(Rbc_Manager_t* rbcm, int cluster_size, FILE* stream) {
  Dag_PrintStats(rbcm->dagManager, cluster_size, stream);
}
