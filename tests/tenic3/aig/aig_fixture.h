// Shared helpers of the AIG tests: exhaustive evaluation of literals as truth
// tables over variables 1 to 6, and a generator of random AIGs.
#pragma once

#include "tenic3/aig/AigManager.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace tenic3_test {

using tenic3::AigManager;

// The truth table of variable i (1 to 6) over 64 assignments; bit r of the
// table is the value under the assignment where variable i is bit i-1 of r.
inline std::uint64_t var_table(int i) {
  static const std::uint64_t masks[6] = {0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL,
                                         0xF0F0F0F0F0F0F0F0ULL, 0xFF00FF00FF00FF00ULL,
                                         0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
  return i == 0 ? ~0ULL : masks[i - 1];
}

// Evaluates literals of one manager over all 64 assignments of variables 1-6,
// reading the nodes in id order (ids are topological).
class TruthTables {
public:
  explicit TruthTables(const AigManager& m) : m_(m), table_(1, 0) {}

  std::uint64_t operator()(unsigned long lit) {
    while (table_.size() <= m_.node_count()) {
      const AigManager::Aig_* n = m_.node_at(table_.size());
      if (n->right == 0) {
        table_.push_back(var_table(static_cast<int>(n->left)));
      } else {
        table_.push_back(of(n->left) & of(n->right));
      }
    }
    return of(lit);
  }

private:
  std::uint64_t of(unsigned long lit) const {
    const std::uint64_t t = table_[AigManager::aig_id(lit)];
    return AigManager::aig_is_negated(lit) ? ~t : t;
  }

  const AigManager& m_;
  std::vector<std::uint64_t> table_; // by node id
};

// Builds `gates` random conjunctions over variables 1..inputs (inputs at most
// 6 when the result is to be evaluated with TruthTables) through aig_and, with
// random signs and operands drawn from everything built so far. Answers every
// literal built, the variables first. `seen` is told each conjunction's
// operands and result.
inline std::vector<unsigned long>
random_aig(AigManager& m, int inputs, int gates, std::mt19937& rng,
           const std::function<void(unsigned long, unsigned long, unsigned long)>& seen = {}) {
  std::vector<unsigned long> pool;
  for (int i = 1; i <= inputs; ++i)
    pool.push_back(m.aig_var(i));
  for (int g = 0; g < gates; ++g) {
    // Prefer recent literals so that deep structures appear.
    std::uniform_int_distribution<std::size_t> any(0, pool.size() - 1);
    std::size_t lo = pool.size() > 8 ? pool.size() - 8 : 0;
    std::uniform_int_distribution<std::size_t> recent(lo, pool.size() - 1);
    unsigned long a = pool[(rng() & 1) ? recent(rng) : any(rng)];
    unsigned long b = pool[(rng() & 1) ? recent(rng) : any(rng)];
    if (rng() & 1) a = AigManager::aig_not(a);
    if (rng() & 1) b = AigManager::aig_not(b);
    pool.push_back(m.aig_and(a, b));
    if (seen) seen(a, b, pool.back());
  }
  return pool;
}

} // namespace tenic3_test
