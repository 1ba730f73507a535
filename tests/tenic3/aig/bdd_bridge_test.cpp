// The BDD bridge: conversions agree with exhaustive evaluation on random
// AIGs, BDD -> AIG -> BDD is the identity on nodes, the variable map, the
// Boolean operations, and the failures (unmapped variable, no node).
#include "tenic3/aig/BddBridge.h"
#include "tenic3/aig/aig_fixture.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

using tenic3::AigManager;
using tenic3::BDD;
using tenic3::BDDAigEncoder;
using tenic3::BDDManager;
using tenic3_test::TruthTables;

namespace {

// The truth table of a BDD over AIG variables 1..6 (the layout of
// TruthTables), following the encoder's variable map on each path.
std::uint64_t bdd_table(BDDManager& bm, const BDDAigEncoder& enc, const BDD& f) {
  const BDD one = bm.bdd_one(), zero = bm.bdd_zero();
  std::uint64_t table = 0;
  for (unsigned r = 0; r < 64; ++r) {
    BDD t = f;
    while (!t.is_constant()) {
      const int v = enc.to_aig_var(t.index());
      EXPECT_GE(v, 1);
      EXPECT_LE(v, 6);
      t = ((r >> (v - 1)) & 1U) ? t.then_child() : t.else_child();
    }
    EXPECT_TRUE(t == one || t == zero) << "a leaf other than true or false";
    if (t == one) table |= 1ULL << r;
  }
  return table;
}

TEST(BddBridge, RandomAigsAgreeWithSimulationBothWays) {
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    AigManager m;
    TruthTables tt(m);
    const std::vector<unsigned long> pool = tenic3_test::random_aig(m, 6, 40, rng);
    BDDManager bm(0);
    BDDAigEncoder enc(&bm, &m);
    for (std::size_t i = 0; i < pool.size(); i += 3) {
      const unsigned long a = (rng() & 1) ? AigManager::aig_not(pool[i]) : pool[i];
      const BDD b = enc.to_bdd(a);
      ASSERT_EQ(bdd_table(bm, enc, b), tt(a)) << "round " << round << " literal " << i;
      const unsigned long back = enc.to_aig(b);
      ASSERT_EQ(tt(back), tt(a)) << "AIG of the BDD differs, round " << round;
      // Canonicity: the AIG of a BDD converts back to the very same node.
      ASSERT_EQ(enc.to_bdd(back), b) << "round " << round;
    }
    // Six AIG variables never need more than six BDD variables.
    EXPECT_LE(bm.num_vars(), 6);
  }
}

// Beyond exhaustive evaluation: on random AIGs over 14 variables, the AIG
// rebuilt from the BDD is equivalent to the original (their exclusive or is
// unsatisfiable).
TEST(BddBridge, RoundTripIsEquivalentBySat) {
  std::mt19937 rng(21);
  tenic3::SatSolverFactory* factory = tenic3::SatSolverFactory::get("minisat");
  ASSERT_NE(factory, nullptr);
  for (int round = 0; round < 10; ++round) {
    AigManager m;
    const std::vector<unsigned long> pool = tenic3_test::random_aig(m, 14, 120, rng);
    BDDManager bm(0);
    BDDAigEncoder enc(&bm, &m);
    for (std::size_t i = 14; i < pool.size(); i += 7) {
      const unsigned long a = pool[i];
      const unsigned long back = enc.to_aig(enc.to_bdd(a));
      const unsigned long differ = AigManager::aig_not(
          m.aig_and(AigManager::aig_not(m.aig_and(a, AigManager::aig_not(back))),
                    AigManager::aig_not(m.aig_and(AigManager::aig_not(a), back))));
      std::unique_ptr<tenic3::SatSolver> solver(factory->new_satsolver(false));
      tenic3::CnfConv conv(&m, solver.get(), true, false, false);
      solver->add_clause({conv.clausify(differ)});
      EXPECT_FALSE(solver->solve({})) << "round " << round << " literal " << i;
    }
  }
}

// A second encoder over a fresh AIG manager rebuilds the function from the
// BDD once the variables are mapped: the AIG it gives is equivalent.
TEST(BddBridge, BddToFreshAigManagerThroughMappedVariables) {
  std::mt19937 rng(11);
  AigManager m, other;
  TruthTables tt(m), tt_other(other);
  const std::vector<unsigned long> pool = tenic3_test::random_aig(m, 6, 60, rng);
  BDDManager bm(0);
  BDDAigEncoder enc(&bm, &m), enc_other(&bm, &other);
  for (int v = 1; v <= 6; ++v)
    enc.map_aig_var(v, 6 - v);
  for (int v = 1; v <= 6; ++v)
    enc_other.map_aig_var(v, 6 - v);
  for (unsigned long a : pool)
    EXPECT_EQ(tt_other(enc_other.to_aig(enc.to_bdd(a))), tt(a));
  EXPECT_EQ(bm.num_vars(), 6);
}

TEST(BddBridge, ConstantsVariablesAndTheMap) {
  AigManager m;
  BDDManager bm(0);
  BDDAigEncoder enc(&bm, &m);
  EXPECT_EQ(enc.to_bdd(m.aig_true()), bm.bdd_one());
  EXPECT_EQ(enc.to_bdd(m.aig_false()), bm.bdd_zero());
  EXPECT_EQ(bm.num_vars(), 0) << "constants need no BDD variable";
  EXPECT_EQ(enc.to_aig(bm.bdd_one()), m.aig_true());
  EXPECT_EQ(enc.to_aig(bm.bdd_zero()), m.aig_false());

  const unsigned long x = m.aig_var(5);
  const BDD nx = enc.to_bdd(AigManager::aig_not(x));
  EXPECT_EQ(nx, bm.bdd_not(bm.bdd_var(0)));
  EXPECT_EQ(enc.to_bdd(x), bm.bdd_var(0));
  EXPECT_EQ(bm.num_vars(), 1) << "converting a variable again makes no BDD variable";
  EXPECT_EQ(enc.to_bdd_var(5), 0);
  EXPECT_EQ(enc.to_aig_var(0), 5);

  enc.map_aig_var(3, 7);
  EXPECT_EQ(enc.to_bdd(m.aig_var(3)), bm.bdd_var(7));
  EXPECT_EQ(enc.to_bdd_var(3), 7);
  EXPECT_EQ(enc.to_aig_var(7), 3);
  EXPECT_EQ(enc.to_aig_var(4), -1);
  EXPECT_EQ(enc.to_bdd_var(9), -1);
  int entries = 0;
  for (auto it = enc.var_map_begin(); it != enc.var_map_end(); ++it)
    ++entries;
  EXPECT_EQ(entries, 2);

  const BDD f = bm.bdd_and(bm.bdd_var(0), bm.bdd_not(bm.bdd_var(7)));
  EXPECT_EQ(bm.bdd_iff(f, f), bm.bdd_one());
  EXPECT_EQ(bm.bdd_xor(f, f), bm.bdd_zero());
  EXPECT_EQ(bm.bdd_ite(bm.bdd_var(0), bm.bdd_not(bm.bdd_var(7)), bm.bdd_zero()), f);
  EXPECT_EQ(bm.bdd_or(f, bm.bdd_not(f)), bm.bdd_one());
}

TEST(BddBridge, UnmappedVariableThrowsWithItsText) {
  AigManager m;
  BDDManager bm(0);
  BDDAigEncoder enc(&bm, &m);
  enc.to_bdd(m.aig_var(1));
  const BDD fresh = bm.bdd_newvar();
  EXPECT_EQ(fresh.index(), 1);
  try {
    enc.to_aig(bm.bdd_and(fresh, bm.bdd_var(0)));
    FAIL() << "no error";
  } catch (const tenic3::Prover::error& e) {
    EXPECT_EQ(std::string(e.what()), "unkown BDD var");
  }
  // The encoder stays usable.
  EXPECT_EQ(enc.to_aig(bm.bdd_var(0)), m.aig_var(1));
}

TEST(BddBridge, ManagerWithVariablesAnswersNewvarAfterThem) {
  BDDManager bm(4);
  EXPECT_EQ(bm.bdd_newvar().index(), 4);
}

// When the package yields no node the bridge throws instead of handing on an
// empty handle that the next package call would dereference.
TEST(BddBridge, NoNodeFromThePackageThrows) {
  BDDManager bm(0);
  EXPECT_THROW(bm.bdd_var(-1), tenic3::Prover::error);
  EXPECT_THROW(bm.bdd_var(2147483647), tenic3::Prover::error);
  EXPECT_EQ(bm.bdd_and(bm.bdd_var(0), bm.bdd_one()), bm.bdd_var(0)) << "manager still usable";
}

TEST(BddBridge, DotDumpToStandardOutputAndToAFile) {
  BDDManager bm(0);
  const BDD f = bm.bdd_and(bm.bdd_var(0), bm.bdd_var(1));
  testing::internal::CaptureStdout();
  bm.debug_dump_dot(nullptr, f);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("digraph"), std::string::npos) << out;
  EXPECT_THROW(bm.debug_dump_dot("/nonexistent-dir/x.dot", f), tenic3::Prover::error);
}

} // namespace
