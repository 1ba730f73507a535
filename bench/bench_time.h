// Processor time and medians for the benchmarks that time both sides in one
// run: the engine in this process, the peer binaries as finished children.
#pragma once

#include <algorithm>
#include <sys/resource.h>
#include <vector>

namespace bench_support {

// User plus system seconds of this process (RUSAGE_SELF) or of its finished
// children (RUSAGE_CHILDREN).
inline double cpu(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// The upper median; 0 for no samples.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace bench_support
