// Proof nodes: sharing by reference counts, the order in which a dying
// node releases what it holds, clause references of the leaves, and
// release of graphs too deep for recursion.
#include "qrx/dpll/Proof.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qrx::dpll::Clause;
using qrx::dpll::mk_lit;
using qrx::dpll::proof::AssumptionHyp;
using qrx::dpll::proof::BooleanResolutionChain;
using qrx::dpll::proof::ClauseHyp;
using qrx::dpll::proof::TheoryLemma;
using qrx::dpll::proof::TheoryProof;
using qrx::proof::AllSatNewClause;
using qrx::proof::Proof;
using qrx::proof::release;

// A theory's own proof node that records its destruction.
struct Marked : Proof {
  Marked(std::string n, std::string* log) : name(std::move(n)), log(log) {}
  ~Marked() override { *log += name + " "; }
  std::string name;
  std::string* log;
};

TEST(ProofNodes, SharedSubProofsDieAtTheirLastRelease) {
  std::string log;
  auto* shared = new Marked("s", &log);
  auto* chain = new BooleanResolutionChain(new Marked("f", &log));
  for (int i = 0; i < 3; ++i) {
    ++shared->refcount; // each step holds its own reference
    chain->add_to_chain(mk_lit(i, false), shared);
  }
  EXPECT_EQ(chain->num_steps(), 3u);
  EXPECT_EQ(chain->step(1).proof, shared);
  release(chain);
  EXPECT_EQ(log, "f ");
  EXPECT_EQ(shared->refcount, 1);
  release(shared);
  EXPECT_EQ(log, "f s ");

  // An empty chain releases its first proof once.
  log.clear();
  auto* first = new Marked("g", &log);
  ++first->refcount;
  release(new BooleanResolutionChain(first));
  EXPECT_EQ(first->refcount, 1);
  release(first);
  EXPECT_EQ(log, "g ");
}

TEST(ProofNodes, ReleaseOrderWithinANode) {
  // A chain releases its first proof (and what only that held) before its
  // steps, in step order; a theory lemma its clause, then its theory proof.
  std::string log;
  auto* inner = new BooleanResolutionChain(new Marked("a", &log));
  inner->add_to_chain(mk_lit(0, false), new Marked("b", &log));
  auto* outer = new BooleanResolutionChain(inner);
  outer->add_to_chain(mk_lit(1, false), new Marked("c", &log));
  outer->add_to_chain(mk_lit(2, true), new TheoryProof(nullptr, new Marked("d", &log)));
  release(outer);
  EXPECT_EQ(log, "a b c d ");

  Clause* c = Clause::create(false, 1, {mk_lit(0, false)}, false, true);
  c->add_ref(); // the lemma's reference
  auto* lemma = new TheoryLemma(c, new TheoryProof(nullptr, nullptr));
  release(lemma);
  EXPECT_EQ(c->ref_count(), 1u);
  Clause::release(c);
}

TEST(ProofNodes, ClauseLeavesHoldTheirClauses) {
  Clause* c = Clause::create(false, 7, {mk_lit(0, false), mk_lit(1, true)}, false, false);
  c->add_ref();
  Proof* leaves[] = {new ClauseHyp(c), new AssumptionHyp(c), new AllSatNewClause(c)};
  c->add_ref();
  c->add_ref();
  EXPECT_EQ(c->ref_count(), 4u);
  // The database lets go of the clause first; the leaves keep it alive.
  Clause::release(c);
  for (Proof* p : leaves)
    EXPECT_NE(dynamic_cast<ClauseHyp*>(p), nullptr);
  EXPECT_EQ(dynamic_cast<AssumptionHyp*>(leaves[0]), nullptr);
  EXPECT_NE(dynamic_cast<AssumptionHyp*>(leaves[1]), nullptr);
  EXPECT_EQ(dynamic_cast<AssumptionHyp*>(leaves[2]), nullptr);
  release(leaves[0]);
  release(leaves[1]);
  EXPECT_EQ(c->ref_count(), 1u);
  release(leaves[2]); // frees the clause
}

TEST(ProofNodes, DeepGraphsAreReleasedWithoutRecursion) {
  std::string log;
  Proof* p = new Marked("leaf", &log);
  for (int i = 0; i < 200000; ++i) {
    auto* chain = new BooleanResolutionChain(p);
    chain->add_to_chain(mk_lit(i, false), new TheoryProof(nullptr, nullptr));
    p = new TheoryProof(nullptr, chain);
  }
  release(p);
  EXPECT_EQ(log, "leaf ");
}

} // namespace
