// The operations of both vector families, written once over the element
// type. The array is reallocated to exact sizes as the operations say;
// push doubles the capacity (2, 4, 8, ...).
#include "caldra/core/time/walker/NodeVector.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

// Implements growable pointer arrays as templates over the element type, which a macro then wraps
// in plain functions for the two families. Growth and trimming go through set_capacity, while
// acquire, release and destroy handle the array pointer directly. Arrays belong to the C allocator
// and the records to new and delete, so the two are freed differently. Since set_capacity leaves
// size alone, a caller that cuts the array has to adjust size itself.
template <class T> void set_capacity(PointerVector<T>* v, std::size_t n) {
  if (n == 0) {
    std::free(v->items);
    v->items = nullptr;
  } else {
    // The result goes to p first, so on failure items and capacity still describe the old array
    // when bad_alloc is thrown.
    void* p = std::realloc(v->items, n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    v->items = static_cast<T*>(p);
  }
  v->capacity = n;
}

template <class T> std::size_t push(PointerVector<T>* v, T x) {
  // A capacity of 0 cannot be doubled, hence the start at 2. After an exact growth the doubling
  // goes on from there: capacity 5 becomes 10.
  if (v->size >= v->capacity) set_capacity(v, v->capacity == 0 ? 2 : 2 * v->capacity);
  v->items[v->size] = x;
  return v->size++;
}

template <class T> void reserve(PointerVector<T>* v, std::size_t n) {
  if (n > 0 && v->capacity < n) set_capacity(v, n);
}

template <class T> std::size_t append(PointerVector<T>* v, const PointerVector<T>* w) {
  // The count is read before v changes, so a vector can be appended to itself: [a, b] gives [a, b,
  // a, b]. The items of w are read after the growth, in that case from the new array.
  const std::size_t count = w->size;
  if (v->size + count > v->capacity) set_capacity(v, v->size + count);
  for (std::size_t i = 0; i < count; ++i)
    v->items[v->size + i] = w->items[i];
  v->size += count;
  return count;
}

template <class T> void resize(PointerVector<T>* v, std::size_t n, T fill) {
  // A smaller n only lowers size and keeps the array; going from 3 to 5 puts fill in slots 3 and
  // 4.
  if (n > v->size) {
    if (v->capacity < n) set_capacity(v, n);
    for (std::size_t i = v->size; i < n; ++i)
      v->items[i] = fill;
  }
  v->size = n;
}

template <class T> void clear(PointerVector<T>* v) {
  set_capacity(v, 0);
  v->size = 0;
}

template <class T> void shrink(PointerVector<T>* v, std::size_t n) {
  if (n == 0) {
    clear(v);
  } else if (n < v->size) {
    // Unlike resize, this cuts the array itself to n slots. With n at or above size nothing
    // happens and spare slots stay.
    set_capacity(v, n);
    v->size = n;
  }
}

template <class T> void copy(const PointerVector<T>* src, PointerVector<T>* dst) {
  // A dst with at least as many elements as src has the room already, so only a shorter one may
  // need to grow.
  if (dst->size < src->size && dst->capacity < src->size) set_capacity(dst, src->size);
  for (std::size_t i = 0; i < src->size; ++i)
    dst->items[i] = src->items[i];
  dst->size = src->size;
}

// Quicksort of items[lo, hi) looping on the right part; ranges of 15 or
// fewer elements by selection sort.
template <class T, class Cmp> void sort_range(T* a, std::size_t lo, std::size_t hi, Cmp cmp) {
  // After the partition no element of [lo, j] is greater than one of [j + 1, hi), and neither part
  // is empty, so the loop ends. The scans have no bounds check: cmp must be a consistent order
  // that answers 0 for equal elements, or they could leave the range. Equal elements may change
  // places, so the sort is not stable.
  while (hi - lo > 15) {
    // The pivot is held by value because the swaps may move the element out of its slot; for lo 0
    // and hi 16 it starts at a[8].
    const T pivot = a[lo + (hi - lo) / 2];
    std::size_t i = lo, j = hi - 1;
    while (true) {
      while (cmp(a[i], pivot) < 0)
        ++i;
      while (cmp(pivot, a[j]) < 0)
        --j;
      if (i >= j) break;
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
    sort_range(a, lo, j + 1, cmp);
    lo = j + 1;
  }
  // Writing i + 1 < hi instead of i < hi - 1 keeps the unsigned bound from wrapping when hi is 0.
  for (std::size_t i = lo; i + 1 < hi; ++i) {
    std::size_t best = i;
    for (std::size_t k = i + 1; k < hi; ++k)
      if (cmp(a[k], a[best]) < 0) best = k;
    std::swap(a[i], a[best]);
  }
}

template <class T> void acquire(PointerVector<T>* v, T* array, std::size_t n) {
  // The old array is freed first, so array must be a different one. It needs n slots from malloc
  // or its kin, since later calls realloc or free it.
  std::free(v->items);
  v->items = array;
  v->size = v->capacity = n;
}

template <class T> T* release(PointerVector<T>* v) {
  // The caller takes over the array and must free it with std::free. The size is reset as well, so
  // it has to be read before this call.
  T* items = v->items;
  v->items = nullptr;
  v->size = v->capacity = 0;
  return items;
}

template <class T> void destroy(PointerVector<T>* v) {
  std::free(v->items);
  delete v;
}

} // namespace

// The public names of both families (NodeVector_*, PairVector_*) over the
// shared operations.
#define POINTER_VECTOR_FAMILY(Family, T, Cmp)                                                      \
  Family##_ptr Family##_create() {                                                                 \
    return new Family();                                                                           \
  }                                                                                                \
  void Family##_destroy(Family##_ptr v) {                                                          \
    destroy(v);                                                                                    \
  }                                                                                                \
  std::size_t Family##_push(Family##_ptr v, T x) {                                                 \
    return push(v, x);                                                                             \
  }                                                                                                \
  void Family##_reserve(Family##_ptr v, std::size_t n) {                                           \
    reserve(v, n);                                                                                 \
  }                                                                                                \
  void Family##_pop(Family##_ptr v) {                                                              \
    --v->size;                                                                                     \
  }                                                                                                \
  std::size_t Family##_append(Family##_ptr v, const Family* w) {                                   \
    return append(v, w);                                                                           \
  }                                                                                                \
  void Family##_resize(Family##_ptr v, std::size_t n, T fill) {                                    \
    resize(v, n, fill);                                                                            \
  }                                                                                                \
  void Family##_shrink(Family##_ptr v, std::size_t n) {                                            \
    shrink(v, n);                                                                                  \
  }                                                                                                \
  void Family##_clear(Family##_ptr v) {                                                            \
    clear(v);                                                                                      \
  }                                                                                                \
  void Family##_copy(const Family* src, Family##_ptr dst) {                                        \
    copy(src, dst);                                                                                \
  }                                                                                                \
  void Family##_swap(Family##_ptr v, Family##_ptr w) {                                             \
    std::swap(*v, *w);                                                                             \
  }                                                                                                \
  void Family##_sort(Family##_ptr v, Cmp cmp, void* user_data) {                                   \
    if (v->size > 1)                                                                               \
      sort_range(v->items, 0, v->size, [&](T a, T b) { return cmp(a, b, user_data); });            \
  }                                                                                                \
  void Family##_acquire(Family##_ptr v, T* array, std::size_t n) {                                 \
    acquire(v, array, n);                                                                          \
  }                                                                                                \
  T* Family##_release(Family##_ptr v) {                                                            \
    return release(v);                                                                             \
  }

// Pop only lowers the unsigned size, so it needs a non-empty vector, and it keeps the slot
// allocated. Swap exchanges whole records, so arrays change owner without any element being
// copied. Sort passes user_data on to each comparison and leaves vectors of 0 or 1 elements alone.
POINTER_VECTOR_FAMILY(NodeVector, node_ptr, NodeVector_cmp)
POINTER_VECTOR_FAMILY(PairVector, Pair_ptr, PairVector_cmp)
