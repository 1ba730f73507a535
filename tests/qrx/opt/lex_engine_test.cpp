// The lexicographic engines, iterative and unified, through the optimising
// environment. Generated problems with two or three objectives are proven
// with z3's plain solver objective by objective: with the earlier
// objectives fixed at their values in the loaded model, nothing is better
// than the reported optimum (or reaches a strict one; an unbounded one
// exceeds any bound), and the loaded model attains every optimum and
// satisfies the constraints.
#include "engine_rig.h"

#include "qrx/infrastructure/TerminationTest.h"

#include <gtest/gtest.h>

namespace qrx_test {
namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::opt::LaOptSearch;
using qrx::opt::OptSearch;

QNumber number(EngineRig& p, const Term_* t) {
  QNumber q;
  EXPECT_TRUE(p.tm->is_number(t->get_symbol(), &q));
  return q;
}

// Proves the lexicographic answer r of the rig's problem; counts the
// strict and unbounded optima met.
void prove_lex(EngineRig& p, int r, bool iterative, const std::string& where, int* special) {
  if (r == 0) {
    EXPECT_EQ(p.z3->check(p.all), Z3_L_FALSE) << where;
    for (const Goal& g : p.goals)
      EXPECT_EQ(g.search->get_status(), iterative ? OptSearch::UNSAT : OptSearch::UNKNOWN) << where;
    return;
  }
  ASSERT_EQ(r, 1) << where;
  EXPECT_EQ(p.z3->check(p.at_model()), Z3_L_TRUE) << where;
  const Term_* fixed = p.all;
  for (std::size_t k = 0; k < p.goals.size(); ++k) {
    const Goal& g = p.goals[k];
    OptSearch* s = g.search;
    const std::string at =
        where + " objective " + std::to_string(k) + " " + s->value_to_str(OptSearch::OPTIMUM);
    ASSERT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << at;
    const Term_* m = p.env->get_model_value(g.term);
    if (s->value_is_unbounded(OptSearch::OPTIMUM)) {
      // The iterative engine stops at an unbounded objective.
      ++*special;
      const Term_* far = p.num(g.maximize ? 1000000000L : -1000000000L);
      EXPECT_EQ(p.z3->check(p.tm->make_and(fixed, p.not_worse(g, far))), Z3_L_TRUE) << at;
      for (std::size_t j = k + 1; j < p.goals.size(); ++j)
        EXPECT_EQ(p.goals[j].search->get_status(), OptSearch::UNKNOWN) << at;
      return;
    }
    if (s->value_is_strict(OptSearch::OPTIMUM)) {
      // Nothing reaches the bound; the model lies just short of it.
      ++*special;
      const QNumber bound = static_cast<LaOptSearch*>(s)->get_opt_value().rational();
      const Term_* v = p.tm->make_number(bound);
      EXPECT_EQ(p.z3->check(p.tm->make_and(fixed, p.not_worse(g, v))), Z3_L_FALSE) << at;
      const QNumber gap = QNumber::abs(number(p, m) - bound);
      EXPECT_TRUE(gap.sign() > 0 && !(QNumber(1) / QNumber(1000) < gap)) << at;
    } else {
      const Term_* v = s->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr);
      if (p.theory == Theory::BV)
        EXPECT_EQ(m, v) << at;
      else
        EXPECT_EQ(number(p, m).to_str(), number(p, v).to_str()) << at;
      EXPECT_EQ(p.z3->check(p.tm->make_and(fixed, p.better(g, v))), Z3_L_FALSE) << at;
    }
    fixed = p.tm->make_and(fixed, p.tm->make_equal(g.term, m));
  }
}

// Both engines on generated problems: bounded ones, and over the reals
// also ones with strict constraints and missing bounds, whose optima may be
// strict or unbounded.
TEST(LexEngineZ3, GeneratedOptimaHoldForZ3) {
  struct Case {
    int engine;
    Theory theory;
    bool bounded;
    int rounds;
  };
  const Case cases[] = {{1, Theory::LIA, false, 50}, {1, Theory::LRA, false, 50},
                        {1, Theory::BV, true, 30},   {0, Theory::LIA, true, 40},
                        {0, Theory::LIA, false, 40}, {0, Theory::LRA, true, 40},
                        {0, Theory::LRA, false, 50}, {0, Theory::BV, true, 25}};
  for (const Case& c : cases) {
    std::mt19937 rng(31 + static_cast<unsigned>(c.theory) + 10u * c.engine + (c.bounded ? 0 : 7));
    int proven = 0, special = 0;
    const std::string name = std::string(c.engine ? "IteLex " : "UniLex ") + theory_name(c.theory) +
                             (c.bounded ? " bounded" : "");
    for (int round = 0; round < c.rounds; ++round) {
      EngineRig p({1, c.engine, 1, 0});
      p.generate(rng, c.theory, 2 + static_cast<int>(rng() % 2), c.bounded, 5);
      p.assert_all();
      const int r = p.env->check();
      const std::string where = name + " round " + std::to_string(round);
      EXPECT_EQ(p.env->num_backtrack_points(), 1u) << where;
      prove_lex(p, r, c.engine == 1, where, &special);
      proven += r == 1;
    }
    EXPECT_GT(proven, c.rounds / 2) << name;
    if (!c.bounded && c.theory != Theory::BV) {
      EXPECT_GT(special, 3) << name;
    }
  }
}

// Both engines on the same generated problems over the reals and the
// integers report the same optima, up to and including the first strict or
// unbounded one (later ones depend on where the model lies below a strict
// bound), and the same status for every search.
TEST(LexEngineZ3, BothEnginesReportTheSameOptima) {
  int compared = 0, special = 0;
  for (Theory t : {Theory::LRA, Theory::LIA})
    for (bool bounded : {true, false}) {
      std::mt19937 rng(71 + static_cast<unsigned>(t) + (bounded ? 0u : 3u));
      for (int round = 0; round < 30; ++round) {
        const int n = 2 + static_cast<int>(rng() % 2);
        const std::mt19937 start = rng;
        std::vector<std::string> values[2];
        std::vector<unsigned> statuses[2];
        int results[2];
        for (int engine : {0, 1}) {
          rng = start;
          EngineRig p({1, engine, 1, 0});
          p.generate(rng, t, n, bounded, 5);
          p.assert_all();
          results[engine] = p.env->check();
          bool stop = false;
          for (const Goal& g : p.goals) {
            statuses[engine].push_back(g.search->get_status());
            if (stop || g.search->get_status() != OptSearch::SAT_OPTIMAL) continue;
            values[engine].push_back(g.search->value_to_str(OptSearch::OPTIMUM));
            stop = g.search->value_is_strict(OptSearch::OPTIMUM) ||
                   g.search->value_is_unbounded(OptSearch::OPTIMUM);
            special += stop && engine == 0;
          }
        }
        const std::string where = std::string(theory_name(t)) + (bounded ? " bounded" : "") +
                                  " round " + std::to_string(round);
        EXPECT_EQ(results[0], results[1]) << where;
        if (results[0] != 1) continue;
        ++compared;
        EXPECT_EQ(values[0], values[1]) << where;
        EXPECT_EQ(statuses[0], statuses[1]) << where;
      }
    }
  EXPECT_GT(compared, 60);
  EXPECT_GT(special, 10);
}

// Unsatisfiable constraints: the iterative engine closes every search, the
// unified one touches none; an unknown engine answers -1.
TEST(LexEngine, UnsatisfiableConstraintsAndAnUnknownEngine) {
  for (int engine : {0, 1, 5}) {
    EngineRig p({1, engine, 1, 0});
    const Term_* x = p.var("x");
    const Term_* y = p.var("y");
    p.constrain(p.tm->make_leq(p.num(1), x));
    p.constrain(p.tm->make_leq(x, y));
    p.constrain(p.tm->make_leq(y, p.num(0)));
    p.objective(x, true, false);
    p.objective(y, false, false);
    p.assert_all();
    const int r = p.env->check();
    EXPECT_EQ(p.env->num_backtrack_points(), 1u);
    if (engine == 5) {
      EXPECT_EQ(r, -1);
      continue;
    }
    int special = 0;
    prove_lex(p, r, engine == 1, "engine " + std::to_string(engine), &special);
    EXPECT_EQ(r, 0);
  }
}

// With the solver disabled every engine answers -1 and starts no search.
TEST(OptEngines, ADisabledSolverAnswersUnknown) {
  for (const OptSettings& o : {OptSettings{1, 0, 1, 0, false}, OptSettings{1, 1, 1, 0, false},
                               OptSettings{2, 1, 0, 0, false}, OptSettings{2, 1, 1, 1, false}}) {
    EngineRig p(o);
    std::mt19937 rng(2);
    p.generate(rng, Theory::LIA, 2, true, 3);
    p.assert_all();
    EXPECT_EQ(p.env->check(), -1);
    EXPECT_EQ(p.env->num_backtrack_points(), 1u);
    for (const Goal& g : p.goals)
      EXPECT_EQ(g.search->get_status(), OptSearch::UNKNOWN);
  }
}

// A termination test that fires at its n-th poll: a termination, or (plain)
// another solver exception.
class FiresAt : public qrx::TerminationTest {
public:
  FiresAt(int n, bool plain) : left_(n), plain_(plain) {}
  void operator()() const override {
    if (--left_ != 0) return;
    if (plain_) throw qrx::Exception("stopped");
    throw terminated();
  }

private:
  mutable int left_;
  bool plain_;
};

// Every engine, stopped at each of its polls in turn (sparser further on),
// by a termination or another exception: the check throws it and leaves
// the environment at the backtrack depth of entry, interrupted by a
// termination, from which the next check recovers; once the test no longer
// fires the check completes.
TEST(OptEngines, ExceptionsLeaveTheBacktrackDepthOfEntry) {
  const OptSettings settings[] = {{1, 0, 1, 0}, {1, 1, 1, 0}, {2, 1, 0, 0}, {2, 1, 1, 0}};
  for (const OptSettings& o : settings)
    for (bool plain : {false, true}) {
      int fired = 0;
      for (int n = 1;; n += 1 + n / 3) {
        EngineRig p(o);
        std::mt19937 rng(5);
        p.generate(rng, Theory::LIA, 2, true, 3);
        p.assert_all();
        FiresAt test(n, plain);
        p.env->set_termination_test(&test);
        const std::string where = "priority " + std::to_string(o.priority) + " engines " +
                                  std::to_string(o.lex_engine) + std::to_string(o.pareto_engine) +
                                  (plain ? " exception" : " termination") + " at poll " +
                                  std::to_string(n);
        try {
          EXPECT_EQ(p.env->check(), 1) << where;
          break;
        } catch (const qrx::TerminationTest::terminated&) {
          EXPECT_FALSE(plain) << where;
          EXPECT_TRUE(p.env->is_interrupted()) << where;
        } catch (const qrx::Exception& e) {
          EXPECT_TRUE(plain) << where;
          EXPECT_STREQ(e.what(), "stopped") << where;
        }
        ++fired;
        EXPECT_EQ(p.env->num_backtrack_points(), 1u) << where;
        if (plain) continue;
        p.env->set_termination_test(nullptr);
        EXPECT_EQ(p.env->check(), 1) << where;
        EXPECT_EQ(p.env->num_backtrack_points(), 1u) << where;
      }
      EXPECT_GT(fired, 2);
    }
}

// Fixed problems over the reals whose optima every model approaches
// without reaching (x < 3), that no model reaches (x unbounded) or that
// come after such an objective: both engines report the same values, the
// strict ones as r - epsilon or r + epsilon, and the unbounded one as oo
// with the later search untouched.
TEST(LexEngine, StrictAndUnboundedOptimaOverTheReals) {
  struct Case {
    const char* name;
    // x's constraints: upper bound 3 (strict or not, or none), lower
    // bound -4 (strict or not).
    int upper;
    bool lower_strict;
    bool maximize_x;
    const char* x_value;
    const char* y_value;
  };
  const Case cases[] = {
      {"x < 3, max x, min y", 1, false, true, "(+ 3 (- epsilon))", "(- 7)"},
      {"x <= 3, max x, min y", 2, false, true, "3", "(- 7)"},
      {"x > -4, min x, max y", 2, true, false, "(+ (- 4) epsilon)", "6"},
      {"x unbounded, max x", 0, false, true, "oo", ""},
  };
  for (const Case& c : cases)
    for (int engine : {0, 1}) {
      EngineRig p({1, engine, 1, 0});
      p.theory = Theory::LRA;
      const Term_* x = p.var("x");
      const Term_* y = p.var("y");
      const Term_* three = p.num(3);
      if (c.upper == 1) p.constrain(p.tm->make_not(p.tm->make_leq(three, x)));
      if (c.upper == 2) p.constrain(p.tm->make_leq(x, three));
      const Term_* low = p.tm->make_leq(p.num(-4), x);
      p.constrain(c.lower_strict ? p.tm->make_not(p.tm->make_leq(x, p.num(-4))) : low);
      // y within 10 of x.
      p.constrain(p.tm->make_leq(p.tm->make_plus(x, p.num(-10)), y));
      p.constrain(p.tm->make_leq(y, p.tm->make_plus(x, p.num(10))));
      p.objective(x, c.maximize_x, false);
      p.objective(y, !c.maximize_x, false);
      p.assert_all();
      const std::string where = std::string(c.name) + (engine ? " IteLex" : " UniLex");
      ASSERT_EQ(p.env->check(), 1) << where;
      EXPECT_EQ(p.env->num_backtrack_points(), 1u) << where;
      EXPECT_EQ(p.goals[0].search->value_to_str(OptSearch::OPTIMUM), c.x_value) << where;
      if (*c.y_value == 0) {
        EXPECT_EQ(p.goals[1].search->get_status(), OptSearch::UNKNOWN) << where;
        continue;
      }
      // After a strict x, y's optimum is the one at x's value in the model.
      OptSearch* sy = p.goals[1].search;
      EXPECT_EQ(sy->get_status(), OptSearch::SAT_OPTIMAL) << where;
      if (p.goals[0].search->value_is_strict(OptSearch::OPTIMUM)) {
        const QNumber mx = number(p, p.env->get_model_value(x));
        const QNumber my = number(p, sy->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr));
        EXPECT_EQ(my.to_str(), (mx + QNumber(c.maximize_x ? -10 : 10)).to_str()) << where;
      } else {
        EXPECT_EQ(sy->value_to_str(OptSearch::OPTIMUM), c.y_value) << where;
      }
      int special = 0;
      prove_lex(p, 1, engine == 1, where, &special);
    }
}

} // namespace
} // namespace qrx_test
