// Generated small finite models for the differential tests of PSL checks:
// a scalar s over 2..max_states states with random initial states and
// successors, and the defines a and b as random sets of states.
#pragma once

#include "../support/finite_models.h"

#include <functional>
#include <sstream>
#include <string>

struct RandomModels {
  unsigned seed;
  unsigned rnd(unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  }

  std::string model(unsigned max_states) {
    return random_finite_model([this](unsigned k) { return rnd(k); }, "a", "b", max_states);
  }

  // Always, eventually, until, next and Boolean combinations over the
  // leaves, with one more case of the caller's (given the depth left).
  std::string temporal(int d, const std::function<std::string()>& leaf,
                       const std::function<std::string(int)>& extra) {
    if (d <= 0) return leaf();
    switch (rnd(7)) {
    case 0:
      return "always (" + temporal(d - 1, leaf, extra) + ")";
    case 1:
      return "eventually! (" + temporal(d - 1, leaf, extra) + ")";
    case 2:
      return "(" + temporal(d - 1, leaf, extra) + " until! " + temporal(d - 1, leaf, extra) + ")";
    case 3:
      return "(" + temporal(d - 1, leaf, extra) + " & " + temporal(d - 1, leaf, extra) + ")";
    case 4:
      return "(" + temporal(d - 1, leaf, extra) + " | " + temporal(d - 1, leaf, extra) + ")";
    case 5:
      return extra(d);
    default:
      return "next! (" + temporal(d - 1, leaf, extra) + ")";
    }
  }
};
