// Generated CNF families for the SAT tests and benchmarks: random k-SAT
// and the pigeonhole formulas.
//
//   test_support::Cnf cnf = test_support::random_ksat(100, 426, 3, seed);  // near the threshold
#pragma once

#include "support/dimacs.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace test_support {

// Random k-SAT: m clauses of k distinct variables.
inline Cnf random_ksat(int vars, int clauses, int k, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Cnf cnf;
  cnf.vars = vars;
  for (int i = 0; i < clauses; ++i) {
    std::vector<int> c;
    while (static_cast<int>(c.size()) < k) {
      int v = static_cast<int>(rng() % static_cast<unsigned>(vars)) + 1;
      bool dup = false;
      for (int x : c)
        dup = dup || std::abs(x) == v;
      if (!dup) c.push_back(rng() & 1 ? v : -v);
    }
    cnf.clauses.push_back(c);
  }
  return cnf;
}

// Pigeons into holes, each pigeon somewhere, no two in one hole.
inline Cnf pigeonhole(int pigeons, int holes) {
  Cnf cnf;
  cnf.vars = pigeons * holes;
  auto x = [&](int p, int h) { return p * holes + h + 1; };
  for (int p = 0; p < pigeons; ++p) {
    std::vector<int> c;
    for (int h = 0; h < holes; ++h)
      c.push_back(x(p, h));
    cnf.clauses.push_back(c);
  }
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p < pigeons; ++p)
      for (int q = p + 1; q < pigeons; ++q)
        cnf.clauses.push_back({-x(p, h), -x(q, h)});
  return cnf;
}

} // namespace test_support
