// The witness checker against z3 on small integer and rational systems:
// hand-written invariants that z3 confirms inductive are accepted, and so
// are the counterexamples z3 finds on the unrollings, also when found on a
// rewritten model and mapped back by set_witness; tampered witnesses are
// refused. The refutation the checker shares with the provers' answer
// checks. And the version text.
#include "qrx/ic3/witness/WitnessChecker.h"

#include "qrx/ic3/prover/AnswerCheck.h"

#include "qrx/api/quorix.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_z3.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qrx::TheoryLit;
using qrx::ic3::IC3SolverFactory;
using qrx::ic3::ModelManager;
using qrx::ic3::Property;
using qrx::ic3::TransitionSystem;
using qrx::ic3::Unroller;
using qrx::ic3::Verdict;
using qrx::ic3::Witness;
using qrx::ic3::WitnessChecker;
using qrx_ic3_test::z3_solve;

// x' = x + u, y' = y + 2u with 0 <= u <= 1 (a half step over the rationals),
// from x = y = 0; the property is given by the test. The terms simplify as
// those of a solver environment do, whose default configuration the checker
// uses.
struct Walk : qrx_ic3_test::Terms {
  explicit Walk(bool reals) {
    tm.set_simplifier(&simplifier);
    tm.set_simplification(true);
    const qrx::Type* t = reals ? tm.get_real_type() : tm.get_int_type();
    x = var("x", t);
    y = var("y", t);
    u = var("u", t);
    const qrx::Term_* xn = var("x.next", t);
    const qrx::Term_* yn = var("y.next", t);
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    ts.set_init(land(eq(x, num(0)), eq(y, num(0))));
    const qrx::Term_* step = reals ? tm.make_number(qrx::QNumber(1) / qrx::QNumber(2)) : num(1);
    ts.set_trans(land(land(eq(xn, plus(x, u)), eq(yn, plus(y, plus(u, u)))),
                      land(leq(num(0), u), leq(u, step))));
  }
  const qrx::Term_* x;
  const qrx::Term_* y;
  const qrx::Term_* u;
  qrx::StdTermSimplifier simplifier{tm};
  TransitionSystem ts{&tm};
};

const qrx::Term_* conj(qrx::TermManager& tm, const Witness& clauses) {
  const qrx::Term_* f = tm.get_true_term();
  for (const auto& clause : clauses) {
    const qrx::Term_* c = tm.get_false_term();
    for (TheoryLit l : clause)
      c = tm.make_or(c, l.negated() ? tm.make_not(l.atom()) : l.atom());
    f = tm.make_and(f, c);
  }
  return f;
}

// Whether z3 finds inv inductive for the model and strong enough for p.
bool z3_confirms(ModelManager& m, const qrx::Term_* inv, const qrx::Term_* p) {
  qrx::TermManager& tm = *m.get_term_manager();
  return z3_solve(tm, tm.make_and(m.get_init(), tm.make_not(inv))) == 0 &&
         z3_solve(tm, tm.make_and(tm.make_and(inv, m.get_trans()), tm.make_not(m.next(inv)))) ==
             0 &&
         z3_solve(tm, tm.make_and(inv, tm.make_not(p))) == 0;
}

// The shortest counterexample of property 0 that z3 finds on the unrollings
// up to max_k transitions, as cubes of the state variables' values.
Witness z3_counterexample(ModelManager& m, int max_k) {
  qrx::TermManager& tm = *m.get_term_manager();
  Unroller un(&m);
  const qrx::Term_* path = un.at_time(m.get_init(), 0);
  for (int k = 0; k <= max_k; ++k) {
    if (k > 0) path = tm.make_and(path, un.at_time(m.get_trans(), k - 1));
    std::map<std::string, std::string> values;
    const qrx::Term_* bad = un.at_time(tm.make_not(m.properties()[0].term), k);
    if (z3_solve(tm, tm.make_and(path, bad), &values) != 1) continue;
    Witness trace(k + 1);
    for (int i = 0; i <= k; ++i)
      for (const qrx::Term_* v : m.statevars()) {
        auto it = values.find(un.at_time(v, i)->get_symbol()->get_name());
        if (it == values.end()) continue;
        if (qrx::TermManager::type_of(v) == tm.get_bool_type())
          trace[i].push_back(TheoryLit(v, it->second == "false"));
        else
          trace[i].push_back(TheoryLit(
              tm.make_equal(v, tm.make_number(qrx::QNumber::from_str(it->second))), false));
      }
    return trace;
  }
  return {};
}

TEST(WitnessChecker, InvariantsThatZ3ConfirmsAreAcceptedOthersRefused) {
  for (bool reals : {false, true}) {
    Walk w(reals);
    const qrx::Term_* p = w.leq(w.x, w.y);
    w.ts.add_property(p, Property::INVAR);
    ModelManager m(&w.tm);
    m.init(w.ts);
    WitnessChecker wc(&m, IC3SolverFactory::get("quorix"));
    const TheoryLit x_le_y(p, false), y_le_x(w.leq(w.y, w.x), false);
    const TheoryLit weak(w.leq(w.x, w.plus(w.y, w.num(1))), false);
    const TheoryLit x_nonneg(w.leq(w.num(0), w.x), false);
    const struct {
      const char* what;
      Witness inv;
      bool valid;
    } cases[] = {
        {"x <= y", {{x_le_y}}, true},
        {"x <= y and 0 <= x", {{x_le_y}, {x_nonneg}}, true},
        {"x <= y or y <= x, x <= y", {{x_le_y, y_le_x}, {x_le_y}}, true},
        {"not inductive", {{y_le_x}}, false},
        {"too weak", {{weak}}, false},
        {"no clause", {}, false},
        {"empty clause", {{}}, false},
    };
    for (const auto& k : cases) {
      EXPECT_EQ(z3_confirms(m, conj(w.tm, k.inv), p), k.valid) << k.what;
      EXPECT_EQ(wc.check_safe(0, k.inv), k.valid) << k.what << (reals ? " (rationals)" : "");
    }
    Witness inv{{x_le_y}};
    int loop = -1;
    m.set_witness(0, Verdict::HOLDS, inv, loop);
    EXPECT_TRUE(wc.check(0));
  }
}

TEST(WitnessChecker, CounterexamplesThatZ3FindsAreAcceptedTamperedOnesRefused) {
  for (bool reals : {false, true}) {
    Walk w(reals);
    w.ts.add_property(w.leq(w.y, w.num(3)), Property::INVAR);
    ModelManager m(&w.tm);
    m.init(w.ts);
    WitnessChecker wc(&m, IC3SolverFactory::get("quorix"));
    const Witness cex = z3_counterexample(m, 10);
    ASSERT_EQ(cex.size(), reals ? 5u : 3u); // y grows by at most 1 (rationals) or 2 a step
    EXPECT_TRUE(wc.check_unsafe(0, cex));
    Witness loose(cex.size()); // no cube: any run of that length that fails
    EXPECT_TRUE(wc.check_unsafe(0, loose));
    EXPECT_FALSE(wc.check_unsafe(0, Witness(cex.begin(), cex.end() - 1)));
    EXPECT_FALSE(wc.check_unsafe(0, Witness{}));

    Witness jump = cex; // a step the transition cannot make
    jump[1].push_back(TheoryLit(w.eq(w.y, w.num(7)), false));
    EXPECT_FALSE(wc.check_unsafe(0, jump));
    Witness late = cex; // a first state that is not initial
    late[0].push_back(TheoryLit(w.eq(w.x, w.num(0)), true));
    EXPECT_FALSE(wc.check_unsafe(0, late));

    int loop = -1;
    Witness stored = cex;
    m.set_witness(0, Verdict::VIOLATED, stored, loop);
    EXPECT_TRUE(wc.check(0));
  }
}

// Lassos of x' = 3 - x * x from x = 1 (1, 2, -1, 2, -1, ...): eventually
// always x >= 0 is violated by a loop through x = -1, wherever the
// violation lies in the loop; a lasso that does not close, one without a
// loop-back step, or one whose loop never leaves the property is refused.
TEST(WitnessChecker, LassosOfNonLinearSystemsAreAcceptedWhereverTheLoopFails) {
  qrx_ic3_test::SimplifyingTerms t;
  const qrx::Term_* x = t.ivar("x");
  const qrx::Term_* xn = t.ivar("x.next");
  TransitionSystem ts(&t.tm);
  ts.add_state_var(x, xn);
  ts.set_init(t.eq(x, t.num(1)));
  ts.set_trans(t.eq(xn, t.plus(t.num(3), t.tm.make_times(t.num(-1), t.tm.make_times(x, x)))));
  ts.add_property(t.leq(t.num(0), x), Property::LIVENESS);
  ts.add_property(t.leq(t.num(-1), x), Property::LIVENESS);
  ModelManager m(&t.tm);
  m.init(ts);
  WitnessChecker wc(&m, IC3SolverFactory::get("quorix"));
  const auto at = [&](int v) {
    return std::vector<TheoryLit>{TheoryLit(t.eq(x, t.num(v)), false)};
  };
  const struct {
    const char* what;
    int property;
    Witness steps;
    int loop;
    bool valid;
  } cases[] = {
      {"violation at the last state", 0, {at(1), at(2), at(-1), at(2), at(-1)}, 2, true},
      {"violation inside the loop", 0, {at(1), at(2), at(-1), at(2)}, 1, true},
      {"loop does not close", 0, {at(1), at(2), at(-1)}, 1, false},
      {"no loop-back step", 0, {at(1), at(2), at(-1)}, -1, false},
      {"loop-back past the end", 0, {at(1), at(2), at(-1)}, 3, false},
      {"a step the transition cannot make", 0, {at(1), at(2), at(-1), at(3), at(-1)}, 2, false},
      {"the loop never leaves the property", 1, {at(1), at(2), at(-1), at(2)}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Witness w = c.steps;
    int loop = c.loop;
    m.set_witness(static_cast<std::size_t>(c.property), Verdict::VIOLATED, w, loop);
    EXPECT_EQ(wc.check(c.property), c.valid);
  }
}

// Rewrites each make a model where z3 finds a counterexample (and, for the
// reset, an invariant) that set_witness maps back onto the model as given.
TEST(WitnessChecker, WitnessesOfRewrittenModelsHoldAfterMappingBack) {
  const struct {
    const char* what;
    std::function<void(ModelManager&)> rewrite;
  } rewrites[] = {
      {"initial reset", [](ModelManager& m) { m.add_initial_reset(); }},
      {"simple property", [](ModelManager& m) { m.make_simple_property(0); }},
      {"functional", [](ModelManager& m) { m.make_functional(); }},
      {"reset and simple property",
       [](ModelManager& m) {
         m.add_initial_reset();
         m.make_simple_property(0);
       }},
      {"term ites", [](ModelManager& m) { m.remove_ites(); }},
  };
  for (const auto& r : rewrites) {
    SCOPED_TRACE(r.what);
    Walk w(false);
    // An if-then-else that remove_ites turns into a state variable.
    w.ts.add_trans(w.leq(w.ite(w.leq(w.x, w.num(1)), w.x, w.num(1)), w.num(1)));
    w.ts.add_property(w.leq(w.y, w.num(3)), Property::INVAR);
    ModelManager given(&w.tm), rewritten(&w.tm);
    given.init(w.ts);
    rewritten.init(w.ts);
    r.rewrite(rewritten);
    IC3SolverFactory* factory = IC3SolverFactory::get("quorix");
    WitnessChecker on_rewritten(&rewritten, factory), on_given(&given, factory);

    Witness cex = z3_counterexample(rewritten, 10);
    ASSERT_FALSE(cex.empty()) << r.what;
    EXPECT_TRUE(on_rewritten.check_unsafe(0, cex)) << r.what;
    const std::size_t steps = cex.size();
    int loop = 2;
    rewritten.set_witness(0, Verdict::VIOLATED, cex, loop);
    const bool reset = r.what[0] == 'i' || r.what[0] == 'r' || r.what[0] == 'f';
    EXPECT_EQ(cex.size(), reset ? steps - 1 : steps) << r.what;
    EXPECT_EQ(loop, reset ? 1 : 2) << r.what;
    for (const auto& step : cex)
      for (TheoryLit l : step)
        EXPECT_TRUE(given.is_state_predicate(l.atom(), false)) << r.what << " " << l.atom();
    EXPECT_TRUE(on_given.check_unsafe(0, cex)) << r.what;
  }

  Walk w(true);
  const qrx::Term_* p = w.leq(w.x, w.y);
  w.ts.add_property(p, Property::INVAR);
  ModelManager m(&w.tm);
  m.init(w.ts);
  m.add_initial_reset();
  const qrx::Term_* r = m.get_reset_var();
  Witness inv{{TheoryLit(r, false), TheoryLit(p, false)}};
  EXPECT_TRUE(z3_confirms(m, conj(w.tm, inv), m.properties()[0].term));
  IC3SolverFactory* factory = IC3SolverFactory::get("quorix");
  EXPECT_TRUE(WitnessChecker(&m, factory).check_safe(0, inv));
  int loop = -1;
  m.set_witness(0, Verdict::HOLDS, inv, loop);
  EXPECT_EQ(inv, (Witness{{TheoryLit(p, false)}}));
  ModelManager given(&w.tm);
  given.init(w.ts);
  EXPECT_TRUE(WitnessChecker(&given, factory).check_safe(0, inv));
}

// The refutation the answer checks and the checker share: an identity of
// polynomials whose products the solver sees only in normal form
// (x*y + x*(-y) = 0, x*y = y*x over the integers) is refuted, a product
// that can take the value is satisfiable, and so is every query a
// deliberately broken certificate adds.
TEST(Refutation, IdentitiesOfPolynomialsAreRefutedOthersAreNot) {
  qrx_ic3_test::SimplifyingTerms t;
  qrx::TermManager& tm = t.tm;
  const qrx::Term_* x = t.ivar("x");
  const qrx::Term_* y = t.ivar("y");
  const qrx::Term_* minus_y = tm.make_times(t.num(-1), y);
  const qrx::Term_* zero_sum =
      t.eq(tm.make_plus(tm.make_times(y, x), tm.make_times(x, minus_y)), t.num(0));
  const qrx::Configuration config;
  EXPECT_EQ(qrx::ic3::refutes(config, &tm, t.lnot(zero_sum)), qrx::ic3::CheckOutcome::PASSED);
  EXPECT_EQ(qrx::ic3::refutes(config, &tm, t.lnot(t.eq(tm.make_times(x, y), tm.make_times(y, x)))),
            qrx::ic3::CheckOutcome::PASSED);
  EXPECT_EQ(qrx::ic3::refutes(config, &tm, t.eq(tm.make_times(x, y), t.num(6))),
            qrx::ic3::CheckOutcome::FAILED);
  qrx::ic3::OptionsManager opts;
  qrx::Logger logger;
  qrx::ic3::InvariantCertificate c{"invariant", {}, {t.lnot(zero_sum)}};
  EXPECT_EQ(qrx::ic3::check_certificate(&opts, &logger, &tm, c), qrx::ic3::CheckOutcome::PASSED);
  c.queries.push_back(t.leq(t.num(2), tm.make_times(x, x)));
  EXPECT_EQ(qrx::ic3::check_certificate(&opts, &logger, &tm, c), qrx::ic3::CheckOutcome::FAILED);
}

TEST(Version, NamesTheEngineTheSolverAndTheLibraries) {
  const std::string v = qrx::ic3::get_version();
  const std::string id = qrx_get_version_id();
  EXPECT_EQ(v.rfind("qrxic3 version " + id + " (", 0), 0u) << v;
  EXPECT_NE(v.find(", Quorix "), std::string::npos) << v;
  EXPECT_NE(v.find(", gmp "), std::string::npos) << v;
  EXPECT_EQ(v.substr(v.size() - 9), ", 64-bit)") << v;
  EXPECT_EQ(qrx::ic3::get_version_id(), id);
  EXPECT_EQ(id.size(), 12u);
}

} // namespace
