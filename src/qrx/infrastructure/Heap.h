// A binary heap of int elements (variables) with an index map from element
// to heap position, so that membership tests and re-positioning after a key
// change are O(1) and O(log n). Comp(a, b) is true when a belongs nearer the
// top than b.
//
//   qrx::Heap<VarOrderLt> heap(VarOrderLt(activity));
//   heap.insert(v); int top = heap.remove_top();
#pragma once

#include <cstddef>
#include <vector>

namespace qrx {

template <class Comp> class Heap {
public:
  static constexpr int NO_IDX = -1; // index-map entry of an element not in the heap

  explicit Heap(const Comp& c) : lt_(c) {}

  std::size_t size() const { return heap_.size(); }
  bool empty() const { return heap_.empty(); }
  bool in_heap(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < indices_.size() && indices_[n] != NO_IDX;
  }
  int operator[](std::size_t i) const { return heap_[i]; }

  void insert(int n) {
    if (static_cast<std::size_t>(n) >= indices_.size()) {
      std::size_t cap = indices_.capacity();
      if (cap < static_cast<std::size_t>(n) + 1) {
        std::size_t want = cap + cap / 2;
        if (want < 2) want = 2;
        if (want < static_cast<std::size_t>(n) + 1) want = static_cast<std::size_t>(n) + 1;
        indices_.reserve(want);
      }
      indices_.resize(static_cast<std::size_t>(n) + 1, NO_IDX);
    }
    indices_[n] = static_cast<int>(heap_.size());
    heap_.push_back(n);
    sift_up(indices_[n]);
    identity_ = identity_ && indices_[n] == n;
  }

  // Takes the top element out: the last element moves to the root and sinks.
  int remove_top() {
    identity_ = false;
    int x = heap_[0];
    heap_[0] = heap_.back();
    indices_[heap_[0]] = 0;
    indices_[x] = NO_IDX;
    heap_.pop_back();
    if (heap_.size() > 1) sift_down(0);
    return x;
  }

  // Re-positions a contained element whose key moved towards the top.
  void increased(int n) {
    identity_ = false;
    sift_up(indices_[n]);
  }
  // Re-positions a contained element after any key change.
  void update(int n) {
    identity_ = false;
    sift_up(indices_[n]);
    sift_down(indices_[n]);
  }

  // Keeps the elements for which keep(n) holds and rebuilds bottom-up.
  template <class Pred> void filter(Pred keep) {
    identity_ = false;
    std::size_t j = 0;
    for (std::size_t i = 0; i < heap_.size(); ++i) {
      if (keep(heap_[i])) {
        heap_[j] = heap_[i];
        indices_[heap_[i]] = static_cast<int>(j++);
      } else {
        indices_[heap_[i]] = NO_IDX;
      }
    }
    heap_.resize(j);
    for (std::size_t i = heap_.size() / 2; i-- > 0;)
      sift_down(i);
  }

  // Holds exactly the elements 0 .. n - 1, arranged bottom-up: under an
  // order without ties the same heap for removal as n inserts would give.
  // Under keys that are all equal (ties broken by the element) that heap is
  // 0 .. n - 1 in place; a heap still so since the last such call is cut or
  // extended at its end instead of rebuilt, so that repeating the call costs
  // what changed. The caller says whether every key is equal.
  void assign_first(int n, bool equal_keys = false) {
    const auto size = static_cast<std::size_t>(n);
    if (equal_keys && identity_) {
      while (heap_.size() > size) {
        indices_[heap_.back()] = NO_IDX;
        heap_.pop_back();
      }
      if (indices_.size() < size) indices_.resize(size, NO_IDX);
      for (std::size_t i = heap_.size(); i < size; ++i) {
        heap_.push_back(static_cast<int>(i));
        indices_[i] = static_cast<int>(i);
      }
      return;
    }
    clear();
    if (indices_.size() < size) indices_.resize(size, NO_IDX);
    heap_.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      heap_[i] = static_cast<int>(i);
      indices_[i] = static_cast<int>(i);
    }
    for (std::size_t i = size / 2; i-- > 0;)
      sift_down(i);
    identity_ = equal_keys;
  }

  void clear() {
    for (int n : heap_)
      indices_[n] = NO_IDX;
    heap_.clear();
    identity_ = true;
  }

private:
  static std::size_t parent(std::size_t i) { return (i - 1) >> 1; }

  void sift_up(std::size_t i) {
    int x = heap_[i];
    while (i != 0 && lt_(x, heap_[parent(i)])) {
      heap_[i] = heap_[parent(i)];
      indices_[heap_[i]] = static_cast<int>(i);
      i = parent(i);
    }
    heap_[i] = x;
    indices_[x] = static_cast<int>(i);
  }

  void sift_down(std::size_t i) {
    int x = heap_[i];
    std::size_t n = heap_.size();
    while (2 * i + 1 < n) {
      std::size_t child = 2 * i + 1;
      if (child + 1 < n && lt_(heap_[child + 1], heap_[child])) ++child;
      if (!lt_(heap_[child], x)) break;
      heap_[i] = heap_[child];
      indices_[heap_[i]] = static_cast<int>(i);
      i = child;
    }
    heap_[i] = x;
    indices_[x] = static_cast<int>(i);
  }

  Comp lt_;
  std::vector<int> heap_;
  std::vector<int> indices_;
  // The heap is 0 .. size() - 1 in place, as assign_first over equal keys
  // left it (or empty).
  bool identity_ = true;
};

} // namespace qrx
