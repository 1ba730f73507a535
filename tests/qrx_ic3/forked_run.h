// Runs a piece of a test in a forked child under an alarm, so that a run
// that does not come back shows as a failure rather than a hung test:
//
//   const int r = qrx_ic3_test::run_forked(20, [] { return int(prover.prove(0)); });
//
// The child's result is its exit status (0..255); -2 when it did not exit
// by itself (the alarm, a crash, or an exception out of the run, which the
// child never hands on: the test framework would catch it there and run the
// remaining tests in the child, whose exit status would pass for a result),
// -3 when it could not be started.
//
// Many small runs share children (a fork of a large test costs more than
// most checks): run_forked_each runs body(0) .. body(n - 1) in as few
// children as it can, each item under its own alarm, and starts a new child
// after the item that did not come back.
//
// The alarms are scaled by the test time factor (support/test_time.h).
#pragma once

#include "support/test_time.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace qrx_ic3_test {

// Ends a child that cannot give a result, as a crash does (without a core
// file).
[[noreturn]] inline void die() {
  kill(getpid(), SIGKILL);
  _exit(255);
}

template <class F> int run_forked(unsigned seconds, F&& run) {
  const pid_t pid = fork();
  if (pid < 0) return -3;
  if (pid == 0) {
    alarm(wardex_test::scaled(seconds));
    int r = 0;
    try {
      r = run();
    } catch (...) {
      die();
    }
    _exit(r & 0xff);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

// Results per item: 0..255, -2 for an item whose child did not come back,
// -3 for items that could not be started.
template <class F> std::vector<int> run_forked_each(unsigned seconds, size_t n, F&& body) {
  std::vector<int> out(n, -3);
  size_t next = 0;
  while (next < n) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      break;
    }
    if (pid == 0) {
      close(fds[0]);
      for (size_t i = next; i < n; ++i) {
        alarm(wardex_test::scaled(seconds));
        int v = 0;
        try {
          v = body(i);
        } catch (...) {
          die();
        }
        const unsigned char r = static_cast<unsigned char>(v & 0xff);
        if (write(fds[1], &r, 1) != 1) _exit(1);
      }
      _exit(0);
    }
    close(fds[1]);
    unsigned char r = 0;
    while (next < n && read(fds[0], &r, 1) == 1)
      out[next++] = r;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (next < n) out[next++] = -2;
  }
  return out;
}

} // namespace qrx_ic3_test
