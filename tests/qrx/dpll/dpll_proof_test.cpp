// Proof logging in the CDCL engine: every unsatisfiable answer leaves a
// refutation whose resolution chain is re-checked here step by step, from
// the problem's own clauses, assumption units and backtrack points.
#include "qrx/dpll/cnf.h"
#include "qrx/proof/proof_check.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qrx::dpll::Lit;
using qrx::dpll::mk_lit;

// Turns each signed DIMACS clause into a set of literals, so that lookups ignore the order of
// literals within a clause and clauses that repeat collapse into one entry.
std::set<qrx_test::LitSet> input_set(const qrx_test::Cnf& cnf) {
  std::set<qrx_test::LitSet> out;
  for (const auto& c : cnf.clauses) {
    qrx_test::LitSet s;
    for (int d : c)
      s.insert(qrx_test::to_lit(d));
    out.insert(s);
  }
  return out;
}

// The refutation derives the empty clause from clauses of the problem.
void expect_refutes(qrx::DpllSolver& s, const qrx_test::Cnf& cnf, const std::string& name) {
  // The pointer is borrowed: the engine keeps its reference, so nothing is released here.
  qrx::proof::Proof* p = s.get_unsat_proof();
  ASSERT_NE(p, nullptr) << name;
  qrx_test::ProofCheck r = qrx_test::check_proof(p);
  // A failed ASSERT leaves only this helper, and the calling test carries on with its next
  // statement.
  ASSERT_TRUE(r.ok) << name << ": " << r.why;
  EXPECT_TRUE(r.root.empty()) << name;
  std::set<qrx_test::LitSet> inputs = input_set(cnf);
  for (const qrx::dpll::Clause* c : r.inputs)
    EXPECT_EQ(inputs.count(qrx_test::clause_lits(c)), 1u) << name;
  // This holds only for solves without assumptions or open backtrack points, since those put unit
  // leaves into the proof. Tests that use them check the proof themselves.
  EXPECT_TRUE(r.assumptions.empty()) << name;
}

TEST(DpllProof, PigeonholeRefutationChecks) {
  qrx::Configuration config;
  config.proof_generation = true;
  qrx::DpllSolver s(&config.dpll, nullptr);
  qrx_test::Cnf php = qrx_test::pigeonhole(3, 2);
  qrx_test::load(s, php);
  EXPECT_FALSE(s.solve());
  expect_refutes(s, php, "php-3-2");
  std::ostringstream os;
  s.print_proof(os);
  EXPECT_EQ(os.str(), "TODO\n");
}

TEST(DpllProof, RandomUnsatisfiableTable) {
  struct Case {
    std::string name;
    qrx_test::Cnf cnf;
  };
  std::vector<Case> cases{{"php-5-4", qrx_test::pigeonhole(5, 4)},
                          {"parity-12", qrx_test::parity_chains(12, true, 3)},
                          {"colour-20-3", qrx_test::colouring(20, 120, 3, 4)}};
  // Random instances may come out satisfiable, so the table as a whole promises no fixed number of
  // refutations.
  for (std::uint32_t seed = 1; seed <= 8; ++seed)
    cases.push_back({"3sat-40-" + std::to_string(seed), qrx_test::random_ksat(40, 260, 3, seed)});
  int refuted = 0;
  for (const Case& c : cases)
    for (int variant = 0; variant < 4; ++variant) {
      qrx::Configuration config;
      config.proof_generation = true;
      config.dpll.restart_strategy = variant;
      // Variant 1 alone runs without clause minimization, so chains are checked both with and
      // without the steps it adds.
      config.dpll.learnt_clause_minimization = variant != 1;
      qrx::DpllSolver s(&config.dpll, nullptr);
      qrx_test::load(s, c.cnf);
      if (s.solve()) continue;
      ++refuted;
      expect_refutes(s, c.cnf, c.name + " variant " + std::to_string(variant));
    }
  // There are 11 cases in 4 variants, hence 44 solves. The floor of 20 keeps the test from passing
  // with hardly any proof checked, because satisfiable answers are skipped above.
  EXPECT_GE(refuted, 20);
}

TEST(DpllProof, NoProofWithoutLogging) {
  // Relies on proof_generation being off by default.
  qrx::Configuration config;
  qrx::DpllSolver s(&config.dpll, nullptr);
  qrx_test::load(s, qrx_test::pigeonhole(3, 2));
  EXPECT_FALSE(s.solve());
  EXPECT_EQ(s.get_unsat_proof(), nullptr);
  std::ostringstream os;
  s.print_proof(os);
  EXPECT_EQ(os.str(), "ERROR, NO UNSAT PROOF!\n");
}

TEST(DpllProof, FailedAssumptionStartsFromItsUnit) {
  qrx::Configuration config;
  config.proof_generation = true;
  qrx::DpllSolver s(&config.dpll, nullptr);
  // a -> b, b -> c; assuming a and ~c fails.
  qrx_test::Cnf cnf;
  cnf.vars = 4;
  // DIMACS numbers start at 1 and variables at 0, so a, b, c are variables 0, 1, 2. Assuming a
  // gives b, then c, which clashes with ~c. Without assumptions the clauses are satisfiable.
  cnf.clauses = {{-1, 2}, {-2, 3}, {4, 1}};
  qrx_test::load(s, cnf);
  EXPECT_FALSE(s.solve(std::vector<Lit>{mk_lit(0, false), mk_lit(2, true)}));
  qrx::proof::Proof* p = s.get_unsat_proof();
  ASSERT_NE(p, nullptr);
  auto* chain = dynamic_cast<qrx::dpll::proof::BooleanResolutionChain*>(p);
  ASSERT_NE(chain, nullptr);
  EXPECT_NE(dynamic_cast<qrx::dpll::proof::AssumptionHyp*>(chain->first()), nullptr);
  qrx_test::ProofCheck r = qrx_test::check_proof(p);
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_TRUE(r.root.empty());
  std::set<qrx_test::LitSet> units;
  for (const qrx::dpll::Clause* c : r.assumptions)
    units.insert(qrx_test::clause_lits(c));
  // Both assumptions must appear as leaves. Comparing sets allows a unit to be used more than
  // once.
  EXPECT_EQ(units, (std::set<qrx_test::LitSet>{{mk_lit(0, false)}, {mk_lit(2, true)}}));

  // The refutation stays valid for a holder after the next solve, which
  // releases the engine's own reference.
  ++p->refcount;
  EXPECT_TRUE(s.solve());
  EXPECT_EQ(s.get_unsat_proof(), nullptr);
  EXPECT_TRUE(qrx_test::check_proof(p).ok);
  // Gives back the reference taken above; p must not be used afterwards.
  qrx::proof::release(p);
}

TEST(DpllProof, BacktrackPointLiteralsAreAssumptionLeaves) {
  qrx::Configuration config;
  config.proof_generation = true;
  qrx::DpllSolver s(&config.dpll, nullptr);
  qrx_test::Cnf php = qrx_test::pigeonhole(4, 3);
  // The problem's variables are created first, so that the point's own variable does not take an
  // index the clauses use.
  while (s.next_var() < php.vars)
    s.new_var();
  const int bt = s.push_backtrack_point();
  // Loaded after the push, the clauses belong to the point and disappear with it, which is why the
  // last solve succeeds.
  qrx_test::load(s, php);
  EXPECT_FALSE(s.solve());
  qrx::proof::Proof* p = s.get_unsat_proof();
  ASSERT_NE(p, nullptr);
  qrx_test::ProofCheck r = qrx_test::check_proof(p);
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_TRUE(r.root.empty());
  ASSERT_FALSE(r.assumptions.empty());
  for (const qrx::dpll::Clause* c : r.assumptions)
    EXPECT_EQ(qrx_test::clause_lits(c), qrx_test::LitSet{mk_lit(bt, false)});
  // Units over the point's literal go with the point.
  s.pop_backtrack_point();
  for (const qrx::dpll::Clause* c : s.learnt_units_)
    EXPECT_NE(qrx::dpll::var((*c)[0]), bt);
  EXPECT_TRUE(s.solve());
}

TEST(DpllProof, SecondRefutationReplacesTheFirst) {
  qrx::Configuration config;
  config.proof_generation = true;
  qrx::DpllSolver s(&config.dpll, nullptr);
  qrx_test::Cnf cnf;
  cnf.vars = 3;
  // Only x0 = x1 = true satisfies these. Assuming ~x0, the first clause gives x1 and the third
  // ~x1; assuming ~x1, the first gives x0 and the second x1. Each solve thus fails through a
  // different assumption.
  cnf.clauses = {{1, 2}, {-1, 2}, {1, -2}};
  qrx_test::load(s, cnf);
  EXPECT_FALSE(s.solve(std::vector<Lit>{mk_lit(0, true)}));
  qrx::proof::Proof* first = s.get_unsat_proof();
  // Keeps the first proof alive through the second solve, which also stops its address from being
  // reused and makes the pointer comparison below meaningful.
  ++first->refcount;
  EXPECT_FALSE(s.solve(std::vector<Lit>{mk_lit(1, true)}));
  qrx::proof::Proof* second = s.get_unsat_proof();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // The engine has dropped its reference, leaving the one held by this test.
  EXPECT_EQ(first->refcount, 1);
  EXPECT_TRUE(qrx_test::check_proof(first).ok);
  EXPECT_TRUE(qrx_test::check_proof(second).ok);
  qrx::proof::release(first);
}

} // namespace
