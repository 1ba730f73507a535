// The proofs of the interval engine: bound literals and their complements,
// hash-consed lemmas, marking steps, the resolution check, and the proofs
// the engine hands over (none without conflict analysis, the rounding
// kinds, the external rules).
#include "qrx/error_text.h"

#include "qrx/fp/FpAcdclSolver.h"
#include "qrx/fp/FpIntervalProof.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <cstdlib>
#include <fstream>

#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::IEEEFloat;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::TheoryLit;
using qrx::fp::FpBoundElement;
using qrx::fp::FpBoundLit;
using qrx::fp::FpIntervalProofManager;

IEEEFloat value(unsigned long bits) {
  return IEEEFloat::from_bits(QNumber(long(bits)), IEEEFloat::format(3, 5));
}

// Everything printed on standard output while f runs.
std::string stdout_of(const std::function<void()>& f) {
  std::ostringstream out;
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  f();
  std::cout.rdbuf(old);
  return out.str();
}

struct ProofRig {
  TermManager tm;
  qrx::fp::FpIntervalDomain domain{&tm};
  FpIntervalProofManager pm{&tm, &domain};
  const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 5)));

  const FpBoundElement* bound(bool lower, unsigned long bits) {
    return domain.new_element(lower ? FpBoundElement::LOWER : FpBoundElement::UPPER, x,
                              value(bits));
  }
};

// In (3, 5): +0 is 0, 1.0 is 0x60, -0 is 0x100, +inf 0xE0, NaN 0xE1.
TEST(FpIntervalProof, BoundsAndTheirComplementsGiveComplementaryLiterals) {
  ProofRig r;
  struct Case {
    bool lower_a;
    unsigned long a;
    bool lower_b;
    unsigned long b;
    bool complementary; // else the same literal
  };
  const Case cases[] = {
      {true, 0x60, false, 0x5F, true},  // x >= 1 and x <= pred(1)
      {true, 0x00, false, 0x100, true}, // x >= +0 and x <= -0
      {false, 0xE0, true, 0xE1, false}, // x <= +inf and x >= NaN both always hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    const FpBoundLit la = r.pm.make_pivot_lit(r.bound(c.lower_a, c.a), false);
    const FpBoundLit lb = r.pm.make_pivot_lit(r.bound(c.lower_b, c.b), false);
    EXPECT_TRUE(la == (c.complementary ? qrx::fp::complement(lb) : lb));
  }
  // The literal of x <= +inf is true as a formula.
  const FpBoundLit top = r.pm.make_pivot_lit(r.bound(false, 0xE0), false);
  EXPECT_EQ(top.to_lit(&r.tm).atom(), r.tm.get_true_term());
  EXPECT_FALSE(top.to_lit(&r.tm).negated());
}

TEST(FpIntervalProof, LemmasAreSharedAndMarkingStepsRecordedOnce) {
  ProofRig r;
  const FpBoundElement* strong = r.bound(true, 0x61);
  const FpBoundElement* weak = r.bound(true, 0x60);
  qrx::fp::FpIntervalLemma* l1 = r.pm.new_tlemma(strong, weak);
  qrx::fp::FpIntervalLemma* l2 = r.pm.new_tlemma(strong, weak);
  EXPECT_EQ(l1, l2);
  EXPECT_EQ(l1->refcount, 3); // the table's and two callers'
  qrx::proof::release(l1);
  qrx::proof::release(l2);

  r.pm.begin_proof();
  r.pm.add_marking_proof(3, weak, r.bound(true, 0x60)); // the same literal: nothing
  EXPECT_TRUE(r.pm.marking_steps.empty());
  r.pm.add_marking_proof(3, strong, weak);
  r.pm.add_marking_proof(3, strong, weak);
  ASSERT_EQ(r.pm.marking_steps.size(), 1u);
  EXPECT_EQ(r.pm.marking_steps.begin()->second.size(), 1u);
  r.pm.begin_proof();
  EXPECT_TRUE(r.pm.marking_steps.empty());
  r.pm.add_marking_proof(3, strong, weak);
  EXPECT_EQ(r.pm.marking_steps.size(), 1u);
}

// h: t; lemma: ~t or [x >= 1]; lemma: ~[x >= 1]. Resolved in order they
// refute; a wrong pivot is caught and reported.
TEST(FpIntervalProof, TheResolutionCheckAcceptsRefutationsAndReportsFaults) {
  ProofRig r;
  const Term_* t = r.tm.make_fp_isnormal(r.x);
  const FpBoundLit b = r.pm.make_pivot_lit(r.bound(true, 0x60), false);
  const FpBoundLit hyp_lit{nullptr, TheoryLit(t, false).word()};
  auto* hyp = new qrx::fp::FpIntervalHyp(TheoryLit(t, false));
  auto* implies = new qrx::fp::FpIntervalLemma({qrx::fp::complement(hyp_lit), b});
  auto* denies = new qrx::fp::FpIntervalLemma({qrx::fp::complement(b)});
  ++hyp->refcount;
  ++implies->refcount;
  ++denies->refcount;
  auto* good = new qrx::fp::FpIntervalRes(denies, {{b, implies}, {hyp_lit, hyp}});
  EXPECT_EQ(stdout_of([&] {
              EXPECT_TRUE(FpIntervalProofManager::debug_check_unsat_proof(good, nullptr));
            }),
            "");
  const std::vector<FpBoundLit> expected{b};
  EXPECT_EQ(stdout_of([&] {
              EXPECT_FALSE(FpIntervalProofManager::debug_check_unsat_proof(good, &expected));
            }),
            "ERROR, expected: " + b.to_str() + " , GOT: \n");
  // The pivot of the second step is not in the hypothesis' clause.
  auto* bad =
      new qrx::fp::FpIntervalRes(denies, {{b, implies}, {qrx::fp::complement(hyp_lit), hyp}});
  EXPECT_EQ(stdout_of([&] {
              EXPECT_FALSE(FpIntervalProofManager::debug_check_unsat_proof(bad, nullptr));
            }).rfind("ERROR, expected: <empty>, GOT: ", 0),
            0u);
  qrx::proof::release(good);
  qrx::proof::release(bad);
}

// The engine alone over its own manager, with proofs on.
struct ProvingRig {
  qrx::Configuration config;
  TermManager tm;
  std::unique_ptr<qrx::fp::FpAcdclSolver> fp;

  explicit ProvingRig(int generalization) {
    config.proof_generation = true;
    config.theory.fp.mode = 2;
    config.theory.fp.acdcl_conflict_generalization = generalization;
    fp = std::make_unique<qrx::fp::FpAcdclSolver>(&config.theory.fp, &tm);
  }
  const Term_* var(const std::string& name, const qrx::Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  }
  void assume(const Term_* atom, bool positive = true) {
    fp->tell_atom(atom);
    fp->assume(TheoryLit(atom, !positive));
  }
  // The rule names of the external form of p.
  std::set<std::string> rules(qrx::proof::Proof* p) {
    qrx::ProofManager pm(&tm, nullptr, nullptr, nullptr);
    std::set<std::string> names;
    std::vector<const qrx::ExternalProof*> stack{fp->get_external_proof(&pm, p)};
    EXPECT_NE(stack.back(), nullptr);
    while (!stack.empty()) {
      const qrx::ExternalProof* e = stack.back();
      stack.pop_back();
      if (e == nullptr || e->is_term()) continue;
      names.insert(e->get_name());
      for (std::size_t i = 0; i < e->get_arity(); ++i)
        stack.push_back(e->get_child(i));
    }
    return names;
  }
};

// x < y, y < z, z < x, under every generalisation level: a refutation that
// resolves hypotheses and propagation lemmas, handed over once; without
// conflict analysis (level 0) there is none.
TEST(FpIntervalProof, TheEngineHandsOverItsRefutationOnce) {
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE("generalization " + std::to_string(level));
    ProvingRig rig(level);
    const qrx::Type* f = rig.tm.get_fp_type(3, 5);
    const Term_* x = rig.var("x", f);
    const Term_* y = rig.var("y", f);
    const Term_* z = rig.var("z", f);
    rig.assume(rig.tm.make_fp_lt(x, y));
    rig.assume(rig.tm.make_fp_lt(y, z));
    rig.assume(rig.tm.make_fp_lt(z, x));
    ASSERT_FALSE(rig.fp->check(false));
    qrx::proof::Proof* p = rig.fp->get_conflict_proof();
    EXPECT_EQ(rig.fp->get_conflict_proof(), nullptr);
    if (level == 0) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    auto* ip = dynamic_cast<qrx::fp::FpIntervalProof*>(p);
    ASSERT_NE(ip, nullptr);
    EXPECT_TRUE(FpIntervalProofManager::debug_check_unsat_proof(ip, nullptr));
    EXPECT_EQ(rig.rules(p), (std::set<std::string>{"fp-acdcl-res", "fp-hyp", "fp-icp-lemma"}));
    qrx::proof::release(p);
  }
}

// A refutation that used r = RTZ is wrapped with that equality; two
// equalities fixing r to different modes conflict on the rounding
// E-graph's proof; the case-split lemma has its own proof.
TEST(FpIntervalProof, RoundingModeProofs) {
  ProvingRig rig(2);
  const qrx::Type* f = rig.tm.get_fp_type(3, 5);
  const Term_* x = rig.var("x", f);
  const Term_* r = rig.var("r", rig.tm.get_fprounding_type());
  const Term_* one = rig.tm.make_fp_bits_number(QNumber(0x60), 3, 5);
  const Term_* rtz = rig.tm.make_equal(r, rig.tm.make_fprounding_zero());
  rig.assume(rtz);
  rig.assume(rig.tm.make_equal(rig.tm.make_fp_add(r, x, one), x));
  rig.assume(rig.tm.make_fp_isnormal(x));
  rig.assume(rig.tm.make_fp_lt(x, one));
  ASSERT_FALSE(rig.fp->check(false));
  std::vector<TheoryLit> lits;
  rig.fp->get_conflict(lits);
  ASSERT_FALSE(lits.empty());
  EXPECT_EQ(lits.back(), TheoryLit(rtz, false));
  qrx::proof::Proof* p = rig.fp->get_conflict_proof();
  auto* sym = dynamic_cast<qrx::fp::FpIntervalSymbolicRounding*>(p);
  ASSERT_NE(sym, nullptr);
  EXPECT_EQ(sym->atoms, std::vector<const Term_*>{rtz});
  EXPECT_TRUE(FpIntervalProofManager::debug_check_unsat_proof(sym->proof, nullptr));
  EXPECT_EQ(rig.rules(p).count("fp-rounding-proof"), 1u);
  qrx::proof::release(p);

  rig.assume(rig.tm.make_equal(r, rig.tm.make_fprounding_plus_inf()));
  ASSERT_FALSE(rig.fp->check(false));
  p = rig.fp->get_conflict_proof();
  ASSERT_NE(dynamic_cast<qrx::fp::FpRoundingEqProof*>(p), nullptr);
  EXPECT_EQ(rig.rules(p), std::set<std::string>{"fp-rounding-eqproof"});
  qrx::proof::release(p);

  qrx::proof::Proof* lemma = rig.fp->get_lemma_proof(const_cast<Term_*>(r));
  ASSERT_NE(dynamic_cast<qrx::fp::FpRoundingLemma*>(lemma), nullptr);
  EXPECT_EQ(rig.rules(lemma), std::set<std::string>{"fp-rounding-lemma"});
  qrx::proof::release(lemma);
}

// The file's formula, without its comments and commands, is unsatisfiable
// for z3.
Z3_lbool z3_file_verdict(const std::string& path) {
  std::ifstream in(path);
  std::string text, line;
  while (std::getline(in, line))
    if (line.rfind(";;", 0) != 0 && line.rfind("(check-sat)", 0) != 0) text += line + "\n";
  TermManager tm;
  Z3Terms z3(tm);
  Z3_context ctx = z3.ctx();
  Z3_ast_vector parsed =
      Z3_parse_smtlib2_string(ctx, text.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
  Z3_ast_vector_inc_ref(ctx, parsed);
  std::vector<Z3_ast> all;
  for (unsigned i = 0; i < Z3_ast_vector_size(ctx, parsed); ++i)
    all.push_back(Z3_ast_vector_get(ctx, parsed, i));
  const Z3_ast f = all.empty() ? Z3_mk_true(ctx) : Z3_mk_and(ctx, unsigned(all.size()), all.data());
  const Z3_lbool r = z3_verdict(ctx, f, true, 20000);
  Z3_ast_vector_dec_ref(ctx, parsed);
  return r;
}

// x + y = z with x, y > 1 and z < 1: every lemma of the refutation, dumped
// as its negation into a new directory, is unsatisfiable; a second dump
// into the same directory is refused rather than overwrite.
TEST(FpIntervalProof, EveryDumpedLemmaIsUnsatisfiable) {
  ProvingRig rig(2);
  const qrx::Type* f = rig.tm.get_fp_type(3, 5);
  const Term_* x = rig.var("x", f);
  const Term_* y = rig.var("y", f);
  const Term_* z = rig.var("z", f);
  const Term_* one = rig.tm.make_fp_bits_number(QNumber(0x60), 3, 5);
  rig.assume(rig.tm.make_fp_equal(rig.tm.make_fp_add(rig.tm.make_fprounding_even(), x, y), z));
  rig.assume(rig.tm.make_fp_lt(one, x));
  rig.assume(rig.tm.make_fp_lt(one, y));
  rig.assume(rig.tm.make_fp_lt(z, one));
  ASSERT_FALSE(rig.fp->check(false));
  auto* p = dynamic_cast<qrx::fp::FpIntervalProof*>(rig.fp->get_conflict_proof());
  ASSERT_NE(p, nullptr);
  char dir_template[] = "/tmp/fp_iclemma_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  qrx::fp::FpIntervalDomain domain(&rig.tm);
  FpIntervalProofManager pm(&rig.tm, &domain);
  const std::vector<std::string> paths = pm.debug_dump_lemmas(p, dir);
  ASSERT_FALSE(paths.empty());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i], dir + "/iclemma_" + std::to_string(i) + ".smt2");
    EXPECT_EQ(z3_file_verdict(paths[i]), Z3_L_FALSE) << paths[i];
  }
  EXPECT_EQ(message_of([&] { pm.debug_dump_lemmas(p, dir); }).rfind("cannot create", 0), 0u);
  for (const std::string& path : paths)
    std::remove(path.c_str());
  std::remove(dir.c_str());
  qrx::proof::release(p);
}

} // namespace
} // namespace qrx_test
