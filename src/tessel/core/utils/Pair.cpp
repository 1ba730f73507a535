// Pair, Triple and Tuple5: records with free functions, member-wise
// comparison, and hashes that add the members with weights 1, 2, 4, 8, 16
// plus 31 in unsigned 64-bit arithmetic, modulo the bucket count. The three
// share one implementation over the list of their members.
#include "tessel/core/utils/Pair.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// Going through uintptr_t makes the member an unsigned number, so that the shifts and additions in
// hash wrap around on overflow instead of being undefined.
inline std::uint64_t word(void* p) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The members of each tuple, in order.
template <class T> struct Members;
// The order of a list ties everything together: the position of an entry decides which argument
// set_values stores in it and which weight hash gives it. The frozen flag is left out, so freezing
// a tuple changes neither its hash nor its equality with others.
template <> struct Members<Pair> {
  static constexpr void* Pair::*list[] = {&Pair::first, &Pair::second};
};
template <> struct Members<Triple> {
  static constexpr void* Triple::*list[] = {&Triple::first, &Triple::second, &Triple::third};
};
template <> struct Members<Tuple5> {
  static constexpr void* Tuple5::*list[] = {&Tuple5::first, &Tuple5::second, &Tuple5::third,
                                            &Tuple5::forth, &Tuple5::fifth};
};

template <class T, class... V> void set_values(T* self, V... values) {
  // A call with too few or too many values fails to compile, rather than leaving a member unset or
  // indexing past the list.
  static_assert(sizeof...(V) == std::size(Members<T>::list));
  void* const v[] = {values...};
  for (std::size_t i = 0; i < sizeof...(V); ++i)
    self->*Members<T>::list[i] = v[i];
}

// Writes every field without reading one first, so the storage may be uninitialised.
template <class T, class... V> void init(T* self, V... values) {
  set_values(self, values...);
  self->frozen = false;
}

template <class T, class... V> T* create(V... values) {
  // The fields are indeterminate after this new until init fills them. The tuple must be released
  // by its destroy function, which uses delete, not by free.
  T* self = new T;
  init(self, values...);
  return self;
}

// Tells equal from different only: any difference gives 1 whichever way round the arguments are,
// so it cannot serve as a sort order. Members are compared as addresses; what they point to is not
// looked at.
template <class T> int compare(const void* a, const void* b) {
  const T* x = static_cast<const T*>(a);
  const T* y = static_cast<const T*>(b);
  if (x == y) return 0;
  for (void* T::*m : Members<T>::list)
    if (x->*m != y->*m) return 1;
  return 0;
}

// The count n must be positive: zero would divide by zero, and a negative one would convert to a
// huge unsigned divisor. For a Pair holding 16 and 32 with n = 11 the sum is 31 + 16 + 64 = 111,
// giving bucket 1; with the members swapped it is 31 + 32 + 32 = 95, giving bucket 7.
template <class T> int hash(const void* tuple, int n) {
  const T* t = static_cast<const T*>(tuple);
  std::uint64_t sum = 31;
  unsigned shift = 0;
  // The shift grows by one per member after its use, which yields the doubling weights; bits
  // pushed past the 64th are dropped. Tuples that compare equal add the same terms and so share a
  // bucket.
  for (void* T::*m : Members<T>::list)
    sum += word(t->*m) << shift++;
  return static_cast<int>(sum % static_cast<std::uint64_t>(n));
}

} // namespace

// The functions every tuple has, and the getter and setter of one member.
#define TUPLE_COMMON(T)                                                                            \
  void T##_destroy(T##_ptr self) {                                                                 \
    delete self;                                                                                   \
  }                                                                                                \
  void T##_freeze(T##_ptr self) {                                                                  \
    self->frozen = true;                                                                           \
  }                                                                                                \
  bool T##_is_freezed(T##_ptr self) {                                                              \
    return self->frozen;                                                                           \
  }                                                                                                \
  int T##_compare(const void* a, const void* b) {                                                  \
    return compare<T>(a, b);                                                                       \
  }                                                                                                \
  int T##_hash(const void* tuple, int n) {                                                         \
    return hash<T>(tuple, n);                                                                      \
  }
// Here m names both the member and the setter's parameter, so self-> is what tells them apart.
// Setting a member of a tuple in use as a key changes its hash, and a lookup may then search
// another bucket.
#define TUPLE_MEMBER(T, m)                                                                         \
  void* T##_get_##m(T##_ptr self) {                                                                \
    return self->m;                                                                                \
  }                                                                                                \
  void T##_set_##m(T##_ptr self, void* m) {                                                        \
    self->m = m;                                                                                   \
  }

// The expansions are ordinary functions rather than templates, so their addresses can be handed to
// a hash table.
TUPLE_COMMON(Pair)
TUPLE_MEMBER(Pair, first)
TUPLE_MEMBER(Pair, second)

Pair_ptr Pair_create(void* first, void* second) {
  // The type is spelled out because create mentions it only in its result, where it cannot be
  // deduced; init and set_values deduce it from self.
  return create<Pair>(first, second);
}

void Pair_init(Pair_ptr self, void* first, void* second) {
  init(self, first, second);
}

void Pair_set_values(Pair_ptr self, void* first, void* second) {
  set_values(self, first, second);
}

TUPLE_COMMON(Triple)
TUPLE_MEMBER(Triple, first)
TUPLE_MEMBER(Triple, second)
TUPLE_MEMBER(Triple, third)

Triple_ptr Triple_create(void* first, void* second, void* third) {
  return create<Triple>(first, second, third);
}

void Triple_init(Triple_ptr self, void* first, void* second, void* third) {
  init(self, first, second, third);
}

void Triple_set_values(Triple_ptr self, void* first, void* second, void* third) {
  set_values(self, first, second, third);
}

// Another member would need an entry in the Members list, a line here and an argument in the three
// functions below; hash and compare follow the list by themselves.
TUPLE_COMMON(Tuple5)
TUPLE_MEMBER(Tuple5, first)
TUPLE_MEMBER(Tuple5, second)
TUPLE_MEMBER(Tuple5, third)
TUPLE_MEMBER(Tuple5, forth)
TUPLE_MEMBER(Tuple5, fifth)

Tuple5_ptr Tuple5_create(void* first, void* second, void* third, void* forth, void* fifth) {
  return create<Tuple5>(first, second, third, forth, fifth);
}

void Tuple5_init(Tuple5_ptr self, void* first, void* second, void* third, void* forth,
                 void* fifth) {
  init(self, first, second, third, forth, fifth);
}

// Unlike Tuple5_init this leaves the frozen flag alone, so the tuple must have been initialised
// before.
void Tuple5_set_values(Tuple5_ptr self, void* first, void* second, void* third, void* forth,
                       void* fifth) {
  set_values(self, first, second, third, forth, fifth);
}

#undef TUPLE_MEMBER
#undef TUPLE_COMMON
