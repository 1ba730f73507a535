// Growable arrays of pointers with one set of operations: NodeVector (of
// node_ptr or any pointer) and PairVector (of framework Pair records). A
// vector never owns its elements; it owns its array, which acquire and
// release hand over (allocated with the C library's allocator).
//
//   NodeVector_ptr v = NodeVector_create();
//   NodeVector_push(v, n);              // index 0, capacity 2
//   NodeVector_sort(v, cmp, nullptr);    // cmp(a, b, data) < 0: a first
//   NodeVector_destroy(v);
#pragma once

#include "tessel/core/node/node.h"

#include <cstddef>

class Pair;
typedef Pair* Pair_ptr;

// The record shared by both families: items, size, capacity, in this order.
template <class T> struct PointerVector {
  T* items = nullptr;       // the element array, null while the capacity is 0
  std::size_t size = 0;     // the number of elements
  std::size_t capacity = 0; // the number of slots of items
};

typedef PointerVector<node_ptr> NodeVector;
typedef NodeVector* NodeVector_ptr;
typedef PointerVector<Pair_ptr> PairVector;
typedef PairVector* PairVector_ptr;

typedef int (*NodeVector_cmp)(node_ptr a, node_ptr b, void* user_data);
typedef int (*PairVector_cmp)(Pair_ptr a, Pair_ptr b, void* user_data);

NodeVector_ptr NodeVector_create();
void NodeVector_destroy(NodeVector_ptr v);
std::size_t NodeVector_push(NodeVector_ptr v, node_ptr x);
void NodeVector_reserve(NodeVector_ptr v, std::size_t n);
void NodeVector_pop(NodeVector_ptr v);
std::size_t NodeVector_append(NodeVector_ptr v, const NodeVector* w);
void NodeVector_resize(NodeVector_ptr v, std::size_t n, node_ptr fill);
void NodeVector_shrink(NodeVector_ptr v, std::size_t n);
void NodeVector_clear(NodeVector_ptr v);
void NodeVector_copy(const NodeVector* src, NodeVector_ptr dst);
void NodeVector_swap(NodeVector_ptr v, NodeVector_ptr w);
void NodeVector_sort(NodeVector_ptr v, NodeVector_cmp cmp, void* user_data);
void NodeVector_acquire(NodeVector_ptr v, node_ptr* array, std::size_t n);
node_ptr* NodeVector_release(NodeVector_ptr v);

PairVector_ptr PairVector_create();
void PairVector_destroy(PairVector_ptr v);
std::size_t PairVector_push(PairVector_ptr v, Pair_ptr x);
void PairVector_reserve(PairVector_ptr v, std::size_t n);
void PairVector_pop(PairVector_ptr v);
std::size_t PairVector_append(PairVector_ptr v, const PairVector* w);
void PairVector_resize(PairVector_ptr v, std::size_t n, Pair_ptr fill);
void PairVector_shrink(PairVector_ptr v, std::size_t n);
void PairVector_clear(PairVector_ptr v);
void PairVector_copy(const PairVector* src, PairVector_ptr dst);
void PairVector_swap(PairVector_ptr v, PairVector_ptr w);
void PairVector_sort(PairVector_ptr v, PairVector_cmp cmp, void* user_data);
void PairVector_acquire(PairVector_ptr v, Pair_ptr* array, std::size_t n);
Pair_ptr* PairVector_release(PairVector_ptr v);
