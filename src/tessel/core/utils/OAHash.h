// An open-addressing hash table with caller-given equality, hash and
// disposal functions. Up to 8 slots live inside the record itself, so small
// tables allocate nothing; the record can be embedded in another one
// (oa_hash_init / oa_hash_deinit).
//
//   OAHash_ptr t = OAHash_create(OAHash_string_eq_fun, OAHash_string_hash_fun,
//                                nullptr, nullptr);
//   OAHash_insert(t, "key", value);     // true when the key was present
//   void* v = OAHash_lookup(t, "key");  // null when absent
//   for (OAHashIter i = OAHash_get_first_iter(t); !OAHash_iter_is_end(t, i);
//        i = OAHash_iter_next(t, i)) {
//     const void* k; void* val;
//     OAHash_iter_values(t, i, &k, &val);
//   }
//   OAHash_destroy(t);                  // disposal called on live entries
//
// Keys must be neither null nor OAHASH_DELETED_KEY (inserting the latter
// prints "Inserting key that conflicts with dummy value" and stops with
// status 4). The table never lets fill (live and deleted slots) reach two
// thirds of the slots; growth happens only when a new entry is made, and
// iteration goes by slot index. The table must not change during an
// iteration.
#pragma once

#include <cstdint>

// Equality of a key in the table and a key looked for; user data.
typedef bool (*OAHashEqFun)(const void* key_in_table, const void* key, void* user_data);
// The 64-bit hash of a key; user data.
typedef std::uint64_t (*OAHashHashFun)(const void* key, void* user_data);
// Receives a key and value leaving the table; user data.
typedef void (*OAHashFreeFun)(void* key, void* value, void* user_data);

// A slot index.
typedef std::uint64_t OAHashIter;

#define OAHASH_MINSIZE 8
// The key of a deleted slot.
#define OAHASH_DELETED_KEY (reinterpret_cast<void*>(~std::uintptr_t{0}))

struct OAHashEntry {
  std::uint64_t hash; // hash of the key (0 for a deleted slot)
  void* key;          // null: empty slot; OAHASH_DELETED_KEY: deleted slot
  void* value;
};

struct OAHash {
  std::uint64_t fill;                      // slots holding a key or a deleted mark
  std::uint64_t used;                      // live entries
  std::uint64_t mask;                      // number of slots minus one
  OAHashEntry* table;                      // the slots in use
  OAHashEntry small_table[OAHASH_MINSIZE]; // the slots while there are 8
  void* key_user_data;                     // for the equality and hash functions
  void* free_user_data;                    // for the disposal function
  OAHashEqFun eq_fun;
  OAHashHashFun hash_fun;
  OAHashFreeFun free_fun; // or null
};

typedef OAHash* OAHash_ptr;

// An empty table on its small table; both user-data words get user_data.
OAHash_ptr OAHash_create(OAHashEqFun eq_fun, OAHashHashFun hash_fun, OAHashFreeFun free_fun,
                         void* user_data);
// Initialises a record embedded in another one, as OAHash_create.
void oa_hash_init(OAHash_ptr self, OAHashEqFun eq_fun, OAHashHashFun hash_fun,
                  OAHashFreeFun free_fun, void* user_data);
// Passes every live entry to the disposal function (when set) and frees the
// slots and the record; oa_hash_deinit leaves the record.
void OAHash_destroy(OAHash_ptr self);
void oa_hash_deinit(OAHash_ptr self);

// Adds the entry, or replaces the key, value and hash of an equal key's
// slot (the old key and value then go to the disposal function, when set).
// True when the key was present, false when a new entry was made.
bool OAHash_insert(OAHash_ptr self, const void* key, void* value);
// The value of the key, or null when absent.
void* OAHash_lookup(OAHash_ptr self, const void* key);
bool OAHash_has_key(OAHash_ptr self, const void* key);
// Removes the key, leaving a deleted slot (the old key and value go to the
// disposal function, when set). True when the key was present.
bool OAHash_remove(OAHash_ptr self, const void* key);
// The number of live entries.
std::uint64_t OAHash_get_size(OAHash_ptr self);

// Passes every live entry to the disposal function (when set) and goes back
// to the empty small table.
void OAHash_clear(OAHash_ptr self);
// A new table with the same functions, user data, counters and slot
// contents; keys and values are shared.
OAHash_ptr OAHash_copy(OAHash_ptr self);

// Iteration by slot index: the end is any index above mask.
OAHashIter OAHash_get_first_iter(OAHash_ptr self);
OAHashIter OAHash_iter_next(OAHash_ptr self, OAHashIter iter);
bool OAHash_iter_is_end(OAHash_ptr self, OAHashIter iter);
// The key and value of a live slot (either address may be null).
void OAHash_iter_values(OAHash_ptr self, OAHashIter iter, const void** key, void** value);

// Pointer identity with the pointer value as hash; texts compared by
// contents (or same pointer) with a shift-add-xor hash.
bool OAHash_pointer_eq_fun(const void* k1, const void* k2, void* user_data);
std::uint64_t OAHash_pointer_hash_fun(const void* key, void* user_data);
bool OAHash_string_eq_fun(const void* k1, const void* k2, void* user_data);
std::uint64_t OAHash_string_hash_fun(const void* key, void* user_data);
