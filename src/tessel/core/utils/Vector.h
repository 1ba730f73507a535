// Growable arrays of pointers (`Vector`), ints (`IntVector`), doubles
// (`DoubleVector`) and 64-bit integers (`LLVector`): one record layout and
// one implementation, four C-style interfaces.
//
//   Vector_ptr v = Vector_create();        // no storage yet
//   Vector_push(v, p);                     // capacity 2, 4, 8, ... as needed
//   for (std::uint64_t i = 0; i < v->count; ++i) use(v->data[i]);
//   Vector_destroy(v);                     // the elements are not freed
//
// Pushes double the capacity; reserve, append, resize and copy grow it to
// exactly the size needed. The array comes from the util allocator: an
// array handed over by `_release` is the caller's (free it with free or
// FREE), and `_acquire` takes over such an array. Popping an empty vector
// is a caller error.
#pragma once

#include <cstdint>

template <typename T> struct VectorOf {
  T* data;                // the elements; null while no storage exists
  std::uint64_t count;    // number of elements
  std::uint64_t capacity; // number of elements the array can hold
};

typedef VectorOf<void*> Vector;
typedef VectorOf<int> IntVector;
typedef VectorOf<double> DoubleVector;
typedef VectorOf<std::int64_t> LLVector;
typedef Vector* Vector_ptr;
typedef IntVector* IntVector_ptr;
typedef DoubleVector* DoubleVector_ptr;
typedef LLVector* LLVector_ptr;

// Comparisons for sorting: negative, zero or positive; user data last.
typedef int (*VectorCompare)(void* a, void* b, void* user_data);
typedef int (*IntVectorCompare)(int a, int b, void* user_data);
typedef int (*DoubleVectorCompare)(double a, double b, void* user_data);
typedef int (*LLVectorCompare)(std::int64_t a, std::int64_t b, void* user_data);

// Vector
// An empty vector with no storage (capacity 0).
Vector_ptr Vector_create();
void Vector_destroy(Vector_ptr self);
// Appends; while count >= capacity the capacity doubles (0 becomes 2).
void Vector_push(Vector_ptr self, void* element);
// Drops the last element (not freed); the vector must not be empty.
void Vector_pop(Vector_ptr self);
// When n > 0 and the capacity is below n, the capacity becomes n.
void Vector_reserve(Vector_ptr self, std::uint64_t n);
// Appends w's elements to v, growing v to exactly the sum when needed.
void Vector_append(Vector_ptr v, const Vector* w);
// Count becomes n; new elements get `fill` (capacity exactly n if grown).
void Vector_resize(Vector_ptr self, std::uint64_t n, void* fill);
// n = 0 frees the storage; 0 < n < count reallocates to exactly n.
void Vector_shrink(Vector_ptr self, std::uint64_t n);
// Frees the storage; count and capacity 0.
void Vector_clear(Vector_ptr self);
// Makes dst a copy of src (capacity grown to exactly src's count).
void Vector_copy(const Vector* src, Vector_ptr dst);
// Exchanges array, count and capacity.
void Vector_swap(Vector_ptr a, Vector_ptr b);
// Sorts ascending by the comparison (not stable).
void Vector_sort(Vector_ptr self, VectorCompare compare, void* user_data);
// Frees the storage and takes over `array` as n elements.
void Vector_acquire(Vector_ptr self, void** array, std::uint64_t n);
// Hands the array to the caller; the vector is left with no storage.
void** Vector_release(Vector_ptr self);

// IntVector
IntVector_ptr IntVector_create();
void IntVector_destroy(IntVector_ptr self);
void IntVector_push(IntVector_ptr self, int element);
void IntVector_pop(IntVector_ptr self);
void IntVector_reserve(IntVector_ptr self, std::uint64_t n);
void IntVector_append(IntVector_ptr v, const IntVector* w);
void IntVector_resize(IntVector_ptr self, std::uint64_t n, int fill);
void IntVector_shrink(IntVector_ptr self, std::uint64_t n);
void IntVector_clear(IntVector_ptr self);
void IntVector_copy(const IntVector* src, IntVector_ptr dst);
void IntVector_swap(IntVector_ptr a, IntVector_ptr b);
void IntVector_sort(IntVector_ptr self, IntVectorCompare compare, void* user_data);
void IntVector_acquire(IntVector_ptr self, int* array, std::uint64_t n);
int* IntVector_release(IntVector_ptr self);

// DoubleVector
DoubleVector_ptr DoubleVector_create();
void DoubleVector_destroy(DoubleVector_ptr self);
void DoubleVector_push(DoubleVector_ptr self, double element);
void DoubleVector_pop(DoubleVector_ptr self);
void DoubleVector_reserve(DoubleVector_ptr self, std::uint64_t n);
void DoubleVector_append(DoubleVector_ptr v, const DoubleVector* w);
void DoubleVector_resize(DoubleVector_ptr self, std::uint64_t n, double fill);
void DoubleVector_shrink(DoubleVector_ptr self, std::uint64_t n);
void DoubleVector_clear(DoubleVector_ptr self);
void DoubleVector_copy(const DoubleVector* src, DoubleVector_ptr dst);
void DoubleVector_swap(DoubleVector_ptr a, DoubleVector_ptr b);
void DoubleVector_sort(DoubleVector_ptr self, DoubleVectorCompare compare, void* user_data);
void DoubleVector_acquire(DoubleVector_ptr self, double* array, std::uint64_t n);
double* DoubleVector_release(DoubleVector_ptr self);

// LLVector
LLVector_ptr LLVector_create();
void LLVector_destroy(LLVector_ptr self);
void LLVector_push(LLVector_ptr self, std::int64_t element);
void LLVector_pop(LLVector_ptr self);
void LLVector_reserve(LLVector_ptr self, std::uint64_t n);
void LLVector_append(LLVector_ptr v, const LLVector* w);
void LLVector_resize(LLVector_ptr self, std::uint64_t n, std::int64_t fill);
void LLVector_shrink(LLVector_ptr self, std::uint64_t n);
void LLVector_clear(LLVector_ptr self);
void LLVector_copy(const LLVector* src, LLVector_ptr dst);
void LLVector_swap(LLVector_ptr a, LLVector_ptr b);
void LLVector_sort(LLVector_ptr self, LLVectorCompare compare, void* user_data);
void LLVector_acquire(LLVector_ptr self, std::int64_t* array, std::uint64_t n);
std::int64_t* LLVector_release(LLVector_ptr self);
