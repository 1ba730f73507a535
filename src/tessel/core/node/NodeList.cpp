// The counted node list: cells linked both ways, an open-addressing table of
// occurrence counts for constant-time membership, and the process-wide cell
// pool (blocks of 1024 cells threaded into a free list, kept on a stack and
// released when the last node list is destroyed).
#include "tessel/core/node/NodeList.h"

#include "tessel/core/utils/Stack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "tessel/core/node/printers/MasterPrinter.h"

namespace {

// Occurrences of each element: linear probing over a power-of-two array of
// slots, at most half of them used, none allocated while the list is
// empty. Most lists hold a few elements; a chained table with its own
// bucket array made every list's creation, copy and lookup pay for a
// hundred buckets. An element whose count fell to 0 keeps its slot (it
// reads as absent) until the array grows. Nil is counted apart, as the
// empty slot's key.
class Counts {
public:
  Counts() = default;
  Counts(const Counts& other)
      : size_(other.size_), used_(other.used_), nil_(other.nil_),
        keys_(other.size_ != 0 ? std::make_unique<node_ptr[]>(other.size_) : nullptr),
        values_(other.size_ != 0 ? std::make_unique<int[]>(other.size_) : nullptr) {
    if (size_ == 0) return;
    std::memcpy(keys_.get(), other.keys_.get(), sizeof(node_ptr) * size_);
    std::memcpy(values_.get(), other.values_.get(), sizeof(int) * size_);
  }
  Counts& operator=(const Counts&) = delete;

  int count(node_ptr element) const {
    if (element == Nil) return nil_;
    if (size_ == 0) return 0;
    for (std::size_t i = slot_of(element);; i = (i + 1) & (size_ - 1)) {
      if (keys_[i] == element) return values_[i];
      if (keys_[i] == nullptr) return 0;
    }
  }

  void add(node_ptr element, int delta) {
    if (element == Nil) {
      nil_ += delta;
      return;
    }
    if (2 * (used_ + 1) > size_) grow();
    std::size_t i = slot_of(element);
    while (keys_[i] != nullptr && keys_[i] != element)
      i = (i + 1) & (size_ - 1);
    if (keys_[i] == nullptr) {
      keys_[i] = element;
      values_[i] = 0;
      ++used_;
    }
    values_[i] += delta;
  }

private:
  std::size_t slot_of(node_ptr element) const {
    auto k = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(element));
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    return static_cast<std::size_t>(k) & (size_ - 1);
  }

  // Doubles the array (or keeps its size when the elements counted 0 make
  // room), dropping those elements.
  void grow() {
    std::size_t live = 0;
    for (std::size_t i = 0; i < size_; ++i)
      if (keys_[i] != nullptr && values_[i] != 0) ++live;
    std::size_t size = size_ == 0 ? 8 : size_;
    while (2 * (live + 1) > size)
      size *= 2;
    if (size == size_ && live == used_) size *= 2;
    auto keys = std::make_unique<node_ptr[]>(size); // value-initialised: all empty
    auto values = std::make_unique<int[]>(size);
    const std::size_t old_size = size_;
    std::unique_ptr<node_ptr[]> old_keys = std::move(keys_);
    std::unique_ptr<int[]> old_values = std::move(values_);
    keys_ = std::move(keys);
    values_ = std::move(values);
    size_ = size;
    used_ = 0;
    for (std::size_t i = 0; i < old_size; ++i) {
      if (old_keys[i] == nullptr || old_values[i] == 0) continue;
      std::size_t j = slot_of(old_keys[i]);
      while (keys_[j] != nullptr)
        j = (j + 1) & (size_ - 1);
      keys_[j] = old_keys[i];
      values_[j] = old_values[i];
      ++used_;
    }
  }

  std::size_t size_ = 0; // slots, 0 or a power of two
  std::size_t used_ = 0; // slots holding an element (its count maybe 0)
  int nil_ = 0;          // occurrences of Nil
  std::unique_ptr<node_ptr[]> keys_;
  std::unique_ptr<int[]> values_;
};

} // namespace

struct NodeListCell {
  NodeListCell* prev;
  NodeListCell* next; // also links the pool's free list
  node_ptr element;
};

struct NodeList {
  NodeListCell* first;
  NodeListCell* last;
  int length;    // number of cells
  Counts counts; // element -> number of occurrences (0 reads as absent)
};

namespace {

constexpr int CELLS_PER_BLOCK = 1024;

// The cell pool shared by every node list.
struct CellPool {
  NodeListCell* free_list = nullptr; // linked through `next`
  Stack_ptr blocks = nullptr;        // every block allocated
  int live_lists = 0;                // node lists not yet destroyed
};
CellPool pool;

void pool_attach() {
  if (pool.live_lists++ == 0 && pool.blocks == nullptr) pool.blocks = Stack_create();
}

void pool_detach() {
  if (--pool.live_lists > 0) return;
  while (!Stack_is_empty(pool.blocks))
    delete[] static_cast<NodeListCell*>(Stack_pop(pool.blocks));
  Stack_destroy(pool.blocks);
  pool.blocks = nullptr;
  pool.free_list = nullptr;
}

NodeListCell* cell_get() {
  if (pool.free_list == nullptr) {
    NodeListCell* block = new NodeListCell[CELLS_PER_BLOCK];
    Stack_push(pool.blocks, block);
    for (int i = 0; i < CELLS_PER_BLOCK - 1; ++i)
      block[i].next = &block[i + 1];
    block[CELLS_PER_BLOCK - 1].next = nullptr;
    pool.free_list = block;
  }
  NodeListCell* cell = pool.free_list;
  pool.free_list = cell->next;
  return cell;
}

void cell_put(NodeListCell* cell) {
  cell->next = pool.free_list;
  pool.free_list = cell;
}

// Links a new cell holding the element between prev and next (either null),
// leaving the occurrence counts to the caller.
void link_uncounted_cell(NodeList_ptr self, NodeListCell* prev, NodeListCell* next,
                         node_ptr element) {
  NodeListCell* cell = cell_get();
  cell->element = element;
  cell->prev = prev;
  cell->next = next;
  if (prev != nullptr)
    prev->next = cell;
  else
    self->first = cell;
  if (next != nullptr)
    next->prev = cell;
  else
    self->last = cell;
  ++self->length;
}

// Links a new cell holding the element between prev and next (either null).
void link_cell(NodeList_ptr self, NodeListCell* prev, NodeListCell* next, node_ptr element) {
  link_uncounted_cell(self, prev, next, element);
  self->counts.add(element, 1);
}

} // namespace

NodeList_ptr NodeList_create() {
  pool_attach();
  return new NodeList{nullptr, nullptr, 0, Counts()};
}

NodeList_ptr NodeList_create_from_list(node_ptr list) {
  NodeList_ptr self = NodeList_create();
  for (; list != Nil; list = cdr(list))
    NodeList_append(self, car(list));
  return self;
}

NodeList_ptr NodeList_create_from_element(node_ptr element) {
  NodeList_ptr self = NodeList_create();
  NodeList_append(self, element);
  return self;
}

// The counts are copied as a table, so that no element is looked up.
NodeList_ptr NodeList_copy(NodeList_ptr self) {
  NodeList_ptr copy = new NodeList{nullptr, nullptr, 0, self->counts};
  pool_attach();
  for (NodeListCell* c = self->first; c != nullptr; c = c->next)
    link_uncounted_cell(copy, copy->last, nullptr, c->element);
  return copy;
}

void NodeList_destroy(NodeList_ptr self) {
  NodeListCell* c = self->first;
  while (c != nullptr) {
    NodeListCell* next = c->next;
    cell_put(c);
    c = next;
  }
  delete self;
  pool_detach();
}

void NodeList_append(NodeList_ptr self, node_ptr element) {
  link_cell(self, self->last, nullptr, element);
}

void NodeList_prepend(NodeList_ptr self, node_ptr element) {
  link_cell(self, nullptr, self->first, element);
}

void NodeList_insert_before(NodeList_ptr self, ListIter_ptr iter, node_ptr element) {
  if (iter == nullptr)
    NodeList_append(self, element);
  else
    link_cell(self, iter->prev, iter, element);
}

void NodeList_insert_after(NodeList_ptr self, ListIter_ptr iter, node_ptr element) {
  link_cell(self, iter, iter->next, element);
}

node_ptr NodeList_remove_elem_at(NodeList_ptr self, ListIter_ptr iter) {
  node_ptr element = iter->element;
  if (iter->prev != nullptr)
    iter->prev->next = iter->next;
  else
    self->first = iter->next;
  if (iter->next != nullptr)
    iter->next->prev = iter->prev;
  else
    self->last = iter->prev;
  cell_put(iter);
  --self->length;
  self->counts.add(element, -1);
  return element;
}

int NodeList_remove_elems(NodeList_ptr self, NodeList_ptr other, NodeListDisposer disposer,
                          void* arg) {
  if (NodeList_is_empty(other)) return 0;
  int removed = 0;
  NodeListCell* c = self->first;
  while (c != nullptr) {
    NodeListCell* next = c->next;
    if (NodeList_belongs_to(other, c->element)) {
      node_ptr element = NodeList_remove_elem_at(self, c);
      ++removed;
      if (disposer != nullptr && !disposer(element, arg)) break;
    }
    c = next;
  }
  return removed;
}

int NodeList_get_length(NodeList_ptr self) {
  return self->length;
}

bool NodeList_is_empty(NodeList_ptr self) {
  return self->length == 0;
}

bool NodeList_belongs_to(NodeList_ptr self, node_ptr element) {
  return self->counts.count(element) > 0;
}

int NodeList_count_elem(NodeList_ptr self, node_ptr element) {
  return self->counts.count(element);
}

void NodeList_reverse(NodeList_ptr self) {
  for (NodeListCell* c = self->first; c != nullptr; c = c->prev) {
    NodeListCell* next = c->next;
    c->next = c->prev;
    c->prev = next;
  }
  NodeListCell* first = self->first;
  self->first = self->last;
  self->last = first;
}

void NodeList_concat(NodeList_ptr self, NodeList_ptr other) {
  // The length is taken first so that concatenating a list to itself ends.
  int n = other->length;
  NodeListCell* c = other->first;
  for (int i = 0; i < n; ++i, c = c->next)
    NodeList_append(self, c->element);
}

void NodeList_concat_unique(NodeList_ptr self, NodeList_ptr other) {
  for (NodeListCell* c = other->first; c != nullptr; c = c->next) {
    if (!NodeList_belongs_to(self, c->element)) NodeList_append(self, c->element);
  }
}

ListIter_ptr NodeList_search(NodeList_ptr self, NodeListPred pred, void* arg) {
  if (pred == nullptr) {
    node_ptr wanted = static_cast<node_ptr>(arg);
    if (!NodeList_belongs_to(self, wanted)) return nullptr;
    for (NodeListCell* c = self->first; c != nullptr; c = c->next) {
      if (c->element == wanted) return c;
    }
    return nullptr;
  }
  for (NodeListCell* c = self->first; c != nullptr; c = c->next) {
    if (pred(c->element, arg)) return c;
  }
  return nullptr;
}

int NodeList_foreach(NodeList_ptr self, NodeListForeachFun fun, void* arg) {
  int calls = 0;
  for (NodeListCell* c = self->first; c != nullptr; c = c->next) {
    ++calls;
    if (!fun(self, c, arg)) break;
  }
  return calls;
}

NodeList_ptr NodeList_map(NodeList_ptr self, NodeListMapFun fun) {
  NodeList_ptr result = NodeList_create();
  for (NodeListCell* c = self->first; c != nullptr; c = c->next) {
    NodeList_append(result, fun(c->element));
  }
  return result;
}

NodeList_ptr NodeList_filter(NodeList_ptr self, NodeListFilterFun pred) {
  NodeList_ptr result = NodeList_create();
  for (NodeListCell* c = self->first; c != nullptr; c = c->next) {
    if (pred(c->element)) NodeList_append(result, c->element);
  }
  return result;
}

void NodeList_sort(NodeList_ptr self, NodeListSortFun cmp) {
  if (self->length < 2) return;
  std::vector<node_ptr> elements;
  elements.reserve(static_cast<std::size_t>(self->length));
  while (self->first != nullptr)
    elements.push_back(NodeList_remove_elem_at(self, self->first));
  std::qsort(elements.data(), elements.size(), sizeof(node_ptr), cmp);
  for (node_ptr e : elements)
    NodeList_append(self, e);
}

ListIter_ptr NodeList_get_first_iter(NodeList_ptr self) {
  return self->first;
}

ListIter_ptr NodeList_get_last_iter(NodeList_ptr self) {
  return self->last;
}

ListIter_ptr ListIter_get_prev(ListIter_ptr iter) {
  return iter->prev;
}

ListIter_ptr ListIter_get_next(ListIter_ptr iter) {
  return iter->next;
}

bool ListIter_is_end(ListIter_ptr iter) {
  return iter == nullptr;
}

ListIter_ptr ListIter_get_end() {
  return nullptr;
}

node_ptr NodeList_get_elem_at(NodeList_ptr, ListIter_ptr iter) {
  return iter->element;
}

void NodeList_print_nodes(NodeList_ptr self, MasterPrinter_ptr printer, FILE* out) {
  for (ListIter_ptr it = NodeList_get_first_iter(self); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    print_node(printer, out, NodeList_get_elem_at(self, it));
    std::fprintf(out, " ");
  }
}
