// The proof-recording test solver that the interpolation tests run on: its
// answers agree with MiniSat under assumptions, every refutation replays as
// a resolution proof of the empty clause or of the negated assumptions it
// reports as its core, and its factory is reachable by name while the
// library's list of back ends stays as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/cnf_families.h"
#include "support/proof_sat.h"
#include "tenic3/options/Options.h"
#include "tenic3/sat/SatSolver.h"

using tenic3::SatLit;
using tenic3::SatSolver;
using tenic3::SatSolverFactory;
using test_support::derived_clause;
using test_support::ProofSat;

namespace {

std::vector<SatLit> sorted_core(SatSolver& s) {
  std::unordered_set<SatLit, tenic3::Hasher> core;
  s.get_unsat_core(core);
  std::vector<SatLit> v(core.begin(), core.end());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ProofSat, AgreesWithMinisatAndItsProofsReplay) {
  int refuted = 0;
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    SCOPED_TRACE(seed);
    const test_support::Cnf cnf = test_support::random_ksat(30, 120, 3, seed);
    ProofSat p;
    std::unique_ptr<SatSolver> ref(SatSolverFactory::get("minisat-core")->new_satsolver(false));
    for (int v = 0; v < cnf.vars; ++v) {
      p.new_var();
      ref->new_var();
    }
    std::mt19937 rng(seed);
    // Clauses arrive in two halves, each followed by solves under
    // assumptions, as the engines use the solver.
    for (std::size_t half = 0; half < 2; ++half) {
      for (std::size_t i = half * cnf.clauses.size() / 2; i < (half + 1) * cnf.clauses.size() / 2;
           ++i) {
        p.add_clause(cnf.clauses[i]);
        ref->add_clause(cnf.clauses[i]);
      }
      for (int round = 0; round < 4; ++round) {
        std::vector<SatLit> assumptions;
        for (int j = 0; j < round * 2; ++j)
          assumptions.push_back((static_cast<int>(rng() % 30) + 1) * (rng() & 1 ? 1 : -1));
        const bool sat = p.solve(assumptions);
        ASSERT_EQ(sat, ref->solve(assumptions));
        if (sat) {
          for (std::size_t i = 0; i < (half + 1) * cnf.clauses.size() / 2; ++i) {
            const std::vector<SatLit>& c = cnf.clauses[i];
            EXPECT_TRUE(std::any_of(c.begin(), c.end(), [&](SatLit l) {
              return p.get_model_value(l) == tenic3::SAT_TRUE;
            }));
          }
          for (SatLit a : assumptions)
            EXPECT_EQ(p.get_model_value(a), tenic3::SAT_TRUE);
          continue;
        }
        ++refuted;
        const std::vector<SatLit> root = derived_clause(p, p.proof_root());
        const std::vector<SatLit> core = sorted_core(p);
        for (SatLit l : root)
          EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), -l), assumptions.end());
        // The core is the refuted clause, unless the assumptions contradict
        // each other (then the root is the empty clause).
        if (!root.empty()) {
          EXPECT_EQ(root, core);
        }
      }
    }
  }
  EXPECT_GT(refuted, 20);
}

TEST(ProofSat, RefutationsWithoutSearch) {
  struct Case {
    const char* what;
    std::vector<std::vector<SatLit>> clauses;
    std::vector<SatLit> assumptions;
    std::vector<SatLit> root;
  };
  const Case cases[] = {
      {"opposite units", {{1}, {-1}}, {}, {}},
      {"empty clause", {{1, 2}, {}}, {}, {}},
      {"units chain", {{1}, {-1, 2}, {-2, 3}, {-3, -1}}, {}, {}},
      {"assumption false at level 0", {{-1}}, {1}, {-1}},
      {"assumption implied false", {{-1, -2}}, {1, 2}, {-2, -1}},
      {"assumptions contradict", {{3}}, {1, -1}, {}},
      {"duplicate literals", {{1, 1, 2}, {-1}, {-2, -2}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProofSat p;
    for (int v = 0; v < 3; ++v)
      p.new_var();
    for (const auto& cl : c.clauses)
      p.add_clause(cl);
    ASSERT_FALSE(p.solve(c.assumptions));
    std::vector<SatLit> expected = c.root;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(derived_clause(p, p.proof_root()), expected);
  }
}

TEST(ProofSat, PigeonholeRefutation) {
  const test_support::Cnf cnf = test_support::pigeonhole(6, 5);
  ProofSat p;
  for (int v = 0; v < cnf.vars; ++v)
    p.new_var();
  for (const auto& c : cnf.clauses)
    p.add_clause(c);
  ASSERT_FALSE(p.solve({}));
  EXPECT_TRUE(derived_clause(p, p.proof_root()).empty());
}

TEST(ProofSat, AddedToOneRunsOptionsButNotListed) {
  const std::string name = test_support::proof_backend();
  tenic3::Options o;
  test_support::add_proof_backend(o);
  ASSERT_NE(o.sat_factory(name), nullptr);
  std::unique_ptr<SatSolver> s(o.sat_factory(name)->new_satsolver(true));
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(SatSolverFactory::getnames(), (std::vector<std::string>{"minisat", "minisat-core"}));
  EXPECT_EQ(SatSolverFactory::get(name), nullptr);
  test_support::ProofSatFactory other;
  EXPECT_FALSE(o.add_sat_solver(name, &other));
  EXPECT_FALSE(o.add_sat_solver("minisat", &other));
  EXPECT_FALSE(o.add_sat_solver("test-proof2", nullptr));
  EXPECT_TRUE(o.set("-sat-solver", name));
  EXPECT_EQ(o.get("-sat-solver"), name);
  EXPECT_EQ(o.sat_factory(), o.sat_factory(name));
  // A copy (an engine's own options) keeps the back end; other runs' options
  // never see it.
  const tenic3::Options copy = o;
  EXPECT_EQ(copy.sat_factory(), o.sat_factory(name));
  EXPECT_THROW(o.set("-sat-solver", "test-proof2"), tenic3::Options::error);
  tenic3::Options fresh;
  EXPECT_EQ(fresh.sat_factory(), SatSolverFactory::get("minisat"));
  EXPECT_EQ(fresh.sat_factory(name), nullptr);
  EXPECT_THROW(fresh.set("-sat-solver", name), tenic3::Options::error);
}

} // namespace
