// The linearisation layer piece by piece: the multiplication abstraction,
// the refiner's lemma store and refinement loop, the placement of tangent
// lemmas, the reducers, and the ways out of a refinement loop that could
// repeat forever.
#include "qrx/ic3/linearize/Reducers.h"
#include "qrx/ic3/prover/Prover.h"

#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/linearize/lin_rig.h"
#include "qrx_ic3/linearize/poly_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx_ic3_test::LinRig;
using qrx_ic3_test::message_of;

bool has(const std::vector<const Term_*>& v, const Term_* t) {
  return std::find(v.begin(), v.end(), t) != v.end();
}

TEST(NraAbstractor, ProductsDivisionsAndFreshIntegerVariables) {
  LinRig r(false);
  const Term_* x = r.state("x");
  const Term_* y = r.state("y");
  const Term_* u = r.input("u", r.tm.get_int_type());
  const Term_* xy = r.tm.make_times(x, y);
  // x*y in init and property: a state variable; x*u only in trans.
  r.finish(r.eq(xy, r.num(2)),
           r.land(r.eq(r.nx(x), r.tm.make_times(x, u)), r.eq(r.nx(y), r.times(3, y))),
           r.leq(r.num(0), xy));
  r.linearize();
  qrx::ic3::NraAbstractor& nra = r.abstractor->nra;
  const Term_* f = r.fmul(x, y);
  EXPECT_EQ(r.abstractor->abstract(r.tm.make_times(y, x)), nra.abstract(xy));
  EXPECT_EQ(nra.fresh_defs.size(), 2u);
  const Term_* v = nra.abstract(xy);
  ASSERT_EQ(nra.fresh_defs[v], f);
  EXPECT_TRUE(r.lin.is_statevar(v));
  EXPECT_EQ(r.lin.next_var(v)->get_symbol()->get_name(), v->get_symbol()->get_name() + ".next");
  const Term_* def = r.eq(v, f);
  const Term_* init = r.lin.get_init();
  const Term_* trans = r.lin.get_trans();
  // A product of integers is the integer function's, never the real one's.
  EXPECT_TRUE(qrx::ic3::contains_application(r.tm, init, nra.fmul_int));
  EXPECT_FALSE(qrx::ic3::contains_application(r.tm, init, nra.fmul));
  EXPECT_FALSE(qrx::ic3::contains_application(r.tm, trans, nra.fmul));
  EXPECT_EQ(r.lin.next(def), r.eq(r.lin.next_var(v), r.fmul(r.nx(x), r.nx(y))));
  for (const Term_* c : {def, r.lin.next(def)}) {
    EXPECT_EQ(qrx_ic3_test::z3_solve(r.tm, r.land(trans, r.lnot(c))), 0);
  }
  // The product with the input is named by a variable that is no state one.
  const Term_* w = nra.abstract(r.tm.make_times(x, u));
  EXPECT_NE(w, v);
  EXPECT_FALSE(r.lin.is_statevar(w));
  // 3*y stays linear; conc gives the products back.
  EXPECT_EQ(nra.abstract(r.times(3, y)), r.times(3, y));
  EXPECT_EQ(nra.conc(f), r.tm.make_times(x, y));
  EXPECT_EQ(nra.get_fmuls(r.land(r.leq(f, r.num(1)), r.leq(r.num(0), f))).size(), 1u);
}

TEST(NraAbstractor, RealDivisionsGetTheirAxiomsAndLinearModelsStayCopies) {
  LinRig r(true);
  const Term_* x = r.state("x");
  const Term_* y = r.state("y");
  const Term_* q = r.tm.make_divide(x, y);
  r.finish(r.land(r.eq(x, r.num(1)), r.eq(q, r.num(2))), r.frozen({x, y}), r.leq(q, r.num(2)));
  r.linearize();
  qrx::ic3::NraAbstractor& nra = r.abstractor->nra;
  const Term_* fd = r.tm.make_term(nra.fdiv, {x, y});
  // (y = 0) | (y * (x/y) = x) over fmul and fdiv.
  const Term_* axiom = r.lor(r.eq(y, r.num(0)), r.eq(r.fmul(y, fd), x));
  EXPECT_EQ(qrx_ic3_test::z3_solve(r.tm, r.land(r.lin.get_init(), r.lnot(axiom))), 0);
  EXPECT_EQ(nra.conc(fd), fd);
  EXPECT_EQ(nra.restore_divisions(r.leq(fd, r.num(2))), r.leq(q, r.num(2)));

  LinRig l(true);
  const Term_* c = l.state("c");
  l.finish(l.eq(c, l.num(0)), l.eq(l.nx(c), l.plus(c, l.num(1))), l.leq(l.num(0), c));
  l.linearize();
  EXPECT_EQ(l.abstractor->lin_ts->get_init(), l.model.get_init());
  EXPECT_EQ(l.abstractor->lin_ts->get_trans(), l.model.get_trans());
  EXPECT_FALSE(l.refiner->refine({{}}));
}

// x, y from x = 0, y = 0 (rationals), x' = x + 1, y' = y + 1, property
// x*y <= 100 over the linearised vocabulary.
struct Counters : LinRig {
  Counters() : LinRig(true) {
    x = state("x");
    y = state("y");
    finish(land(eq(x, num(0)), eq(y, num(0))),
           land(eq(nx(x), plus(x, num(1))), eq(nx(y), plus(y, num(1)))),
           leq(tm.make_times(x, y), num(100)));
    linearize();
    p = leq(fmul(x, y), num(100));
  }
  const Term_ *x, *y, *p;
};

TEST(LinearizationRefiner, OneCubeGivesInitialLemmasAndLongerTracesTransitionLemmas) {
  {
    Counters r;
    qrx::ic3::LinearizationRefiner& lr = *r.refiner;
    ASSERT_TRUE(lr.refine({{r.lit(r.p, true)}}));
    EXPECT_FALSE(lr.init_lemmas.empty());
    EXPECT_TRUE(lr.trans_lemmas.empty());
    for (const Term_* l : lr.init_lemmas)
      EXPECT_TRUE(lr.is_cur(l) && !lr.has_input(l));
  }
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Counters r;
    qrx::ic3::LinearizationRefiner& lr = *r.refiner;
    r.opts.linearization.refine_mode = mode;
    // Three steps reach x = y = 2: x*y = 4 <= 100, spurious.
    ASSERT_TRUE(lr.refine({{r.lit(r.p)}, {r.lit(r.p)}, {r.lit(r.p, true)}}));
    EXPECT_TRUE(lr.init_lemmas.empty());
    EXPECT_FALSE(lr.trans_lemmas.empty());
    // Mode 1 pins every step's cube, mode 0 the last one only.
    const Term_* p0 = lr.unroller->at_time(r.p, 0);
    EXPECT_EQ(has(lr.get_atoms(lr.cex_formula), p0), mode == 1);
    for (const Term_* t : lr.trans_lemmas) {
      if (lr.is_cur(t)) {
        EXPECT_TRUE(has(lr.trans_lemmas, r.lin.next(t)));
      }
      EXPECT_EQ(lr.lin_trans_lemmas.count(t), 1u);
    }
    // The lemmas are in the linearised model: the same trace is refuted
    // again before any new lemma, and none is kept.
    ASSERT_TRUE(lr.refine({{r.lit(r.p)}, {r.lit(r.p)}, {r.lit(r.p, true)}}));
    EXPECT_TRUE(lr.trans_lemmas.empty());
  }
}

TEST(LinearizationRefiner, LemmaLabelsPerStep) {
  Counters r;
  qrx::ic3::LinearizationRefiner& lr = *r.refiner;
  lr.cex_formula = r.tm.get_true_term();
  lr.lin_prop = r.p;
  lr.begin_refinement();
  const Term_* l = r.leq(r.num(0), r.fmul(r.x, r.x));
  lr.add_lemma({l}, 0);
  lr.add_lemma({l}, 0);
  lr.add_lemma({l}, 1);
  ASSERT_EQ(lr.labels.size(), 2u);
  EXPECT_EQ(lr.labels[0]->get_symbol()->get_name(), ".lr0");
  EXPECT_EQ(lr.labels[1]->get_symbol()->get_name(), ".lr1");
  EXPECT_EQ(lr.asserted_lemmas.size(), 2u);
}

TEST(LinearizationRefiner, RealCounterexampleWithNothingToRefine) {
  // The product only in the property: the unrolling of a path that never
  // looks at it is a real counterexample.
  LinRig r(true);
  const Term_* x = r.state("x");
  const Term_* y = r.state("y");
  r.finish(r.eq(x, r.num(0)), r.land(r.eq(r.nx(x), r.plus(x, r.num(10))), r.eq(r.nx(y), y)),
           r.lor(r.leq(x, r.num(5)), r.leq(r.num(100), r.tm.make_times(x, y))));
  r.linearize();
  const Term_* a = r.leq(x, r.num(5));
  ASSERT_FALSE(r.refiner->refine({{r.lit(a)}, {r.lit(a, true)}}));
  qrx::ic3::LinearizationRefiner::Trace cex;
  ASSERT_EQ(r.refiner->get_counterexample_trace(&cex), -1);
  ASSERT_EQ(cex.size(), 2u);
  const qrx::TheoryLit x10(r.eq(x, r.num(10)), false);
  EXPECT_NE(std::find(cex[1].begin(), cex[1].end(), x10), cex[1].end());
}

TEST(LinearizationRefiner, RealBadInitialStatesGiveConcreteTraces) {
  // 1 <= x, 1 <= y and x*y > 3 at once: a real bad initial state, found
  // with and without the model search over the linear lines (without it,
  // over the integers: tangents at integral points meet a model soon).
  for (bool sat_strategy : {true, false}) {
    SCOPED_TRACE(sat_strategy);
    LinRig r(sat_strategy);
    const Term_* x = r.state("x");
    const Term_* y = r.state("y");
    r.finish(r.land(r.leq(r.num(1), x), r.leq(r.num(1), y)), r.frozen({x, y}),
             r.leq(r.tm.make_times(x, y), r.num(3)));
    r.linearize();
    r.opts.linearization.refine_sat_strategy = sat_strategy;
    const Term_* p = r.leq(r.fmul(x, y), r.num(3));
    ASSERT_FALSE(r.refiner->refine({{r.lit(p, true)}}));
    qrx::ic3::LinearizationRefiner::Trace cex;
    ASSERT_EQ(r.refiner->get_counterexample_trace(&cex), -1);
    ASSERT_EQ(cex.size(), 1u);
    QNumber vx, vy;
    for (qrx::TheoryLit l : cex[0]) {
      ASSERT_FALSE(l.negated());
      const Term_* a = l.atom();
      QNumber* v = a->get_child(0) == x ? &vx : a->get_child(0) == y ? &vy : nullptr;
      if (v != nullptr) {
        ASSERT_TRUE(r.tm.is_number(a->get_child(1)->get_symbol(), v));
      }
    }
    EXPECT_TRUE(QNumber(1) <= vx && QNumber(1) <= vy && QNumber(3) < vx * vy);
  }
}

// x = 1, y = 1, z = 2 with fmul(x, y) = 5 and fmul(x, z) = 2 at step 0:
// only the pair (fmul(x, y), fmul(x, z)) violates monotonicity.
struct WrongProduct : LinRig {
  WrongProduct() : LinRig(true) {
    x = state("x");
    y = state("y");
    z = state("z");
    finish(land(land(eq(x, num(1)), eq(y, num(1))), eq(z, num(2))), frozen({x, y, z}),
           leq(tm.make_times(x, y), tm.make_times(x, z)));
    linearize();
    qrx::ic3::LinearizationOptions& o = opts.linearization;
    o.refine_add_initial_axioms = 0;
    o.refine_preprocess_bounds = false;
    o.refine_tangent = false;
    o.refine_sat_strategy = false;
    o.refine_sat_strategy_reduced_assignment = false;
    qrx::ic3::LinearizationRefiner& lr = *refiner;
    lr.lin_prop = leq(fmul(x, y), fmul(x, z));
    lr.cex_formula = lr.unroller->at_time(
        land(land(model.get_init(), eq(fmul(x, y), num(5))), eq(fmul(x, z), num(2))), 0);
    lr.begin_refinement();
  }
  const Term_ *x, *y, *z;
};

TEST(LinearizationRefiner, LoopWaysOut) {
  {
    SCOPED_TRACE("a monotonicity lemma refutes the model");
    WrongProduct r;
    EXPECT_TRUE(r.refiner->check_unsat(0));
    EXPECT_EQ(r.refiner->nra_refiner.mono_lemmas_cnt, 1);
  }
  {
    SCOPED_TRACE("nothing new: no progress");
    WrongProduct r;
    qrx::ic3::LinearizationRefiner& lr = *r.refiner;
    for (const Term_* l :
         lr.nra_refiner.axioms.make_monotone_lemma(r.fmul(r.x, r.y), r.fmul(r.x, r.z)))
      lr.asserted_lemmas.insert(lr.unroller->at_time(l, 0));
    EXPECT_EQ(message_of([&] { lr.check_unsat(0); }),
              "Linearization refinement failure: no progress");
  }
  {
    SCOPED_TRACE("no tangents and no violated pair");
    WrongProduct r;
    r.opts.linearization.refine_monotone = false;
    EXPECT_EQ(message_of([&] { r.refiner->check_unsat(0); }), "Linearization refinement failure: ");
  }
  {
    SCOPED_TRACE("undecided check: no answer, not a failure");
    WrongProduct r;
    qrx::ic3::LinearizationRefiner& lr = *r.refiner;
    delete lr.env;
    qrx::Configuration off;
    lr.solver_config.copy_to(&off);
    off.solver_enabled = false;
    lr.env = new qrx::Environment(&off, &r.tm, true);
    EXPECT_EQ(message_of([&] { lr.check_unsat(0); }),
              "unknown: the solver left the query of the linearization refinement undecided");
  }
}

// The lemma with every fmul application (real or integer) read as the
// product of its arguments, over the variables' own types.
const Term_* as_products(qrx::TermManager& tm, const qrx::ic3::NraAbstractor& nra, const Term_* t) {
  if (t->get_arity() == 0) return t;
  std::vector<const Term_*> args;
  for (std::uint64_t i = 0; i < t->get_arity(); ++i)
    args.push_back(as_products(tm, nra, t->get_child(i)));
  if (nra.is_fmul(t->get_symbol())) return tm.make_times(args[0], args[1]);
  return tm.make_term(t->get_symbol(), args);
}

// Refines the traces of one to `steps` steps that end outside the
// property, and has z3 decide every lemma the refinement asserted and
// every one it gave the linearised model; returns how many were decided.
// A refinement may end at one of its limits: its lemmas count all the same.
int audit_lemmas(LinRig& r, int steps, qrx_ic3_test::Z3Session& z3) {
  qrx::ic3::LinearizationRefiner& lr = *r.refiner;
  r.opts.linearization.refine_max_lemmas = 400;
  const Term_* prop = r.lin.properties().at(0).term;
  std::set<const Term_*, qrx::ic3::term_lt> seen;
  int checked = 0;
  const auto check = [&](const std::vector<const Term_*>& ls) {
    for (const Term_* l : ls) {
      if (!seen.insert(l).second) continue;
      const Term_* real = as_products(r.tm, r.abstractor->nra, l);
      SCOPED_TRACE(qrx_ic3_test::smt2_script(r.tm, real));
      const int answer = z3.solve(r.tm, r.tm.make_not(real));
      // An undecided question is no failure.
      if (answer == 1) ADD_FAILURE() << "a lemma that multiplication falsifies";
      if (answer == 0) ++checked;
    }
  };
  for (int n = 1; n <= steps; ++n) {
    qrx::ic3::LinearizationRefiner::Trace trace(static_cast<std::size_t>(n));
    trace.back().push_back(r.lit(prop, true));
    try {
      lr.refine(trace);
    } catch (const qrx::ic3::Prover::error&) {
    }
    check(lr.lemmas);
    check(lr.init_lemmas);
    check(lr.trans_lemmas);
  }
  return checked;
}

TEST(LinearizationRefiner, EveryLemmaIsAFactOfMultiplication) {
  qrx_ic3_test::Z3Session z3;
  int checked = 0;
  // Integers with negative factors: v0 never falls from -1, v2 from -1
  // by v2' = v0 * v2 - 3 (so v2 <= -1 holds), v1 follows v0.
  for (bool safe : {true, false}) {
    SCOPED_TRACE(safe ? "growth v2 <= 0" : "growth 3 * v2 + v0 + 2 < 4");
    LinRig r(false);
    const Term_* v0 = r.state("v0");
    const Term_* v1 = r.state("v1");
    const Term_* v2 = r.state("v2");
    const Term_* trans = r.land(r.land(r.leq(v0, r.nx(v0)), r.eq(r.nx(v1), r.plus(v0, r.num(3)))),
                                r.eq(r.nx(v2), r.minus(r.tm.make_times(v0, v2), r.num(3))));
    const Term_* prop =
        safe ? r.leq(v2, r.num(0)) : r.lt(r.plus(r.plus(r.times(3, v2), v0), r.num(2)), r.num(4));
    r.finish(r.land(r.land(r.eq(v0, r.num(-1)), r.eq(v1, r.num(0))), r.eq(v2, r.num(-1))), trans,
             prop);
    r.linearize();
    checked += audit_lemmas(r, 5, z3);
  }
  // Generated product systems over the integers and the rationals.
  for (const qrx_ic3_test::PolyInstance& p : qrx_ic3_test::poly_instances({2, 3})) {
    SCOPED_TRACE(p.name);
    LinRig r(p.reals);
    p.family->make(r, p.size, p.safe);
    r.linearize();
    checked += audit_lemmas(r, 4, z3);
  }
  EXPECT_GE(checked, 1000);
}

TEST(NraRefiner, TangentPlacement) {
  WrongProduct r;
  qrx::ic3::LinearizationRefiner& lr = *r.refiner;
  qrx::ic3::NraRefiner& nra = lr.nra_refiner;
  qrx::ic3::LinearizationOptions& o = r.opts.linearization;
  const Term_* f = r.fmul(r.x, r.y);
  const auto placed = [&](const QNumber& a, const QNumber& b) {
    for (const Term_* l : nra.axioms.make_tangent_lemma(f, a, b))
      if (lr.asserted_lemmas.count(lr.unroller->at_time(l, 0)) == 0) return false;
    return true;
  };
  o.refine_tangent_triple = false;
  o.refine_tangent_frontier = false;
  qrx::ic3::NraRefiner::FmulData d;
  d.term = f;
  d.x = QNumber(7) / QNumber(2);
  d.y = QNumber(1) / QNumber(3);
  d.z = QNumber(5);
  d.diff = d.z - d.x * d.y;
  ASSERT_TRUE(nra.smt_refine_tangent(d));
  EXPECT_EQ(nra.tangent_lemmas_cnt, 2);
  EXPECT_TRUE(placed(d.x, QNumber(0)));
  EXPECT_TRUE(placed(d.x, QNumber(1)));
  // A frontier of (0, 0) and a box away from it: each corner (ca, cb)
  // places (ca, 0) and (0, cb), twice each.
  nra.tangent_lemmas_cnt = 0;
  nra.update_tangent_frontier(f, 0, QNumber(0), QNumber(0));
  nra.cover_tangent_frontier(f, 0, {{QNumber(2), QNumber(3)}, {QNumber(4), QNumber(5)}});
  EXPECT_EQ(nra.tangent_lemmas_cnt, 16);
  for (int ca : {2, 4})
    EXPECT_TRUE(placed(QNumber(ca), QNumber(0)));
  for (int cb : {3, 5})
    EXPECT_TRUE(placed(QNumber(0), QNumber(cb)));
  const qrx::ic3::NraRefiner::TangentFrontier& fr =
      nra.tangent_frontier[lr.unroller->at_time(f, 0)];
  EXPECT_TRUE(fr.x_lo == QNumber(0) && fr.x_hi == QNumber(4));
  EXPECT_TRUE(fr.y_lo == QNumber(0) && fr.y_hi == QNumber(5));
  // A box inside the frontier places nothing.
  nra.cover_tangent_frontier(f, 0, {{QNumber(1), QNumber(1)}});
  EXPECT_EQ(nra.tangent_lemmas_cnt, 16);
}

TEST(NraRefiner, SimpleBoundsGiveBoundTangents) {
  LinRig r(true);
  const Term_* x = r.state("x");
  const Term_* xx = r.tm.make_times(x, x);
  r.finish(r.land(r.leq(r.num(1), x), r.leq(x, r.num(4))), r.frozen({x}), r.leq(xx, r.num(16)));
  r.linearize();
  qrx::ic3::LinearizationRefiner& lr = *r.refiner;
  qrx::ic3::NraRefiner& nra = lr.nra_refiner;
  const Term_* f = r.fmul(x, x);
  lr.lin_prop = r.leq(f, r.num(16));
  lr.cex_formula = lr.unroller->at_time(r.land(r.lin.get_init(), r.lnot(lr.lin_prop)), 0);
  lr.begin_refinement();
  lr.collect_simp_bounds();
  ASSERT_EQ(lr.simp_bounds.size(), 2u); // x: {1, 4}; fmul(x, x): {16}
  EXPECT_EQ(lr.simp_bounds[x].size(), 2u);
  nra.add_bound_tangent_lemma(0);
  // (1, 1) and (4, 4), then the four corners of their box.
  EXPECT_EQ(nra.tangent_lemmas_cnt, 6);
  for (int c : {1, 4})
    for (const Term_* l : nra.axioms.make_tangent_lemma(f, QNumber(c), QNumber(c)))
      EXPECT_EQ(lr.asserted_lemmas.count(lr.unroller->at_time(l, 0)), 1u);
  // The bound tangents alone refute a square above 16 on [1, 4].
  EXPECT_TRUE(lr.check_unsat(0));
}

TEST(Reducers, KeepTheCoreAndFailWithTheirTexts) {
  Counters r;
  qrx::ic3::Unroller& un = *r.refiner->unroller;
  qrx::ic3::AxiomsReducer ar(&r.logger, &r.opts, &r.tm, &un);
  std::vector<const Term_*> init, trans;
  EXPECT_EQ(message_of([&] { ar(r.leq(r.x, r.num(0)), 0, {}, {}, &init, &trans); }),
            "Linearization refinement failure: Axiom Reducer failed ");
  // x0 >= 1 with the candidates x <= 0 (needed) and y <= 7 (not needed).
  const Term_* f = un.at_time(r.leq(r.num(1), r.x), 0);
  ar(f, 0, {r.leq(r.x, r.num(0)), r.leq(r.y, r.num(7))}, {}, &init, &trans);
  EXPECT_EQ(init, std::vector<const Term_*>{r.leq(r.x, r.num(0))});
  qrx::ic3::AssignmentReducer as(&r.logger, &r.opts, &r.tm);
  std::vector<const Term_*> kept;
  EXPECT_EQ(message_of([&] { as(r.leq(r.x, r.num(0)), {}, &kept); }),
            "Linearization refinement: Assignment Reducer failed ");
  const Term_* a = r.leq(r.x, r.num(0));
  const Term_* b = r.leq(r.y, r.num(0));
  as(r.lor(a, r.leq(r.x, r.num(-3))), {b, a}, &kept);
  EXPECT_EQ(kept, std::vector<const Term_*>{a});
}

} // namespace
