// Time limits of tests on busy machines. Every alarm, watchdog and oracle
// time-out of a test is given at its quiet-machine value and scaled by the
// factor in the environment variable WARDEX_TEST_TIME_SCALE (default 1; a
// value below 1 counts as 1), which CI and slow machines can set. A limit
// decides no test by itself: an oracle that runs out is retried with a
// larger limit and then counted as undecided.
#pragma once

#include <cstdlib>

namespace wardex_test {

inline double time_scale() {
  const char* text = std::getenv("WARDEX_TEST_TIME_SCALE");
  if (text == nullptr || *text == '\0') return 1.0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  return end != text && v > 1.0 ? v : 1.0;
}

// A limit in seconds or milliseconds, scaled.
inline unsigned scaled(unsigned limit) {
  const double v = limit * time_scale();
  return v > 4e9 ? 4000000000u : static_cast<unsigned>(v);
}

// The share of oracle checks that may stay undecided (time-outs and
// unknowns after the retry) before a differential test fails.
constexpr int kMaxUndecidedPercent = 5;

} // namespace wardex_test
