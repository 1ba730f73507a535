// The bijective map's memory and the LRU cache's eviction order.
#include "tessel/core/node/BiMap.h"
#include "tessel/core/utils/LRUCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void* P(std::intptr_t v) {
  return reinterpret_cast<void*>(v);
}

// Builds node pointers from plain numbers. The map test only compares them, so they need not point
// to real nodes.
node_ptr N(std::intptr_t v) {
  return reinterpret_cast<node_ptr>(v);
}

TEST(BiMap, BothDirectionsOrderAndMemory) {
  BiMap_ptr m = BiMap_create();
  EXPECT_EQ(BiMap_get(m, N(8)), Nil);
  EXPECT_FALSE(BiMap_domain_contains(m, N(8))); // answered from the memory
  // Key 8 was just looked up and missed, so the remembered miss has to give way to the new pair.
  BiMap_put(m, N(8), N(80));
  BiMap_put(m, N(4), N(40));
  EXPECT_EQ(BiMap_inverse_get(m, N(80)), N(8));
  EXPECT_EQ(BiMap_get(m, N(4)), N(40));
  EXPECT_TRUE(BiMap_codomain_contains(m, N(40)));
  EXPECT_EQ(BiMap_size(m), 2u);
  std::vector<std::pair<node_ptr, node_ptr>> seen;
  BiMapIter it;
  for (BiMap_gen_iter(m, &it); !BiMap_iter_is_end(m, &it); BiMap_iter_next(m, &it))
    seen.emplace_back(BiMap_iter_get_domain_element(m, &it),
                      BiMap_iter_get_codomain_element(m, &it));
  // The walk follows insertion order, 8 before 4, and not the order of the keys.
  EXPECT_EQ(seen, (std::vector<std::pair<node_ptr, node_ptr>>{{N(8), N(80)}, {N(4), N(40)}}));
  BiMap_clear(m);
  EXPECT_TRUE(BiMap_is_empty(m));
  EXPECT_EQ(BiMap_get(m, N(4)), Nil); // the memory was forgotten
  BiMap_destroy(m);
}

struct Freed {
  std::vector<std::string> log;
};

// The cache's free callback. data is the last argument given to LRUCache_create, and each released
// pair is logged as "key:value", for example "2:20".
void record_free(void* key, void* value, void* data) {
  static_cast<Freed*>(data)->log.push_back(std::to_string(reinterpret_cast<std::intptr_t>(key)) +
                                           ":" +
                                           std::to_string(reinterpret_cast<std::intptr_t>(value)));
}

TEST(LRUCache, EvictsTheLeastRecentlyUsed) {
  Freed freed;
  // Room for two entries. freed must outlive the cache, because destroying the cache still calls
  // record_free.
  LRUCache_ptr c =
      LRUCache_create(2, OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, record_free, &freed);
  // Insert answers false for a new key and true when it replaces the value of a key already
  // present.
  EXPECT_FALSE(LRUCache_insert(c, P(1), P(10)));
  EXPECT_FALSE(LRUCache_insert(c, P(2), P(20)));
  // This lookup makes 1 more recent than 2, so inserting 3 pushes out 2 although 1 was inserted
  // earlier.
  EXPECT_EQ(LRUCache_lookup(c, P(1)), P(10));
  EXPECT_FALSE(LRUCache_insert(c, P(3), P(30)));
  EXPECT_EQ(freed.log, (std::vector<std::string>{"2:20"}));
  EXPECT_EQ(LRUCache_lookup(c, P(2)), nullptr);
  EXPECT_EQ(LRUCache_lookup(c, P(3)), P(30));
  EXPECT_EQ(LRUCache_lookup(c, P(1)), P(10)); // now 1 is the most recent
  // Replacing a value releases the old pair, logged as 1:10, and evicts nothing.
  EXPECT_TRUE(LRUCache_insert(c, P(1), P(11)));
  EXPECT_EQ(freed.log.back(), "1:10");
  EXPECT_FALSE(LRUCache_insert(c, P(4), P(40))); // evicts 3
  EXPECT_EQ(freed.log.back(), "3:30");
  // Removal releases the current pair, 1:11. The second attempt finds no key and answers false.
  EXPECT_TRUE(LRUCache_remove(c, P(1)));
  EXPECT_FALSE(LRUCache_remove(c, P(1)));
  EXPECT_EQ(freed.log.back(), "1:11");
  // Only 4 is left to release, and the cache accepts entries again afterwards.
  LRUCache_clear(c);
  EXPECT_EQ(freed.log.back(), "4:40");
  EXPECT_FALSE(LRUCache_insert(c, P(5), P(50)));
  const void* k = nullptr;
  void* v = nullptr;
  // Walks the cache's hash table directly. It holds one entry, so k and v end up with that pair.
  for (OAHashIter i = OAHash_get_first_iter(&c->hash); !OAHash_iter_is_end(&c->hash, i);
       i = OAHash_iter_next(&c->hash, i))
    LRUCache_iter_values(c, i, &k, &v);
  EXPECT_EQ(k, P(5));
  EXPECT_EQ(v, P(50));
  LRUCache_destroy(c);
  EXPECT_EQ(freed.log.back(), "5:50");
}

} // namespace
