// The proof simplifier on refutations of random and structured problems:
// every result is re-checked step by step, still refutes, rests on leaves
// of the given proof and has no more resolution steps; the engine
// simplifies once; single leaves; the dump format.
#include "qrx/dpll/cnf.h"
#include "qrx/dpll/ProofSimplifier.h"
#include "qrx/proof/proof_check.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using qrx::dpll::Clause;
using qrx::dpll::mk_lit;
using qrx::proof::Proof;

// Resolution steps over the distinct nodes of the graph: a shared chain counts once however many
// parents use it, which makes the sizes before and after simplification comparable.
std::size_t steps(Proof* root) {
  std::set<Proof*> seen;
  std::vector<Proof*> stack{root};
  std::size_t n = 0;
  while (!stack.empty()) {
    Proof* p = stack.back();
    stack.pop_back();
    if (!seen.insert(p).second) continue;
    if (auto* ch = dynamic_cast<qrx::dpll::proof::BooleanResolutionChain*>(p)) {
      n += ch->num_steps();
      stack.push_back(ch->first());
      for (std::size_t i = 0; i < ch->num_steps(); ++i)
        stack.push_back(ch->step(i).proof);
    }
  }
  return n;
}

TEST(ProofSimplifier, RefutationsStayRefutations) {
  std::vector<qrx_test::Cnf> table{qrx_test::pigeonhole(5, 4), qrx_test::parity_chains(10, true, 2),
                                   qrx_test::colouring(16, 90, 3, 5)};
  for (std::uint32_t seed = 1; seed <= 10; ++seed)
    table.push_back(qrx_test::random_ksat(40, 260, 3, seed));
  int shrunk = 0, refuted = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    qrx::Configuration config;
    config.proof_generation = true;
    qrx::DpllSolver s(&config.dpll, nullptr);
    qrx_test::load(s, table[i]);
    // The random instances may be satisfiable and then have no refutation to simplify.
    if (s.solve()) continue;
    ++refuted;
    Proof* original = s.get_unsat_proof();
    qrx_test::ProofCheck before = qrx_test::check_proof(original);
    qrx::proof::ProofSimplifier simp;
    Proof* smaller = simp.simplify(original);
    qrx_test::ProofCheck after = qrx_test::check_proof(smaller);
    ASSERT_TRUE(after.ok) << i << ": " << after.why;
    EXPECT_TRUE(after.root.empty()) << i;
    // Leaves are compared by clause address, so the simplifier has to reuse the given proof's
    // clause objects; an equal copy would fail.
    std::set<const Clause*> leaves(before.inputs.begin(), before.inputs.end());
    for (const Clause* c : after.inputs)
      EXPECT_EQ(leaves.count(c), 1u) << i;
    EXPECT_LE(steps(smaller), steps(original)) << i;
    // Adds 1 when the proof got strictly smaller, otherwise 0.
    shrunk += steps(smaller) < steps(original);
    // simplify hands its caller a reference to the result, while the original is borrowed from the
    // engine and not released here.
    qrx::proof::release(smaller);
  }
  // Of the 13 problems in the table at least 8 must be refuted, and at least one proof must
  // shrink, so a simplifier that returned its input every time would not pass.
  EXPECT_GE(refuted, 8);
  EXPECT_GE(shrunk, 1);
}

TEST(ProofSimplifier, EngineSimplifiesOnce) {
  qrx::Configuration config;
  config.proof_generation = true;
  config.dpll.proof_simplification = true;
  qrx::DpllSolver s(&config.dpll, nullptr);
  qrx_test::load(s, qrx_test::pigeonhole(4, 3));
  EXPECT_FALSE(s.solve());
  Proof* p = s.get_unsat_proof();
  // The second call must give the same node, which shows that the simplified proof is kept and not
  // computed anew.
  EXPECT_EQ(s.get_unsat_proof(), p);
  qrx_test::ProofCheck r = qrx_test::check_proof(p);
  EXPECT_TRUE(r.ok && r.root.empty()) << r.why;
}

TEST(ProofSimplifier, LeavesAndDump) {
  Clause* a = Clause::create(false, 1, {mk_lit(0, false)}, false, false);
  Clause* b = Clause::create(false, 2, {mk_lit(0, true)}, false, false);
  auto* leaf = new qrx::dpll::proof::ClauseHyp(a);
  qrx::proof::ProofSimplifier simp;
  EXPECT_EQ(simp.simplify(leaf), leaf);
  // Even when the input itself comes back, the result carries a reference of its own: one from
  // new, one from simplify.
  EXPECT_EQ(leaf->refcount, 2);
  auto* chain = new qrx::dpll::proof::BooleanResolutionChain(leaf);
  // Resolves {p0} with {~p0}; the pivot ~p0 is the literal in the step's clause, and the resolvent
  // is empty.
  chain->add_to_chain(mk_lit(0, true), new qrx::dpll::proof::ClauseHyp(b));
  Proof* same = simp.simplify(chain); // nothing redundant
  EXPECT_EQ(same, chain);
  // Gives back only the reference simplify added; chain keeps its first one and can still be
  // dumped below.
  qrx::proof::release(same);
  testing::internal::CaptureStdout();
  simp.debug_dump(chain);
  // Leaves show their literals in DIMACS form, not their clause ids: variable 0 prints as 1 or -1,
  // and b prints as -1 although its id is 2. The -1 after the first leaf is the step's pivot,
  // followed by that step's proof.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(res\n  (leaf 1) -1\n  (leaf -1))\n");
  qrx::proof::release(chain);
}

} // namespace
