// Interface-equality-local refutations: on random problems whose clauses
// share a mixed atom, the rewritten refutation is re-checked step by step,
// rests on leaves of the given proof, and every resolution on the mixed
// atom is binary with a leaf on its positive side. Proofs without mixed
// pivots come back unchanged; the dump format.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/cnf.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/IeLocalProofBuilder.h"
#include "qrx/proof/proof_check.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using qrx::dpll::Lit;
using qrx::dpll::mk_lit;

// Variables: 0 = x <= y (mixed, in no group), 1 .. 4 of group 0 (x <= 0 and
// Boolean constants a1..a3), 5 .. 8 of group 1 (y <= 0, b1..b3).
struct Rig {
  qrx::Configuration config;
  bool proofs;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier c;
  Rig() : proofs(config.proof_generation = true) {
    c.engine = &engine;
    auto num = [&](const char* n) {
      return tm.make_constant(tm.make_symbol(n, tm.get_int_type()));
    };
    auto boolc = [&](std::string n) {
      return tm.make_constant(tm.make_symbol(n, tm.get_bool_type()));
    };
    const qrx::Term_ *x = num("x"), *y = num("y"), *zero = tm.make_number(qrx::QNumber(0));
    std::vector<const qrx::Term_*> atoms{tm.make_leq(x, y), tm.make_leq(x, zero)};
    for (int i = 1; i <= 3; ++i)
      atoms.push_back(boolc("a" + std::to_string(i)));
    atoms.push_back(tm.make_leq(y, zero));
    for (int i = 1; i <= 3; ++i)
      atoms.push_back(boolc("b" + std::to_string(i)));
    for (const qrx::Term_* t : atoms) {
      int v = -1;
      engine.make_proxy(t, &v);
    }
    c.new_group_index();
    c.new_group_index();
    for (int v = 1; v <= 8; ++v)
      c.add_atom(v, v <= 4 ? 0 : 1);
  }
  void add(const std::vector<int>& dimacs, int g) {
    std::vector<Lit> lits;
    for (int d : dimacs)
      lits.push_back(qrx_test::to_lit(d));
    if (qrx::dpll::Clause* k = engine.add_clause_inplace(lits, false, false)) c.add_clause(k, g);
  }
};

bool is_leaf(qrx::proof::Proof* p) {
  return dynamic_cast<qrx::dpll::proof::ClauseHyp*>(p) != nullptr;
}

// Every step on the mixed variable 0 stands alone in its chain, with a
// leaf on the side that holds the positive literal.
void expect_local(qrx::proof::Proof* root, const std::string& what) {
  std::set<qrx::proof::Proof*> seen;
  std::vector<qrx::proof::Proof*> stack{root};
  while (!stack.empty()) {
    qrx::proof::Proof* p = stack.back();
    stack.pop_back();
    if (!seen.insert(p).second) continue;
    auto* ch = dynamic_cast<qrx::dpll::proof::BooleanResolutionChain*>(p);
    if (ch == nullptr) continue;
    stack.push_back(ch->first());
    for (std::size_t i = 0; i < ch->num_steps(); ++i) {
      stack.push_back(ch->step(i).proof);
      const Lit l = ch->step(i).pivot;
      if (qrx::dpll::var(l) != 0) continue;
      EXPECT_EQ(ch->num_steps(), 1u) << what;
      qrx::proof::Proof* positive = qrx::dpll::sign(l) ? ch->first() : ch->step(i).proof;
      EXPECT_TRUE(is_leaf(positive)) << what;
    }
  }
}

TEST(IeLocalProof, RandomRefutationsBecomeLocal) {
  int rewritten = 0, refuted = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    Rig r;
    auto lit = [&](int lo, int hi) {
      int v = lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
      if (rng() % 3 == 0) v = 0; // the mixed atom
      return (rng() & 1) != 0 ? -(v + 1) : v + 1;
    };
    for (int i = 0; i < 14; ++i) {
      const bool a = i % 2 == 0;
      r.add({lit(a ? 1 : 5, a ? 4 : 8), lit(a ? 1 : 5, a ? 4 : 8)}, a ? 0 : 1);
    }
    if (r.engine.solve()) continue;
    ++refuted;
    auto* root =
        dynamic_cast<qrx::dpll::proof::BooleanResolutionChain*>(r.engine.get_unsat_proof());
    ASSERT_NE(root, nullptr);
    qrx_test::ProofCheck before = qrx_test::check_proof(root);
    qrx::itp::IeLocalProofBuilder b(&r.c);
    auto* local = b.make_ie_local(root);
    ASSERT_NE(local, nullptr);
    const std::string what = "seed " + std::to_string(seed);
    qrx_test::ProofCheck after = qrx_test::check_proof(local);
    ASSERT_TRUE(after.ok) << what << ": " << after.why;
    EXPECT_TRUE(after.root.empty()) << what;
    std::set<const qrx::dpll::Clause*> leaves(before.inputs.begin(), before.inputs.end());
    for (const qrx::dpll::Clause* c : after.inputs)
      EXPECT_EQ(leaves.count(c), 1u) << what;
    expect_local(local, what);
    rewritten += local != root;
    qrx::proof::release(local);
  }
  EXPECT_GE(refuted, 15);
  EXPECT_GE(rewritten, 5);
}

TEST(IeLocalProof, NoMixedPivotMeansNoChange) {
  Rig r;
  r.add({2, 3}, 0);
  r.add({-2, 3}, 0);
  r.add({-3, 6}, 0);
  r.add({-6}, 1);
  EXPECT_FALSE(r.engine.solve());
  auto* root = dynamic_cast<qrx::dpll::proof::BooleanResolutionChain*>(r.engine.get_unsat_proof());
  const int refs = root->refcount;
  qrx::itp::IeLocalProofBuilder b(&r.c);
  EXPECT_EQ(b.make_ie_local(root), root);
  EXPECT_EQ(root->refcount, refs + 1);
  qrx::proof::release(root);
}

TEST(IeLocalProof, LeafResolutionIsReversedAndDumped) {
  Rig r;
  auto* pos = new qrx::dpll::proof::ClauseHyp(
      qrx::dpll::Clause::create(false, 1, {mk_lit(0, false)}, false, false));
  auto* neg = new qrx::dpll::proof::ClauseHyp(
      qrx::dpll::Clause::create(false, 2, {mk_lit(0, true)}, false, false));
  // Written with the positive leaf first: raising puts the negative first.
  auto* chain = new qrx::dpll::proof::BooleanResolutionChain(pos);
  chain->add_to_chain(mk_lit(0, true), neg);
  qrx::itp::IeLocalProofBuilder b(&r.c);
  auto* local = b.make_ie_local(chain);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->first(), neg);
  EXPECT_EQ(local->step(0).pivot, mk_lit(0, false));
  testing::internal::CaptureStdout();
  b.log_proof(local, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(0, 9), "@2(RES:\n ");
  EXPECT_NE(out.find("@3(HYP: !"), std::string::npos);
  qrx::proof::release(local);
  qrx::proof::release(chain);
}

} // namespace

namespace {

// The local form of a refutation, re-checked step by step; null when
// there is none.
std::pair<qrx::dpll::proof::BooleanResolutionChain*, qrx_test::ProofCheck>
local_refutation(Rig& r, qrx::dpll::proof::BooleanResolutionChain* root) {
  qrx::itp::IeLocalProofBuilder b(&r.c);
  auto* local = b.make_ie_local(root);
  EXPECT_NE(local, nullptr);
  if (local == nullptr) return {nullptr, {}};
  qrx_test::ProofCheck after = qrx_test::check_proof(local);
  EXPECT_TRUE(after.ok) << after.why;
  EXPECT_TRUE(after.root.empty());
  return {local, after};
}

TEST(IeLocalProof, RaisingThroughVeryLongChainsNeedsNoRecursion) {
  // {~x, g1}, then {~g_i, g_i+1} for i = 1..k, then {x} and {~g_k+1}: the
  // mixed resolution on x is raised past all k resolutions.
  Rig r;
  const int k = 100000;
  auto leaf = [](std::vector<Lit> lits) {
    return new qrx::dpll::proof::ClauseHyp(qrx::dpll::Clause::create(false, 1, lits, false, false));
  };
  auto g = [](int i) { return 100 + i; };
  qrx::proof::Proof* cur = leaf({mk_lit(0, true), mk_lit(g(1), false)});
  for (int i = 1; i <= k; ++i) {
    auto* c = new qrx::dpll::proof::BooleanResolutionChain(cur);
    c->add_to_chain(mk_lit(g(i), true), leaf({mk_lit(g(i), true), mk_lit(g(i + 1), false)}));
    cur = c;
  }
  auto* root = new qrx::dpll::proof::BooleanResolutionChain(cur);
  root->add_to_chain(mk_lit(0, false), leaf({mk_lit(0, false)}));
  root->add_to_chain(mk_lit(g(k + 1), true), leaf({mk_lit(g(k + 1), true)}));
  qrx::proof::release(local_refutation(r, root).first);
  qrx::proof::release(root);
}

// v = {t, d} (written with its negative pivot in the step) is a premise of
// n = {~m, d}, and n is the negative side of two resolutions on the mixed
// atom m, with {m, t, h} and with {m, t, ~h}. Raising either meets v, which
// proves part of the result alone: it is taken as it stands, once for both.
// Raising v itself again for the second resolution once failed ("set_raised
// on an already-raised proof").
TEST(IeLocalProof, APremiseSharedByTwoMixedResolutionsIsTakenOnce) {
  Rig r;
  auto leaf = [](std::vector<Lit> lits) {
    return new qrx::dpll::proof::ClauseHyp(qrx::dpll::Clause::create(false, 1, lits, false, false));
  };
  using Chain = qrx::dpll::proof::BooleanResolutionChain;
  const Lit m = mk_lit(0, false), t = mk_lit(1, false), s = mk_lit(2, false), d = mk_lit(3, false),
            h = mk_lit(5, false);
  auto* v = new Chain(leaf({t, s}));
  v->add_to_chain(s ^ 1, leaf({s ^ 1, d}));
  auto* n = new Chain(leaf({m ^ 1, t ^ 1}));
  n->add_to_chain(t, v);
  auto* x = new Chain(n);
  x->add_to_chain(m, leaf({m, t, h}));
  ++n->refcount;
  auto* x2 = new Chain(n);
  x2->add_to_chain(m, leaf({m, t, h ^ 1}));
  auto* root = new Chain(x);
  root->add_to_chain(h ^ 1, x2);
  root->add_to_chain(d ^ 1, leaf({d ^ 1}));
  root->add_to_chain(t ^ 1, leaf({t ^ 1}));
  qrx_test::ProofCheck before = qrx_test::check_proof(root);
  ASSERT_TRUE(before.ok) << before.why;
  ASSERT_TRUE(before.root.empty());
  auto [local, after] = local_refutation(r, root);
  ASSERT_NE(local, nullptr);
  std::set<const qrx::dpll::Clause*> leaves(before.inputs.begin(), before.inputs.end());
  for (const qrx::dpll::Clause* c : after.inputs)
    EXPECT_EQ(leaves.count(c), 1u);
  expect_local(local, "shared premise");
  qrx::proof::release(local);
  qrx::proof::release(root);
}

} // namespace
