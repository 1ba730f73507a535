// The framework's pointer and string hash tables over the st table: fixed
// creation parameters, the pointer and string key functions, and the thin
// find/insert/remove/clear layer used by every cache of the framework.
#include "tessel/core/utils/assoc.h"

#include "tessel/core/utils/error_stops.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int ASSOC_HASH_SIZE = 127;
constexpr int ASSOC_DENSITY = 5;
constexpr double ASSOC_GROW_FACTOR = 2.0;
constexpr int ASSOC_REORDER = 0;

hash_ptr create_or_stop(st_compare_t cmp, st_hash_t hash, int size, const char* who,
                        int density = ASSOC_DENSITY) {
  hash_ptr h =
      st_init_table_with_params(cmp, hash, size, density, ASSOC_GROW_FACTOR, ASSOC_REORDER);
  if (h == nullptr) {
    std::printf("%s: Out of Memory", who);
    error_unreachable_code();
  }
  return h;
}

enum st_retval delete_entry(void*, void*, void*) {
  return ST_DELETE;
}

} // namespace

int assoc_hash_ptr_cmp(const void* key1, const void* key2) {
  return key1 != key2;
}

// The key's bits are mixed before the division: table sizes grow as 127 * 2^k,
// and aligned addresses taken modulo such a size would fill only one bucket in
// every 2^k (all the low bits of an aligned address are zero).
int assoc_hash_ptr_hash(const void* key, int size) {
  auto k = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdull;
  k ^= k >> 33;
  return static_cast<int>(k % static_cast<std::uint64_t>(size));
}

int assoc_string_cmp(const void* key1, const void* key2) {
  if (key1 == key2) return 0;
  return std::strcmp(static_cast<const char*>(key1), static_cast<const char*>(key2));
}

// Shift-add-xor hash in wrapping 32-bit signed arithmetic with arithmetic
// right shifts, over the bytes taken as signed characters.
int assoc_string_hash(const void* key, int size) {
  std::uint32_t h = 0;
  auto sar = [](std::uint32_t v, int n) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> n);
  };
  for (const char* s = static_cast<const char*>(key); *s != '\0'; ++s) {
    h += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*s)));
    h += h << 10;
    h ^= sar(h, 6);
  }
  h += h << 3;
  h ^= sar(h, 11);
  h += h << 15;
  // The absolute value is taken in 64 bits so that INT32_MIN stays positive.
  std::int64_t v = static_cast<std::int32_t>(h);
  if (v < 0) v = -v;
  return static_cast<int>(v % size);
}

// Pointer keys compare with the table's own pointer comparison, which the
// table's lookups inline instead of calling it for every entry of a chain.
hash_ptr new_assoc() {
  return create_or_stop(st_ptrcmp, assoc_hash_ptr_hash, ASSOC_HASH_SIZE, "new_assoc");
}

hash_ptr new_assoc_with_size(int initial_size) {
  return create_or_stop(st_ptrcmp, assoc_hash_ptr_hash, initial_size, "new_assoc");
}

hash_ptr new_sparse_assoc() {
  return create_or_stop(st_ptrcmp, assoc_hash_ptr_hash, ASSOC_HASH_SIZE, "new_assoc", 1);
}

hash_ptr new_assoc_with_params(st_compare_t compare_fun, st_hash_t hash_fun) {
  return create_or_stop(compare_fun, hash_fun, ASSOC_HASH_SIZE, "new_assoc");
}

hash_ptr new_assoc_string_key() {
  return create_or_stop(assoc_string_cmp, assoc_string_hash, ASSOC_HASH_SIZE,
                        "new_assoc_string_key");
}

node_ptr find_assoc(hash_ptr hash, node_ptr key) {
  node_ptr value = nullptr;
  if (st_lookup(hash, key, &value)) return value;
  return nullptr;
}

void insert_assoc(hash_ptr hash, node_ptr key, node_ptr value) {
  (void)st_insert(hash, key, value);
}

node_ptr remove_assoc(hash_ptr hash, node_ptr key) {
  node_ptr k = key;
  node_ptr value = nullptr;
  if (st_delete(hash, &k, &value)) return value;
  return nullptr;
}

hash_ptr copy_assoc(hash_ptr hash) {
  return st_copy(hash);
}

hash_ptr assoc_deep_copy(hash_ptr hash, st_foreach_t copy_fun) {
  hash_ptr copy =
      st_init_table_with_params(hash->compare, hash->hash, hash->num_bins, hash->max_density,
                                hash->grow_factor, hash->reorder_flag);
  if (copy == nullptr) return nullptr;
  st_foreach(hash, copy_fun, copy);
  return copy;
}

void clear_assoc(hash_ptr hash) {
  st_foreach(hash, delete_entry, nullptr);
}

void clear_assoc_and_free_entries(hash_ptr hash, st_foreach_t fn) {
  st_foreach(hash, fn, nullptr);
}

void clear_assoc_and_free_entries_arg(hash_ptr hash, st_foreach_t fn, void* arg) {
  st_foreach(hash, fn, arg);
}

void assoc_foreach(hash_ptr hash, st_foreach_t fn, void* arg) {
  st_foreach(hash, fn, arg);
}

void free_assoc(hash_ptr hash) {
  st_free_table(hash);
}
