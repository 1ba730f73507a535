// The growable array array_t (see array.h): allocation, growth, copies,
// concatenation, sorting, removal of repeated neighbours and the misuse stop.
// Insertion and fetch are inline in the header; they call grow() and
// array_abort() here. Storage is zero-filled beyond the elements in use,
// which every operation that shrinks or grows the storage keeps true.
#include "tessel/core/utils/array.h"

#include "libs/dd/util/util.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Both factors are widened before multiplying, so 2147483647 elements of 8 bytes do not wrap in
// int arithmetic.
std::size_t bytes(long long count, int obj_size) {
  return static_cast<std::size_t>(count) * static_cast<std::size_t>(obj_size);
}

// An insertion is idle when its index holds minus the element size.
void check_idle(const array_t* array) {
  // With 8-byte elements the idle index is -8; a running insertion holds its target position here
  // instead.
  if (array->index != -array->obj_size) array_abort(array, 4);
}

} // namespace

namespace array_detail {

int grow(array_t* array, long long size) {
  // Capacity 3 asked for 4 slots becomes 6, while asked for 10 it becomes 10. The 2LL factor keeps
  // the doubling out of int range trouble.
  long long new_size = std::max(2LL * array->n_size, size);
  if (new_size > INT_MAX) return ARRAY_OUT_OF_MEM;
  // The result stays in a local until it is known to be non-null, so a failure leaves space and
  // n_size as they were.
  char* space = REALLOC(char, array->space, bytes(new_size, array->obj_size));
  if (space == nullptr) return ARRAY_OUT_OF_MEM;
  // Only the added slots are cleared: going from 3 to 6 four-byte elements zeroes bytes 12 to 23.
  std::memset(space + bytes(array->n_size, array->obj_size), 0,
              bytes(new_size - array->n_size, array->obj_size));
  array->space = space;
  array->n_size = static_cast<int>(new_size);
  return 1;
}

} // namespace array_detail

array_t* array_do_alloc(int size, int number) {
  array_t* array = ALLOC(array_t, 1);
  if (array == nullptr) return nullptr;
  array->num = 0;
  // A zero or negative number also ends up as 3 slots.
  array->n_size = std::max(number, 3);
  array->obj_size = size;
  array->index = -size;
  array->e_index = 0;
  array->e_insert = 1;
  array->space = ALLOC(char, bytes(array->n_size, size));
  if (array->space == nullptr) {
    FREE(array);
    return nullptr;
  }
  std::memset(array->space, 0, bytes(array->n_size, size));
  return array;
}

void array_free(array_t* array) {
  if (array == nullptr) return;
  check_idle(array);
  FREE(array->space);
  FREE(array);
}

array_t* array_dup(array_t* array) {
  array_t* copy = ALLOC(array_t, 1);
  if (copy == nullptr) return nullptr;
  *copy = *array;
  // With no spare slots there is no tail to zero; the next insertion past the end has to grow the
  // copy.
  copy->n_size = array->num;
  // The struct copy also took the source's index, which is a position if an insertion is running
  // there, so the copy is set idle.
  copy->index = -array->obj_size;
  copy->space = ALLOC(char, bytes(array->num, array->obj_size));
  if (copy->space == nullptr) {
    FREE(copy);
    return nullptr;
  }
  std::memcpy(copy->space, array->space, bytes(array->num, array->obj_size));
  return copy;
}

int array_append(array_t* array, array_t* other) {
  check_idle(array);
  if (array->obj_size != other->obj_size) array_abort(array, 2);
  int added = other->num;
  // The sum is formed in long long so that grow() can refuse a total beyond INT_MAX.
  long long total = static_cast<long long>(array->num) + added;
  if (total > array->n_size) {
    int status = array_detail::grow(array, total);
    if (status != 1) return status;
  }
  // Read other's storage only now: when other is the array itself, growth
  // may have moved it.
  std::memcpy(array->space + bytes(array->num, array->obj_size), other->space,
              bytes(added, array->obj_size));
  // The count changes only after growth and copying succeed. Appending [7, 9] to itself at
  // capacity 3 grows to 6 and gives [7, 9, 7, 9].
  array->num = static_cast<int>(total);
  return 1;
}

int array_resize(array_t* array, int size) {
  // Even a size below the present capacity doubles it: size 1 at capacity 3 gives 6.
  return array_detail::grow(array, size);
}

array_t* array_join(array_t* array, array_t* other) {
  if (array->obj_size != other->obj_size) array_abort(array, 3);
  long long total = static_cast<long long>(array->num) + other->num;
  // array_do_alloc takes an int, so a larger total must be refused before the cast.
  if (total > INT_MAX) return nullptr;
  array_t* joined = array_do_alloc(array->obj_size, static_cast<int>(total));
  if (joined == nullptr) return nullptr;
  std::memcpy(joined->space, array->space, bytes(array->num, array->obj_size));
  std::memcpy(joined->space + bytes(array->num, array->obj_size), other->space,
              bytes(other->num, other->obj_size));
  // array_do_alloc leaves num at 0, so the copied elements count only from here.
  joined->num = static_cast<int>(total);
  return joined;
}

// Spare capacity is not copied, and the caller owns the returned block.
void* array_do_data(array_t* array) {
  std::size_t size = bytes(array->num, array->obj_size);
  char* data = ALLOC(char, size);
  if (data != nullptr) std::memcpy(data, array->space, size);
  return data;
}

// qsort promises no order among equal elements, so after a sort the one array_uniq keeps of a run
// is unspecified.
void array_sort(array_t* array, int (*compare)(const void*, const void*)) {
  std::qsort(array->space, static_cast<std::size_t>(array->num),
             static_cast<std::size_t>(array->obj_size), compare);
}

// Here obj reads ahead while dest marks the next slot to keep. For [1, 1, 2] the first 1 is
// dropped, the second moves to slot 0 and the 2 to slot 1.
void array_uniq(array_t* array, int (*compare)(const void*, const void*),
                void (*free_func)(void*)) {
  if (array->num == 0) return;
  const std::size_t size = static_cast<std::size_t>(array->obj_size);
  // The original count is saved because num falls during the loop, yet it still bounds the loop
  // and sizes the final clearing.
  const int last = array->num;
  char* dest = array->space;
  char* obj = array->space;
  for (int i = 1; i < last; ++i, obj += size) {
    if (compare(obj, obj + size) != 0) {
      if (dest != obj) std::memcpy(dest, obj, size);
      dest += size;
    } else {
      // This runs before any later copy can overwrite the slot, so free_func sees the dropped
      // element intact.
      if (free_func != nullptr) free_func(obj);
      --array->num;
    }
  }
  // The last element has no successor to equal, so it is kept without a comparison.
  if (dest != obj) std::memcpy(dest, obj, size);
  // Keep the slots past the elements in use zero-filled.
  std::memset(array->space + bytes(array->num, array->obj_size), 0,
              bytes(last - array->num, array->obj_size));
}

void array_abort(const array_t* array, int code) {
  switch (code) {
  case 0:
    // The insertion stores its position in index before testing it, so the rejected value is
    // available here.
    std::printf("array_t: insert of %d\n", array->index);
    break;
  case 1:
    std::printf("array_t: fetch index %d not in [0,%d]\n", array->e_index, array->num - 1);
    break;
  case 2:
    std::printf("array_t: append undefined for arrays of different sizes");
    break;
  case 3:
    std::printf("array_t: join not defined for arrays of different sizes");
    break;
  case 4:
    // One code serves two cases: a position of 0 or more means an insertion is still running,
    // while a negative index means the caller's element size differs from obj_size.
    if (array->index >= 0) {
      std::printf("array_t: nested insert, append, or free operations");
    } else {
      std::printf("array_t: object size mismatch");
    }
    break;
  default:
    std::printf("array_t: unknown error");
    break;
  }
  error_unreachable_code();
}
