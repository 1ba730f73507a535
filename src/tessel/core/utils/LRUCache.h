// A bounded cache that evicts the least recently used entry. The cache is an
// open-addressing hash table (embedded at its start, so OAHash iteration
// works on it) whose values are the entries of a recency list.
//
//   LRUCache_ptr c = LRUCache_create(2, OAHash_pointer_eq_fun, OAHash_pointer_hash_fun,
//                                    free_fun, user_data);
//   LRUCache_insert(c, key, value);   // true when the key was present
//   void* v = LRUCache_lookup(c, key); // null when absent; makes it most recent
//   LRUCache_destroy(c);              // free_fun sees every remaining entry
//
// free_fun(key, value, user_data) is called whenever an entry leaves the
// cache: evicted, replaced by an insertion of its key (the old pair),
// removed, cleared or destroyed. The capacity must be at least 1.
#pragma once

#include "tessel/core/utils/OAHash.h"

#include <cstdint>

struct LRUCacheEntry {
  LRUCacheEntry* prev; // the more recent entry (null for the most recent)
  LRUCacheEntry* next; // the less recent entry (null for the least recent)
  void* key;
  void* value;
};

struct LRUCache {
  OAHash hash;            // key -> entry; must stay the first member
  LRUCacheEntry* lru;     // least recent entry
  LRUCacheEntry* mru;     // most recent entry
  std::uint64_t capacity; // maximum number of entries
  int removal_mode;       // 0 normal, 1 removing one entry, 2 clearing
  OAHashFreeFun free_fun; // the user's, or null
  void* user_data;        // passed to the user's functions
};

typedef LRUCache* LRUCache_ptr;

LRUCache_ptr LRUCache_create(std::uint64_t capacity, OAHashEqFun eq_fun, OAHashHashFun hash_fun,
                             OAHashFreeFun free_fun, void* user_data);
// Removes every entry and frees the cache.
void LRUCache_destroy(LRUCache_ptr self);
// Stores the pair as the most recent entry; true when the key was present.
bool LRUCache_insert(LRUCache_ptr self, const void* key, void* value);
// The value of the key, which becomes the most recent; null when absent.
void* LRUCache_lookup(LRUCache_ptr self, const void* key);
// Removes the entry of the key; true when it was present.
bool LRUCache_remove(LRUCache_ptr self, const void* key);
void LRUCache_clear(LRUCache_ptr self);
// The key and value at a position of the hash table's iteration.
void LRUCache_iter_values(LRUCache_ptr self, OAHashIter iter, const void** key, void** value);
