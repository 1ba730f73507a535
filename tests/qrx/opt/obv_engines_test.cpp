// The bit-level engines of bit-vector objectives (OBVBS under assumptions,
// OBVWA through the CDCL engine's optimising search): on generated signed
// and unsigned problems each reaches the optimum of the box search, which
// z3's plain solver proves (nothing strictly better, signed objectives
// compared through their sign-flipped values; the loaded model satisfies
// the constraints and attains it); and every engine call (the box search's
// too), also one that an exception or a termination test ends, leaves the
// environment with the backtrack points it had on entry.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/DpllOptimizer.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <iterator>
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
using qrx::opt::OptEnvironment;
using qrx::opt::OptSearch;

// How the bit-vector objectives are optimised.
struct Variant {
  const char* name;
  int engine; // theory.bv.opt_engine: 0 the box search, 1 OBVWA, 2 OBVBS
  bool eager; // theory.bv.eager
  int preprocessing;
  // theory.bv.opt_bit_phases and opt_bit_branching (OBVWA forces both on)
  bool phases = true, branching = false;
};

const Variant kBox{"box", 0, true, 0};
const Variant kEngines[] = {
    {"OBVBS", 2, true, 0},
    {"OBVWA", 1, true, 0},
    // The lazy engine's bits are not the CDCL engine's: OBVWA cannot rely
    // on its first model and searches on.
    {"OBVWA lazy", 1, false, 0},
    {"OBVBS lazy", 2, false, 0},
    // Bits handed to the CDCL engine must survive variable elimination.
    {"OBVWA preprocessing", 1, true, 1},
    // OBVBS with the attributes kept as preferred branching variables, and
    // with nothing handed to the CDCL engine.
    {"OBVBS branching", 2, true, 0, true, true},
    {"OBVBS no hints", 2, true, 0, false, false},
};

struct Goal {
  const Term_* term;
  bool maximize, is_signed;
};

// One generated problem inside one environment: constants of one width,
// a conjunction of comparisons, and one to three objectives.
struct Problem {
  std::unique_ptr<Configuration> config;
  std::unique_ptr<OptEnvironment> env;
  TermManager* tm = nullptr;
  unsigned width = 8;
  std::vector<const Term_*> xs;
  const Term_* all = nullptr;
  std::vector<Goal> goals;
  std::vector<OptSearch*> searches;

  Problem(unsigned seed, const Variant& v) {
    config = std::make_unique<Configuration>();
    config->theory.bv.opt_engine = v.engine;
    config->theory.bv.eager = v.eager;
    config->dpll.preprocessor.mode = v.preprocessing;
    config->theory.bv.opt_bit_phases = v.phases;
    config->theory.bv.opt_bit_branching = v.branching;
    env = std::make_unique<OptEnvironment>(config.get());
    tm = env->get_term_manager();
    std::mt19937 rng(seed);
    width = 8 + 4 * (rng() % 3);
    for (int i = 0; i < 3; ++i)
      xs.push_back(tm->make_constant(
          env->declare_function("x" + std::to_string(i), tm->get_bv_type(width))));
    auto num = [&](long n) { return tm->make_bv_number(QNumber(n), width); };
    auto term = [&]() {
      const Term_* t = tm->make_bv_mul(num(static_cast<long>(rng() % 5) + 1), xs[rng() % 3]);
      return tm->make_bv_add(t, rng() % 2 ? xs[rng() % 3] : num(static_cast<long>(rng() % 50)));
    };
    auto cmp = [&](const Term_* a, const Term_* b) {
      switch (rng() % 4) {
      case 0:
        return tm->make_bv_ult(a, b);
      case 1:
        return tm->make_bv_slt(a, b);
      case 2:
        return tm->make_bv_ule(a, b);
      default:
        return tm->make_bv_sle(a, b);
      }
    };
    all = tm->get_true_term();
    for (int k = 0; k < 3; ++k) {
      const Term_* a = cmp(term(), num(static_cast<long>(rng() % 200)));
      all = tm->make_and(all, rng() % 3 == 0 ? tm->make_or(a, cmp(term(), term())) : a);
    }
    env->assert_formula(all);
    const unsigned n = 1 + rng() % 3;
    for (unsigned i = 0; i < n; ++i) {
      Goal g{term(), rng() % 2 == 0, rng() % 2 == 0};
      OptSearch* s = g.maximize ? env->make_maximize(g.term, "", g.is_signed)
                                : env->make_minimize(g.term, "", g.is_signed);
      env->assert_optsearch(s);
      goals.push_back(g);
      searches.push_back(s);
    }
  }
  ~Problem() {
    for (OptSearch* s : searches)
      env->destroy_optsearch(s);
  }

  // t with its sign bit flipped: signed order becomes unsigned order.
  const Term_* flipped(const Term_* t) {
    QNumber sign;
    qrx::BVNumber::pow2(width - 1, sign);
    return tm->make_bv_xor(t, tm->make_bv_number(sign, width));
  }
  // goal's value strictly better than v, in unsigned comparisons only.
  const Term_* better(const Goal& g, const Term_* v) {
    const Term_* a = g.is_signed ? flipped(g.term) : g.term;
    const Term_* b = g.is_signed ? flipped(v) : v;
    return g.maximize ? tm->make_bv_ult(b, a) : tm->make_bv_ult(a, b);
  }
};

// A check, with its result and the optimum text of every objective.
struct Outcome {
  int result;
  std::vector<std::string> values;
};

Outcome optimise(Problem& p, const std::string& where) {
  p.env->push_backtrack_point();
  const std::size_t depth = p.env->num_backtrack_points();
  Outcome out{p.env->check(), {}};
  EXPECT_EQ(p.env->num_backtrack_points(), depth) << where;
  for (OptSearch* s : p.searches)
    out.values.push_back(out.result == 1 ? s->value_to_str(OptSearch::OPTIMUM) : "");
  return out;
}

// z3 proves each optimum: the formula with the objective strictly better
// is unsatisfiable, and the objective's loaded model satisfies the formula
// and attains the optimum.
void prove_optima(Problem& p, const std::string& where) {
  Z3Terms z3(*p.tm);
  for (std::size_t i = 0; i < p.searches.size(); ++i) {
    OptSearch* s = p.searches[i];
    const std::string at = where + ", objective " + std::to_string(i);
    ASSERT_EQ(s->get_status(), OptSearch::SAT_OPTIMAL) << at;
    const Term_* v = s->value_to_term(OptSearch::OPTIMUM, nullptr, nullptr);
    EXPECT_EQ(z3.check(p.tm->make_and(p.all, p.better(p.goals[i], v))), Z3_L_FALSE) << at;
    p.env->load_objective_model(static_cast<int>(i));
    EXPECT_EQ(p.env->get_model_value(p.goals[i].term), v) << at;
    const Term_* model = p.all;
    for (const Term_* x : p.xs)
      model = p.tm->make_and(model, p.tm->make_equal(x, p.env->get_model_value(x)));
    EXPECT_EQ(z3.check(model), Z3_L_TRUE) << at;
  }
}

TEST(ObvEnginesZ3, EachEngineReachesTheBoxOptimumThatZ3Proves) {
  int optimised = 0;
  for (unsigned round = 0; round < 40; ++round) {
    const unsigned seed = 1000 + round;
    Problem box(seed, kBox);
    const std::string where = "seed " + std::to_string(seed);
    const Outcome want = optimise(box, where + ", box");
    ASSERT_NE(want.result, -1) << where;
    if (want.result == 0) {
      Z3Terms z3(*box.tm);
      EXPECT_EQ(z3.check(box.all), Z3_L_FALSE) << where;
    }
    for (const Variant& v : kEngines) {
      Problem p(seed, v);
      const std::string at = where + ", " + v.name;
      const Outcome got = optimise(p, at);
      EXPECT_EQ(got.result, want.result) << at;
      EXPECT_EQ(got.values, want.values) << at;
      if (got.result != 1) {
        for (OptSearch* s : p.searches)
          EXPECT_EQ(s->get_status(), OptSearch::UNSAT) << at;
        continue;
      }
      prove_optima(p, at);
      // With the eager engine the first model of OBVWA's check is the
      // optimum: one satisfiable step per objective.
      if (v.engine == 1 && v.eager) {
        for (OptSearch* s : p.searches)
          EXPECT_EQ(s->get_stats().get_sat_search_steps(), 1u) << at;
      }
      ++optimised;
    }
  }
  EXPECT_GT(optimised, 100);
}

// Ends the computation at the n-th poll.
class StopAt : public qrx::TerminationTest {
public:
  StopAt(int n, bool terminate) : n_(n), terminate_(terminate) {}
  void operator()() const override {
    if (--n_ != 0) return;
    if (terminate_) throw terminated();
    throw qrx::Exception("stopped");
  }
  bool fired() const { return n_ <= 0; }

private:
  mutable int n_;
  bool terminate_;
};

TEST(ObvEngines, StoppedChecksLeaveTheBacktrackPointsOfTheirEntry) {
  std::vector<Variant> variants(std::begin(kEngines), std::end(kEngines));
  variants.push_back(kBox);
  for (const Variant& v : variants) {
    for (bool terminate : {true, false}) {
      // Polls of the check further and further in, until one check ends
      // unstopped.
      for (int n = 1;; n += 1 + n / 4) {
        Problem p(7, v);
        const std::string at = std::string(v.name) + (terminate ? ", terminated" : ", exception") +
                               " at poll " + std::to_string(n);
        SCOPED_TRACE(at);
        StopAt stop(n, terminate);
        p.env->push_backtrack_point();
        p.env->set_termination_test(&stop);
        const std::size_t depth = p.env->num_backtrack_points();
        const auto& dp = p.env->get_config().optimization.dpll;
        const auto& bv = p.env->get_config().theory.bv;
        const int mode = dp.opt_dpll_mode;
        const bool phases = bv.opt_bit_phases, branching = bv.opt_bit_branching;
        bool thrown = false;
        try {
          p.env->check();
        } catch (const qrx::TerminationTest::terminated&) {
          thrown = true;
          EXPECT_TRUE(terminate) << at;
        } catch (const qrx::Exception& e) {
          thrown = true;
          EXPECT_FALSE(terminate) << at;
          EXPECT_STREQ(e.what(), "stopped") << at;
        }
        EXPECT_EQ(p.env->num_backtrack_points(), depth) << at;
        // OBVWA's overridden settings are back.
        EXPECT_EQ(dp.opt_dpll_mode, mode) << at;
        EXPECT_EQ(bv.opt_bit_phases, phases) << at;
        EXPECT_EQ(bv.opt_bit_branching, branching) << at;
        p.env->set_termination_test(nullptr);
        if (!thrown) {
          EXPECT_FALSE(stop.fired()) << at;
          break;
        }
        ASSERT_LT(n, 5000) << at;
        // After a termination the environment goes on: a further check
        // reaches the optimum. (Another exception may leave a formula half
        // asserted, and promises nothing of later checks.)
        if (!terminate) continue;
        ASSERT_EQ(p.env->check(), 1) << at;
        prove_optima(p, at);
      }
    }
  }
}

TEST(ObvEngines, EngineFailuresAndRefutations) {
  for (const Variant& v : kEngines) {
    // Without the CDCL engine's optimising search OBVWA's check fails,
    // after it has popped back and restored its settings; OBVBS needs none.
    {
      Problem p(7, v);
      p.env->get_dpll_solver()->set_optimization_driver(nullptr);
      const std::size_t depth = p.env->num_backtrack_points();
      if (v.engine == 1) {
        try {
          p.env->check();
          ADD_FAILURE() << v.name;
        } catch (const qrx::Exception& e) {
          EXPECT_STREQ(e.what(), "unimplemented") << v.name;
        }
        EXPECT_EQ(p.env->get_config().optimization.dpll.opt_dpll_mode, 1) << v.name;
        EXPECT_EQ(p.env->get_config().theory.bv.opt_bit_phases, v.phases) << v.name;
        EXPECT_EQ(p.env->get_config().theory.bv.opt_bit_branching, v.branching) << v.name;
      } else {
        EXPECT_EQ(p.env->check(), 1) << v.name;
      }
      EXPECT_EQ(p.env->num_backtrack_points(), depth) << v.name;
    }
    // An unsatisfiable formula: the first objective is refuted and closes
    // the others; an engine called directly answers 0 as well.
    {
      Problem p(7, v);
      p.env->assert_formula(p.tm->make_bv_ult(p.xs[0], p.tm->make_bv_number(0, p.width)));
      EXPECT_EQ(p.env->check(), 0) << v.name;
      for (OptSearch* s : p.searches)
        EXPECT_EQ(s->get_status(), OptSearch::UNSAT) << v.name;
      OptSearch::reset(p.env->optsearch_begin(), p.env->optsearch_end());
      const std::size_t depth = p.env->num_backtrack_points();
      EXPECT_EQ(v.engine == 1 ? p.env->do_obvwa_optimize(p.env->optsearch_begin())
                              : p.env->do_obvbs_optimize(p.env->optsearch_begin()),
                0)
          << v.name;
      EXPECT_EQ(p.env->num_backtrack_points(), depth) << v.name;
    }
  }
  // OBVBS with the solver disabled answers unknown at once.
  {
    Problem p(7, kEngines[0]);
    p.env->get_mutable_config().solver_enabled = false;
    EXPECT_EQ(p.env->do_obvbs_optimize(p.env->optsearch_begin()), -1);
    EXPECT_EQ(p.searches[0]->get_status(), OptSearch::UNKNOWN);
  }
  // A limit of one satisfiable step ends OBVBS's search at its first model,
  // which is not claimed optimal.
  {
    Problem p(7, kEngines[0]);
    OptSearch* s = p.searches[0];
    s->search_impose_limit_on_sat_steps(1);
    EXPECT_EQ(p.env->do_obvbs_optimize(p.env->optsearch_begin()), 1);
    EXPECT_EQ(s->get_status(), OptSearch::SAT_PARTIAL);
    EXPECT_EQ(s->get_stats().get_sat_search_steps(), 1u);
  }
}

} // namespace
} // namespace qrx_test
