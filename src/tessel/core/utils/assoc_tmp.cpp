/*
 * Keeps pointer entries in a std::unordered_map, where inserting an existing key replaces its
 * value.
 */
#include "tessel/core/utils/assoc.h"
#include <unordered_map>
struct st_table { std::unordered_map<void*, void*> m; };
hash_ptr new_assoc() { return new st_table; }
void free_assoc(hash_ptr h) { delete h; }
void insert_assoc(hash_ptr h, void* k, void* v) { h->m[k] = v; }
