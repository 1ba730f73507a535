// A sorted set: an ordered map from 64-bit keys to elements, with
// nearest-key search and in-order iteration in both directions.
//
//   Sset_ptr s = Sset_create();                 // keys by their low 32 bits, signed
//   Sset_insert(s, 10, elem);                   // false when 10 is already there
//   Ssiter it = Sset_find_le(s, 25);            // the greatest key <= 25
//   for (it = Sset_first(s); Ssiter_is_valid(it); it = Ssiter_next(it))
//     use(Ssiter_key(it), Ssiter_element(it));
//   Sset_destroy(s);                            // the elements are not freed
//
// Keys are unique under the set's order. The default order compares the
// keys' low 32 bits as signed integers, so keys that differ only above them
// are the same key; a comparison function, when given, receives the key
// searched for first and the stored key second. Insertion, deletion and the
// searches take logarithmic time. An iterator stays valid while its entry
// exists; the invalid iterator (Ssiter_is_valid false) comes past either end
// and from a failed search.
#pragma once

#include <cstdint>
#include <map>

typedef int (*Sset_compare_fun)(std::uint64_t key_searched, std::uint64_t key_stored);

struct SsetOrder {
  Sset_compare_fun compare; // null for the default order
  bool operator()(std::uint64_t a, std::uint64_t b) const;
};

struct Sset {
  std::map<std::uint64_t, void*, SsetOrder> entries; // key -> element
};
typedef Sset* Sset_ptr;

// A position in a sorted set; the invalid one has a null set.
struct Ssiter {
  Sset_ptr set;
  std::map<std::uint64_t, void*, SsetOrder>::iterator at;
};

Sset_ptr Sset_create();
Sset_ptr Sset_create_with_param(Sset_compare_fun compare);
// Frees the set, not its elements.
void Sset_destroy(Sset_ptr self);
// A copy with the same keys and elements (and order).
Sset_ptr Sset_copy(Sset_ptr self);
// The same, each element replaced by func(element, arg).
Sset_ptr Sset_copy_func(Sset_ptr self, void* (*func)(void*, void*), void* arg);

// Adds the entry when the key is absent and returns true; when present,
// changes nothing and returns false.
bool Sset_insert(Sset_ptr self, std::uint64_t key, void* element);
// The entry of the key, added with a null element when absent; is_found (may
// be null) tells whether it was already there.
Ssiter Sset_find_insert(Sset_ptr self, std::uint64_t key, bool* is_found);
// The entry of the key, or the invalid iterator.
Ssiter Sset_find(Sset_ptr self, std::uint64_t key);
// The entry of the greatest key <= key, or of the smallest key >= key; the
// invalid iterator when there is none.
Ssiter Sset_find_le(Sset_ptr self, std::uint64_t key);
Ssiter Sset_find_ge(Sset_ptr self, std::uint64_t key);
// Removes the entry of the key and returns its element; null, and is_found
// (may be null) false, when absent.
void* Sset_delete(Sset_ptr self, std::uint64_t key, bool* is_found);
// Removes the entry at a valid iterator, which becomes invalid.
void Sset_delete_iter(Sset_ptr self, Ssiter iter);

std::uint64_t Sset_get_size(Sset_ptr self);
bool Sset_is_empty(Sset_ptr self);
// The entries of the smallest and of the largest key; invalid when empty.
Ssiter Sset_first(Sset_ptr self);
Ssiter Sset_last(Sset_ptr self);

// The in-order successor and predecessor; invalid past either end.
Ssiter Ssiter_next(Ssiter iter);
Ssiter Ssiter_prev(Ssiter iter);
bool Ssiter_is_valid(Ssiter iter);
std::uint64_t Ssiter_key(Ssiter iter);
void* Ssiter_element(Ssiter iter);
void Ssiter_set_element(Ssiter iter, void* element);
