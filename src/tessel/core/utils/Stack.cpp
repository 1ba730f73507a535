// The pointer stack: a slot array from the util allocator that doubles on a
// full push and halves on a sparse pop while above the default 128 slots.
#include "tessel/core/utils/Stack.h"

#include "libs/dd/util/util.h"

#include <cstring>

namespace {

// Stores pointers in one contiguous array, with size as the index of the next free slot. Pushes
// and pops resize the array through a shared helper before they touch a slot, so array may move
// and pointers into it must not be kept.
constexpr std::uint64_t STACK_DEFAULT_SIZE = 128;

void set_capacity(Stack_ptr self, std::uint64_t capacity) {
  self->array = REALLOC(void*, self->array, capacity);
  self->capacity = capacity;
}

} // namespace

Stack_ptr Stack_create() {
  return Stack_create_with_param(STACK_DEFAULT_SIZE);
}

Stack_ptr Stack_create_with_param(std::uint64_t size) {
  // Growth doubles the capacity, and doubling zero would never make room.
  if (size < 1) size = 1;
  Stack_ptr self = new Stack;
  self->capacity = size;
  self->size = 0;
  self->array = ALLOC(void*, size);
  return self;
}

void Stack_destroy(Stack_ptr self) {
  FREE(self->array);
  delete self;
}

Stack_ptr Stack_copy(Stack_ptr self) {
  Stack_ptr copy = new Stack;
  copy->capacity = self->capacity;
  copy->size = self->size;
  copy->array = ALLOC(void*, self->capacity);
  if (self->size > 0) std::memcpy(copy->array, self->array, sizeof(void*) * self->size);
  return copy;
}

void Stack_push(Stack_ptr self, void* element) {
  if (self->size == self->capacity) set_capacity(self, 2 * self->capacity);
  self->array[self->size++] = element;
}

void* Stack_pop(Stack_ptr self) {
  // The test uses the size before the pop. At capacity 256, 63 elements shrink the array to 128
  // slots but 64 do not. All elements still fit, and over half the slots stay free, so the next
  // push doesn't grow it again.
  if (self->capacity > STACK_DEFAULT_SIZE &&
      static_cast<double>(self->size) / static_cast<double>(self->capacity) < 0.25) {
    set_capacity(self, self->capacity / 2);
  }
  return self->array[--self->size];
}

void* Stack_top(Stack_ptr self) {
  return self->array[self->size - 1];
}

std::uint64_t Stack_get_size(Stack_ptr self) {
  return self->size;
}

bool Stack_is_empty(Stack_ptr self) {
  return self->size == 0;
}
