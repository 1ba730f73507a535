// The Fourier-Motzkin eliminator: projections of hand-made cubes, exact
// where the projection is fixed (the steps and what is left out), and the
// constraint operations on their own.
#include "qrx/env/Environment.h"
#include "qrx/existelim/FMElim.h"
#include "qrx/existelim/qe_oracle.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::existelim::FMElim;
using qrx::la::LinearTerm;

// An environment that reads the cube literals as SMT-LIB text over the
// reals x, y, z, w and the Booleans b, c.
struct Rig {
  qrx::Configuration config;
  qrx::Environment env{&config, false};
  qrx::TermManager& tm = *env.get_term_manager();
  qrx::Logger logger;
  Rig() {
    for (const char* v : {"x", "y", "z", "w"})
      env.declare_function(v, tm.get_real_type());
    for (const char* v : {"b", "c"})
      env.declare_function(v, tm.get_bool_type());
  }
  TheoryLit lit(const char* text) {
    const Term_* t = env.from_smt2(text);
    bool neg = false;
    while (tm.get_tag(t->get_symbol()) == qrx::SymbolTag::NOT) {
      t = t->get_child(0);
      neg = !neg;
    }
    return TheoryLit(t, neg);
  }
  const Term_* var(const char* name) { return env.from_smt2(name); }
  const Term_* conj(const std::vector<TheoryLit>& lits) {
    const Term_* r = tm.get_true_term();
    for (TheoryLit l : lits)
      r = tm.make_and(r, l.negated() ? tm.make_not(l.atom()) : l.atom());
    return r;
  }
};

TEST(FMElim, ProjectsCubes) {
  struct Case {
    std::vector<const char*> cube;
    std::vector<const char*> elim;
    bool keep_diseq;
    const char* expected; // the projection, up to equivalence
    int size;             // its number of literals
  } cases[] = {
      {{}, {"y"}, false, "true", 0},
      {{"(<= x 3)", "b", "(not c)"}, {"y"}, false, "(and (<= x 3) b (not c))", 3},
      {{"(<= x y)", "(<= y 3)"}, {"y"}, false, "(<= x 3)", 1},
      {{"(< x y)", "(<= y 3)"}, {"y"}, false, "(< x 3)", 1},
      // Defined by the equality and substituted: no combination is needed.
      {{"(= x (+ y 1))", "(<= y 3)"}, {"y"}, false, "(<= x 4)", 1},
      // z's bounds hold no remaining variable and go; w has one bound only.
      {{"(<= z 5)", "(<= 3 z)", "(<= w x)"}, {"z", "w"}, false, "true", 0},
      {{"(<= z 5)", "(<= 3 z)"}, {"z"}, false, "true", 0},
      {{"(not (= x w))", "(<= x 1)"}, {"y"}, true, "(and (not (= x w)) (<= x 1))", 2},
      {{"(not (= x w))", "(<= x 1)"}, {"y"}, false, "(<= x 1)", 1},
      {{"(not (= x y))", "(<= x 1)"}, {"y"}, true, "(<= x 1)", 1},
      {{"b", "c", "(<= x 1)"}, {"b"}, false, "(and c (<= x 1))", 2},
      // The second resolvent of the step is implied by the first.
      {{"(<= (+ x 1) y)", "(<= x y)", "(<= y 3)"}, {"y"}, false, "(<= x 2)", 1},
      // The resolvent is implied by a copied literal.
      {{"(<= x 1)", "(<= x y)", "(<= y 3)"}, {"y"}, false, "(<= x 1)", 1},
      {{"(= x (+ y 1))", "(= x z)"}, {"y"}, false, "(= x z)", 1},
      // A kept definition of a remaining variable, split in two.
      {{"(= y 2)", "(= x (+ y z))"}, {"y"}, false, "(= x (+ z 2))", 2},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::vector<TheoryLit> cube;
    for (const char* l : c.cube)
      cube.push_back(rig.lit(l));
    std::vector<const Term_*> elim;
    for (const char* v : c.elim)
      elim.push_back(rig.var(v));
    FMElim fm(rig.tm, rig.logger, rig.tm.get_true_term(), elim, c.keep_diseq, true);
    std::vector<TheoryLit> out;
    fm(cube, out);
    const std::string name = c.cube.empty() ? "(empty)" : c.cube[0];
    EXPECT_EQ(static_cast<int>(out.size()), c.size) << name;
    qrx_test::QeOracle z3(rig.tm);
    const std::string got = z3.text(rig.conj(out));
    const std::string want = z3.text(rig.env.from_smt2(c.expected));
    EXPECT_EQ(z3.valid(z3.equiv(got, want)), 1) << name << ": " << got;
  }
}

TEST(FMElim, StrictnessAndCopiesAreExact) {
  Rig rig;
  std::vector<const Term_*> elim = {rig.var("y")};
  FMElim fm(rig.tm, rig.logger, rig.tm.get_true_term(), elim, false, true);
  std::vector<TheoryLit> out;
  fm({rig.lit("(< x y)"), rig.lit("(<= y 3)")}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].negated()); // x < 3 is not (3 <= x)
  const std::vector<TheoryLit> copied = {rig.lit("(<= x 3)"), rig.lit("b")};
  fm(copied, out);
  EXPECT_TRUE(out == copied);
  // The same cube again, its literals from the cache: the same projection.
  std::vector<TheoryLit> first, second;
  fm({rig.lit("(< x y)"), rig.lit("(<= y 3)")}, first);
  fm({rig.lit("(< x y)"), rig.lit("(<= y 3)")}, second);
  EXPECT_TRUE(first == second);
}

LinearTerm linear(std::vector<std::pair<int, int>> monos, int rel, qrx::QNumber k) {
  LinearTerm t;
  for (auto [v, c] : monos)
    t.linear_sum.add_monomial(qrx::QNumber(c), v);
  t.relation = rel;
  t.rhs_value = k;
  return t;
}

TEST(FMElim, ConstraintOperations) {
  Rig rig;
  // x and y get the variables 1 and 2.
  std::vector<const Term_*> elim = {rig.var("x"), rig.var("y")};
  FMElim fm(rig.tm, rig.logger, rig.tm.get_true_term(), elim, false, true);
  const LinearTerm up1 = linear({{1, 1}}, LinearTerm::LE, 3);   // x <= 3
  const LinearTerm up2 = linear({{1, 2}}, LinearTerm::LE, 5);   // 2x <= 5
  const LinearTerm low = linear({{1, -1}}, LinearTerm::LT, -1); // -x < -1
  const LinearTerm other = linear({{2, 1}}, LinearTerm::GE, 0); // y >= 0
  EXPECT_EQ(fm.elim_var(1, &up1, &up2), nullptr);
  EXPECT_EQ(fm.elim_var(1, &up1, &other), nullptr);
  const LinearTerm* r = fm.elim_var(1, &up1, &low);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->relation, LinearTerm::LT);
  EXPECT_EQ(r->linear_sum.size(), 0u);
  EXPECT_EQ(r->rhs_value, qrx::QNumber(2));
  // A >= constraint counts as its negated <= form.
  EXPECT_EQ(FMElim::get_coeff(2, other), qrx::QNumber(-1));

  // 2x + 4y = 6 has no unit coefficient: the last candidate, y, is the pivot.
  FMElim::DefMap subst;
  LinearTerm eq = linear({{1, 2}, {2, 4}}, LinearTerm::EQ, 6);
  std::vector<LinearTerm*> eqs = {&eq};
  EXPECT_TRUE(fm.get_eq_subst(eqs, subst));
  ASSERT_EQ(subst.size(), 1u);
  const LinearTerm* def = subst.find(2)->second;
  EXPECT_EQ(def->linear_sum.get_coeff(1), qrx::QNumber(-1) / qrx::QNumber(2));
  EXPECT_EQ(def->linear_sum.get_coeff(2), qrx::QNumber(-1));
  EXPECT_EQ(def->rhs_value, qrx::QNumber(-3) / qrx::QNumber(2));
  // An equation that vanishes under the definitions is dropped.
  LinearTerm again = linear({{1, 2}, {2, 4}}, LinearTerm::EQ, 6);
  std::vector<LinearTerm*> more = {&again};
  fm.get_eq_subst(more, subst);
  EXPECT_EQ(subst.size(), 1u);

  EXPECT_EQ(fm.get_term(linear({{1, 1}}, LinearTerm::NE, 0)), nullptr);
  EXPECT_EQ(fm.uf_find(41), 41);
  fm.uf_union(41, 7);
  EXPECT_EQ(fm.uf_find(41), 7);
}

} // namespace

namespace {

// Reads the pivot counts while a projection polls it.
struct PivotProbe : qrx::TerminationTest {
  const FMElim* fm = nullptr;
  mutable std::int64_t current_max = 0, total_max = 0;
  void operator()() const override {
    current_max = std::max(current_max, fm->get_current_pivot_count());
    total_max = std::max(total_max, fm->get_total_pivot_count());
  }
};

TEST(FMElim, PivotCountsOfTheProjectionUnderWayAndInTotal) {
  Rig rig;
  std::vector<const Term_*> elim = {rig.var("y"), rig.var("z")};
  FMElim fm(rig.tm, rig.logger, rig.tm.get_true_term(), elim, false, true);
  PivotProbe probe;
  probe.fm = &fm;
  fm.set_termination_test(&probe);
  std::vector<TheoryLit> cube;
  for (const char* l : {"(<= (+ x y) 4)", "(<= (- y z) 2)", "(<= 1 (+ z w))", "(<= (- w x) 3)",
                        "(<= (- 0 5) (+ x (* 2 y)))", "(<= (+ y z) 6)", "(<= (- x z) 1)"})
    cube.push_back(rig.lit(l));
  std::vector<TheoryLit> out;
  EXPECT_EQ(fm.get_total_pivot_count(), 0);
  fm(cube, out);
  const std::int64_t first = fm.get_last_pivot_count();
  EXPECT_EQ(fm.get_current_pivot_count(), 0);
  EXPECT_EQ(fm.get_total_pivot_count(), first);
  EXPECT_LE(probe.current_max, first);
  fm(cube, out);
  EXPECT_EQ(fm.get_total_pivot_count(), first + fm.get_last_pivot_count());
  EXPECT_LE(probe.total_max, fm.get_total_pivot_count());
  EXPECT_GT(fm.get_total_pivot_count(), 0);
}

} // namespace
