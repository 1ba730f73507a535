// The bound on the branches of integer branch and bound in one search
// (theory.la.laz_branch_and_bound_limit): a search that needs more ends
// with unknown (limit_reached and its reason, never an answer), through a
// plain check and a check under assumptions, each search counting its own
// branches, and the environment still answers a search within the bound.
#include "qrx/env/Environment.h"
#include "qrx/laz/Solver.h"
#include "qrx/tmanager/TheoryManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using qrx::Environment;
using qrx::Term_;
using qrx::TheoryLit;

struct IntRun {
  qrx::Configuration config;
  std::unique_ptr<Environment> env;
  qrx::TermManager* tm = nullptr;
  explicit IntRun(int limit) {
    config.theory.la.laz_branch_and_bound_limit = limit;
    env = std::make_unique<Environment>(&config, false);
    tm = env->get_term_manager();
  }
  const Term_* var(const char* name) {
    return tm->make_constant(env->declare_function(name, tm->get_int_type()));
  }
  const Term_* n(long v) { return tm->make_number(qrx::QNumber(v)); }
  const Term_* times(long c, const Term_* x) { return tm->make_times(n(c), x); }
  // The branches of branch and bound the environment's integer layer has
  // used over all its searches.
  long branches() {
    std::vector<std::pair<std::string, std::string>> stats;
    auto* la = env->get_theory_manager()->get_tsolver("la");
    for (auto& [k, v] : la->get_stats())
      if (k == "num internal branch and bound branches" ||
          k == "num normal branch and bound lemmas" || k == "num extended branch and bound lemmas")
        stats.emplace_back(k, v);
    long sum = 0;
    for (auto& [k, v] : stats)
      sum += std::stol(v);
    return sum;
  }
};

// 100 <= 7x + 11y <= 101, 3x - 4y <= 5, x and y in [0, 40]: integer
// points only at x = 5, y = 6, away from the vertices of the relaxation.
struct Slab {
  const Term_* x;
  const Term_* y;
  const Term_* formula;
};
Slab slab(IntRun& r) {
  qrx::TermManager& tm = *r.tm;
  const Term_* x = r.var("x");
  const Term_* y = r.var("y");
  const Term_* f = nullptr;
  const auto add = [&](const Term_* a) { f = f == nullptr ? a : tm.make_and(f, a); };
  for (const Term_* v : {x, y}) {
    add(tm.make_leq(r.n(0), v));
    add(tm.make_leq(v, r.n(40)));
  }
  const Term_* s = tm.make_plus(r.times(7, x), r.times(11, y));
  add(tm.make_leq(r.n(100), s));
  add(tm.make_leq(s, r.n(101)));
  add(tm.make_leq(tm.make_plus(r.times(3, x), r.times(-4, y)), r.n(5)));
  return {x, y, f};
}

TEST(LazBranchLimit, SearchPastTheLimitEndsUnknownAndTheEnvironmentStaysUsable) {
  // Unlimited: satisfiable, after more branches than the bound below.
  long needed = 0;
  {
    IntRun r(0);
    r.env->assert_formula(slab(r).formula);
    ASSERT_EQ(r.env->check(), 1);
    needed = r.branches();
  }
  ASSERT_GT(needed, 2) << "the problem needs no branching";
  IntRun r(2);
  const Slab p = slab(r);
  r.env->assert_formula(p.formula);
  const auto undecided = [&](const std::function<int()>& check) {
    try {
      const int got = check();
      ADD_FAILURE() << "answered " << got;
    } catch (const qrx::laz::Solver::limit_reached& e) {
      EXPECT_STREQ(e.what(), "unknown (integer branch and bound limit reached)");
    }
  };
  // Each search counts its own branches: every check ends at the bound.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    undecided([&] { return r.env->check(); });
    undecided([&] { return r.env->check_with_assumptions({}); });
  }
  // A search that needs no branching still answers after them.
  r.env->push_backtrack_point();
  r.env->assert_formula(
      r.tm->make_and(r.tm->make_equal(p.x, r.n(5)), r.tm->make_equal(p.y, r.n(6))));
  EXPECT_EQ(r.env->check(), 1);
}

} // namespace
