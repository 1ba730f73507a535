// The CDCL engine through DIMACS input: answers, assumptions, limits,
// termination, clause records and the small data structures under it.
#include "qrx/dpll/cnf.h"

#include "qrx/infrastructure/Heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using qrx::DpllSolver;
using qrx::dpll::Clause;
using qrx::dpll::Lit;
using qrx::dpll::mk_lit;
using qrx_test::Cnf;

struct Engine {
  qrx::Configuration config;
  DpllSolver s{&config.dpll, nullptr};
};

TEST(DpllSolver, DimacsAnswers) {
  struct Case {
    const char* name;
    const char* text;
    bool sat;
  } cases[] = {
      {"empty set", "p cnf 0 0\n", true},
      {"php(3,2)",
       "p cnf 6 9\n1 2 0\n3 4 0\n5 6 0\n-1 -3 0\n-1 -5 0\n-3 -5 0\n"
       "-2 -4 0\n-2 -6 0\n-4 -6 0\n",
       false},
      {"empty clause", "c nothing can hold\np cnf 2 2\n1 2 0\n0\n", false},
      {"tautology only", "p cnf 1 1\n1 -1 0\n", true},
      {"units chain", "p cnf 3 3\n1 0\n-1 2 0\n-2 -3 0\n", true},
      {"units clash", "p cnf 3 4\n1 0\n-1 2 0\n-2 3 0\n-3 0\n", false},
  };
  for (const Case& c : cases) {
    Engine e;
    Cnf cnf = qrx_test::parse_dimacs(c.text);
    qrx_test::load(e.s, cnf);
    bool sat = e.s.solve(true);
    EXPECT_EQ(sat, c.sat) << c.name;
    if (sat) {
      EXPECT_TRUE(qrx_test::model_satisfies(e.s, cnf)) << c.name;
    }
  }
}

TEST(DpllSolver, UnsatisfiableStaysUnsatisfiable) {
  Engine e;
  qrx_test::load(e.s, qrx_test::pigeonhole(4, 3));
  EXPECT_FALSE(e.s.solve());
  EXPECT_FALSE(e.s.solve());
  EXPECT_EQ(e.s.solve_limited({}, 0, 0, 0, false), 1);
}

TEST(DpllSolver, Assumptions) {
  // a, ~a: the complement of the false assumption, then the decided one.
  Engine e;
  int a = e.s.new_var();
  e.s.new_var();
  EXPECT_EQ(e.s.solve_limited({mk_lit(a, false), mk_lit(a, true)}, 0, 0, 0, false), 1);
  EXPECT_EQ(e.s.final_conflict_, (std::vector<Lit>{mk_lit(a, false), mk_lit(a, true)}));
  EXPECT_TRUE(e.s.solve());

  // An assumption false at level 0 is reported alone and leaves no trace.
  Engine f;
  qrx_test::load(f.s, qrx_test::parse_dimacs("p cnf 3 2\n-1 0\n-2 3 0\n"));
  EXPECT_FALSE(f.s.solve(std::vector<Lit>{mk_lit(1, false), mk_lit(0, false)}));
  EXPECT_EQ(f.s.final_conflict_, (std::vector<Lit>{mk_lit(0, true)}));
  // b forces c; assuming b and ~c blames both.
  EXPECT_FALSE(f.s.solve(std::vector<Lit>{mk_lit(1, false), mk_lit(2, true)}));
  EXPECT_EQ(f.s.final_conflict_, (std::vector<Lit>{mk_lit(2, false), mk_lit(1, true)}));
  EXPECT_TRUE(f.s.solve(std::vector<Lit>{mk_lit(1, false)}));
}

TEST(DpllSolver, LimitsGiveUndetermined) {
  Engine e;
  qrx_test::load(e.s, qrx_test::pigeonhole(6, 5));
  EXPECT_EQ(e.s.solve_limited({}, 1, 0, 0, false), 2);
  EXPECT_EQ(e.s.num_conflicts(), 1u);
  EXPECT_EQ(e.s.decision_level(), 0);
  EXPECT_EQ(e.s.solve_limited({}, 0, 0, 3, false), 2);
  EXPECT_EQ(e.s.solve_limited({}, 0, 0, 0, false), 1);
}

class StopAfter : public qrx::TerminationTest {
public:
  explicit StopAfter(int n) : left(n) {}
  void operator()() const override {
    if (--left < 0) throw terminated();
  }
  mutable int left;
};

TEST(DpllSolver, TerminationLeavesEngineReusable) {
  for (bool sat : {false, true}) {
    Engine e;
    Cnf cnf = sat ? qrx_test::random_ksat(120, 480, 3, 7) : qrx_test::pigeonhole(7, 6);
    qrx_test::load(e.s, cnf);
    StopAfter stop(3);
    e.s.set_termination_test(&stop);
    EXPECT_THROW(e.s.solve(), qrx::TerminationTest::terminated);
    EXPECT_EQ(e.s.decision_level(), 0);
    e.s.set_termination_test(nullptr);
    EXPECT_EQ(e.s.solve(true), sat);
    if (sat) {
      EXPECT_TRUE(qrx_test::model_satisfies(e.s, cnf));
    }
  }
}

TEST(DpllSolver, AnalyzeFinalSkipsUnitsAboveLevelZero) {
  // Level 1 holds the decision a, then b and c asserted without a reason,
  // then d implied by (d | ~c): only the decision may be reported, and b, c
  // (no reason, not first in the level) are passed over.
  Engine e;
  int a = e.s.new_var(), b = e.s.new_var(), c = e.s.new_var(), d = e.s.new_var();
  std::vector<Lit> lits{mk_lit(d, false), mk_lit(c, true)};
  Clause* r = Clause::create(false, 0, lits, false, false);
  e.s.new_decision_level();
  e.s.unchecked_enqueue(mk_lit(a, false), nullptr);
  e.s.unchecked_enqueue(mk_lit(b, false), nullptr);
  e.s.unchecked_enqueue(mk_lit(c, false), nullptr);
  e.s.unchecked_enqueue(mk_lit(d, false), r);
  struct Case {
    Lit p;
    std::vector<Lit> expected;
  } cases[] = {
      {mk_lit(b, true), {mk_lit(b, true)}},
      {mk_lit(d, true), {mk_lit(d, true)}},
      {mk_lit(a, true), {mk_lit(a, true), mk_lit(a, true)}},
  };
  for (const Case& k : cases) {
    std::vector<Lit> out;
    e.s.analyze_final(k.p, out);
    EXPECT_EQ(out, k.expected) << k.p;
  }
  e.s.cancel_until(0);
  Clause::release(r);
}

TEST(DpllSolver, RestartStrategiesAndPhases) {
  Cnf sat = qrx_test::random_ksat(150, 600, 3, 11);
  Cnf unsat = qrx_test::pigeonhole(7, 6);
  for (int strategy = 0; strategy < 4; ++strategy)
    for (int phase = 0; phase < 3; ++phase) {
      Engine e, f;
      for (Engine* x : {&e, &f}) {
        x->config.dpll.restart_strategy = strategy;
        x->config.dpll.branching_cache_phase = phase;
        x->config.dpll.glucose_learnt_minimization = phase == 1;
        x->config.dpll.glucose_var_activity = phase == 2;
        x->config.dpll.learnt_clause_minimization = phase != 2;
      }
      DpllSolver s1(&e.config.dpll, nullptr), s2(&f.config.dpll, nullptr);
      qrx_test::load(s1, sat);
      qrx_test::load(s2, unsat);
      EXPECT_TRUE(s1.solve(true)) << strategy << phase;
      EXPECT_TRUE(qrx_test::model_satisfies(s1, sat)) << strategy << phase;
      EXPECT_FALSE(s2.solve()) << strategy << phase;
    }
}

// Both reduction schedules, and schedule 0 with the large size limit,
// refute an instance that takes some 10000 conflicts; the default keeps the
// learnt clauses near its size limit of 1000 (grown by 1.1 per reduction),
// and it also reduces when the conflicts come in many short solves, none
// reaching a reduction point by itself.
TEST(DpllSolver, ReductionSchedules) {
  const Cnf unsat = qrx_test::random_ksat(200, 880, 3, 11);
  struct Case {
    int schedule, factor;
  };
  for (const Case& k : {Case{0, 1}, Case{0, 50}, Case{1, 1}}) {
    Engine e;
    e.config.dpll.reduce_schedule = k.schedule;
    e.config.dpll.reduce_learnts_factor = k.factor;
    DpllSolver s(&e.config.dpll, nullptr);
    qrx_test::load(s, unsat);
    EXPECT_FALSE(s.solve()) << k.schedule << " " << k.factor;
    EXPECT_GT(s.get_stats().conflicts, 4000u) << k.schedule << " " << k.factor;
    if (k.factor == 1 && k.schedule == 0) {
      EXPECT_LT(s.learnts_.size(), 4000u);
    }
  }
  Engine e;
  ASSERT_EQ(e.config.dpll.reduce_schedule, -1);
  ASSERT_EQ(e.config.dpll.reduce_learnts_factor, 1);
  qrx_test::load(e.s, qrx_test::pigeonhole(10, 9));
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(e.s.solve_limited({}, 500, 0, 0, false), 2) << i;
  }
  const std::uint64_t conflicts = e.s.get_stats().conflicts;
  EXPECT_GE(conflicts, 10000u);
  EXPECT_LT(e.s.learnts_.size(), conflicts / 2);
}

TEST(DpllSolver, InitialPhaseDecidesPolarity) {
  for (int phase : {0, 1}) {
    Engine e;
    e.config.dpll.branching_initial_phase = phase;
    e.config.dpll.branching_random_frequency = 0;
    DpllSolver s(&e.config.dpll, nullptr);
    for (int i = 0; i < 5; ++i)
      s.new_var();
    EXPECT_TRUE(s.solve(true));
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(s.is_true(mk_lit(i, false)), phase == 1);
    }
  }
}

TEST(DpllSolver, PreferredVariableDecidedFirst) {
  Engine e;
  e.config.dpll.branching_random_frequency = 0;
  int a = e.s.new_var(), b = e.s.new_var();
  // (a | b) and (~a | ~b): whichever is decided first comes out false.
  std::vector<Lit> c1{mk_lit(a, false), mk_lit(b, false)}, c2{mk_lit(a, true), mk_lit(b, true)};
  e.s.add_clause_inplace(c1, false, false);
  e.s.add_clause_inplace(c2, false, false);
  e.s.set_decision_var(b, false);
  e.s.add_preferred_for_branching(b);
  ASSERT_TRUE(e.s.solve(true));
  EXPECT_TRUE(e.s.is_false(mk_lit(b, false)));
  EXPECT_TRUE(e.s.is_true(mk_lit(a, false)));
}

TEST(DpllSolver, LubySequence) {
  std::vector<int> got;
  for (int i = 1; i <= 15; ++i)
    got.push_back(DpllSolver::luby(i));
  EXPECT_EQ(got, (std::vector<int>{1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8}));
}

TEST(DpllClause, RecordLayoutAndText) {
  std::vector<Lit> lits{mk_lit(3, false), mk_lit(5, true)};
  Clause* learnt = Clause::create(false, 7, lits, true, false);
  std::ostringstream text;
  text << *learnt;
  EXPECT_EQ(text.str(), "C7L(3 ~5 S:A L:-1 lrnt:1)");
  EXPECT_EQ(learnt->activity(), 0.0f);
  learnt->set_activity(1.5e19f);
  learnt->set_lbd(300);
  EXPECT_EQ(learnt->activity(), 1.5e19f);
  EXPECT_EQ(learnt->lbd(), 255u);
  EXPECT_EQ(learnt->size(), 2u);
  EXPECT_EQ(learnt->id(), 7);
  EXPECT_EQ(learnt->ref_count(), 1u);

  std::vector<Lit> more{mk_lit(0, true), mk_lit(33, false), mk_lit(2, false)};
  Clause* plain = Clause::create(true, -1, more, false, true);
  EXPECT_EQ(plain->signature(), (1u << 0) | (1u << 1) | (1u << 2));
  EXPECT_EQ(plain->id(), -1);
  std::ostringstream text2;
  text2 << *plain;
  EXPECT_EQ(text2.str(), "C-1T(~0 33 2 S:A L:-1 lrnt:0)");

  // Two holders: freed on the second release only (checked under ASan).
  plain->add_ref();
  Clause::release(plain);
  EXPECT_EQ(plain->ref_count(), 1u);
  EXPECT_TRUE(plain->theory_lemma());
  Clause::release(plain);
  Clause::release(learnt);
}

TEST(DpllClause, SizeLimit) {
  std::vector<Lit> lits(Clause::MAX_SIZE, mk_lit(1, false));
  Clause* c = Clause::create(false, 0, lits, false, false);
  EXPECT_EQ(c->size(), Clause::MAX_SIZE);
  Clause::release(c);
  lits.push_back(mk_lit(2, false));
  try {
    Clause::create(false, 0, lits, false, false);
    FAIL();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "max clause size exceeded (size: 16777216, max: 16777215)");
  }
}

TEST(DpllSolver, OrderLiteralsForWatching) {
  // Unassigned first (smaller code first), then latest-assigned first; for
  // both sort paths (up to 15 literals and beyond).
  for (int n : {6, 20}) {
    Engine e;
    for (int i = 0; i < n; ++i)
      e.s.new_var();
    e.s.new_decision_level();
    for (int i = 0; i < n / 2; ++i)
      e.s.unchecked_enqueue(mk_lit(i, true), nullptr);
    std::vector<Lit> lits;
    for (int i = 0; i < n; ++i)
      lits.push_back(mk_lit(i, false));
    e.s.order_literals_for_watching(lits.data(), lits.size());
    std::vector<Lit> expected;
    for (int i = n / 2; i < n; ++i)
      expected.push_back(mk_lit(i, false));
    for (int i = n / 2 - 1; i >= 0; --i)
      expected.push_back(mk_lit(i, false));
    EXPECT_EQ(lits, expected) << n;
    e.s.cancel_until(0);
  }
}

struct ByKeyDesc {
  const std::vector<double>* key;
  bool operator()(int a, int b) const {
    return (*key)[a] > (*key)[b] || ((*key)[a] == (*key)[b] && a < b);
  }
};

TEST(Heap, OrderMembershipFilter) {
  std::vector<double> key{3, 1, 4, 1, 5, 9, 2, 6};
  qrx::Heap<ByKeyDesc> h(ByKeyDesc{&key});
  EXPECT_FALSE(h.in_heap(3));
  for (int i = 0; i < 8; ++i)
    h.insert(i);
  key[1] = 10;
  h.increased(1);
  h.filter([](int v) { return v != 5; });
  EXPECT_FALSE(h.in_heap(5));
  std::vector<int> order;
  while (!h.empty())
    order.push_back(h.remove_top());
  EXPECT_EQ(order, (std::vector<int>{1, 7, 4, 2, 0, 6, 3}));
  EXPECT_EQ(qrx::Heap<ByKeyDesc>::NO_IDX, -1);
}

// Filling a heap with the first n elements at once gives the removals (and,
// for equal keys, the layout) of n inserts, whatever it held before.
TEST(Heap, AssignFirstAsInsertingInOrder) {
  const std::vector<std::vector<double>> keys = {
      {0, 0, 0, 0, 0, 0}, {3, 1, 4, 1, 5, 9, 2, 6}, {1, 2, 3, 4, 5}, {7}, {}};
  for (const std::vector<double>& k : keys) {
    const int n = static_cast<int>(k.size());
    // Two more keys, for an element beyond n held before.
    std::vector<double> kk = k;
    kk.resize(k.size() + 2, 0.0);
    qrx::Heap<ByKeyDesc> inserted(ByKeyDesc{&kk}), assigned(ByKeyDesc{&kk});
    for (int i = 0; i < n; ++i)
      inserted.insert(i);
    assigned.insert(n + 1);
    assigned.assign_first(n);
    EXPECT_FALSE(assigned.in_heap(n + 1)) << n;
    EXPECT_EQ(assigned.size(), inserted.size()) << n;
    if (std::all_of(k.begin(), k.end(), [&](double x) { return x == k[0]; })) {
      for (std::size_t i = 0; i < k.size(); ++i) {
        EXPECT_EQ(assigned[i], inserted[i]) << n;
      }
    }
    std::vector<int> a, b;
    while (!inserted.empty())
      a.push_back(inserted.remove_top());
    while (!assigned.empty())
      b.push_back(assigned.remove_top());
    EXPECT_EQ(a, b) << n;
  }
}

// Over equal keys, a heap assigned again after cuts, extensions, inserts and
// removals (the solver's pops in a row, each resetting the order) holds what
// inserting 0 .. n - 1 in order gives, in the same layout.
TEST(Heap, AssignFirstAgainOverEqualKeysAsInsertingInOrder) {
  std::vector<double> key(40, 0.0);
  qrx::Heap<ByKeyDesc> h(ByKeyDesc{&key});
  const auto expect_first = [&](int n, const char* step) {
    qrx::Heap<ByKeyDesc> fresh(ByKeyDesc{&key});
    for (int i = 0; i < n; ++i)
      fresh.insert(i);
    ASSERT_EQ(h.size(), fresh.size()) << step;
    for (std::size_t i = 0; i < h.size(); ++i)
      EXPECT_EQ(h[i], fresh[i]) << step << " at " << i;
    for (int v = 0; v < 40; ++v)
      EXPECT_EQ(h.in_heap(v), v < n) << step << " element " << v;
  };
  h.insert(3);
  h.insert(1);
  h.assign_first(10, true);
  expect_first(10, "first");
  h.assign_first(7, true);
  expect_first(7, "cut");
  h.insert(7);
  h.assign_first(12, true);
  expect_first(12, "extended after an insert at the end");
  h.insert(20);
  h.assign_first(12, true);
  expect_first(12, "after an insert past the end");
  h.remove_top();
  h.assign_first(11, true);
  expect_first(11, "after a removal");
  key[4] = 2.0;
  h.increased(4);
  key[4] = 0.0;
  h.assign_first(9, true);
  expect_first(9, "after a key change");
  h.clear();
  h.assign_first(5, true);
  expect_first(5, "after clear");
}

} // namespace
