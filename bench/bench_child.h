// One peer or program run as a finished child, timed in processor seconds,
// for the benchmarks that time both sides in one run.
#pragma once

#include "bench_time.h"
#include "support/subprocess.h"

#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace bench_support {

// Processor seconds of one finished child into seconds; false (with its
// output on the standard error) when it failed.
inline bool timed_child(const std::vector<std::string>& argv, double& seconds) {
  const double before = cpu(RUSAGE_CHILDREN);
  const test_support::RunResult r = test_support::run_program(argv);
  seconds = cpu(RUSAGE_CHILDREN) - before;
  if (r.status != 0) std::fprintf(stderr, "%s failed:\n%s\n", argv[0].c_str(), r.output.c_str());
  return r.status == 0;
}

} // namespace bench_support
