// A sorted set: an ordered map from integer keys to elements, kept as an AVL
// tree so that insertion, deletion and nearest-key search stay logarithmic.
// Each node packs its balance into the two low bits of its parent link.
//
//   Sset_ptr s = Sset_create();               // keys ordered by their low 32 bits
//   Sset_insert(s, 10, elem);                 // false when the key was present
//   Ssiter i = Sset_find_le(s, 25);           // greatest key <= 25, or null
//   for (Ssiter j = Sset_first(s); Ssiter_is_valid(j); j = Ssiter_next(j))
//     use(Ssiter_key(j), Ssiter_element(j));
//   Sset_destroy(s);                          // the elements are not freed
//
// An iterator is a node pointer (null is the invalid iterator); it stays valid
// while its entry exists. Keys are unique.
#pragma once

#include <cstdint>

typedef std::int64_t Sset_key;
// Compares the key searched for (first) with a node's key (second): negative,
// zero or positive.
typedef int (*Sset_cmp_fun)(Sset_key key_searched, Sset_key key_in_node);

struct SsetNode {
  Sset_key key;
  SsetNode* left;
  SsetNode* right;
  std::uintptr_t parent_balance; // parent address | balance (0, 1 right higher, 3 left higher)
  void* element;
};

struct Sset {
  SsetNode* root;
  std::uint64_t size;   // number of entries
  Sset_cmp_fun compare; // null: the keys' low 32 bits as signed integers
};

typedef Sset* Sset_ptr;
typedef SsetNode* Ssiter;

Sset_ptr Sset_create();
Sset_ptr Sset_create_with_param(Sset_cmp_fun compare);
// Frees every node and the set, not the elements.
void Sset_destroy(Sset_ptr self);
// A copy with the same shape, keys, balances and elements.
Sset_ptr Sset_copy(const Sset* self);
// The same, each element replaced by func(element, arg).
Sset_ptr Sset_copy_func(const Sset* self, void* (*func)(void*, void*), void* arg);

// Adds (key, element) and returns true when the key is absent; otherwise
// changes nothing and returns false.
bool Sset_insert(Sset_ptr self, Sset_key key, void* element);
// The entry with the key, added with a null element when absent; *is_found
// (when given) tells whether the key was present.
Ssiter Sset_find_insert(Sset_ptr self, Sset_key key, bool* is_found);
// The entry with the key, or null.
Ssiter Sset_find(Sset_ptr self, Sset_key key);
// The entry with the greatest key <= key (the smallest key >= key), or null.
Ssiter Sset_find_le(Sset_ptr self, Sset_key key);
Ssiter Sset_find_ge(Sset_ptr self, Sset_key key);
// Removes the entry with the key and returns its element; null and
// *is_found false (when given) when absent.
void* Sset_delete(Sset_ptr self, Sset_key key, bool* is_found);
// Removes the entry at the iterator (which must be valid).
void Sset_delete_iter(Sset_ptr self, Ssiter iter);

std::uint64_t Sset_get_size(const Sset* self);
bool Sset_is_empty(const Sset* self);
// The smallest and the largest key's entries (null when empty).
Ssiter Sset_first(const Sset* self);
Ssiter Sset_last(const Sset* self);

// In-order successor and predecessor; null past either end.
Ssiter Ssiter_next(Ssiter iter);
Ssiter Ssiter_prev(Ssiter iter);
bool Ssiter_is_valid(Ssiter iter);
Sset_key Ssiter_key(Ssiter iter);
void* Ssiter_element(Ssiter iter);
void Ssiter_set_element(Ssiter iter, void* element);
