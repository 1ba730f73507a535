#include "mon.hpp" // first: the header compiles on its own
#include <cstdio>

int main() {
  rvsynth::mon m;
  std::vector<long> zero{0}, none;
  std::printf("C++: %d\n", m.run(zero, rvsynth::HARD_RESET));
  std::printf("C++: %d\n", m.run(zero, rvsynth::NO_RESET));
  std::printf("C++: %d\n", m.run(none, rvsynth::HARD_RESET));
  std::printf("C++ old: %d\n", m.run(0L, 1));
  return 0;
}
