// Integer reasoning of the interpolating solver whatever the number of
// interpolation groups, judged by z3: an IC3 unrolling that must stay
// unsatisfiable however its steps are grouped (empty groups included), with
// or without the splits of equalities no group covers, and random small
// integer unrollings asserted in 1 to 5 groups whose answers equal z3's and
// whose sequence interpolants hold (each prefix implies its interpolant,
// which contradicts the rest).
#include "qrx/env/Environment.h"
#include "qrx/laz/Solver.h"
#include "qrx/preprocessing/z3_terms.h"
#include "support/tests_dir.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Environment;
using qrx::Term_;
using qrx::TermManager;

void itp_config(qrx::Configuration& c) {
  c.interpolation = true;
  c.proof_generation = true;
  c.model_generation = true;
  c.preprocessor.toplevel_propagation = false;
}

// The conjunction of parts[from, to).
const Term_* conjunction(TermManager& tm, const std::vector<const Term_*>& parts, std::size_t from,
                         std::size_t to) {
  const Term_* out = tm.get_true_term();
  for (std::size_t i = from; i < to; ++i)
    out = tm.make_and(out, parts[i]);
  return out;
}

// Makes `groups` interpolation groups and asserts part i in group
// group_of[i]; the groups' identifiers.
std::vector<int> assert_grouped(Environment& env, const std::vector<const Term_*>& parts,
                                const std::vector<int>& group_of, int groups) {
  std::vector<int> ids;
  for (int g = 0; g < groups; ++g)
    ids.push_back(env.new_interpolation_group());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    env.set_interpolation_group(ids[static_cast<std::size_t>(group_of[i])]);
    env.assert_formula(parts[i]);
  }
  return ids;
}

// Asserts the parts as assert_grouped does, checks, and for an
// unsatisfiable answer checks every sequence interpolant with z3.
// With `refused` set, an interpolation that ends with an error is counted
// there instead of failing.
int check_grouped(Environment& env, const std::vector<const Term_*>& parts,
                  const std::vector<int>& group_of, int groups, int* refused = nullptr) {
  TermManager& tm = *env.get_term_manager();
  const std::vector<int> ids = assert_grouped(env, parts, group_of, groups);
  const int got = env.check();
  if (got != 0) return got;
  Z3Terms z3(tm);
  for (int cut = 1; cut < groups; ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    const std::vector<int> a_groups(ids.begin(), ids.begin() + cut);
    const Term_* itp = nullptr;
    if (refused == nullptr) {
      itp = env.get_interpolant(a_groups);
    } else {
      try {
        itp = env.get_interpolant(a_groups);
      } catch (const qrx::Exception&) {
        ++*refused;
        continue;
      }
    }
    EXPECT_NE(itp, nullptr);
    if (itp == nullptr) continue;
    std::vector<const Term_*> a, b;
    for (std::size_t i = 0; i < parts.size(); ++i)
      (group_of[i] < cut ? a : b).push_back(parts[i]);
    const Term_* fa = conjunction(tm, a, 0, a.size());
    const Term_* fb = conjunction(tm, b, 0, b.size());
    EXPECT_NE(z3.check(tm.make_and(fa, tm.make_not(itp))), Z3_L_TRUE)
        << "A does not imply " << itp->to_str();
    EXPECT_NE(z3.check(tm.make_and(itp, fb)), Z3_L_TRUE)
        << itp->to_str() << " is consistent with B";
  }
  return got;
}

// An interpolating environment's terms: integer constants, numbers and
// applications of one unary integer function f.
struct ItpConfig {
  ItpConfig() { itp_config(config); }
  qrx::Configuration config;
};
struct IntTerms : ItpConfig {
  const Term_* constant(const char* name) {
    return tm.make_constant(env.declare_function(name, tm.get_int_type()));
  }
  const Term_* num(int v) { return tm.make_number(qrx::QNumber(v)); }
  const Term_* app(const Term_* t) { return tm.make_uninterpreted_function(f, {t}); }

  Environment env{&config, false};
  TermManager& tm = *env.get_term_manager();
  const qrx::Symbol* f =
      env.declare_function("f", tm.get_function_type({tm.get_int_type()}, tm.get_int_type()));
};

TEST(InterpolationGroups, AnIc3UnrollingStaysUnsatisfiableInAnyGrouping) {
  const std::filesystem::path path = std::filesystem::path(WARDEX_TESTS_DIR) /
                                     "fixtures/interpolation/ic3_unrolling_11_steps.smt2";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  qrx::Configuration config;
  itp_config(config);
  Environment reader(&config, false);
  std::istringstream is(text.str());
  std::vector<const Term_*> terms;
  std::vector<Environment::Annotation> notes;
  reader.from_smt2_script(is, terms, notes);
  std::vector<const Term_*> parts;
  std::vector<int> step;
  std::map<std::string, int> step_of;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (notes[i].first != "interpolation-group") continue;
    const auto [it, fresh] = step_of.emplace(notes[i].second, static_cast<int>(step_of.size()));
    parts.push_back(terms[i]);
    step.push_back(it->second);
  }
  const int steps = static_cast<int>(step_of.size());
  ASSERT_EQ(steps, 11);
  struct Layout {
    const char* name;
    int groups;
    int (*group)(int step, int groups);
  };
  const Layout layouts[] = {
      {"a group per step", steps, [](int s, int) { return s; }},
      {"all in one of one", 1, [](int, int) { return 0; }},
      {"all in one of two", 2, [](int, int) { return 0; }},
      {"all in one of three", 3, [](int, int) { return 0; }},
      {"all in one of eleven", steps, [](int, int) { return 0; }},
      {"three blocks", 3, [](int s, int g) { return s * g / 11; }},
      {"five blocks", 5, [](int s, int g) { return s * g / 11; }},
  };
  for (bool split : {true, false})
    for (const Layout& l : layouts) {
      SCOPED_TRACE(std::string(l.name) + (split ? "" : ", mixed equalities not split"));
      qrx::Configuration c;
      itp_config(c);
      c.theory.la.interpolation_laz_split_mixed_eq = split;
      Environment env(&c, reader.get_term_manager(), false);
      std::vector<int> group_of;
      for (int s : step)
        group_of.push_back(l.group(s, l.groups));
      EXPECT_EQ(check_grouped(env, parts, group_of, l.groups), 0);
    }
}

// An equality of terms no group covers between a chain of three groups:
// x0 lies in [x2, x2 + 1] through y, and the function f tells x0 apart
// from x2 and x2 + 1. Over the rationals x0 = x2 + 1/2 satisfies it; over
// the integers it is unsatisfiable, whichever groups hold the parts.
TEST(InterpolationGroups, AnEqualityNoGroupCoversKeepsAnswerAndInterpolantsSound) {
  IntTerms s;
  TermManager& tm = s.tm;
  const Term_ *x0 = s.constant("x0"), *y = s.constant("y"), *x2 = s.constant("x2");
  const auto app = [&](const Term_* t) { return s.app(t); };
  const auto num = [&](int v) { return s.num(v); };
  const std::vector<const Term_*> parts{
      tm.make_and(tm.make_equal(app(x0), num(1)),
                  tm.make_and(tm.make_leq(y, x0), tm.make_leq(x0, tm.make_plus(y, num(1))))),
      tm.make_equal(tm.make_times(num(2), y), tm.make_times(num(2), x2)),
      tm.make_and(tm.make_equal(app(x2), num(0)),
                  tm.make_equal(app(tm.make_plus(x2, num(1))), num(0))),
  };
  struct Layout {
    int groups;
    std::vector<int> group_of;
  };
  for (const Layout& l : {Layout{3, {0, 1, 2}}, Layout{2, {0, 0, 1}}, Layout{2, {0, 1, 1}},
                          Layout{1, {0, 0, 0}}, Layout{5, {0, 2, 4}}}) {
    SCOPED_TRACE(std::to_string(l.groups) + " groups, last part in " +
                 std::to_string(l.group_of.back()));
    Environment e(&s.config, &tm, false);
    EXPECT_EQ(check_grouped(e, parts, l.group_of, l.groups), 0);
  }
}

// a = c + 2k and b = c + 2m, both within [c, c + 1], and f tells a apart
// from b: over the integers a = c = b, unsatisfiable; over the rationals
// a = c + 1/2 satisfies it. With a and b in groups apart, the equality a = b
// that the theories exchange is covered by no group. Not splitting it, the
// solver leaves its disequality to the rational solver: it answers unsat or
// unknown then, never sat.
TEST(InterpolationGroups, AnIntegerDisequalityNoGroupCoversIsNeverSatisfiedRationallyOnly) {
  IntTerms s;
  TermManager& tm = s.tm;
  const Term_ *a = s.constant("a"), *b = s.constant("b"), *base = s.constant("c");
  const Term_ *k = s.constant("k"), *m = s.constant("m");
  // v = base + 2 w, base <= v <= base + 1, f(v) = value.
  const auto part = [&](const Term_* v, const Term_* w, int value) {
    const Term_* gap = tm.make_plus(v, tm.make_times(s.num(-1), base));
    return tm.make_and(
        tm.make_and(tm.make_equal(v, tm.make_plus(base, tm.make_times(s.num(2), w))),
                    tm.make_and(tm.make_leq(s.num(0), gap), tm.make_leq(gap, s.num(1)))),
        tm.make_equal(s.app(v), s.num(value)));
  };
  const std::vector<const Term_*> parts{part(a, k, 0), part(b, m, 1)};
  Z3Terms z3(tm);
  ASSERT_EQ(z3.check(conjunction(tm, parts, 0, parts.size())), Z3_L_FALSE);
  struct Layout {
    int groups;
    std::vector<int> group_of;
  };
  for (bool split : {true, false})
    for (const Layout& l : {Layout{1, {0, 0}}, Layout{2, {0, 1}}, Layout{3, {0, 2}}}) {
      SCOPED_TRACE(std::to_string(l.groups) + " groups" + (split ? "" : ", not split"));
      qrx::Configuration cfg;
      itp_config(cfg);
      cfg.theory.la.interpolation_laz_split_mixed_eq = split;
      Environment e(&cfg, &tm, false);
      assert_grouped(e, parts, l.group_of, l.groups);
      try {
        EXPECT_EQ(e.check(), 0);
      } catch (const qrx::laz::Solver::limit_reached&) {
        EXPECT_FALSE(split) << "unknown with every split";
      }
    }
}

// A random unrolling over two integer state variables: steps that add,
// scale or reset under a guard, integer equalities and disequalities among
// the steps' values, and a final target of equalities.
std::vector<const Term_*> random_unrolling(TermManager& tm, std::mt19937& rng, int steps) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto num = [&](int v) { return tm.make_number(qrx::QNumber(v)); };
  std::vector<const Term_*> x, y;
  for (int i = 0; i <= steps; ++i) {
    x.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_int_type())));
    y.push_back(tm.make_constant(tm.make_symbol("y" + std::to_string(i), tm.get_int_type())));
  }
  std::vector<const Term_*> parts{
      tm.make_and(tm.make_equal(x[0], num(pick(-2, 2))), tm.make_leq(num(0), y[0]))};
  for (int i = 0; i < steps; ++i) {
    const Term_* guard = tm.make_leq(x[i], tm.make_plus(y[i], num(pick(-3, 3))));
    const Term_* grow = tm.make_plus(tm.make_times(num(pick(1, 3)), x[i]), num(pick(-2, 3)));
    const Term_* other = pick(0, 1) == 0 ? num(pick(-1, 1)) : tm.make_plus(y[i], num(pick(-2, 2)));
    std::vector<const Term_*> conj{
        tm.make_equal(x[i + 1], tm.make_term_ite(guard, grow, other)),
        tm.make_equal(tm.make_times(num(2), y[i + 1]),
                      tm.make_plus(y[i], tm.make_plus(x[i], num(pick(0, 1))))),
    };
    if (pick(0, 2) == 0)
      conj.push_back(
          tm.make_not(tm.make_equal(x[i + 1], tm.make_plus(y[i + 1], num(pick(-1, 1))))));
    if (pick(0, 2) == 0)
      conj.push_back(tm.make_or(
          tm.make_equal(x[i + 1], x[i]),
          tm.make_equal(tm.make_times(num(3), x[i + 1]), tm.make_plus(y[i], num(pick(0, 2))))));
    parts.push_back(conjunction(tm, conj, 0, conj.size()));
  }
  const Term_* target =
      tm.make_or(tm.make_equal(x[steps], num(pick(-3, 6))),
                 tm.make_equal(x[steps], tm.make_plus(y[steps], num(pick(-2, 2)))));
  if (pick(0, 1) == 0)
    target = tm.make_and(target, tm.make_not(tm.make_equal(y[steps], num(pick(-1, 2)))));
  parts.push_back(target);
  return parts;
}

TEST(InterpolationGroups, RandomIntegerUnrollingsAgreeWithZ3InOneToFiveGroups) {
  std::mt19937 rng(20261231);
  int unsat = 0, sat = 0;
  for (int round = 0; round < 100; ++round) {
    const int steps = 2 + round % 4;
    const int groups = 1 + round % 5;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(groups) + " groups");
    qrx::Configuration config;
    itp_config(config);
    Environment env(&config, false);
    TermManager& tm = *env.get_term_manager();
    const std::vector<const Term_*> parts = random_unrolling(tm, rng, steps);
    std::vector<int> group_of;
    for (std::size_t i = 0; i < parts.size(); ++i)
      group_of.push_back(static_cast<int>(i * static_cast<std::size_t>(groups) / parts.size()));
    Z3Terms z3(tm);
    const Z3_lbool want = z3.check(conjunction(tm, parts, 0, parts.size()));
    const int got = check_grouped(env, parts, group_of, groups);
    if (want == Z3_L_UNDEF) continue;
    EXPECT_EQ(got, want == Z3_L_TRUE ? 1 : 0);
    ++(got == 0 ? unsat : sat);
  }
  EXPECT_GE(unsat, 10);
  EXPECT_GE(sat, 5);
}

// A random integer unrolling that applies f and g to each step's value:
// the steps add 0, 1 or 2 under a guard of the step before, the target asks
// the last value back at the first and some function values of two steps
// apart to differ. The equalities of steps' values that the function
// theory needs are covered by no group once the steps are apart.
std::vector<const Term_*> random_function_unrolling(Environment& env, std::mt19937& rng,
                                                    int steps) {
  TermManager& tm = *env.get_term_manager();
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto num = [&](int v) { return tm.make_number(qrx::QNumber(v)); };
  const qrx::Type* n = tm.get_int_type();
  const qrx::Symbol* f = env.declare_function("f", tm.get_function_type({n}, n));
  const qrx::Symbol* g = env.declare_function("g", tm.get_function_type({n}, n));
  const auto constant = [&](const std::string& name, const qrx::Type* t) {
    return tm.make_constant(env.declare_function(name, t));
  };
  std::vector<const Term_*> x, y, z;
  for (int i = 0; i <= steps; ++i) {
    x.push_back(constant("x" + std::to_string(i), n));
    y.push_back(constant("y" + std::to_string(i), n));
    z.push_back(constant("z" + std::to_string(i), n));
  }
  std::vector<const Term_*> parts{tm.make_equal(x[0], num(pick(-1, 1)))};
  for (int i = 1; i <= steps; ++i) {
    const Term_* guard = tm.make_or(constant("b" + std::to_string(i), tm.get_bool_type()),
                                    tm.make_leq(y[i - 1], num(pick(-2, 2))));
    const Term_* d = tm.make_term_ite(guard, num(pick(0, 1)), num(pick(0, 2)));
    const std::vector<const Term_*> step{
        tm.make_equal(x[i], tm.make_plus(x[i - 1], d)),
        tm.make_equal(y[i], tm.make_uninterpreted_function(f, {x[i]})),
        tm.make_equal(z[i], tm.make_uninterpreted_function(g, {x[i]}))};
    parts.push_back(conjunction(tm, step, 0, step.size()));
  }
  const Term_* differ = tm.get_false_term();
  for (int k = 0; k < 6; ++k) {
    const int a = pick(1, steps), b = pick(1, steps);
    if (a == b) continue;
    const Term_* d =
        tm.make_not(pick(0, 1) != 0 ? tm.make_equal(y[a], y[b]) : tm.make_equal(z[a], z[b]));
    differ = tm.make_or(
        differ, pick(0, 1) != 0 ? d : tm.make_and(d, tm.make_not(tm.make_equal(y[b], z[a]))));
  }
  parts.push_back(tm.make_and(tm.make_leq(x[steps], x[0]), differ));
  return parts;
}

// Every such unrolling is unsatisfiable (the values never decrease, so all
// are equal). Each sequence interpolant passes z3's judgement; the
// interpolator may refuse a cut with an error (some splits of the
// arithmetic proofs are refused: about 1 cut in 450), but never gives a
// wrong interpolant or stops the process, as it once did on a split
// equality whose premise was no split lemma (three of these rounds).
TEST(InterpolationGroups, FunctionValuesOfStepsApartGiveSoundSequenceInterpolants) {
  std::mt19937 rng(7);
  int refused = 0, cuts = 0;
  for (int round = 0; round < 500; ++round) {
    const int steps = 4 + round % 6;
    SCOPED_TRACE("round " + std::to_string(round));
    qrx::Configuration config;
    itp_config(config);
    Environment env(&config, false);
    const std::vector<const Term_*> parts = random_function_unrolling(env, rng, steps);
    std::vector<int> group_of;
    for (std::size_t i = 0; i < parts.size(); ++i)
      group_of.push_back(static_cast<int>(i));
    const int groups = static_cast<int>(parts.size());
    EXPECT_EQ(check_grouped(env, parts, group_of, groups, &refused), 0);
    cuts += groups - 1;
  }
  EXPECT_LT(refused * 10, cuts);
}

} // namespace
} // namespace qrx_test
