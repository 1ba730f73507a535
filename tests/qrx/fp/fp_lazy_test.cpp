// The lazy floating-point engine on its own: work only in complete checks,
// conflicts over the floating-point atoms with their proof, pending atoms
// that are never encoded, models, statistics and the refusals; and the
// environment that refuses it with bit sharing on.
#include "qrx/error_text.h"

#include "qrx/bv/bv_engine_rig.h"

#include "qrx/env/Environment.h"
#include "qrx/fp/FpBvLazySolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::TheoryLit;
using qrx_test::ReasonEq;

struct LazyRig {
  qrx::Configuration config;
  TermManager tm;
  std::unique_ptr<qrx::fp::FpBvLazySolver> fp;

  explicit LazyRig(bool proofs = false) {
    config.proof_generation = proofs;
    config.theory.fp.mode = 0;
    fp = std::make_unique<qrx::fp::FpBvLazySolver>(&config.theory.fp, &tm);
  }
  const Term_* var(const std::string& name) {
    return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(3, 5)));
  }
  const Term_* num(unsigned long bits) { return tm.make_fp_bits_number(QNumber(long(bits)), 3, 5); }
  TheoryLit assume(const Term_* atom, bool positive = true) {
    EXPECT_EQ(fp->tell_atom(atom), std::make_pair(true, true));
    const TheoryLit l(atom, !positive);
    EXPECT_TRUE(fp->assume(l));
    return l;
  }
};

// x < 1, 1 < y, y < x: approximate checks do nothing; the complete check
// finds the three literals in conflict, every time it runs; with proofs
// the conflict's proof holds them and exports as one "fp-conflict" step.
TEST(LazyFpSolver, ConflictsComeFromCompleteChecksOverTheAtoms) {
  LazyRig rig(true);
  const Term_* x = rig.var("x");
  const Term_* y = rig.var("y");
  const Term_* one = rig.num(0x60);
  rig.fp->new_decision_level();
  std::vector<TheoryLit> want{rig.assume(rig.tm.make_fp_lt(x, one)),
                              rig.assume(rig.tm.make_fp_lt(one, y)),
                              rig.assume(rig.tm.make_fp_lt(y, x))};
  EXPECT_TRUE(rig.fp->check(true));
  EXPECT_EQ(rig.fp->calls(), 0u);
  for (int round = 1; round <= 2; ++round) {
    EXPECT_FALSE(rig.fp->check(false));
    EXPECT_EQ(rig.fp->calls(), std::uint64_t(round));
    std::vector<TheoryLit> got;
    rig.fp->get_conflict(got);
    auto by_word = [](TheoryLit a, TheoryLit b) { return a.word() < b.word(); };
    std::sort(got.begin(), got.end(), by_word);
    std::vector<TheoryLit> sorted = want;
    std::sort(sorted.begin(), sorted.end(), by_word);
    EXPECT_EQ(got, sorted);
    qrx::proof::Proof* p = rig.fp->get_conflict_proof();
    EXPECT_EQ(rig.fp->get_conflict_proof(), nullptr);
    auto* fp_proof = dynamic_cast<qrx::fp::FpBvProof*>(p);
    ASSERT_NE(fp_proof, nullptr);
    std::vector<TheoryLit> in_proof = fp_proof->literals;
    std::sort(in_proof.begin(), in_proof.end(), by_word);
    EXPECT_EQ(in_proof, sorted);
    qrx::ProofManager pm(&rig.tm, nullptr, nullptr, nullptr);
    const qrx::ExternalProof* e = rig.fp->get_external_proof(&pm, p);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->get_name(), "fp-conflict");
    EXPECT_EQ(e->get_arity(), 3u);
    // A proof of another kind is none of this engine's.
    qrx::proof::Proof other;
    EXPECT_EQ(rig.fp->get_external_proof(&pm, &other), nullptr);
    qrx::proof::release(p);
  }
  const qrx::TheoryStats stats = rig.fp->get_stats();
  ASSERT_FALSE(stats.empty());
  EXPECT_EQ(stats.front(), std::make_pair(std::string("fpbv calls"), std::string("2")));
  for (std::size_t i = 1; i < stats.size(); ++i)
    EXPECT_EQ(stats[i].first.rfind("fpbv ", 0), 0u) << stats[i].first;

  // Without y < x the rest is consistent, and the model says so.
  rig.fp->cancel_until(0);
  rig.fp->new_decision_level();
  rig.fp->assume(want[0]);
  rig.fp->assume(want[1]);
  ASSERT_TRUE(rig.fp->check(false));
  rig.fp->build_model();
  const Term_* vx = rig.fp->get_model_value(x);
  const Term_* vy = rig.fp->get_model_value(y);
  ASSERT_NE(vx, nullptr);
  ASSERT_NE(vy, nullptr);
  auto value = [&](const Term_* v) {
    QNumber bits;
    EXPECT_TRUE(rig.tm.is_number(v->get_symbol(), &bits));
    return qrx::IEEEFloat::from_bits(bits, qrx::IEEEFloat::format(3, 5));
  };
  EXPECT_TRUE(value(vx) < value(one));
  EXPECT_TRUE(value(one) < value(vy));
  EXPECT_EQ(rig.fp->get_model_value(rig.num(0x21)), rig.num(0x21));
  EXPECT_EQ(rig.fp->equal_in_model3(x, x), 0);
  EXPECT_EQ(rig.fp->equal_in_model3(x, rig.var("never")), 2);
}

// Two atoms with one encoding, assumed with opposite signs: the conflict
// names both atoms, not one of them twice.
TEST(LazyFpSolver, AtomsSharingAnEncodingKeepTheirOwnLiterals) {
  LazyRig rig;
  const Term_* x = rig.var("x");
  const Term_* y = rig.var("y");
  const TheoryLit a = rig.assume(rig.tm.make_fp_equal(x, y));
  const TheoryLit b = rig.assume(rig.tm.make_fp_equal(y, x), false);
  ASSERT_FALSE(rig.fp->check(false));
  std::vector<TheoryLit> got;
  rig.fp->get_conflict(got);
  std::sort(got.begin(), got.end(), [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); });
  std::vector<TheoryLit> want{a, b};
  std::sort(want.begin(), want.end(), [](TheoryLit p, TheoryLit q) { return p.word() < q.word(); });
  EXPECT_EQ(got, want);
}

// An atom told and retracted before any check is never encoded.
TEST(LazyFpSolver, RetractedPendingAtomsAreNeverEncoded) {
  LazyRig rig;
  const Term_* atom = rig.tm.make_fp_isnan(rig.var("x"));
  rig.fp->tell_atom(atom);
  rig.fp->retract_atom(atom);
  EXPECT_TRUE(rig.fp->check(false));
  EXPECT_FALSE(rig.fp->has_atom(atom));
  const Term_* i = rig.tm.make_constant(rig.tm.make_symbol("i", rig.tm.get_int_type()));
  EXPECT_EQ(rig.fp->tell_atom(rig.tm.make_equal(i, i)), std::make_pair(false, false));
}

// Equalities of other theories: ignored before any floating-point
// interface term, and when their sides are not floating-point terms; then
// assumed as interface-equality atoms, undone by backtracking, and
// replaced in conflicts by their reasons (with proofs, the conflict's
// proof a chain over the engine's own); two different numerals conflict
// by the reason alone, and an equality without reason is an error.
TEST(LazyFpSolver, InterfaceEqualitiesInConflicts) {
  for (bool proofs : {false, true}) {
    SCOPED_TRACE(proofs ? "proofs" : "no proofs");
    LazyRig rig(proofs);
    TermManager& tm = rig.tm;
    const Term_* x = rig.var("x");
    const Term_* y = rig.var("y");
    const TheoryLit why(tm.make_constant(tm.make_symbol("b", tm.get_bool_type())), false);
    ReasonEq eq(x, y, why);
    rig.fp->new_decision_level();
    const TheoryLit lt = rig.assume(tm.make_fp_lt(x, y));
    EXPECT_TRUE(rig.fp->assume(&eq));
    EXPECT_TRUE(rig.fp->check(false)) << "no interface term yet: the equality is ignored";

    rig.fp->notify_interface_term(x);
    rig.fp->notify_interface_term(y);
    EXPECT_TRUE(rig.fp->has_alien_terms());
    const Term_* u = tm.make_constant(tm.make_symbol("u", tm.get_bv_type(4)));
    const Term_* v = tm.make_constant(tm.make_symbol("v", tm.get_bv_type(4)));
    ReasonEq other(u, v, why);
    EXPECT_TRUE(rig.fp->assume(&other));
    EXPECT_TRUE(rig.fp->check(false)) << "not a floating-point equality";

    rig.fp->new_decision_level();
    EXPECT_TRUE(rig.fp->assume(&eq));
    const Term_* ie = qrx::make_interface_equality(&tm, x, y);
    EXPECT_TRUE(rig.fp->has_constraint(ie));
    EXPECT_TRUE(rig.fp->check(true)) << "approximate checks do nothing";
    EXPECT_FALSE(rig.fp->check(false));
    std::vector<TheoryLit> out;
    rig.fp->get_conflict(out);
    EXPECT_EQ(qrx_test::lit_set(out), qrx_test::lit_set({lt, why}))
        << "the equality's reason stands for it";
    qrx::proof::Proof* p = rig.fp->get_conflict_proof();
    EXPECT_EQ(p != nullptr, proofs);
    if (p != nullptr) {
      auto* chain = dynamic_cast<qrx::proof::TheoryCombinationChain*>(p);
      ASSERT_NE(chain, nullptr);
      EXPECT_EQ(chain->theory_proof->solver, rig.fp.get());
      auto* first = dynamic_cast<qrx::fp::FpBvProof*>(chain->theory_proof->proof);
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(qrx_test::lit_set(first->literals), qrx_test::lit_set({lt, TheoryLit(ie, false)}))
          << "the engine's own proof keeps the equality";
      ASSERT_EQ(chain->links.size(), 1u);
      EXPECT_EQ(chain->links[0].first->lhs, eq.lhs);
      qrx::proof::release(p);
    }

    // Backtracking drops the equality with its level.
    rig.fp->cancel_until(1);
    EXPECT_FALSE(rig.fp->has_constraint(ie));
    EXPECT_TRUE(rig.fp->check(false));

    // Two different numerals: a conflict of the reason alone, found even
    // by an approximate check; equal numerals are nothing to assume.
    const Term_* one = rig.num(0x60);
    const Term_* two = rig.num(0x64);
    ReasonEq same(one, one, why);
    EXPECT_TRUE(rig.fp->assume(&same));
    ReasonEq never(one, two, why);
    EXPECT_FALSE(rig.fp->assume(&never));
    EXPECT_FALSE(rig.fp->check(true));
    rig.fp->get_conflict(out);
    EXPECT_EQ(out, std::vector<TheoryLit>{why});
    qrx::proof::release(rig.fp->get_conflict_proof());
    EXPECT_TRUE(rig.fp->check(false));

    qrx::TheoryEq silent(one, two);
    EXPECT_FALSE(rig.fp->assume(&silent));
    EXPECT_NE(message_of([&] { rig.fp->get_conflict(out); }).find("can't explain"),
              std::string::npos);
    EXPECT_TRUE(rig.fp->check(false)) << "the pending conflict is dropped";
  }
}

TEST(LazyFpSolver, Refusals) {
  LazyRig rig;
  const Term_* x = rig.var("x");
  EXPECT_EQ(message_of([&] { rig.fp->set_fp_bv_combination(nullptr); }),
            "Lazy FPBV solver doesn't support FP<->BV combination");
  EXPECT_EQ(message_of([&] { rig.fp->fp_bv_comb_notify_tell(x); }), "unsupported");
  qrx::itp::EqItpMap map(&rig.tm);
  EXPECT_EQ(message_of([&] { rig.fp->split_mixed_proof(nullptr, nullptr, map); }),
            "FpBvLazySolver::split_mixed_proof unimplemented");

  // With the default options the environment shares bits between the
  // floating-point and bit-vector solvers, which this engine cannot.
  qrx::Configuration config;
  config.theory.fp.mode = 0;
  EXPECT_EQ(message_of([&] { qrx::Environment env(&config, false); }),
            "Lazy FPBV solver doesn't support FP<->BV combination");
  config.theory.fp.bv_combination_enabled = false;
  EXPECT_NO_THROW(qrx::Environment env(&config, false));
}

} // namespace
} // namespace qrx_test
