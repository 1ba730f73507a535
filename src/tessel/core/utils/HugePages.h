// Memory in whole 2 MiB pages for the large flat tables and the node records
// of a big model: the block is aligned to a page and the kernel is asked to
// back it with transparent huge pages, so that the random lookups into it do
// not miss the address-translation cache (and fault a 4 KiB page) on nearly
// every access. Where the kernel keeps small pages the block works the same.
// The memory comes zeroed.
//
//   void* p = HugePages_allocate(bytes);   // null when no memory
//   ...
//   HugePages_release(p, bytes);           // the same byte count
//   std::vector<Slot, HugePageAllocator<Slot>> slots; // a flat table
#pragma once

#include <cstddef>
#include <new>

// The size of one page: blocks are whole multiples of it.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A zeroed block of at least the bytes, aligned to a huge page; null when the
// memory cannot be had.
void* HugePages_allocate(std::size_t bytes);

// Makes a block of old_bytes at least new_bytes long, keeping its contents
// and zeroing the rest; null (the old block still valid) when it cannot.
void* HugePages_enlarge(void* block, std::size_t old_bytes, std::size_t new_bytes);

// Returns a block of HugePages_allocate (or HugePages_enlarge) of the bytes
// it was asked with; a null block is ignored.
void HugePages_release(void* block, std::size_t bytes);

// An allocator for the flat tables kept in a std::vector: an array of a huge
// page or more is a huge-page block, a smaller one comes from the heap.
template <class T> struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <class U> HugePageAllocator(const HugePageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (bytes < kHugePageBytes) return static_cast<T*>(::operator new(bytes));
    void* block = HugePages_allocate(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePageBytes)
      ::operator delete(p);
    else
      HugePages_release(p, bytes);
  }
  template <class U> bool operator==(const HugePageAllocator<U>&) const { return true; }
  template <class U> bool operator!=(const HugePageAllocator<U>&) const { return false; }
};
