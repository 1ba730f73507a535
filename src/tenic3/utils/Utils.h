// Process figures and statistics helpers of the engines: CPU time, a cheap
// monotonic clock, peak memory, a timer that adds the time of a block to a statistics field, and
// the formatters that append (name, value) pairs to a statistics list.
//
//   double solve_time = 0;
//   {
//     tenic3::ScopedTimer t(&solve_time);
//     ...                                   // even when left by an exception
//   }
//   tenic3::Stats stats;
//   tenic3::add_stat(stats, "solve_time", solve_time);   // "0.012"
//   tenic3::add_stat(stats, "queries", 17);              // "17"
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tenic3 {

// An engine's statistics: (name, value text) pairs in a fixed order.
typedef std::vector<std::pair<std::string, std::string>> Stats;

// User plus system CPU time of the process, in seconds.
double get_cpu_time_sec();

// A monotonic clock in seconds, read without a system call (the C library
// answers it in user space): cheap enough to time every SAT query, where
// the CPU time costs a system call of about a microsecond.
double get_monotonic_time_sec();

// The largest resident size the process has had so far, in bytes.
unsigned long get_mem_used_bytes();

// Adds the time (on the monotonic clock) from its construction to
// *accumulator when stopped, which the destructor does; the field never
// goes below 0.
class ScopedTimer {
public:
  explicit ScopedTimer(double* accumulator);
  ~ScopedTimer() { stop(); }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

  // Adds the time since the start (again, when called twice).
  void stop();

private:
  double* accumulator_;
  double start_;
  double stop_;
};

// Appends (name, value): a floating value in fixed notation with three
// decimals, an integer plainly.
void add_stat(Stats& stats, const std::string& name, double value);
void add_stat(Stats& stats, const std::string& name, long long value);
template <class T>
std::enable_if_t<std::is_integral_v<T>> add_stat(Stats& stats, const std::string& name, T value) {
  if constexpr (std::is_unsigned_v<T>)
    stats.emplace_back(name, std::to_string(static_cast<unsigned long long>(value)));
  else
    add_stat(stats, name, static_cast<long long>(value));
}

} // namespace tenic3
