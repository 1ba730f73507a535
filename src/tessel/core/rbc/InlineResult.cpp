// Inlining results: the walk of a circuit's top-level conjunction that
// collects variable definitions (reusing the cached results of the
// sub-circuits it meets), and the manager's cache of results.
#include "tessel/core/rbc/InlineResult.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/rbc/rbcInt.h"
#include "tessel/core/utils/LRUCache.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

namespace {

// Turns a circuit into variable definitions plus a simplified circuit, and keeps the outcome per
// circuit in the manager's cache. RbcInline_apply_inlining looks in the cache first; on a miss
// InlineResult_create runs one depth-first walk whose callbacks share a Walk, putting definitions
// into its set and passing rebuilt sub-circuits upwards. The set is then flattened and substituted
// into the rebuilt circuit. rbc_inlining_cache_init must have run before a lookup, and results are
// reference counted because the cache and its callers hold the same object.
constexpr std::uint64_t kCacheSize = 1031;

struct Walk {
  Rbc_Manager_t* rbcm;
  ConjSet_ptr set;
  // The rebuilt form of the sub-circuit just finished; walk_back stores it in the parent's frame
  // before the next child overwrites it.
  Rbc_t* current = nullptr;
  struct Frame {
    Rbc_t* values[2];
    int count;
  };
  std::vector<Frame> frames; // one per conjunction being walked
};

Walk* W(char* arg) {
  return reinterpret_cast<Walk*>(arg);
}

// Returning 1 ends the descent with current already set; -1 goes on, and walk_last sets current.
// The cache is asked for h, the sign included, so f and !f have separate results.
int walk_set(Rbc_t* f, char* arg, int sign) {
  Walk* w = W(arg);
  Rbc_t* h = Dag_VertexNotIf(f, sign);
  if (InlineResult_ptr cached = rbc_inlining_cache_lookup_result(w->rbcm, h)) {
    ConjSet_inherit_from(w->set, cached->conjSet);
    // The unsubstituted circuit is taken because substitution happens once, at the end, with the
    // merged set, where a cached definition may have lost to another one.
    w->current = cached->walked;
    return 1;
  }
  if (RbcInline_defines_nothing(h)) {
    w->current = h;
    return 1;
  }
  switch (f->symbol) {
  case RBCTOP:
  case RBCVAR:
  case RBCAND:
    return -1;
  case RBCIFF:
    // !(x <-> g) is x <-> !g, so the sign moves to the other side. One side is a variable here,
    // since RbcInline_defines_nothing has stopped the other equivalences.
    if (Rbc_is_var(f->outList[0]))
      ConjSet_add_var_assign(w->set, f->outList[0], Dag_VertexNotIf(f->outList[1], sign));
    else
      ConjSet_add_var_assign(w->set, f->outList[1], Dag_VertexNotIf(f->outList[0], sign));
    w->current = h;
    return 1;
  default:
    error_unreachable_code();
  }
}

void walk_first(Rbc_t* f, char* arg, int) {
  if (f->symbol == RBCAND) W(arg)->frames.push_back({{nullptr, nullptr}, 0});
}

void walk_back(Rbc_t* f, char* arg, int) {
  if (f->symbol != RBCAND) return;
  Walk* w = W(arg);
  Walk::Frame& fr = w->frames.back();
  fr.values[fr.count++] = w->current;
}

void walk_last(Rbc_t* f, char* arg, int sign) {
  Walk* w = W(arg);
  if (f->symbol == RBCAND) {
    // Copied, because a reference into frames would dangle after pop_back.
    Walk::Frame fr = w->frames.back();
    w->frames.pop_back();
    w->current = Rbc_MakeAnd(w->rbcm, fr.values[0], fr.values[1], sign);
  } else if (f->symbol == RBCVAR) {
    ConjSet_add_var_assign(w->set, f, sign ? Rbc_GetZero(w->rbcm) : Rbc_GetOne(w->rbcm));
    // The literal stays in the rebuilt circuit. In x & y & !x the two definitions of x tie and the
    // later one wins, but substituting either value still makes the circuit false.
    w->current = Dag_VertexNotIf(f, sign);
  } else {
    error_unreachable_code();
  }
}

bool verbose(Rbc_Manager_t* rbcm) {
  OptsHandler_ptr opts = TesselEnv_options(rbcm->env);
  return opts && opt_verbose_level_gt(opts, 2);
}

void cache_free(void*, void* value, void*) {
  InlineResult_destroy(static_cast<InlineResult_ptr>(value));
}

} // namespace

InlineResult_ptr InlineResult_create(Rbc_Manager_t* rbcm, Rbc_t* f) {
  auto* r = new InlineResult{rbcm, ConjSet_create(rbcm), f, nullptr, nullptr, nullptr, nullptr, 1};
  // The walk reads and writes no scratch slot of the vertices, so it needs
  // no clean walk before it (the substitution after it cleans its own).
  Walk w{rbcm, r->conjSet, nullptr, {}};
  Dag_DfsWith(f, Dag_DfsStatic<walk_set, walk_first, walk_back, walk_last>{},
              reinterpret_cast<char*>(&w));
  // Must come before the substitution, which returns its argument unchanged while the set has no
  // flattened images.
  ConjSet_flattenize(r->conjSet);
  r->walked = w.current;
  r->inlined = ConjSet_substitute(r->conjSet, r->walked);
  return r;
}

InlineResult_ptr InlineResult_copy(const InlineResult* self) {
  auto* r = new InlineResult(*self);
  // Each result deletes its own set, so the pointer copied above cannot be shared; the circuits
  // can, as no result frees them.
  r->conjSet = ConjSet_copy(self->conjSet);
  r->refs = 1;
  return r;
}

InlineResult_ptr InlineResult_ref(InlineResult_ptr self) {
  ++self->refs;
  return self;
}

void InlineResult_destroy(InlineResult_ptr self) {
  if (--self->refs > 0) return;
  ConjSet_destroy(self->conjSet);
  delete self;
}

Rbc_t* InlineResult_get_original_f(InlineResult_ptr self) {
  return self->original;
}
Rbc_t* InlineResult_get_inlined_f(InlineResult_ptr self) {
  return self->inlined;
}

Rbc_t* InlineResult_get_c(InlineResult_ptr self) {
  // Null means not built yet. An empty set gives the constant true.
  if (!self->conjunction)
    self->conjunction = ConjSet_conjoin(self->conjSet, Rbc_GetOne(self->rbcm));
  return self->conjunction;
}

Rbc_t* InlineResult_get_inlined_f_and_c(InlineResult_ptr self) {
  if (!self->inlinedAndC)
    self->inlinedAndC = Rbc_MakeAnd(self->rbcm, InlineResult_get_c(self), self->inlined, RBC_FALSE);
  return self->inlinedAndC;
}

// The vertices the walk stops at without adding to the set (walk_set asks
// it of every vertex without a cached result).
bool RbcInline_defines_nothing(Rbc_t* f) {
  const Rbc_t* v = Dag_VertexGetRef(f);
  switch (v->symbol) {
  case RBCAND:
    return Dag_VertexIsSet(f);
  case RBCITE:
    return true;
  case RBCIFF:
    return !Rbc_is_var(v->outList[0]) && !Rbc_is_var(v->outList[1]);
  default:
    return false;
  }
}

InlineResult_ptr RbcInline_apply_inlining(Rbc_Manager_t* rbcm, Rbc_t* f) {
  if (InlineResult_ptr cached = rbc_inlining_cache_lookup_result(rbcm, f))
    return InlineResult_ref(cached);
  if (verbose(rbcm)) Logger_log(TesselEnv_logger(rbcm->env), "Rbc: starting inlining ... \n");
  InlineResult_ptr r = InlineResult_create(rbcm, f);
  // The cache gets a second reference, so an eviction drops only that one and the caller's result
  // lives on.
  LRUCache_insert(rbcm->inliningCache, f, InlineResult_ref(r));
  if (verbose(rbcm)) Logger_log(TesselEnv_logger(rbcm->env), "RBC: end of inlining\n");
  return r;
}

InlineResult_ptr rbc_inlining_cache_lookup_result(Rbc_Manager_t* rbcm, Rbc_t* f) {
  // The pointer is borrowed: take a reference before anything is inserted, since an insertion may
  // evict the entry.
  return static_cast<InlineResult_ptr>(LRUCache_lookup(rbcm->inliningCache, f));
}

void rbc_inlining_cache_init(Rbc_Manager_t* rbcm) {
  rbcm->inliningCache = LRUCache_create(kCacheSize, OAHash_pointer_eq_fun, OAHash_pointer_hash_fun,
                                        cache_free, nullptr);
}

void rbc_inlining_cache_quit(Rbc_Manager_t* rbcm) {
  LRUCache_destroy(rbcm->inliningCache);
  rbcm->inliningCache = nullptr;
}
