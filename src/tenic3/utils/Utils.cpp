/*
 * Reads process times and peak memory from the operating system and turns statistics into text.
 */
#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <sstream>

#include <sys/resource.h>
#include <time.h>

namespace tenic3 {

double get_cpu_time_sec() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double user = static_cast<double>(usage.ru_utime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec) / 1000000;
  const double system = static_cast<double>(usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_stime.tv_usec) / 1000000;
  return user + system;
}

double get_monotonic_time_sec() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

unsigned long get_mem_used_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives the peak resident size in kilobytes.
  return static_cast<unsigned long>(usage.ru_maxrss) * 1024UL;
}

ScopedTimer::ScopedTimer(double* accumulator)
    : accumulator_(accumulator), start_(get_monotonic_time_sec()), stop_(start_) {}

void ScopedTimer::stop() {
  // start_ stays put, so an explicit stop after 2 seconds and the destructor after 5 add 7 seconds
  // in total.
  stop_ = get_monotonic_time_sec();
  *accumulator_ = std::max(0.0, *accumulator_ + stop_ - start_);
}

void add_stat(Stats& stats, const std::string& name, double value) {
  std::ostringstream text;
  // Fixed notation makes the precision count decimals: 1234.5 gives "1234.500", whereas the
  // default format would count significant digits and give "1.23e+03".
  text.setf(std::ios::fixed);
  text.precision(3);
  text << value;
  stats.emplace_back(name, text.str());
}

void add_stat(Stats& stats, const std::string& name, long long value) {
  stats.emplace_back(name, std::to_string(value));
}

} // namespace tenic3
