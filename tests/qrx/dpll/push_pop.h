// A random round of backtrack points, shared by the plain engine tests and
// the theory tests: a base of random clauses, then two nested points, each
// adding new variables and random clauses over old and new ones. Every
// answer is checked against brute force, and each pop must give back the
// problem clauses, the variable count and the answer of before its push.
#pragma once

#include "qrx/dpll/cnf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qrx_test {

// make_var() makes one new variable and tells whether it counts for the
// bound k (as in brute_sat); `counted` holds the counted base variables.
// Adds the number of satisfiable and unsatisfiable answers to `answers`.
inline void check_push_pop(
    std::pair<int, int>& answers, qrx::DpllSolver& s, std::uint32_t seed, int base_vars,
    const std::function<std::pair<int, bool>()>& make_var, std::vector<int> counted, int k,
    const std::function<void()>& after_solve = [] {}) {
  std::mt19937 rng(seed);
  Cnf cnf = random_ksat(base_vars, 3 * base_vars + static_cast<int>(seed % 7), 3, seed);
  load(s, cnf);
  const std::string what = "seed " + std::to_string(seed);
  auto check = [&](const Cnf& f, const char* step) {
    Cnf all = f;
    all.vars = s.next_var();
    const bool expect = brute_sat(all, {}, counted, k);
    ASSERT_EQ(s.solve(), expect) << what << " " << step;
    ++(expect ? answers.first : answers.second);
    after_solve();
  };
  check(cnf, "base");
  struct Scope {
    Cnf cnf;
    int vars;
    std::size_t counted;
    std::vector<std::vector<qrx::dpll::Lit>> clauses;
  };
  std::vector<Scope> scopes;
  std::vector<int> points;
  Cnf cur = cnf;
  for (int depth = 0; depth < 2; ++depth) {
    scopes.push_back({cur, s.next_var(), counted.size(), clause_set(s.clauses_)});
    points.push_back(s.push_backtrack_point());
    EXPECT_EQ(points.back(), scopes.back().vars) << what;
    for (int i = 0; i < 2; ++i) {
      auto [v, count] = make_var();
      if (count) counted.push_back(v);
    }
    const int n = s.next_var();
    for (int i = 0; i < 4 + static_cast<int>(rng() % 4); ++i) {
      std::vector<int> c;
      std::vector<qrx::dpll::Lit> lits;
      for (int j = 0; j < 2 + static_cast<int>(rng() % 2); ++j) {
        // Any variable but the points' (which the engine holds true).
        int v = static_cast<int>(rng() % static_cast<unsigned>(n));
        if (std::find(points.begin(), points.end(), v) != points.end()) v = n - 1;
        const bool neg = (rng() & 1) != 0;
        c.push_back(neg ? -(v + 1) : v + 1);
        lits.push_back(qrx::dpll::mk_lit(v, neg));
      }
      cur.clauses.push_back(c);
      s.add_clause_inplace(lits, false, false);
    }
    check(cur, "pushed");
  }
  while (!scopes.empty()) {
    const Scope& sc = scopes.back();
    s.pop_backtrack_point();
    counted.resize(sc.counted);
    EXPECT_EQ(s.next_var(), sc.vars) << what;
    EXPECT_EQ(clause_set(s.clauses_), sc.clauses) << what;
    for (const qrx::dpll::Clause* c : s.learnt_clauses())
      for (std::uint32_t i = 0; i < c->size(); ++i)
        EXPECT_LT(qrx::dpll::var((*c)[i]), sc.vars) << what;
    check(sc.cnf, "popped");
    scopes.pop_back();
  }
}

} // namespace qrx_test
