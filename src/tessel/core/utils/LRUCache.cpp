// The LRU cache. The hash table's free-entry hook is the cache's own: it
// passes the pair to the user's free function and, depending on the removal
// mode, unlinks and frees the entry (remove), frees it (clear, destroy) or
// leaves it to the caller for reuse (insertion and eviction), so a full
// cache inserts without allocating.
#include "tessel/core/utils/LRUCache.h"

#include "tessel/core/utils/error_stops.h"

namespace {

// Pairs a hash table with a doubly linked recency list: the table maps a key to its entry, and the
// list orders the same entries from mru to lru. Entries leaving the table pass through
// entry_leaves, which reads removal_mode to decide whether the entry is kept or deleted. Removal
// and clearing set the mode before touching the table and put MODE_NORMAL back afterwards, because
// insertion relies on it to reuse entries.
enum { MODE_NORMAL = 0, MODE_REMOVE_ONE = 1, MODE_CLEAR = 2 };

void unlink(LRUCache_ptr c, LRUCacheEntry* e) {
  if (e->prev != nullptr)
    e->prev->next = e->next;
  else
    c->mru = e->next;
  if (e->next != nullptr)
    e->next->prev = e->prev;
  else
    c->lru = e->prev;
  e->prev = e->next = nullptr;
}

void link_front(LRUCache_ptr c, LRUCacheEntry* e) {
  e->prev = nullptr;
  e->next = c->mru;
  if (c->mru != nullptr) c->mru->prev = e;
  c->mru = e;
  if (c->lru == nullptr) c->lru = e;
}

// The table's value is the list entry, so the user's function is handed e->value, and it runs
// before the entry can be deleted.
void entry_leaves(void* key, void* value, void* data) {
  auto* c = static_cast<LRUCache_ptr>(data);
  auto* e = static_cast<LRUCacheEntry*>(value);
  if (c->free_fun != nullptr) c->free_fun(key, e->value, c->user_data);
  switch (c->removal_mode) {
  case MODE_NORMAL:
    break; // the caller keeps the entry
  case MODE_REMOVE_ONE:
    unlink(c, e);
    delete e;
    break;
  case MODE_CLEAR:
    // The neighbours are left dangling, which is fine only because the whole list is being
    // dropped.
    delete e;
    break;
  default:
    error_unreachable_code();
  }
}

} // namespace

LRUCache_ptr LRUCache_create(std::uint64_t capacity, OAHashEqFun eq_fun, OAHashHashFun hash_fun,
                             OAHashFreeFun free_fun, void* user_data) {
  auto* self = new LRUCache;
  oa_hash_init(&self->hash, eq_fun, hash_fun, entry_leaves, user_data);
  // entry_leaves casts its data to the cache, so the hook must receive self here rather than
  // user_data.
  self->hash.free_user_data = self;
  self->lru = self->mru = nullptr;
  self->capacity = capacity;
  self->removal_mode = MODE_NORMAL;
  self->free_fun = free_fun;
  self->user_data = user_data;
  return self;
}

void LRUCache_destroy(LRUCache_ptr self) {
  self->removal_mode = MODE_CLEAR;
  oa_hash_deinit(&self->hash);
  delete self;
}

bool LRUCache_insert(LRUCache_ptr self, const void* key, void* value) {
  auto* e = static_cast<LRUCacheEntry*>(OAHash_lookup(&self->hash, key));
  bool present = false;
  if (e != nullptr) {
    // The hook reads the old value from e, so the removal has to precede the assignments below.
    OAHash_remove(&self->hash, key);
    unlink(self, e);
    present = true;
  } else if (OAHash_get_size(&self->hash) < self->capacity) {
    e = new LRUCacheEntry{nullptr, nullptr, nullptr, nullptr};
  } else {
    // With capacity 2, inserting A and B, looking up A, then inserting C finds B at the lru end:
    // B's pair is released, its entry is reused for C, and the list becomes C, A.
    e = self->lru;
    OAHash_remove(&self->hash, e->key);
    unlink(self, e);
  }
  OAHash_insert(&self->hash, key, e);
  e->key = const_cast<void*>(key);
  e->value = value;
  link_front(self, e);
  return present;
}

void* LRUCache_lookup(LRUCache_ptr self, const void* key) {
  auto* e = static_cast<LRUCacheEntry*>(OAHash_lookup(&self->hash, key));
  // A stored null value gives the same result as an absent key, but still becomes the most recent.
  if (e == nullptr) return nullptr;
  if (e != self->mru) {
    unlink(self, e);
    link_front(self, e);
  }
  return e->value;
}

bool LRUCache_remove(LRUCache_ptr self, const void* key) {
  self->removal_mode = MODE_REMOVE_ONE;
  const bool present = OAHash_remove(&self->hash, key);
  self->removal_mode = MODE_NORMAL;
  return present;
}

void LRUCache_clear(LRUCache_ptr self) {
  self->removal_mode = MODE_CLEAR;
  OAHash_clear(&self->hash);
  // The entries are already deleted, so both ends must be reset before the next link_front reads
  // them.
  self->lru = self->mru = nullptr;
  self->removal_mode = MODE_NORMAL;
}

void LRUCache_iter_values(LRUCache_ptr self, OAHashIter iter, const void** key, void** value) {
  void* entry = nullptr;
  OAHash_iter_values(&self->hash, iter, key, &entry);
  if (value != nullptr) *value = static_cast<LRUCacheEntry*>(entry)->value;
}
