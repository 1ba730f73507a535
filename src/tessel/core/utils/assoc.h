// The framework's chained hash table (`hash_ptr`): pointer-sized keys to
// pointer-sized values, over the st table with fixed parameters (127
// buckets, density 5, growth factor 2.0, no chain reordering).
//
//   hash_ptr h = new_assoc();                  // pointer keys
//   insert_assoc(h, key, value);               // adds or replaces
//   node_ptr v = find_assoc(h, key);           // null when absent
//   remove_assoc(h, key);                      // the old value or null
//   free_assoc(h);                             // keys and values not freed
//
// A null value cannot be told from an absent key by find_assoc. String-key
// tables (new_assoc_string_key) compare keys as NUL-terminated texts.
// Callbacks follow the st_foreach convention: (key, value, argument),
// answering ST_CONTINUE (0) to go on or ST_DELETE (2) to delete the entry.
#pragma once

#include "libs/dd/st/st.h"

// Keys and values are pointer-sized words; most tables map expression nodes.
struct node;
typedef struct node* node_ptr;

typedef st_table* hash_ptr;

// Pointer keys, 127 buckets. Out of memory (no allocator hook): prints
// "new_assoc: Out of Memory" on stdout and stops with status 4.
hash_ptr new_assoc();
// Pointer keys with the given initial number of buckets.
hash_ptr new_assoc_with_size(int initial_size);
// Pointer keys, grown to keep about one entry per bucket: for a table of
// millions of entries, whose every chain step is a cache miss.
hash_ptr new_sparse_assoc();
// The caller's comparison and hash, with the same size and parameters.
hash_ptr new_assoc_with_params(st_compare_t compare_fun, st_hash_t hash_fun);
// Keys are NUL-terminated texts, equal when same pointer or equal texts.
// Out of memory: prints "new_assoc_string_key: Out of Memory".
hash_ptr new_assoc_string_key();

// The value of the key, or null when absent.
node_ptr find_assoc(hash_ptr hash, node_ptr key);
// Adds the entry or replaces the value of the key.
void insert_assoc(hash_ptr hash, node_ptr key, node_ptr value);
// Removes the entry and returns its value; null when absent.
node_ptr remove_assoc(hash_ptr hash, node_ptr key);

// A copy with the same entries (keys and values shared).
hash_ptr copy_assoc(hash_ptr hash);
// An empty table with the same functions and parameters, filled by
// copy_fun(key, value, new table) called on every entry.
hash_ptr assoc_deep_copy(hash_ptr hash, st_foreach_t copy_fun);

// Deletes every entry.
void clear_assoc(hash_ptr hash);
// Walks every entry with fn(key, value, null) / fn(key, value, arg); the
// function frees what it must and answers ST_DELETE.
void clear_assoc_and_free_entries(hash_ptr hash, st_foreach_t fn);
void clear_assoc_and_free_entries_arg(hash_ptr hash, st_foreach_t fn, void* arg);
// Walks every entry with fn(key, value, arg).
void assoc_foreach(hash_ptr hash, st_foreach_t fn, void* arg);

// Frees the table (not the keys or values).
void free_assoc(hash_ptr hash);

// The comparison and hash functions of pointer-key and string-key tables.
int assoc_hash_ptr_cmp(const void* key1, const void* key2);
int assoc_hash_ptr_hash(const void* key, int size);
int assoc_string_cmp(const void* key1, const void* key2);
int assoc_string_hash(const void* key, int size);
