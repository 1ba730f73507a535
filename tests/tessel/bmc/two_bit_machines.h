// Machines over two Boolean state variables a and b, written both as model
// text and as explicit rules on states (bit 0 is a, bit 1 is b), for the
// tests that compare the BMC circuits with explicit paths.
#pragma once

#include <functional>

using St = int;
inline bool A(St s) {
  return (s & 1) != 0;
}
inline bool B(St s) {
  return (s & 2) != 0;
}

// The model text and its rules; fair is null without fairness conditions.
struct TwoBitMachine {
  const char* text;
  std::function<bool(St)> init, invar, fair;
  std::function<bool(St, St)> trans;
};
