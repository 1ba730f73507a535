// Lemma lifting over a brute-force MaxSAT solver written here: it tries the
// assignments of its soft variables cheapest first and takes the first
// that z3 finds consistent with the hard clauses it was given. On generated
// weighted MaxSAT problems over Booleans and small integer atoms the
// engine's optimum equals the MaxRes engine's, and z3's plain solver proves
// it: the loaded model satisfies the constraints with that violated weight,
// and no assignment violates less. Errors, and the backtrack points after
// every check, also one ended by an exception.
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/LaOptSearch.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/opt/PBManager.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Configuration;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::opt::OptEnvironment;
using qrx::opt::OptSearch;

class BruteMaxSat : public qrx::dpll::MaxSatInterface {
public:
  BruteMaxSat() {
    Z3_config cfg = Z3_mk_config();
    ctx_ = Z3_mk_context(cfg);
    Z3_del_config(cfg);
  }
  ~BruteMaxSat() override { Z3_del_context(ctx_); }

  void add_soft_clause(const int* clause, std::int64_t weight) override {
    soft_[read(clause)] = weight;
  }
  void add_clause(const int* clause, bool) override { hard_.push_back(read(clause)); }

  std::int64_t solve() override {
    ++solves;
    if (terminate_on_solve) throw qrx::TerminationTest::terminated();
    std::vector<int> vars;
    for (const auto& [c, w] : soft_)
      if (w != 0)
        for (int l : c)
          vars.push_back(std::abs(l));
    std::sort(vars.begin(), vars.end());
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    EXPECT_LE(vars.size(), 16u);
    std::vector<std::pair<std::int64_t, unsigned>> order;
    for (unsigned bits = 0; bits < (1u << vars.size()); ++bits) {
      auto value = [&](int l) {
        const auto i = std::lower_bound(vars.begin(), vars.end(), std::abs(l)) - vars.begin();
        return (((bits >> i) & 1u) != 0) == (l > 0);
      };
      std::int64_t cost = 0;
      for (const auto& [c, w] : soft_)
        if (w != 0 && std::none_of(c.begin(), c.end(), value)) cost += w;
      order.emplace_back(cost, bits);
    }
    std::stable_sort(order.begin(), order.end());
    Z3_solver s = Z3_mk_simple_solver(ctx_);
    Z3_solver_inc_ref(ctx_, s);
    for (const auto& c : hard_) {
      std::vector<Z3_ast> lits;
      for (int l : c)
        lits.push_back(lit(l));
      Z3_solver_assert(ctx_, s,
                       lits.empty()
                           ? Z3_mk_false(ctx_)
                           : Z3_mk_or(ctx_, static_cast<unsigned>(lits.size()), lits.data()));
    }
    std::int64_t result = -1;
    model_.clear();
    for (const auto& [cost, bits] : order) {
      std::vector<Z3_ast> as;
      for (std::size_t i = 0; i < vars.size(); ++i)
        as.push_back(lit(((bits >> i) & 1u) != 0 ? vars[i] : -vars[i]));
      if (Z3_solver_check_assumptions(ctx_, s, static_cast<unsigned>(as.size()), as.data()) !=
          Z3_L_TRUE)
        continue;
      result = cost;
      Z3_model m = Z3_solver_get_model(ctx_, s);
      Z3_model_inc_ref(ctx_, m);
      for (int v : known_) {
        Z3_ast val = nullptr;
        if (Z3_model_eval(ctx_, m, lit(v), true, &val))
          model_[v] = Z3_get_bool_value(ctx_, val) == Z3_L_TRUE;
      }
      Z3_model_dec_ref(ctx_, m);
      break;
    }
    Z3_solver_dec_ref(ctx_, s);
    return result;
  }
  int model_value(int var) override { return model_.count(var) != 0 && model_[var] ? 1 : 0; }

  int solves = 0;
  bool terminate_on_solve = false;
  std::size_t num_hard() const { return hard_.size(); }

private:
  std::vector<int> read(const int* c) {
    std::vector<int> v;
    for (; *c != 0; ++c) {
      v.push_back(*c);
      if (std::find(known_.begin(), known_.end(), std::abs(*c)) == known_.end())
        known_.push_back(std::abs(*c));
    }
    std::sort(v.begin(), v.end());
    return v;
  }
  Z3_ast lit(int l) {
    Z3_ast a = Z3_mk_const(ctx_, Z3_mk_int_symbol(ctx_, std::abs(l)), Z3_mk_bool_sort(ctx_));
    return l > 0 ? a : Z3_mk_not(ctx_, a);
  }

  Z3_context ctx_;
  std::map<std::vector<int>, std::int64_t> soft_;
  std::vector<std::vector<int>> hard_;
  std::vector<int> known_;
  std::map<int, bool> model_;
};

// One optimising environment with the engine chosen by maxsat_engine: 1
// MaxRes (with unsat cores), 2 lemma lifting over a brute-force solver.
struct Fixture {
  Configuration config;
  std::unique_ptr<OptEnvironment> env;
  TermManager* tm;
  BruteMaxSat maxsat;
  // Lemma lifting: variant 1 runs with assumption-based unsat cores (their
  // labels are assumptions of every check), variant 2 without stored
  // theory lemmas, variant 3 asks for the engine's further clauses.
  explicit Fixture(int engine, bool with_interface = true, int variant = 0) {
    config.model_generation = true;
    config.unsat_core_generation = engine == 1 || variant == 1 ? 3 : 0;
    config.dpll.store_tlemmas = variant != 2;
    config.optimization.maxsat_engine = engine;
    config.optimization.maxdpll.flag = variant == 3;
    env = std::make_unique<OptEnvironment>(&config);
    tm = env->get_term_manager();
    if (engine == 2 && with_interface) env->set_maxsat_interface(&maxsat);
  }
  const Term_* boolc(const std::string& n) {
    return tm->make_constant(env->declare_function(n, tm->get_bool_type()));
  }
  const Term_* intc(const std::string& n) {
    return tm->make_constant(env->declare_function(n, tm->get_int_type()));
  }
  const Term_* num(long n) { return tm->make_number(QNumber(n)); }
  const Term_* id(const std::string& n) { return tm->make_constant(env->get_symbol(n)); }
  // The backtrack points besides the soft-formula manager's own, which a
  // check opens and leaves open until the next assertion.
  std::size_t points() const {
    return env->num_backtrack_points() - (env->get_pb_manager()->pb_point_open() ? 1 : 0);
  }
  // The optimum of a check that must answer 1, and the backtrack points
  // the check leaves as it found them.
  QNumber optimum(OptSearch* s) {
    const std::size_t depth = points();
    EXPECT_EQ(env->check(), 1);
    EXPECT_EQ(points(), depth);
    EXPECT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL);
    return static_cast<qrx::opt::LaOptSearch*>(s)->get_opt_value().rational();
  }
};

struct Soft {
  const Term_* formula;
  long weight;
};

// A generated problem, built the same in any fixture.
struct Problem {
  std::vector<const Term_*> vars;
  std::vector<const Term_*> hard;
  std::vector<Soft> soft;
  bool maximise = false;
};

Problem generate(Fixture& f, std::mt19937& rng) {
  Problem p;
  std::vector<const Term_*> atoms;
  const int nb = 2 + static_cast<int>(rng() % 3), ni = static_cast<int>(rng() % 3);
  for (int i = 0; i < nb; ++i) {
    atoms.push_back(f.boolc("b" + std::to_string(i)));
    p.vars.push_back(atoms.back());
  }
  std::vector<const Term_*> xs;
  for (int i = 0; i < ni; ++i) {
    const Term_* x = f.intc("x" + std::to_string(i));
    xs.push_back(x);
    p.vars.push_back(x);
    p.hard.push_back(f.tm->make_and(f.tm->make_leq(f.num(0), x), f.tm->make_leq(x, f.num(3))));
  }
  for (int i = 0; i < 2 * ni; ++i) {
    const Term_* a = xs[rng() % xs.size()];
    const Term_* b = xs[rng() % xs.size()];
    atoms.push_back(f.tm->make_leq(f.tm->make_plus(a, b), f.num(static_cast<long>(rng() % 6))));
  }
  auto literal = [&] {
    const Term_* a = atoms[rng() % atoms.size()];
    return rng() % 2 == 0 ? f.tm->make_not(a) : a;
  };
  const int nh = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < nh; ++i)
    p.hard.push_back(f.tm->make_or(literal(), literal()));
  const int ns = 2 + static_cast<int>(rng() % 5);
  for (int i = 0; i < ns; ++i) {
    const Term_* g = rng() % 4 == 0 ? f.tm->make_and(literal(), literal()) : literal();
    p.soft.push_back({g, static_cast<long>(rng() % 9) - 3});
  }
  p.maximise = rng() % 4 == 0;
  return p;
}

// Asserts the problem and its objective over the identifier "cost".
OptSearch* pose(Fixture& f, const Problem& p) {
  for (const Term_* h : p.hard)
    f.env->assert_formula(h);
  for (const Soft& s : p.soft)
    f.env->assert_soft_formula(s.formula, f.num(s.weight), "cost");
  const Term_* cost = f.id("cost");
  OptSearch* s =
      p.maximise ? f.env->make_maximize(cost, "", false) : f.env->make_minimize(cost, "", false);
  f.env->assert_optsearch(s);
  return s;
}

TEST(LemLiftEngineZ3, OptimaEqualMaxResAndHoldForZ3) {
  std::mt19937 rng(11);
  int lifted = 0;
  for (int round = 0; round < 60; ++round) {
    const std::string where = "round " + std::to_string(round);
    std::mt19937 again = rng;
    Fixture lift(2, true, round % 3), maxres(1);
    const Problem p = generate(lift, rng);
    const Problem q = generate(maxres, again);
    Z3Terms z3(*lift.tm);
    const Term_* hard = lift.tm->get_true_term();
    for (const Term_* h : p.hard)
      hard = lift.tm->make_and(hard, h);
    if (z3.check(hard) != Z3_L_TRUE) {
      OptSearch* s = pose(lift, p);
      EXPECT_EQ(lift.env->check(), 0) << where;
      lift.env->destroy_optsearch(s);
      continue;
    }
    // A user backtrack point is open during the checks.
    lift.env->push_backtrack_point();
    OptSearch* s = pose(lift, p);
    OptSearch* t = pose(maxres, q);
    const QNumber got = lift.optimum(s);
    EXPECT_EQ(got.to_str(), maxres.optimum(t).to_str()) << where;
    lifted += lift.maxsat.solves > 0;
    // The violated weight as z3 counts it.
    const Term_* violated = lift.num(0);
    for (const Soft& x : p.soft)
      violated = lift.tm->make_plus(
          violated, lift.tm->make_term_ite(x.formula, lift.num(0), lift.num(x.weight)));
    const Term_* v = lift.tm->make_number(got);
    // Nothing is better ...
    const Term_* better = p.maximise ? lift.tm->make_not(lift.tm->make_leq(violated, v))
                                     : lift.tm->make_not(lift.tm->make_leq(v, violated));
    EXPECT_EQ(z3.check(lift.tm->make_and(hard, better)), Z3_L_FALSE) << where;
    // ... and the loaded model satisfies the constraints with that weight,
    // which is the identifier's value.
    EXPECT_EQ(lift.env->get_model_value(lift.id("cost")), v) << where;
    const Term_* at = lift.tm->make_and(hard, lift.tm->make_equal(violated, v));
    std::vector<const Term_*> values;
    for (const Term_* x : p.vars)
      values.push_back(lift.env->get_model_value(x));
    EXPECT_TRUE(z3.holds_in_model_of(lift.tm->get_true_term(), at, p.vars, values)) << where;
    // A second optimisation of the same problem reaches the same cost.
    EXPECT_EQ(lift.optimum(s).to_str(), got.to_str()) << where;
    lift.env->destroy_optsearch(s);
    maxres.env->destroy_optsearch(t);
  }
  // The MaxSAT solver was asked, not only the first check.
  EXPECT_GT(lifted, 15);
}

TEST(LemLiftEngine, FirstCheckThatHoldsNeedsNoMaxSatCall) {
  Fixture f(2);
  const Term_* a = f.boolc("a");
  const Term_* x = f.intc("x");
  f.env->assert_formula(f.tm->make_leq(x, f.num(2)));
  f.env->assert_soft_formula(a, f.num(3), "cost");
  f.env->assert_soft_formula(f.tm->make_leq(x, f.num(1)), f.num(-2), "cost");
  OptSearch* s = f.env->make_minimize(f.id("cost"), "", false);
  f.env->assert_optsearch(s);
  // Both soft formulas hold: the negative weight is all the cost.
  EXPECT_EQ(f.optimum(s).to_str(), "-2");
  EXPECT_EQ(f.maxsat.solves, 0);
  f.env->destroy_optsearch(s);
}

// The MaxSAT solver keeps what it was given: a soft formula that a pop
// took away counts for nothing at the next check.
TEST(LemLiftEngine, SoftFormulasOfAPoppedPointNoLongerCount) {
  Fixture f(2);
  const Term_ *a = f.boolc("a"), *b = f.boolc("b");
  f.env->assert_formula(f.tm->make_not(a));
  f.env->assert_formula(f.tm->make_not(b));
  f.env->assert_soft_formula(a, f.num(3), "cost");
  OptSearch* s = f.env->make_minimize(f.id("cost"), "", false);
  f.env->assert_optsearch(s);
  EXPECT_EQ(f.optimum(s).to_str(), "3");
  // Soft formulas follow the objectives' backtrack points.
  f.env->push_obj_backtrack_point();
  f.env->assert_soft_formula(b, f.num(5), "cost");
  EXPECT_EQ(f.optimum(s).to_str(), "8");
  f.env->pop_obj_backtrack_point();
  EXPECT_EQ(f.optimum(s).to_str(), "3");
  EXPECT_EQ(f.maxsat.solves, 3);
  f.env->destroy_optsearch(s);
}

// The failures leave the backtrack points as they were, and a later check
// of the same environment answers.
TEST(LemLiftEngine, FailuresKeepTheBacktrackPoints) {
  struct Case {
    const char* what;
    bool with_interface;
    QNumber weight;
    int variant;
    bool terminate;
    const char* message;
  };
  const std::string too_big =
      "external maxsat engine requires weights that can be represented with a long variable.";
  const Case cases[] = {
      {"no interface", false, QNumber(1), 0, false, "external maxsat engine not set"},
      {"fraction", true, QNumber(5) / QNumber(2), 0, false, too_big.c_str()},
      {"beyond 64 bits", true, QNumber::from_str("9223372036854775808"), 0, false, too_big.c_str()},
      {"further clauses", true, QNumber(1), 3, false, "unimplemented"},
      {"terminated", true, QNumber(1), 0, true, "user-requested termination"},
  };
  for (const Case& c : cases) {
    Fixture f(2, c.with_interface, c.variant);
    const Term_* a = f.boolc("a");
    f.env->assert_formula(f.tm->make_not(a));
    f.env->push_backtrack_point();
    f.env->assert_soft_formula(a, f.tm->make_number(c.weight), "cost");
    OptSearch* s = f.env->make_minimize(f.id("cost"), "", false);
    f.env->assert_optsearch(s);
    f.maxsat.terminate_on_solve = c.terminate;
    try {
      f.env->check();
      ADD_FAILURE() << c.what;
    } catch (const qrx::Exception& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
      EXPECT_EQ(c.terminate, dynamic_cast<const qrx::TerminationTest::terminated*>(&e) != nullptr)
          << c.what;
    }
    EXPECT_EQ(f.points(), 1u) << c.what;
    EXPECT_EQ(f.env->is_interrupted(), c.terminate) << c.what;
    if (c.terminate) {
      // The rebuilt solver answers the next check.
      f.maxsat.terminate_on_solve = false;
      EXPECT_EQ(f.optimum(s).to_str(), "1") << c.what;
    }
    f.env->destroy_optsearch(s);
  }
  // The interface can only be set on an empty assertion stack.
  Fixture f(2, false);
  f.env->assert_formula(f.boolc("a"));
  try {
    f.env->set_maxsat_interface(&f.maxsat);
    ADD_FAILURE();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "can't set maxsat assistent, assertion stack is not empty");
  }
}

} // namespace
} // namespace qrx_test
