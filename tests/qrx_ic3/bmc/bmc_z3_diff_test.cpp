// BmcProver against z3 on generated integer, rational and integer-array
// systems: guarded linear updates, bounded and unbounded counters, array
// writes, Boolean and numeric inputs. The depth of the first counterexample is the least k for
// which z3 finds Init(0) & T(0..k-1) & not P(k) satisfiable, and z3 replays every trace; the first
// lasso is found at the least depth where z3 finds the encoding's lasso shape, and z3 checks every
// lasso: the loop-back state equals the last one on every compared variable, the property fails
// inside the loop and diverging variables keep their predicates from the loop start on.
#include "qrx/ic3/bmc/BmcProver.h"

#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/witness/WitnessChecker.h"
#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_z3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::BmcProver;
using qrx::ic3::ModelManager;
using qrx::ic3::Property;
using qrx::ic3::Prover;
using qrx::ic3::Unroller;
using qrx_ic3_test::Z3Session;

constexpr int kMaxDepth = 6;

// A random system: numeric state variables x0, x1, a Boolean state
// variable b, a numeric input u and a Boolean input c; an invariant
// property (index 0) and a liveness property (index 1); some counters may
// diverge with a predicate. With arrays (over the integers), a state array
// m from integers to integers, made constant initially and written at an
// index of x0, u or a constant each step; x1 and the properties sometimes
// read it.
struct RandomSystem : qrx_ic3_test::SimplifyingTerms {
  RandomSystem(unsigned seed, bool reals, bool arrays = false) : rng(seed), reals(reals) {
    const qrx::Type* t = reals ? tm.get_real_type() : tm.get_int_type();
    for (const char* name : {"x0", "x1"}) {
      const Term_* x = var(name, t);
      ts.add_state_var(x, var(std::string(name) + ".next", t));
      xs.push_back(x);
    }
    b = bvar("b");
    ts.add_state_var(b, bvar("b.next"));
    u = var("u", t);
    c = bvar("c");
    if (arrays) {
      const qrx::Type* at = tm.get_array_type(t, t);
      m = var("m", at);
      ts.add_state_var(m, var("m.next", at));
    }

    const Term_* init = pick(3) == 0 ? b : pick(2) == 0 ? lnot(b) : tm.get_true_term();
    for (const Term_* x : xs) {
      const int lo = range(-2, 1);
      init = land(init, pick(2) == 0 ? eq(x, number(lo))
                                     : land(leq(number(lo), x), leq(x, number(lo + 1))));
    }
    ts.set_init(init);

    const Term_* trans = land(leq(number(range(-2, 0)), u), leq(u, number(range(0, 2))));
    for (std::size_t i = 0; i < xs.size(); ++i)
      trans = land(trans, update(i, t));
    if (m != nullptr) {
      init = land(init, eq(m, tm.make_array_const(qrx::TermManager::type_of(m), num(range(0, 1)))));
      ts.set_init(init);
      const Term_* at = pick(2) == 0 ? num(range(0, 2)) : pick(2) == 0 ? xs[0] : u;
      const int kind = pick(3);
      const Term_* value = kind == 0   ? plus(read(at), num(range(1, 2)))
                           : kind == 1 ? xs[pick(2)]
                                       : num(range(0, 1));
      trans = land(trans, eq(var("m.next", qrx::TermManager::type_of(m)),
                             tm.make_array_write(m, at, value)));
    }
    const Term_* bn = bvar("b.next");
    const int kind = pick(3);
    const Term_* bnext = kind == 0   ? lnot(b)
                         : kind == 1 ? tm.make_iff(b, lnot(c))
                                     : leq(xs[pick(2)], number(range(-1, 3)));
    trans = land(trans, tm.make_iff(bn, bnext));
    ts.set_trans(trans);

    ts.add_property(atom(), Property::INVAR);
    ts.add_property(pick(2) == 0 ? atom() : lor(b, atom()), Property::LIVENESS);
    for (const auto& [v, q] : diverging)
      ts.add_diverging_var_predicate(v, q);
    model.init(ts);
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // An integer, or over the rationals sometimes a half.
  const Term_* number(int n) {
    if (reals && pick(3) == 0) return tm.make_number(qrx::QNumber(2 * n + 1) / qrx::QNumber(2));
    return num(n);
  }
  const Term_* times(int k, const Term_* t) { return tm.make_times(num(k), t); }
  // The array's cell at i.
  const Term_* read(const Term_* i) { return tm.make_array_read(m, i); }
  // A random linear bound over the state variables (with the array, over
  // one of its cells instead of x0 at times).
  const Term_* atom() {
    const Term_* first = m != nullptr && pick(2) == 0 ? read(num(range(0, 2))) : xs[0];
    const Term_* sum = plus(times(range(1, 2), first), times(range(-1, 1), xs[1]));
    const Term_* a = leq(sum, number(range(2, 7)));
    return pick(4) == 0 ? lnot(leq(number(range(2, 5)), xs[pick(2)])) : a;
  }
  // The transition of xs[i]: an unbounded counter, a counter bounded by a
  // reset, or a guarded update reading the input.
  const Term_* update(std::size_t i, const qrx::Type* t) {
    const Term_* x = xs[i];
    const Term_* xn = var(x->get_symbol()->get_name() + ".next", t);
    switch (pick(4)) {
    case 0: {
      const int step = range(1, 2);
      if (pick(2) == 0) diverging.emplace_back(x, leq(number(-3), x));
      return eq(xn, plus(x, num(step)));
    }
    case 1: {
      const Term_* full = leq(number(range(1, 4)), x);
      return land(lor(lnot(full), eq(xn, num(0))), lor(full, eq(xn, plus(x, num(1)))));
    }
    case 2:
      if (m != nullptr && i == 1) return eq(xn, read(pick(2) == 0 ? xs[0] : num(range(0, 2))));
      [[fallthrough]];
    default: {
      const Term_* g = pick(3) == 0 ? b : pick(2) == 0 ? c : leq(xs[1 - i], number(range(-1, 2)));
      const Term_* moved = eq(xn, plus(plus(x, times(range(-1, 1), u)), number(range(-1, 1))));
      const Term_* kept = eq(xn, plus(x, num(range(-1, 1))));
      return land(lor(lnot(g), moved), lor(g, kept));
    }
    }
  }

  std::mt19937 rng;
  bool reals;
  std::vector<const Term_*> xs;
  const Term_* b;
  const Term_* u;
  const Term_* c;
  const Term_* m = nullptr;                                     // the array, when there is one
  std::vector<std::pair<const Term_*, const Term_*>> diverging; // (variable, predicate)
  qrx::ic3::TransitionSystem ts{&tm};
  ModelManager model{&tm};
  qrx::ic3::OptionsManager options;
  qrx::Logger logger;
};

// The formulas z3 answers, over the timed copies of an unroller of its own.
struct Oracle {
  explicit Oracle(RandomSystem& s) : s(s), tm(s.tm), un(&s.model) {
    paths.push_back(un.at_time(s.model.get_init(), 0));
    for (int k = 1; k <= kMaxDepth; ++k)
      paths.push_back(tm.make_and(paths.back(), un.at_time(s.model.get_trans(), k - 1)));
  }
  const Term_* bad(int prop, int k) {
    return tm.make_not(un.at_time(s.model.properties()[prop].term, k));
  }
  const Term_* conj(const std::vector<const Term_*>& fs) {
    const Term_* f = tm.get_true_term();
    for (const Term_* g : fs)
      f = tm.make_and(f, g);
    return f;
  }
  const Term_* disj(const std::vector<const Term_*>& fs) {
    const Term_* f = tm.get_false_term();
    for (const Term_* g : fs)
      f = tm.make_or(f, g);
    return f;
  }
  const Term_* same(const Term_* v, int i, int k) {
    const Term_* a = un.at_time(v, i);
    const Term_* b = un.at_time(v, k);
    return qrx::TermManager::type_of(v) == tm.get_bool_type() ? tm.make_iff(a, b)
                                                              : tm.make_equal(a, b);
  }
  const Term_* predicate_of(const Term_* v) {
    for (const auto& [d, q] : s.diverging)
      if (d == v) return q;
    return nullptr;
  }
  // The diverging variable's predicate on the states from..to.
  const Term_* kept_from(const Term_* q, int from, int to) {
    std::vector<const Term_*> fs;
    for (int m = from; m <= to; ++m)
      fs.push_back(un.at_time(q, m));
    return conj(fs);
  }
  // The encoding's lasso at depth k: the loop starts at i <= k - 2, the
  // property fails at some j in i + 2..k.
  const Term_* lasso(int k) {
    std::vector<const Term_*> starts;
    for (int i = 0; i + 2 <= k; ++i) {
      std::vector<const Term_*> fs;
      for (const Term_* v : s.model.statevars()) {
        const Term_* q = predicate_of(v);
        fs.push_back(q == nullptr ? same(v, i, k) : tm.make_or(same(v, i, k), kept_from(q, i, k)));
      }
      std::vector<const Term_*> fails;
      for (int j = i + 2; j <= k; ++j)
        fails.push_back(bad(1, j));
      fs.push_back(disj(fails));
      starts.push_back(conj(fs));
    }
    return tm.make_and(paths[k], disj(starts));
  }
  // The trace's literals at their steps.
  const Term_* pinned(const Prover::Cubes& trace) {
    std::vector<const Term_*> fs;
    for (std::size_t i = 0; i < trace.size(); ++i)
      for (TheoryLit l : trace[i])
        fs.push_back(un.at_time(l.negated() ? tm.make_not(l.atom()) : l.atom(), int(i)));
    return conj(fs);
  }

  RandomSystem& s;
  qrx::TermManager& tm;
  Unroller un;
  std::vector<const Term_*> paths; // Init(0) & T(0..k-1), by k
};

// z3's answer, failing the test when z3 gives none.
bool z3_sat(qrx::TermManager& tm, const Term_* f) {
  static Z3Session session;
  std::string error;
  const int r = session.solve(tm, f, nullptr, &error);
  EXPECT_NE(r, -1) << error;
  return r == 1;
}

// The depth of BMC's first counterexample (-1 for none up to the bound)
// is the least for which z3 finds one: z3 finds none below it (one question
// for all the depths below) and confirms it with the trace pinned.
bool check_invariant(RandomSystem& s, Oracle& z3, bool incremental) {
  s.options.bmc.max_k = kMaxDepth;
  s.options.bmc.incremental = incremental;
  BmcProver bmc(&s.logger, &s.model, &s.options);
  const qrx::ic3::Verdict r = bmc.prove(0);
  s.options.bmc.incremental = false;
  EXPECT_NE(r, qrx::ic3::Verdict::HOLDS);
  Prover::Cubes trace;
  if (r == qrx::ic3::Verdict::VIOLATED) {
    EXPECT_EQ(bmc.get_counterexample_trace(&trace), -1);
  }
  const int depth = r == qrx::ic3::Verdict::VIOLATED ? int(trace.size()) - 1 : kMaxDepth + 1;
  std::vector<const Term_*> below;
  for (int k = 0; k < depth; ++k)
    below.push_back(s.tm.make_and(z3.paths[k], z3.bad(0, k)));
  EXPECT_FALSE(z3_sat(s.tm, z3.disj(below))) << "z3 finds a shorter counterexample than " << depth;
  if (r != qrx::ic3::Verdict::VIOLATED || depth < 0) return false;
  EXPECT_TRUE(z3_sat(
      s.tm, s.tm.make_and(s.tm.make_and(z3.paths[depth], z3.bad(0, depth)), z3.pinned(trace))))
      << "z3 refuses the trace";
  EXPECT_TRUE(qrx::ic3::WitnessChecker(&s.model, qrx::ic3::IC3SolverFactory::get("quorix"))
                  .check_unsafe(0, trace));
  return true;
}

// The same for the first lasso, whose loop z3 then checks.
bool check_lasso(RandomSystem& s, Oracle& z3) {
  s.options.bmc.max_k = kMaxDepth;
  BmcProver bmc(&s.logger, &s.model, &s.options);
  const qrx::ic3::Verdict r = bmc.prove(1);
  EXPECT_NE(r, qrx::ic3::Verdict::HOLDS);
  Prover::Cubes trace;
  const int loop = r == qrx::ic3::Verdict::VIOLATED ? bmc.get_counterexample_trace(&trace) : -1;
  const int depth = r == qrx::ic3::Verdict::VIOLATED ? int(trace.size()) - 1 : kMaxDepth + 1;
  std::vector<const Term_*> below;
  for (int k = 2; k < depth; ++k)
    below.push_back(z3.lasso(k));
  EXPECT_FALSE(z3_sat(s.tm, z3.disj(below))) << "z3 finds a shorter lasso than " << depth;
  if (r != qrx::ic3::Verdict::VIOLATED) return false;
  EXPECT_TRUE(z3_sat(s.tm, z3.lasso(depth))) << "z3 finds no lasso at " << depth;
  EXPECT_GE(loop, 0);
  if (loop < 0) return false;
  std::vector<const Term_*> diverged;
  bmc.get_counterexample_diverging_vars(diverged);
  std::vector<const Term_*> fs{z3.paths[depth], z3.pinned(trace)};
  for (const Term_* v : s.model.statevars()) {
    const bool free = std::find(diverged.begin(), diverged.end(), v) != diverged.end();
    EXPECT_TRUE(!free || z3.predicate_of(v) != nullptr);
    fs.push_back(free ? z3.kept_from(z3.predicate_of(v), loop, depth) : z3.same(v, loop, depth));
  }
  std::vector<const Term_*> fails;
  for (int j = loop + 1; j <= depth; ++j)
    fails.push_back(z3.bad(1, j));
  fs.push_back(z3.disj(fails));
  EXPECT_TRUE(z3_sat(s.tm, z3.conj(fs))) << "z3 refuses the lasso looping back to " << loop;
  return true;
}

// 250 systems of one logic; the counts of violated invariants and of lassos
// show that the systems give both answers often enough to mean something.
void check_generated_systems(bool reals, bool arrays = false) {
  int violated = 0, lassos = 0;
  for (unsigned seed = 1; seed <= 250 && !::testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE((arrays  ? "ALIA seed "
                  : reals ? "LRA seed "
                          : "LIA seed ") +
                 std::to_string(seed));
    RandomSystem s(seed, reals, arrays);
    Oracle z3(s);
    violated += check_invariant(s, z3, seed % 3 == 0);
    lassos += check_lasso(s, z3);
  }
  EXPECT_GT(violated, 50);
  EXPECT_LT(violated, 225);
  // A write changes the array for good unless it writes what the cell
  // holds: systems with arrays close fewer lassos within the bound.
  EXPECT_GT(lassos, arrays ? 10 : 25);
  EXPECT_LT(lassos, 225);
}

TEST(BmcProverZ3, FirstCounterexamplesAndLassosOfIntegerSystems) {
  check_generated_systems(false);
}

TEST(BmcProverZ3, FirstCounterexamplesAndLassosOfRationalSystems) {
  check_generated_systems(true);
}

TEST(BmcProverZ3, FirstCounterexamplesAndLassosOfIntegerArraySystems) {
  check_generated_systems(false, true);
}

} // namespace
