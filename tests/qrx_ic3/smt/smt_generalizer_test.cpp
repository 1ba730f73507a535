// The SMT cube generaliser on cubes blocked relative to random frames of
// small linear systems over the integers and the rationals: a widened cube
// contains the original and is still blocked (frame ∧ trans ∧ cube' unsat),
// both by z3. Then the answers that keep the caller's cube.
#include "qrx/ic3/smt/SmtGeneralizer.h"

#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/smt/random_lin_system.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::OptionsManager;
using qrx::ic3::SmtGeneralizer;
using qrx_ic3_test::LinPoint;
using qrx_ic3_test::RandomLinSystem;
using Cube = std::vector<TheoryLit>;

// Runs f(sys, gen, rng, q) for q = 0 .. 7 on each of ten random systems
// (every second one over the rationals), each with a generaliser of its own.
template <class F> void on_random_systems(unsigned seed, F&& f) {
  std::mt19937 rng(seed);
  for (int sys_i = 0; sys_i < 10; ++sys_i) {
    RandomLinSystem sys(sys_i % 2 == 1, rng);
    OptionsManager opts;
    SmtGeneralizer gen(&sys.m, &opts);
    for (int q = 0; q < 8; ++q)
      f(sys, gen, rng, q);
  }
}

TEST(SmtGeneralizer, WidenedCubesContainTheCubeAndStayBlockedByZ3) {
  qrx_ic3_test::Z3Session z3;
  int blocked = 0, widened = 0;
  std::uniform_int_distribution<int> val(-4, 4), coin(0, 1), len(1, 3);
  on_random_systems(103, [&](RandomLinSystem& sys, SmtGeneralizer& gen, std::mt19937& rng, int q) {
    // Frame 1 (the initial states), or the clauses of a few random cubes.
    std::vector<Cube> frame;
    const bool initial = q % 2 == 0;
    if (!initial) {
      for (int i = len(rng); i > 0; --i) {
        Cube f;
        const LinPoint p{val(rng), val(rng), coin(rng) == 1};
        for (int j = len(rng); j > 0; --j)
          f.push_back(sys.literal_at(RandomLinSystem::random_atom(rng), p));
        frame.push_back(f);
      }
    }
    const Term_* frame_term = initial ? sys.m.get_init() : sys.tm.get_true_term();
    for (const Cube& f : frame)
      frame_term = sys.land(frame_term, sys.lnot(sys.cube_term(f)));
    const LinPoint p{val(rng), val(rng), coin(rng) == 1};
    Cube c;
    if (coin(rng) == 1) {
      c = sys.point_cube(p);
    } else {
      for (int j = len(rng); j > 0; --j)
        c.push_back(sys.literal_at(RandomLinSystem::random_atom(rng), p));
    }
    const Term_* step = sys.land(frame_term, sys.m.get_trans());
    std::string error;
    if (z3.solve(sys.tm, sys.land(step, sys.m.next(sys.cube_term(c))), nullptr, &error) != 0)
      return;
    ++blocked;
    gen.begin_compute();
    if (initial) gen.add_init();
    for (const Cube& f : frame)
      gen.add_frame_cube(f);
    Cube out;
    const bool ok = gen.compute(c, out);
    gen.end_compute();
    if (!ok) return;
    ++widened;
    const Term_* wide = sys.cube_term(out);
    EXPECT_EQ(z3.solve(sys.tm, sys.land(sys.cube_term(c), sys.lnot(wide)), nullptr, &error), 0)
        << "the cube is not inside the widened one" << error;
    EXPECT_EQ(z3.solve(sys.tm, sys.land(step, sys.m.next(wide)), nullptr, &error), 0)
        << "the widened cube is reachable" << error;
  });
  EXPECT_GT(blocked, 20);
  EXPECT_GT(widened, blocked / 2);
}

// A cube separated from the initial states of random systems: the cube
// lies inside the separating cube, which meets no initial state, both by
// z3; a cube that meets the initial states has no separation.
TEST(SmtGeneralizer, SeparatingCubesHoldTheCubeAndNoInitialStateByZ3) {
  qrx_ic3_test::Z3Session z3;
  int disjoint = 0, separated = 0;
  std::uniform_int_distribution<int> val(-4, 4), coin(0, 1);
  on_random_systems(107, [&](RandomLinSystem& sys, SmtGeneralizer& gen, std::mt19937& rng, int) {
    const LinPoint p{val(rng), val(rng), coin(rng) == 1};
    Cube c = sys.point_cube(p);
    if (coin(rng) == 1) c.resize(1 + rng() % c.size());
    std::string error;
    const bool meets =
        z3.solve(sys.tm, sys.land(sys.m.get_init(), sys.cube_term(c)), nullptr, &error) != 0;
    Cube out;
    const bool ok = gen.separate_from_init(c, out);
    if (meets) {
      EXPECT_FALSE(ok) << "a cube that meets the initial states was separated";
      return;
    }
    ++disjoint;
    if (!ok) return;
    ++separated;
    const Term_* sep = sys.cube_term(out);
    EXPECT_EQ(z3.solve(sys.tm, sys.land(sys.cube_term(c), sys.lnot(sep)), nullptr, &error), 0)
        << "the cube is not inside the separating one" << error;
    EXPECT_EQ(z3.solve(sys.tm, sys.land(sys.m.get_init(), sep), nullptr, &error), 0)
        << "the separating cube meets the initial states" << error;
  });
  EXPECT_GT(disjoint, 20);
  EXPECT_GT(separated, disjoint / 2);
}

// The separating solver keeps the initial formula from one query to the
// next and takes a strengthened one: from 0 <= x a cube x <= 2 meets the
// initial states; once they are strengthened to 3 <= x it is separated, by
// a cube that holds it and meets no initial state (both by z3).
TEST(SmtGeneralizer, SeparationFollowsAStrengthenedInitialFormula) {
  qrx_ic3_test::Z3Session z3;
  qrx_ic3_test::SimplifyingTerms t;
  const Term_* x = t.ivar("x");
  const Term_* xn = t.ivar("x.next");
  qrx::ic3::TransitionSystem ts(&t.tm);
  ts.add_state_var(x, xn);
  ts.set_init(t.leq(t.num(0), x));
  ts.set_trans(t.eq(xn, t.plus(x, t.num(1))));
  qrx::ic3::ModelManager m(&t.tm);
  m.init(ts);
  OptionsManager opts;
  SmtGeneralizer g(&m, &opts);
  const Cube low = {TheoryLit(t.leq(x, t.num(2)), false)};
  Cube out;
  EXPECT_FALSE(g.separate_from_init(low, out));
  g.add_constraints(t.leq(t.num(3), x), t.tm.get_true_term());
  ASSERT_TRUE(g.separate_from_init(low, out));
  const Term_* sep = t.tm.get_true_term();
  for (TheoryLit l : out)
    sep = t.land(sep, l.negated() ? t.lnot(l.atom()) : l.atom());
  std::string error;
  EXPECT_EQ(z3.solve(t.tm, t.land(low[0].atom(), t.lnot(sep)), nullptr, &error), 0) << error;
  EXPECT_EQ(z3.solve(t.tm, t.land(g.get_init(), sep), nullptr, &error), 0) << error;
  // Strengthened again, by a formula that keeps the same states: the answer
  // stays.
  g.add_constraints(t.leq(t.num(1), x), t.tm.get_true_term());
  EXPECT_TRUE(g.separate_from_init(low, out));
}

// x' = x + 1 from x = 0 over the integers: x = -1 is blocked at frame 1.
struct Counter1 : qrx_ic3_test::SimplifyingTerms {
  Counter1() {
    x = ivar("x"), xn = ivar("x.next");
    ts.add_state_var(x, xn);
    ts.set_init(eq(x, num(0)));
    ts.set_trans(eq(xn, plus(x, num(1))));
    m.init(ts);
    cube = {TheoryLit(leq(x, num(-1)), false), TheoryLit(leq(num(-1), x), false)};
  }
  bool query(SmtGeneralizer& g, Cube& out) {
    g.begin_compute();
    g.add_init();
    const bool ok = g.compute(cube, out);
    g.end_compute();
    return ok;
  }
  const Term_ *x, *xn;
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
  OptionsManager opts;
  Cube cube;
};

TEST(SmtGeneralizer, WithInterpolationOffOrAnEmptyCubeTheCubeIsKept) {
  Counter1 c;
  SmtGeneralizer g(&c.m, &c.opts);
  Cube out;
  c.opts.ic3smt.generalizer.cubegen_use_itp = false;
  EXPECT_FALSE(c.query(g, out));
  EXPECT_TRUE(out.empty());
  // The same solver answers once interpolation is on: the query that was
  // refused left nothing behind.
  c.opts.ic3smt.generalizer.cubegen_use_itp = true;
  EXPECT_TRUE(c.query(g, out));
  EXPECT_FALSE(out.empty());
  c.cube.clear();
  EXPECT_FALSE(c.query(g, out));
}

TEST(SmtGeneralizer, AReachableCubeIsNotWidened) {
  Counter1 c;
  SmtGeneralizer g(&c.m, &c.opts);
  c.cube = {TheoryLit(c.leq(c.x, c.num(1)), false), TheoryLit(c.leq(c.num(1), c.x), false)};
  Cube out;
  EXPECT_FALSE(c.query(g, out));
}

TEST(SmtGeneralizer, TermsAndCubes) {
  Counter1 c;
  SmtGeneralizer g(&c.m, &c.opts);
  EXPECT_EQ(g.cube2term({}, true, false), c.tm.get_false_term());
  EXPECT_EQ(g.cube2term({}, false, true), c.tm.get_true_term());
  const Term_* a = c.leq(c.x, c.num(3));
  EXPECT_EQ(g.cube2term({TheoryLit(a, true)}, false, true),
            c.land(c.tm.get_true_term(), c.lnot(c.m.next(a))));
  Cube out;
  EXPECT_TRUE(g.term2cube(c.land(c.m.next(a), c.lnot(c.eq(c.xn, c.num(2)))), true, out));
  EXPECT_EQ(out, (Cube{TheoryLit(a, false), TheoryLit(c.eq(c.x, c.num(2)), true)}));
  // A disjunction: false, with the literals met before it.
  EXPECT_FALSE(g.term2cube(c.land(a, c.lor(c.eq(c.x, c.num(1)), c.eq(c.x, c.num(5)))), false, out));
  EXPECT_EQ(out, Cube{TheoryLit(a, false)});
  // An atom that mixes both copies may become a constant over the state
  // variables: true drops out, false is no literal.
  const Term_* gap = c.leq(c.plus(c.xn, c.tm.make_times(c.num(-1), c.x)), c.num(0));
  EXPECT_TRUE(g.term2cube(c.land(c.m.next(a), gap), true, out));
  EXPECT_EQ(out, Cube{TheoryLit(a, false)});
  EXPECT_FALSE(g.term2cube(c.land(c.m.next(a), c.lnot(gap)), true, out));
  g.add_constraints(c.leq(c.x, c.num(0)), c.tm.get_true_term());
  EXPECT_EQ(g.get_init(), c.land(c.m.get_init(), c.leq(c.x, c.num(0))));
}

} // namespace
