// The chained hash table of the util layer (see st.h): bucket chains with
// move-to-front on request, growth by a factor when the density is reached,
// generators and a callback walk that may delete entries. Every entry block
// and bucket array comes from the util allocator, so a failed allocation is
// reported as ST_OUT_OF_MEM instead of ending the process.
#include "libs/dd/st/st.h"

#include "libs/dd/util/util.h"

#include <cstdint>
#include <cstring>

// A block of entries: its header, then the entries.
struct st_entry_block {
  st_entry_block* older;
};

namespace {

constexpr int kFirstBlockEntries = 8;
constexpr int kMostBlockEntries = 4096;

// A new entry from the free list or the newest block (a new block, as large
// as the table's entries within bounds, when it is used up); null when out
// of memory.
st_table_entry* new_entry(st_table* t) {
  if (st_table_entry* e = t->free_entries) {
    t->free_entries = e->next;
    return e;
  }
  if (t->fresh_left == 0) {
    int n = t->num_entries;
    n = n < kFirstBlockEntries ? kFirstBlockEntries : n > kMostBlockEntries ? kMostBlockEntries : n;
    constexpr std::size_t header = (sizeof(st_entry_block) + alignof(st_table_entry) - 1) /
                                   alignof(st_table_entry) * alignof(st_table_entry);
    char* bytes = ALLOC(char, header + static_cast<std::size_t>(n) * sizeof(st_table_entry));
    if (bytes == nullptr) return nullptr;
    auto* block = reinterpret_cast<st_entry_block*>(bytes);
    block->older = t->blocks;
    t->blocks = block;
    t->fresh = reinterpret_cast<st_table_entry*>(bytes + header);
    t->fresh_left = n;
  }
  --t->fresh_left;
  return t->fresh++;
}

void release_entry(st_table* t, st_table_entry* e) {
  e->next = t->free_entries;
  t->free_entries = e;
}

void free_blocks(st_table* t) {
  for (st_entry_block* b = t->blocks; b != nullptr;) {
    st_entry_block* older = b->older;
    FREE(b);
    b = older;
  }
  t->blocks = nullptr;
  t->fresh = nullptr;
  t->fresh_left = 0;
  t->free_entries = nullptr;
}

// Writes a pointer into the caller's pointer-sized variable at `out`.
inline void store_ptr(void* out, void* p) {
  if (out != nullptr) std::memcpy(out, &p, sizeof p);
}

inline void* load_ptr(const void* in) {
  void* p;
  std::memcpy(&p, in, sizeof p);
  return p;
}

inline int as_int(void* record) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(record));
}

inline bool keys_equal(const st_table* t, const void* a, const void* b) {
  if (t->compare == st_ptrcmp || t->compare == st_numcmp) return a == b;
  return t->compare(a, b) == 0;
}

inline int bucket_of(const st_table* t, const void* key) {
  return t->hash(key, t->num_bins);
}

// The link that points to the entry of `key` in its bucket (the bucket head
// or a previous entry's next field), or null when absent. With the reorder
// flag the entry is moved to the front first, so the head link is returned.
st_table_entry** find_link(st_table* t, const void* key, int bucket) {
  st_table_entry** link = &t->bins[bucket];
  while (*link != nullptr && !keys_equal(t, key, (*link)->key))
    link = &(*link)->next;
  if (*link == nullptr) return nullptr;
  if (t->reorder_flag && link != &t->bins[bucket]) {
    st_table_entry* e = *link;
    *link = e->next;
    e->next = t->bins[bucket];
    t->bins[bucket] = e;
    link = &t->bins[bucket];
  }
  return link;
}

st_table_entry* find_entry(st_table* t, const void* key) {
  st_table_entry** link = find_link(t, key, bucket_of(t, key));
  return link == nullptr ? nullptr : *link;
}

// Moves every entry into num_bins * grow_factor buckets. False (and the
// table unchanged) when the new bucket array cannot be had.
bool rehash(st_table* t) {
  double wanted = static_cast<double>(t->num_bins) * t->grow_factor;
  int new_bins = wanted >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int>(wanted);
  if (new_bins <= t->num_bins) {
    if (t->num_bins == INT32_MAX) return true;
    new_bins = t->num_bins + 1;
  }
  st_table_entry** bins = ALLOC(st_table_entry*, new_bins);
  if (bins == nullptr) return false;
  for (int i = 0; i < new_bins; ++i)
    bins[i] = nullptr;
  st_table_entry** old_bins = t->bins;
  int old_num = t->num_bins;
  t->bins = bins;
  t->num_bins = new_bins;
  for (int i = 0; i < old_num; ++i) {
    st_table_entry* e = old_bins[i];
    while (e != nullptr) {
      st_table_entry* next = e->next;
      int b = bucket_of(t, e->key);
      e->next = bins[b];
      bins[b] = e;
      e = next;
    }
  }
  FREE(old_bins);
  return true;
}

// Adds a new entry at the front of its bucket, growing the table first when
// it is at its density. Null when out of memory.
st_table_entry* add_entry(st_table* t, const void* key, void* value) {
  if (t->num_entries / t->num_bins >= t->max_density && !rehash(t)) return nullptr;
  st_table_entry* e = new_entry(t);
  if (e == nullptr) return nullptr;
  int b = bucket_of(t, key);
  e->key = const_cast<void*>(key);
  e->record = value;
  e->next = t->bins[b];
  t->bins[b] = e;
  ++t->num_entries;
  return e;
}

// Removes the entry of `key`; the removed entry (to be freed by the caller)
// or null.
st_table_entry* unlink_entry(st_table* t, const void* key) {
  st_table_entry** link = find_link(t, key, bucket_of(t, key));
  if (link == nullptr) return nullptr;
  st_table_entry* e = *link;
  *link = e->next;
  --t->num_entries;
  return e;
}

} // namespace

st_table* st_init_table_with_params(st_compare_t compare, st_hash_t hash, int size, int density,
                                    double grow_factor, int reorder_flag) {
  st_table* t = ALLOC(st_table, 1);
  if (t == nullptr) return nullptr;
  t->compare = compare;
  t->hash = hash;
  t->num_bins = size < 1 ? 1 : size;
  t->num_entries = 0;
  t->max_density = density < 1 ? 1 : density;
  t->reorder_flag = reorder_flag;
  t->grow_factor = grow_factor;
  t->blocks = nullptr;
  t->fresh = nullptr;
  t->fresh_left = 0;
  t->free_entries = nullptr;
  t->bins = ALLOC(st_table_entry*, t->num_bins);
  if (t->bins == nullptr) {
    FREE(t);
    return nullptr;
  }
  for (int i = 0; i < t->num_bins; ++i)
    t->bins[i] = nullptr;
  return t;
}

st_table* st_init_table(st_compare_t compare, st_hash_t hash) {
  return st_init_table_with_params(compare, hash, ST_DEFAULT_INIT_TABLE_SIZE,
                                   ST_DEFAULT_MAX_DENSITY, ST_DEFAULT_GROW_FACTOR,
                                   ST_DEFAULT_REORDER_FLAG);
}

void st_free_table(st_table* table) {
  if (table == nullptr) return;
  free_blocks(table);
  FREE(table->bins);
  FREE(table);
}

int st_lookup(st_table* table, const void* key, void* value) {
  st_table_entry* e = find_entry(table, key);
  if (e == nullptr) return 0;
  store_ptr(value, e->record);
  return 1;
}

int st_lookup_int(st_table* table, const void* key, int* value) {
  st_table_entry* e = find_entry(table, key);
  if (e == nullptr) return 0;
  if (value != nullptr) *value = as_int(e->record);
  return 1;
}

int st_insert(st_table* table, const void* key, void* value) {
  st_table_entry* e = find_entry(table, key);
  if (e != nullptr) {
    e->record = value;
    return 1;
  }
  return add_entry(table, key, value) == nullptr ? ST_OUT_OF_MEM : 0;
}

int st_add_direct(st_table* table, const void* key, void* value) {
  return add_entry(table, key, value) == nullptr ? ST_OUT_OF_MEM : 1;
}

int st_find_or_add(st_table* table, const void* key, void* slot) {
  st_table_entry* e = find_entry(table, key);
  if (e != nullptr) {
    store_ptr(slot, &e->record);
    return 1;
  }
  e = add_entry(table, key, nullptr);
  if (e == nullptr) return ST_OUT_OF_MEM;
  store_ptr(slot, &e->record);
  return 0;
}

int st_find(st_table* table, const void* key, void* slot) {
  st_table_entry* e = find_entry(table, key);
  if (e == nullptr) return 0;
  store_ptr(slot, &e->record);
  return 1;
}

int st_delete(st_table* table, void* keyp, void* value) {
  st_table_entry* e = unlink_entry(table, load_ptr(keyp));
  if (e == nullptr) return 0;
  store_ptr(keyp, e->key);
  store_ptr(value, e->record);
  release_entry(table, e);
  return 1;
}

int st_delete_int(st_table* table, void* keyp, int* value) {
  st_table_entry* e = unlink_entry(table, load_ptr(keyp));
  if (e == nullptr) return 0;
  store_ptr(keyp, e->key);
  if (value != nullptr) *value = as_int(e->record);
  release_entry(table, e);
  return 1;
}

int st_foreach(st_table* table, st_foreach_t func, void* arg) {
  for (int i = 0; i < table->num_bins; ++i) {
    st_table_entry** link = &table->bins[i];
    while (*link != nullptr) {
      st_table_entry* e = *link;
      switch (func(e->key, e->record, arg)) {
      case ST_CONTINUE:
      default:
        link = &e->next;
        break;
      case ST_STOP:
        return 0;
      case ST_DELETE:
        *link = e->next;
        --table->num_entries;
        release_entry(table, e);
        break;
      }
    }
  }
  return 1;
}

int st_count(const st_table* table) {
  return table->num_entries;
}

st_table* st_copy(const st_table* table) {
  st_table* t =
      st_init_table_with_params(table->compare, table->hash, table->num_bins, table->max_density,
                                table->grow_factor, table->reorder_flag);
  if (t == nullptr) return nullptr;
  for (int i = 0; i < table->num_bins; ++i) {
    st_table_entry** tail = &t->bins[i];
    for (const st_table_entry* e = table->bins[i]; e != nullptr; e = e->next) {
      st_table_entry* c = new_entry(t);
      if (c == nullptr) {
        st_free_table(t);
        return nullptr;
      }
      c->key = e->key;
      c->record = e->record;
      c->next = nullptr;
      *tail = c;
      tail = &c->next;
      ++t->num_entries;
    }
  }
  return t;
}

st_generator* st_init_gen(const st_table* table) {
  st_generator* gen = ALLOC(st_generator, 1);
  if (gen == nullptr) return nullptr;
  gen->table = table;
  gen->entry = nullptr;
  gen->index = 0;
  return gen;
}

namespace {

st_table_entry* next_entry(st_generator* gen) {
  while (gen->entry == nullptr) {
    if (gen->index >= gen->table->num_bins) return nullptr;
    gen->entry = gen->table->bins[gen->index++];
  }
  st_table_entry* e = gen->entry;
  gen->entry = e->next;
  return e;
}

} // namespace

int st_gen(st_generator* gen, void* key, void* value) {
  st_table_entry* e = next_entry(gen);
  if (e == nullptr) return 0;
  store_ptr(key, e->key);
  store_ptr(value, e->record);
  return 1;
}

int st_gen_int(st_generator* gen, void* key, int* value) {
  st_table_entry* e = next_entry(gen);
  if (e == nullptr) return 0;
  store_ptr(key, e->key);
  if (value != nullptr) *value = as_int(e->record);
  return 1;
}

void st_free_gen(st_generator* gen) {
  FREE(gen);
}

int st_ptrcmp(const void* key1, const void* key2) {
  return key1 != key2;
}

int st_numcmp(const void* key1, const void* key2) {
  return key1 != key2;
}

int st_ptrhash(const void* key, int modulus) {
  auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 2;
  return static_cast<int>(v % static_cast<std::uint64_t>(modulus));
}

int st_numhash(const void* key, int modulus) {
  auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
  return static_cast<int>(v % static_cast<std::uint64_t>(modulus));
}

int st_strhash(const void* key, int modulus) {
  // 64-bit FNV-1a over the bytes of the text.
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char* s = static_cast<const unsigned char*>(key); *s != 0; ++s)
    h = (h ^ *s) * 1099511628211ull;
  return static_cast<int>(h % static_cast<std::uint64_t>(modulus));
}
