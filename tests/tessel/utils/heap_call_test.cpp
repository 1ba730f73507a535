// Rules run by HeapCall: their results and side effects come in the order of
// the plain recursion, a nesting far deeper than the call stack holds costs
// no call frames, and an exception thrown deep down reaches the caller of
// the walk with every frame released.
#include "tessel/core/utils/HeapCall.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A binary tree given by its shape: a node k has children 2k+1 and 2k+2
// below n; the walk lists the nodes in post order and sums them, and stops
// the right subtree when the left sum is odd (a short-circuit).
struct Tree {
  int n;
  std::vector<int> visited;
  HeapCall<long> sum(int k) {
    if (k >= n) return HeapCall<long>::ready(0);
    return node(k);
  }
  HeapCall<long> node(int k) {
    const long l = co_await sum(2 * k + 1);
    const long r = l % 2 != 0 ? 0 : co_await sum(2 * k + 2);
    visited.push_back(k);
    co_return l + r + k;
  }
  long plain(int k, std::vector<int>& order) const {
    if (k >= n) return 0;
    const long l = plain(2 * k + 1, order);
    const long r = l % 2 != 0 ? 0 : plain(2 * k + 2, order);
    order.push_back(k);
    return l + r + k;
  }
};

HeapCall<long> chain(long depth) {
  if (depth == 0) co_return 0;
  co_return 1 + co_await chain(depth - 1);
}

int live_frames = 0;
struct Counted {
  Counted() { ++live_frames; }
  ~Counted() { --live_frames; }
};

HeapCall<int> failing(int depth) {
  Counted c;
  if (depth == 0) throw std::runtime_error("bottom");
  co_return co_await failing(depth - 1);
}

HeapCall<std::string> caught(int depth) {
  try {
    co_await failing(depth);
  } catch (const std::runtime_error& e) {
    co_return std::string("caught ") + e.what();
  }
  co_return "not thrown";
}

TEST(HeapCall, ResultsAndOrderAreThoseOfThePlainRecursion) {
  for (int n : {0, 1, 2, 7, 100, 1000}) {
    Tree t{n, {}};
    std::vector<int> order;
    const long expected = t.plain(0, order);
    EXPECT_EQ(HeapCall_run(t.sum(0)), expected) << n;
    EXPECT_EQ(t.visited, order) << n;
  }
}

TEST(HeapCall, ANestingOfAMillionCostsNoCallStack) {
  EXPECT_EQ(HeapCall_run(chain(1000000)), 1000000);
}

TEST(HeapCall, AnExceptionReachesTheCallerAndReleasesEveryFrame) {
  EXPECT_THROW(HeapCall_run(failing(100000)), std::runtime_error);
  EXPECT_EQ(live_frames, 0);
  EXPECT_EQ(HeapCall_run(caught(1000)), "caught bottom");
  EXPECT_EQ(live_frames, 0);
}

} // namespace
