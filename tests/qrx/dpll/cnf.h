// Test-only helpers for the CDCL engine: loading a CNF into an engine,
// generators of CNF families, a model check. The DIMACS reader and writer
// and the runner of the reference SAT binaries are in support/dimacs.h.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "support/cnf_families.h"
#include "support/dimacs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qrx_test {

using test_support::Cnf;
using test_support::parse_dimacs;
using test_support::pigeonhole;
using test_support::random_ksat;
using test_support::run_oracle;
using test_support::to_dimacs;
using test_support::write_temp;

inline qrx::dpll::Lit to_lit(int d) {
  return qrx::dpll::mk_lit(std::abs(d) - 1, d < 0);
}

// Makes the variables and adds the clauses; false when adding already
// showed the set unsatisfiable.
inline bool load(qrx::DpllSolver& s, const Cnf& cnf) {
  while (s.next_var() < cnf.vars)
    s.new_var();
  bool ok = true;
  for (const auto& c : cnf.clauses) {
    std::vector<qrx::dpll::Lit> lits;
    for (int d : c)
      lits.push_back(to_lit(d));
    s.add_clause_inplace(lits, false, false);
    ok = ok && s.unsat_level_ < 0;
  }
  return ok;
}

// Every clause has a true literal under the engine's current assignment.
inline bool model_satisfies(const qrx::DpllSolver& s, const Cnf& cnf) {
  for (const auto& c : cnf.clauses) {
    bool sat = false;
    for (int d : c)
      sat = sat || s.is_true(to_lit(d));
    if (!sat) return false;
  }
  return true;
}

// Brute force over the cnf's variables: is there an assignment satisfying
// the clauses and the units with at most k of the `counted` variables true
// (no bound when k is negative)?
inline bool brute_sat(const Cnf& cnf, const std::vector<qrx::dpll::Lit>& units,
                      const std::vector<int>& counted = {}, int k = -1) {
  for (std::uint64_t m = 0; m < (std::uint64_t(1) << cnf.vars); ++m) {
    auto val = [&](qrx::dpll::Lit l) {
      return (((m >> qrx::dpll::var(l)) & 1u) != 0) != qrx::dpll::sign(l);
    };
    int n = 0;
    for (int v : counted)
      n += static_cast<int>((m >> v) & 1u);
    if (k >= 0 && n > k) continue;
    bool ok = true;
    for (qrx::dpll::Lit u : units)
      ok = ok && val(u);
    for (std::size_t c = 0; ok && c < cnf.clauses.size(); ++c) {
      bool sat = false;
      for (int d : cnf.clauses[c])
        sat = sat || val(to_lit(d));
      ok = sat;
    }
    if (ok) return true;
  }
  return false;
}

// A clause list as a sorted list of sorted literal lists.
inline std::vector<std::vector<qrx::dpll::Lit>>
clause_set(const std::vector<qrx::dpll::Clause*>& cs) {
  std::vector<std::vector<qrx::dpll::Lit>> out;
  for (const qrx::dpll::Clause* c : cs) {
    std::vector<qrx::dpll::Lit> lits(c->lits(), c->lits() + c->size());
    std::sort(lits.begin(), lits.end());
    out.push_back(lits);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Two XOR chains over the same n inputs in different orders, whose outputs
// must differ (unsat) or agree (sat).
inline Cnf parity_chains(int n, bool differ, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Cnf cnf;
  cnf.vars = n;
  auto fresh = [&] { return ++cnf.vars; };
  auto add_xor = [&](int out, int a, int b) {
    cnf.clauses.push_back({-out, a, b});
    cnf.clauses.push_back({-out, -a, -b});
    cnf.clauses.push_back({out, -a, b});
    cnf.clauses.push_back({out, a, -b});
  };
  auto chain = [&](std::vector<int> order) {
    int acc = order[0];
    for (std::size_t i = 1; i < order.size(); ++i) {
      int o = fresh();
      add_xor(o, acc, order[i]);
      acc = o;
    }
    return acc;
  };
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    order[static_cast<std::size_t>(i)] = i + 1;
  int a = chain(order);
  std::shuffle(order.begin(), order.end(), rng);
  int b = chain(order);
  if (differ) {
    cnf.clauses.push_back({a, b});
    cnf.clauses.push_back({-a, -b});
  } else {
    cnf.clauses.push_back({a, -b});
    cnf.clauses.push_back({-a, b});
  }
  return cnf;
}

// k-colouring of a random graph with the given number of edges.
inline Cnf colouring(int nodes, int edges, int k, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Cnf cnf;
  cnf.vars = nodes * k;
  auto x = [&](int n, int c) { return n * k + c + 1; };
  for (int n = 0; n < nodes; ++n) {
    std::vector<int> c;
    for (int i = 0; i < k; ++i)
      c.push_back(x(n, i));
    cnf.clauses.push_back(c);
    for (int i = 0; i < k; ++i)
      for (int j = i + 1; j < k; ++j)
        cnf.clauses.push_back({-x(n, i), -x(n, j)});
  }
  for (int e = 0; e < edges; ++e) {
    int a = static_cast<int>(rng() % static_cast<unsigned>(nodes));
    int b = static_cast<int>(rng() % static_cast<unsigned>(nodes));
    if (a == b) continue;
    for (int i = 0; i < k; ++i)
      cnf.clauses.push_back({-x(a, i), -x(b, i)});
  }
  return cnf;
}

} // namespace qrx_test
