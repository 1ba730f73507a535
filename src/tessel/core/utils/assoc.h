#pragma once
// TEMP shim until the real hash tables merge
struct st_table;
typedef st_table* hash_ptr;
hash_ptr new_assoc();
void free_assoc(hash_ptr);
void insert_assoc(hash_ptr, void*, void*);
