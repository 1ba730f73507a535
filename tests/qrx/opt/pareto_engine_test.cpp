// The Pareto engines through the optimising environment, on generated
// problems with two objectives over small integer and bit-vector domains.
// z3's plain solver proves every point non-dominated, and after the last
// point that no point escapes domination by the points found; the next
// check starts the enumeration again. Callback mode calls the handler once
// per point.
#include "engine_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::opt::OptSearch;

using Point = std::vector<const Term_*>;

// Three constants in [0, 4] under random constraints, and n objectives
// that stay inside the domain of 8 bits.
void generate_small(EngineRig& p, std::mt19937& rng, Theory t, int n) {
  p.theory = t;
  p.width = 8;
  auto pick = [&](long lo, long hi) { return lo + static_cast<long>(rng() % (hi - lo + 1)); };
  for (int i = 0; i < 3; ++i) {
    const Term_* x = p.var("x" + std::to_string(i));
    p.constrain(t == Theory::BV
                    ? p.tm->make_bv_ule(x, p.num(4))
                    : p.tm->make_and(p.tm->make_leq(p.num(0), x), p.tm->make_leq(x, p.num(4))));
  }
  auto x = [&]() { return p.xs[rng() % 3]; };
  auto term = [&]() -> const Term_* {
    if (t == Theory::BV) return p.tm->make_bv_add(p.tm->make_bv_mul(p.num(pick(1, 3)), x()), x());
    return p.tm->make_plus(p.tm->make_times(p.num(pick(-2, 2)), x()),
                           p.tm->make_times(p.num(pick(-2, 2)), x()));
  };
  for (int k = 0; k < 2; ++k) {
    const Term_* c = t == Theory::BV
                         ? p.tm->make_bv_ule(p.tm->make_bv_add(x(), x()), p.num(pick(3, 7)))
                         : p.tm->make_leq(term(), p.num(pick(0, 4)));
    p.constrain(rng() % 3 == 0 ? p.tm->make_or(c, p.tm->make_equal(x(), p.num(pick(0, 4)))) : c);
  }
  for (int k = 0; k < n; ++k)
    p.objective(term(), rng() % 2 == 0, rng() % 2 == 0);
}

// The objectives' values in the current model.
Point point(EngineRig& p) {
  Point v;
  for (const Goal& g : p.goals)
    v.push_back(p.env->get_model_value(g.term));
  return v;
}

// Some objective strictly better than at q.
const Term_* escapes(EngineRig& p, const Point& q) {
  const Term_* t = p.tm->get_false_term();
  for (std::size_t k = 0; k < q.size(); ++k)
    t = p.tm->make_or(t, p.better(p.goals[k], q[k]));
  return t;
}

// Every objective at least as good as at q, one strictly better.
const Term_* dominates(EngineRig& p, const Point& q) {
  const Term_* t = escapes(p, q);
  for (std::size_t k = 0; k < q.size(); ++k)
    t = p.tm->make_and(t, p.not_worse(p.goals[k], q[k]));
  return t;
}

// Enumerates the front incrementally and proves it; returns its points.
std::vector<Point> enumerate_and_prove(EngineRig& p, const std::string& where) {
  std::vector<Point> front;
  int r;
  while ((r = p.env->check()) == 1 && front.size() < 200) {
    EXPECT_EQ(p.env->num_backtrack_points(), 1u) << where;
    const Point q = point(p);
    const std::string at = where + " point " + std::to_string(front.size());
    EXPECT_EQ(p.z3->check(p.at_model()), Z3_L_TRUE) << at;
    EXPECT_EQ(p.z3->check(p.tm->make_and(p.all, dominates(p, q))), Z3_L_FALSE) << at;
    EXPECT_EQ(std::count(front.begin(), front.end(), q), 0) << at;
    // The searches report the point.
    for (std::size_t k = 0; k < q.size(); ++k) {
      OptSearch* s = p.goals[k].search;
      EXPECT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << at;
      EXPECT_EQ(s->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr), q[k]) << at;
    }
    front.push_back(q);
  }
  EXPECT_EQ(r, 0) << where;
  EXPECT_EQ(p.env->num_backtrack_points(), 1u) << where;
  const Term_* left = p.all;
  for (const Point& q : front)
    left = p.tm->make_and(left, escapes(p, q));
  EXPECT_EQ(p.z3->check(left), Z3_L_FALSE) << where;
  return front;
}

// ParetoGia finds its models with either lexicographic engine (the
// unified one last).
TEST(ParetoEngineZ3, IncrementalChecksWalkTheWholeFront) {
  int points = 0, fronts = 0;
  for (int engine : {0, 1, 2})
    for (Theory t : {Theory::LIA, Theory::BV}) {
      std::mt19937 rng(101 + 7u * static_cast<unsigned>(t));
      for (int round = 0; round < 20; ++round) {
        EngineRig p({2, engine == 2 ? 0 : 1, engine == 1 ? 1 : 0, 0});
        generate_small(p, rng, t, 2);
        p.assert_all();
        const std::string where = std::string(engine == 1 ? "ParetoLex "
                                              : engine    ? "ParetoGia UniLex "
                                                          : "ParetoGia ") +
                                  theory_name(t) + " round " + std::to_string(round);
        const std::vector<Point> front = enumerate_and_prove(p, where);
        points += static_cast<int>(front.size());
        fronts += front.size() > 1;
        if (front.empty()) continue;
        // After the 0 the enumeration starts again: the next check gives a
        // point of the same front.
        ASSERT_EQ(p.env->check(), 1) << where;
        EXPECT_EQ(std::count(front.begin(), front.end(), point(p)), 1) << where;
      }
    }
  EXPECT_GT(fronts, 20);
  EXPECT_GT(points, 100);
}

// A lone objective: its one Pareto point is its optimum, for both engines;
// the next check answers 0 and the one after starts again.
TEST(ParetoEngineZ3, ALoneObjectiveIsOptimisedInFull) {
  for (int engine : {0, 1})
    for (Theory t : {Theory::LIA, Theory::BV}) {
      std::mt19937 rng(3 + static_cast<unsigned>(t));
      for (int round = 0; round < 10; ++round) {
        EngineRig p({2, 1, engine, 0});
        generate_small(p, rng, t, 1);
        p.assert_all();
        const std::string where = std::string(engine ? "ParetoLex " : "ParetoGia ") +
                                  theory_name(t) + " round " + std::to_string(round);
        for (int pass = 0; pass < 2; ++pass) {
          const int r = p.env->check();
          if (r == 0) {
            EXPECT_EQ(p.z3->check(p.all), Z3_L_FALSE) << where;
            break;
          }
          ASSERT_EQ(r, 1) << where;
          const Goal& g = p.goals[0];
          EXPECT_EQ(g.search->get_status(), OptSearch::SAT_OPTIMAL) << where;
          const Term_* v = g.search->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr);
          EXPECT_EQ(p.env->get_model_value(g.term), v) << where;
          EXPECT_EQ(p.z3->check(p.tm->make_and(p.all, p.better(g, v))), Z3_L_FALSE) << where;
          EXPECT_EQ(p.env->check(), 0) << where;
          EXPECT_EQ(g.search->get_status(), OptSearch::UNSAT) << where;
          EXPECT_EQ(p.env->num_backtrack_points(), 1u) << where;
        }
      }
    }
}

// An assertion or an objective backtrack point between two checks starts
// the enumeration again: a lone objective's one point comes once more
// where the next check would answer 0.
TEST(ParetoEngine, AssertionsAndBacktrackPointsRestartTheEnumeration) {
  for (int engine : {0, 1})
    for (int event = 0; event < 3; ++event) {
      EngineRig p({2, 1, engine, 0});
      const Term_* x = p.var("x");
      p.constrain(p.tm->make_and(p.tm->make_leq(p.num(0), x), p.tm->make_leq(x, p.num(3))));
      p.objective(x, true, false);
      p.assert_all();
      ASSERT_EQ(p.env->check(), 1);
      if (event == 0) p.env->assert_formula(p.tm->make_leq(x, p.num(5)));
      if (event == 1) p.env->push_obj_backtrack_point();
      if (event == 2) p.env->pop_obj_backtrack_point();
      EXPECT_EQ(p.env->check(), 1) << engine << event;
      EXPECT_EQ(p.env->get_model_value(x), p.num(3));
      EXPECT_EQ(p.env->check(), 0) << engine << event;
    }
}

// ParetoLex with an objective whose optimum is unbounded: it is optimised
// after the bounded one and left out of the cut, so the front is the one
// point at the bounded optimum; the next check answers 0.
TEST(ParetoEngine, AnUnboundedObjectiveComesLastAndLeavesTheCut) {
  for (bool unbounded_first : {true, false}) {
    EngineRig p({2, 1, 1, 0});
    const Term_* x = p.var("x");
    const Term_* y = p.var("y");
    p.constrain(p.tm->make_and(p.tm->make_leq(p.num(0), y), p.tm->make_leq(y, p.num(3))));
    p.constrain(p.tm->make_leq(y, x));
    if (unbounded_first) p.objective(x, true, false);
    p.objective(y, true, false);
    if (!unbounded_first) p.objective(x, true, false);
    p.assert_all();
    ASSERT_EQ(p.env->check(), 1);
    EXPECT_EQ(p.env->get_model_value(y), p.num(3));
    const Goal& gx = p.goals[unbounded_first ? 0 : 1];
    EXPECT_TRUE(gx.search->value_is_unbounded(OptSearch::OPTIMUM));
    EXPECT_EQ(p.env->check(), 0);
    EXPECT_EQ(p.env->num_backtrack_points(), 1u);
  }
}

// Records each point the engine hands over; stops after `stop` calls when
// it is not 0.
class Recorder : public qrx::opt::OptModelFoundHook {
public:
  Recorder(EngineRig* p, std::size_t stop) : p_(p), stop_(stop) {}
  bool operator()(OptSearch* const* first, OptSearch* const* last,
                  qrx::ModelStore::ModelIterator begin,
                  qrx::ModelStore::ModelIterator end) const override {
    EXPECT_EQ(last - first, static_cast<long>(p_->goals.size()));
    EXPECT_TRUE(begin != end);
    points.push_back(point(*p_));
    return stop_ == 0 || points.size() < stop_;
  }
  void operator()(OptSearch*) const override {}

  mutable std::vector<Point> points;

private:
  EngineRig* p_;
  std::size_t stop_;
};

TEST(ParetoEngineZ3, CallbackModeHandsOverEachPointOnce) {
  for (int engine : {0, 1}) {
    std::mt19937 rng(17);
    int calls = 0;
    for (int round = 0; round < 12; ++round) {
      const Theory t = round % 2 ? Theory::BV : Theory::LIA;
      const std::string where = std::string(engine ? "ParetoLex " : "ParetoGia ") + theory_name(t) +
                                " round " + std::to_string(round);
      std::mt19937 again = rng;
      EngineRig inc({2, 1, engine, 0});
      generate_small(inc, rng, t, 2);
      inc.assert_all();
      const std::vector<Point> front = enumerate_and_prove(inc, where);
      if (front.empty()) continue;
      for (std::size_t stop : {std::size_t{0}, std::size_t{1}}) {
        EngineRig p({2, 1, engine, 1});
        std::mt19937 same = again;
        generate_small(p, same, t, 2);
        p.assert_all();
        Recorder handler(&p, stop);
        p.env->set_pareto_model_handler(&handler);
        EXPECT_EQ(p.env->check(), 1) << where;
        EXPECT_EQ(p.env->num_backtrack_points(), 1u) << where;
        calls += static_cast<int>(handler.points.size());
        if (stop == 1) {
          EXPECT_EQ(handler.points.size(), 1u) << where;
          continue;
        }
        // Terms are shared per term manager: compare the values' texts.
        auto texts = [](const std::vector<Point>& v) {
          std::set<std::string> s;
          for (const Point& q : v) {
            std::string line;
            for (const Term_* x : q)
              line += x->to_str() + " ";
            s.insert(line);
          }
          return s;
        };
        EXPECT_EQ(handler.points.size(), front.size()) << where;
        EXPECT_EQ(texts(handler.points), texts(front)) << where;
        for (const Goal& g : p.goals)
          EXPECT_EQ(g.search->get_status(), OptSearch::UNKNOWN) << where;
      }
    }
    EXPECT_GT(calls, 20);
  }
  EngineRig p({2, 1, 0, 1});
  std::mt19937 one(1);
  generate_small(p, one, Theory::LIA, 2);
  p.assert_all();
  try {
    p.env->check();
    ADD_FAILURE();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "pareto optimizer: pareto handler was not set.");
  }
}

} // namespace
} // namespace qrx_test
