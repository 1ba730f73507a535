// Interpolants of floating-point conflicts, checked by z3: random pairs of
// literal sets in format (3, 5), A over x and the shared y, B over y and
// z, refuted by the interval engine and interpolated under every
// interpolation mode (the three labelling systems, with and without
// equality substitution), and through the lazy engine's path.
#include "fp_random_literals.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/Environment.h"
#include "qrx/error_text.h"
#include "qrx/fp/FpAcdclSolver.h"
#include "qrx/fp/FpBvLazySolver.h"
#include "qrx/fp/FpIntervalInterpolator.h"
#include "qrx/fp/FpLazyBvInterpolator.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::TheoryLit;

bool occurs_in(const Term_* x, const Term_* t) {
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (u == x) return true;
    for (unsigned long i = 0; i < u->get_arity(); ++i)
      stack.push_back(u->get_child(i));
  }
  return false;
}

struct ItpRig {
  qrx::Configuration config;
  TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier atoms;
  const qrx::Type* f = tm.get_fp_type(3, 5);
  const Term_* x = var("x");
  const Term_* y = var("y");
  const Term_* z = var("z");

  ItpRig() { atoms.engine = &engine; }
  const Term_* var(const std::string& name) { return tm.make_constant(tm.make_symbol(name, f)); }
  const Term_* conj(const std::vector<TheoryLit>& lits) {
    const Term_* all = tm.get_true_term();
    for (TheoryLit l : lits)
      all = tm.make_and(all, l.negated() ? tm.make_not(l.atom()) : l.atom());
    return all;
  }
  // i is a Craig interpolant of a and b: over shared symbols, implied by
  // a, inconsistent with b.
  void expect_interpolant(const Term_* i, const Term_* a, const Term_* b) {
    ASSERT_NE(i, nullptr);
    EXPECT_FALSE(occurs_in(x, i)) << i->to_str();
    EXPECT_FALSE(occurs_in(z, i)) << i->to_str();
    Z3Terms z3(tm);
    z3.full_solver = true;
    EXPECT_EQ(z3.check(tm.make_and(a, tm.make_not(i))), Z3_L_FALSE) << i->to_str();
    EXPECT_EQ(z3.check(tm.make_and(i, b)), Z3_L_FALSE) << i->to_str();
  }
};

// A: x < y and 1 < x against B: y < 1, refuted by the interval engine.
struct SmallRefutation : ItpRig {
  const Term_* one = tm.make_fp_bits_number(QNumber(0x60), 3, 5);
  const std::vector<TheoryLit> a{TheoryLit(tm.make_fp_lt(x, y), false),
                                 TheoryLit(tm.make_fp_lt(one, x), false)};
  const std::vector<TheoryLit> b{TheoryLit(tm.make_fp_lt(y, one), false)};
  std::unique_ptr<qrx::fp::FpAcdclSolver> fp;
  qrx::itp::TheoryAtomClassifier tc{&atoms};
  qrx::fp::FpIntervalProof* proof = nullptr;

  SmallRefutation() {
    config.proof_generation = true;
    config.theory.fp.mode = 2;
    fp = std::make_unique<qrx::fp::FpAcdclSolver>(&config.theory.fp, &tm);
    for (const auto* side : {&a, &b})
      for (TheoryLit l : *side) {
        fp->tell_atom(l.atom());
        fp->assume(l);
        if (side == &a)
          tc.add_A_atom(l.atom());
        else
          tc.add_B_atom(l.atom());
      }
    if (!fp->check(false))
      proof = dynamic_cast<qrx::fp::FpIntervalProof*>(fp->get_conflict_proof());
  }
  ~SmallRefutation() { qrx::proof::release(proof); }
};

// Literals over floating-point terms only: no equality of rounding modes.
std::vector<TheoryLit> random_lits(FpGen& gen, std::mt19937& rng) {
  std::vector<TheoryLit> out;
  for (int i = 0, n = 1 + int(rng() % 3); i < n; ++i) {
    const Term_* a = gen.atom();
    if (TermManager::type_of(a->get_child(0)) == gen.tm.get_fprounding_type()) continue;
    out.push_back(TheoryLit(a, rng() % 3 == 0));
  }
  return out;
}

TEST(FpInterpolation, RandomPairsGiveCraigInterpolantsInEveryMode) {
  int checked = 0, lazy_checked = 0;
  for (std::uint32_t seed = 1; seed <= 15; ++seed) {
    std::mt19937 rng(seed);
    ItpRig rig;
    TermManager& tm = rig.tm;
    FpGen ga{tm, rng, 3, 5, {rig.x, rig.y}, tm.make_fprounding_even(), true, 1};
    FpGen gb{tm, rng, 3, 5, {rig.y, rig.z}, tm.make_fprounding_zero(), true, 1};
    const std::vector<TheoryLit> a = random_lits(ga, rng);
    const std::vector<TheoryLit> b = random_lits(gb, rng);
    if (a.empty() || b.empty()) continue;
    const Term_* fa = rig.conj(a);
    const Term_* fb = rig.conj(b);
    if (fa == tm.get_false_term() || fb == tm.get_false_term()) continue;
    // An atom of both parts is refused by equality substitution.
    bool shared_atom = false;
    for (TheoryLit l : a)
      for (TheoryLit k : b)
        shared_atom |= l.atom() == k.atom();
    if (shared_atom) continue;
    SCOPED_TRACE("seed " + std::to_string(seed) + ": A " + fa->to_str() + " B " + fb->to_str());
    for (int mode = 0; mode < 6; ++mode) {
      SCOPED_TRACE("interpolation mode " + std::to_string(mode));
      rig.config.proof_generation = true;
      rig.config.theory.fp.mode = 2;
      rig.config.theory.fp.interpolation_mode = mode;
      qrx::fp::FpAcdclSolver fp(&rig.config.theory.fp, &tm);
      for (const auto* side : {&a, &b})
        for (TheoryLit l : *side) {
          fp.tell_atom(l.atom());
          fp.assume(l);
        }
      if (fp.check(false)) break;
      qrx::proof::Proof* p = fp.get_conflict_proof();
      ASSERT_NE(p, nullptr);
      qrx::itp::TheoryAtomClassifier tc(&rig.atoms);
      for (TheoryLit l : a)
        tc.add_A_atom(l.atom());
      for (TheoryLit l : b)
        tc.add_B_atom(l.atom());
      const Term_* i = nullptr;
      ASSERT_NO_THROW(i = fp.get_theory_interpolant(&tc, p));
      rig.expect_interpolant(i, fa, fb);
      qrx::proof::release(p);
      ++checked;

      // The lazy engine's path over the same conflict.
      qrx::fp::FpBvProof conflict;
      conflict.literals = a;
      conflict.literals.insert(conflict.literals.end(), b.begin(), b.end());
      qrx::fp::FpLazyBvInterpolator lazy(&tm,
                                         qrx::fp::FpIntervalInterpolator::inlining_of_mode(mode),
                                         qrx::fp::FpIntervalInterpolator::algorithm_of_mode(mode));
      ASSERT_NO_THROW(i = lazy.get_interpolant(&tc, &conflict));
      rig.expect_interpolant(i, fa, fb);
      ++lazy_checked;
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  EXPECT_GE(checked, 24) << checked;
  EXPECT_EQ(lazy_checked, checked);
}

// Literals the interval engine finds consistent have no refutation.
TEST(FpInterpolation, ASatisfiableConflictHasNoIntervalRefutation) {
  ItpRig rig;
  qrx::fp::FpBvProof conflict;
  conflict.literals = {TheoryLit(rig.tm.make_fp_lt(rig.x, rig.y), false)};
  qrx::itp::TheoryAtomClassifier tc(&rig.atoms);
  tc.add_A_atom(conflict.literals[0].atom());
  qrx::fp::FpLazyBvInterpolator lazy(&rig.tm, false, qrx::itp::Interpolator::MCMILLAN);
  EXPECT_EQ(message_of([&] { lazy.get_interpolant(&tc, &conflict); }),
            "Impossible to get an unsat proof with ACDCL");
}

// The two check files of an interpolant, written new into a directory,
// are unsatisfiable for z3; the next pair takes the next number.
TEST(FpInterpolation, TheCheckFilesOfAnInterpolantAreUnsatisfiable) {
  SmallRefutation rig;
  TermManager& tm = rig.tm;
  qrx::fp::FpIntervalProof* p = rig.proof;
  ASSERT_NE(p, nullptr);
  qrx::fp::FpIntervalInterpolator itp(&tm, false, qrx::itp::Interpolator::MCMILLAN);
  const Term_* i = itp.get_interpolant(&rig.tc, p);
  rig.expect_interpolant(i, rig.conj(rig.a), rig.conj(rig.b));
  char dir_template[] = "/tmp/fp_itpcheck_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const auto [first_a, first_b] = itp.debug_dump_interpolation_check(p, i, dir);
  const auto [next_a, next_b] = itp.debug_dump_interpolation_check(p, i, dir);
  const std::string n = first_a.substr(dir.size() + 12, first_a.size() - dir.size() - 17);
  EXPECT_EQ(first_a, dir + "/a_impl_itp_" + n + ".smt2");
  EXPECT_EQ(first_b, dir + "/b_and__itp_" + n + ".smt2");
  EXPECT_EQ(next_a, dir + "/a_impl_itp_" + std::to_string(std::stoi(n) + 1) + ".smt2");
  for (const std::string& path : {first_a, first_b, next_a, next_b}) {
    std::ifstream in(path);
    std::string text, line;
    while (std::getline(in, line))
      if (line.rfind("(check-sat)", 0) != 0) text += line + "\n";
    Z3Terms z3(tm);
    Z3_context ctx = z3.ctx();
    Z3_ast_vector parsed =
        Z3_parse_smtlib2_string(ctx, text.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
    Z3_ast_vector_inc_ref(ctx, parsed);
    ASSERT_EQ(Z3_ast_vector_size(ctx, parsed), 1u) << text;
    EXPECT_EQ(z3_verdict(ctx, Z3_ast_vector_get(ctx, parsed, 0), true, 20000), Z3_L_FALSE) << path;
    Z3_ast_vector_dec_ref(ctx, parsed);
    std::remove(path.c_str());
  }
  std::remove(dir.c_str());
}

// z3's answer ("sat" or "unsat", or its other output) on an SMT-LIB 2
// script, without the assertions of interpolation group `drop` and
// without what it has no use for: the interpolation request and groups,
// and the global declarations setting, which its context cannot take once
// made.
std::string z3_answer(TermManager& tm, const std::string& script, int drop = 0) {
  std::istringstream in(script);
  std::string text;
  const std::string dropped = ":interpolation-group .g" + std::to_string(drop) + ")";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("(get-interpolant", 0) == 0) continue;
    if (line.rfind("(set-option :global-declarations", 0) == 0) continue;
    if (drop != 0 && line.find(dropped) != std::string::npos) continue;
    // (assert (! f :interpolation-group .gN)) as (assert f): z3 knows no
    // such attribute.
    const std::size_t group = line.find(" :interpolation-group ");
    if (line.rfind("(assert (! ", 0) == 0 && group != std::string::npos)
      line = "(assert " + line.substr(11, group - 11) + ")";
    text += line + "\n";
  }
  Z3Terms z3(tm);
  std::string out = Z3_eval_smtlib2_string(z3.ctx(), text.c_str());
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line == "sat" || line == "unsat") return line;
  return out;
}

// The query file of a refutation: the A hypotheses in group 1, the B ones
// in group 2; z3 finds each group alone satisfiable and both together
// unsatisfiable. The file is created new and never replaces another;
// without the printer of an environment's services the call refuses.
TEST(FpInterpolation, TheQueryFileAssertsEachPartInItsGroupAndIsWrittenNew) {
  SmallRefutation rig;
  TermManager& tm = rig.tm;
  qrx::fp::FpIntervalProof* p = rig.proof;
  ASSERT_NE(p, nullptr);
  char dir_template[] = "/tmp/fp_itpquery_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string path = std::string(dir_template) + "/query.smt2";

  qrx::fp::FpIntervalInterpolator alone(&tm, false, qrx::itp::Interpolator::MCMILLAN);
  alone.get_interpolant(&rig.tc, p);
  EXPECT_EQ(message_of([&] { alone.debug_dump_interpolation_query(p, path); }),
            "interpolation query file not written: no SMT-LIB printer is available");
  // Every environment's services carry the SMT-LIB printer.
  qrx::Configuration plain;
  qrx::Environment env(&plain, false);
  qrx::fp::FpIntervalInterpolator itp(&tm, false, qrx::itp::Interpolator::MCMILLAN,
                                      &env.get_services());
  itp.get_interpolant(&rig.tc, p);
  ASSERT_NO_THROW(itp.debug_dump_interpolation_query(p, path));
  std::ifstream in(path);
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(script.find("(get-interpolant (.g1))"), std::string::npos) << script;
  EXPECT_EQ(z3_answer(tm, script), "unsat") << script;
  EXPECT_EQ(z3_answer(tm, script, 1), "sat") << script;
  EXPECT_EQ(z3_answer(tm, script, 2), "sat") << script;

  const std::string again = message_of([&] { itp.debug_dump_interpolation_query(p, path); });
  EXPECT_EQ(again.rfind("cannot create interpolation query file " + path, 0), 0u) << again;
  std::ifstream reread(path);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(reread)), std::istreambuf_iterator<char>()),
            script);
  std::remove(path.c_str());
  std::remove(dir_template);
}

} // namespace
} // namespace qrx_test
