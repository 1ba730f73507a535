// The process entry point.
#include "main/Wardex.h"

#include <sys/resource.h>

namespace {

// The decision-diagram operations recurse once per variable level, and a
// model with 10^5 variables needs tens of megabytes of stack. The package
// reruns an operation whose thread runs short on a thread with a larger
// stack, after abandoning the work done so far; letting the main thread's
// stack grow further (within the room the system leaves below it when the
// default limit is 8 MB) spares the deep operations of large models that
// second run. A limit already larger, or a hard limit below, is kept.
constexpr rlim_t kMainStack = rlim_t(96) << 20;

void widen_main_stack() {
  rlimit r{};
  if (getrlimit(RLIMIT_STACK, &r) != 0) return;
  if (r.rlim_cur == RLIM_INFINITY || r.rlim_cur >= kMainStack) return;
  rlim_t want = kMainStack;
  if (r.rlim_max != RLIM_INFINITY && r.rlim_max < want) want = r.rlim_max;
  if (want <= r.rlim_cur) return;
  r.rlim_cur = want;
  setrlimit(RLIMIT_STACK, &r);
}

} // namespace

int main(int argc, char** argv) {
  widen_main_stack();
  return Wardex_main(argc, argv);
}
