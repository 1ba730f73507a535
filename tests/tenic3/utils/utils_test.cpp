// CPU time, peak memory, the scoped timer and the statistics formatters.
#include "tenic3/utils/Utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Spends at least `seconds` of CPU time.
void burn(double seconds) {
  const double until = tenic3::get_cpu_time_sec() + seconds;
  volatile unsigned long x = 0;
  while (tenic3::get_cpu_time_sec() < until)
    for (int i = 0; i < 10000; ++i)
      x = x + static_cast<unsigned long>(i);
}

TEST(ScopedTimer, AddsTheTimeOfItsBlockEvenWhenLeftByAnException) {
  double total = 1.0;
  {
    tenic3::ScopedTimer t(&total);
    burn(0.02);
  }
  EXPECT_GE(total, 1.02);
  double thrown = 0;
  try {
    tenic3::ScopedTimer t(&thrown);
    burn(0.02);
    throw std::runtime_error("left");
  } catch (const std::runtime_error&) {
  }
  EXPECT_GE(thrown, 0.02);
}

TEST(ScopedTimer, StoppedTwiceAddsTwiceAndNeverGoesNegative) {
  double total = 0;
  double first = 0;
  {
    tenic3::ScopedTimer t(&total);
    burn(0.02);
    t.stop();
    first = total;
    EXPECT_GE(first, 0.02);
  }
  EXPECT_GE(total, 2 * first);

  double negative = -100;
  { tenic3::ScopedTimer t(&negative); }
  EXPECT_EQ(negative, 0.0);
}

TEST(Utils, PeakMemoryCountsWhatWasTouched) {
  const unsigned long before = tenic3::get_mem_used_bytes();
  EXPECT_GT(before, 0u);
  const std::size_t size = 64u << 20;
  std::unique_ptr<char[]> block(new char[size]);
  std::memset(block.get(), 1, size);
  const unsigned long after = tenic3::get_mem_used_bytes();
  EXPECT_GE(after, before);
  EXPECT_GE(after, size);
  EXPECT_EQ(block[size - 1], 1);
}

TEST(Utils, StatisticsFormats) {
  tenic3::Stats stats;
  tenic3::add_stat(stats, "time", 2.5);
  tenic3::add_stat(stats, "zero", 0.0);
  tenic3::add_stat(stats, "round", 1234.5678);
  tenic3::add_stat(stats, "count", 17);
  tenic3::add_stat(stats, "below", -3);
  tenic3::add_stat(stats, "bytes", 1ul << 40);
  tenic3::add_stat(stats, "mb", (3ul << 20) >> 20);
  const tenic3::Stats expected = {{"time", "2.500"}, {"zero", "0.000"}, {"round", "1234.568"},
                                  {"count", "17"},   {"below", "-3"},   {"bytes", "1099511627776"},
                                  {"mb", "3"}};
  EXPECT_EQ(stats, expected);
}

} // namespace
