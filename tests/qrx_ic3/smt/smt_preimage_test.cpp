// The SMT preimage on random steps of small linear systems over the
// integers and the rationals, on every road (virtual term substitution,
// Fourier-Motzkin with each disequality mode, the model state, a pivot limit
// of 0), with z3 as the judge: the preimage P of a cube c lies inside the
// state literals s it was computed from, contains the step's state when s
// pins it, and every state of P has a successor in c (P ∧ ¬∃ inputs,
// next. trans ∧ c' is unsat). Then the roads' own rules.
#include "qrx/ic3/smt/SmtPreimage.h"

#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/smt/SmtCube.h"

#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/smt/random_lin_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::OptionsManager;
using qrx::ic3::SmtPreimage;
using qrx_ic3_test::LinAtom;
using qrx_ic3_test::LinPoint;
using qrx_ic3_test::RandomLinSystem;
using Cube = std::vector<TheoryLit>;

struct Road {
  const char* name;
  bool qelim, vts;
  int diseq_mode, maxpivots;
};

const Road kRoads[] = {
    {"vts", true, true, 0, 1000},          {"fm, split", true, false, 0, 1000},
    {"fm, fix", true, false, 1, 1000},     {"fm, keep", true, false, 2, 1000},
    {"model state", false, true, 0, 1000}, {"fm, no pivots", true, false, 0, 0},
    {"fm, no limit", true, false, 0, -1},
};

void set_road(OptionsManager& om, const Road& r) {
  om.ic3smt.preimage.preimage_use_qelim = r.qelim;
  om.ic3smt.preimage.preimage_use_vts = r.vts;
  om.ic3smt.preimage.preimage_diseq_mode = r.diseq_mode;
  om.ic3smt.preimage.preimage_qelim_maxpivots = r.maxpivots;
}

std::string text_of(qrx::TermManager& tm, const Cube& c) {
  std::string s;
  for (TheoryLit l : c)
    s += qrx_ic3_test::smt2_script(tm, qrx::ic3::literal_term(tm, l), false);
  return s;
}

TEST(SmtPreimage, RandomStepsOnEveryRoadAreSoundPreimagesByZ3) {
  std::mt19937 rng(97);
  qrx_ic3_test::Z3Session z3;
  int cases = 0, projected = 0;
  for (int sys_i = 0; sys_i < 10; ++sys_i) {
    RandomLinSystem sys(sys_i % 2 == 1, rng);
    std::vector<SmtPreimage*> pre;
    std::vector<OptionsManager> opts(std::size(kRoads));
    for (std::size_t r = 0; r < opts.size(); ++r) {
      set_road(opts[r], kRoads[r]);
      pre.push_back(new SmtPreimage(&sys.m, &opts[r]));
    }
    std::uniform_int_distribution<int> val(-4, 4), uv(0, 3), coin(0, 1), len(1, 3);
    // One preimage object per road serves every step: later queries meet
    // the atoms that earlier ones left defined in its solver.
    for (int step = 0; step < 10; ++step, ++cases) {
      LinPoint p{val(rng), val(rng), coin(rng) == 1};
      const long in = uv(rng);
      const bool win = coin(rng) == 1;
      const LinPoint q = sys.step(p, in, win);
      Cube c;
      for (int i = len(rng); i > 0; --i)
        c.push_back(sys.literal_at(RandomLinSystem::random_atom(rng), q));
      const bool pinned = step % 2 == 0;
      Cube s;
      if (pinned) {
        s = sys.point_cube(p);
      } else {
        for (int i = len(rng); i > 0; --i)
          s.push_back(sys.literal_at(RandomLinSystem::random_atom(rng), p));
      }
      const Cube t = sys.step_literals(p, win);
      Cube u;
      for (TheoryLit l : c)
        u.emplace_back(sys.m.next(l.atom()), l.negated());
      const Term_* succ_in_c = sys.has_successor_in(sys.cube_term(c));
      for (std::size_t r = 0; r < pre.size(); ++r) {
        Cube out;
        (*pre[r])(s, t, u, out);
        const Term_* pt = sys.cube_term(out);
        const std::string what = std::string(kRoads[r].name) + ": P = " + text_of(sys.tm, out) +
                                 "; s = " + text_of(sys.tm, s) + "; c = " + text_of(sys.tm, c) +
                                 (sys.reals ? " (reals)" : " (ints)");
        std::string error;
        EXPECT_EQ(z3.solve(sys.tm, sys.land(pt, sys.lnot(sys.cube_term(s))), nullptr, &error), 0)
            << "P outside s, " << what << error;
        if (pinned) {
          EXPECT_EQ(z3.solve(sys.tm, sys.land(pt, sys.point_term(p)), nullptr, &error), 1)
              << "the state is not in P, " << what << error;
        }
        EXPECT_EQ(z3.solve(sys.tm, sys.land(pt, sys.lnot(succ_in_c)), nullptr, &error, sys.reals),
                  0)
            << "a state of P without a successor in c, " << what << error;
        if (!pinned && out.size() != 5) ++projected;
      }
    }
    for (SmtPreimage* x : pre)
      delete x;
  }
  EXPECT_EQ(cases, 100);
  EXPECT_GT(projected, 0);
}

} // namespace

namespace {

// A step of x' = x + u, y' = y + u (0 ≤ u ≤ 3) from x = 1, y = 2 into
// x' ≤ 4: over the rationals, with the options of the test.
struct RealStep : qrx_ic3_test::SimplifyingTerms {
  explicit RealStep(bool ints = false) {
    const qrx::Type* num = ints ? tm.get_int_type() : tm.get_real_type();
    x = var("x", num), xn = var("x.next", num), y = var("y", num), yn = var("y.next", num);
    b = bvar("b"), bn = bvar("b.next"), u = var("u", num);
    ts.add_state_var(x, xn);
    ts.add_state_var(b, bn);
    ts.add_state_var(y, yn);
    ts.set_init(tm.get_true_term());
    ts.set_trans(land(land(land(leq(num0(), u), leq(u, tm.make_number(3))), eq(xn, plus(x, u))),
                      land(eq(yn, plus(y, u)), tm.make_iff(bn, b))));
    m.init(ts);
    s = {TheoryLit(leq(x, tm.make_number(1)), false), TheoryLit(leq(y, tm.make_number(2)), false),
         TheoryLit(b, false)};
    for (const Term_* a :
         {leq(num0(), u), leq(u, tm.make_number(3)), eq(xn, plus(x, u)), eq(yn, plus(y, u)), bn})
      t.emplace_back(a, false);
    target = {TheoryLit(leq(xn, tm.make_number(4)), false)};
  }
  const Term_* num0() { return tm.make_number(0); }
  Cube run() {
    Cube out;
    SmtPreimage(&m, &opts)(s, t, target, out);
    return out;
  }
  bool is_model_state(const Cube& c) {
    // b, then x and y each as v ≤ val ∧ val ≤ v, in state-variable order.
    if (c.size() != 5) return false;
    const Term_* vars[] = {x, y};
    if (c[2] != TheoryLit(b, false) && c[2] != TheoryLit(b, true)) return false;
    const std::size_t pos[] = {0, 3};
    for (int i = 0; i < 2; ++i) {
      const Term_* lo = c[pos[i]].atom();
      const Term_* hi = c[pos[i] + 1].atom();
      if (c[pos[i]].negated() || c[pos[i] + 1].negated()) return false;
      if (lo->get_child(0) != vars[i] || hi->get_child(1) != vars[i]) return false;
      if (lo->get_child(1) != hi->get_child(0)) return false;
      if (!tm.is_number(lo->get_child(1)->get_symbol())) return false;
    }
    return true;
  }
  const Term_ *x, *xn, *y, *yn, *b, *bn, *u;
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
  OptionsManager opts;
  Cube s, t, target;
};

TEST(SmtPreimage, WithoutQelimThePreimageIsTheModelStateInStateVariableOrder) {
  for (bool ints : {false, true}) {
    RealStep st(ints);
    st.opts.ic3smt.preimage.preimage_use_qelim = false;
    const Cube out = st.run();
    EXPECT_TRUE(st.is_model_state(out)) << text_of(st.tm, out);
  }
}

TEST(SmtPreimage, APivotLimitOfZeroGivesTheModelStateAndNoLimitAProjection) {
  RealStep st;
  // Bounds that take the simplex some pivots to sort out.
  const Term_* two = st.tm.make_number(2);
  st.target = {
      TheoryLit(st.leq(st.plus(st.xn, st.yn), st.tm.make_number(4)), false),
      TheoryLit(st.leq(st.yn, st.plus(st.xn, two)), false),
      TheoryLit(st.leq(st.tm.make_number(-3), st.plus(st.xn, st.tm.make_times(two, st.yn))),
                false)};
  st.s.push_back(TheoryLit(st.leq(st.tm.make_number(-5), st.plus(st.x, st.y)), false));
  st.opts.ic3smt.preimage.preimage_use_vts = false;
  st.opts.ic3smt.preimage.preimage_qelim_maxpivots = 0;
  const Cube limited = st.run();
  EXPECT_TRUE(st.is_model_state(limited)) << text_of(st.tm, limited);
  st.opts.ic3smt.preimage.preimage_qelim_maxpivots = -1;
  const Cube out = st.run();
  EXPECT_FALSE(st.is_model_state(out)) << text_of(st.tm, out);
}

// A step that is no model of the transition (x ≤ 1 with x' = x + u,
// u ≤ 3 and x' ≥ 5) stops the prover with its error on every road, over
// both number sorts, and the same preimage object then answers a real step.
TEST(SmtPreimage, AnUnsatisfiableStepIsTheProversErrorOnEveryRoad) {
  int cases = 0;
  for (bool ints : {false, true})
    for (const Road& r : kRoads) {
      SCOPED_TRACE(std::string(r.name) + (ints ? ", ints" : ", reals"));
      RealStep st(ints);
      set_road(st.opts, r);
      SmtPreimage pre(&st.m, &st.opts);
      const Cube bad = {TheoryLit(st.leq(st.tm.make_number(5), st.xn), false)};
      Cube out;
      EXPECT_THROW(pre(st.s, st.t, bad, out), qrx::ic3::Prover::error);
      pre(st.s, st.t, st.target, out);
      EXPECT_FALSE(out.empty());
      ++cases;
    }
  EXPECT_EQ(cases, 2 * static_cast<int>(std::size(kRoads)));
}

TEST(SmtPreimage, AnIntegerModelTakesTheVtsRoadWithVtsOff) {
  RealStep st(true);
  const Cube vts = st.run();
  st.opts.ic3smt.preimage.preimage_use_vts = false;
  EXPECT_EQ(st.run(), vts);
}

TEST(SmtPreimage, AProjectionToTrueIsTheEmptyCube) {
  RealStep st(true);
  st.s.clear();
  st.target = {TheoryLit(st.bn, false)};
  EXPECT_TRUE(st.run().empty());
}

TEST(SmtPreimage, CubesAsTermsAndConjunctionsAsCubes) {
  RealStep st;
  SmtPreimage pre(&st.m, &st.opts);
  EXPECT_EQ(pre.cube2term({}, true), st.tm.get_true_term());
  const Term_* e = st.eq(st.x, st.y);
  const Term_* split = pre.cube2term({TheoryLit(e, true)}, true);
  EXPECT_EQ(split, st.land(st.tm.get_true_term(),
                           st.lor(st.lnot(st.leq(st.x, st.y)), st.lnot(st.leq(st.y, st.x)))));
  EXPECT_EQ(pre.cube2term({TheoryLit(e, true)}, false), st.land(st.tm.get_true_term(), st.lnot(e)));
  Cube out;
  EXPECT_TRUE(pre.conj2cube(st.land(st.b, st.lnot(st.lnot(st.lnot(e)))), out));
  EXPECT_EQ(out, (Cube{TheoryLit(st.b, false), TheoryLit(e, true)}));
  out.clear();
  EXPECT_FALSE(pre.conj2cube(st.land(st.b, st.lor(e, st.bn)), out));
  EXPECT_EQ(out, Cube{TheoryLit(st.b, false)});
  out.clear();
  EXPECT_FALSE(pre.conj2cube(st.tm.get_true_term(), out));
  EXPECT_TRUE(out.empty());
}

// Liveness encodings add state variables while the search runs: a preimage
// computed after that eliminates the new next-state copies too, on every
// road that projects.
TEST(SmtPreimage, StateVariablesAddedAfterTheFirstCallAreEliminatedToo) {
  for (bool vts : {true, false}) {
    RealStep st;
    st.opts.ic3smt.preimage.preimage_use_vts = vts;
    SmtPreimage pre(&st.m, &st.opts);
    Cube out;
    pre(st.s, st.t, st.target, out);
    const Term_* w = st.m.new_state_var(st.tm.get_bool_type(), "w");
    const Term_* wn = st.m.next(w);
    st.t.push_back(TheoryLit(wn, false));
    st.target.push_back(TheoryLit(wn, false));
    out.clear();
    pre(st.s, st.t, st.target, out);
    ASSERT_FALSE(out.empty()) << vts;
    for (TheoryLit l : out) {
      std::vector<const Term_*> stack{l.atom()};
      while (!stack.empty()) {
        const Term_* x = stack.back();
        stack.pop_back();
        EXPECT_FALSE(st.m.is_nextstatevar(x) || st.m.is_inputvar(x))
            << vts << ": " << text_of(st.tm, out);
        for (std::uint64_t i = 0; i < x->get_arity(); ++i)
          stack.push_back(x->get_child(i));
      }
    }
  }
}

TEST(SmtPreimage, DisequalityVariablesAreThoseSharedWithAStateVariable) {
  RealStep st;
  SmtPreimage pre(&st.m, &st.opts);
  std::vector<const Term_*> vars;
  const Term_* with_state = st.eq(st.x, st.plus(st.u, st.xn));
  pre.collect_vars_in_disequalities(
      {TheoryLit(with_state, true), TheoryLit(st.eq(st.u, st.yn), true),
       TheoryLit(with_state, false), TheoryLit(st.eq(st.y, st.u), true)},
      vars);
  std::vector<const Term_*> got = vars;
  std::sort(got.begin(), got.begin() + 2);
  std::vector<const Term_*> first = {st.u, st.xn};
  std::sort(first.begin(), first.end());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(std::vector<const Term_*>(got.begin(), got.begin() + 2), first);
  EXPECT_EQ(got[2], st.u);
}

} // namespace

namespace {

// Fourier-Motzkin cannot carry a disequality over an eliminated variable:
// left out, the projection would take in states without a successor in the
// cube. Unsplit disequalities over states stay, the others give the model
// state.
TEST(SmtPreimage, DisequalitiesKeptUnsplitAreNotDroppedFromTheProjection) {
  for (int mode : {1, 2}) {
    RealStep st;
    st.opts.ic3smt.preimage.preimage_use_vts = false;
    st.opts.ic3smt.preimage.preimage_diseq_mode = mode;
    st.s = {TheoryLit(st.leq(st.x, st.tm.make_number(5)), false),
            TheoryLit(st.eq(st.x, st.y), true)};
    st.t.push_back(TheoryLit(st.eq(st.u, st.num0()), false));
    st.target = {TheoryLit(st.eq(st.xn, st.tm.make_number(3)), true)};
    const Term_* p = st.tm.get_true_term();
    for (TheoryLit l : st.run())
      p = st.land(p, qrx::ic3::literal_term(st.tm, l));
    qrx_ic3_test::Z3Session z3;
    EXPECT_EQ(z3.solve(st.tm, st.land(p, st.eq(st.x, st.tm.make_number(3)))), 0) << mode;
    EXPECT_EQ(z3.solve(st.tm, st.land(p, st.eq(st.x, st.y))), 0) << mode;
    EXPECT_EQ(z3.solve(st.tm, p), 1) << mode;
  }
}

} // namespace
