// Running the `z3` binary beside the engine: z3's answer on an SMT-LIB file;
// the timing helpers come with it.
#pragma once

#include "../bench_time.h"

#include <algorithm>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench_support {

// Runs z3 on the file without a shell; its answer (1 sat, 0 unsat), or -1
// (also when a time limit in seconds is given and z3 reaches it). The
// limit is z3's own (wall clock), or with `cpu_limit` one on processor
// time, which z3 reaches when the system stops it.
inline int run_z3(const std::string& file, int timeout_s = 0, bool cpu_limit = false) {
  const std::string limit = "-T:" + std::to_string(timeout_s);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    if (cpu_limit && timeout_s > 0) {
      const rlim_t t = static_cast<rlim_t>(timeout_s);
      const rlimit cpu{t, t + 1};
      setrlimit(RLIMIT_CPU, &cpu);
      execlp("z3", "z3", file.c_str(), static_cast<char*>(nullptr));
    } else if (timeout_s > 0)
      execlp("z3", "z3", limit.c_str(), file.c_str(), static_cast<char*>(nullptr));
    else
      execlp("z3", "z3", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out.rfind("unsat", 0) == 0) return 0;
  if (out.rfind("sat", 0) == 0) return 1;
  return -1;
}

} // namespace bench_support
