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
