// Open-addressing hash table: the slot search with perturbed probing (every
// bit of the hash takes part after a few steps), growth to a power of two
// above four times the live entries when two thirds of the slots are taken,
// and the rebuild that drops deleted slots. Small tables live in the record.
#include "tessel/core/utils/OAHash.h"

#include "libs/dd/util/util.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <cstring>

namespace {

// The perturbation starts as the whole 64-bit hash and loses five bits a step, so it reaches zero
// after at most 13 shifts.
constexpr std::uint64_t PERTURB_SHIFT = 5;

inline bool is_live(const void* key) {
  return key != nullptr && key != OAHASH_DELETED_KEY;
}

// Zeroed bytes give a null key, which is what marks a slot as empty.
void zero_slots(OAHashEntry* slots, std::uint64_t n) {
  std::memset(static_cast<void*>(slots), 0, sizeof(OAHashEntry) * n);
}

// The slot of `key` (hash h): its live slot when present, otherwise the
// first deleted slot met on the probe sequence, or the empty slot ending it.
OAHashEntry* find_slot(OAHash_ptr self, const void* key, std::uint64_t h) {
  const std::uint64_t mask = self->mask;
  OAHashEntry* const slots = self->table;
  std::uint64_t i = h & mask;
  // With 8 slots, hash 0 probes slots 0, 1, 6, while hash 32 probes 0, 1 (33 & 7), 7 (167 & 7):
  // the two collide at first and part once the upper bits come in.
  OAHashEntry* s = &slots[i];
  if (s->key == nullptr || s->key == key) return s;
  OAHashEntry* free_slot = nullptr;
  // A deleted slot is only remembered, since the key may still sit further along the sequence;
  // stopping here would let an insertion create a second entry for it.
  if (s->key == OAHASH_DELETED_KEY) {
    free_slot = s;
  } else if (s->hash == h && self->eq_fun(s->key, key, self->key_user_data)) {
    return s;
  }
  // Once perturb is zero, the step 5 * i + 1 modulo a power of two visits every slot. The loop has
  // no other bound, so it relies on an empty slot existing, which the fill limit in OAHash_insert
  // guarantees.
  for (std::uint64_t perturb = h;; perturb >>= PERTURB_SHIFT) {
    i = (i << 2) + i + perturb + 1;
    s = &slots[i & mask];
    if (s->key == nullptr) return free_slot != nullptr ? free_slot : s;
    if (s->key == key) return s;
    if (s->key == OAHASH_DELETED_KEY) {
      if (free_slot == nullptr) free_slot = s;
    } else if (s->hash == h && self->eq_fun(s->key, key, self->key_user_data)) {
      return s;
    }
  }
}

// Places an entry known to be absent in the first empty slot of its probe
// sequence (the table holds no deleted slot).
void insert_clean(OAHash_ptr self, void* key, void* value, std::uint64_t h) {
  const std::uint64_t mask = self->mask;
  std::uint64_t i = h & mask;
  OAHashEntry* s = &self->table[i];
  for (std::uint64_t perturb = h; s->key != nullptr; perturb >>= PERTURB_SHIFT) {
    i = (i << 2) + i + perturb + 1;
    s = &self->table[i & mask];
  }
  s->key = key;
  s->value = value;
  // Keeping the hash lets resize place entries again without calling hash_fun.
  s->hash = h;
  ++self->fill;
  ++self->used;
}

// Rebuilds the table with the smallest power of two (at least 8) of slots
// above min_used, dropping deleted slots.
void resize(OAHash_ptr self, std::uint64_t min_used) {
  // Six live entries give min_used 24 and so 32 slots. The size follows the live entries, not the
  // old table, so a table full of deleted slots can keep its size or even shrink.
  std::uint64_t new_size = OAHASH_MINSIZE;
  while (new_size <= min_used)
    new_size <<= 1;

  OAHashEntry* old = self->table;
  const bool old_allocated = old != self->small_table;
  const std::uint64_t old_size = self->mask + 1;
  OAHashEntry small_copy[OAHASH_MINSIZE];
  OAHashEntry* fresh;
  if (new_size == OAHASH_MINSIZE) {
    fresh = self->small_table;
    if (!old_allocated) {
      // With no deleted slots, rebuilding the small table into itself would gain nothing.
      if (self->fill == self->used) return;
      // Source and target are both small_table here, so the entries are moved to the stack before
      // zero_slots wipes them.
      std::memcpy(static_cast<void*>(small_copy), old, sizeof small_copy);
      old = small_copy;
    }
  } else {
    fresh = ALLOC(OAHashEntry, new_size);
  }
  zero_slots(fresh, new_size);
  self->table = fresh;
  self->mask = new_size - 1;
  // Both counters restart because insert_clean counts each entry again; fill ends equal to used.
  self->fill = 0;
  self->used = 0;
  for (std::uint64_t i = 0; i < old_size; ++i) {
    if (is_live(old[i].key)) insert_clean(self, old[i].key, old[i].value, old[i].hash);
  }
  // Only a heap table is freed; small_table is part of the record.
  if (old_allocated) FREE(old);
}

// Hands every live entry to the disposal function.
void dispose_all(OAHash_ptr self) {
  if (self->free_fun == nullptr) return;
  for (std::uint64_t i = 0; i <= self->mask; ++i) {
    OAHashEntry* s = &self->table[i];
    if (is_live(s->key)) self->free_fun(s->key, s->value, self->free_user_data);
  }
}

void free_slots(OAHash_ptr self) {
  if (self->table != self->small_table) FREE(self->table);
}

} // namespace

OAHash_ptr OAHash_create(OAHashEqFun eq_fun, OAHashHashFun hash_fun, OAHashFreeFun free_fun,
                         void* user_data) {
  OAHash_ptr self = ALLOC(OAHash, 1);
  oa_hash_init(self, eq_fun, hash_fun, free_fun, user_data);
  return self;
}

void oa_hash_init(OAHash_ptr self, OAHashEqFun eq_fun, OAHashHashFun hash_fun,
                  OAHashFreeFun free_fun, void* user_data) {
  self->fill = 0;
  self->used = 0;
  self->mask = OAHASH_MINSIZE - 1;
  self->table = self->small_table;
  zero_slots(self->small_table, OAHASH_MINSIZE);
  self->key_user_data = user_data;
  self->free_user_data = user_data;
  self->eq_fun = eq_fun;
  self->hash_fun = hash_fun;
  self->free_fun = free_fun;
}

void oa_hash_deinit(OAHash_ptr self) {
  dispose_all(self);
  free_slots(self);
}

void OAHash_destroy(OAHash_ptr self) {
  oa_hash_deinit(self);
  FREE(self);
}

bool OAHash_insert(OAHash_ptr self, const void* key, void* value) {
  if (key == OAHASH_DELETED_KEY) {
    std::printf("Inserting key that conflicts with dummy value");
    error_unreachable_code();
  }
  const std::uint64_t h = self->hash_fun(key, self->key_user_data);
  OAHashEntry* s = find_slot(self, key, h);
  if (is_live(s->key)) {
    // The old pair is saved and the slot rewritten before free_fun runs, so the callback meets a
    // table that already holds the new entry.
    void* old_key = s->key;
    void* old_value = s->value;
    s->key = const_cast<void*>(key);
    s->value = value;
    s->hash = h;
    if (self->free_fun != nullptr) self->free_fun(old_key, old_value, self->free_user_data);
    return true;
  }
  // A reused deleted slot is already counted in fill, so only taking an empty slot raises it.
  if (s->key == nullptr) ++self->fill;
  s->key = const_cast<void*>(key);
  s->value = value;
  s->hash = h;
  ++self->used;
  // With 8 slots the sixth taken slot triggers this (18 >= 16), while five do not (15 < 16).
  // Deleted slots count too, as they lengthen probes just like live ones. Above 50000 entries the
  // factor drops to 2, which saves memory and still leaves the new table less than half full.
  if (3 * self->fill >= 2 * (self->mask + 1)) {
    resize(self, (self->used > 50000 ? 2 : 4) * self->used);
  }
  return false;
}

void* OAHash_lookup(OAHash_ptr self, const void* key) {
  // A stored null value looks the same as an absent key here; OAHash_has_key tells them apart.
  OAHashEntry* s = find_slot(self, key, self->hash_fun(key, self->key_user_data));
  return is_live(s->key) ? s->value : nullptr;
}

bool OAHash_has_key(OAHash_ptr self, const void* key) {
  return is_live(find_slot(self, key, self->hash_fun(key, self->key_user_data))->key);
}

bool OAHash_remove(OAHash_ptr self, const void* key) {
  OAHashEntry* s = find_slot(self, key, self->hash_fun(key, self->key_user_data));
  if (!is_live(s->key)) return false;
  void* old_key = s->key;
  void* old_value = s->value;
  // The slot is marked deleted rather than emptied, because an empty slot would end the probe
  // sequences of other keys that pass through it. For the same reason fill stays as it is, and
  // only a rebuild or OAHash_clear lowers it.
  s->key = OAHASH_DELETED_KEY;
  s->value = nullptr;
  s->hash = 0;
  --self->used;
  if (self->free_fun != nullptr) self->free_fun(old_key, old_value, self->free_user_data);
  return true;
}

std::uint64_t OAHash_get_size(OAHash_ptr self) {
  return self->used;
}

void OAHash_clear(OAHash_ptr self) {
  dispose_all(self);
  // This has to come after dispose_all, which still reads the slots, and before table is reset,
  // since free_slots compares table with small_table to decide whether to free.
  free_slots(self);
  self->table = self->small_table;
  zero_slots(self->small_table, OAHASH_MINSIZE);
  self->fill = 0;
  self->used = 0;
  self->mask = OAHASH_MINSIZE - 1;
}

OAHash_ptr OAHash_copy(OAHash_ptr self) {
  OAHash_ptr copy = ALLOC(OAHash, 1);
  copy->fill = self->fill;
  copy->used = self->used;
  copy->mask = self->mask;
  copy->key_user_data = self->key_user_data;
  copy->free_user_data = self->free_user_data;
  copy->eq_fun = self->eq_fun;
  copy->hash_fun = self->hash_fun;
  copy->free_fun = self->free_fun;
  zero_slots(copy->small_table, OAHASH_MINSIZE);
  // The table pointer cannot simply be copied: it would point into the record of self, or make
  // both tables share one heap block.
  if (self->table == self->small_table) {
    copy->table = copy->small_table;
  } else {
    copy->table = ALLOC(OAHashEntry, self->mask + 1);
  }
  // Deleted marks are copied along with live slots, which keeps the copied fill correct and every
  // probe sequence intact without rehashing.
  std::memcpy(static_cast<void*>(copy->table), self->table, sizeof(OAHashEntry) * (self->mask + 1));
  return copy;
}

OAHashIter OAHash_get_first_iter(OAHash_ptr self) {
  for (OAHashIter i = 0; i <= self->mask; ++i) {
    if (is_live(self->table[i].key)) return i;
  }
  return self->mask + 1;
}

// An index is all the state there is, so a rebuild, which moves entries to other slots, makes an
// iterator meaningless.
OAHashIter OAHash_iter_next(OAHash_ptr self, OAHashIter iter) {
  for (OAHashIter i = iter + 1; i <= self->mask; ++i) {
    if (is_live(self->table[i].key)) return i;
  }
  return self->mask + 1;
}

bool OAHash_iter_is_end(OAHash_ptr self, OAHashIter iter) {
  return iter > self->mask;
}

// The index is not checked: an end iterator would read beyond the last slot.
void OAHash_iter_values(OAHash_ptr self, OAHashIter iter, const void** key, void** value) {
  if (key != nullptr) *key = self->table[iter].key;
  if (value != nullptr) *value = self->table[iter].value;
}

bool OAHash_pointer_eq_fun(const void* k1, const void* k2, void*) {
  return k1 == k2;
}

// Aligned pointers share their low bits, so 16-byte aligned keys all start at slot 0 of an 8-slot
// table; the perturbation in find_slot is what spreads them.
std::uint64_t OAHash_pointer_hash_fun(const void* key, void*) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
}

bool OAHash_string_eq_fun(const void* k1, const void* k2, void*) {
  return k1 == k2 || std::strcmp(static_cast<const char*>(k1), static_cast<const char*>(k2)) == 0;
}

std::uint64_t OAHash_string_hash_fun(const void* key, void*) {
  std::uint64_t h = 0;
  for (const char* s = static_cast<const char*>(key); *s != '\0'; ++s) {
    // Going through signed char makes the hash independent of whether plain char is signed. A byte
    // of 0xFF is widened to all ones, so adding it subtracts 1 modulo 2^64.
    h += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(*s)));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}
