// Fixed tuples of two, three and five pointer-sized members, usable as keys
// of st-based hash tables (`Pair_compare` and `Pair_hash` have the st
// comparison and hash shapes).
//
//   Pair_ptr p = Pair_create(a, b);
//   Pair_freeze(p);                    // must not change while it is a key
//   st_table* t = st_init_table(Pair_compare, Pair_hash);
//   Pair_destroy(p);                   // the members are not freed
//
// The frozen flag is only a mark for the users: the setters do not check it.
#pragma once

struct Pair {
  void* first;
  void* second;
  bool frozen;
};
typedef Pair* Pair_ptr;

// A new tuple holding the members, not frozen.
Pair_ptr Pair_create(void* first, void* second);
// Fills the caller's storage, not frozen.
void Pair_init(Pair_ptr self, void* first, void* second);
// Sets every member; the frozen flag is unchanged.
void Pair_set_values(Pair_ptr self, void* first, void* second);
// Frees the tuple (null is ignored), not the members.
void Pair_destroy(Pair_ptr self);
void Pair_freeze(Pair_ptr self);
bool Pair_is_freezed(Pair_ptr self);
void* Pair_get_first(Pair_ptr self);
void Pair_set_first(Pair_ptr self, void* first);
void* Pair_get_second(Pair_ptr self);
void Pair_set_second(Pair_ptr self, void* second);
// 0 when the same tuple or all members are equal, non-zero otherwise.
int Pair_compare(const void* a, const void* b);
// (first + 2 * second + 31) mod n; Triple and Tuple5 add 4 * third,
// 8 * forth and 16 * fifth.
int Pair_hash(const void* tuple, int n);

struct Triple {
  void* first;
  void* second;
  void* third;
  bool frozen;
};
typedef Triple* Triple_ptr;

Triple_ptr Triple_create(void* first, void* second, void* third);
void Triple_init(Triple_ptr self, void* first, void* second, void* third);
void Triple_set_values(Triple_ptr self, void* first, void* second, void* third);
void Triple_destroy(Triple_ptr self);
void Triple_freeze(Triple_ptr self);
bool Triple_is_freezed(Triple_ptr self);
void* Triple_get_first(Triple_ptr self);
void Triple_set_first(Triple_ptr self, void* first);
void* Triple_get_second(Triple_ptr self);
void Triple_set_second(Triple_ptr self, void* second);
void* Triple_get_third(Triple_ptr self);
void Triple_set_third(Triple_ptr self, void* third);
int Triple_compare(const void* a, const void* b);
int Triple_hash(const void* tuple, int n);

struct Tuple5 {
  void* first;
  void* second;
  void* third;
  void* forth;
  void* fifth;
  bool frozen;
};
typedef Tuple5* Tuple5_ptr;

Tuple5_ptr Tuple5_create(void* first, void* second, void* third, void* forth, void* fifth);
void Tuple5_init(Tuple5_ptr self, void* first, void* second, void* third, void* forth, void* fifth);
void Tuple5_set_values(Tuple5_ptr self, void* first, void* second, void* third, void* forth,
                       void* fifth);
void Tuple5_destroy(Tuple5_ptr self);
void Tuple5_freeze(Tuple5_ptr self);
bool Tuple5_is_freezed(Tuple5_ptr self);
void* Tuple5_get_first(Tuple5_ptr self);
void Tuple5_set_first(Tuple5_ptr self, void* first);
void* Tuple5_get_second(Tuple5_ptr self);
void Tuple5_set_second(Tuple5_ptr self, void* second);
void* Tuple5_get_third(Tuple5_ptr self);
void Tuple5_set_third(Tuple5_ptr self, void* third);
void* Tuple5_get_forth(Tuple5_ptr self);
void Tuple5_set_forth(Tuple5_ptr self, void* forth);
void* Tuple5_get_fifth(Tuple5_ptr self);
void Tuple5_set_fifth(Tuple5_ptr self, void* fifth);
int Tuple5_compare(const void* a, const void* b);
int Tuple5_hash(const void* tuple, int n);
