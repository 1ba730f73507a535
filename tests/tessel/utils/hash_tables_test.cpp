// Tests of the framework's two hash tables: the chained `hash_ptr` (fixed
// parameters, pointer and string keys, the string hash, copies and walks)
// and the open-addressing `OAHash` (probe sequence, growth points, deleted
// slots, disposal, copies, iteration).
#include "tessel/core/utils/OAHash.h"
#include "tessel/core/utils/assoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Feeds both tables small integers cast to pointers, so that the expected bucket, slot or probe
// step of a key can be worked out by hand. Numbers go in through `NP` and `P` and come back
// through `N`; only the keys made by `S` and the string tests point at real text. Callbacks report
// through a user-data pointer, such as a counter or a list of disposed pairs, which has to outlive
// the table that holds it. Many `OAHash` tests also read `mask`, `fill` and the slot array
// directly, so they pin the table's layout as well as its results.
node_ptr NP(std::intptr_t n) {
  return reinterpret_cast<node_ptr>(n);
}
void* P(std::intptr_t n) {
  return reinterpret_cast<void*>(n);
}
std::intptr_t N(const void* p) {
  return reinterpret_cast<std::intptr_t>(p);
}
// Casts constness away only to fit the key type. The text must stay alive as long as a table may
// compare against it.
node_ptr S(const char* s) {
  return reinterpret_cast<node_ptr>(const_cast<char*>(s));
}

// ---------------------------------------------------------------- hash_ptr

TEST(Assoc, CreatedWithFixedParameters) {
  hash_ptr h = new_assoc();
  EXPECT_EQ(h->num_bins, 127);
  EXPECT_EQ(h->max_density, 5);
  EXPECT_EQ(h->grow_factor, 2.0);
  EXPECT_EQ(h->reorder_flag, 0);
  // 127 bins at density 5 hold 127 * 5 = 635 entries without growing; the next insertion
  // multiplies the bins by 2.0, giving 254.
  for (int i = 1; i <= 635; ++i)
    insert_assoc(h, NP(i), NP(i));
  EXPECT_EQ(h->num_bins, 127);
  insert_assoc(h, NP(636), NP(636));
  EXPECT_EQ(h->num_bins, 254);
  free_assoc(h);

  h = new_assoc_with_size(31);
  EXPECT_EQ(h->num_bins, 31);
  EXPECT_EQ(h->max_density, 5);
  free_assoc(h);
}

TEST(Assoc, NullValueReadsAsAbsentAndRemoveReturnsTheValue) {
  hash_ptr h = new_assoc();
  // A stored null counts as an entry, yet `find_assoc` gives the same answer as for the missing
  // key 16. Only the count tells the two apart.
  insert_assoc(h, NP(8), nullptr);
  EXPECT_EQ(find_assoc(h, NP(8)), nullptr);
  EXPECT_EQ(find_assoc(h, NP(16)), nullptr);
  EXPECT_EQ(st_count(h), 1);
  insert_assoc(h, NP(8), NP(3));
  EXPECT_EQ(find_assoc(h, NP(8)), NP(3));
  EXPECT_EQ(remove_assoc(h, NP(8)), NP(3));
  // The insertion of 3 replaced the null entry instead of adding a second one, so a single removal
  // has already emptied the table.
  EXPECT_EQ(remove_assoc(h, NP(8)), nullptr);
  EXPECT_EQ(st_count(h), 0);
  free_assoc(h);
}

TEST(Assoc, StringKeysMatchByText) {
  hash_ptr h = new_assoc_string_key();
  // Two string objects have separate buffers, so a comparison of addresses would miss `a2`.
  std::string a = "alpha", a2 = "alpha";
  insert_assoc(h, S(a.c_str()), NP(1));
  EXPECT_EQ(find_assoc(h, S(a2.c_str())), NP(1));
  EXPECT_EQ(find_assoc(h, S("alph")), nullptr);
  insert_assoc(h, S(a2.c_str()), NP(2));
  EXPECT_EQ(st_count(h), 1);
  EXPECT_EQ(find_assoc(h, S(a.c_str())), NP(2));
  free_assoc(h);
}

TEST(Assoc, KeyFunctions) {
  // Expected buckets from an independent evaluation of the string hash.
  struct Case {
    const char* text;
    // The last text holds bytes above 0x7f, which are negative where plain char is signed, so it
    // fixes how the hash treats them.
    int bucket;
  } cases[] = {{"", 0}, {"a", 13}, {"abc", 50}, {"abd", 85}, {"x_y", 1}, {"\xe9t\xe9", 75}};
  for (const Case& c : cases)
    EXPECT_EQ(assoc_string_hash(c.text, 127), c.bucket) << c.text;
  // Aligned addresses spread over a grown table instead of filling one bucket
  // in every 2^k.
  const int size = 127 * 64;
  std::vector<int> load(size, 0);
  for (std::uintptr_t i = 0; i < 4 * size; ++i)
    ++load[assoc_hash_ptr_hash(P(0x7f0000000000 + 64 * i), size)];
  // 4 * 8128 keys make an average load of 4. Taking these addresses modulo `size` would reach only
  // 127 buckets, since 64 divides both, and put 256 keys in each.
  EXPECT_LE(*std::max_element(load.begin(), load.end()), 16);
  EXPECT_LT(std::count(load.begin(), load.end(), 0), size / 10);
  EXPECT_EQ(assoc_string_cmp("ab", std::string("ab").c_str()), 0);
  EXPECT_NE(assoc_string_cmp("ab", "ac"), 0);
}

// The walk passes the destination table as the third argument, and the callback does the inserting
// itself, so it decides what the copy holds.
enum st_retval copy_doubling(void* key, void* value, void* table) {
  insert_assoc(static_cast<hash_ptr>(table), static_cast<node_ptr>(key), NP(2 * N(value)));
  return ST_CONTINUE;
}

// Returning `ST_DELETE` makes the walk drop the entry just visited, so summing and emptying happen
// in one pass.
enum st_retval sum_and_delete(void*, void* value, void* arg) {
  *static_cast<std::intptr_t*>(arg) += N(value);
  return ST_DELETE;
}

enum st_retval count_entries(void*, void*, void* arg) {
  ++*static_cast<int*>(arg);
  return ST_CONTINUE;
}

TEST(Assoc, CopiesWalksAndClears) {
  hash_ptr h = new_assoc();
  for (int i = 1; i <= 10; ++i)
    insert_assoc(h, NP(i), NP(i));

  hash_ptr c = copy_assoc(h);
  // Key 11 goes into the copy alone; the count of `h` staying at 10 shows that the two tables do
  // not share their entries.
  insert_assoc(c, NP(11), NP(11));
  EXPECT_EQ(st_count(h), 10);
  EXPECT_EQ(find_assoc(c, NP(5)), NP(5));
  free_assoc(c);

  hash_ptr d = assoc_deep_copy(h, copy_doubling);
  // The new table must take over both key functions, or keys inserted by the callback would be
  // hashed and matched by other rules than in `h`.
  EXPECT_EQ(d->compare, h->compare);
  EXPECT_EQ(d->hash, h->hash);
  EXPECT_EQ(st_count(d), 10);
  EXPECT_EQ(find_assoc(d, NP(7)), NP(14));
  clear_assoc(d);
  EXPECT_EQ(st_count(d), 0);
  free_assoc(d);

  int n = 0;
  assoc_foreach(h, count_entries, &n);
  EXPECT_EQ(n, 10);
  std::intptr_t sum = 0;
  clear_assoc_and_free_entries_arg(h, sum_and_delete, &sum);
  // 1 + 2 + ... + 10 = 55 holds only if the walk met each entry once while it was deleting them.
  EXPECT_EQ(sum, 55);
  EXPECT_EQ(st_count(h), 0);
  free_assoc(h);
}

// ------------------------------------------------------------------ OAHash

// Hashes each key to the number it points to; counts equality calls.
struct Probe {
  int eq_calls = 0;
};
// Uses the address itself and never reads through it: the key 0x902 gives hash 9, and the low byte
// is dropped.
std::uint64_t hash_as_number(const void* key, void*) {
  return N(key) >> 8;
}
bool eq_counting(const void* a, const void* b, void* ud) {
  ++static_cast<Probe*>(ud)->eq_calls;
  return a == b;
}
// Key k (k > 0) with hash h: distinct pointers that share a hash.
void* K(std::uint64_t h, int k) {
  // `k` must stay below 256, or it would spill into the hash bits. Being above 0, it also keeps
  // the key for hash 0 from being null.
  return P(static_cast<std::intptr_t>((h << 8) | k));
}

// Iterators are slot numbers, so the result shows where the entries lie and can be compared
// between two tables.
std::vector<OAHashIter> live_slots(OAHash_ptr t) {
  std::vector<OAHashIter> v;
  for (OAHashIter i = OAHash_get_first_iter(t); !OAHash_iter_is_end(t, i);
       i = OAHash_iter_next(t, i))
    v.push_back(i);
  return v;
}

TEST(OAHash, GrowthPoints) {
  // (distinct keys inserted, mask afterwards)
  std::vector<std::pair<int, std::uint64_t>> points = {{1, 7},    {5, 7},    {6, 31},  {21, 31},
                                                       {22, 127}, {85, 127}, {86, 511}};
  OAHash_ptr t = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  int inserted = 0;
  // One table grows through all the points. The masks fit a rebuild once two thirds of the slots
  // are taken: 5 * 3 = 15 is below 8 * 2 = 16, but 6 * 3 = 18 is not, and the smallest power of
  // two above 4 * 6 is 32.
  for (auto [n, mask] : points) {
    while (inserted < n) {
      ++inserted;
      EXPECT_FALSE(OAHash_insert(t, P(inserted * 16), P(inserted)));
    }
    EXPECT_EQ(t->mask, mask) << "after " << n << " keys";
    EXPECT_EQ(OAHash_get_size(t), static_cast<std::uint64_t>(n));
    EXPECT_EQ(t->table == t->small_table, mask == 7);
    for (int k = 1; k <= n; ++k)
      ASSERT_EQ(N(OAHash_lookup(t, P(k * 16))), k);
  }
  OAHash_destroy(t);

  // Replacing values of present keys never grows the table.
  t = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  for (int k = 1; k <= 5; ++k)
    OAHash_insert(t, P(k), P(k));
  // The table is one slot short of its rebuild. If a replacement raised `fill`, the first one
  // would already move the mask away from 7.
  for (int round = 0; round < 3; ++round)
    for (int k = 1; k <= 5; ++k)
      EXPECT_TRUE(OAHash_insert(t, P(k), P(-k)));
  EXPECT_EQ(t->mask, 7u);
  EXPECT_EQ(t->fill, 5u);
  EXPECT_EQ(N(OAHash_lookup(t, P(3))), -3);
  OAHash_destroy(t);
}

TEST(OAHash, ProbeSequenceAndEqualityOnlyOnEqualHash) {
  Probe probe;
  struct Case {
    std::uint64_t hash;
    OAHashIter slots[3]; // where three colliding keys land, in insertion order
  } cases[] = {
      {0, {0, 1, 6}}, // i = 5i + 0 + 1
      {9, {1, 7, 4}}, // 1, then 5*1+9+1 = 15 -> 7, then 5*15+0+1 = 76 -> 4
      {8, {0, 1, 6}}, // 0, then 5*0+8+1 = 9 -> 1, then 5*9+0+1 = 46 -> 6
  };
  for (const Case& c : cases) {
    OAHash_ptr t = OAHash_create(eq_counting, hash_as_number, nullptr, &probe);
    // The same `Probe` serves each table in turn, so the count has to start again from zero.
    probe.eq_calls = 0;
    for (int k = 1; k <= 3; ++k)
      OAHash_insert(t, K(c.hash, k), P(k));
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(t->table[c.slots[k - 1]].key, K(c.hash, k)) << "hash " << c.hash << " key " << k;
    EXPECT_EQ(probe.eq_calls, 3); // key 2 against 1; key 3 against 1 and 2
    OAHash_destroy(t);
  }
  // Keys of hashes 0 and 8 share slot 0 of 8, but never reach equality.
  OAHash_ptr t = OAHash_create(eq_counting, hash_as_number, nullptr, &probe);
  probe.eq_calls = 0;
  OAHash_insert(t, K(0, 1), P(1));
  // Hash 8 starts at slot 0, where the stored hash 0 differs, then goes to 5 * 0 + 8 + 1 = 9, slot
  // 1, which is empty and ends the search.
  EXPECT_EQ(OAHash_lookup(t, K(8, 1)), nullptr);
  EXPECT_FALSE(OAHash_has_key(t, K(8, 2)));
  EXPECT_EQ(probe.eq_calls, 0);
  OAHash_destroy(t);
}

TEST(OAHash, DeletedSlotsAreReusedAndDroppedOnRebuild) {
  Probe probe;
  OAHash_ptr t = OAHash_create(eq_counting, hash_as_number, nullptr, &probe);
  OAHash_insert(t, K(0, 1), P(1)); // slot 0
  OAHash_insert(t, K(0, 2), P(2)); // slot 1
  // Removal leaves a mark in slot 0. An empty slot there would end the probe for key 2, which lies
  // behind it in slot 1.
  EXPECT_TRUE(OAHash_remove(t, K(0, 1)));
  EXPECT_FALSE(OAHash_remove(t, K(0, 1)));
  EXPECT_EQ(t->table[0].key, OAHASH_DELETED_KEY);
  EXPECT_EQ(t->table[0].hash, 0u);
  EXPECT_EQ(OAHash_lookup(t, K(0, 1)), nullptr);
  EXPECT_EQ(N(OAHash_lookup(t, K(0, 2))), 2); // found past the deleted slot
  // An insertion must look past the deleted slot before reusing it; stopping at slot 0 would store
  // key 2 twice.
  EXPECT_TRUE(OAHash_insert(t, K(0, 2), P(20)));
  EXPECT_EQ(t->table[1].key, K(0, 2));
  EXPECT_FALSE(OAHash_insert(t, K(0, 1), P(10))); // reuses slot 0
  EXPECT_EQ(t->table[0].key, K(0, 1));
  // The reused slot was still counted in `fill` while it was marked deleted, so filling it again
  // adds nothing.
  EXPECT_EQ(t->fill, 2u);
  EXPECT_EQ(OAHash_get_size(t), 2u);
  OAHash_destroy(t);

  // Five keys, four removed: the sixth slot taken rebuilds into 16 slots
  // (smallest power of two above 4 * 2) holding the two live keys.
  t = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  for (int k = 1; k <= 5; ++k)
    OAHash_insert(t, P(k), P(k));
  for (int k = 1; k <= 4; ++k)
    OAHash_remove(t, P(k));
  EXPECT_EQ(t->fill, 5u);
  // Key 6 falls on slot 6, which has never been used, so it raises `fill` to 6 instead of taking
  // over a deleted slot.
  OAHash_insert(t, P(6), P(6));
  EXPECT_EQ(t->mask, 15u);
  EXPECT_EQ(t->fill, 2u);
  EXPECT_EQ(live_slots(t), (std::vector<OAHashIter>{5, 6}));
  OAHash_destroy(t);

  // All removed: the rebuild stays on the small table, without deleted slots.
  t = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  for (int k = 1; k <= 5; ++k)
    OAHash_insert(t, P(k), P(k));
  for (int k = 1; k <= 5; ++k)
    OAHash_remove(t, P(k));
  OAHash_insert(t, P(6), P(6));
  // With one live key the smallest power of two above 4 * 1 is 8, so the size stays the same while
  // the marks go.
  EXPECT_EQ(t->mask, 7u);
  EXPECT_EQ(t->table, t->small_table);
  EXPECT_EQ(t->fill, 1u);
  EXPECT_EQ(t->used, 1u);
  for (OAHashIter i = 0; i < 8; ++i)
    EXPECT_NE(t->table[i].key, OAHASH_DELETED_KEY);
  OAHash_destroy(t);
}

struct Disposed {
  std::vector<std::pair<std::intptr_t, std::intptr_t>> entries;
};
void record_disposal(void* key, void* value, void* ud) {
  static_cast<Disposed*>(ud)->entries.emplace_back(N(key), N(value));
}
// Keys are equal when their low bytes agree, so 0x101 and 0x201 are one key under two pointers.
// The hash below uses the same byte, as equal keys must hash alike.
bool eq_by_number(const void* a, const void* b, void*) {
  return (N(a) & 0xff) == (N(b) & 0xff);
}
std::uint64_t hash_low_byte(const void* key, void*) {
  return N(key) & 0xff;
}

TEST(OAHash, DisposalReceivesEntriesLeavingTheTable) {
  Disposed d;
  OAHash_ptr t = OAHash_create(eq_by_number, hash_low_byte, record_disposal, &d);
  EXPECT_EQ(t->key_user_data, &d);
  EXPECT_EQ(t->free_user_data, &d);
  OAHash_insert(t, P(0x101), P(1));
  OAHash_insert(t, P(0x201), P(2)); // equal key, new pointer: replaces
  EXPECT_EQ(t->table[1].key, P(0x201));
  OAHash_insert(t, P(0x102), P(3));
  OAHash_insert(t, P(0x103), P(4));
  OAHash_remove(t, P(0x302));
  using E = std::vector<std::pair<std::intptr_t, std::intptr_t>>;
  // The first pair is the one pushed out by the replacement. The second shows that disposal gets
  // the stored key 0x102, not the equal key 0x302 passed to the removal.
  EXPECT_EQ(d.entries, (E{{0x101, 1}, {0x102, 3}}));
  d.entries.clear();
  OAHash_clear(t);
  // Clearing goes through the slots in order, 1 and then 3.
  EXPECT_EQ(d.entries, (E{{0x201, 2}, {0x103, 4}}));
  EXPECT_EQ(OAHash_get_size(t), 0u);
  EXPECT_EQ(t->fill, 0u);
  d.entries.clear();
  for (int k = 1; k <= 40; ++k)
    OAHash_insert(t, P(k), P(k));
  OAHash_destroy(t);
  // Forty keys force several rebuilds. A rebuild that disposed of the entries it moves would push
  // the count above 40.
  EXPECT_EQ(d.entries.size(), 40u);
}

TEST(OAHash, IterationCopyAndClear) {
  OAHash_ptr t = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  // The end iterator is the number of slots, `mask` + 1, so an empty table starts at its end.
  EXPECT_EQ(OAHash_get_first_iter(t), 8u);
  EXPECT_TRUE(OAHash_iter_is_end(t, 8));
  for (int k : {3, 1, 2})
    OAHash_insert(t, P(k), P(10 * k));
  EXPECT_EQ(live_slots(t), (std::vector<OAHashIter>{1, 2, 3}));
  const void* key = nullptr;
  void* value = nullptr;
  OAHash_iter_values(t, 2, &key, &value);
  EXPECT_EQ(key, P(2));
  EXPECT_EQ(value, P(20));
  OAHash_iter_values(t, 3, nullptr, &value);
  EXPECT_EQ(value, P(30));

  for (int n : {3, 40}) { // small and allocated slot arrays
    for (int k = 1; k <= n; ++k)
      OAHash_insert(t, P(k), P(10 * k));
    OAHash_ptr c = OAHash_copy(t);
    EXPECT_EQ(c->mask, t->mask);
    EXPECT_EQ(c->fill, t->fill);
    // A small table points into its own record, so copying the fields alone would leave `c`
    // working on the slots of `t`.
    EXPECT_NE(c->table, t->table);
    EXPECT_EQ(c->table == c->small_table, t->table == t->small_table);
    EXPECT_EQ(live_slots(c), live_slots(t));
    OAHash_insert(c, P(1000), P(1));
    OAHash_remove(c, P(1));
    EXPECT_EQ(OAHash_lookup(t, P(1000)), nullptr);
    EXPECT_EQ(OAHash_lookup(t, P(1)), P(10));
    EXPECT_EQ(OAHash_get_size(t), static_cast<std::uint64_t>(n));
    OAHash_destroy(c);
  }
  OAHash_clear(t);
  EXPECT_EQ(t->table, t->small_table);
  EXPECT_EQ(t->mask, 7u);
  EXPECT_EQ(OAHash_get_first_iter(t), 8u);
  OAHash_destroy(t);
}

TEST(OAHash, EmbeddedRecord) {
  struct Holder {
    OAHash table;
    int extra;
  } holder;
  // The record lives inside `holder`, so it is paired with `oa_hash_deinit`, not `OAHash_destroy`.
  // While small, it points into itself and must not be moved.
  oa_hash_init(&holder.table, OAHash_string_eq_fun, OAHash_string_hash_fun, nullptr, nullptr);
  std::string a = "key", b = "key";
  EXPECT_FALSE(OAHash_insert(&holder.table, a.c_str(), P(1)));
  EXPECT_TRUE(OAHash_has_key(&holder.table, b.c_str()));
  for (int k = 0; k < 50; ++k) {
    // The vector has its full size from the start, so the strings never move and the `c_str`
    // pointers held by the table stay valid.
    static std::vector<std::string> keys(50);
    keys[k] = "k" + std::to_string(k);
    OAHash_insert(&holder.table, keys[k].c_str(), P(k + 1));
  }
  EXPECT_EQ(OAHash_get_size(&holder.table), 51u);
  EXPECT_EQ(N(OAHash_lookup(&holder.table, "k17")), 18);
  oa_hash_deinit(&holder.table);
}

TEST(OAHash, StringHash) {
  struct Case {
    const char* text;
    std::uint64_t hash; // from an independent evaluation
  } cases[] = {{"", 0},
               {"a", 0x6ca2e9442ull},
               {"abc", 0x6cf406b6071f5bull},
               {"abd", 0x6cf406e440fbceull},
               {"\xe9t\xe9", 0x5e5fd9b37c23d7adull}};
  for (const Case& c : cases)
    EXPECT_EQ(OAHash_string_hash_fun(c.text, nullptr), c.hash);
  EXPECT_TRUE(OAHash_string_eq_fun("x", std::string("x").c_str(), nullptr));
  EXPECT_FALSE(OAHash_string_eq_fun("x", "y", nullptr));
  // The address is its own hash, which is why the tests above can expect key `P(k)` in slot k.
  EXPECT_EQ(OAHash_pointer_hash_fun(P(12345), nullptr), 12345u);
}

TEST(OAHashDeathTest, InsertingTheDeletedMarkStops) {
  // A key equal to the mark could not be told from a removed slot. The statement runs in a child
  // process, so its exit with code 4 does not end the test run.
  EXPECT_EXIT(
      {
        OAHash_ptr t =
            OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
        OAHash_insert(t, OAHASH_DELETED_KEY, nullptr);
      },
      testing::ExitedWithCode(4), "reached invalid code");
}

} // namespace
