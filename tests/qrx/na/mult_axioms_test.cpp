// The product lemmas against a model given term by term, and the model
// evaluator's reading and comparison of values.
#include "qrx/na/MultAxioms.h"
#include "qrx/na/NaProof.h"
#include "qrx/terms/TermManager.h"
#include "qrx/na/map_evaluator.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::na::CmpOp;

using qrx_test::MapEvaluator;

// Runs the product lemma generator on models written by hand and compares the clauses, proof rules
// and counters it produces. A test builds terms through var and num, puts their values into
// ev.values, and calls ax, which reads them through ev and appends to clauses and proofs. A
// product of two variables has its own entry in the model, so it can be given a wrong value for a
// lemma to cut off. The evaluator's comparisons are tested on the same fixture.
struct Fixture {
  qrx::TermManager tm;
  MapEvaluator ev{tm};
  // Members are initialised in declaration order, so tm and ev must stay above ax, which receives
  // their addresses.
  qrx::na::MultAxioms ax{&tm, &ev};
  qrx::ClauseVec clauses;
  qrx::ProofVec proofs;
  const Term_* var(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_real_type()));
  }
  const Term_* num(long v) { return tm.make_number(QNumber(v)); }
  // The body runs before the members are destroyed, so the proofs are released while tm still
  // exists.
  ~Fixture() {
    for (qrx::proof::Proof* p : proofs)
      qrx::proof::release(p);
  }
  std::string text() const {
    std::string s;
    for (const qrx::Clause& c : clauses)
      s += qrx::na::clause_text(c) + "\n";
    return s;
  }
};

TEST(MultAxioms, ZeroLemmaStopsTheInitialAxioms) {
  Fixture f;
  const Term_* x = f.var("x");
  const Term_* y = f.var("y");
  const Term_* t = f.tm.make_times(x, y);
  // With x = 0 and y = 3 the product should be 0, but the model says 1. Both expected clauses are
  // false here: x = 0 without x y = 0, and x <= 0 <= y with x y > 0.
  f.ev.values = {{x, 0}, {y, 3}, {t, 1}};
  EXPECT_EQ(f.ax.make_initial_axioms(false, t, f.clauses, &f.proofs), 2u);
  EXPECT_EQ(f.text(), "[ (not (`=_rat` x 0)) (`=_rat` (`*_rat` x y) 0) ]\n"
                      "[ (`<=_rat` (`*_rat` x y) 0) (not (`<=_rat` 0 y)) (not (`<=_rat` x 0)) ]\n")
      << f.text();
  ASSERT_EQ(f.proofs.size(), 2u);
  EXPECT_STREQ(static_cast<qrx::na::NaProof*>(f.proofs[0])->get_rule_name(), "na-mul-zero");
}

TEST(MultAxioms, UncheckedTangentLemmaHasAllItsParts) {
  Fixture f;
  const Term_* x = f.var("x");
  const Term_* y = f.var("y");
  const struct {
    const Term_* t;
    long a, b;
    std::size_t parts;
  } cases[] = {{f.tm.make_times(x, y), 2, 3, 6},
               {f.tm.make_times(x, x), 2, 2, 3},
               {f.tm.make_times(x, x), 2, 5, 5},
               {f.tm.make_times(x, x), 5, 2, 5}};
  // The model is empty throughout, so the counts depend only on the term and the two points. A
  // square gives 3 parts at equal points and 5 at distinct ones, in either order.
  for (const auto& c : cases) {
    f.clauses.clear();
    EXPECT_EQ(f.ax.make_tangent_lemma(c.t, QNumber(c.a), QNumber(c.b), false, f.clauses, nullptr),
              c.parts);
  }
}

TEST(MultAxioms, MonotonicityThroughASharedFactorIsABoundLemma) {
  Fixture f;
  const Term_* x = f.var("x");
  const Term_* y = f.var("y");
  const Term_* z = f.var("z");
  const Term_* xy = f.tm.make_times(x, y);
  const Term_* xz = f.tm.make_times(x, z);
  // x is positive and y < z, yet x y = 6 exceeds x z = 2, so all three literals of the expected
  // clause are false.
  f.ev.values = {{x, 2}, {y, 1}, {z, 3}, {xy, 6}, {xz, 2}};
  EXPECT_EQ(f.ax.make_monotonicity_lemma(xy, xz, f.clauses, &f.proofs), 1u);
  EXPECT_EQ(f.text(),
            "[ (`<=_rat` x 0) (`<=_rat` z y) (not (`<=_rat` (`*_rat` x z) (`*_rat` x y))) ]\n")
      << f.text();
  EXPECT_STREQ(static_cast<qrx::na::NaProof*>(f.proofs[0])->get_rule_name(), "na-mul-bound");
  const qrx::TheoryStats stats = f.ax.get_stats();
  ASSERT_EQ(stats.size(), 7u);
  // The proof names the bound rule, but the lemma is counted under monotonicity alone.
  EXPECT_EQ(stats[4], (std::pair<std::string, std::string>("num_bound_lemmas", "0")));
  EXPECT_EQ(stats[6], (std::pair<std::string, std::string>("num_monotonicity_lemmas", "1")));
}

TEST(MultAxioms, CheckedLemmasOnlyCutTheModel) {
  // Every initial axiom is false in the model, and a model where x y has
  // its true value gets no lemma at all.
  Fixture f;
  const Term_* x = f.var("x");
  const Term_* y = f.var("y");
  const Term_* t = f.tm.make_times(x, y);
  // 6 is the true product of 2 and 3; the other values are wrong, with the right sign, the
  // opposite sign, and zero.
  for (long vt : {6L, 5L, -1L, 0L}) {
    f.clauses.clear();
    f.ev.values = {{x, 2}, {y, 3}, {t, vt}};
    f.ax.make_initial_axioms(true, t, f.clauses, nullptr);
    if (vt == 6) {
      f.ax.make_tangent_lemma(t, QNumber(2), QNumber(3), true, f.clauses, nullptr);
      EXPECT_EQ(f.clauses.size(), 0u) << f.text();
    }
    for (const qrx::Clause& c : f.clauses)
      for (qrx::TheoryLit l : c) {
        const Term_* a = l.atom();
        const CmpOp op =
            f.tm.get_tag(a->get_symbol()) == qrx::SymbolTag::EQ ? CmpOp::EQ : CmpOp::LE;
        const qrx::lbool v = f.ev.cmp_model(a->get_child(0), a->get_child(1), op, false);
        // A clause cuts the model only if none of its literals is true: a plain atom must not
        // evaluate to true, nor a negated one to false.
        EXPECT_NE(v, l.negated() ? qrx::l_False : qrx::l_True) << qrx::na::clause_text(c);
      }
  }
}

TEST(ModelEvaluator, ComparisonsAndAbsoluteValues) {
  Fixture f;
  const Term_* a = f.var("a");
  const Term_* b = f.var("b");
  const Term_* none = f.var("none");
  f.ev.values = {{a, -3}, {b, 2}};
  // The last argument compares absolute values: 3 > 2 holds, while -3 > 2 in the next check does
  // not.
  EXPECT_EQ(f.ev.cmp_model(a, b, CmpOp::GT, true), qrx::l_True);
  EXPECT_EQ(f.ev.cmp_model(a, b, CmpOp::GT, false), qrx::l_False);
  EXPECT_EQ(f.ev.cmp_model(a, a, CmpOp::NE, false), qrx::l_False);
  // A term without a value leaves even a comparison with itself undecided.
  EXPECT_EQ(f.ev.cmp_model(none, none, CmpOp::NE, false), qrx::l_Undef);
  // Both terms have values here, so the undecided result comes from the operator.
  EXPECT_EQ(f.ev.cmp_model(a, b, static_cast<CmpOp>(6), false), qrx::l_Undef);
}

} // namespace
