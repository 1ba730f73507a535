// A max-heap of untyped items keyed by a single-precision priority.
//
//   heap h = heap_create();
//   heap_add(h, item, 2.5f);
//   while (!heap_isempty(h)) use(heap_getmax(h));  // greatest priority first
//   heap_destroy(h);                                // the items are not freed
//
// Items of equal priority come out in an unspecified order.
#pragma once

#include <vector>

struct heap_entry {
  float priority;
  void* item;
};

struct heap_t {
  int length;                      // capacity: 31 at creation, then 2 * count + 1 when full
  int count;                       // items held
  std::vector<heap_entry> entries; // the implicit tree: children of k at 2k + 1 and 2k + 2
};

typedef heap_t* heap;

// A new empty heap with room for 31 entries.
heap heap_create();

// Frees the heap, not its items.
void heap_destroy(heap h);

void heap_add(heap h, void* item, float priority);

// Non-zero when the heap holds no item.
int heap_isempty(heap h);

// Removes and returns the item of the greatest priority; the heap must not
// be empty.
void* heap_getmax(heap h);
