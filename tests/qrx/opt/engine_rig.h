// The rig of the multi-objective engine tests: an optimising environment
// over settings chosen before it is made, generated problems over integer,
// real or bit-vector constants with their objectives, and the comparison
// terms with which z3 (in-process, its plain solver) proves optima.
#pragma once

#include "qrx/opt/LaOptSearch.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/preprocessing/z3_terms.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {

enum class Theory { LIA, LRA, BV };

inline const char* theory_name(Theory t) {
  return t == Theory::LIA ? "LIA" : t == Theory::LRA ? "LRA" : "BV";
}

struct OptSettings {
  int priority = 0;
  int lex_engine = 1;
  int pareto_engine = 1;
  int pareto_mode = 0;
  bool solver_enabled = true;
};

struct Goal {
  const qrx::Term_* term;
  bool maximize;
  bool is_signed;
  qrx::opt::OptSearch* search;
};

// One problem: constants, constraints (asserted above one backtrack point
// of the environment's) and objectives (asserted in priority order).
struct EngineRig {
  qrx::Configuration config;
  std::unique_ptr<qrx::opt::OptEnvironment> env;
  qrx::TermManager* tm;
  std::unique_ptr<Z3Terms> z3;
  Theory theory = Theory::LIA;
  unsigned width = 8;
  std::vector<const qrx::Term_*> xs;
  const qrx::Term_* all = nullptr;
  std::vector<Goal> goals;

  explicit EngineRig(const OptSettings& o) {
    config.model_generation = true;
    config.optimization.priority = o.priority;
    config.optimization.lex_engine = o.lex_engine;
    config.optimization.pareto_engine = o.pareto_engine;
    config.optimization.pareto_mode = o.pareto_mode;
    config.solver_enabled = o.solver_enabled;
    env = std::make_unique<qrx::opt::OptEnvironment>(&config);
    tm = env->get_term_manager();
    z3 = std::make_unique<Z3Terms>(*tm);
    all = tm->get_true_term();
  }
  ~EngineRig() {
    for (const Goal& g : goals)
      env->destroy_optsearch(g.search);
  }

  const qrx::Term_* num(long n) {
    return theory == Theory::BV ? tm->make_bv_number(qrx::QNumber(n), width)
                                : tm->make_number(qrx::QNumber(n));
  }
  const qrx::Term_* var(const std::string& name) {
    const qrx::Type* t = theory == Theory::BV    ? tm->get_bv_type(width)
                         : theory == Theory::LIA ? tm->get_int_type()
                                                 : tm->get_real_type();
    xs.push_back(tm->make_constant(env->declare_function(name, t)));
    return xs.back();
  }
  void constrain(const qrx::Term_* c) { all = tm->make_and(all, c); }
  void objective(const qrx::Term_* t, bool maximize, bool is_signed) {
    qrx::opt::OptSearch* s =
        maximize ? env->make_maximize(t, "", is_signed) : env->make_minimize(t, "", is_signed);
    goals.push_back({t, maximize, is_signed, s});
  }
  // Asserts the constraints above one backtrack point, then the
  // objectives.
  void assert_all() {
    env->push_backtrack_point();
    env->assert_formula(all);
    for (const Goal& g : goals)
      env->assert_optsearch(g.search);
  }

  // a <= b in the goal's order (signed or not for bit-vectors).
  const qrx::Term_* leq(const Goal& g, const qrx::Term_* a, const qrx::Term_* b) {
    if (theory != Theory::BV) return tm->make_leq(a, b);
    return g.is_signed ? tm->make_bv_sle(a, b) : tm->make_bv_ule(a, b);
  }
  // The goal's term strictly better than v.
  const qrx::Term_* better(const Goal& g, const qrx::Term_* v) {
    return tm->make_not(g.maximize ? leq(g, g.term, v) : leq(g, v, g.term));
  }
  // The goal's term at least as good as v.
  const qrx::Term_* not_worse(const Goal& g, const qrx::Term_* v) {
    return g.maximize ? leq(g, v, g.term) : leq(g, g.term, v);
  }
  // The constraints with every constant at its value in the current model.
  const qrx::Term_* at_model() {
    const qrx::Term_* at = all;
    for (const qrx::Term_* x : xs)
      at = tm->make_and(at, tm->make_equal(x, env->get_model_value(x)));
    return at;
  }

  // Three constants under random linear constraints and n objectives. LA:
  // bounds in [-b, b] (one side may be missing unless bounded), some
  // constraints negated (strict for reals only unless bounded). BV: 8, 12 or 16 bits.
  void generate(std::mt19937& rng, Theory t, int n, bool bounded, long b = 10) {
    theory = t;
    width = 8 + 4 * static_cast<unsigned>(rng() % 3);
    for (int i = 0; i < 3; ++i)
      var("x" + std::to_string(i));
    auto pick = [&](long lo, long hi) { return lo + static_cast<long>(rng() % (hi - lo + 1)); };
    if (t == Theory::BV) {
      auto term = [&]() {
        const qrx::Term_* a = tm->make_bv_mul(num(pick(1, 5)), xs[rng() % 3]);
        return tm->make_bv_add(a, rng() % 2 ? xs[rng() % 3] : num(pick(0, 49)));
      };
      auto cmp = [&](const qrx::Term_* a, const qrx::Term_* c) {
        switch (rng() % 4) {
        case 0:
          return tm->make_bv_ult(a, c);
        case 1:
          return tm->make_bv_slt(a, c);
        case 2:
          return tm->make_bv_ule(a, c);
        default:
          return tm->make_bv_sle(a, c);
        }
      };
      for (int k = 0; k < 3; ++k) {
        const qrx::Term_* a = cmp(term(), num(pick(0, 199)));
        constrain(rng() % 3 == 0 ? tm->make_or(a, cmp(term(), term())) : a);
      }
      for (int k = 0; k < n; ++k)
        objective(term(), rng() % 2 == 0, rng() % 2 == 0);
      return;
    }
    for (const qrx::Term_* x : xs) {
      if (bounded || rng() % 4 != 0) constrain(tm->make_leq(num(-b), x));
      if (bounded || rng() % 4 != 0) constrain(tm->make_leq(x, num(b)));
    }
    auto term = [&]() {
      const qrx::Term_* a = num(pick(-3, 3));
      for (const qrx::Term_* x : xs)
        a = tm->make_plus(a, tm->make_times(num(pick(-2, 2)), x));
      return a;
    };
    for (int k = 0; k < 3; ++k) {
      const qrx::Term_* c = tm->make_leq(term(), num(pick(-2, 6)));
      if ((!bounded || t == Theory::LIA) && rng() % 3 == 0) c = tm->make_not(c);
      constrain(rng() % 4 == 0 ? tm->make_or(c, tm->make_leq(term(), num(0))) : c);
    }
    for (int k = 0; k < n; ++k)
      objective(term(), rng() % 2 == 0, false);
  }
};

} // namespace qrx_test
