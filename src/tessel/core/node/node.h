// The expression node: every expression of the framework is a tree of
// node_ptr. Shared (hash-consed) nodes come from the node manager; lists are
// chains of CONS nodes whose left holds the element and whose right the rest,
// the empty list being null.
#pragma once

#include <cstdint>

struct node;
typedef struct node* node_ptr;

// One word of a node: a child node, an interned string, a number or any
// other pointer-sized value the node type defines.
union value_t {
  int inttype;
  node_ptr nodetype;
  void* bddtype;
  void* strtype;
  void* wntype;
  void* pointer;
};

struct node {
  node_ptr link;           // next in the hash chain (shared) or in the free list
  std::int16_t type;       // the node type code
  std::uint16_t shared_in; // the tag of the manager sharing it; 0 when unshared
  std::int32_t lineno;     // the model line the node comes from
  value_t left;            // car
  value_t right;           // cdr
};

// Four words: a node never straddles a cache line in the blocks it is
// carved from.
static_assert(sizeof(node) == 32);

inline node_ptr car(node_ptr n) {
  return n->left.nodetype;
}
inline node_ptr cdr(node_ptr n) {
  return n->right.nodetype;
}
inline void setcar(node_ptr n, node_ptr v) {
  n->left.nodetype = v;
}
inline void setcdr(node_ptr n, node_ptr v) {
  n->right.nodetype = v;
}
inline int node_get_type(node_ptr n) {
  return n->type;
}
inline void node_set_type(node_ptr n, int t) {
  n->type = static_cast<std::int16_t>(t);
}
inline int node_get_lineno(node_ptr n) {
  return n->lineno;
}
inline void node_set_lineno(node_ptr n, int l) {
  n->lineno = l;
}
inline int node_get_int(node_ptr n) {
  return n->left.inttype;
}

#define Nil ((node_ptr)0)

// Integers kept in a node word (NUMBER nodes, FAILURE kinds and lines): the
// 32-bit value travels in the pointer-sized field.
#define NODE_PTR(x) (reinterpret_cast<node_ptr>(x))
#define NODE_FROM_INT(i)                                                                           \
  (reinterpret_cast<node_ptr>(static_cast<std::intptr_t>(static_cast<int>(i))))
#define NODE_TO_INT(n) (static_cast<int>(reinterpret_cast<std::intptr_t>(n)))
