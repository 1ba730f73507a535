// A general chained hash table from pointer-sized keys to pointer-sized
// values, with caller-given comparison and hash functions.
//
//   st_table* t = st_init_table(st_ptrcmp, st_ptrhash);
//   st_insert(t, key, value);            // 0: new entry, 1: value replaced
//   void* v;
//   if (st_lookup(t, key, &v)) { ... }    // 1 and the value when present
//   st_generator* gen;
//   void *k, *val;
//   st_foreach_item(t, gen, &k, &val) { ... }
//   st_free_table(t);                    // keys and values are not freed
//
// Entries hang in chains from `num_bins` buckets; `bins` and `num_bins` are
// readable so that statistics can walk the chains. A new entry goes to the
// front of its chain. Before an entry is added, a table whose count divided
// by the bucket count (integer division) has reached the maximal density is
// rehashed into num_bins * grow_factor buckets (at least one more). With the
// reorder flag, an entry found by a lookup moves to the front of its chain.
// Iteration (generators, st_foreach) visits buckets in index order and each
// chain from its front; changing the table during a generator walk is not
// allowed (st_foreach may delete the current entry through ST_DELETE).
//
// Output parameters named `value`, `keyp` or `slot` are untyped: they take
// the address of a pointer-sized variable (any object pointer, or void*), or
// null when the caller does not want the result.
//
// Allocation goes through the util allocator: when it fails (no
// out-of-memory hook installed), the functions return ST_OUT_OF_MEM or null
// as documented and leave the table unchanged. Entries are allocated in
// blocks of a size that follows the table's (one allocation for many
// entries, none freed one by one); the memory of removed entries is reused
// by the table and given back when it is freed.
#pragma once

#include <cstddef>

#define ST_DEFAULT_MAX_DENSITY 5
#define ST_DEFAULT_INIT_TABLE_SIZE 11
#define ST_DEFAULT_GROW_FACTOR 2.0
#define ST_DEFAULT_REORDER_FLAG 0
#define ST_OUT_OF_MEM -10000

// Answers of an st_foreach callback.
enum st_retval { ST_CONTINUE = 0, ST_STOP = 1, ST_DELETE = 2 };

// 0 when the two keys are equal, non-zero otherwise.
typedef int (*st_compare_t)(const void* key1, const void* key2);
// The bucket of a key, in [0, modulus).
typedef int (*st_hash_t)(const void* key, int modulus);
// Called on each entry by st_foreach with its third argument.
typedef enum st_retval (*st_foreach_t)(void* key, void* value, void* arg);

struct st_table_entry {
  void* key;
  void* record;         // the value
  st_table_entry* next; // next entry of the same bucket
};

struct st_entry_block;

struct st_table {
  st_compare_t compare;
  st_hash_t hash;
  int num_bins;          // number of buckets
  int num_entries;       // number of entries
  int max_density;       // entries per bucket allowed before growing
  int reorder_flag;      // non-zero: found entries move to their chain's front
  double grow_factor;    // bucket count multiplier on growth
  st_table_entry** bins; // num_bins chains
  // Entries are carved from blocks the table owns, freed with it; a
  // removed entry waits in the free list for the next addition.
  st_entry_block* blocks;       // newest first
  st_table_entry* fresh;        // the next unused entry of the newest block
  int fresh_left;               // unused entries left there
  st_table_entry* free_entries; // removed entries, chained by `next`
};

struct st_generator {
  const st_table* table;
  st_table_entry* entry; // next entry to give, or null
  int index;             // bucket of `entry`, or the next bucket to scan
};

// A new empty table with the default parameters, or null when out of memory.
st_table* st_init_table(st_compare_t compare, st_hash_t hash);
// A new empty table with `size` buckets (at least 1), the given maximal
// density (at least 1), growth factor (values not above 1 grow by one bucket)
// and reorder flag; null when out of memory.
st_table* st_init_table_with_params(st_compare_t compare, st_hash_t hash, int size, int density,
                                    double grow_factor, int reorder_flag);
// Frees the table and its entries (not the keys or values). Null is ignored.
void st_free_table(st_table* table);

// 1 when the key is present (its value stored at `value` when not null), 0
// otherwise.
int st_lookup(st_table* table, const void* key, void* value);
// As st_lookup, for values that are integers stored as pointers.
int st_lookup_int(st_table* table, const void* key, int* value);
// Adds the entry or replaces the value of an equal key (the stored key is
// kept). 1: replaced, 0: added, ST_OUT_OF_MEM: nothing done.
int st_insert(st_table* table, const void* key, void* value);
// Adds the entry without looking for an equal key. 1, or ST_OUT_OF_MEM.
int st_add_direct(st_table* table, const void* key, void* value);
// Finds the key or adds it with a null value; stores at `slot` (when not
// null) the address of the entry's value field. 1: found, 0: added,
// ST_OUT_OF_MEM: nothing done.
int st_find_or_add(st_table* table, const void* key, void* slot);
// As st_find_or_add without adding: 1 and the slot when present, 0 otherwise.
int st_find(st_table* table, const void* key, void* slot);
// Removes the entry of the key held at `keyp`. When present, stores the
// removed entry's key back at `keyp`, its value at `value` (when not null)
// and returns 1; otherwise returns 0.
int st_delete(st_table* table, void* keyp, void* value);
// As st_delete, for integer values.
int st_delete_int(st_table* table, void* keyp, int* value);
// Calls func(key, value, arg) on every entry. ST_CONTINUE goes on, ST_DELETE
// removes the entry and goes on, ST_STOP ends the walk. 1 when every entry
// was visited, 0 when the walk was stopped.
int st_foreach(st_table* table, st_foreach_t func, void* arg);
// The number of entries.
int st_count(const st_table* table);
// A new table with the same parameters and entries (chains in the same
// order), or null when out of memory.
st_table* st_copy(const st_table* table);

// Generators: walk the entries in bucket order.
st_generator* st_init_gen(const st_table* table);
// 1 and the next entry's key and value (either address may be null), or 0
// when every entry has been given.
int st_gen(st_generator* gen, void* key, void* value);
int st_gen_int(st_generator* gen, void* key, int* value);
void st_free_gen(st_generator* gen);

// Iterates over every entry, freeing the generator when the walk completes
// (a `break` out of the loop must be followed by st_free_gen).
#define st_foreach_item(table, gen, key, value)                                                    \
  for ((gen) = st_init_gen(table); st_gen((gen), (key), (value)) || (st_free_gen(gen), 0);)
#define st_foreach_item_int(table, gen, key, value)                                                \
  for ((gen) = st_init_gen(table); st_gen_int((gen), (key), (value)) || (st_free_gen(gen), 0);)

// Standard comparisons and hashes: keys compared as pointers or as numbers
// (both equality of the pointer value), hashed as pointers (the low
// alignment bits dropped), as numbers, or as NUL-terminated texts.
int st_ptrcmp(const void* key1, const void* key2);
int st_ptrhash(const void* key, int modulus);
int st_numcmp(const void* key1, const void* key2);
int st_numhash(const void* key, int modulus);
int st_strhash(const void* key, int modulus);
