// array_t: a growable array of elements of one fixed byte size, with a
// guarded insertion protocol that stops the program on misuse.
//
//   array_t* a = array_alloc(int, 0);      // capacity 3, zero-filled
//   array_insert_last(int, a, 7);          // a = [7]
//   array_insert(int, a, 4, 9);            // a = [7, 0, 0, 0, 9]
//   int x = array_fetch(int, a, 4);        // 9; out of [0, n) stops the program
//   array_fetch(int, a, 0) = 1;            // a fetch is an lvalue
//   for (int i = 0; i < array_n(a); ++i) ...
//   array_free(a);
//
// Slots beyond the number in use are always zero-filled, so inserting past
// the end leaves the skipped slots zero. Storage comes from the util
// allocator (ALLOC/REALLOC/FREE). The element type of an insertion or fetch
// must be trivially copyable and of the array's element size.
//
// Misuse (a negative insertion position, a fetch out of range, element sizes
// that do not match, nested operations) prints "array_t: ..." on the standard
// output and ends the program through the unreachable-code stop (status 4).
#pragma once

#include <cstring>
#include <type_traits>

// The result of a growth that could not get memory.
#define ARRAY_OUT_OF_MEM (-10000)

struct array_t {
  char* space;  // element storage, n_size * obj_size bytes
  int num;      // elements in use
  int n_size;   // element slots allocated
  int obj_size; // bytes per element
  int index;    // position of the running insertion; -obj_size when none runs
  int e_index;  // index of the last bounds-checked fetch (for the message)
  int e_insert; // result of the last growth done by an insertion
};

// A new empty array of elements of the given size with room for
// max(number, 3) elements, zero-filled; null when memory cannot be had.
array_t* array_do_alloc(int size, int number);

// Releases the array and its storage; null is ignored. Freeing during an
// insertion stops the program (code 4).
void array_free(array_t* array);

// A copy holding the same elements, with capacity equal to their number;
// null when memory cannot be had.
array_t* array_dup(array_t* array);

// Appends the elements of other (which may be the array itself). Stops the
// program during an insertion (code 4) or when the element sizes differ
// (code 2). Returns 1, or ARRAY_OUT_OF_MEM with the array unchanged.
int array_append(array_t* array, array_t* other);

// Grows the capacity to max(2 * capacity, size), zero-filling the new slots.
// Returns 1, or ARRAY_OUT_OF_MEM with the capacity unchanged.
int array_resize(array_t* array, int size);

// A new array with the elements of array followed by those of other; stops
// the program when the element sizes differ (code 3); null when memory
// cannot be had.
array_t* array_join(array_t* array, array_t* other);

// A newly allocated (util allocator) copy of the elements in use.
void* array_do_data(array_t* array);

// Sorts the elements with qsort; the comparison receives element addresses.
void array_sort(array_t* array, int (*compare)(const void*, const void*));

// Drops, in place, every element that compares equal to the element after
// it, so that of each run of equal neighbours the last one stays. Each
// dropped element's address is given to free_func when it is not null.
void array_uniq(array_t* array, int (*compare)(const void*, const void*), void (*free_func)(void*));

// Prints the message of the error code and ends the program (status 4).
[[noreturn]] void array_abort(const array_t* array, int code);

// The number of elements in use.
inline int array_n(const array_t* array) {
  return array->num;
}

namespace array_detail {

// Grows as array_resize does, for sizes that may exceed the int range.
int grow(array_t* array, long long size);

template <class T> inline int insert(array_t* a, int i, const T& datum) {
  static_assert(std::is_trivially_copyable_v<T>, "array_t holds trivially copyable elements");
  if (a->index != -static_cast<int>(sizeof(T))) array_abort(a, 4);
  a->index = i;
  if (i < 0) array_abort(a, 0);
  int status = 1;
  if (i >= a->n_size) {
    status = grow(a, static_cast<long long>(i) + 1);
    a->e_insert = status;
  }
  if (status != ARRAY_OUT_OF_MEM) {
    std::memcpy(a->space + static_cast<long long>(i) * a->obj_size, &datum, sizeof(T));
    if (i >= a->num) a->num = i + 1;
  }
  a->index = -a->obj_size;
  return status;
}

template <class T> inline T& fetch(array_t* a, int i) {
  a->e_index = i;
  if (i < 0 || i >= a->num) array_abort(a, 1);
  return *reinterpret_cast<T*>(a->space + static_cast<long long>(i) * a->obj_size);
}

template <class T> inline int insert_last(array_t* a, const T& datum) {
  return insert<T>(a, a->num, datum);
}

template <class T> inline T& fetch_last(array_t* a) {
  return fetch<T>(a, a->num - 1);
}

} // namespace array_detail

// A new array of elements of the given type (see array_do_alloc).
#define array_alloc(type, number) array_do_alloc(static_cast<int>(sizeof(type)), (number))

// Writes datum at position i, growing and zero-filling as needed; the number
// in use becomes i + 1 when i is at or past it. Returns 1, or
// ARRAY_OUT_OF_MEM (nothing written) when the storage could not grow.
#define array_insert(type, a, i, datum) (array_detail::insert<type>((a), (i), (datum)))

// Writes datum at position array_n(a).
#define array_insert_last(type, a, datum) (array_detail::insert_last<type>((a), (datum)))

// The element at index i (an lvalue), after checking 0 <= i < array_n(a).
#define array_fetch(type, a, i) (array_detail::fetch<type>((a), (i)))

// The address of the element at index i, after the same check.
#define array_fetch_p(type, a, i) (&array_detail::fetch<type>((a), (i)))

// The last element, after the same check (an empty array stops the program).
#define array_fetch_last(type, a) (array_detail::fetch_last<type>((a)))
