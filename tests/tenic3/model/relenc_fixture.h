// A small model with the shape of a relational encoding, as AIGER text,
// for the pattern finder and the recoding of the rarity simulation prover:
//   inputs i1 (var 1), i2 (var 2), i3 (var 3);
//   l4 := i1 and l5 := !i2 store inputs, l6 := 1 is the initialised flag,
//   l7 := l6 copies it, l8 := (i1 & i3) | (l4 & i2) is the guarding latch;
//   bad = i3 & l8 (the property's AND node has l8 as its right operand).
// Every latch starts false. Lane 3 of the rarity simulation (all inputs
// true) reaches bad at step 1.
#pragma once

#include <string>

namespace tenic3_test {

inline const std::string kRelencAag = "aag 12 3 5 0 4 1\n"
                                      "2\n4\n6\n"
                                      "8 2\n10 5\n12 1\n14 12\n16 23\n"
                                      "24\n"
                                      "18 2 6\n"
                                      "20 8 4\n"
                                      "22 19 21\n"
                                      "24 6 16\n";

// The fixture with the first occurrence of `from` replaced by `to`.
inline std::string relenc_variant(const std::string& from, const std::string& to) {
  std::string s = kRelencAag;
  s.replace(s.find(from), from.size(), to);
  return s;
}

} // namespace tenic3_test
