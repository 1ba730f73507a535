// The max-heap (see heap.h): an implicit binary tree in an array, sifting a
// new entry up and the last entry down from the root after a removal. Moves
// happen only on a strictly greater priority, so equal priorities never swap.
#include "tessel/core/utils/heap.h"

#include <cassert>
#include <utility>

heap heap_create() {
  heap h = new heap_t{31, 0, {}};
  h->entries.reserve(static_cast<std::size_t>(h->length));
  return h;
}

void heap_destroy(heap h) {
  delete h;
}

void heap_add(heap h, void* item, float priority) {
  if (h->count == h->length) {
    h->length = 2 * h->count + 1;
    h->entries.reserve(static_cast<std::size_t>(h->length));
  }
  std::vector<heap_entry>& e = h->entries;
  e.push_back(heap_entry{priority, item});
  int k = h->count++;
  while (k > 0) {
    int parent = (k - 1) / 2;
    if (!(e[k].priority > e[parent].priority)) break;
    std::swap(e[k], e[parent]);
    k = parent;
  }
}

int heap_isempty(heap h) {
  return h->count == 0;
}

void* heap_getmax(heap h) {
  assert(h->count > 0 && "heap_getmax of an empty heap");
  std::vector<heap_entry>& e = h->entries;
  void* top = e[0].item;
  e[0] = e.back();
  e.pop_back();
  int n = --h->count;
  int k = 0;
  for (;;) {
    int left = 2 * k + 1;
    if (left >= n) break;
    int right = left + 1;
    int child = right < n && e[right].priority > e[left].priority ? right : left;
    if (!(e[child].priority > e[k].priority)) break;
    std::swap(e[k], e[child]);
    k = child;
  }
  return top;
}
