// Proof export: refutations of the engine exported as records are
// re-checked as resolution proofs over terms; identifiers, sharing, the
// accessors on both kinds of record, and lifetimes.
#include "qrx/dpll/cnf.h"
#include "qrx/dpll/Proof.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using qrx::ExternalProof;
using qrx::dpll::mk_lit;

// Engine with n Boolean constants p0, p1, ... registered as proxies, so that the literals of an
// exported clause have terms to stand for them.
struct Rig {
  qrx::Configuration config;
  // Exists for its initializer's side effect: members are built in declaration order, so
  // proof_generation is already true when engine is constructed from config.dpll. Moving it below
  // engine would switch the option on too late for that constructor.
  bool proofs;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  explicit Rig(int n) : proofs(config.proof_generation = true) {
    for (int i = 0; i < n; ++i) {
      int v = -1;
      engine.make_proxy(
          tm.make_constant(tm.make_symbol("p" + std::to_string(i), tm.get_bool_type())), &v);
    }
  }
};

// The clause (as terms) each record proves; checks ids and resolutions.
std::set<const qrx::Term_*> check(qrx::TermManager& tm, const ExternalProof* root, bool& ok) {
  // Clause of each finished record; a sub-proof shared by several chains is worked out once.
  std::map<const ExternalProof*, std::set<const qrx::Term_*>> done;
  std::vector<const ExternalProof*> stack{root};
  while (!stack.empty() && ok) {
    const ExternalProof* e = stack.back();
    // A record can be pushed by several parents before it is finished, so later copies are just
    // dropped.
    if (done.count(e) != 0) {
      stack.pop_back();
      continue;
    }
    const std::string name = e->get_name();
    std::set<const qrx::Term_*> s;
    if (name == "clause-hyp") {
      for (std::size_t i = 0; i < e->get_arity(); ++i)
        s.insert(e->get_child(i)->get_term());
    } else {
      // A chain's children are a first proof followed by pairs of pivot atom and proof, hence the
      // odd arity, with proofs at even indices. Other names, "theory-lemma" among them, fail here,
      // so only purely Boolean refutations pass.
      ok = name == "res-chain" && e->get_arity() % 2 == 1;
      bool ready = true;
      for (std::size_t i = 0; i < e->get_arity(); i += 2) {
        const ExternalProof* c = e->get_child(i);
        // Premises must have smaller ids than the record that uses them, which also rules out
        // cycles.
        ok = ok && c->get_id() < e->get_id();
        if (done.count(c) == 0) {
          stack.push_back(c);
          ready = false;
        }
      }
      // The record stays on the stack below its premises and is looked at again once they are
      // done.
      if (!ready) continue;
      s = done[e->get_child(0)];
      for (std::size_t i = 1; i + 1 < e->get_arity(); i += 2) {
        const qrx::Term_* atom = e->get_child(i)->get_term();
        const auto& other = done[e->get_child(i + 1)];
        // Terms are compared by address, so this relies on make_not giving the very term that the
        // exported clause holds.
        const qrx::Term_* neg = tm.make_not(atom);
        // The exported pivot is the bare atom without a sign, so either side may hold the positive
        // literal, but the other must then hold the negation.
        ok = ok && ((s.count(atom) && other.count(neg)) || (s.count(neg) && other.count(atom)));
        // Resolvent as union minus both pivot literals: {p0, ~p1} with {~p0} gives {p0, ~p1, ~p0},
        // then {~p1}.
        s.insert(other.begin(), other.end());
        s.erase(atom);
        s.erase(neg);
      }
    }
    stack.pop_back();
    done[e] = s;
  }
  // After a failure root may have no entry and the result is then an empty set, so callers must
  // test ok as well as emptiness.
  return done[root];
}

TEST(ProofExport, RefutationsReCheckOverTerms) {
  std::vector<qrx_test::Cnf> table{qrx_test::pigeonhole(4, 3), qrx_test::parity_chains(8, true, 1)};
  for (std::uint32_t seed = 1; seed <= 6; ++seed)
    table.push_back(qrx_test::random_ksat(30, 200, 3, seed));
  int exported = 0;
  for (const qrx_test::Cnf& cnf : table) {
    Rig r(cnf.vars);
    qrx_test::load(r.engine, cnf);
    if (r.engine.solve()) continue;
    ++exported;
    qrx::ProofManager pm(&r.tm, &r.engine, nullptr, r.engine.get_unsat_proof());
    const ExternalProof* root = pm.get();
    bool ok = true;
    EXPECT_TRUE(check(r.tm, root, ok).empty());
    EXPECT_TRUE(ok);
    // A second get() must return the record already built, not export again.
    EXPECT_EQ(pm.get(), root);
  }
  // Satisfiable problems are skipped above; this bound keeps the test from passing with hardly
  // anything exported.
  EXPECT_GE(exported, 4);
}

TEST(ProofExport, ShapesAccessorsAndLifetimes) {
  Rig r(2);
  const qrx::Term_* p0 = r.engine.var_term(0);
  // A chain without steps over the empty clause's hypothesis.
  auto* empty =
      new qrx::dpll::proof::ClauseHyp(qrx::dpll::Clause::create(false, 1, {}, false, false));
  {
    qrx::ProofManager pm(&r.tm, &r.engine, nullptr, empty);
    const ExternalProof* e = pm.get();
    EXPECT_EQ(e->get_id(), 1u);
    EXPECT_STREQ(e->get_name(), "clause-hyp");
    EXPECT_EQ(e->get_arity(), 0u);
    EXPECT_EQ(e->get_child(0), nullptr);
  }
  // {p0, ~p1} and a theory lemma {~p0} that exports nothing of its own,
  // resolved on p0 with a negative pivot.
  auto* hyp = new qrx::dpll::proof::ClauseHyp(
      qrx::dpll::Clause::create(false, 2, {mk_lit(0, false), mk_lit(1, true)}, false, false));
  auto* lemma = new qrx::dpll::proof::TheoryLemma(
      qrx::dpll::Clause::create(false, 3, {mk_lit(0, true)}, true, true),
      new qrx::dpll::proof::TheoryProof());
  auto* chain = new qrx::dpll::proof::BooleanResolutionChain(hyp);
  // The pivot is the literal as it occurs in the step's clause, here ~p0 from the lemma; its
  // complement p0 is in hyp, so the chain proves {~p1}.
  chain->add_to_chain(mk_lit(0, true), lemma);
  // A chain without steps is still exported as a record of its own, with its first proof as the
  // only child.
  auto* outer = new qrx::dpll::proof::BooleanResolutionChain(chain);
  auto* pm = new qrx::ProofManager(&r.tm, &r.engine, nullptr, outer);
  qrx::proof::release(outer); // the manager keeps the graph alive
  const ExternalProof* root = pm->get();
  EXPECT_STREQ(root->get_name(), "res-chain");
  ASSERT_EQ(root->get_arity(), 1u);
  const ExternalProof* inner = root->get_child(0);
  ASSERT_EQ(inner->get_arity(), 3u);
  EXPECT_EQ(inner->get_child(1)->get_term(), p0); // the positive atom
  const ExternalProof* tl = inner->get_child(2);
  EXPECT_STREQ(tl->get_name(), "theory-lemma");
  ASSERT_EQ(tl->get_arity(), 1u);
  EXPECT_EQ(tl->get_child(0)->get_term(), r.tm.make_not(p0));
  // The literal ~p0 and the pivot atom p0 are different terms and need separate records.
  EXPECT_NE(tl->get_child(0), inner->get_child(1));
  const ExternalProof* leaf = tl->get_child(0);
  // A record is either a term or a proof step: a term has no name and no children, and a proof
  // step such as inner has no term.
  EXPECT_TRUE(leaf->is_term());
  EXPECT_EQ(leaf->get_name(), nullptr);
  EXPECT_EQ(leaf->get_arity(), 0u);
  EXPECT_EQ(inner->get_term(), nullptr);
  for (std::size_t i = 0; i < inner->get_arity(); ++i)
    EXPECT_LT(inner->get_child(i)->get_id(), inner->get_id());
  EXPECT_EQ(hyp->refcount, 2); // the chain's and the manager's
  delete pm;
}

} // namespace
