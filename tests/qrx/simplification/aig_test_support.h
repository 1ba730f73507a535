// Shared by the AIG tests: the 64-row truth table of an AIG literal over
// variables 1 to 6, computed from the node records alone.
#pragma once

#include "qrx/simplification/AigManager.h"

#include <cstdint>
#include <vector>

namespace qrx_test {

// Row r gives variable v (1 to 6) the value of bit v - 1 of r.
inline std::uint64_t var_table(int v) {
  static const std::uint64_t tables[6] = {0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL,
                                          0xF0F0F0F0F0F0F0F0ULL, 0xFF00FF00FF00FF00ULL,
                                          0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
  return tables[v - 1];
}

inline std::uint64_t aig_table(qrx::AigManager::Lit l) {
  using A = qrx::AigManager;
  qrx::hsh::HashMap<const A::Aig_*, std::uint64_t> memo;
  std::vector<const A::Aig_*> stack{A::node(l)};
  while (!stack.empty()) {
    const A::Aig_* n = stack.back();
    if (memo.find(n) != memo.end()) {
      stack.pop_back();
      continue;
    }
    if (n->child1 == 0) {
      memo[n] = n->child0 == 0 ? ~0ULL : var_table(static_cast<int>(n->child0));
      stack.pop_back();
      continue;
    }
    auto m0 = memo.find(A::node(n->child0));
    auto m1 = memo.find(A::node(n->child1));
    if (m0 == memo.end() || m1 == memo.end()) {
      if (m0 == memo.end()) stack.push_back(A::node(n->child0));
      if (m1 == memo.end()) stack.push_back(A::node(n->child1));
      continue;
    }
    const std::uint64_t t0 = A::is_complemented(n->child0) ? ~m0->second : m0->second;
    const std::uint64_t t1 = A::is_complemented(n->child1) ? ~m1->second : m1->second;
    memo[n] = t0 & t1;
    stack.pop_back();
  }
  const std::uint64_t t = memo.find(A::node(l))->second;
  return A::is_complemented(l) ? ~t : t;
}

} // namespace qrx_test
