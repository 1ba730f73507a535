// Non-linear problems through the whole solver environment: small fixed
// problems, and random QF_NRA, QF_NIA and QF_AUFNIA problems against z3. The solver
// may answer unknown (no new lemma, or the refinement bound of the test
// reached), but it never contradicts z3, every product lemma it hands to
// the search is valid, and a satisfiable answer comes with a model that
// satisfies the problem exactly.
#include "qrx/env/Environment.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/tmanager/TheoryManager.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace qrx_test {
namespace {

using qrx::Environment;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;

// Stops a search after a number of polls.
class PollLimit : public qrx::TerminationTest {
public:
  explicit PollLimit(long n) : left(n) {}
  void operator()() const override {
    if (--left < 0) throw terminated();
  }
  mutable long left;
};

// Keeps the lemmas handed to the search, and stops the search after too
// many refinements.
class LemmaLog : public qrx::na::AxiomsListener {
public:
  void notify_lemma(const qrx::Clause& c) override {
    if (++count > limit) throw qrx::TerminationTest::terminated();
    if (kept.size() < 8) kept.push_back(c);
    texts.push_back(qrx::na::clause_text(c));
  }
  std::vector<qrx::Clause> kept;
  std::vector<std::string> texts;
  int count = 0;
  int limit = 150;
};

struct NaRun {
  qrx::Configuration config;
  std::unique_ptr<Environment> env;
  TermManager* tm;
  LemmaLog lemmas;
  PollLimit polls{50000};
  int unconfirmed = 0;

  explicit NaRun(int nta_sat_mode = 1, int refinement_limit = -1, int lemma_limit = -1,
                 bool model_generation = true) {
    config.model_generation = model_generation;
    config.theory.na.nta_sat_mode = nta_sat_mode;
    if (refinement_limit >= 0) config.theory.na.refinement_limit = refinement_limit;
    if (lemma_limit >= 0) config.theory.na.lemma_limit = lemma_limit;
    env = std::make_unique<Environment>(&config, false);
    tm = env->get_term_manager();
    env->set_termination_test(&polls);
  }
  const Term_* var(const std::string& n, bool integer) {
    return tm->make_constant(
        env->declare_function(n, integer ? tm->get_int_type() : tm->get_real_type()));
  }
  // 1, 0, or -1 for unknown. A model that the non-linear solver's own
  // check found and that fails the input is an unknown too (counted in
  // unconfirmed).
  int check() {
    auto* na = static_cast<qrx::NaSolverInterface*>(env->get_theory_manager()->get_tsolver("na"));
    na->set_axioms_listener(&lemmas);
    try {
      return env->check();
    } catch (const qrx::NaSolverInterface::error& e) {
      const std::string what = e.what();
      if (what == "unknown (the model of the non-linear check does not satisfy the assertions)") {
        ++unconfirmed;
        // Sound, but a loss where the model is wanted and could be built.
        EXPECT_FALSE(config.model_generation) << what;
        return -1;
      }
      EXPECT_TRUE(what == "unknown (no new lemma discovered)" ||
                  what == "unknown (refinement limit reached)")
          << what;
      return -1;
    } catch (const qrx::TerminationTest::terminated&) {
      return -1;
    }
  }
};

TEST(NaEnvironment, SmallProblems) {
  struct Case {
    const char* name;
    std::function<const Term_*(NaRun&)> build;
    std::set<int> allowed;
  };
  auto num = [](NaRun& r, long n, long d = 1) {
    return r.tm->make_number(QNumber(n) / QNumber(d));
  };
  const std::vector<Case> cases{
      {"x y = 1 and x = 0",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_equal(r.tm->make_times(x, r.var("y", false)), num(r, 1)),
                               r.tm->make_equal(x, num(r, 0)));
       },
       {0}},
      {"x y = 6 and x = 2",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_equal(r.tm->make_times(x, r.var("y", false)), num(r, 6)),
                               r.tm->make_equal(x, num(r, 2)));
       },
       {1}},
      {"x x = 2 and x > 1.5",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_equal(r.tm->make_times(x, x), num(r, 2)),
                               r.tm->make_not(r.tm->make_leq(x, num(r, 3, 2))));
       },
       {0, -1}},
      {"exp x > 3 and x < 1",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_not(r.tm->make_leq(r.tm->make_exp(x), num(r, 3))),
                               r.tm->make_not(r.tm->make_leq(num(r, 1), x)));
       },
       {0}},
      {"exp x <= 0",
       [&](NaRun& r) { return r.tm->make_leq(r.tm->make_exp(r.var("x", false)), num(r, 0)); },
       {0}},
      // log is exp's inverse on the positive numbers and free elsewhere: a
      // model it gives is never confirmed unless exact, a contradiction
      // through exp is found.
      {"x = 2 and log x > 0.7 (log 2 is 0.693...)",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_equal(x, num(r, 2)),
                               r.tm->make_not(r.tm->make_leq(r.tm->make_log(x), num(r, 7, 10))));
       },
       {0}},
      {"x > 1 and log x < 0",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_not(r.tm->make_leq(x, num(r, 1))),
                               r.tm->make_not(r.tm->make_leq(num(r, 0), r.tm->make_log(x))));
       },
       {0}},
      {"x = y > 0 and log x != log y",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         const Term_* y = r.var("y", false);
         return r.tm->make_and(
             r.tm->make_and(r.tm->make_equal(x, y), r.tm->make_not(r.tm->make_leq(x, num(r, 0)))),
             r.tm->make_not(r.tm->make_equal(r.tm->make_log(x), r.tm->make_log(y))));
       },
       {0}},
      {"x = 2 and log x > 0.69",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_equal(x, num(r, 2)),
                               r.tm->make_not(r.tm->make_leq(r.tm->make_log(x), num(r, 69, 100))));
       },
       {1, -1}},
      {"exp x = 2 and x = 0",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_equal(r.tm->make_exp(x), num(r, 2)),
                               r.tm->make_equal(x, num(r, 0)));
       },
       {0}},
      {"exp x < exp y and y < x",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         const Term_* y = r.var("y", false);
         return r.tm->make_and(r.tm->make_not(r.tm->make_leq(r.tm->make_exp(y), r.tm->make_exp(x))),
                               r.tm->make_not(r.tm->make_leq(x, y)));
       },
       {0}},
      {"exp x > 2 (a confirmed model)",
       [&](NaRun& r) {
         return r.tm->make_not(r.tm->make_leq(r.tm->make_exp(r.var("x", false)), num(r, 2)));
       },
       {1}},
      {"sin x > 1",
       [&](NaRun& r) {
         return r.tm->make_not(r.tm->make_leq(r.tm->make_sin(r.var("x", false)), num(r, 1)));
       },
       {0}},
      {"pi < 3",
       [&](NaRun& r) { return r.tm->make_not(r.tm->make_leq(num(r, 3), r.tm->make_pi())); },
       {0}},
      {"pi > 22/7",
       [&](NaRun& r) { return r.tm->make_not(r.tm->make_leq(r.tm->make_pi(), num(r, 22, 7))); },
       {0}},
      {"sin x = 1/2 and x = 0",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(r.tm->make_equal(r.tm->make_sin(x), num(r, 1, 2)),
                               r.tm->make_equal(x, num(r, 0)));
       },
       {0}},
      {"sin x > 1/2 and sin x < 3/5 and 0 <= x <= 1 (a confirmed model)",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         const Term_* s = r.tm->make_sin(x);
         return r.tm->make_and(
             r.tm->make_and(r.tm->make_not(r.tm->make_leq(s, num(r, 1, 2))),
                            r.tm->make_not(r.tm->make_leq(num(r, 3, 5), s))),
             r.tm->make_and(r.tm->make_leq(num(r, 0), x), r.tm->make_leq(x, num(r, 1))));
       },
       {1}},
      {"sin x >= 9/10 and 0 <= x <= 1",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(
             r.tm->make_leq(num(r, 9, 10), r.tm->make_sin(x)),
             r.tm->make_and(r.tm->make_leq(num(r, 0), x), r.tm->make_leq(x, num(r, 1))));
       },
       {0}},
      {"sin x = 0 and 3 < x < 4 and x /= pi (sat only at pi)",
       [&](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_and(
             r.tm->make_equal(r.tm->make_sin(x), num(r, 0)),
             r.tm->make_and(r.tm->make_not(r.tm->make_leq(x, num(r, 3))),
                            r.tm->make_and(r.tm->make_not(r.tm->make_leq(num(r, 4), x)),
                                           r.tm->make_not(r.tm->make_equal(x, r.tm->make_pi())))));
       },
       {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NaRun r;
    r.env->assert_formula(c.build(r));
    const int got = r.check();
    EXPECT_EQ(c.allowed.count(got), 1u) << got;
    if (got == 1 && std::string(c.name) == "x y = 6 and x = 2") {
      const Term_* y = r.tm->make_constant(r.env->get_symbol("y"));
      EXPECT_EQ(r.env->get_model_value(y), num(r, 3));
    }
  }
}

// Models of problems over exp, sin and pi: the values of the arithmetic
// constants hold the problem for the real functions (the confirmation
// checked it for every value within the functions' bounds), and every
// application of a transcendental function has a value too, the rational
// the linear model gave it: near the real function at its argument's value,
// an approximation, not the real value.
TEST(NaEnvironment, TranscendentalApplicationsHaveValuesInTheModel) {
  struct Case {
    const char* name;
    // The problem; app is set to the application whose value is read.
    std::function<const Term_*(NaRun&, const Term_*&)> build;
    long double (*real)(long double); // the function (pi: its argument is ignored)
  };
  auto num = [](NaRun& r, long n, long d = 1) {
    return r.tm->make_number(QNumber(n) / QNumber(d));
  };
  const std::vector<Case> cases{
      {"x = 3 and exp x >= 10",
       [&](NaRun& r, const Term_*& app) {
         const Term_* x = r.var("x", false);
         app = r.tm->make_exp(x);
         return r.tm->make_and(r.tm->make_equal(x, num(r, 3)), r.tm->make_leq(num(r, 10), app));
       },
       expl},
      {"x = y + 1 and y = 2 and exp x >= 10",
       [&](NaRun& r, const Term_*& app) {
         const Term_* x = r.var("x", false);
         const Term_* y = r.var("y", false);
         app = r.tm->make_exp(x);
         return r.tm->make_and(r.tm->make_and(r.tm->make_equal(x, r.tm->make_plus(y, num(r, 1))),
                                              r.tm->make_equal(y, num(r, 2))),
                               r.tm->make_leq(num(r, 10), app));
       },
       expl},
      {"exp x > 2",
       [&](NaRun& r, const Term_*& app) {
         app = r.tm->make_exp(r.var("x", false));
         return r.tm->make_not(r.tm->make_leq(app, num(r, 2)));
       },
       expl},
      {"x = 3 and sin x >= 0",
       [&](NaRun& r, const Term_*& app) {
         const Term_* x = r.var("x", false);
         app = r.tm->make_sin(x);
         return r.tm->make_and(r.tm->make_equal(x, num(r, 3)), r.tm->make_leq(num(r, 0), app));
       },
       sinl},
      {"sin x > 1/2 and sin x < 3/5 and 0 <= x <= 1",
       [&](NaRun& r, const Term_*& app) {
         const Term_* x = r.var("x", false);
         app = r.tm->make_sin(x);
         return r.tm->make_and(
             r.tm->make_and(r.tm->make_not(r.tm->make_leq(app, num(r, 1, 2))),
                            r.tm->make_not(r.tm->make_leq(num(r, 3, 5), app))),
             r.tm->make_and(r.tm->make_leq(num(r, 0), x), r.tm->make_leq(x, num(r, 1))));
       },
       sinl},
      {"pi > 3 and x = pi",
       [&](NaRun& r, const Term_*& app) {
         const Term_* x = r.var("x", false);
         app = r.tm->make_pi();
         return r.tm->make_and(r.tm->make_not(r.tm->make_leq(app, num(r, 3))),
                               r.tm->make_equal(x, app));
       },
       [](long double) { return 3.14159265358979323846L; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NaRun r;
    const Term_* app = nullptr;
    r.env->assert_formula(c.build(r, app));
    ASSERT_EQ(r.check(), 1);
    const Term_* arg = app->get_arity() == 0 ? app : app->get_child(0);
    QNumber a, v;
    const Term_* arg_value = nullptr;
    const Term_* app_value = nullptr;
    try {
      arg_value = r.env->get_model_value(arg);
      app_value = r.env->get_model_value(app);
    } catch (const qrx::Exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ASSERT_TRUE(r.tm->is_number(arg_value->get_symbol(), &a)) << arg_value;
    ASSERT_TRUE(r.tm->is_number(app_value->get_symbol(), &v)) << app_value;
    const long double x = std::strtold(a.to_float_str(30).c_str(), nullptr);
    const long double y = std::strtold(v.to_float_str(30).c_str(), nullptr);
    const long double want = c.real(x);
    EXPECT_LE(fabsl(y - want), 0.05L * (1 + fabsl(want))) << "the value " << y << " of " << want;
    // The model iterator reads the same values.
    for (auto it = r.env->model_begin(); it != r.env->model_end(); ++it)
      EXPECT_NE((*it).second, nullptr);
  }
}

// Random polynomial constraints of degree two (or three) over three
// constants.
class PolyGen {
public:
  PolyGen(NaRun& r, std::mt19937& rng, bool integer, bool cubic = false)
      : r(r), rng(rng), integer(integer), cubic(cubic) {
    for (const char* n : {"x", "y", "z"})
      vars.push_back(r.var(n, integer));
  }
  const Term_* num(long v) { return r.tm->make_number(QNumber(v)); }
  const Term_* pick() { return vars[rng() % vars.size()]; }
  const Term_* monomial() {
    switch (rng() % 3) {
    case 0:
      return pick();
    case 1:
      if (cubic) return r.tm->make_times(r.tm->make_times(pick(), pick()), pick());
      [[fallthrough]];
    default:
      return r.tm->make_times(pick(), pick());
    }
  }
  const Term_* poly() {
    const Term_* s = num(static_cast<long>(rng() % 9) - 4);
    for (unsigned n = 1 + rng() % 3; n > 0; --n)
      s = r.tm->make_plus(s, r.tm->make_times(num(static_cast<long>(rng() % 7) - 3), monomial()));
    return s;
  }
  const Term_* atom() { return relate(poly()); }
  // p compared with a small constant: =, > or <=.
  const Term_* relate(const Term_* p) {
    const Term_* c = num(static_cast<long>(rng() % 11) - 5);
    switch (rng() % 4) {
    case 0:
      return r.tm->make_equal(p, c);
    case 1:
      return r.tm->make_not(r.tm->make_leq(p, c));
    default:
      return r.tm->make_leq(p, c);
    }
  }
  const Term_* formula() {
    const Term_* f = r.tm->get_true_term();
    for (unsigned n = 2 + rng() % 3; n > 0; --n) {
      const Term_* a = atom();
      if (rng() % 3 == 0) a = r.tm->make_or(a, atom());
      f = r.tm->make_and(f, a);
    }
    if (integer)
      for (const Term_* v : vars)
        f = r.tm->make_and(f,
                           r.tm->make_and(r.tm->make_leq(num(-6), v), r.tm->make_leq(v, num(6))));
    return f;
  }

  NaRun& r;
  std::mt19937& rng;
  bool integer;
  bool cubic;
  std::vector<const Term_*> vars;
};

struct Tallies {
  int sat = 0, unsat = 0, unknown = 0;
  int unconfirmed = 0; // of the unknowns: a model that failed the input
};

Tallies differential(bool integer, int count, bool cubic = false) {
  Tallies t;
  std::mt19937 rng(integer ? 6913 : cubic ? 6917 : 6911);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(std::string(integer ? "QF_NIA " : "QF_NRA ") + std::to_string(i));
    NaRun r;
    PolyGen gen(r, rng, integer, cubic);
    const Term_* f = gen.formula();
    r.env->assert_formula(f);
    const int got = r.check();
    Z3Terms z3(*r.tm);
    const Z3_lbool want = z3.check(f);
    if (got == -1) {
      ++t.unknown;
    } else if (want != Z3_L_UNDEF) {
      EXPECT_EQ(got, want == Z3_L_TRUE ? 1 : 0) << f;
    }
    for (const qrx::Clause& c : r.lemmas.kept) {
      const Term_* disj = r.tm->get_false_term();
      for (qrx::TheoryLit l : c)
        disj = r.tm->make_or(disj, l.negated() ? r.tm->make_not(l.atom()) : l.atom());
      EXPECT_NE(z3.check(r.tm->make_not(disj)), Z3_L_TRUE) << "invalid lemma " << disj;
    }
    if (got != 1) {
      t.unsat += got == 0 ? 1 : 0;
      continue;
    }
    ++t.sat;
    std::vector<Z3_ast> from, to;
    for (const Term_* v : gen.vars) {
      from.push_back(z3.ast(v));
      to.push_back(z3.ast(r.env->get_model_value(v)));
      if (Z3_get_sort_kind(z3.ctx(), Z3_get_sort(z3.ctx(), from.back())) == Z3_REAL_SORT &&
          Z3_get_sort_kind(z3.ctx(), Z3_get_sort(z3.ctx(), to.back())) == Z3_INT_SORT)
        to.back() = Z3_mk_int2real(z3.ctx(), to.back());
    }
    Z3_ast at = z3_at(z3.ctx(), z3.ast(f), from, to);
    EXPECT_EQ(Z3_get_bool_value(z3.ctx(), at), Z3_L_TRUE) << f;
  }
  return t;
}

// Random QF_AUFNIA problems: integer arrays read and written at products
// and at sums over products, with products and array reads as values,
// beside the polynomial constraints of PolyGen over bounded integers;
// sometimes an equality of two arrays, one written at a product. The
// answers agree with z3 and z3 accepts every model (the arrays' values
// included).
class ArrayPolyGen {
public:
  ArrayPolyGen(NaRun& r, std::mt19937& rng) : gen(r, rng, true), r(r), rng(rng) {
    const qrx::Type* int_t = r.tm->get_int_type();
    const qrx::Type* arr_t = r.tm->get_array_type(int_t, int_t);
    for (const char* n : {"a", "b"})
      arrays.push_back(r.tm->make_constant(r.env->declare_function(n, arr_t)));
  }
  const Term_* array() {
    const Term_* a = arrays[rng() % arrays.size()];
    if (rng() % 3 == 0) a = r.tm->make_array_write(a, index(), value());
    return a;
  }
  // A product, a variable, or a product plus a small constant.
  const Term_* index() {
    switch (rng() % 3) {
    case 0:
      return gen.pick();
    case 1:
      return r.tm->make_plus(r.tm->make_times(gen.pick(), gen.pick()),
                             gen.num(static_cast<long>(rng() % 5)));
    default:
      return r.tm->make_times(gen.pick(), gen.pick());
    }
  }
  const Term_* value() {
    return rng() % 2 == 0 ? gen.monomial() : gen.num(static_cast<long>(rng() % 7) - 3);
  }
  const Term_* read() { return r.tm->make_array_read(array(), index()); }
  // A sum of reads, products of a read and a variable, and monomials.
  const Term_* poly() {
    const Term_* s = gen.num(static_cast<long>(rng() % 9) - 4);
    for (unsigned n = 1 + rng() % 3; n > 0; --n) {
      const Term_* t = nullptr;
      switch (rng() % 4) {
      case 0:
        t = gen.monomial();
        break;
      case 1:
        t = r.tm->make_times(read(), gen.pick());
        break;
      default:
        t = read();
        break;
      }
      s = r.tm->make_plus(s, r.tm->make_times(gen.num(static_cast<long>(rng() % 7) - 3), t));
    }
    return s;
  }
  const Term_* atom() {
    if (rng() % 8 == 0) {
      const Term_* a = arrays[0];
      return r.tm->make_equal(a, r.tm->make_array_write(arrays[1], index(), value()));
    }
    return gen.relate(poly());
  }
  const Term_* formula() {
    const Term_* f = r.tm->get_true_term();
    for (unsigned n = 2 + rng() % 3; n > 0; --n) {
      const Term_* a = rng() % 3 == 0 ? gen.atom() : atom();
      if (rng() % 3 == 0) a = r.tm->make_or(a, atom());
      f = r.tm->make_and(f, a);
    }
    for (const Term_* v : gen.vars)
      f = r.tm->make_and(
          f, r.tm->make_and(r.tm->make_leq(gen.num(-6), v), r.tm->make_leq(v, gen.num(6))));
    return f;
  }

  PolyGen gen;
  NaRun& r;
  std::mt19937& rng;
  std::vector<const Term_*> arrays;
};

// Without model generation the answers are the same problems' (the same
// seed): the arrays then have no model of their own solver, and a sat
// answer stands on the model that the confirmation builds.
Tallies array_differential(int count, bool model_generation = true) {
  Tallies t;
  std::mt19937 rng(6919);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("QF_AUFNIA " + std::to_string(i));
    NaRun r(1, -1, -1, model_generation);
    ArrayPolyGen gen(r, rng);
    const Term_* f = gen.formula();
    r.env->assert_formula(f);
    const int got = r.check();
    t.unconfirmed += r.unconfirmed;
    Z3Terms z3(*r.tm);
    const Z3_lbool want = z3.check(f);
    if (got == -1) {
      ++t.unknown;
      continue;
    }
    if (want != Z3_L_UNDEF) {
      EXPECT_EQ(got, want == Z3_L_TRUE ? 1 : 0) << f;
    }
    if (got != 1) {
      ++t.unsat;
      continue;
    }
    ++t.sat;
    if (!model_generation) continue;
    std::vector<Z3_ast> from, to;
    std::vector<const Term_*> constants = gen.gen.vars;
    constants.insert(constants.end(), gen.arrays.begin(), gen.arrays.end());
    for (const Term_* v : constants) {
      from.push_back(z3.ast(v));
      to.push_back(z3.ast(r.env->get_model_value(v)));
    }
    // Arrays written in different orders may stay unsimplified: z3 decides
    // the closed formula.
    EXPECT_EQ(z3.check(z3_at(z3.ctx(), z3.ast(f), from, to)), Z3_L_TRUE) << f;
  }
  return t;
}

TEST(NaEnvironment, RandomArrayProblemsOverProductsAgreeWithZ3) {
  const Tallies t = array_differential(400);
  std::printf("QF_AUFNIA: %d sat, %d unsat, %d unknown\n", t.sat, t.unsat, t.unknown);
  EXPECT_GT(t.sat, 100);
  EXPECT_GT(t.unsat, 40);
}

TEST(NaEnvironment, RandomArrayProblemsOverProductsAgreeWithZ3WithoutModels) {
  const Tallies t = array_differential(400, false);
  std::printf("QF_AUFNIA without models: %d sat, %d unsat, %d unknown (%d unconfirmed models)\n",
              t.sat, t.unsat, t.unknown, t.unconfirmed);
  // The arrays once had no values in the confirmation: a third of the
  // problems ended unknown (161 of 400, 134 of them models that failed it).
  EXPECT_GT(t.sat, 200);
  EXPECT_GT(t.unsat, 40);
}

// Satisfiable problems whose models lie on none of the lines through the
// linear model's point: the satisfiability check also fixes factors at
// short values near it, at small numbers and at earlier short values, and
// finds the model within a few refinements; the first two and the last
// past a third of the limit through the check of the far reach, which
// leaves the atoms of the search's own lemmas free (the last one in its
// step with thirds). z3 checks the model.
TEST(NaEnvironment, ModelsAwayFromTheLinearModelPointAreFound) {
  using Poly = std::vector<std::pair<long, std::vector<int>>>; // coefficient, variables
  struct Case {
    const char* name;
    int limit; // of refinements
    int vars;
    // Each constraint: the polynomial, its relation to 0 ('=', '<', 'l' for
    // <=, '>');
    // constraints of one row are a disjunction.
    std::vector<std::vector<std::pair<Poly, char>>> clauses;
    // Whether the model comes from the check of the far reach, made past a
    // third of the limit without the choices on the refinements' own atoms.
    bool far = false;
    int lemma_limit = 150; // of the lemma log
    long polls = 50000;
  };
  const std::vector<Case> cases{
      {"x x = 4, x y = 6, x > 0",
       2,
       2,
       {{{{{1, {0, 0}}, {-4, {}}}, '='}}, {{{{1, {0, 1}}, {-6, {}}}, '='}}, {{{{1, {0}}}, '>'}}},
       true},
      {"x y = 1, 3 y y <= 1, 1 < x < 5/2",
       2,
       2,
       {{{{{1, {0, 1}}, {-1, {}}}, '='}},
        {{{{3, {1, 1}}, {-1, {}}}, 'l'}},
        {{{{1, {0}}, {-1, {}}}, '>'}},
        {{{{2, {0}}, {-5, {}}}, '<'}}},
       true},
      // Generated: v0 = 0 in every model.
      {"5 constants, 6 constraints",
       10,
       5,
       {{{{{3, {3, 4}}, {4, {1, 1}}, {-1, {}}}, '='}, {{{-3, {4, 4}}, {4, {1, 1}}, {-1, {}}}, '='}},
        {{{{3, {1}}, {-2, {2, 2}}, {3, {}}}, '='}},
        {{{{-1, {4, 0}}, {-1, {3, 3}}, {-1, {}}}, 'l'}},
        {{{{2, {4, 1}}, {-1, {3}}, {-1, {0}}, {-4, {}}}, 'l'}},
        {{{{-3, {0, 2}}, {-4, {0, 1}}}, '='}},
        {{{{-1, {4}}, {-4, {3, 0}}, {2, {}}}, 'l'}}}},
      // Generated: the short models take a third (v0 = -2, v2 = 2, v3 = 1/3,
      // v4 = 8); the far check's last step finds one, where the refinements
      // alone end at the limit.
      {"5 constants, a model at a third",
       30,
       5,
       {{{{{-4, {}}, {1, {0, 0}}, {-3, {2, 0}}, {4, {}}}, 'l'},
         {{{0, {}}, {1, {3}}, {-2, {3, 2}}, {0, {}}}, 'l'}},
        {{{{-4, {}}, {-1, {0, 3}}, {3, {0, 0}}, {-2, {3, 1}}, {3, {2}}, {2, {}}}, '>'},
         {{{4, {}}, {-2, {2, 4}}, {-1, {2}}, {-2, {3, 1}}, {-3, {}}}, 'l'}},
        {{{{-4, {}}, {3, {3}}, {-1, {4, 3}}, {5, {}}}, 'l'}},
        {{{{4, {}}, {-2, {3, 3}}, {0, {2}}, {0, {4, 3}}, {1, {0, 4}}, {1, {}}}, 'l'}},
        {{{{3, {}}, {-2, {1}}, {-4, {2, 0}}, {-1, {4}}, {4, {2, 1}}, {-4, {}}}, '='}},
        {{{{2, {}}, {4, {4, 1}}, {-4, {1, 4}}, {3, {2, 3}}, {-4, {}}}, '='}},
        {{{{4, {}}, {4, {1, 2}}, {4, {1, 3}}, {5, {}}}, 'l'}}},
       true,
       100000,
       400000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NaRun r(1, c.limit);
    r.lemmas.limit = c.lemma_limit;
    r.polls.left = c.polls;
    TermManager& tm = *r.tm;
    std::vector<const Term_*> vars;
    for (int i = 0; i < c.vars; ++i)
      vars.push_back(r.var("v" + std::to_string(i), false));
    const Term_* zero = tm.make_number(0);
    const Term_* f = tm.get_true_term();
    for (const auto& clause : c.clauses) {
      const Term_* disj = tm.get_false_term();
      for (const auto& [poly, rel] : clause) {
        const Term_* sum = zero;
        for (const auto& [coeff, vs] : poly) {
          const Term_* m = tm.make_number(QNumber(coeff));
          if (!vs.empty()) {
            const Term_* prod = vars[vs[0]];
            for (std::size_t k = 1; k < vs.size(); ++k)
              prod = tm.make_times(prod, vars[vs[k]]);
            m = tm.make_times(m, prod);
          }
          sum = tm.make_plus(sum, m);
        }
        const Term_* atom = rel == '='   ? tm.make_equal(sum, zero)
                            : rel == 'l' ? tm.make_leq(sum, zero)
                            : rel == '<' ? tm.make_not(tm.make_leq(zero, sum))
                                         : tm.make_not(tm.make_leq(sum, zero));
        disj = tm.make_or(disj, atom);
      }
      f = tm.make_and(f, disj);
    }
    r.env->assert_formula(f);
    const int got = r.check();
    EXPECT_EQ(got, 1);
    if (got != 1) continue;
    auto* na = static_cast<qrx::NaSolverInterface*>(r.env->get_theory_manager()->get_tsolver("na"));
    for (auto& [k, v] : na->get_stats())
      if (k == "num_final_sat_checks" && c.far) {
        EXPECT_EQ(v, "1");
      }
    Z3Terms z3(tm);
    std::vector<Z3_ast> from, to;
    for (const Term_* v : vars) {
      from.push_back(z3.ast(v));
      to.push_back(z3.ast(r.env->get_model_value(v)));
      if (Z3_get_sort_kind(z3.ctx(), Z3_get_sort(z3.ctx(), to.back())) == Z3_INT_SORT)
        to.back() = Z3_mk_int2real(z3.ctx(), to.back());
    }
    EXPECT_EQ(Z3_get_bool_value(z3.ctx(), z3_at(z3.ctx(), z3.ast(f), from, to)), Z3_L_TRUE) << f;
  }
}

// The check of the far reach takes the whole preprocessed formula, with
// every product fixed, and not only the search's choices on its atoms: a
// model it finds for the Boolean structure apart from the search's stands
// once it satisfies every input assertion. A generated satisfiable system
// that only that check solves (z3 checks the model), and an unsatisfiable
// one whose preprocessing removes products (never sat).
TEST(NaEnvironment, FarReachTakesTheWholeFormula) {
  struct Case {
    const char* name;
    int vars;
    const char* script;
    bool sat;
  };
  const std::vector<Case> cases{
      {"satisfiable, 3 constants", 3,
       "(declare-fun v0 () Real)(declare-fun v1 () Real)(declare-fun v2 () Real)\n"
       "(assert (= (+ (+ (+ (+ 3 (* (- 2) (* v1 v2))) (* 4 (* v2 v2))) (* (- 4) (* v1 v0))) (* 0 "
       "(* v2 v2))) 4))\n"
       "(assert (<= (+ (+ (+ 2 (* 3 v1)) (* (- 2) (* v0 v0))) (* 1 (* v0 v0))) 0))\n"
       "(assert (> (+ (+ 0 (* 1 (* v1 v2))) (* (- 4) (* v0 v2))) (- 1)))\n"
       "(assert (<= (+ (+ 4 (* 2 (* v0 v1))) (* 2 v1)) 4))\n"
       "(assert (= (+ (+ (+ 3 (* 2 (* v0 v1))) (* 2 (* v2 v2))) (* 4 (* v2 v0))) (- 4)))\n",
       true},
      {"unsatisfiable, 3 constants", 3,
       "(declare-fun v0 () Real)(declare-fun v1 () Real)(declare-fun v2 () Real)\n"
       "(assert (= (+ (+ (+ (- 4) (* (- 1) v2)) (* 2 (* v1 v1))) (* (- 2) (* v0 v0))) (- 3)))\n"
       "(assert (or (<= (+ (+ 3 (* 2 v2)) (* 4 (* v0 v0))) (- 5)) (<= (+ (+ (+ 4 (* (- 1) (* v2 "
       "v2))) (* 1 (* v0 v0))) (* (- 2) v2)) 1)))\n"
       "(assert (> (+ (+ (+ (+ 4 (* 0 v2)) (* 3 (* v1 v1))) (* (- 3) v2)) (* 4 (* v0 v2))) 4))\n"
       "(assert (<= (+ (+ (+ (+ 2 (* (- 1) (* v1 v0))) (* (- 1) (* v0 v2))) (* (- 3) v2)) (* (- "
       "3) v0)) (- 3)))\n"
       "(assert (<= (+ (+ (- 4) (* 0 (* v0 v0))) (* (- 4) v0)) 3))\n"
       "(assert (= (+ (+ (+ (+ (- 1) (* (- 2) (* v2 v2))) (* (- 1) (* v0 v0))) (* 3 (* v0 v0))) "
       "(* (- 4) (* v2 v0))) 0))\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NaRun r;
    r.env->set_termination_test(nullptr);
    std::istringstream in(std::string("(set-logic QF_NRA)\n") + c.script + "(check-sat)\n");
    const Term_* f = r.env->from_smt2_script(in);
    r.env->assert_formula(f);
    const int got = r.check();
    if (!c.sat) {
      EXPECT_NE(got, 1);
      continue;
    }
    EXPECT_EQ(got, 1);
    if (got != 1) continue;
    auto* na = static_cast<qrx::NaSolverInterface*>(r.env->get_theory_manager()->get_tsolver("na"));
    EXPECT_TRUE(na->whole_model_taken());
    Z3Terms z3(*r.tm);
    std::vector<Z3_ast> from, to;
    for (int i = 0; i < c.vars; ++i) {
      const Term_* v = r.tm->make_constant(r.env->get_symbol("v" + std::to_string(i)));
      from.push_back(z3.ast(v));
      to.push_back(z3.ast(r.env->get_model_value(v)));
      if (Z3_get_sort_kind(z3.ctx(), Z3_get_sort(z3.ctx(), to.back())) == Z3_INT_SORT)
        to.back() = Z3_mk_int2real(z3.ctx(), to.back());
    }
    EXPECT_EQ(Z3_get_bool_value(z3.ctx(), z3_at(z3.ctx(), z3.ast(f), from, to)), Z3_L_TRUE) << f;
  }
}

// x^2 + y^2 = 3 has no rational model: every satisfiability check fails,
// and each search ends when the tangent points grow too long. The searches
// under assumptions of one incremental use count on, and past the first
// few their checks with the wider values come ever further apart; integer
// factors are fixed at their model values alone.
TEST(NaEnvironment, WiderFixingsThinOutWhereChecksKeepFailing) {
  for (bool integer : {false, true}) {
    SCOPED_TRACE(integer ? "integer" : "real");
    NaRun r(1, 1000, 0);
    r.polls.left = 1L << 40; // the solver's own limits end the searches
    TermManager& tm = *r.tm;
    const Term_* x = r.var("x", integer);
    const Term_* y = r.var("y", integer);
    r.env->assert_formula(
        tm.make_equal(tm.make_plus(tm.make_times(x, x), tm.make_times(y, y)), tm.make_number(3)));
    auto* na = static_cast<qrx::NaSolverInterface*>(r.env->get_theory_manager()->get_tsolver("na"));
    int checks = -1, wide = -1;
    for (int query = 0; query < 20; ++query)
      try {
        EXPECT_NE(r.env->check_with_assumptions({}), 1);
      } catch (const qrx::NaSolverInterface::error&) {
      }
    for (auto& [k, v] : na->get_stats()) {
      if (k == "num_sat_checks") checks = std::stoi(v);
      if (k == "num_wide_sat_checks") wide = std::stoi(v);
    }
    ASSERT_GT(checks, 2);
    if (integer) {
      EXPECT_EQ(wide, 0);
    } else {
      EXPECT_GT(wide, 0);
      EXPECT_LT(wide, checks);
    }
  }
}

TEST(NaEnvironment, ConfirmationCanBeSwitchedOffAndCountsItsChecks) {
  // exp x > 2 is satisfiable only through a confirmed model; with the
  // confirmation off the answer is unknown and no check is counted.
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    NaRun r(mode);
    r.env->assert_formula(
        r.tm->make_not(r.tm->make_leq(r.tm->make_exp(r.var("x", false)), r.tm->make_number(2))));
    EXPECT_EQ(r.check(), mode == 0 ? -1 : 1);
    auto* na = static_cast<qrx::NaSolverInterface*>(r.env->get_theory_manager()->get_tsolver("na"));
    std::string checks;
    for (auto& [k, v] : na->get_stats())
      if (k == "trans_num_sat_checks") checks = v;
    EXPECT_EQ(checks == "0", mode == 0) << checks;
  }
}

// Problems that incremental linearisation cannot settle: a model of
// x * x = 2 only in irrational numbers (each refinement's tangent point is
// a closer rational with twice the digits), and a, b > 0, a >= 3b, a^2 <
// 8b^2 (unsat, but no finite set of tangent planes refutes it). z3 answers
// each; the solver ends with unknown after theory.na.refinement_limit
// refinements of each search, never running on to the caller's limit.
TEST(NaEnvironment, RefinementsThatCannotConvergeEndWithUnknownAtTheLimit) {
  struct Case {
    const char* name;
    Z3_lbool z3;
    std::function<const Term_*(NaRun&)> formula;
  } cases[] = {
      {"x * x = 2", Z3_L_TRUE,
       [](NaRun& r) {
         const Term_* x = r.var("x", false);
         return r.tm->make_equal(r.tm->make_times(x, x), r.tm->make_number(2));
       }},
      {"a >= 3b > 0, a^2 < 8b^2", Z3_L_FALSE,
       [](NaRun& r) {
         TermManager& tm = *r.tm;
         const Term_* a = r.var("a", false);
         const Term_* b = r.var("b", false);
         const Term_* zero = tm.make_number(0);
         const Term_* a2 = tm.make_times(a, a);
         const Term_* b2 = tm.make_times(tm.make_number(8), tm.make_times(b, b));
         return tm.make_and(
             tm.make_and(tm.make_not(tm.make_leq(a, zero)), tm.make_not(tm.make_leq(b, zero))),
             tm.make_and(tm.make_leq(tm.make_times(tm.make_number(3), b), a),
                         tm.make_not(tm.make_leq(b2, a2))));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The default limits, and a limit of 5 refinements.
    for (int limit : {-1, 5}) {
      NaRun r(1, limit);
      r.polls.left = 1L << 40; // the solver's own limits end the searches
      const Term_* f = c.formula(r);
      Z3Terms z3(*r.tm);
      EXPECT_EQ(z3.check(f), c.z3);
      r.env->assert_formula(f);
      auto* na =
          static_cast<qrx::NaSolverInterface*>(r.env->get_theory_manager()->get_tsolver("na"));
      // Each search counts its own refinements: a second check ends at the
      // limit again.
      for (int round = 1; round <= 2; ++round) {
        try {
          r.env->check();
          ADD_FAILURE() << "answered";
        } catch (const qrx::NaSolverInterface::error& e) {
          EXPECT_STREQ(e.what(), "unknown (refinement limit reached)");
        }
        if (limit < 0) continue;
        for (auto& [k, v] : na->get_stats())
          if (k == "num_axiom_checks") {
            EXPECT_EQ(v, std::to_string(round * limit));
          }
      }
    }
  }
}

// The searches under assumptions of an incremental use carry the lemmas of
// the earlier ones: past theory.na.lemma_limit, the next search that needs
// a refinement ends with unknown at once; a plain check does not count them.
TEST(NaEnvironment, SearchesUnderAssumptionsEndPastTheLemmaLimit) {
  // Model values past 300 digits end each plain search, long before 1000
  // refinements.
  NaRun r(1, 1000, 1);
  r.polls.left = 1L << 40;
  const Term_* x = r.var("x", false);
  r.env->assert_formula(r.tm->make_equal(r.tm->make_times(x, x), r.tm->make_number(2)));
  const auto reason = [&](bool plain) -> std::string {
    try {
      if (plain)
        r.env->check();
      else
        r.env->check_with_assumptions({});
    } catch (const qrx::NaSolverInterface::error& e) {
      return e.what();
    }
    return "answered";
  };
  EXPECT_EQ(reason(false), "unknown (refinement limit reached)");
  EXPECT_EQ(reason(false), "unknown (lemma limit reached)");
  EXPECT_EQ(reason(true), "unknown (refinement limit reached)");
}

// The problem that build asserts, read after `shift` unrelated terms for
// each of the shifts, gets the lemmas of the first shift in the same order
// and its answer.
void expect_same_refinements(const std::vector<int>& shifts,
                             const std::function<void(NaRun&)>& build, int refinement_limit = 30,
                             int lemma_limit = 150, long polls = 50000) {
  std::vector<std::string> first;
  int first_answer = 0;
  for (int shift : shifts) {
    SCOPED_TRACE(shift);
    NaRun r(1, refinement_limit);
    r.lemmas.limit = lemma_limit;
    r.polls.left = polls;
    for (int k = 0; k < shift; ++k)
      r.tm->make_number(QNumber(1000 + k));
    build(r);
    const int answer = r.check();
    EXPECT_GT(r.lemmas.texts.size(), 5u);
    if (shift == shifts.front()) {
      first = r.lemmas.texts;
      first_answer = answer;
      continue;
    }
    EXPECT_EQ(answer, first_answer);
    EXPECT_EQ(r.lemmas.texts, first);
  }
}

// The refinements follow the terms, not their numbering: the same problem
// read after unrelated terms were made, which shifts every identifier,
// gets the same lemmas in the same order and the same answer.
// The model of a query after a popped one: the satisfiability check of the
// popped query (v0 * v1 = 2 with free factors) once stayed the model, so
// every value of the next query read "Invalid model" (the first steps of a
// k-induction over x' = x + 3, y' = y + h).
TEST(NaEnvironment, AQueryAfterAPoppedOneHasItsOwnModel) {
  NaRun r;
  TermManager& tm = *r.tm;
  const Term_* v00 = r.var("v0_0", true);
  const Term_* v10 = r.var("v1_0", true);
  const Term_* h0 = r.var("h_0", true);
  const Term_* v01 = r.var("v0_1", true);
  const Term_* v11 = r.var("v1_1", true);
  const auto num = [&](long n) { return tm.make_number(QNumber(n)); };
  const auto is_two = [&](const Term_* a, const Term_* b) {
    return tm.make_equal(tm.make_times(a, b), num(2));
  };
  const Term_* init = tm.make_and(tm.make_equal(v00, num(-2)), tm.make_equal(v10, num(1)));
  const Term_* trans = tm.make_and(tm.make_and(tm.make_equal(v01, tm.make_plus(v00, num(3))),
                                               tm.make_equal(v11, tm.make_plus(v10, h0))),
                                   tm.make_and(tm.make_leq(num(-2), h0), tm.make_leq(h0, num(2))));
  r.env->push_backtrack_point();
  r.env->assert_formula(is_two(v00, v10));
  ASSERT_EQ(r.check(), 1);
  r.env->pop_backtrack_point();
  r.env->push_backtrack_point();
  r.env->assert_formula(init);
  r.env->assert_formula(trans);
  r.env->assert_formula(tm.make_not(is_two(v00, v10)));
  r.env->assert_formula(is_two(v01, v11));
  ASSERT_EQ(r.check(), 1);
  const long expected[] = {-2, 1, 1, 2, 1};
  const Term_* vars[] = {v00, v10, v01, v11, h0};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Term_* v = r.env->get_model_value(vars[i]);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v, num(expected[i]));
  }
}

TEST(NaEnvironment, RefinementsDoNotDependOnTheNumberingOfTerms) {
  const std::string text =
      "(declare-fun v0 () Real)\n"
      "(declare-fun v1 () Real)\n"
      "(declare-fun v2 () Real)\n"
      "(declare-fun v3 () Real)\n"
      "(declare-fun v4 () Real)\n"
      "(assert (or (= (+ (+ 1 (* (- 2) v3)) (* (- 3) (* v1 v4))) (- 3)) (<= (+ (+ 4 (* (- 2) (* v2 "
      "v4))) (* (- 2) (* v3 v3))) 3)))\n"
      "(assert (= (+ (+ 1 (* 2 v4)) (* (- 1) v0)) 4))\n"
      "(assert (> (+ (+ (+ 1 (* 1 (* v0 v0))) (* (- 3) (* v1 v4))) (* (- 2) (* v3 v0))) (- 4)))\n"
      "(assert (<= (+ (+ 3 (* 2 (* v2 v4))) (* 2 (* v3 v2))) (- 2)))\n"
      "(assert (> (+ (+ 4 (* 1 (* v1 v0))) (* 2 (* v2 v3))) 3))\n"
      "(assert (= (+ (+ (+ 4 (* (- 2) v4)) (* 3 v3)) (* (- 1) v0)) 3))\n"
      "(assert (<= (+ (+ (+ (- 3) (* 4 v3)) (* (- 1) (* v4 v2))) (* (- 1) v4)) 1))\n";
  expect_same_refinements({0, 1, 2, 3, 5}, [&](NaRun& r) {
    std::istringstream in(text);
    r.env->assert_formula(r.env->from_smt2_script(in));
  });
}

// The same for a problem built term by term, as a program builds it, read
// under wider shifts (every table hashed by identifier then walks in
// another order): the values read while looking for wrong products become
// number terms, whose age orders the bounds of the bound lemmas.
TEST(NaEnvironment, RefinementsOfABuiltProblemDoNotDependOnTheNumberingOfTerms) {
  // c0 + Σ c·x·y (y < 0: c·x) ⋈ k, with ⋈ 0 for =, 1 for <=.
  struct Mono {
    long c;
    int x, y;
  };
  struct Atom {
    long c0;
    std::vector<Mono> monos;
    int rel;
    long k;
  };
  const std::vector<Atom> atoms = {
      {-1, {{-1, 2, -1}, {3, 3, 3}, {0, 3, -1}}, 0, 5},
      {-1, {{-3, 1, 0}, {0, 0, 3}, {2, 2, 1}, {1, 2, 2}}, 1, -1},
      {2, {{4, 3, 0}, {-4, 2, 1}}, 1, 5},
      {-2, {{-2, 0, 0}, {1, 1, 0}, {0, 2, 0}, {2, 1, -1}}, 0, 2},
      {2, {{-1, 0, -1}, {1, 0, 2}, {-2, 3, -1}, {4, 3, 3}}, 1, -4},
      {1, {{-1, 2, -1}, {-2, 3, 0}}, 1, -2},
      {1, {{1, 3, 1}, {-1, 1, 2}, {-1, 0, 1}, {3, 1, 1}}, 1, 3},
  };
  const auto build = [&](NaRun& r) {
    std::vector<const Term_*> v;
    for (int i = 0; i < 4; ++i)
      v.push_back(r.var("v" + std::to_string(i), false));
    for (const Atom& a : atoms) {
      const Term_* sum = r.tm->make_number(QNumber(a.c0));
      for (const Mono& m : a.monos) {
        const Term_* c = r.tm->make_number(QNumber(m.c));
        const Term_* x = v[static_cast<std::size_t>(m.x)];
        if (m.y >= 0) x = r.tm->make_times(x, v[static_cast<std::size_t>(m.y)]);
        sum = r.tm->make_plus(sum, r.tm->make_times(c, x));
      }
      const Term_* k = r.tm->make_number(QNumber(a.k));
      r.env->assert_formula(a.rel == 0 ? r.tm->make_equal(sum, k) : r.tm->make_leq(sum, k));
    }
  };
  // The default limits of the search; a lemma log and a poll budget wide
  // enough for the bound lemmas to come.
  expect_same_refinements({0, 7, 13}, build, -1, 2000, 1L << 40);
}

TEST(NaEnvironment, RandomProblemsAgreeWithZ3) {
  for (bool integer : {false, true}) {
    const Tallies t = differential(integer, 1000);
    std::printf("%s: %d sat, %d unsat, %d unknown\n", integer ? "QF_NIA" : "QF_NRA", t.sat, t.unsat,
                t.unknown);
    EXPECT_GT(t.sat, 400);
    EXPECT_GT(t.unsat, 150);
  }
}

// Products of three constants, whose bound lemmas can make monomials of their
// own, which the satisfiability check neither fixes nor takes the lemmas
// over: the answers agree with z3, and z3 accepts every model and lemma.
TEST(NaEnvironment, RandomCubicProblemsAgreeWithZ3) {
  const Tallies t = differential(false, 40, true);
  std::printf("cubic QF_NRA: %d sat, %d unsat, %d unknown\n", t.sat, t.unsat, t.unknown);
  EXPECT_GT(t.sat, 25);
  EXPECT_GT(t.unsat, 2);
}

} // namespace
} // namespace qrx_test
