// Two small containers of the simplex. VarSet: a sorted set of variables
// with lazy deletion (an entry 2v, bit 0 marking it deleted), compacted
// when fewer than a quarter of its entries are live. VarMap: a vector
// indexed by variable that grows on access, optionally tracking which
// indices are present.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace qrx::la {

// Entries are sorted by variable, with at most one for each: 5 is stored as 10 while live and as
// 11 once deleted. Size and emptiness go by live_count, not by the length of the vector.
class VarSet {
public:
  // Holds raw pointers into the entries, so an insertion, a compacting erase or a merge can
  // invalidate it. It carries the end as well, because skipping deleted entries must know where to
  // stop.
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = const int*;
    using reference = int;
    const_iterator() : p_(nullptr), e_(nullptr) {}
    const_iterator(const int* p, const int* e) : p_(p), e_(e) { skip(); }
    int operator*() const { return *p_ >> 1; }
    const_iterator& operator++() {
      ++p_;
      skip();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.p_ == b.p_;
    }

  private:
    void skip() {
      while (p_ != e_ && (*p_ & 1) != 0)
        ++p_;
    }
    const int* p_;
    const int* e_;
  };

  const_iterator begin() const { return {data(), data() + entries.size()}; }
  const_iterator end() const { return {data() + entries.size(), data() + entries.size()}; }
  std::size_t size() const { return live_count; }
  bool empty() const { return live_count == 0; }

  // Whether v was added (a deleted entry of v is revived).
  std::pair<const_iterator, bool> insert(int v) {
    // The search ignores bit 0, so it finds a deleted entry of v too; reviving that one spares
    // shifting the later entries.
    auto it = lower(v);
    bool added = false;
    if (it != entries.end() && (*it >> 1) == v) {
      if ((*it & 1) != 0) {
        *it &= ~1;
        ++live_count;
        added = true;
      }
    } else {
      it = entries.insert(it, 2 * v);
      ++live_count;
      added = true;
    }
    return {const_iterator(&*it, data() + entries.size()), added};
  }
  bool contains(int v) const {
    auto it = const_cast<VarSet*>(this)->lower(v);
    return it != entries.end() && *it == 2 * v;
  }
  void erase(int v) {
    auto it = lower(v);
    // Comparing with 2 * v leaves out deleted entries, so erasing twice does not lower the count
    // twice.
    if (it != entries.end() && *it == 2 * v) {
      *it |= 1;
      --live_count;
      compact();
    }
  }
  void compact() {
    // With 8 entries, 2 live ones are still enough to stay, while 1 triggers the sweep. When none
    // is live, the vector is emptied.
    if (4 * live_count >= entries.size()) return;
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](int e) { return (e & 1) != 0; }),
        entries.end());
  }
  // Merges two sorted sequences and drops the deleted entries of both: {1, 3} and {3, 4} give 2,
  // 6, 8. The result is swapped in at the end, so o may be this very set.
  void merge(const VarSet& o) {
    std::vector<int> out;
    out.reserve(live_count + o.live_count);
    auto a = begin(), ae = end();
    auto b = o.begin(), be = o.end();
    while (!(a == ae) || !(b == be)) {
      if (b == be || (!(a == ae) && *a < *b)) {
        out.push_back(2 * *a);
        ++a;
      } else if (a == ae || *b < *a) {
        out.push_back(2 * *b);
        ++b;
      } else {
        out.push_back(2 * *a);
        ++a;
        ++b;
      }
    }
    entries.swap(out);
    live_count = entries.size();
  }
  void clear() {
    entries.clear();
    live_count = 0;
  }
  std::size_t num_entries() const { return entries.size(); }

private:
  const int* data() const { return entries.data(); }
  std::vector<int>::iterator lower(int v) {
    return std::lower_bound(entries.begin(), entries.end(), v,
                            [](int e, int x) { return (e >> 1) < x; });
  }

  std::vector<int> entries;
  std::size_t live_count = 0;
};

template <class T, bool Grow, bool Track> class VarMap {
public:
  // With Track, access alone marks i as present, even if nothing is assigned; use get() or
  // contains() to look without that effect. Growth can move the values, so earlier references may
  // dangle.
  T& operator[](int i) {
    const auto k = static_cast<std::size_t>(i);
    if (k >= values.size()) {
      // At least doubles: with 8 slots, index 8 gives 16 and index 40 gives 41.
      const std::size_t n = std::max(k + 1, 2 * values.size());
      values.resize(n, T());
      if (Track) present.resize(n, 0);
    }
    if (Track && present[k] == 0) {
      present[k] = 1;
      ++count;
    }
    return values[k];
  }
  // Reads without growing; the default value beyond the end.
  const T& get(int i) const {
    static const T none{};
    // A negative i turns into a huge index and so reads as beyond the end.
    const auto k = static_cast<std::size_t>(i);
    return k < values.size() ? values[k] : none;
  }
  bool contains(int i) const {
    const auto k = static_cast<std::size_t>(i);
    return k < values.size() && present[k] != 0;
  }
  // i must be present: there is no range check, and the count drops unconditionally. The slot
  // itself stays, so size() is unchanged.
  void remove(int i) {
    const auto k = static_cast<std::size_t>(i);
    values[k] = T();
    present[k] = 0;
    --count;
  }
  std::size_t size() const { return values.size(); }
  std::size_t num_present() const { return count; }
  void resize(std::size_t n) {
    values.resize(n, T());
    if (Track) present.resize(n, 0);
  }
  void reserve(std::size_t n) {
    values.reserve(n);
    if (Track) present.reserve(n);
  }

private:
  std::vector<T> values;
  std::vector<char> present;
  std::size_t count = 0;
};

} // namespace qrx::la
