// Huge-page blocks: an anonymous mapping one page longer than the block,
// trimmed to the aligned part, then advised as huge pages.
#include "tessel/core/utils/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace {

std::size_t whole_pages(std::size_t bytes) {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

void advise(void* block, std::size_t length) {
#ifdef MADV_HUGEPAGE
  madvise(block, length, MADV_HUGEPAGE); // advice only: small pages work too
#else
  (void)block;
  (void)length;
#endif
}

} // namespace

void* HugePages_allocate(std::size_t bytes) {
  const std::size_t length = whole_pages(bytes);
  if (length == 0 || length + kHugePageBytes < length) return nullptr;
  void* raw = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = start + length + kHugePageBytes - (aligned + length);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* block = reinterpret_cast<void*>(aligned);
  advise(block, length);
  return block;
}

void* HugePages_enlarge(void* block, std::size_t old_bytes, std::size_t new_bytes) {
  const std::size_t old_length = whole_pages(old_bytes);
  const std::size_t new_length = whole_pages(new_bytes);
  if (new_length <= old_length) return block;
  // The kernel moves the pages without copying them; what it adds is zero.
  void* moved = mremap(block, old_length, new_length, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  advise(moved, new_length);
  return moved;
}

void HugePages_release(void* block, std::size_t bytes) {
  if (block != nullptr) munmap(block, whole_pages(bytes));
}
