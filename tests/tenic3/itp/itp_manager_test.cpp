// Clause groups over the proof-recording test solver and the McMillan
// interpolants computed from its proofs, each checked by an independent
// solve: A implies I, I and B are unsatisfiable, I mentions shared
// variables only.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "support/proof_sat.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/itp/ItpManager.h"
#include "tenic3/itp/ItpUnroll.h"
#include "tenic3/itp/itp_check.h"
#include "tenic3/model/Model.h"

using tenic3::AigManager;
using tenic3::ItpManager;
using tenic3::ItpUnroll;
using tenic3::Model;
using tenic3::SatLit;
using test_support::ProofSat;
using namespace tenic3_test;

namespace {

struct Fixture {
  AigManager m;
  ProofSat solver;
  ItpManager im{&m, &solver, false};
  unsigned long x = m.aig_var(1), y = m.aig_var(2), z = m.aig_var(3);

  // Puts f into group g and asserts it with a unit clause.
  void assert_in(unsigned long f, int g) { solver.add_clause({im.clausify(f, g)}); }
};

TEST(ItpManager, ConjunctionAgainstNegation) {
  for (bool simple : {false, true}) {
    SCOPED_TRACE(simple ? "simple" : "advanced");
    Fixture f;
    ItpManager im(&f.m, &f.solver, simple);
    EXPECT_EQ(im.new_group(), 0);
    EXPECT_EQ(im.new_group(), 1);
    EXPECT_EQ(im.num_groups(), 2);
    f.solver.add_clause({im.clausify(f.m.aig_and(f.x, f.y), 0)});
    f.solver.add_clause({im.clausify(AigManager::aig_not(f.x), 1)});
    ASSERT_FALSE(im.solve({}));
    const std::uint64_t root = f.solver.proof_root();
    EXPECT_TRUE(test_support::derived_clause(f.solver, root).empty());
    const unsigned long i1 = im.interpolant(root, {1});
    EXPECT_TRUE(aig_equivalent(f.m, i1, f.x)) << f.m.aig2str(i1);
    const unsigned long i0 = im.interpolant(root, {0});
    EXPECT_TRUE(aig_equivalent(f.m, i0, AigManager::aig_not(f.x))) << f.m.aig2str(i0);
  }
}

TEST(ItpManager, GroupsShareLeavesOnly) {
  Fixture f;
  ItpManager& im = f.im;
  const int g0 = im.new_group(), g1 = im.new_group();
  const unsigned long xy = f.m.aig_and(f.x, AigManager::aig_not(f.y));
  EXPECT_EQ(im.lookup(xy, g0), 0);
  const SatLit a = im.clausify(xy, g0);
  const int clauses = f.solver.num_input_clauses();
  EXPECT_EQ(im.clausify(xy, g0), a);
  EXPECT_EQ(im.lookup(xy, g0), a);
  EXPECT_EQ(f.solver.num_input_clauses(), clauses);
  const SatLit b = im.clausify(xy, g1);
  EXPECT_NE(std::abs(a), std::abs(b));
  // Both groups use the same variables for the leaves.
  const SatLit lx = im.lookup(f.x, g0);
  EXPECT_NE(lx, 0);
  EXPECT_EQ(im.lookup(f.x, g1), lx);
  EXPECT_EQ(im.getvar(lx, nullptr), f.x);
  EXPECT_EQ(im.getvar(-lx, nullptr), AigManager::aig_not(f.x));
  EXPECT_EQ(im.getvar(a, nullptr), 0u); // a gate variable
  // A single leaf is its shared variable and enters the group.
  const SatLit lz = im.clausify(f.z, g1);
  EXPECT_EQ(im.getvar(lz, nullptr), f.z);
  im.setup_groups_mask({g1});
  EXPECT_TRUE(im.in_groups(lz, {}));
  EXPECT_TRUE(im.in_groups(b, {g0}));  // the last mask answers, not the argument
  EXPECT_FALSE(im.in_groups(a, {g1})); // g0's gate
  im.setup_groups_mask({g0});
  EXPECT_FALSE(im.in_groups(lz, {g1}));
}

TEST(ItpManager, LeafClassesAndActivation) {
  // A: x & act -> y; B: !y. The activation variable of A never shows.
  Fixture f;
  ItpManager& im = f.im;
  const int a = im.new_group(), b = im.new_group();
  const SatLit act = f.solver.new_var();
  im.set_group(act, a);
  const SatLit lx = im.clausify(f.x, a), ly = im.clausify(f.y, a);
  f.solver.add_clause({-act, -lx, ly});
  f.solver.add_clause({lx});
  f.assert_in(AigManager::aig_not(f.y), b);
  ASSERT_FALSE(im.solve({act}));
  const unsigned long i = im.interpolant(f.solver.proof_root(), {b});
  EXPECT_TRUE(aig_equivalent(f.m, i, f.y)) << f.m.aig2str(i);
  EXPECT_EQ(aig_support(i), (std::set<int>{2}));

  // An A clause without B variables gives false; a B clause gives true.
  Fixture g;
  const int ga = g.im.new_group(), gb = g.im.new_group();
  const SatLit x = g.im.clausify(g.x, ga), y = g.im.clausify(g.y, gb);
  g.solver.add_clause({x});
  g.solver.add_clause({-x});
  g.solver.add_clause({y});
  ASSERT_FALSE(g.im.solve({}));
  EXPECT_EQ(g.im.interpolant(g.solver.proof_root(), {gb}), g.m.aig_false());
  EXPECT_EQ(g.im.interpolant(g.solver.proof_root(), {ga}), g.m.aig_true());
}

// A random formula over the given variables.
unsigned long random_formula(AigManager& m, const std::vector<int>& vars, int gates,
                             std::mt19937& rng) {
  std::vector<unsigned long> pool;
  for (int v : vars)
    pool.push_back(m.aig_var(v));
  for (int i = 0; i < gates; ++i) {
    unsigned long p = pool[rng() % pool.size()] ^ (rng() & 1);
    unsigned long q = pool[rng() % pool.size()] ^ (rng() & 1);
    pool.push_back(m.aig_and(p, q));
  }
  unsigned long f = m.aig_true();
  for (std::size_t i = pool.size() - 3; i < pool.size(); ++i)
    f = m.aig_and(f, pool[i] ^ (rng() & 1));
  return f;
}

TEST(ItpManager, RandomPairsGiveCheckedInterpolants) {
  // A over variables 1-6, B over 4-9: the shared ones are 4-6.
  int unsat = 0;
  for (unsigned seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Fixture f;
    const unsigned long fa = random_formula(f.m, {1, 2, 3, 4, 5, 6}, 8, rng);
    const unsigned long fb = random_formula(f.m, {4, 5, 6, 7, 8, 9}, 8, rng);
    const int ga = f.im.new_group(), gb = f.im.new_group();
    f.assert_in(fa, ga);
    f.assert_in(fb, gb);
    const bool sat = f.im.solve({});
    EXPECT_EQ(sat, aig_satisfiable(f.m, f.m.aig_and(fa, fb)));
    if (sat) continue;
    ++unsat;
    const std::uint64_t root = f.solver.proof_root();
    EXPECT_EQ(interpolant_fault(f.m, fa, fb, f.im.interpolant(root, {gb}), {4, 5, 6}), "");
    EXPECT_EQ(interpolant_fault(f.m, fb, fa, f.im.interpolant(root, {ga}), {4, 5, 6}), "");
  }
  EXPECT_GT(unsat, 50);
}

TEST(ItpManager, FrameCutOfAnUnrolledPath) {
  // I & T(0,1) against T(1,2) & ... & bad at frame k: the interpolant, back
  // in the model's variables, holds in every state reachable in one step
  // and reaches no bad state within k - 1 steps.
  for (const std::string& family : test_support::model_families()) {
    SCOPED_TRACE(family);
    test_support::GeneratedModel g = test_support::generate(family, 4, true, false);
    Model m(nullptr);
    ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
    ItpUnroll u(&m);
    AigManager& um = *u.target();
    const int k = 3;
    ProofSat solver;
    ItpManager im(&um, &solver, false);
    const int ga = im.new_group(), gb = im.new_group();
    const unsigned long bad = AigManager::aig_not(m.prop_formula(0));
    const unsigned long a =
        um.aig_and(u.unroll(m.init_relation(), 0), u.unroll(m.trans_relation(), 0));
    unsigned long b = u.unroll(bad, 1);
    for (int j = 1; j < k; ++j)
      b = AigManager::aig_not(
          um.aig_and(AigManager::aig_not(b), AigManager::aig_not(u.unroll(bad, j + 1))));
    for (int j = 1; j < k; ++j)
      b = um.aig_and(b, u.unroll(m.trans_relation(), j));
    solver.add_clause({im.clausify(a, ga)});
    solver.add_clause({im.clausify(b, gb)});
    ASSERT_FALSE(im.solve({}));
    const std::uint64_t root = solver.proof_root();
    const unsigned long itp = im.interpolant(root, {gb});
    std::set<int> cut;
    for (unsigned long v : m.statevars())
      cut.insert(AigManager::aig_var_index(u.unroll(v, 1)));
    EXPECT_EQ(interpolant_fault(um, a, b, itp, cut), "");
    // The same through the unroller, over the model's state variables.
    const unsigned long back = im.interpolant_base(root, {gb}, &u);
    EXPECT_TRUE(aig_equivalent(um, u.unroll(back, 1), itp));
    for (int v : aig_support(back))
      EXPECT_TRUE(m.is_statevar(m.aig_mgr->aig_var(v))) << v;
  }
}

} // namespace
