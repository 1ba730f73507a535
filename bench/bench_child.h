// One peer or program run as a finished child, timed in processor seconds,
// for the benchmarks that time both sides in one run.
#pragma once

#include "bench_time.h"
#include "support/subprocess.h"

#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Processor seconds and peak resident memory (kilobytes, the whole
// process) of one finished child.
struct ChildUse {
  double seconds = 0;
  long peak_kb = 0;
};

inline ChildUse use_of(const rusage& ru) {
  return {static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6,
          ru.ru_maxrss};
}

// Runs fn() in a forked child whose exit status is fn's result (0..255),
// into status (-1, with a message, when it did not exit normally).
template <class F> ChildUse forked(F&& fn, int& status) {
  std::fflush(stdout);
  status = -1;
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) _exit(fn());
  int ws = 0;
  rusage ru{};
  if (wait4(pid, &ws, 0, &ru) != pid) return {};
  if (WIFEXITED(ws))
    status = WEXITSTATUS(ws);
  else if (WIFSIGNALED(ws))
    std::fprintf(stderr, "a measured child ended by signal %d\n", WTERMSIG(ws));
  return use_of(ru);
}

} // namespace bench_support
