// A growable stack of pointers. The capacity doubles when a push finds the
// stack full and halves on a pop that finds fewer than a quarter of the
// slots in use, never below 128 slots for a stack created with them.
//
//   Stack_ptr s = Stack_create();
//   Stack_push(s, p);
//   void* top = Stack_pop(s);   // the stack must not be empty
//   Stack_destroy(s);           // the elements are not freed
#pragma once

#include <cstdint>

struct Stack {
  std::uint64_t capacity; // number of slots
  std::uint64_t size;     // number of elements: the first `size` slots
  void** array;           // the slots; the top is array[size - 1]
};

typedef Stack* Stack_ptr;

// An empty stack with 128 slots.
Stack_ptr Stack_create();
// An empty stack with the given number of slots (at least 1).
Stack_ptr Stack_create_with_param(std::uint64_t size);
void Stack_destroy(Stack_ptr self);
// A new stack with the same capacity, size and slots.
Stack_ptr Stack_copy(Stack_ptr self);

void Stack_push(Stack_ptr self, void* element);
// Removes and returns the top element; the stack must not be empty.
void* Stack_pop(Stack_ptr self);
// The top element; the stack must not be empty.
void* Stack_top(Stack_ptr self);
std::uint64_t Stack_get_size(Stack_ptr self);
bool Stack_is_empty(Stack_ptr self);
