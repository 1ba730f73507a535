// Weighted soft formulas: generated MaxSAT instances over Booleans and small
// integer atoms, with negative and fractional weights and several
// identifiers (minimised or maximised), optimised through the box engine
// over each encoding of the sums and through the maximum-resolution
// engine. z3's plain solver proves every optimum: the objective's model
// satisfies the hard constraints and its violated weights add up to the
// identifier's value, and no assignment has a strictly better cost (the
// cost as a sum of if-then-else terms in z3). Also the manager's texts,
// backtrack points and the engine's failures.
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/LaOptSearch.h"
#include "qrx/opt/MaxResEngine.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/opt/PBManager.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Configuration;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::opt::LaOptSearch;
using qrx::opt::OptEnvironment;
using qrx::opt::OptSearch;

struct Mode {
  const char* name;
  std::function<void(Configuration&)> set;
};

const std::vector<Mode>& modes() {
  static const std::vector<Mode> all = {
      {"penalty variables", [](Configuration& c) { c.optimization.pb_sum_kind = 0; }},
      {"penalty variables, fresh literals, if-then-else",
       [](Configuration& c) {
         c.optimization.pb_sum_kind = 0;
         c.optimization.soft_encoding_flags = 0x08;
       }},
      {"sequential counters", [](Configuration& c) { c.optimization.pb_sum_kind = 1; }},
      {"chained sequential counters, fresh literals",
       [](Configuration& c) {
         c.optimization.pb_sum_kind = 1;
         c.optimization.pb_circuit_limit = 1;
         c.optimization.soft_encoding_flags = 0x1f;
       }},
      {"sorting networks", [](Configuration& c) { c.optimization.pb_sum_kind = 2; }},
      {"maximum resolution, proof cores",
       [](Configuration& c) {
         c.optimization.maxsat_engine = 1;
         c.unsat_core_generation = 1;
         c.proof_generation = true;
       }},
      {"maximum resolution, assumption cores, fresh literals",
       [](Configuration& c) {
         c.optimization.maxsat_engine = 1;
         c.unsat_core_generation = 3;
         c.optimization.soft_encoding_flags = 0x0f;
       }},
  };
  return all;
}

struct Fixture {
  Configuration config;
  std::unique_ptr<OptEnvironment> env;
  TermManager* tm;
  explicit Fixture(const std::function<void(Configuration&)>& set = nullptr) {
    config.model_generation = true;
    if (set) set(config);
    env = std::make_unique<OptEnvironment>(&config);
    tm = env->get_term_manager();
  }
  const Term_* var(const std::string& name, const qrx::Type* t) {
    return tm->make_constant(env->declare_function(name, t));
  }
  const Term_* num(const QNumber& q) { return tm->make_number(q); }
  std::string objectives_text() {
    std::ostringstream out;
    env->get_objectives(out);
    return out.str();
  }
  const Term_* id(const std::string& name) { return tm->make_constant(env->get_symbol(name)); }
};

// A generated instance, built again in each fixture from the same seed.
struct Instance {
  const Term_* hard = nullptr;
  std::vector<const Term_*> vars;
  struct Soft {
    const Term_* f;
    const Term_* w;
    int id;
  };
  std::vector<Soft> softs;
  std::vector<bool> maximize; // per identifier
};

Instance generate(Fixture& f, unsigned seed) {
  std::mt19937 rng(seed);
  TermManager* tm = f.tm;
  Instance in;
  for (int i = 0; i < 4; ++i)
    in.vars.push_back(f.var("p" + std::to_string(i), tm->get_bool_type()));
  for (int i = 0; i < 2; ++i)
    in.vars.push_back(f.var("x" + std::to_string(i), tm->get_int_type()));
  const Term_* x0 = in.vars[4];
  const Term_* x1 = in.vars[5];
  auto c = [&](int lo, int hi) {
    return f.num(QNumber(lo + static_cast<long>(rng() % static_cast<unsigned>(hi - lo + 1))));
  };
  auto literal = [&]() -> const Term_* {
    const Term_* a = nullptr;
    switch (rng() % 6) {
    case 0:
      a = tm->make_leq(x0, c(-2, 2));
      break;
    case 1:
      a = tm->make_leq(c(-2, 3), tm->make_plus(x0, x1));
      break;
    case 2:
      a = tm->make_leq(tm->make_plus(x1, tm->make_times(f.num(-1), x0)), c(-2, 2));
      break;
    default:
      a = in.vars[rng() % 4];
    }
    return rng() % 2 ? tm->make_not(a) : a;
  };
  in.hard = tm->make_and(tm->make_and(tm->make_leq(f.num(-3), x0), tm->make_leq(x0, f.num(3))),
                         tm->make_and(tm->make_leq(f.num(-3), x1), tm->make_leq(x1, f.num(3))));
  const int hards = static_cast<int>(rng() % 4);
  for (int k = 0; k < hards; ++k)
    in.hard = tm->make_and(in.hard, tm->make_or(literal(), literal()));
  // Now and then hard constraints without a model.
  if (rng() % 8 == 0)
    in.hard = tm->make_and(in.hard, tm->make_leq(tm->make_plus(x0, x1), c(-9, -7)));
  const int ids = 1 + static_cast<int>(rng() % 3);
  for (int k = 0; k < ids; ++k)
    in.maximize.push_back(rng() % 4 == 0);
  const QNumber weights[] = {QNumber(1),  QNumber(2),  QNumber(3),
                             QNumber(-1), QNumber(-2), QNumber(5) / QNumber(2),
                             QNumber(1)};
  const int n = 3 + static_cast<int>(rng() % 6);
  for (int k = 0; k < n; ++k) {
    const Term_* g = literal();
    const unsigned shape = rng() % 8;
    if (shape < 2) g = tm->make_or(g, literal());
    if (shape == 2) g = tm->make_and(g, literal());
    if (shape == 3 && rng() % 3 == 0) g = rng() % 2 ? tm->get_false_term() : tm->get_true_term();
    in.softs.push_back({g, f.num(weights[rng() % 7]), static_cast<int>(rng() % ids)});
  }
  return in;
}

std::string id_name(int k) {
  return std::string(1, static_cast<char>('a' + k));
}

// The weight the formulas of identifier k violate.
const Term_* cost_of(Fixture& f, const Instance& in, int k) {
  const Term_* sum = f.num(QNumber(0));
  for (const auto& s : in.softs)
    if (s.id == k) sum = f.tm->make_plus(sum, f.tm->make_term_ite(s.f, f.num(QNumber(0)), s.w));
  return sum;
}

TEST(SoftFormulaZ3, OptimaOfGeneratedInstancesHoldForZ3) {
  for (const Mode& mode : modes()) {
    SCOPED_TRACE(mode.name);
    int optimal = 0, refuted = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
      Fixture f(mode.set);
      Z3Terms z3(*f.tm);
      const Instance in = generate(f, seed);
      f.env->assert_formula(in.hard);
      for (const auto& s : in.softs)
        f.env->assert_soft_formula(s.f, s.w, id_name(s.id));
      std::vector<OptSearch*> searches;
      std::vector<int> which;
      for (int k = 0; k < static_cast<int>(in.maximize.size()); ++k) {
        if (f.env->get_symbol(id_name(k)) == nullptr) continue;
        const Term_* id = f.id(id_name(k));
        searches.push_back(in.maximize[k] ? f.env->make_maximize(id, "", false)
                                          : f.env->make_minimize(id, "", false));
        f.env->assert_optsearch(searches.back());
        which.push_back(k);
      }
      const std::size_t depth = f.env->num_backtrack_points();
      const int r = f.env->check();
      // Only the manager's own backtrack point stays open after the check.
      EXPECT_EQ(f.env->num_backtrack_points(),
                depth + (f.env->get_pb_manager()->pb_point_open() ? 1 : 0));
      const std::string where = "seed " + std::to_string(seed);
      if (r == 0) {
        ++refuted;
        EXPECT_EQ(z3.check(in.hard), Z3_L_FALSE) << where;
      }
      for (std::size_t i = 0; r == 1 && i < searches.size(); ++i) {
        const int k = which[i];
        auto* s = static_cast<LaOptSearch*>(searches[i]);
        ASSERT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << where << " objective " << k;
        const QNumber v = s->get_opt_value().rational();
        const Term_* value = f.num(v);
        const Term_* cost = cost_of(f, in, k);
        // Nothing better exists.
        const Term_* better = in.maximize[k] ? f.tm->make_not(f.tm->make_leq(cost, value))
                                             : f.tm->make_not(f.tm->make_leq(value, cost));
        EXPECT_EQ(z3.check(f.tm->make_and(in.hard, better)), Z3_L_FALSE)
            << where << " objective " << k << " value " << v.to_str();
        // The objective's model meets the hard constraints, violates
        // exactly that weight, and gives the identifier that value.
        f.env->load_objective_model(static_cast<int>(i));
        EXPECT_EQ(f.env->get_model_value(f.id(id_name(k))), value) << where;
        const Term_* at = f.tm->make_and(in.hard, f.tm->make_equal(cost, value));
        for (const Term_* x : in.vars) {
          const Term_* mv = f.env->get_model_value(x);
          at = f.tm->make_and(at, TermManager::type_of(x) == f.tm->get_bool_type()
                                      ? f.tm->make_iff(x, mv)
                                      : f.tm->make_equal(x, mv));
        }
        EXPECT_EQ(z3.check(at), Z3_L_TRUE) << where << " objective " << k;
        ++optimal;
      }
      // The maximum-resolution engine took the objectives: its cost is the
      // last one's optimum.
      if (r == 1 && f.config.optimization.maxsat_engine == 1) {
        auto* last = static_cast<LaOptSearch*>(searches.back());
        EXPECT_EQ(f.env->get_maxres_engine()->get_cost().to_str(),
                  last->get_opt_value().rational().to_str())
            << where;
      }
      if (r != 0) {
        EXPECT_EQ(r, 1) << where;
      }
      for (OptSearch* s : searches)
        f.env->destroy_optsearch(s);
    }
    EXPECT_GT(optimal, 40);
    EXPECT_GT(refuted, 0);
  }
}

} // namespace
} // namespace qrx_test

namespace qrx_test {
namespace {

std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const qrx::Exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// The minimum of identifier name after the soft formulas were given.
QNumber minimum_of(Fixture& f, const std::string& name) {
  OptSearch* s = f.env->make_minimize(f.id(name), "", false);
  f.env->assert_optsearch(s);
  EXPECT_EQ(f.env->check(), 1);
  const QNumber v = static_cast<LaOptSearch*>(s)->get_opt_value().rational();
  f.env->pop_obj_backtrack_point();
  f.env->destroy_optsearch(s);
  return v;
}

TEST(SoftFormula, RefusedFormulasAndWeightsRecordNothing) {
  Fixture f;
  const Term_* p = f.var("p", f.tm->get_bool_type());
  const Term_* x = f.var("x", f.tm->get_int_type());
  const qrx::Symbol* g = f.env->declare_function(
      "g", f.tm->get_function_type({f.tm->get_int_type()}, f.tm->get_bool_type()));
  qrx::opt::PBManager* pb = f.env->get_pb_manager();
  const struct {
    const Term_* formula;
    const Term_* weight;
    const char* message;
  } cases[] = {
      {x, f.num(1), "assert_soft: soft clause must be of Boolean type"},
      {p, p, "assert_soft: all weights must be of Real or Int type"},
      {p, x, "assert_soft: weight must be a constant value"},
      // Atoms are preferred for branching; only constants can be.
      {f.tm->make_uninterpreted_function(g, {x}), f.num(1),
       "only Boolean constants can be set as preferred for branching"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message_of([&] { f.env->assert_soft_formula(c.formula, c.weight, "a"); }), c.message);
  // The identifier exists, with an empty sum.
  const Term_* a = f.id("a");
  EXPECT_TRUE(pb->is_tracked_pseudo_boolean(a));
  EXPECT_EQ(pb->softclauses_begin(a), pb->softclauses_end(a));
  EXPECT_EQ(message_of([&] { pb->softclauses_begin(x); }),
            "argument is not a tracked pseudo boolean");
  EXPECT_FALSE(pb->is_tracked_pseudo_boolean(p));
  EXPECT_EQ(message_of([&] { pb->make_circuit({p}, {}, a); }),
            "there must be the same number of clauses and weights");
  // Weight 0 and the formula true record nothing either; the sum is 0.
  f.env->assert_soft_formula(p, f.num(0), "b");
  f.env->assert_soft_formula(f.tm->get_true_term(), f.num(4), "b");
  EXPECT_EQ(pb->softclauses_begin(f.id("b")), pb->softclauses_end(f.id("b")));
  f.env->push_obj_backtrack_point();
  EXPECT_EQ(minimum_of(f, "b").to_str(), "0");
}

// Bounds, literals and merged weights of one sum, for each encoding: the
// formula false is always paid, a negative weight lowers the least value,
// a missing weight counts 1.
TEST(SoftFormula, BoundsLiteralsAndOptimaOfOneSum) {
  for (const Mode& mode : modes()) {
    SCOPED_TRACE(mode.name);
    Fixture f(mode.set);
    const Term_* p = f.var("p", f.tm->get_bool_type());
    const Term_* q = f.var("q", f.tm->get_bool_type());
    const Term_* x = f.var("x", f.tm->get_int_type());
    f.env->assert_formula(f.tm->make_or(f.tm->make_not(p), f.tm->make_not(q)));
    f.env->assert_formula(f.tm->make_leq(x, f.num(2)));
    f.env->assert_soft_formula(p, f.num(3), "c");
    f.env->assert_soft_formula(q, f.num(2), "c");
    f.env->assert_soft_formula(f.tm->make_leq(f.num(5), x), f.num(-4), "c");
    f.env->assert_soft_formula(f.tm->get_false_term(), f.num(QNumber(1) / QNumber(2)), "c");
    f.env->assert_soft_formula(q, nullptr, "c");
    qrx::opt::PBSum* sum = f.env->get_pb_manager()->get_sum(f.id("c"));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->get_lower(), f.num(QNumber(-7) / QNumber(2)));
    EXPECT_EQ(sum->get_upper(), f.num(QNumber(13) / QNumber(2)));
    std::vector<const Term_*> weights;
    for (auto it = sum->softclauses_begin(); it != sum->softclauses_end(); ++it)
      weights.push_back(it->second);
    EXPECT_EQ(weights.size(), 5u);
    EXPECT_EQ(weights.back(), f.num(1));
    // p or q violated (3 or 2 + 1), x ≥ 5 impossible (-4), false (1/2):
    // the least cost violates p.
    f.env->push_obj_backtrack_point();
    EXPECT_EQ(minimum_of(f, "c").to_str(), "-1/2");
    OptSearch* s = f.env->make_maximize(f.id("c"), "", false);
    f.env->assert_optsearch(s);
    // Every check optimises afresh: a second one finds the same optimum
    // (the engine's cost starts again from 0).
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(f.env->check(), 1);
      EXPECT_EQ(static_cast<LaOptSearch*>(s)->get_opt_value().rational().to_str(), "5/2");
    }
    f.env->destroy_optsearch(s);
  }
}

TEST(MaxResEngine, SoftAndHardClauseLists) {
  Fixture f;
  qrx::opt::MaxResEngine& e = *f.env->get_maxres_engine();
  const Term_* p = f.var("p", f.tm->get_bool_type());
  const Term_* q = f.var("q", f.tm->get_bool_type());
  EXPECT_FALSE(e.update_soft_clause(p, QNumber(2)));
  EXPECT_TRUE(e.update_soft_clause(p, QNumber(3)));
  e.replace_soft_clause(q, QNumber(1));
  e.replace_soft_clause(q, QNumber(4));
  EXPECT_EQ(e.soft_find(p)->second.to_str(), "5");
  EXPECT_EQ(e.soft_find(q)->second.to_str(), "4");
  EXPECT_TRUE(e.soft_find(f.tm->make_not(p)) == e.soft_end());
  int n = 0;
  for (auto it = e.soft_begin(); it != e.soft_end(); ++it)
    ++n;
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(e.hard_find(p) == e.hard_end());
  e.reset();
  EXPECT_TRUE(e.soft_begin() == e.soft_end());
  EXPECT_EQ(e.get_cost().to_str(), "0");
}

// Sums follow the objective backtrack points: the clauses of a popped
// point go, a sum made inside it goes with its identifier, and a weight's
// circuits are made again.
TEST(SoftFormula, ObjectiveBacktrackPointsUndoSoftFormulas) {
  for (const int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    Fixture f([&](Configuration& c) { c.optimization.pb_sum_kind = kind; });
    qrx::opt::PBManager* pb = f.env->get_pb_manager();
    std::vector<const Term_*> ps;
    for (int i = 0; i < 4; ++i)
      ps.push_back(f.var("p" + std::to_string(i), f.tm->get_bool_type()));
    f.env->assert_formula(f.tm->make_not(ps[0]));
    f.env->assert_soft_formula(ps[0], f.num(2), "a");
    f.env->push_obj_backtrack_point();
    f.env->push_backtrack_point();
    f.env->assert_formula(f.tm->make_not(ps[1]));
    f.env->assert_soft_formula(ps[1], f.num(5), "a");
    f.env->assert_soft_formula(ps[2], f.num(1), "d");
    EXPECT_TRUE(pb->is_tracked_pseudo_boolean(f.id("d")));
    // An identifier the caller declared stays declared after its sum goes.
    const Term_* e = f.var("e", f.tm->get_real_type());
    f.env->assert_soft_formula(ps[2], f.num(1), "e");
    EXPECT_TRUE(pb->is_tracked_pseudo_boolean(e));
    f.env->push_obj_backtrack_point();
    EXPECT_EQ(minimum_of(f, "a").to_str(), "7");
    f.env->pop_obj_backtrack_point();
    f.env->pop_backtrack_point();
    EXPECT_EQ(f.env->get_symbol("d"), nullptr);
    EXPECT_EQ(f.env->get_symbol("e"), e->get_symbol());
    EXPECT_FALSE(pb->is_tracked_pseudo_boolean(e));
    auto* composite = dynamic_cast<qrx::opt::PBCompositeSum*>(pb->get_sum(f.id("a")));
    if (kind != 0) {
      ASSERT_NE(composite, nullptr);
      ASSERT_NE(composite->circuits_of(f.num(5)), nullptr);
      EXPECT_TRUE(composite->circuits_of(f.num(5))->empty());
    }
    f.env->push_obj_backtrack_point();
    EXPECT_EQ(minimum_of(f, "a").to_str(), "2");
    f.env->assert_soft_formula(ps[3], f.num(5), "a");
    f.env->assert_formula(f.tm->make_not(ps[3]));
    if (kind != 0) {
      EXPECT_EQ(composite->circuits_of(f.num(5))->size(), 1u);
    }
    f.env->push_obj_backtrack_point();
    EXPECT_EQ(minimum_of(f, "a").to_str(), "7");
  }
}

// With the default limit of 20, a chain of sequential counters takes 21
// inputs per counter.
TEST(SoftFormula, BoundedCountersChain) {
  Fixture f([](Configuration& c) { c.optimization.pb_sum_kind = 1; });
  for (int i = 0; i < 22; ++i) {
    const Term_* p = f.var("p" + std::to_string(i), f.tm->get_bool_type());
    f.env->assert_soft_formula(p, f.num(1), "a");
    if (i % 3 == 0) f.env->assert_formula(f.tm->make_not(p));
  }
  auto* sum = dynamic_cast<qrx::opt::PBCompositeSum*>(f.env->get_pb_manager()->get_sum(f.id("a")));
  ASSERT_NE(sum, nullptr);
  ASSERT_EQ(sum->circuits_of(f.num(1))->size(), 2u);
  EXPECT_EQ(sum->circuits_of(f.num(1))->front()->size(), 21u);
  f.env->push_obj_backtrack_point();
  EXPECT_EQ(minimum_of(f, "a").to_str(), "8");
}

// The engine's refusals and an unsatisfiable problem: the environment
// keeps its backtrack points.
TEST(MaxResEngine, RefusalsLeaveTheBacktrackPoints) {
  auto with = [](int cores, bool solver) {
    return [=](Configuration& c) {
      c.optimization.maxsat_engine = 1;
      c.unsat_core_generation = cores;
      c.solver_enabled = solver;
    };
  };
  const struct {
    std::function<void(Configuration&)> set;
    const char* message;
    int result;
  } cases[] = {
      {with(0, true), "maximum resolution requires`unsat_core_generation' to be enabled", 0},
      {with(3, false), "", -1},
  };
  for (const auto& c : cases) {
    Fixture f(c.set);
    const Term_* p = f.var("p", f.tm->get_bool_type());
    f.env->assert_soft_formula(p, f.num(1), "a");
    f.env->push_backtrack_point();
    OptSearch* s = f.env->make_minimize(f.id("a"), "", false);
    f.env->assert_optsearch(s);
    const std::size_t depth = f.env->num_backtrack_points();
    if (*c.message != 0) {
      EXPECT_EQ(message_of([&] { f.env->check(); }), c.message);
    } else {
      EXPECT_EQ(f.env->check(), c.result);
    }
    EXPECT_EQ(f.env->num_backtrack_points(),
              depth + (f.env->get_pb_manager()->pb_point_open() ? 1 : 0));
    f.env->destroy_optsearch(s);
  }
  // Hard constraints without a model: 0; the engine's search is closed
  // unsatisfiable, and so is the arithmetic objective after it, which no
  // search is run for.
  Fixture f(with(3, true));
  const Term_* p = f.var("p", f.tm->get_bool_type());
  const Term_* x = f.var("x", f.tm->get_int_type());
  f.env->assert_formula(f.tm->make_and(p, f.tm->make_not(p)));
  f.env->assert_soft_formula(p, f.num(1), "a");
  OptSearch* s = f.env->make_minimize(f.id("a"), "", false);
  OptSearch* t = f.env->make_maximize(x, "", false);
  f.env->assert_optsearch(s);
  f.env->assert_optsearch(t);
  EXPECT_EQ(f.env->check(), 0);
  EXPECT_EQ(s->get_status(), OptSearch::UNSAT);
  EXPECT_EQ(t->get_status(), OptSearch::UNSAT);
  EXPECT_EQ(f.objectives_text(), "\n(objectives\n (a unsat)\n (x unsat)\n)\n");
  f.env->destroy_optsearch(s);
  f.env->destroy_optsearch(t);
}

// A termination test that fires once, at its n-th poll.
struct FireOnce : qrx::TerminationTest {
  explicit FireOnce(int n) : left(n) {}
  void operator()() const override {
    if (left-- == 0) throw terminated();
  }
  mutable int left;
};

// Checks stopped by the termination test at many points, through the
// maximum-resolution engine and through the CDCL search: the exception
// leaves the environment with the backtrack points it had, and the next
// check (the soft formulas kept) finds the optimum.
TEST(SoftFormula, TerminatedChecksKeepBacktrackPointsAndSoftFormulas) {
  for (const int engine : {0, 1}) {
    SCOPED_TRACE(engine);
    int fired = 0;
    QNumber want;
    for (int n = -1; n < 40; n += 3) {
      Fixture f([&](Configuration& c) {
        c.optimization.maxsat_engine = engine;
        c.unsat_core_generation = 3;
      });
      Instance in = generate(f, 11);
      f.env->assert_formula(in.hard);
      for (const auto& s : in.softs)
        f.env->assert_soft_formula(s.f, s.w, "a");
      f.env->push_backtrack_point();
      OptSearch* s = f.env->make_minimize(f.id("a"), "", false);
      f.env->assert_optsearch(s);
      const std::size_t depth = f.env->num_backtrack_points();
      FireOnce stop(n);
      if (n >= 0) f.env->set_termination_test(&stop);
      try {
        ASSERT_EQ(f.env->check(), 1);
      } catch (const qrx::TerminationTest::terminated&) {
        ++fired;
        EXPECT_TRUE(f.env->is_interrupted());
        EXPECT_EQ(f.env->num_backtrack_points(),
                  depth + (f.env->get_pb_manager()->pb_point_open() ? 1 : 0));
        ASSERT_EQ(f.env->check(), 1);
        // The rebuilt solver kept the sums and the manager's own point.
        EXPECT_TRUE(f.env->get_pb_manager()->is_tracked_pseudo_boolean(f.id("a")));
        EXPECT_EQ(f.env->num_backtrack_points(),
                  depth + (f.env->get_pb_manager()->pb_point_open() ? 1 : 0));
      }
      const QNumber v = static_cast<LaOptSearch*>(s)->get_opt_value().rational();
      if (n < 0) want = v;
      EXPECT_EQ(v.to_str(), want.to_str()) << n;
      f.env->set_termination_test(nullptr);
      f.env->destroy_optsearch(s);
    }
    EXPECT_GT(fired, 3);
  }
}

// The caller pushes and pops only the assertions' backtrack points around
// a soft formula (with and without an objective over its sum) and then
// around a contradiction: the pop must take away the caller's own point,
// not the one in which the last check defined the soft sums, so that the
// contradiction goes with it and an empty problem is satisfiable again.
TEST(SoftFormula, SoftFormulaPoppedDoesNotMakeLaterChecksUnsat) {
  for (const bool minimise : {false, true})
    for (const bool literal_false : {true, false}) {
      SCOPED_TRACE(std::string(minimise ? "minimised" : "not minimised") +
                   (literal_false ? ", false" : ", x <= 0 and 1 <= x"));
      Fixture f;
      const Term_* x = f.var("x", f.tm->get_int_type());
      f.env->push_backtrack_point();
      f.env->assert_soft_formula(f.tm->make_leq(x, f.num(1)), nullptr, "w");
      OptSearch* s = nullptr;
      if (minimise) {
        s = f.env->make_minimize(f.id("w"), "", false);
        f.env->assert_optsearch(s);
      }
      EXPECT_EQ(f.env->check(), 1);
      f.env->pop_backtrack_point();
      EXPECT_EQ(f.env->num_backtrack_points(), 0u);
      f.env->push_backtrack_point();
      f.env->assert_formula(
          literal_false ? f.tm->get_false_term()
                        : f.tm->make_and(f.tm->make_leq(x, f.num(0)), f.tm->make_leq(f.num(1), x)));
      EXPECT_EQ(f.env->check(), 0);
      f.env->pop_backtrack_point();
      EXPECT_EQ(f.env->num_backtrack_points(), 0u);
      EXPECT_TRUE(f.env->get_assertion_stack().empty());
      EXPECT_EQ(f.env->check(), 1);
      EXPECT_EQ(f.env->check(), 1);
      if (s != nullptr) f.env->destroy_optsearch(s);
    }
}

// A user's pop after a check that left the manager's own backtrack point
// open takes away the user's point, also when the caller holds the
// optimising environment as a plain environment: the assertion made after
// the push is gone and no point stays open.
TEST(SoftFormula, BacktrackPointsThroughTheBaseClassCloseTheManagersPointFirst) {
  for (bool through_base : {false, true}) {
    SCOPED_TRACE(through_base ? "qrx::Environment&" : "OptEnvironment&");
    Fixture f;
    qrx::Environment& base = *f.env;
    const Term_* p = f.var("p", f.tm->get_bool_type());
    const Term_* q = f.var("q", f.tm->get_bool_type());
    f.env->assert_soft_formula(p, f.num(1), "a");
    f.env->assert_optsearch(f.env->make_minimize(f.id("a"), "", false));
    if (through_base)
      base.push_backtrack_point();
    else
      f.env->push_backtrack_point();
    f.env->assert_formula(q);
    ASSERT_EQ(f.env->check(), 1);
    ASSERT_TRUE(f.env->get_pb_manager()->pb_point_open());
    if (through_base)
      base.pop_backtrack_point();
    else
      f.env->pop_backtrack_point();
    EXPECT_FALSE(f.env->get_pb_manager()->pb_point_open());
    EXPECT_EQ(f.env->num_backtrack_points(), 0u);
    f.env->assert_formula(f.tm->make_not(q));
    EXPECT_EQ(f.env->check(), 1);
  }
}

} // namespace
} // namespace qrx_test
