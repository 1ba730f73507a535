// Incremental use of the engine: backtrack points, decision dependencies,
// problem variables and clause removal.
#include "qrx/dpll/push_pop.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qrx::DpllSolver;
using qrx::dpll::Clause;
using qrx::dpll::Lit;
using qrx::dpll::mk_lit;

Lit pos(int v) {
  return mk_lit(v, false);
}
Lit neg(int v) {
  return mk_lit(v, true);
}

// An engine whose protected state the checks read.
struct Probe : DpllSolver {
  using DpllSolver::DpllSolver;
  bool in_order(int v) const { return order_heap_.in_heap(v); }
  int take_from_order() { return order_heap_.remove_top(); }
  double activity(int v) const { return activity_[v]; }
  int level(int v) const { return level_[v]; }
  unsigned lbd(const std::vector<Lit>& lits) { return count_lbd(lits); }
  Clause* reason(int v) const { return reason_[v]; }
  int reduce() { return reduce_db(); }
  void remove_satisfied_learnts() { remove_satisfied(learnts_, -1); }
  // The kept count of unassigned decision variables equals a recount.
  bool free_decisions_hold() const {
    std::size_t n = 0;
    for (int v = 0; v < next_var(); ++v)
      n += decision_[v] != 0 && (assigns_[v] & 2) != 0;
    return n == free_decisions_;
  }
  // The literal counts equal the literals of the attached clauses.
  bool literal_counts_hold() const {
    std::uint64_t p = 0, l = 0;
    for (const Clause* c : clauses_)
      if (c->size() >= 2) p += c->size();
    for (const Clause* c : learnts_)
      if (c != nullptr && c->size() >= 2) l += c->size();
    return p == attached_literals(false) && l == attached_literals(true);
  }
};

struct Engine {
  qrx::Configuration config;
  Probe s{&config.dpll, nullptr};
  explicit Engine(int vars = 0) {
    for (int i = 0; i < vars; ++i)
      s.new_var();
  }
};

void add(DpllSolver& s, std::vector<Lit> lits) {
  s.add_clause_inplace(lits, false, false);
}

// The clauses of cnf over the variables after `labels` labels, clause c
// under the negation of label c % labels.
std::vector<std::vector<Lit>> guarded(const qrx_test::Cnf& cnf, int labels) {
  std::vector<std::vector<Lit>> out;
  for (std::size_t c = 0; c < cnf.clauses.size(); ++c) {
    std::vector<Lit> lits{neg(static_cast<int>(c % static_cast<std::size_t>(labels)))};
    for (int d : cnf.clauses[c])
      lits.push_back(mk_lit(labels + std::abs(d) - 1, d < 0));
    out.push_back(std::move(lits));
  }
  return out;
}

TEST(DpllIncremental, PushPopRestoresClausesAndAnswers) {
  std::pair<int, int> answers;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Engine e;
    qrx_test::check_push_pop(
        answers, e.s, seed, 7, [&] { return std::make_pair(e.s.new_var(), false); }, {}, -1,
        [&] { EXPECT_TRUE(e.s.literal_counts_hold()) << seed; });
  }
  EXPECT_GT(answers.first, 40);
  EXPECT_GT(answers.second, 20);
}

TEST(DpllIncremental, UnsatisfiablePointAndNesting) {
  Engine e(3);
  add(e.s, {pos(0), pos(1)});
  const int b1 = e.s.push_backtrack_point();
  add(e.s, {neg(0)});
  const int b2 = e.s.push_backtrack_point();
  add(e.s, {neg(1)});
  EXPECT_FALSE(e.s.solve());
  EXPECT_EQ(e.s.unsat_level_, 2);
  std::vector<int> points;
  e.s.get_backtrack_points(points);
  EXPECT_EQ(points, (std::vector<int>{b1, b2}));
  EXPECT_EQ(e.s.pop_backtrack_point(), b2);
  EXPECT_EQ(e.s.unsat_level_, -1);
  // The remaining point is decided alone at level 1.
  EXPECT_EQ(e.s.decision_level(), 1);
  EXPECT_EQ(e.s.trail_[static_cast<std::size_t>(e.s.trail_lim_[0])], pos(b1));
  EXPECT_TRUE(e.s.solve());
  EXPECT_TRUE(e.s.is_true(pos(1)));
  e.s.pop_backtrack_point();
  e.s.get_backtrack_points(points);
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(e.s.decision_level(), 0);
  EXPECT_TRUE(e.s.solve());
}

TEST(DpllIncremental, PointFalseAtLevelZeroIsRebuiltWithout) {
  Engine e(5);
  add(e.s, {pos(3)});
  add(e.s, {neg(3), pos(4)});
  const std::vector<Lit> level0 = e.s.trail_;
  ASSERT_EQ(level0, (std::vector<Lit>{pos(3), pos(4)}));
  e.s.push_backtrack_point();
  // Every assignment of x0, x1 is refuted under the point: learning makes
  // the point's literal false at level 0.
  add(e.s, {pos(0), pos(1)});
  add(e.s, {pos(0), neg(1)});
  add(e.s, {neg(0), pos(1)});
  add(e.s, {neg(0), neg(1)});
  EXPECT_FALSE(e.s.solve());
  ASSERT_GE(e.s.unsat_level_, 0);
  e.s.pop_backtrack_point();
  EXPECT_EQ(e.s.unsat_level_, -1);
  EXPECT_EQ(e.s.trail_, level0);
  EXPECT_EQ(e.s.next_var(), 5);
  EXPECT_TRUE(e.s.solve());
}

TEST(DpllIncremental, DecisionDependenciesFollowCyclesAndPop) {
  Engine e(4);
  e.s.set_decision_var_dep(1, 0);
  e.s.set_decision_var_dep(0, 1); // a cycle
  e.s.set_decision_var(0, false);
  EXPECT_FALSE(e.s.is_decision_var(0));
  EXPECT_FALSE(e.s.is_decision_var(1));
  e.s.set_decision_var(1, true);
  EXPECT_TRUE(e.s.is_decision_var(0));
  e.s.push_backtrack_point();
  e.s.set_decision_var_dep(2, 0);
  e.s.set_decision_var(0, false);
  EXPECT_FALSE(e.s.is_decision_var(2));
  e.s.pop_backtrack_point();
  e.s.set_decision_var(0, true);
  EXPECT_FALSE(e.s.is_decision_var(2)); // the dependency went with the point
  EXPECT_TRUE(e.s.is_decision_var(1));
  e.s.set_problem_var(3, true);
  e.s.set_problem_var(3, false);
  EXPECT_FALSE(e.s.is_problem_var(3));
  EXPECT_TRUE(e.s.is_decision_var(3));
}

// Marking a variable as a problem variable again and again: one that left
// the branching order returns to it, a never-decided one stays out of the
// decisions, and the variables depending on it become decisions again.
TEST(DpllIncremental, ProblemVariablesAreDecisionsInTheOrder) {
  Engine e(4);
  const int taken = e.s.take_from_order();
  ASSERT_FALSE(e.s.in_order(taken));
  e.s.set_never_decided(1);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    e.s.set_problem_var(taken, true);
    EXPECT_TRUE(e.s.is_problem_var(taken));
    EXPECT_TRUE(e.s.is_decision_var(taken));
    EXPECT_TRUE(e.s.in_order(taken));
    e.s.set_problem_var(1, true);
    EXPECT_TRUE(e.s.is_problem_var(1));
    EXPECT_FALSE(e.s.is_decision_var(1));
  }
  const int on = taken == 2 ? 0 : 2, dependant = 3;
  e.s.set_decision_var_dep(dependant, on);
  e.s.set_decision_var(dependant, false);
  ASSERT_TRUE(e.s.is_decision_var(on));
  ASSERT_TRUE(e.s.in_order(on));
  e.s.set_problem_var(on, true);
  EXPECT_TRUE(e.s.is_decision_var(dependant));
}

// Activation labels that are never decided: random clauses, each under
// the negation of one of four labels; the labels stay undecided whatever
// marks them later, and every query with some labels assumed true answers
// as the same query over an ordinary engine that assumes the others false.
// A satisfying model leaves a free label undefined or false.
TEST(DpllIncremental, NeverDecidedLabelsAnswerAsAssumedOff) {
  constexpr int labels = 4, vars = 12;
  int sat = 0, unsat = 0;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    Engine free(labels), off(labels);
    for (int l = 0; l < labels; ++l) {
      free.s.set_never_decided(l);
      free.s.set_decision_var(l, true);
      free.s.set_problem_var(l, true);
      EXPECT_FALSE(free.s.is_decision_var(l));
    }
    for (int i = 0; i < vars; ++i) {
      free.s.new_var();
      off.s.new_var();
    }
    for (std::vector<Lit>& lits : guarded(qrx_test::random_ksat(vars, 90, 3, seed), labels)) {
      std::vector<Lit> copy = lits;
      add(free.s, lits);
      add(off.s, copy);
    }
    for (unsigned on = 0; on < (1u << labels); ++on) {
      std::vector<Lit> some, all;
      for (int l = 0; l < labels; ++l) {
        if ((on >> l) & 1) some.push_back(pos(l));
        all.push_back((on >> l) & 1 ? pos(l) : neg(l));
      }
      const bool answer = free.s.solve(some);
      ASSERT_EQ(answer, off.s.solve(all)) << seed << " " << on;
      (answer ? sat : unsat) += 1;
      if (!answer) continue;
      EXPECT_TRUE(free.s.model_is_good(true)) << seed << " " << on;
      for (int l = 0; l < labels; ++l) {
        const bool assumed = ((on >> l) & 1) != 0;
        EXPECT_TRUE(assumed || free.s.get_model_value(l) != qrx::l_True) << seed << " " << l;
      }
    }
  }
  EXPECT_GT(sat, 100);
  EXPECT_GT(unsat, 100);
}

// The search ends as soon as no unassigned decision variable is left; the
// count it reads follows every change of an assignment or a decision flag:
// new variables, flags switched off and on again (assigned or not),
// never-decided labels, units, solves under assumptions, and backtrack
// points with variables of their own. A satisfiable answer always has a
// complete model.
TEST(DpllIncremental, FreeDecisionCountFollowsEveryChange) {
  constexpr int labels = 3, vars = 10;
  int sat = 0, unsat = 0;
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    std::mt19937 rng(seed);
    Engine e(labels);
    for (int l = 0; l < labels; ++l)
      e.s.set_never_decided(l);
    for (int i = 0; i < vars; ++i)
      e.s.new_var();
    for (std::vector<Lit>& lits : guarded(qrx_test::random_ksat(vars, 40, 3, seed), labels))
      add(e.s, lits);
    int depth = 0;
    auto any_var = [&] { return labels + static_cast<int>(rng() % (e.s.next_var() - labels)); };
    for (int step = 0; step < 80; ++step) {
      const unsigned op = rng() % 6;
      if (op == 0 && depth < 2) {
        e.s.push_backtrack_point();
        ++depth;
        const int w = e.s.new_var();
        add(e.s, {pos(w), mk_lit(any_var(), rng() % 2 != 0)});
      } else if (op == 1 && depth > 0) {
        e.s.pop_backtrack_point();
        --depth;
      } else if (op == 2) {
        const int v = any_var();
        e.s.set_decision_var(v, false);
        ASSERT_TRUE(e.s.free_decisions_hold()) << seed << " " << step;
        e.s.set_decision_var(v, true);
      } else if (op == 3 && rng() % 4 == 0) {
        add(e.s, {mk_lit(any_var(), rng() % 2 != 0)});
      } else {
        std::vector<Lit> as;
        for (int l = 0; l < labels; ++l)
          if (rng() % 2 != 0) as.push_back(pos(l));
        as.push_back(mk_lit(any_var(), rng() % 2 != 0));
        const bool answer = e.s.solve(as);
        (answer ? sat : unsat) += 1;
        if (answer) {
          EXPECT_TRUE(e.s.model_is_good(true)) << seed << " " << step;
        }
      }
      ASSERT_TRUE(e.s.free_decisions_hold()) << seed << " " << step << " " << op;
    }
  }
  EXPECT_GT(sat, 100);
  EXPECT_GT(unsat, 20);
}

TEST(DpllIncremental, VariableOrderAfterPop) {
  for (bool reset : {true, false}) {
    Engine e;
    e.config.dpll.pop_btpoint_reset_var_order = reset;
    qrx_test::load(e.s, qrx_test::random_ksat(30, 125, 3, 11));
    e.s.push_backtrack_point();
    const int w = e.s.new_var();
    add(e.s, {pos(w), pos(0)});
    e.s.solve();
    int u = 0;
    while (u < w && !(e.s.activity(u) > 0.0 && e.s.level(u) < 0))
      ++u;
    ASSERT_LT(u, w);
    const double a = e.s.activity(u);
    e.s.pop_backtrack_point();
    EXPECT_EQ(e.s.activity(u), reset ? 0.0 : a) << reset;
    EXPECT_TRUE(e.s.in_order(u)) << reset;
    EXPECT_FALSE(e.s.in_order(w)) << reset;
  }
}

TEST(DpllIncremental, RemovalKeepsReasons) {
  Engine e(3);
  add(e.s, {pos(0), pos(1)});
  add(e.s, {pos(1), pos(2)});
  Clause* reason_of_1 = e.s.clauses_[0];
  Clause* other = e.s.clauses_[1];
  add(e.s, {neg(0)}); // x1 implied by the first clause
  ASSERT_EQ(e.s.reason(1), reason_of_1);
  qrx::hsh::HashSet<const Clause*> set;
  set.insert(reason_of_1);
  set.insert(other);
  EXPECT_EQ(e.s.remove_clauses(set), 1);
  EXPECT_EQ(e.s.clauses_, std::vector<Clause*>{reason_of_1});

  // A learnt clause that is a reason at level 0 stays; the others go.
  Clause* learnt = Clause::create(false, 100, {pos(2), neg(1)}, true, false);
  Clause* loose = Clause::create(false, 101, {pos(0), pos(2)}, true, false);
  for (Clause* c : {learnt, loose}) {
    e.s.learnts_.push_back(c);
    e.s.attach_clause(*c);
  }
  e.s.unchecked_enqueue(pos(2), learnt);
  EXPECT_EQ(e.s.remove_learnt_clauses(), 1);
  EXPECT_EQ(e.s.learnts_, std::vector<Clause*>{learnt});
  EXPECT_TRUE(e.s.literal_counts_hold());
  EXPECT_TRUE(e.s.solve());
}

// A pop reads the clause lists from the first clause made inside its point
// on: the learnt database reduced (which orders the learnt clauses by
// activity) or swept inside nested points must still leave no clause of a
// popped point behind, and the answers of before each push come back.
TEST(DpllIncremental, ReductionsInsidePointsLeaveNoClauseOfAPoppedPoint) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    for (int sweep = 0; sweep < 3; ++sweep) {
      Engine e;
      const qrx_test::Cnf base = qrx_test::random_ksat(60, 230, 3, seed);
      qrx_test::load(e.s, base);
      const bool base_answer = e.s.solve();
      std::mt19937 rng(seed);
      std::vector<int> points;
      for (int depth = 0; depth < 3; ++depth) {
        points.push_back(e.s.push_backtrack_point());
        for (int round = 0; round < 3; ++round) {
          for (int i = 0; i < 12; ++i) {
            std::vector<Lit> lits;
            for (int j = 0; j < 3; ++j)
              lits.push_back(mk_lit(static_cast<int>(rng() % 60), (rng() & 1) != 0));
            add(e.s, lits);
          }
          e.s.solve();
          // Between solves, as the search and the engine's simplification
          // would: the learnt clauses reordered and halved, or swept.
          if (sweep == 1) e.s.reduce();
          if (sweep == 2 && e.s.decision_level() == e.s.base_level())
            e.s.remove_satisfied_learnts();
        }
      }
      while (!points.empty()) {
        const int b = points.back();
        points.pop_back();
        e.s.pop_backtrack_point();
        for (const std::vector<Clause*>* list :
             {static_cast<const std::vector<Clause*>*>(&e.s.clauses_), &e.s.learnt_clauses()})
          for (const Clause* c : *list)
            for (std::uint32_t i = 0; i < c->size(); ++i)
              ASSERT_LT(qrx::dpll::var((*c)[i]), b) << seed << " " << sweep;
        EXPECT_TRUE(e.s.literal_counts_hold()) << seed << " " << sweep;
      }
      EXPECT_EQ(e.s.solve(), base_answer) << seed << " " << sweep;
    }
  }
}

TEST(DpllIncremental, LevelsOfUnassignedVariablesCountForNoLbd) {
  Engine e(3);
  for (int v = 0; v < 3; ++v) {
    e.s.new_decision_level();
    e.s.unchecked_enqueue(pos(v), nullptr);
  }
  EXPECT_EQ(e.s.lbd({neg(0), neg(1), neg(2)}), 3u);
  e.s.cancel_until(1);
  EXPECT_EQ(e.s.level(2), -1);
  EXPECT_EQ(e.s.lbd({neg(0), neg(1), neg(2)}), 1u);
}

} // namespace

// A pop removes exactly the learnt clauses with its point's variable and
// leaves the others in their order (the order a reduction ranks ties in),
// whether the pops come in a row (their places left empty in between) or
// between solves, reductions and sweeps that move the clauses: random
// sequences of pushes, clauses, solves and pops, each pop checked against
// the list before it with the clauses of the variable taken out.
TEST(DpllIncremental, PopsRemoveExactlyTheClausesOfTheirPointInOrder) {
  auto live = [](const std::vector<Clause*>& list) {
    std::vector<Clause*> out;
    for (Clause* c : list)
      if (c != nullptr) out.push_back(c);
    return out;
  };
  auto has = [](const Clause* c, int v) {
    for (std::uint32_t i = 0; i < c->size(); ++i)
      if (qrx::dpll::var((*c)[i]) == v) return true;
    return false;
  };
  int pops = 0, removed = 0;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    Engine e;
    qrx_test::load(e.s, qrx_test::random_ksat(50, 170, 3, seed));
    e.s.solve();
    std::mt19937 rng(seed);
    std::vector<int> points;
    for (int step = 0; step < 60; ++step) {
      const unsigned what = rng() % 10;
      if (what < 4 || points.empty()) {
        points.push_back(e.s.push_backtrack_point());
        for (int i = 0; i < 10; ++i) {
          std::vector<Lit> lits;
          for (int j = 0; j < 3; ++j)
            lits.push_back(mk_lit(static_cast<int>(rng() % 50), (rng() & 1) != 0));
          add(e.s, lits);
        }
        e.s.solve();
        if (what == 1) e.s.reduce();
        if (what == 2 && e.s.decision_level() == e.s.base_level()) e.s.remove_satisfied_learnts();
        continue;
      }
      // One pop, or several in a row.
      for (unsigned k = what < 8 ? 1 : 3; k > 0 && !points.empty(); --k) {
        const int b = points.back();
        points.pop_back();
        std::vector<Clause*> expected;
        for (Clause* c : live(e.s.learnts_))
          if (has(c, b))
            ++removed;
          else
            expected.push_back(c);
        e.s.pop_backtrack_point();
        ++pops;
        ASSERT_EQ(live(e.s.learnts_), expected) << seed << " " << step;
        EXPECT_TRUE(e.s.literal_counts_hold()) << seed << " " << step;
      }
      if (what == 9) e.s.solve();
    }
    EXPECT_EQ(e.s.learnt_clauses(), live(e.s.learnts_));
  }
  // The sequences pop and remove something.
  EXPECT_GT(pops, 50);
  EXPECT_GT(removed, 100);
}
