// The engines' SAT interface over MiniSat, in both registered forms:
// literals, models, unsat cores, the scope, freezing and preprocessing,
// preferred decisions, the factories, and agreement with the reference
// binary on random CNFs under assumptions.
#include "tenic3/sat/MinisatSolver.h"
#include "tenic3/sat/SatSolver.h"

#include "support/cnf_families.h"
#include "support/dimacs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using tenic3::SatLit;
using tenic3::SatSolver;
using tenic3::SatSolverFactory;
using Core = std::unordered_set<SatLit, tenic3::Hasher>;

std::unique_ptr<SatSolver> make(const std::string& name) {
  SatSolverFactory* f = SatSolverFactory::get(name);
  EXPECT_NE(f, nullptr) << name;
  return std::unique_ptr<SatSolver>(f ? f->new_satsolver(false) : nullptr);
}

class BothSolvers : public ::testing::TestWithParam<std::string> {
protected:
  std::unique_ptr<SatSolver> s = make(GetParam());
};

INSTANTIATE_TEST_SUITE_P(Factories, BothSolvers, ::testing::Values("minisat", "minisat-core"));

TEST(SatFactory, NamesAndRefusals) {
  EXPECT_EQ(SatSolverFactory::getnames(), (std::vector<std::string>{"minisat", "minisat-core"}));
  EXPECT_EQ(SatSolverFactory::get("MiniSat"), nullptr);
  EXPECT_EQ(SatSolverFactory::get("minisat "), nullptr);
  EXPECT_EQ(SatSolverFactory::get("minisat"), SatSolverFactory::get("minisat"));
  for (const std::string& name : SatSolverFactory::getnames()) {
    std::unique_ptr<SatSolver> proof(SatSolverFactory::get(name)->new_satsolver(true));
    EXPECT_EQ(proof, nullptr) << name << " makes no proof-producing solver";
  }
}

TEST(SatFactory, LiteralConversion) {
  EXPECT_EQ(Minisat::toInt(tenic3::MinisatSolver::to_minisat(1)), 0);
  EXPECT_EQ(Minisat::toInt(tenic3::MinisatSolver::to_minisat(-1)), 1);
  EXPECT_EQ(Minisat::toInt(tenic3::MinisatSolver::to_minisat(-4)), 7);
  for (SatLit l : {1, -1, 5, -9})
    EXPECT_EQ(tenic3::MinisatSolver::from_minisat(tenic3::MinisatSolver::to_minisat(l)), l);
}

TEST_P(BothSolvers, ModelsAndEmptyClause) {
  EXPECT_TRUE(s->solve({}));
  const SatLit x = s->new_var();
  EXPECT_EQ(x, 1);
  const SatLit y = s->new_var();
  s->add_clause({x});
  s->clause = {-x, -y};
  s->add_clause(s->clause);
  ASSERT_TRUE(s->solve({}));
  EXPECT_EQ(s->get_model_value(x), tenic3::SAT_TRUE);
  EXPECT_EQ(s->get_model_value(-x), tenic3::SAT_FALSE);
  EXPECT_EQ(s->get_model_value(-y), tenic3::SAT_TRUE);
  EXPECT_EQ(s->solve_approx({y}, 1), tenic3::SAT_FALSE);
  s->add_clause({});
  EXPECT_FALSE(s->solve({}));
  EXPECT_EQ(s->solve_approx({x}, 0), tenic3::SAT_FALSE);
}

// The core holds the negated failed assumptions, adds to what the set (or
// the list) holds, and never names the scope's activation variable.
TEST_P(BothSolvers, CoresAreNegatedFailedAssumptions) {
  const SatLit a = s->new_var(), b = s->new_var(), x = s->new_var(), c = s->new_var();
  s->add_clause({-a, x});
  s->add_clause({-b, -x});
  ASSERT_FALSE(s->solve({c, a, b}));
  Core core{42};
  s->get_unsat_core(core);
  EXPECT_EQ(core, (Core{42, -a, -b}));
  // The list form appends the same literals, each once.
  std::vector<SatLit> listed{42};
  s->append_unsat_core(listed);
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_EQ(Core(listed.begin(), listed.end()), (Core{42, -a, -b}));

  s->push();
  s->add_clause({-c, -a});
  ASSERT_FALSE(s->solve({c, a}));
  Core scoped;
  s->get_unsat_core(scoped);
  EXPECT_EQ(scoped, (Core{-a, -c}));
  std::vector<SatLit> scoped_list;
  s->append_unsat_core(scoped_list);
  EXPECT_EQ(scoped_list.size(), 2u);
  EXPECT_EQ(Core(scoped_list.begin(), scoped_list.end()), scoped);
  s->pop();
  EXPECT_TRUE(s->solve({c, a}));
}

// A released literal holds for good and the clauses it satisfies no longer
// constrain; within an open scope it is a clause of the scope.
TEST_P(BothSolvers, ReleasedLiteralsHoldForGood) {
  const SatLit label = s->new_var(), x = s->new_var(), y = s->new_var();
  s->add_clause({-label, x});
  ASSERT_FALSE(s->solve({label, -x}));
  s->release(-label);
  EXPECT_TRUE(s->solve({-x}));
  EXPECT_FALSE(s->solve({label}));
  s->push();
  s->release(y);
  EXPECT_FALSE(s->solve({-y}));
  s->pop();
  EXPECT_TRUE(s->solve({-y}));
  EXPECT_FALSE(s->solve({label}));
}

TEST_P(BothSolvers, OneScope) {
  const SatLit x = s->new_var();
  s->push();
  s->add_clause({x});
  EXPECT_EQ(s->solve_approx({-x}, 0), tenic3::SAT_FALSE);
  EXPECT_TRUE(s->solve({x}));
  s->pop();
  EXPECT_EQ(s->solve_approx({-x}, 0), tenic3::SAT_TRUE);
  // A second scope starts empty; the first one's clause stays gone.
  s->push();
  EXPECT_TRUE(s->solve({-x}));
  s->add_clause({-x});
  EXPECT_FALSE(s->solve({x}));
  s->pop();
  EXPECT_TRUE(s->solve({x}));
  EXPECT_TRUE(s->solve({-x}));
}

// The decision limit is not a limit for MiniSat: a hard problem still gets
// its answer, and the counters are those of the last call.
TEST_P(BothSolvers, ApproximateSolveAnswersAndCountsOneCall) {
  test_support::Cnf php = test_support::pigeonhole(7, 6);
  for (int v = 0; v < php.vars; ++v)
    s->new_var();
  for (const auto& c : php.clauses)
    s->add_clause(c);
  EXPECT_EQ(s->solve_approx({}, 1), tenic3::SAT_FALSE);
  EXPECT_GT(s->num_conflicts(), 0u);
  EXPECT_GT(s->num_decisions(), 0u);
  EXPECT_GT(s->num_propagations(), 0u);
  EXPECT_EQ(s->solve_approx({}, 1), tenic3::SAT_FALSE);
  EXPECT_EQ(s->num_conflicts(), 0u); // known unsatisfiable at level 0 now
  EXPECT_EQ(s->default_reset_interval(), 5000);
}

// Preferred variables are decided first with their values; the value
// stays after the list is cleared.
TEST_P(BothSolvers, PreferredDecisions) {
  const int n = 10;
  std::vector<SatLit> v;
  for (int i = 0; i < n; ++i)
    v.push_back(s->new_var());
  s->add_clause(v); // at least one true
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j)
      s->add_clause({-v[i], -v[j]});
  s->add_preferred(v[7], tenic3::SAT_TRUE);
  s->add_preferred(n + 5, tenic3::SAT_TRUE); // no such variable: ignored
  ASSERT_TRUE(s->solve({}));
  EXPECT_EQ(s->get_model_value(v[7]), tenic3::SAT_TRUE);

  s->clear_preferred();
  s->add_preferred(v[3], tenic3::SAT_FALSE);
  s->add_preferred(v[5], tenic3::SAT_TRUE);
  ASSERT_TRUE(s->solve({}));
  EXPECT_EQ(s->get_model_value(v[5]), tenic3::SAT_TRUE);

  // Free variables: decided negative after the list is gone.
  auto t = make(GetParam());
  const SatLit f = t->new_var();
  t->add_preferred(f, tenic3::SAT_FALSE);
  t->clear_preferred();
  ASSERT_TRUE(t->solve({}));
  EXPECT_EQ(t->get_model_value(f), tenic3::SAT_FALSE);
  t->add_preferred(f, tenic3::SAT_TRUE);
  ASSERT_TRUE(t->solve({}));
  EXPECT_EQ(t->get_model_value(f), tenic3::SAT_TRUE);
}

// Elimination only with "minisat": a frozen variable survives
// preprocessing and may be assumed later; "minisat-core" ignores both.
TEST_P(BothSolvers, FreezingAndPreprocessing) {
  const SatLit a = s->new_var(), m = s->new_var(), b = s->new_var();
  s->set_frozen(a, true);
  s->set_frozen(b, true);
  s->add_clause({-a, m});
  s->add_clause({-m, b});
  s->preprocess();
  EXPECT_FALSE(s->solve({a, -b}));
  Core core;
  s->get_unsat_core(core);
  EXPECT_EQ(core, (Core{-a, b}));
  EXPECT_TRUE(s->solve({a, b}));
  EXPECT_EQ(s->get_model_value(a), tenic3::SAT_TRUE);

  auto t = make(GetParam());
  const SatLit x = t->new_var(), y = t->new_var(), z = t->new_var();
  t->set_all_frozen(true);
  t->set_all_frozen(false);
  t->set_frozen(x, true);
  t->add_clause({-x, y});
  t->add_clause({-y, z});
  t->preprocess();
  EXPECT_TRUE(t->solve({x}));
  EXPECT_EQ(t->get_model_value(x), tenic3::SAT_TRUE);
}

// Random 3-SAT under random assumptions: the answer is the reference
// binary's for the clauses plus the assumptions as units; models satisfy
// the clauses and the assumptions; a core's assumptions alone are
// unsatisfiable with the clauses.
TEST_P(BothSolvers, AgreesWithReferenceUnderAssumptions) {
  int sat = 0, unsat = 0;
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    const int vars = 40 + static_cast<int>(seed % 3) * 20;
    test_support::Cnf cnf = test_support::random_ksat(vars, vars * 4, 3, 500 + seed);
    auto t = make(GetParam());
    for (int v = 0; v < vars; ++v)
      t->new_var();
    for (const auto& c : cnf.clauses)
      t->add_clause(c);
    if (seed % 2 == 0) t->preprocess(); // nothing frozen: assumptions are frozen while solving
    std::mt19937 rng(seed);
    std::vector<SatLit> assumptions;
    for (int i = 0; i < 4; ++i) {
      SatLit v = static_cast<SatLit>(rng() % vars) + 1;
      assumptions.push_back(rng() & 1 ? v : -v);
    }
    if (seed % 2 == 0) {
      // An eliminated variable may not be assumed: query the plain clauses.
      assumptions.clear();
    }
    const bool answer = t->solve(assumptions);
    test_support::Cnf with = cnf;
    for (SatLit a : assumptions)
      with.clauses.push_back({a});
    const std::string file =
        test_support::write_temp("tenic3_sat.cnf", test_support::to_dimacs(with));
    EXPECT_EQ(test_support::run_oracle("minisat -verb=0", file), answer ? 10 : 20)
        << "seed " << seed;
    std::remove(file.c_str());
    if (answer) {
      ++sat;
      if (seed % 2 == 1) {
        for (const auto& c : cnf.clauses) {
          bool ok = false;
          for (SatLit l : c)
            ok = ok || t->get_model_value(l) == tenic3::SAT_TRUE;
          EXPECT_TRUE(ok) << "seed " << seed;
        }
      }
      for (SatLit a : assumptions)
        EXPECT_EQ(t->get_model_value(a), tenic3::SAT_TRUE);
    } else {
      ++unsat;
      Core core;
      t->get_unsat_core(core);
      std::vector<SatLit> failed;
      for (SatLit c : core) {
        bool negated_assumption = false;
        for (SatLit a : assumptions)
          negated_assumption = negated_assumption || c == -a;
        EXPECT_TRUE(negated_assumption) << c;
        failed.push_back(-c);
      }
      EXPECT_FALSE(t->solve(failed));
    }
  }
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

} // namespace
