// The four growable arrays over one template: growth by doubling on push
// and to exact sizes elsewhere, and the sort (quicksort with a middle pivot
// and Hoare partitioning, selection sort for ranges of 15 or fewer).
#include "tessel/core/utils/Vector.h"

#include "libs/dd/util/util.h"

#include <cstring>
#include <utility>

namespace {

// Leaves count alone, so a caller going below the present count must lower it too, as shrink does.
// The array may move, which makes any pointer into the old one stale. A new vector arrives here
// with null data on its first growth.
template <typename T> void set_capacity(VectorOf<T>* v, std::uint64_t capacity) {
  v->data = REALLOC(T, v->data, capacity);
  v->capacity = capacity;
}

// The record itself survives, and with capacity back at 0 the next push starts again from 2.
template <typename T> void release_storage(VectorOf<T>* v) {
  FREE(v->data);
  v->data = nullptr;
  v->count = 0;
  v->capacity = 0;
}

template <typename T> VectorOf<T>* create() {
  return new VectorOf<T>{nullptr, 0, 0};
}

template <typename T> void destroy(VectorOf<T>* v) {
  FREE(v->data);
  delete v;
}

// The element is taken by value, so pushing one of the vector's own elements still works when the
// array moves before the store.
template <typename T> void push(VectorOf<T>* v, T element) {
  if (v->count >= v->capacity) {
    std::uint64_t capacity = v->capacity;
    // Doubling starts from whatever capacity is there: 0 becomes 2, while a full vector reserved
    // at 5 goes to 10.
    while (v->count >= capacity)
      capacity = capacity == 0 ? 2 : 2 * capacity;
    set_capacity(v, capacity);
  }
  v->data[v->count++] = element;
}

// The count is unsigned, so taking one from 0 would wrap to the largest value; callers check for
// empty first. The storage is kept for later pushes.
template <typename T> void pop(VectorOf<T>* v) {
  --v->count;
}

template <typename T> void reserve(VectorOf<T>* v, std::uint64_t n) {
  if (n > 0 && v->capacity < n) set_capacity(v, n);
}

template <typename T> void append(VectorOf<T>* v, const VectorOf<T>* w) {
  const std::uint64_t added = w->count; // read first: w may be v
  // Also keeps the copy below away from the null array of a vector without storage.
  if (added == 0) return;
  const std::uint64_t total = v->count + added;
  if (total > v->capacity) set_capacity(v, total);
  // When w is v, w->data is read after the growth and so names the new array. With 3 elements,
  // slots 0 to 2 are copied to 3 to 5, and the ranges don't overlap.
  std::memcpy(static_cast<void*>(v->data + v->count), w->data, sizeof(T) * added);
  v->count = total;
}

// Lowering the count keeps the capacity, unlike shrink. In a pointer vector every new slot gets
// the same pointer.
template <typename T> void resize(VectorOf<T>* v, std::uint64_t n, T fill) {
  if (n > v->count) {
    if (n > v->capacity) set_capacity(v, n);
    for (std::uint64_t i = v->count; i < n; ++i)
      v->data[i] = fill;
  }
  v->count = n;
}

// With n at or above the count nothing happens, and spare capacity stays: count 3 and capacity 8
// are unchanged by n = 3, while n = 2 reallocates to 2.
template <typename T> void shrink(VectorOf<T>* v, std::uint64_t n) {
  if (n == 0) {
    release_storage(v);
  } else if (n < v->count) {
    set_capacity(v, n);
    v->count = n;
  }
}

// A larger dst keeps its capacity. Elements are copied bytewise, so two pointer vectors then share
// the objects pointed to.
template <typename T> void copy(const VectorOf<T>* src, VectorOf<T>* dst) {
  if (src == dst) return;
  if (dst->capacity < src->count) set_capacity(dst, src->count);
  if (src->count > 0) std::memcpy(static_cast<void*>(dst->data), src->data, sizeof(T) * src->count);
  dst->count = src->count;
}

template <typename T> void swap(VectorOf<T>* a, VectorOf<T>* b) {
  std::swap(a->data, b->data);
  std::swap(a->count, b->count);
  std::swap(a->capacity, b->capacity);
}

// The old array is freed first, so the one passed in must not be the vector's own. Capacity equals
// n, so the next push reallocates.
template <typename T> void acquire(VectorOf<T>* v, T* array, std::uint64_t n) {
  FREE(v->data);
  v->data = array;
  v->count = n;
  v->capacity = n;
}

// Clearing the fields keeps a later destroy from freeing the caller's array. The count is lost
// here, so read it beforehand; the result is null if there was no storage.
template <typename T> T* release(VectorOf<T>* v) {
  T* array = v->data;
  v->data = nullptr;
  v->count = 0;
  v->capacity = 0;
  return array;
}

template <typename T, typename Cmp>
void selection_sort(T* a, std::uint64_t n, Cmp cmp, void* user_data) {
  // Written as i + 1 < n because n - 1 would wrap for n = 0.
  for (std::uint64_t i = 0; i + 1 < n; ++i) {
    std::uint64_t best = i;
    for (std::uint64_t j = i + 1; j < n; ++j) {
      if (cmp(a[j], a[best], user_data) < 0) best = j;
    }
    std::swap(a[i], a[best]);
  }
}

// Partitions around the middle element until the ranges are small. The
// smaller side is sorted by recursion and the larger by the loop, so the
// recursion depth stays logarithmic; the result does not depend on the
// order in which the two sides are sorted.
template <typename T, typename Cmp> void sort(T* a, std::uint64_t n, Cmp cmp, void* user_data) {
  while (n > 15) {
    // A copy, since the swaps below may move the pivot element to another slot.
    const T pivot = a[n / 2];
    std::uint64_t i = 0;
    std::uint64_t j = n - 1;
    while (true) {
      // Neither scan checks bounds. The pivot stops both on the first round, and swapped elements
      // stop them later, which holds only if cmp is a consistent ordering.
      while (cmp(a[i], pivot, user_data) < 0)
        ++i;
      while (cmp(pivot, a[j], user_data) < 0)
        --j;
      // Here everything before i is not above the pivot and everything from i on is not below it.
      // Both sides are non-empty, so n shrinks each round. With 16 equal elements, eight swaps
      // leave i = 8 and j = 7, an even split.
      if (i >= j) break;
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
    // For n = 40 and i = 10, the first 10 are sorted by the call and the loop goes on with the
    // other 30.
    if (i < n - i) {
      sort(a, i, cmp, user_data);
      a += i;
      n -= i;
    } else {
      sort(a + i, n - i, cmp, user_data);
      n = i;
    }
  }
  selection_sort(a, n, cmp, user_data);
}

} // namespace

// The element type is spelled out because there is no argument to deduce it from; the other
// wrappers get it from self.
Vector_ptr Vector_create() {
  return create<void*>();
}
void Vector_destroy(Vector_ptr self) {
  destroy(self);
}
void Vector_push(Vector_ptr self, void* element) {
  push(self, element);
}
void Vector_pop(Vector_ptr self) {
  pop(self);
}
void Vector_reserve(Vector_ptr self, std::uint64_t n) {
  reserve(self, n);
}
void Vector_append(Vector_ptr v, const Vector* w) {
  append(v, w);
}
void Vector_resize(Vector_ptr self, std::uint64_t n, void* fill) {
  resize(self, n, fill);
}
void Vector_shrink(Vector_ptr self, std::uint64_t n) {
  shrink(self, n);
}
void Vector_clear(Vector_ptr self) {
  release_storage(self);
}
void Vector_copy(const Vector* src, Vector_ptr dst) {
  copy(src, dst);
}
void Vector_swap(Vector_ptr a, Vector_ptr b) {
  swap(a, b);
}
// The comparison receives the stored pointers themselves, not addresses of slots as with qsort.
void Vector_sort(Vector_ptr self, VectorCompare compare, void* user_data) {
  if (self->count > 1) sort(self->data, self->count, compare, user_data);
}
void Vector_acquire(Vector_ptr self, void** array, std::uint64_t n) {
  acquire(self, array, n);
}
void** Vector_release(Vector_ptr self) {
  return release(self);
}

IntVector_ptr IntVector_create() {
  return create<int>();
}
void IntVector_destroy(IntVector_ptr self) {
  destroy(self);
}
void IntVector_push(IntVector_ptr self, int element) {
  push(self, element);
}
void IntVector_pop(IntVector_ptr self) {
  pop(self);
}
void IntVector_reserve(IntVector_ptr self, std::uint64_t n) {
  reserve(self, n);
}
void IntVector_append(IntVector_ptr v, const IntVector* w) {
  append(v, w);
}
void IntVector_resize(IntVector_ptr self, std::uint64_t n, int fill) {
  resize(self, n, fill);
}
void IntVector_shrink(IntVector_ptr self, std::uint64_t n) {
  shrink(self, n);
}
void IntVector_clear(IntVector_ptr self) {
  release_storage(self);
}
void IntVector_copy(const IntVector* src, IntVector_ptr dst) {
  copy(src, dst);
}
void IntVector_swap(IntVector_ptr a, IntVector_ptr b) {
  swap(a, b);
}
// A comparison returning a - b can overflow for ints far apart; comparing with < and > avoids
// that.
void IntVector_sort(IntVector_ptr self, IntVectorCompare compare, void* user_data) {
  if (self->count > 1) sort(self->data, self->count, compare, user_data);
}
void IntVector_acquire(IntVector_ptr self, int* array, std::uint64_t n) {
  acquire(self, array, n);
}
int* IntVector_release(IntVector_ptr self) {
  return release(self);
}

DoubleVector_ptr DoubleVector_create() {
  return create<double>();
}
void DoubleVector_destroy(DoubleVector_ptr self) {
  destroy(self);
}
void DoubleVector_push(DoubleVector_ptr self, double element) {
  push(self, element);
}
void DoubleVector_pop(DoubleVector_ptr self) {
  pop(self);
}
void DoubleVector_reserve(DoubleVector_ptr self, std::uint64_t n) {
  reserve(self, n);
}
void DoubleVector_append(DoubleVector_ptr v, const DoubleVector* w) {
  append(v, w);
}
void DoubleVector_resize(DoubleVector_ptr self, std::uint64_t n, double fill) {
  resize(self, n, fill);
}
void DoubleVector_shrink(DoubleVector_ptr self, std::uint64_t n) {
  shrink(self, n);
}
void DoubleVector_clear(DoubleVector_ptr self) {
  release_storage(self);
}
void DoubleVector_copy(const DoubleVector* src, DoubleVector_ptr dst) {
  copy(src, dst);
}
void DoubleVector_swap(DoubleVector_ptr a, DoubleVector_ptr b) {
  swap(a, b);
}
// The comparison has to place NaN consistently if it can occur, since the scans in sort rely on a
// proper ordering.
void DoubleVector_sort(DoubleVector_ptr self, DoubleVectorCompare compare, void* user_data) {
  if (self->count > 1) sort(self->data, self->count, compare, user_data);
}
void DoubleVector_acquire(DoubleVector_ptr self, double* array, std::uint64_t n) {
  acquire(self, array, n);
}
double* DoubleVector_release(DoubleVector_ptr self) {
  return release(self);
}

LLVector_ptr LLVector_create() {
  return create<std::int64_t>();
}
void LLVector_destroy(LLVector_ptr self) {
  destroy(self);
}
void LLVector_push(LLVector_ptr self, std::int64_t element) {
  push(self, element);
}
void LLVector_pop(LLVector_ptr self) {
  pop(self);
}
void LLVector_reserve(LLVector_ptr self, std::uint64_t n) {
  reserve(self, n);
}
void LLVector_append(LLVector_ptr v, const LLVector* w) {
  append(v, w);
}
void LLVector_resize(LLVector_ptr self, std::uint64_t n, std::int64_t fill) {
  resize(self, n, fill);
}
void LLVector_shrink(LLVector_ptr self, std::uint64_t n) {
  shrink(self, n);
}
void LLVector_clear(LLVector_ptr self) {
  release_storage(self);
}
void LLVector_copy(const LLVector* src, LLVector_ptr dst) {
  copy(src, dst);
}
void LLVector_swap(LLVector_ptr a, LLVector_ptr b) {
  swap(a, b);
}
// The comparison returns an int, so a 64-bit difference must not simply be narrowed: 4294967296 -
// 0 would become 0 in a 32-bit int and read as equal.
void LLVector_sort(LLVector_ptr self, LLVectorCompare compare, void* user_data) {
  if (self->count > 1) sort(self->data, self->count, compare, user_data);
}
void LLVector_acquire(LLVector_ptr self, std::int64_t* array, std::uint64_t n) {
  acquire(self, array, n);
}
std::int64_t* LLVector_release(LLVector_ptr self) {
  return release(self);
}
