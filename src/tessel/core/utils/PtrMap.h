// A map from pointers to small values kept in one flat array of slots
// (linear probing over a power-of-two array, at most 3/4 full), for memos
// that take one entry per node of a large model: an entry costs no
// allocation of its own and a lookup reads one slot in the usual case; a
// large array is kept in huge pages.
// Removal shifts the following entries back, so no deleted marks build up.
// A count known ahead (reserve_dense) may fill the array to 4/5 instead.
// The null key is allowed (held apart from the slots). The only walk over
// the entries (for_each) is for what their order cannot show, such as
// releasing the values: the order of the slots follows the addresses.
//
//   PtrMap<SymbType_ptr> types;
//   types.insert_or_assign(expr, t);     // true when the key was new
//   if (SymbType_ptr* t = types.find(expr)) ...;
//   types.erase(expr);
//   PtrMap<PtrMapMember> seen;           // a set: seen.insert_or_assign(e, {})
//
// The second parameter chooses where a key's probe starts. The default
// scatters the keys; PtrMapNearHome keeps the keys of one 4 KiB page of
// records (expression nodes, say) in a run of neighbouring slots, so that a
// pass that meets its keys about in the order they were allocated reads a
// few slots a cache line instead of a line per key, and a table far larger
// than the processor's caches costs a miss per page of keys rather than per
// key. Keys of another layout work as well, only with longer probes.
#pragma once

#include "tessel/core/utils/HugePages.h"
#include "tessel/core/utils/PtrMapFwd.h"
#include "tessel/core/utils/Prefetch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The value of a PtrMap used as a set.
struct PtrMapMember {};

// The starting positions of the probes (taken modulo the array's size).
// Fibonacci hashing: the high bits of the product.
struct PtrMapScatteredHome {
  static std::size_t position(const void* key) {
    const std::uint64_t h =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> 32);
  }
};

// The page's place is hashed, the key's offset within the page (in 32-byte
// steps, the size of a node record) is added to it: the 128 records of a page
// start their probes in consecutive slots.
struct PtrMapNearHome {
  static std::size_t position(const void* key) {
    const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    return PtrMapScatteredHome::position(reinterpret_cast<const void*>(a >> 12)) +
           static_cast<std::size_t>((a >> 5) & 127);
  }
};

template <class V, class Home> class PtrMap {
public:
  PtrMap() = default;
  PtrMap(const PtrMap&) = default;
  PtrMap& operator=(const PtrMap&) = default;
  // A map moved from is left empty: its count and load limit go with the
  // array, so that a later insertion grows a fresh one.
  PtrMap(PtrMap&& other) noexcept { swap(other); }
  PtrMap& operator=(PtrMap&& other) noexcept {
    PtrMap taken(std::move(other));
    swap(taken);
    return *this;
  }

  // The value of the key, or null when absent; valid until the next change.
  V* find(const void* key) {
    if (key == nullptr) return has_null_ ? &null_value_ : nullptr;
    if (count_ == 0) return nullptr;
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) return &s.value;
      if (s.key == nullptr) return nullptr;
    }
  }
  const V* find(const void* key) const { return const_cast<PtrMap*>(this)->find(key); }

  // Starts loading the slot a lookup of the key reads first, and changes
  // nothing: a caller about to look up or insert many keys asks a few keys
  // ahead, so that their memory waits overlap (with no slots the address is
  // null).
  void prefetch(const void* key) const { Prefetch_line(slots_.data() + home(key)); }

  // Sets the key's value; true when the key was not there before.
  bool insert_or_assign(const void* key, V value) {
    if (key == nullptr) {
      const bool added = !has_null_;
      has_null_ = true;
      null_value_ = std::move(value);
      return added;
    }
    if (count_ + 1 > grow_above_) grow(2 * (count_ + 1));
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) {
        s.value = std::move(value);
        return false;
      }
      if (s.key == nullptr) {
        s.key = key;
        s.value = std::move(value);
        ++count_;
        return true;
      }
    }
  }

  // Removes the key; false when it was absent.
  bool erase(const void* key) {
    if (key == nullptr) {
      const bool had = has_null_;
      has_null_ = false;
      null_value_ = V();
      return had;
    }
    if (count_ == 0) return false;
    std::size_t i = home(key);
    while (slots_[i].key != key) {
      if (slots_[i].key == nullptr) return false;
      i = (i + 1) & mask_;
    }
    // Backward shift: each later entry of the run whose home lies at or
    // before the hole (cyclically) moves into it.
    for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      if (slots_[j].key == nullptr) break;
      const std::size_t h = home(slots_[j].key);
      if (((j - h) & mask_) >= ((j - i) & mask_)) {
        slots_[i] = std::move(slots_[j]);
        i = j;
      }
    }
    slots_[i] = Slot();
    --count_;
    return true;
  }

  // Room for n entries without growing.
  void reserve(std::size_t n) {
    if (n > grow_above_) grow(n);
  }

  // Room for n entries, a count known ahead, in the smallest array that
  // holds them at most 4/5 full; the table then grows past 4/5 instead of
  // 3/4. A count just past 3/4 of a power of two takes an array half the
  // size reserve would.
  void reserve_dense(std::size_t n) {
    if (n <= grow_above_) return;
    const std::size_t size = slots_for(n, 4, 5);
    if (size > slots_.size()) rebuild(size);
    grow_above_ = std::max(grow_above_, 4 * slots_.size() / 5);
  }

  void clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    mask_ = 0;
    count_ = 0;
    grow_above_ = 0;
    has_null_ = false;
    null_value_ = V();
  }

  // Calls f(key, value) on every entry, in no order anyone may rely on.
  template <class F> void for_each(F&& f) {
    if (has_null_) f(static_cast<const void*>(nullptr), null_value_);
    for (Slot& s : slots_)
      if (s.key != nullptr) f(s.key, s.value);
  }

  template <class F> void for_each(F&& f) const {
    if (has_null_) f(static_cast<const void*>(nullptr), null_value_);
    for (const Slot& s : slots_)
      if (s.key != nullptr) f(s.key, s.value);
  }

  std::size_t size() const { return count_ + (has_null_ ? 1 : 0); }
  bool empty() const { return size() == 0; }

private:
  void swap(PtrMap& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(mask_, other.mask_);
    std::swap(count_, other.count_);
    std::swap(grow_above_, other.grow_above_);
    std::swap(has_null_, other.has_null_);
    std::swap(null_value_, other.null_value_);
  }

  // An empty value type takes no room: PtrMap<PtrMapMember> is a set of
  // pointers in one word a slot.
  struct Slot {
    const void* key = nullptr;
    [[no_unique_address]] V value = V();
  };

  std::size_t home(const void* key) const { return Home::position(key) & mask_; }

  // The smallest power of two, at least 16, that holds n entries at most
  // num/den full.
  static std::size_t slots_for(std::size_t n, std::size_t num, std::size_t den) {
    std::size_t size = 16;
    while (den * n > num * size)
      size *= 2;
    return size;
  }

  // Rebuilds the array with room for at least n entries.
  void grow(std::size_t n) {
    const std::size_t size = slots_for(n, 3, 4);
    if (size <= slots_.size()) return;
    rebuild(size);
  }

  // Moves the entries into an array of the size (a power of two, larger
  // than the array now); the load limit becomes 3/4 of it.
  void rebuild(std::size_t size) {
    std::vector<Slot, HugePageAllocator<Slot>> old = std::move(slots_);
    slots_.assign(size, Slot());
    mask_ = size - 1;
    grow_above_ = 3 * size / 4;
    for (Slot& s : old) {
      if (s.key == nullptr) continue;
      std::size_t i = home(s.key);
      while (slots_[i].key != nullptr)
        i = (i + 1) & mask_;
      slots_[i] = std::move(s);
    }
  }

  std::vector<Slot, HugePageAllocator<Slot>> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
  std::size_t grow_above_ = 0; // the most entries before an insertion grows the array
  bool has_null_ = false;
  V null_value_ = V();
};
