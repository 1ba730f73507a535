// Runs a piece of a test in a forked child under an alarm, so that a run
// that does not come back shows as a failure rather than a hung test:
//
//   const int r = qrx_ic3_test::run_forked(20, [] { return prover.prove(0); });
//
// The child's result is its exit status (0..255); -2 when it did not exit
// by itself (the alarm or a crash), -3 when it could not be started.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace qrx_ic3_test {

template <class F> int run_forked(unsigned seconds, F&& run) {
  const pid_t pid = fork();
  if (pid < 0) return -3;
  if (pid == 0) {
    alarm(seconds);
    _exit(run() & 0xff);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

} // namespace qrx_ic3_test
