// The transcendental abstraction and refiner on small systems: how exp,
// sin, log, cos and pi are abstracted, which state variables and axioms
// the abstraction adds and how they are numbered, the way back; and the
// refiner's secant frontier, period numbers, shift conflicts, pi bounds,
// precision steps and statistics, on models the tests fix.
#include "qrx/ic3/linearize/LinearizationRefiner.h"
#include "qrx/ic3/linearize/NtaAbstractor.h"
#include "qrx/ic3/model/TermCollectors.h"

#include "qrx_ic3/linearize/lin_rig.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::ic3::NtaAbstractor;
using qrx::ic3::NtaRefiner;
using qrx_ic3_test::LinRig;

bool has_subterm(const Term_* t, const Term_* s) {
  if (t == s) return true;
  for (std::uint64_t i = 0; i < t->get_arity(); ++i)
    if (has_subterm(t->get_child(i), s)) return true;
  return false;
}

bool is_state(const qrx::ic3::TransitionSystem& ts, const Term_* v) {
  for (const auto& sv : ts.get_statevars())
    if (sv.first == v) return true;
  return false;
}

struct Abs : LinRig {
  Abs() : LinRig(true) {}
  // Abstracts the system with init, trans and property; nta then holds it.
  NtaAbstractor& run(const Term_* init, const Term_* trans, const Term_* prop) {
    finish(init, trans, prop);
    nta = std::make_unique<NtaAbstractor>(&logger, &opts, &model);
    nta->init(&ts, &model);
    return *nta;
  }
  const Term_* q(int n, int d) { return tm.make_number(QNumber(n) / QNumber(d)); }
  std::unique_ptr<NtaAbstractor> nta;
};

TEST(NtaAbstractor, ArgumentsWithPiSinOrExpAreNamed) {
  Abs r;
  const Term_* x = r.state("x");
  const Term_* y = r.state("y");
  qrx::TermManager& tm = r.tm;
  const Term_* ss = tm.make_sin(tm.make_sin(x));
  const Term_* ep = tm.make_exp(r.plus(x, tm.make_pi()));
  const Term_* le = tm.make_log(tm.make_exp(x));
  const Term_* el = tm.make_exp(tm.make_log(x));
  const Term_* init = r.land(r.eq(x, r.num(1)), r.leq(r.plus(r.plus(ss, ep), le), y));
  NtaAbstractor& n = r.run(init, r.frozen({x, y}), r.leq(el, y));
  const qrx::ic3::TransitionSystem& a = *n.abs_ts;
  const Term_* pi = tm.make_constant(n.pi);
  struct Row {
    const char* what;
    const Term_* concrete;
    const qrx::Symbol* f;
    const Term_* named; // what the argument variable stands for
  } rows[] = {{"sin(sin(x))", ss, n.fsin, tm.make_term(n.fsin, {x})},
              {"exp(x + pi)", ep, n.fexp, r.plus(x, pi)},
              {"log(exp(x))", le, n.flog, tm.make_term(n.fexp, {x})}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Term_* t = n.abstract(row.concrete);
    ASSERT_EQ(t->get_symbol(), row.f);
    const Term_* v = t->get_child(0);
    EXPECT_EQ(v->get_symbol()->get_name().rfind("tran_fun_arg", 0), 0u);
    EXPECT_TRUE(is_state(a, v));
    EXPECT_TRUE(has_subterm(a.get_init(), tm.make_equal(v, row.named)));
  }
  // A log is no reason for a name; exp alone brings no pi.
  EXPECT_EQ(n.abstract(el), tm.make_term(n.fexp, {tm.make_term(n.flog, {x})}));
  EXPECT_TRUE(is_state(a, pi)); // pi in an argument
  // The way back: exp, sin, log and pi again, argument variables kept.
  const Term_* mixed =
      r.leq(r.plus(tm.make_times(tm.make_exp(x), tm.make_sin(y)), tm.make_log(y)), tm.make_pi());
  EXPECT_EQ(n.conc(n.abstract(mixed)), mixed);
  const Term_* v = n.abstract(ss)->get_child(0);
  EXPECT_EQ(n.conc(n.abstract(ss)), tm.make_sin(v));
}

TEST(NtaAbstractor, PiAndShiftVariables) {
  struct Case {
    const char* what;
    bool cos; // cos(x) in init, else exp(x)
  } cases[] = {{"cos", true}, {"exp", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Abs r;
    const Term_* x = r.state("x");
    qrx::TermManager& tm = r.tm;
    const Term_* f = c.cos ? tm.make_term(r.model.get_cos_symbol(), {x}) : tm.make_exp(x);
    NtaAbstractor& n =
        r.run(r.land(r.eq(x, r.num(0)), r.leq(f, r.num(2))), r.frozen({x}), r.leq(x, r.num(1)));
    const qrx::ic3::TransitionSystem& a = *n.abs_ts;
    const Term_* pi = tm.make_constant(n.pi);
    const Term_* bounds_lo = r.lt(r.q(333, 106), pi);
    const Term_* bounds_hi = r.lt(pi, r.q(355, 113));
    const Term_* shifted = tm.make_term(n.fsin, {r.plus(x, tm.make_times(pi, r.q(1, 2)))});
    EXPECT_EQ(is_state(a, pi), c.cos);
    EXPECT_EQ(has_subterm(a.get_init(), bounds_lo) && has_subterm(a.get_init(), bounds_hi), c.cos);
    EXPECT_EQ(has_subterm(a.get_trans(), tm.make_equal(pi, tm.make_constant(n.pi_next))), c.cos);
    EXPECT_EQ(n.shift_map.find(shifted) != n.shift_map.end(), c.cos);
    if (c.cos) {
      EXPECT_TRUE(has_subterm(a.get_init(), tm.make_equal(f, shifted)));
    } else {
      EXPECT_TRUE(n.shift_map.empty());
    }
  }
}

TEST(NtaAbstractor, ShiftVariablesAreNumberedInitPropertyTrans) {
  Abs r;
  const Term_* x = r.state("x");
  const Term_* y = r.state("y");
  const Term_* z = r.state("z");
  qrx::TermManager& tm = r.tm;
  NtaAbstractor& n = r.run(r.leq(tm.make_sin(x), r.num(1)),
                           r.land(r.frozen({x, y}), r.leq(tm.make_sin(z), r.num(1))),
                           r.leq(tm.make_sin(y), r.num(1)));
  const auto shift_of = [&](const Term_* a) {
    auto it = n.shift_map.find(tm.make_term(n.fsin, {a}));
    return it == n.shift_map.end() ? std::string("none")
                                   : it->second->get_child(0)->get_symbol()->get_name();
  };
  EXPECT_EQ(shift_of(x), ".sin_shift_v_0");
  EXPECT_EQ(shift_of(y), ".sin_shift_v_1");
  const std::string zs = shift_of(z);
  ASSERT_EQ(zs.rfind(".sin_shift_v_", 0), 0u);
  EXPECT_GE(std::stoi(zs.substr(13)), 2);
  // Init's and the property's shift variables are state variables; the
  // trans pass's are not.
  const Term_* v0 = n.shift_map[tm.make_term(n.fsin, {x})]->get_child(0);
  const Term_* vz = n.shift_map[tm.make_term(n.fsin, {z})]->get_child(0);
  EXPECT_TRUE(is_state(*n.abs_ts, v0));
  EXPECT_FALSE(is_state(*n.abs_ts, vz));
}

// A refiner over exp(x) or sin(x) with a model the test fixes: the values
// are asserted as the counterexample and the model of that taken.
struct Ref : LinRig {
  Ref() : LinRig(true) {}
  void build(bool sine) {
    x = state("x");
    const Term_* f = sine ? tm.make_sin(x) : tm.make_exp(x);
    finish(eq(x, num(0)), eq(nx(x), plus(x, num(1))), leq(f, num(30)));
    linearize();
    const auto& nta = abstractor->nta;
    app = tm.make_term(sine ? nta.fsin : nta.fexp, {x});
    pi = tm.make_constant(nta.pi);
  }
  NtaRefiner& n() { return refiner->nta_refiner; }
  // Takes a model of f as the refinement model (steps as in the unrolling).
  void model_of(const Term_* f) {
    refiner->lin_prop = abstractor->lin_ts->get_properties()[0].term;
    refiner->cex_formula = f;
    refiner->begin_refinement();
    ASSERT_EQ(refiner->env->check(), 1);
    refiner->env->compute_model();
    qrx::ModelStore::release(refiner->model_store);
    refiner->model_store = refiner->env->get_model_store();
    refiner->model_store->add_ref();
  }
  const Term_* at(const Term_* t, int k) { return refiner->unroller->at_time(t, k); }
  const Term_* q(const QNumber& v) { return tm.make_number(v); }
  const Term_ *x = nullptr, *app = nullptr, *pi = nullptr;
};

TEST(NtaRefiner, SecantFrontierGrowsAroundEachPoint) {
  Ref r;
  r.build(false);
  r.model_of(r.tm.get_true_term());
  NtaRefiner& n = r.n();
  const auto conflict_at = [&](const QNumber& c, int step) {
    n.fterm_cache.clear();
    NtaRefiner::FtermData d;
    d.term = r.app;
    d.x = c;
    d.bounds = n.approximator.maclaurin_exp_bounds(c, 1);
    d.der_bounds = n.approximator.maclaurin_exp_der_bounds(c, 1);
    d.point = c;
    d.point_bounds = d.bounds;
    d.point_der_bounds = d.der_bounds;
    d.fx = d.bounds.second + QNumber(1); // above the upper bound
    d.step = static_cast<std::uint64_t>(step);
    n.fterm_cache[r.at(r.app, step)] = d;
    EXPECT_TRUE(n.smt_refine_secant(r.app, static_cast<std::size_t>(step)));
    return n.secant_points[r.at(r.app, step)];
  };
  const QNumber half = QNumber(1) / QNumber(2);
  struct Row {
    QNumber c;
    int step;
    std::set<QNumber> frontier;
    std::uint32_t lemmas; // secant lemmas so far
  } rows[] = {
      {QNumber(3) * half, 0, {QNumber(0), QNumber(3) * half}, 1},
      {half, 0, {QNumber(0), half, QNumber(3) * half}, 3},
      {QNumber(3), 0, {QNumber(0), half, QNumber(3) * half, QNumber(3)}, 4},
      {QNumber(3) * half, 1, {QNumber(0), QNumber(3) * half}, 5},
      {QNumber(-1), 1, {QNumber(-1), QNumber(0), QNumber(3) * half}, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.c.to_str());
    EXPECT_EQ(conflict_at(row.c, row.step), row.frontier);
    EXPECT_EQ(n.exp_secant_lemmas_cnt, row.lemmas);
  }
  // The last one is the chord from -1 to 0.
  const auto chord =
      n.exp_axioms.make_secant_lemma(r.app, QNumber(-1), n.approximator.maclaurin_exp_bounds(-1, 1),
                                     QNumber(0), n.approximator.maclaurin_exp_bounds(0, 1));
  EXPECT_EQ(r.refiner->lemmas.back(), chord[0]);
}

TEST(NtaRefiner, PeriodNumbersAndShiftConflicts) {
  const QNumber pm = QNumber(355) / QNumber(113);
  struct Row {
    QNumber x, p, n;
  } rows[] = {{QNumber(-4), QNumber(3), QNumber(-1)},
              {QNumber(2), QNumber(3), QNumber(0)},
              {QNumber(7), pm, QNumber(1)},
              {QNumber(-7), pm, QNumber(-1)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x.to_str());
    EXPECT_EQ(NtaRefiner::shift_number(row.x, row.p), row.n);
    const QNumber red = row.x - QNumber(2) * row.n * row.p;
    EXPECT_TRUE(-row.p <= red && red < row.p);
  }
  // The shift conflict on a model with pi = 355/113: x = 7 (or -7) with v
  // on its period is none, with v = x is one, of period 1 (-1).
  for (int sign : {1, -1}) {
    for (bool right : {true, false}) {
      SCOPED_TRACE(std::to_string(sign) + (right ? " on its period" : " unshifted"));
      Ref r;
      r.build(true);
      const Term_* s = r.app;
      auto it = r.abstractor->nta.shift_map.find(s);
      ASSERT_NE(it, r.abstractor->nta.shift_map.end());
      const Term_* t = it->second;
      const QNumber xv(7 * sign);
      const QNumber vv = right ? xv - QNumber(2 * sign) * pm : xv;
      r.model_of(r.land(r.land(r.eq(r.at(r.pi, 0), r.q(pm)), r.eq(r.at(r.x, 0), r.q(xv))),
                        r.eq(r.at(t->get_child(0), 0), r.q(vv))));
      QNumber n(5);
      EXPECT_EQ(r.n().is_sin_shift_conflict(r.at(s, 0), r.at(t, 0), &n), !right);
      EXPECT_EQ(n, QNumber(sign));
    }
  }
}

TEST(NtaRefiner, PiAtTheMachinLowerBound) {
  Ref r;
  r.build(true);
  NtaRefiner& n = r.n();
  const qrx::na::QPair b5 = n.approximator.machin_pi_bounds(5);
  r.model_of(r.eq(r.at(r.pi, 0), r.q(b5.first)));
  // The search for bounds ends at the bound itself; the refinement counts
  // it as inside and bounds pi with the next precision.
  EXPECT_EQ(n.get_pi_lb(), b5.first);
  n.smt_refine_pi();
  // (Precisions 5 and 6 may give the same lower bound.)
  unsigned next = 6;
  while (n.approximator.machin_pi_bounds(next).first <= b5.first)
    ++next;
  EXPECT_EQ(r.refiner->lemmas.back(),
            n.pi_axioms.make_bounds(r.pi, n.approximator.machin_pi_bounds(next))[0]);
}

TEST(NtaRefiner, PrecisionRisesInRoundsWithoutALemma) {
  Ref r;
  r.build(false);
  NtaRefiner& n = r.n();
  // exp(1) at the midpoint of its bounds to 5 digits: inside the bounds of
  // precisions 1 and 2.
  const qrx::na::QPair b = n.approximator.maclaurin_exp_bounds(1, 5);
  const QNumber mid = (b.first + b.second) / QNumber(2);
  r.opts.linearization.refine_secant = false;
  r.model_of(r.land(r.eq(r.at(r.x, 0), r.num(1)), r.eq(r.at(r.app, 0), r.q(mid))));
  ASSERT_TRUE(n.requires_refinement());
  for (int round = 1; round <= 2; ++round) {
    EXPECT_EQ(n.exp_precision, round);
    EXPECT_TRUE(n.smt_refine(0));
  }
  EXPECT_EQ(n.exp_precision, 3);
  EXPECT_EQ(n.exp_tangent_lemmas_cnt, 0u);
}

TEST(NtaRefiner, CheckWithinBoundsConfirmsOnlyWhatHoldsForTheRealFunctions) {
  // sin(x) > 0 at x = 1 holds for every value within the bounds of sin 1.
  // sin(x + pi/2) > 0 at x = 1.57081, the model's pi 3.14152, holds at the
  // model's pi but not at the real one (cos 1.57081 < 0): an argument that
  // holds pi must not be bounded at the model's value.
  struct Case {
    const char* what;
    bool with_pi;
    bool confirmed;
  } cases[] = {{"sin(x)", false, true}, {"sin(x + pi/2)", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref r;
    r.x = r.state("x");
    const Term_* f =
        c.with_pi ? r.tm.make_term(r.model.get_cos_symbol(), {r.x}) : r.tm.make_sin(r.x);
    r.finish(r.eq(r.x, r.num(0)), r.eq(r.nx(r.x), r.x), r.leq(f, r.num(0)));
    r.linearize();
    const auto& nta = r.abstractor->nta;
    r.pi = r.tm.make_constant(nta.pi);
    const Term_* pi_half = r.tm.make_times(r.pi, r.q(QNumber(1) / QNumber(2)));
    const Term_* app = r.tm.make_term(nta.fsin, {c.with_pi ? r.plus(r.x, pi_half) : r.x});
    const QNumber xv = c.with_pi ? QNumber(157081) / QNumber(100000) : QNumber(1);
    const Term_* positive = r.lnot(r.leq(r.at(app, 0), r.num(0)));
    const Term_* at_x = r.eq(r.at(r.x, 0), r.q(xv));
    const Term_* cex = r.land(positive, at_x);
    if (c.with_pi) cex = r.land(cex, r.eq(r.at(r.pi, 0), r.q(QNumber(314152) / QNumber(100000))));
    r.model_of(cex);
    // The literals on x and the sine alone: pi is free within its bounds
    // (the model's equation for pi fixes only the bounds' search).
    r.refiner->reduced_assignment = {positive, at_x};
    r.n().trig_precision = 12;
    EXPECT_EQ(r.n().try_check_sat(0, true), c.confirmed);
  }
}

TEST(NtaRefiner, SineCountShowsBothApplications) {
  Ref r;
  std::ostringstream log;
  r.logger.out = &log;
  r.logger.verbosity = 4;
  r.logger.enable_section("IC3");
  r.build(true);
  r.model_of(r.tm.get_true_term());
  const std::size_t entries = r.n().fsin_map.size();
  ASSERT_GT(entries, 0u);
  EXPECT_NE(log.str().find("* fsins_cnt = " + std::to_string(2 * entries) + "\n"),
            std::string::npos)
      << log.str();
}

} // namespace
