// The bounds of an observation text before it is compiled: its size and
// the nesting of its groups and prefix operators, whatever its length.
#include "wardex/core/network/ObservationBounds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Repeats the whole string, not one character: times("![", 3) gives "![![![", so the result holds
// n * s.size() bytes, and n = 0 gives an empty text.
std::string times(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += s;
  return out;
}

TEST(ObservationBounds, RefusesDeepAndLongTextsOnly) {
  // Rows on either side of the limit are built from the constant, so they follow it when it
  // changes. With max / 2 + 1 copies of "![" there are at least max + 1 openers, whether max is
  // even or odd.
  const std::size_t max = OBSERVATION_MAX_NESTING;
  const struct {
    const char* what;
    // Flat rows must also fit the byte cap: the longest, 50000 copies of the 11-byte "x != -1 -> "
    // plus "y", takes 550001 bytes.
    std::string text;
    ObservationBound expected;
  } cases[] = {
      {"a flat conjunction", "x = 0" + times(" & v != 7", 50000), OBSERVATION_WITHIN},
      {"negations at the bound", times("!", max) + "x", OBSERVATION_WITHIN},
      {"one negation more", times("!", max + 1) + "x", OBSERVATION_TOO_DEEP},
      {"a million negations", times("!", 1000000) + "(level = 1)", OBSERVATION_TOO_DEEP},
      {"parentheses at the bound", times("(", max) + "x" + times(")", max), OBSERVATION_WITHIN},
      {"one parenthesis more", times("(", max + 1) + "x" + times(")", max + 1),
       OBSERVATION_TOO_DEEP},
      {"negations and brackets together", times("![", max / 2 + 1) + "x", OBSERVATION_TOO_DEEP},
      {"unary minus", "x = " + times("-", max + 1) + "1", OBSERVATION_TOO_DEEP},
      {"groups closed one after another", times("!(!x) & ", 50000) + "y", OBSERVATION_WITHIN},
      {"negated atoms in a row", times("!x | ", 50000) + "y", OBSERVATION_WITHIN},
      {"inequalities and implications", times("x != -1 -> ", 50000) + "y", OBSERVATION_WITHIN},
      {"subtractions", "x = 1" + times(" - 1", 50000), OBSERVATION_WITHIN},
      {"longer than the cap", std::string(OBSERVATION_MAX_BYTES + 1, ' '), OBSERVATION_TOO_LONG},
      {"exactly the cap", std::string(OBSERVATION_MAX_BYTES, ' '), OBSERVATION_WITHIN},
      {"unbalanced closing", times(")", 5000) + times("!", max) + "x", OBSERVATION_WITHIN},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the streamed label tells which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(Observation_check_bounds(c.text.data(), c.text.size()), c.expected) << c.what;
}

} // namespace
