// Models of the EUF solver (the value chosen for each class) and the
// conversion of its proofs to external proof records.
#include "qrx/euf/euf_support.h"
#include "qrx/proof/ProofManager.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;
using qrx::TheoryLit;

struct Rig {
  qrx::TermManager tm;
  qrx_test::Vocabulary v{tm, 0, 0};
  qrx::EufSolverInterface euf{&tm, true};
  const Term_* c(const char* n) { return tm.make_constant(tm.make_symbol(n, v.u)); }
  const Term_* eq(const Term_* a, const Term_* b) {
    return qrx::make_interface_equality(&tm, a, b);
  }
  // Runs the check at once, so the classes are merged and known to be consistent before
  // build_model reads them.
  void assume_equal(const Term_* a, const Term_* b) {
    euf.tell_atom(eq(a, b));
    euf.assume(TheoryLit(eq(a, b), false));
    ASSERT_TRUE(euf.check(false));
  }
};

TEST(EufModel, ClassValues) {
  struct Case {
    const char* name;
    bool interface_xy; // x and y are interface terms
    bool with_y;       // the class holds y besides f(a) and x
  };
  for (const Case& k : {Case{"interface terms", true, true}, Case{"constants", false, true},
                        Case{"one constant", false, false}}) {
    Rig r;
    const Term_ *a = r.c("a"), *x = r.c("x"), *y = r.c("y");
    const Term_* fa = r.v.app(r.v.f, {a});
    const Term_ *gaa = r.v.app(r.v.g, {a, a}), *faa = r.v.app(r.v.f, {fa});
    r.assume_equal(fa, x);
    if (k.with_y) r.assume_equal(x, y);
    r.assume_equal(gaa, faa); // a class without constants
    qrx::hsh::HashSet<const Term_*> interface;
    // In the other cases the set stays empty, and x or y has to win over f(a) just by being a
    // constant.
    if (k.interface_xy) {
      interface.insert(x);
      interface.insert(y);
    }
    r.euf.build_model(interface);
    const Term_* rep = r.euf.egraph().get_representative(x);
    const auto members = r.euf.get_model_congruence_class(rep);
    ASSERT_NE(members.first, nullptr) << k.name;
    EXPECT_EQ(members.count, k.with_y ? 3u : 2u) << k.name;
    // The first constant in the class order (the representative first).
    const Term_* expected = nullptr;
    // The order of the class depends on how it was merged, so the expected value comes from the
    // same walk: the first x or y met, with f(a) passed over.
    for (const Term_* m : members)
      if (expected == nullptr && (m == x || m == y)) expected = m;
    for (const Term_* m : members)
      EXPECT_EQ(r.euf.get_model_value(m), expected) << k.name;
    // With neither an interface term nor a constant to choose, g(a, a) and f(f(a)) both get their
    // representative as value.
    const Term_* other = r.euf.egraph().get_representative(gaa);
    EXPECT_EQ(r.euf.get_model_value(gaa), other) << k.name;
    EXPECT_EQ(r.euf.get_model_value(faa), other) << k.name;
    // A term without a node has a null value and an empty class, and compares unequal to f(a)
    // below.
    EXPECT_EQ(r.euf.get_model_value(r.c("never_told")), nullptr) << k.name;
    EXPECT_EQ(r.euf.get_model_congruence_class(r.c("never_told")).first, nullptr) << k.name;
    EXPECT_TRUE(r.euf.equal_in_model(fa, x)) << k.name;
    EXPECT_FALSE(r.euf.equal_in_model(fa, gaa)) << k.name;
    EXPECT_FALSE(r.euf.equal_in_model(fa, r.c("never_told"))) << k.name;
  }
}

// An interface term that is no constant beats a constant outside the set.
TEST(EufModel, InterfaceTermBeatsConstant) {
  Rig r;
  const Term_ *a = r.c("a"), *x = r.c("x");
  const Term_* fa = r.v.app(r.v.f, {a});
  r.assume_equal(x, fa);
  qrx::hsh::HashSet<const Term_*> interface;
  interface.insert(fa);
  r.euf.build_model(interface);
  EXPECT_EQ(r.euf.get_model_value(x), fa);
  EXPECT_EQ(r.euf.get_model_value(fa), fa);
}

TEST(EufExternalProof, RulesAndSharing) {
  using namespace qrx::euf;
  Rig r;
  const Term_ *a = r.c("a"), *b = r.c("b"), *c = r.c("c");
  const Term_ *ab = r.eq(a, b), *bc = r.eq(b, c), *ac = r.eq(a, c);
  // Each proof node holds its children: chain takes h1 and h2, and neq takes chain. That is why
  // only the roots are released at the end.
  auto* h1 = new EqHyp(a, b, ab);
  auto* h2 = new EqHyp(b, c, bc);
  auto* chain = new EqTrans(a, c);
  chain->steps = {h1, h2};
  auto* neq = new EqNeq(ac, chain, nullptr);
  qrx::ProofManager pm(&r.tm, nullptr, nullptr, nullptr);
  const qrx::ExternalProof* e = r.euf.get_external_proof(&pm, neq);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->get_name(), "euf-neq");
  ASSERT_EQ(e->get_arity(), 2u);
  // The disequality becomes a leaf that carries its atom, and the proof of a = c is the second
  // child.
  EXPECT_EQ(e->get_child(0)->get_term(), ac);
  const qrx::ExternalProof* t = e->get_child(1);
  EXPECT_STREQ(t->get_name(), "euf-trans");
  ASSERT_EQ(t->get_arity(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_STREQ(t->get_child(i)->get_name(), "euf-hyp");
    ASSERT_EQ(t->get_child(i)->get_arity(), 1u);
    EXPECT_EQ(t->get_child(i)->get_child(0)->get_term(), i == 0 ? ab : bc);
  }
  // A congruence with a shared argument, over the first hypothesis, which
  // was converted already; an unconvertible root gives null.
  const Term_ *gac = r.v.app(r.v.g, {a, c}), *gbc = r.v.app(r.v.g, {b, c});
  auto* congr = new EqCongr(gac, gbc);
  // From here on h1 is held by chain and by congr, and each gives up a reference when it is freed.
  // Storing the pointer does not raise the count, so it is done by hand.
  ++h1->refcount;
  congr->args = {h1, nullptr};
  const qrx::ExternalProof* k = r.euf.get_external_proof(&pm, congr);
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->get_name(), "euf-congr");
  ASSERT_EQ(k->get_arity(), 2u);
  // The same pointer as in the first conversion: a proof node already converted is reused, even
  // under another root.
  EXPECT_EQ(k->get_child(0), t->get_child(0));
  // The null argument proof, for the shared c, becomes a leaf with the term true, so the record
  // keeps one child per argument.
  EXPECT_EQ(k->get_child(1)->get_term(), r.tm.get_true_term());
  // This kind of step has no external form; its null answer does not disturb the conversion that
  // follows.
  auto* rel = new EqNumericRel(a, b, ab, nullptr, nullptr);
  EXPECT_EQ(r.euf.get_external_proof(&pm, rel), nullptr);
  auto* numeric = new EqNumericNeq(a, c, nullptr);
  ++chain->refcount;
  numeric->proof = chain;
  const qrx::ExternalProof* n = r.euf.get_external_proof(&pm, numeric);
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n->get_name(), "euf-numneq");
  ASSERT_EQ(n->get_arity(), 3u);
  // The proof of a = c comes last and is again the record made for neq.
  EXPECT_EQ(n->get_child(2), t);
  // Freeing neq leaves chain alive for numeric, and h1 alive for congr.
  for (qrx::proof::Proof* p : std::vector<qrx::proof::Proof*>{neq, congr, rel, numeric})
    qrx::proof::release(p);
}

} // namespace
