// Variable group trees: creation, insertion of nested groups, dissolution.
// A group is inserted where it nests properly: the children of the group it
// falls into that it covers become its own children. Children lists are
// sorted by first level and never overlap, so searches walk them from the
// last child back and stop at the first one past the levels sought.
#include "libs/dd/mtr/mtr.h"

#include <cstdio>
#include <new>

namespace {

MtrNode* newNode(unsigned low, unsigned size, int flags) {
  MtrNode* n = new (std::nothrow) MtrNode();
  if (n == nullptr) return nullptr;
  n->flags = static_cast<MtrHalfWord>(flags);
  n->low = low;
  n->size = size;
  n->index = low;
  return n;
}

bool inside(unsigned low, unsigned size, const MtrNode* g) {
  return low >= g->low && low + size <= g->low + g->size;
}

bool disjoint(unsigned low, unsigned size, const MtrNode* g) {
  return low + size <= g->low || g->low + g->size <= low;
}

} // namespace

MtrNode* Mtr_InitGroupTree(int lower, int size) {
  if (lower < 0 || size < 0) return nullptr;
  MtrNode* root = newNode(static_cast<unsigned>(lower), static_cast<unsigned>(size), MTR_DEFAULT);
  return root;
}

void Mtr_FreeTree(MtrNode* node) {
  if (node == nullptr) return;
  MtrNode* c = node->child;
  while (c != nullptr) {
    MtrNode* next = c->younger;
    Mtr_FreeTree(c);
    c = next;
  }
  delete node;
}

MtrNode* Mtr_MakeGroup(MtrNode* root, unsigned int low, unsigned int size, int flags) {
  if (root == nullptr || size == 0 || !inside(low, size, root)) return nullptr;
  if (root->low == low && root->size == size) {
    root->flags = static_cast<MtrHalfWord>(flags);
    return root;
  }
  // Children are sorted and disjoint: walking back from the last one, pass
  // those that start after the new group; the next one is the only child
  // that may contain the group, else the children that meet the group must
  // all be covered by it.
  const unsigned end = low + size;
  MtrNode* c = root->youngest;
  while (c != nullptr && c->low >= end)
    c = c->elder;
  if (c != nullptr && inside(low, size, c)) return Mtr_MakeGroup(c, low, size, flags);
  MtrNode* firstCovered = nullptr;
  MtrNode* lastCovered = nullptr;
  for (; c != nullptr && !disjoint(low, size, c); c = c->elder) {
    if (c->low < low || c->low + c->size > end) return nullptr; // crosses a border
    if (lastCovered == nullptr) lastCovered = c;
    firstCovered = c;
  }
  MtrNode* before = c; // last child entirely before the group
  MtrNode* g = newNode(low, size, flags);
  if (g == nullptr) return nullptr;
  g->parent = root;
  if (firstCovered != nullptr) {
    // Take the covered run of children (they are consecutive) under g.
    MtrNode* prev = firstCovered->elder;
    MtrNode* next = lastCovered->younger;
    g->child = firstCovered;
    g->youngest = lastCovered;
    firstCovered->elder = nullptr;
    lastCovered->younger = nullptr;
    for (MtrNode* k = firstCovered; k != nullptr; k = k->younger)
      k->parent = g;
    g->elder = prev;
    g->younger = next;
    if (prev != nullptr)
      prev->younger = g;
    else
      root->child = g;
    if (next != nullptr)
      next->elder = g;
    else
      root->youngest = g;
  } else {
    g->elder = before;
    g->younger = before != nullptr ? before->younger : root->child;
    if (before != nullptr)
      before->younger = g;
    else
      root->child = g;
    if (g->younger != nullptr)
      g->younger->elder = g;
    else
      root->youngest = g;
  }
  return g;
}

MtrNode* Mtr_DissolveGroup(MtrNode* group) {
  if (group == nullptr || group->parent == nullptr) return nullptr;
  MtrNode* parent = group->parent;
  MtrNode* prev = group->elder;
  MtrNode* next = group->younger;
  MtrNode* first = group->child;
  if (first != nullptr) {
    MtrNode* last = group->youngest;
    for (MtrNode* c = first; c != nullptr; c = c->younger)
      c->parent = parent;
    first->elder = prev;
    last->younger = next;
    if (prev != nullptr)
      prev->younger = first;
    else
      parent->child = first;
    if (next != nullptr)
      next->elder = last;
    else
      parent->youngest = last;
  } else {
    if (prev != nullptr)
      prev->younger = next;
    else
      parent->child = next;
    if (next != nullptr)
      next->elder = prev;
    else
      parent->youngest = prev;
  }
  delete group;
  return parent;
}

MtrNode* Mtr_FindGroup(MtrNode* root, unsigned int low, unsigned int size) {
  if (root == nullptr || !inside(low, size, root)) return nullptr;
  // Only the last child starting at or before `low` may contain the levels.
  MtrNode* c = root->youngest;
  while (c != nullptr && c->low > low)
    c = c->elder;
  // An empty range on a border belongs to the child that ends there.
  if (c != nullptr && c->elder != nullptr && inside(low, size, c->elder)) c = c->elder;
  if (c != nullptr && inside(low, size, c)) return Mtr_FindGroup(c, low, size);
  return (root->low == low && root->size == size) ? root : nullptr;
}

void Mtr_PrintGroups(const MtrNode* root, int silent) {
  if (root == nullptr || silent) return;
  std::printf("(%u,%u%s", root->low, root->size, (root->flags & MTR_FIXED) ? "F" : "");
  for (const MtrNode* c = root->child; c != nullptr; c = c->younger) {
    std::printf(" ");
    Mtr_PrintGroups(c, silent);
  }
  std::printf(")");
  if (root->parent == nullptr) std::printf("\n");
}
