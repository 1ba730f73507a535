// Huge-page blocks: aligned, zeroed and writable over every byte asked for;
// enlarged with their contents kept and the rest zero; and the allocator of
// the flat tables handing out both small and huge arrays to a vector.
#include "tessel/core/utils/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(HugePages, BlocksAreAlignedZeroedAndEnlargedWithTheirContents) {
  for (std::size_t bytes :
       {std::size_t{1}, kHugePageBytes, kHugePageBytes + 1, 3 * kHugePageBytes}) {
    auto* block = static_cast<unsigned char*>(HugePages_allocate(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePageBytes, 0U) << bytes;
    EXPECT_EQ(block[0], 0) << bytes;
    EXPECT_EQ(block[bytes - 1], 0) << bytes;
    std::memset(block, 0xA5, bytes);

    const std::size_t larger = 2 * bytes + kHugePageBytes;
    auto* enlarged = static_cast<unsigned char*>(HugePages_enlarge(block, bytes, larger));
    ASSERT_NE(enlarged, nullptr) << bytes;
    EXPECT_EQ(enlarged[0], 0xA5) << bytes;
    EXPECT_EQ(enlarged[bytes - 1], 0xA5) << bytes;
    EXPECT_EQ(enlarged[larger - 1], 0) << bytes;
    HugePages_release(enlarged, larger);
  }
  EXPECT_EQ(HugePages_allocate(0), nullptr);
  HugePages_release(nullptr, 10); // ignored
}

TEST(HugePages, AllocatorServesVectorsBelowAndAboveAPage) {
  std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> table;
  for (std::uint64_t i = 0; i < 3 * kHugePageBytes / sizeof(std::uint64_t); ++i)
    table.push_back(i * 7); // grows from heap arrays into huge-page blocks
  for (std::uint64_t i = 0; i < table.size(); i += 4099)
    ASSERT_EQ(table[i], i * 7) << i;
  table.assign(16, 1); // a small array again after a huge one
  table.shrink_to_fit();
  EXPECT_EQ(table.size(), 16U);
  EXPECT_EQ(table.back(), 1U);
}

} // namespace
