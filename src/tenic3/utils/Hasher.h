// The library's hash functor for its integer keys: a SAT literal hashes to
// its own value.
//
//   std::unordered_set<tenic3::SatLit, tenic3::Hasher> core;
#pragma once

#include <cstddef>

namespace tenic3 {

struct Hasher {
  std::size_t operator()(int x) const { return static_cast<std::size_t>(x); }
};

} // namespace tenic3
