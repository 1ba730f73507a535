// Rotation of a bit vector (of either bit-blaster's literals) by a fixed
// amount; amounts at or above the width wrap around it.
#pragma once

#include <vector>

namespace qrx::bv {

template <class L> std::vector<L> rotate_left(const std::vector<L>& x, unsigned long amount) {
  const std::size_t w = x.size();
  std::vector<L> r(w);
  for (std::size_t i = 0; i < w; ++i)
    r[(i + amount) % w] = x[i];
  return r;
}

template <class L> std::vector<L> rotate_right(const std::vector<L>& x, unsigned long amount) {
  return x.empty() ? x : rotate_left(x, x.size() - amount % x.size());
}

} // namespace qrx::bv
