// The termination test inside the integer layer, on equalities with large
// coefficients around a hidden integer point in a box: a limit stops the
// equality check, the substitution pass and the internal search with
// "terminated" (the caller's unknown) wherever it fires, leaves no derived
// constraint on the simplex and nothing of the internal search behind, and
// the same layer still decides the problem afterwards.
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/laz/laz_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qrx::QNumber;
using qrx::la::LinearTerm;
using qrx_test::LazRig;

// Counts its polls and raises from the poll numbered `budget` on (never
// when the budget is 0).
struct PollBudget : qrx::TerminationTest {
  mutable long polls = 0;
  long budget = 0;
  void operator()() const override {
    ++polls;
    if (budget != 0 && polls >= budget) throw terminated();
  }
};

long pick(std::mt19937& rng, long lo, long hi) {
  return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1));
}

// m equalities over 4 of n variables, coefficients of size/10 .. size with
// random signs, through a hidden point with coordinates in [-50, 50], and a
// box of radius 1000 around it: told and pushed on the rig.
std::vector<int> big_equalities(LazRig& r, int n, int m, long size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<long> at;
  for (int i = 0; i < n; ++i)
    at.push_back(pick(rng, -50, 50));
  std::vector<int> ids;
  const auto add = [&](const qrx::Term_* atom) {
    const int id = r.tell(atom);
    EXPECT_TRUE(r.push(id));
    ids.push_back(id);
  };
  for (int i = 0; i < n; ++i) {
    add(r.tm.make_leq(r.n(at[i] - 1000), r.x(i)));
    add(r.tm.make_leq(r.x(i), r.n(at[i] + 1000)));
  }
  for (int j = 0; j < m; ++j) {
    const qrx::Term_* sum = nullptr;
    long value = 0;
    std::vector<int> used;
    for (int t = 0; t < 4; ++t) {
      const int i = static_cast<int>(rng() % static_cast<unsigned>(n));
      const long c = pick(rng, size / 10, size) * (rng() % 2 == 0 ? 1 : -1);
      if (std::find(used.begin(), used.end(), i) != used.end()) continue;
      used.push_back(i);
      value += c * at[i];
      const qrx::Term_* mono = r.times(c, i);
      sum = sum == nullptr ? mono : r.tm.make_plus(sum, mono);
    }
    add(r.tm.make_equal(sum, r.n(value)));
  }
  return ids;
}

// The layer's integral model satisfies every constraint of `ids`.
void expect_model(LazRig& r, const std::vector<int>& ids) {
  r.z->build_model({});
  for (int id : ids) {
    const LinearTerm& t = r.z->get_linear_term(id);
    QNumber s;
    for (const auto& m : t.linear_sum.monomials()) {
      QNumber x;
      ASSERT_TRUE(r.z->get_model_value(m.var, &x)) << m.var;
      ASSERT_TRUE(x.is_integer()) << m.var << " = " << x;
      s += m.coeff * x;
    }
    const bool ok = t.relation == LinearTerm::EQ   ? s == t.rhs_value
                    : t.relation == LinearTerm::LE ? !(t.rhs_value < s)
                                                   : !(s < t.rhs_value);
    EXPECT_TRUE(ok) << id << " " << t << " at " << s;
  }
}

enum Answer { UNKNOWN = -1, UNSAT = 0, SAT = 1, UNDECIDED = 2 };

// One check of the theory solver's integer steps: simplex, integrality,
// equality check, substitution pass with the internal search.
Answer decide(LazRig& r) {
  try {
    if (!r.s.check(false)) return UNSAT;
    if (r.z->model_is_integral()) return SAT;
    r.z->model_kind = 0;
    if (!r.z->check_equalities()) return UNSAT;
    const int rc = r.z->check_substitute_equalities({}, true);
    return rc == 0 ? SAT : rc == 1 ? UNSAT : UNDECIDED;
  } catch (const qrx::TerminationTest::terminated&) {
    return UNKNOWN;
  }
}

// A layer over n integer variables whose simplex and integer layer poll
// `limit`, with the equalities of big_equalities pushed.
struct LimitedRig {
  PollBudget limit;
  LazRig r;
  std::vector<int> ids;
  LimitedRig(int n, int m, long size, std::uint32_t seed, int internal_limit) : r(n) {
    r.cfg.theory.la.laz_internal_branch_and_bound_limit = internal_limit;
    r.make();
    r.s.termination_test = &limit;
    r.z->set_termination_test(&limit);
    ids = big_equalities(r, n, m, size, seed);
  }
};

TEST(LazTermination, LimitStopsEveryStepAndLeavesTheLayerUsable) {
  // Polls of one unlimited decision.
  long total = 0;
  {
    LimitedRig l(8, 4, 1000, 3, 0);
    ASSERT_EQ(decide(l.r), SAT);
    expect_model(l.r, l.ids);
    total = l.limit.polls;
  }
  ASSERT_GT(total, 40);

  // The same problem stopped at twenty points spread over that run, each
  // on a layer of its own, which then decides it without the limit.
  for (long i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    LimitedRig l(8, 4, 1000, 3, 0);
    const std::vector<int> stack = qrx::laz::active_constraints(l.r.s);
    l.limit.budget = 1 + total * i / 20;
    ASSERT_EQ(decide(l.r), UNKNOWN);
    EXPECT_EQ(qrx::laz::active_constraints(l.r.s), stack);
    EXPECT_TRUE(l.r.z->ibb_pushed.empty());
    EXPECT_TRUE(l.r.z->ibb_branches.empty());
    l.limit.budget = 0;
    ASSERT_EQ(decide(l.r), SAT);
    expect_model(l.r, l.ids);
  }
}

// Equality elimination with coefficients up to 10^5 over 50 variables: a
// small limit gives unknown, with nothing left on the simplex.
TEST(LazTermination, SmallLimitOnLargeCoefficientsGivesUnknown) {
  for (long budget : {1L, 10L, 100L, 1000L}) {
    SCOPED_TRACE(budget);
    LimitedRig l(50, 30, 100000, 7, 1);
    const std::vector<int> stack = qrx::laz::active_constraints(l.r.s);
    l.limit.budget = budget;
    EXPECT_EQ(decide(l.r), UNKNOWN);
    EXPECT_EQ(l.limit.polls, budget);
    EXPECT_EQ(qrx::laz::active_constraints(l.r.s), stack);
    EXPECT_TRUE(l.r.z->ibb_pushed.empty());
  }
}

} // namespace
