// A forked run hands back what the run returned, and a run that throws
// shows as one that did not come back: its exception never reaches the test
// framework in the child, whose exit status would pass for a result.
#include "qrx_ic3/forked_run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

int run_case(int c) {
  if (c < 0) throw std::runtime_error("no answer");
  return c;
}

TEST(ForkedRun, ResultsAndExceptions) {
  struct Case {
    int run;
    int expected;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {255, 255}, {-1, -2}};
  for (const Case& c : cases)
    EXPECT_EQ(qrx_ic3_test::run_forked(20, [&] { return run_case(c.run); }), c.expected) << c.run;
  // One child runs the items while they come back; a new one takes over
  // after an item that threw.
  const std::vector<int> items = {1, -1, 0, -1, -1, 7};
  const std::vector<int> r = qrx_ic3_test::run_forked_each(
      20, items.size(), [&](std::size_t i) { return run_case(items[i]); });
  EXPECT_EQ(r, (std::vector<int>{1, -2, 0, -2, -2, 7}));
}

} // namespace
