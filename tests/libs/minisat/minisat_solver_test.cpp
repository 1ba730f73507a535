// The shared MiniSat solvers: preferred variables decided first, default
// and random polarity, release (of a variable and of a scope), the poll
// between slices and the propagation limit, in both forms; the simplifying
// form's subsumption check against MiniSat's own.
#include "libs/minisat/MinisatSolver.h"

#include "support/cnf_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Minisat::lbool;
using Minisat::Lit;
using Minisat::mkLit;
using Minisat::Var;
using Minisat::vec;
using wardex_minisat::MinisatCoreSolver;
using wardex_minisat::MinisatSolver;

template <class S> void add(S& s, const std::vector<int>& clause) {
  vec<Lit> lits;
  for (int d : clause)
    lits.push(mkLit(std::abs(d) - 1, d < 0));
  s.addClause_(lits);
}

// Exactly one of n variables (0-based vars 0..n-1) is true.
template <class S> void exactly_one(S& s, int n) {
  std::vector<int> some;
  for (int i = 1; i <= n; ++i) {
    s.newVariable();
    some.push_back(i);
    for (int j = 1; j < i; ++j)
      add(s, {-i, -j});
  }
  add(s, some);
}

// Loads the pigeonhole formula of p pigeons and h holes; its variables.
template <class S> int pigeonhole(S& s, int p, int h) {
  test_support::Cnf php = test_support::pigeonhole(p, h);
  for (int v = 0; v < php.vars; ++v)
    s.newVariable();
  for (const auto& c : php.clauses)
    add(s, c);
  return php.vars;
}

template <class S> Var true_one(S& s, int n) {
  for (Var v = 0; v < n; ++v)
    if (s.modelValue(v) == l_True) return v;
  return -1;
}

// The two solvers' last solves (answer r) searched alike: MiniSat's counts,
// the models over the first `vars` variables, and the final conflicts.
template <class S> void expect_same_search(const S& a, const S& b, lbool r, int vars) {
  ASSERT_EQ(a.conflicts, b.conflicts);
  ASSERT_EQ(a.decisions, b.decisions);
  ASSERT_EQ(a.propagations, b.propagations);
  if (r == l_True) {
    for (Var v = 0; v < vars; ++v)
      ASSERT_TRUE(a.modelValue(v) == b.modelValue(v)) << "variable " << v;
  }
  ASSERT_EQ(a.conflict.size(), b.conflict.size());
  for (int i = 0; i < a.conflict.size(); ++i)
    ASSERT_TRUE(a.conflict[i] == b.conflict[i]);
}

template <class S> class Forms : public ::testing::Test {};
using FormTypes = ::testing::Types<MinisatSolver, MinisatCoreSolver>;
TYPED_TEST_SUITE(Forms, FormTypes);

// Deciding true first, the first unassigned preferred variable of the list
// is the one that comes out true.
TYPED_TEST(Forms, FirstUnassignedPreferredVariableIsDecidedFirst) {
  const int n = 12;
  struct Case {
    std::vector<Var> preferred;
    std::vector<Var> forced_false;
    Var expected;
  };
  const Case cases[] = {
      {{9, 4}, {}, 9},       {{4, 9, 4}, {}, 4},
      {{4, 9}, {4}, 9},                            // assigned at level 0: the next one counts
      {{11, 0, 3}, {11}, 0}, {{40, -1, 6}, {}, 6}, // variables the solver lacks are dropped
  };
  for (const Case& c : cases) {
    TypeParam s;
    exactly_one(s, n);
    s.setDefaultPolarity(lbool(true));
    for (Var v : c.forced_false)
      s.addClause(mkLit(v, true));
    for (Var v : c.preferred)
      s.addPreferred(v);
    vec<Lit> none;
    ASSERT_TRUE(s.solveInterruptible(none) == l_True);
    EXPECT_EQ(true_one(s, n), c.expected) << "first preferred " << c.preferred[0];
  }

  // A cleared list no longer counts; a new one does.
  TypeParam s;
  exactly_one(s, n);
  s.setDefaultPolarity(lbool(true));
  s.addPreferred(9);
  s.clearPreferred();
  EXPECT_EQ(s.nPreferred(), 0);
  s.addPreferred(2);
  vec<Lit> none;
  ASSERT_TRUE(s.solveInterruptible(none) == l_True);
  EXPECT_EQ(true_one(s, n), 2);
}

// Preferred variables with the values of a planted solution keep those
// values through a search with many conflicts and restarts: they are lifted
// again at every slice, not only before the search.
TYPED_TEST(Forms, PreferredValuesHoldThroughRestarts) {
  const int vars = 300;
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    std::vector<bool> plant(vars + 1);
    for (int v = 1; v <= vars; ++v)
      plant[v] = rng() & 1;
    TypeParam s;
    for (int v = 0; v < vars; ++v)
      s.newVariable();
    int added = 0;
    while (added < vars * 42 / 10) {
      test_support::Cnf one = test_support::random_ksat(vars, 1, 3, rng());
      bool satisfied = false;
      for (int d : one.clauses[0])
        satisfied = satisfied || plant[std::abs(d)] == (d > 0);
      if (!satisfied) continue;
      add(s, one.clauses[0]);
      ++added;
    }
    std::vector<Var> preferred;
    for (int i = 0; i < 30; ++i) {
      Var v = static_cast<Var>(rng() % vars);
      preferred.push_back(v);
      s.addPreferred(v);
      s.setPolarity(v, lbool(!plant[v + 1]));
    }
    vec<Lit> none;
    ASSERT_TRUE(s.solveInterruptible(none) == l_True);
    for (Var v : preferred)
      EXPECT_TRUE(s.modelValue(v) == lbool(plant[v + 1])) << "seed " << seed << " var " << v;
  }
}

TYPED_TEST(Forms, DefaultAndRandomPolarity) {
  const int n = 200;
  for (bool value : {false, true}) {
    TypeParam s;
    s.setDefaultPolarity(lbool(value));
    for (int i = 0; i < n; ++i)
      s.newVariable();
    vec<Lit> none;
    ASSERT_TRUE(s.solveInterruptible(none) == l_True);
    for (Var v = 0; v < n; ++v)
      ASSERT_TRUE(s.modelValue(v) == lbool(value)) << v;
    EXPECT_TRUE(s.defaultPolarity() == lbool(value));
  }
  TypeParam s;
  for (int i = 0; i < n; ++i)
    s.newVariable();
  s.setRandomPolarity();
  EXPECT_TRUE(s.randomPolarity());
  vec<Lit> none;
  ASSERT_TRUE(s.solveInterruptible(none) == l_True);
  int ones = 0;
  for (Var v = 0; v < n; ++v)
    ones += s.modelValue(v) == l_True;
  EXPECT_GT(ones, n / 4);
  EXPECT_LT(ones, 3 * n / 4);
}

// A released variable keeps the value its literal gave it, for good.
TYPED_TEST(Forms, ReleaseIsAPermanentUnit) {
  TypeParam s;
  Var a = s.newVariable(), b = s.newVariable();
  s.addClause(mkLit(a), mkLit(b));
  s.releaseVariable(mkLit(a, true));
  vec<Lit> none;
  EXPECT_TRUE(s.solveInterruptible(none) == l_True);
  EXPECT_TRUE(s.modelValue(a) == l_False && s.modelValue(b) == l_True);
  vec<Lit> assume_a;
  assume_a.push(mkLit(a));
  EXPECT_TRUE(s.solveInterruptible(assume_a) == l_False);
  EXPECT_TRUE(s.solveInterruptible(none) == l_True);
}

// Releasing a label with its scope's clauses gives the search of a plain
// release, query by query (answers, models, cores and MiniSat's counts),
// over random scopes of clauses under labels on a random 3-SAT base; the
// simplifying form deletes the scope's clauses, the plain one leaves them
// to its own removal of satisfied clauses.
TYPED_TEST(Forms, ReleasingAScopeKeepsTheSearch) {
  const int vars = 90;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(seed);
    const test_support::Cnf base = test_support::random_ksat(vars, vars * 4, 3, rng());
    TypeParam kept, deleted;
    for (TypeParam* s : {&kept, &deleted}) {
      for (int v = 0; v < vars; ++v)
        s->newVariable();
      for (const auto& c : base.clauses)
        add(*s, c);
    }
    const int base_clauses = deleted.nClauses();
    for (int scope = 0; scope < 80; ++scope) {
      const int first = deleted.nClauses();
      const Var label = kept.newVariable();
      ASSERT_EQ(deleted.newVariable(), label);
      const test_support::Cnf extra = test_support::random_ksat(vars, 1 + scope % 4, 3, rng());
      for (auto c : extra.clauses) {
        c.push_back(-(label + 1));
        add(kept, c);
        add(deleted, c);
      }
      vec<Lit> assumptions;
      assumptions.push(mkLit(label));
      for (int i = 0; i < 4; ++i)
        assumptions.push(mkLit(static_cast<Var>(rng() % vars), rng() & 1));
      const lbool a = kept.solveInterruptible(assumptions, false);
      const lbool b = deleted.solveInterruptible(assumptions, false);
      ASSERT_TRUE(a == b) << "seed " << seed << " scope " << scope;
      expect_same_search(kept, deleted, a, vars);
      if (::testing::Test::HasFatalFailure()) return;
      kept.releaseVariable(mkLit(label, true));
      deleted.releaseScope(mkLit(label, true), first);
    }
    if (TypeParam::kSimplifying) {
      EXPECT_EQ(deleted.nClauses(), base_clauses);
      EXPECT_GT(kept.nClauses(), base_clauses + 80);
    } else {
      EXPECT_EQ(deleted.nClauses(), kept.nClauses());
    }
  }
}

// The poll runs between slices of a long search, not only before it.
TYPED_TEST(Forms, PollsDuringTheSearch) {
  TypeParam solver;
  pigeonhole(solver, 10, 9);
  int polls = 0;
  solver.setPoll([](void* n) { return ++*static_cast<int*>(n) >= 5; }, &polls);
  vec<Lit> none;
  EXPECT_TRUE(solver.solveInterruptible(none) == l_Undef);
  EXPECT_EQ(polls, 5);
  EXPECT_GT(solver.conflicts, 0u);
  EXPECT_TRUE(solver.okay());
}

// A solve with a propagation limit ends undetermined once it has made that
// many propagations (past it by at most one propagation round, which
// assigns each variable once), the solver still usable; the limit lifted,
// the same problem is decided.
TYPED_TEST(Forms, PropagationLimitEndsTheSolveUndetermined) {
  TypeParam solver;
  const int vars = pigeonhole(solver, 8, 7);
  vec<Lit> none;
  for (std::int64_t limit : {1, 1000, 20000}) {
    solver.setPropagationLimit(limit);
    const std::uint64_t before = solver.propagations;
    EXPECT_TRUE(solver.solveInterruptible(none) == l_Undef) << limit;
    const std::int64_t made = static_cast<std::int64_t>(solver.propagations - before);
    EXPECT_GE(made, limit);
    EXPECT_LE(made, limit + vars);
    EXPECT_TRUE(solver.okay());
  }
  solver.setPropagationLimit(0);
  EXPECT_TRUE(solver.solveInterruptible(none) == l_False);
}

// The simplifying form with its problem clauses in view; `own` simplifies
// with MiniSat's own SimpSolver::eliminate before each solve.
class Inspected : public MinisatSolver {
public:
  explicit Inspected(bool own) : own_(own) {}
  lbool solve(const vec<Lit>& assumptions) {
    if (!own_) return solveInterruptible(assumptions);
    if (!Minisat::SimpSolver::eliminate(false)) return l_False;
    return solveInterruptible(assumptions, false);
  }
  // The problem clauses in their order, each as its sorted literals.
  std::vector<std::vector<int>> problem() const {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < clauses.size(); ++i) {
      const Minisat::Clause& c = ca[clauses[i]];
      std::vector<int> lits;
      for (int k = 0; k < c.size(); ++k)
        lits.push_back(Minisat::toInt(c[k]));
      std::sort(lits.begin(), lits.end());
      out.push_back(lits);
    }
    return out;
  }
  // The simplification alone: this class's, or MiniSat's own.
  bool simplifyOnly() { return own_ ? Minisat::SimpSolver::eliminate(false) : eliminate(false); }
  // Every watch list, cleaned, as its clause references in order.
  std::vector<std::vector<std::uint32_t>> watchLists() {
    watches.cleanAll();
    std::vector<std::vector<std::uint32_t>> out(static_cast<std::size_t>(2 * nVars()));
    for (int i = 0; i < 2 * nVars(); ++i) {
      const auto& ws = watches[Minisat::toLit(i)];
      for (int k = 0; k < ws.size(); ++k)
        out[static_cast<std::size_t>(i)].push_back(ws[k].cref);
    }
    return out;
  }

private:
  bool own_;
};

// An unrolling in rounds, as the bounded model checkers feed their
// solvers: each round clauses over the newest variables and the ones before
// them, copies of earlier clauses widened by a literal (subsumed) or with
// one literal flipped (strengthened), units, and clauses under a label that
// the next round releases with a unit (so that deleted clauses pile up and
// the arena is collected), once with a variable left to be eliminated.
// Simplified by this class and by MiniSat's own check, the problem clauses
// stay the same, clause for clause, and so do the searches (answers,
// models, cores and MiniSat's counts). The reference makes its variables as
// MiniSat does (frozen, but in the elimination heap), this class keeps
// them out of it.
TEST(Simplification, SubsumptionCheckKeepsMiniSatsClauses) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    Inspected fast(false), own(true);
    // A small size limit on the candidates for half of the runs, and
    // garbage collections after nearly every deletion for a third.
    if (seed % 2 == 0) fast.subsumption_lim = own.subsumption_lim = 5;
    if (seed % 3 == 0) fast.garbage_frac = own.garbage_frac = 0.001;
    std::vector<std::vector<int>> earlier;
    int vars = 0;
    auto fresh = [&] {
      const Var v = fast.newVariable();
      EXPECT_EQ(own.newVar(l_Undef, true), v);
      own.setFrozen(v, true);
      return ++vars;
    };
    auto both = [&](const std::vector<int>& c) {
      add(fast, c);
      add(own, c);
    };
    // A variable left unfrozen, eliminated by both, mentioned no more.
    int unfrozen = 0;
    auto literal = [&](int from) {
      int v = 0;
      do
        v = from + static_cast<int>(rng() % static_cast<unsigned>(vars - from + 1));
      while (v == unfrozen);
      return rng() & 1 ? v : -v;
    };
    for (int v = 0; v < 12; ++v)
      fresh();
    int label = 0;
    for (int round = 0; round < 60; ++round) {
      if (label != 0) {
        both({label});
        label = 0;
      }
      if (seed % 4 == 1 && round == 20) {
        // One solve eliminates a variable, with MiniSat's own check.
        unfrozen = fresh();
        both({unfrozen, literal(1)});
        both({-unfrozen, literal(1), literal(1)});
        fast.setFrozen(unfrozen - 1, false);
        own.setFrozen(unfrozen - 1, false);
      }
      const int first = vars + 1;
      for (int v = 0; v < 12; ++v)
        fresh();
      const int window = std::max(1, first - 24);
      for (int i = 0; i < 24; ++i) {
        std::vector<int> c;
        const int width = 3 + static_cast<int>(rng() % 4);
        for (int k = 0; k < width; ++k)
          c.push_back(literal(k == 0 ? first : window));
        both(c);
        earlier.push_back(c);
      }
      for (int i = 0; i < 8 && !earlier.empty(); ++i) {
        std::vector<int> c = earlier[rng() % earlier.size()];
        if (rng() % 2 == 0)
          c.push_back(literal(window));
        else
          c[rng() % c.size()] *= -1;
        both(c);
      }
      if (round % 5 == 1) both({literal(window)});
      label = fresh();
      for (int i = 0; i < 10; ++i)
        both({literal(window), literal(window), literal(first), -label});
      vec<Lit> assumptions;
      assumptions.push(mkLit(label - 1));
      if (round % 2 == 0) assumptions.push(mkLit(static_cast<Var>(rng() % vars), rng() & 1));
      const lbool a = fast.solve(assumptions);
      const lbool b = own.solve(assumptions);
      ASSERT_TRUE(a == b) << "seed " << seed << " round " << round;
      ASSERT_EQ(fast.problem(), own.problem()) << "seed " << seed << " round " << round;
      if (unfrozen != 0) {
        ASSERT_TRUE(fast.isEliminated(unfrozen - 1) && own.isEliminated(unfrozen - 1));
      }
      expect_same_search(fast, own, a, vars);
      if (::testing::Test::HasFatalFailure()) return;
      if (a == l_False && fast.conflict.size() == 0) break;
    }
  }
}

// The same variables in both solvers, MiniSat's frozen as this class's are.
void make_variables(Inspected& fast, Inspected& own, int vars) {
  for (int v = 0; v < vars; ++v) {
    const Var made = fast.newVariable();
    EXPECT_EQ(own.newVar(l_Undef, true), made);
    own.setFrozen(made, true);
  }
}

// A unit over a variable that hundreds of clauses hold, negated (the
// clauses are shortened, those of two literals become units in turn) and
// plain (they are satisfied), with clauses shortened twice in a row and a
// second round over the same variables: the problem clauses, the answers
// and the searches stay MiniSat's.
TEST(Simplification, AUnitOverALongListShortensAsMiniSatDoes) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    Inspected fast(false), own(true);
    const int vars = 400;
    make_variables(fast, own, vars);
    auto both = [&](const std::vector<int>& c) {
      add(fast, c);
      add(own, c);
    };
    auto other = [&] {
      const int v = 3 + static_cast<int>(rng() % static_cast<unsigned>(vars - 2));
      return rng() & 1 ? v : -v;
    };
    for (int round = 0; round < 2; ++round) {
      const int hub = 1 + round;
      for (int i = 0; i < 600; ++i) {
        std::vector<int> c{i % 5 == 0 ? hub : -hub};
        const int width = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < width; ++k)
          c.push_back(other());
        // Some clauses lose both hubs' literals.
        if (round == 1 && i % 3 == 0) c.push_back(-1);
        both(c);
      }
      both({hub});
      vec<Lit> none;
      const lbool a = fast.solve(none);
      const lbool b = own.solve(none);
      ASSERT_TRUE(a == b) << "seed " << seed << " round " << round;
      ASSERT_EQ(fast.problem(), own.problem()) << "seed " << seed << " round " << round;
      expect_same_search(fast, own, a, vars);
      if (::testing::Test::HasFatalFailure() || a == l_False) break;
    }
  }
}

// Units over a literal that long runs of clauses hold at each place (both
// watched places and an unwatched one), so the shortened clauses leave a
// long watch list and some come back to the same list with a new watcher:
// the watch lists after the simplification are MiniSat's, watcher for
// watcher, and so are the clauses and the search after it.
TEST(Simplification, ShortenedClausesLeaveTheirWatchListsAsMiniSatLeavesThem) {
  struct Shape {
    int place;  // of the hub's literal in each clause (0 and 1 are watched)
    int width;  // other literals a clause
    bool twice; // a second unit shortens some clauses again
  };
  const Shape shapes[] = {{0, 2, false}, {1, 2, false}, {0, 3, true}, {1, 4, true}, {2, 3, true}};
  for (const Shape& shape : shapes) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      std::mt19937 rng(seed);
      Inspected fast(false), own(true);
      const int vars = 300;
      make_variables(fast, own, vars);
      for (int i = 0; i < 500; ++i) {
        std::vector<int> c;
        for (int k = 0; k < shape.width; ++k) {
          const int v = 4 + static_cast<int>(rng() % static_cast<unsigned>(vars - 4));
          c.push_back(rng() & 1 ? v : -v);
        }
        c.insert(c.begin() + std::min<int>(shape.place, shape.width), i % 7 == 0 ? 1 : -1);
        if (shape.twice && i % 2 == 0) c.push_back(-2);
        add(fast, c);
        add(own, c);
      }
      for (int unit : shape.twice ? std::vector<int>{1, 2} : std::vector<int>{1}) {
        add(fast, {unit});
        add(own, {unit});
      }
      const std::string where =
          "place " + std::to_string(shape.place) + " seed " + std::to_string(seed);
      ASSERT_EQ(fast.simplifyOnly(), own.simplifyOnly()) << where;
      ASSERT_EQ(fast.problem(), own.problem()) << where;
      ASSERT_EQ(fast.watchLists(), own.watchLists()) << where;
      ASSERT_EQ(fast.clauses_literals, own.clauses_literals) << where;
      vec<Lit> none;
      const lbool a = fast.solve(none);
      ASSERT_TRUE(a == own.solve(none)) << where;
      expect_same_search(fast, own, a, vars);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

} // namespace
