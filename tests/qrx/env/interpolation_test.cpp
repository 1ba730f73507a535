// Interpolants from the environment, judged by z3: for random A/B pairs of
// several logics whose conjunction is unsatisfiable, A implies the
// interpolant, the interpolant contradicts B and it names only symbols A
// and B share. Beside that the groups' rules and errors, the interpolants
// of a formula that preprocessing reduced to false, and simplification.
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"
#include "qrx/error_text.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <set>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Environment;
using qrx::Symbol;
using qrx::Term_;
using qrx::TermManager;

qrx::Configuration& itp_config(qrx::Configuration& c) {
  c.interpolation = true;
  c.proof_generation = true;
  c.preprocessor.toplevel_propagation = false;
  return c;
}

// The uninterpreted symbols (constants and functions) under t.
std::set<const Symbol*> symbols_of(TermManager& tm, const Term_* t) {
  std::set<const Symbol*> out;
  std::set<const Term_*> seen;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) continue;
    const Symbol* s = u->get_symbol();
    if (tm.is_constant(s) || tm.is_uninterpreted_function(s)) out.insert(s);
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      todo.push_back(u->get_child(i));
  }
  return out;
}

// z3's judgement of an interpolant of A against B: A implies it, it
// contradicts B, and it names only symbols A and B share.
void expect_interpolant(TermManager& tm, const Term_* a, const Term_* b, const Term_* itp) {
  Z3Terms z3(tm);
  EXPECT_EQ(z3.check(tm.make_and(a, tm.make_not(itp))), Z3_L_FALSE) << itp->to_str();
  EXPECT_EQ(z3.check(tm.make_and(itp, b)), Z3_L_FALSE) << itp->to_str();
  const std::set<const Symbol*> in_a = symbols_of(tm, a), in_b = symbols_of(tm, b);
  for (const Symbol* s : symbols_of(tm, itp)) {
    EXPECT_TRUE(in_a.count(s) != 0 && in_b.count(s) != 0)
        << s->get_name() << " is not shared, in " << itp->to_str();
  }
}

// A asserted in one interpolation group and B in another; their groups.
std::pair<int, int> assert_pair(Environment& env, const Term_* a, const Term_* b) {
  const int ga = env.new_interpolation_group();
  const int gb = env.new_interpolation_group();
  env.set_interpolation_group(ga);
  env.assert_formula(a);
  env.set_interpolation_group(gb);
  env.assert_formula(b);
  return {ga, gb};
}

// A asserted in one group and B in another: the pair is unsatisfiable and
// the interpolant of A's group passes z3's judgement.
void expect_interpolant_of_pair(Environment& env, const Term_* a, const Term_* b) {
  const int ga = assert_pair(env, a, b).first;
  ASSERT_EQ(env.check(), 0);
  const Term_* itp = env.get_interpolant({ga});
  ASSERT_NE(itp, nullptr);
  expect_interpolant(*env.get_term_manager(), a, b, itp);
}

// The formula with its i-th constant (when it has one) renamed to a fresh
// constant `name`, so that each side of a pair has a symbol of its own.
const Term_* rename(TermManager& tm, const RandomFormula& f, std::size_t i,
                    const std::string& name) {
  if (i >= f.constants.size()) return f.term;
  const Term_* from = f.constants[i];
  const Term_* to = tm.make_constant(tm.make_symbol(name, TermManager::type_of(from)));
  return tm.substitute(f.term, {from}, {to});
}

struct PairRun {
  int unsat = 0, sat = 0;
};

// count A/B pairs of one logic through the environment.
PairRun interpolate_pairs(Logic logic, std::uint64_t seed, int count, int mode) {
  PairRun run;
  FormulaGenerator gen(logic, seed);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(std::string(logic_name(logic)) + " pair " + std::to_string(i) + " mode " +
                 std::to_string(mode));
    qrx::Configuration config;
    itp_config(config).dpll.interpolation_mode = mode;
    Environment env(&config, false);
    TermManager& tm = *env.get_term_manager();
    const RandomFormula fa = gen.next(tm);
    const RandomFormula fb = gen.next(tm);
    const Term_* a = rename(tm, fa, 0, "a_local" + std::to_string(i));
    const Term_* b = rename(tm, fb, 1, "b_local" + std::to_string(i));
    const auto [ga, gb] = assert_pair(env, a, b);
    Z3Terms z3(tm);
    const Z3_lbool want = z3.check(tm.make_and(a, b));
    const int got = env.check();
    if (want != Z3_L_UNDEF) {
      EXPECT_EQ(got, want == Z3_L_TRUE ? 1 : 0);
    }
    if (got != 0) {
      ++run.sat;
      continue;
    }
    ++run.unsat;
    const Term_* itp = env.get_interpolant({ga});
    EXPECT_NE(itp, nullptr);
    if (itp == nullptr) continue;
    EXPECT_EQ(z3.check(tm.make_and(a, tm.make_not(itp))), Z3_L_FALSE)
        << "A does not imply " << itp->to_str();
    EXPECT_EQ(z3.check(tm.make_and(itp, b)), Z3_L_FALSE)
        << itp->to_str() << " is consistent with B";
    const std::set<const Symbol*> in_a = symbols_of(tm, a), in_b = symbols_of(tm, b);
    for (const Symbol* s : symbols_of(tm, itp)) {
      EXPECT_TRUE(in_a.count(s) != 0 && in_b.count(s) != 0)
          << s->get_name() << " is not shared, in " << itp->to_str();
    }
    // The reversed partition, from the same cached proof.
    const Term_* back = env.get_interpolant({gb});
    EXPECT_EQ(z3.check(tm.make_and(b, tm.make_not(back))), Z3_L_FALSE) << back->to_str();
    EXPECT_EQ(z3.check(tm.make_and(back, a)), Z3_L_FALSE) << back->to_str();
  }
  return run;
}

TEST(EnvironmentInterpolation, InterpolantsOfRandomPairsHoldForZ3) {
  struct Case {
    Logic logic;
    int count;
  };
  for (const Case& c : {Case{Logic::QF_LRA, 30}, Case{Logic::QF_UF, 30}, Case{Logic::QF_UFLRA, 30}})
    for (int mode = 0; mode < 3; ++mode) {
      const PairRun run = interpolate_pairs(c.logic, 11 + mode, c.count, mode);
      EXPECT_GE(run.unsat, 5) << logic_name(c.logic);
    }
}

TEST(EnvironmentInterpolation, MixedEqualitiesOfArithmeticAndFunctions) {
  // A gives a <= b, B gives b <= a and f(a) + 1 <= f(b): the equality a = b
  // that the function theory needs is derived from both sides, so the
  // arithmetic proof must be split over a shared term.
  for (bool integer : {false, true}) {
    for (int shape = 0; shape < 2; ++shape) {
      SCOPED_TRACE(std::string(integer ? "Int" : "Real") + " shape " + std::to_string(shape));
      qrx::Configuration config;
      itp_config(config);
      Environment env(&config, false);
      TermManager& tm = *env.get_term_manager();
      const qrx::Type* n = integer ? tm.get_int_type() : tm.get_real_type();
      auto constant = [&](const char* name) {
        return tm.make_constant(env.declare_function(name, n));
      };
      const Term_ *a = constant("a"), *b = constant("b"), *x = constant("x");
      const qrx::Symbol* f = env.declare_function("f", tm.get_function_type({n}, n));
      const Term_* A =
          shape == 0 ? tm.make_and(tm.make_leq(a, x), tm.make_leq(x, b)) : tm.make_leq(a, b);
      const Term_* B = tm.make_and(
          tm.make_leq(b, a),
          tm.make_leq(tm.make_plus(tm.make_uninterpreted_function(f, {a}), tm.make_number(1)),
                      tm.make_uninterpreted_function(f, {b})));
      expect_interpolant_of_pair(env, A, B);
    }
  }
}

TEST(EnvironmentInterpolation, IntegerSumsOfRealFunctionValuesSplitThroughASharedSum) {
  // A gives a = f(x, y) and y + a <= 8, B gives x = u, y = v, b = f(u, v)
  // and v + b >= 9, over integers with f from reals to reals (a of A, u, v
  // and b of B, x and y shared). The function theory derives y + a = v + b
  // by congruence over the sum; that equality mixes the sides, and the
  // shared term it is split through is y + f(x, y), a rational sum of an
  // integer and a real term. With a unary f x is left out.
  for (int arity : {1, 2}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE("arity " + std::to_string(arity) + (reversed ? " B first" : " A first"));
      qrx::Configuration config;
      itp_config(config);
      Environment env(&config, false);
      TermManager& tm = *env.get_term_manager();
      auto integer = [&](const char* name) {
        return tm.make_constant(env.declare_function(name, tm.get_int_type()));
      };
      const Term_ *x = integer("x"), *y = integer("y"), *a = integer("a");
      const Term_ *u = integer("u"), *v = integer("v"), *b = integer("b");
      const qrx::Type* r = tm.get_real_type();
      const std::vector<const qrx::Type*> args(static_cast<std::size_t>(arity), r);
      const qrx::Symbol* f = env.declare_function("f", tm.get_function_type(args, r));
      auto apply = [&](const Term_* p, const Term_* q) {
        return arity == 1 ? tm.make_uninterpreted_function(f, {q})
                          : tm.make_uninterpreted_function(f, {p, q});
      };
      const Term_* A = tm.make_and(tm.make_equal(a, apply(x, y)),
                                   tm.make_leq(tm.make_plus(y, a), tm.make_number(8)));
      const Term_* B = tm.make_and(tm.make_and(tm.make_equal(y, v), tm.make_equal(b, apply(u, v))),
                                   tm.make_leq(tm.make_number(9), tm.make_plus(v, b)));
      if (arity == 2) B = tm.make_and(tm.make_equal(x, u), B);
      const int g1 = env.new_interpolation_group();
      const int g2 = env.new_interpolation_group();
      env.set_interpolation_group(reversed ? g2 : g1);
      env.assert_formula(A);
      env.set_interpolation_group(reversed ? g1 : g2);
      env.assert_formula(B);
      ASSERT_EQ(env.check(), 0);
      const Term_* of_a = env.get_interpolant({reversed ? g2 : g1});
      ASSERT_NE(of_a, nullptr);
      expect_interpolant(tm, A, B, of_a);
      const Term_* of_b = env.get_interpolant({reversed ? g1 : g2});
      ASSERT_NE(of_b, nullptr);
      expect_interpolant(tm, B, A, of_b);
    }
  }
}

// One interpolation group per step of an unrolling that reaches no bad
// state. One environment answers every prefix on its refutation, twice and
// in both orders (the later queries take theory lemmas' interpolants
// computed for earlier ones); a fresh environment per prefix answers that
// prefix alone, first on its refutation. Both give the same term, and z3
// confirms that the prefix implies it and that the rest contradicts it.
TEST(EnvironmentInterpolation, StrictSummariesAfterAnIntegerTighteningOfMixedSums) {
  // An unrolling of a linearised integer model, cut to one refutation: A
  // holds five steps whose products are values of a real function f, with
  // the strict 0 + v0@3 < v0@4 and v0@3 - f(1, 2) > -1; B holds the last
  // step from the shared v0@4, v1@4 and v2@4 to v0@4 <= -3. The refutation
  // rounds an integer sum of A and then adds A's strict constraints, so
  // that the interpolant's summary over its tightening variable is strict.
  qrx::Configuration config;
  itp_config(config);
  Environment env(&config, false);
  TermManager& tm = *env.get_term_manager();
  const qrx::Type* r = tm.get_real_type();
  const qrx::Symbol* f = env.declare_function("f", tm.get_function_type({r, r}, r));
  auto var = [&](const std::string& name) {
    return tm.make_constant(env.declare_function(name.c_str(), tm.get_int_type()));
  };
  std::vector<const Term_*> v0, v1, v2, m;
  for (int k = 0; k <= 5; ++k) {
    v0.push_back(var("v0_" + std::to_string(k)));
    v1.push_back(var("v1_" + std::to_string(k)));
    v2.push_back(var("v2_" + std::to_string(k)));
    m.push_back(var("m_" + std::to_string(k)));
  }
  const Term_* m0b = var("m0b");
  auto n = [&](int k) { return tm.make_number(k); };
  // sum of c * t, one pair after the other.
  auto sum = [&](std::vector<std::pair<int, const Term_*>> ts) {
    const Term_* out = nullptr;
    for (const auto& [c, t] : ts) {
      const Term_* p = c == 1 ? t : tm.make_times(n(c), t);
      out = out == nullptr ? p : tm.make_plus(out, p);
    }
    return out;
  };
  auto eq = [&](const Term_* a, int k) { return tm.make_equal(a, n(k)); };
  auto lt = [&](const Term_* a, const Term_* b) { return tm.make_not(tm.make_leq(b, a)); };
  auto all = [&](const std::vector<const Term_*>& fs) {
    const Term_* out = tm.get_true_term();
    for (const Term_* g : fs)
      out = tm.make_and(out, g);
    return out;
  };
  const Term_* f12 = tm.make_uninterpreted_function(f, {n(1), n(2)});
  const Term_* f_1 = tm.make_uninterpreted_function(f, {v0[1], v2[1]});
  std::vector<const Term_*> a_parts{lt(v0[3], v0[4]),
                                    tm.make_leq(f_1, n(0)),
                                    tm.make_equal(m[1], f_1),
                                    eq(v2[0], 2),
                                    eq(v1[0], 1),
                                    lt(v0[0], n(-1)),
                                    eq(v2[3], 2),
                                    eq(sum({{1, v0[1]}, {-1, m0b}}), -1),
                                    lt(n(-1), sum({{1, v0[3]}, {-1, f12}})),
                                    tm.make_leq(sum({{1, v0[2]}, {-1, f12}}), n(-1))};
  for (int k = 0; k <= 3; ++k) {
    a_parts.push_back(eq(sum({{2, v1[k]}, {1, v0[k]}, {-1, v2[k + 1]}}), -1));
    a_parts.push_back(eq(sum({{1, v2[k]}, {-1, v1[k + 1]}, {1, m[k]}}), -2));
  }
  const Term_* A = all(a_parts);
  const Term_* B = all({eq(sum({{2, v1[4]}, {1, v0[4]}, {-1, v2[5]}}), -1), eq(v2[5], 2),
                        lt(v0[4], n(-2)), eq(v2[4], 2)});
  expect_interpolant_of_pair(env, A, B);
}

TEST(EnvironmentInterpolation, PrefixesOfOneRefutationAnswerAsFirstQueries) {
  struct Case {
    const char* name;
    bool integer;
    int steps;
    bool in_point; // the parts asserted inside a backtrack point
  };
  // Integer: x steps by 2 from 0 up to 6 and goes back to 0, and is never
  // 5 (the parity of x is needed). Real: x steps by 1 from 0 and stays
  // below 6 for 5 steps.
  for (const Case& c :
       {Case{"parity", true, 6, false}, Case{"counter", false, 5, false},
        Case{"parity in a point", true, 6, true}, Case{"counter in a point", false, 5, true}}) {
    SCOPED_TRACE(c.name);
    qrx::Configuration config;
    itp_config(config);
    Environment env(&config, false);
    TermManager& tm = *env.get_term_manager();
    const qrx::Type* n = c.integer ? tm.get_int_type() : tm.get_real_type();
    std::vector<const Term_*> x;
    for (int i = 0; i <= c.steps; ++i)
      x.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), n)));
    std::vector<const Term_*> parts{tm.make_equal(x[0], tm.make_number(0))};
    for (int i = 0; i < c.steps; ++i) {
      const Term_* step =
          c.integer ? tm.make_term_ite(tm.make_leq(x[i], tm.make_number(5)),
                                       tm.make_plus(x[i], tm.make_number(2)), tm.make_number(0))
                    : tm.make_plus(x[i], tm.make_number(1));
      const Term_* t = tm.make_equal(x[i + 1], step);
      if (i == 0) t = tm.make_and(parts[0], t);
      if (i == 0)
        parts[0] = t;
      else
        parts.push_back(t);
    }
    parts.push_back(c.integer ? tm.make_equal(x[c.steps], tm.make_number(5))
                              : tm.make_leq(tm.make_number(6), x[c.steps]));
    auto load = [&](Environment& e) {
      if (c.in_point) e.push_backtrack_point();
      std::vector<int> groups;
      for (const Term_* p : parts) {
        groups.push_back(e.new_interpolation_group());
        e.set_interpolation_group(groups.back());
        e.assert_formula(p);
      }
      return groups;
    };
    const std::vector<int> groups = load(env);
    ASSERT_EQ(env.check(), 0);
    const std::size_t k = parts.size() - 1;
    std::vector<const Term_*> cached(k + 1, nullptr);
    for (int round = 0; round < 2; ++round)
      for (std::size_t q = 1; q <= k; ++q) {
        const std::size_t j = round == 0 ? q : k + 1 - q;
        const Term_* i = env.get_interpolant(std::vector<int>(groups.begin(), groups.begin() + j));
        ASSERT_NE(i, nullptr);
        if (round == 1) {
          EXPECT_EQ(i, cached[j]) << "prefix " << j << ": " << i->to_str();
        }
        cached[j] = i;
      }
    Z3Terms z3(tm);
    // The first j parts imply it and the rest contradict it.
    auto expect_sound = [&](std::size_t j, const Term_* itp) {
      const Term_* a = tm.get_true_term();
      const Term_* b = tm.get_true_term();
      for (std::size_t p = 0; p < parts.size(); ++p)
        (p < j ? a : b) = tm.make_and(p < j ? a : b, parts[p]);
      EXPECT_EQ(z3.check(tm.make_and(a, tm.make_not(itp))), Z3_L_FALSE) << itp->to_str();
      EXPECT_EQ(z3.check(tm.make_and(itp, b)), Z3_L_FALSE) << itp->to_str();
    };
    for (std::size_t j = 1; j <= k; ++j) {
      SCOPED_TRACE("prefix " + std::to_string(j));
      Environment alone(&config, &tm, false);
      const std::vector<int> g = load(alone);
      ASSERT_EQ(alone.check(), 0);
      EXPECT_EQ(alone.get_interpolant(std::vector<int>(g.begin(), g.begin() + j)), cached[j])
          << cached[j]->to_str();
      expect_sound(j, cached[j]);
    }
    if (!c.in_point) continue;
    // The same parts again after the pop: the prefixes of the new
    // refutation, nothing kept of the popped one.
    env.pop_backtrack_point();
    const std::vector<int> again = load(env);
    ASSERT_EQ(env.check(), 0);
    for (std::size_t j = 1; j <= k; ++j) {
      SCOPED_TRACE("again, prefix " + std::to_string(j));
      const Term_* i = env.get_interpolant(std::vector<int>(again.begin(), again.begin() + j));
      ASSERT_NE(i, nullptr);
      expect_sound(j, i);
    }
  }
}

struct GroupsTest : ::testing::Test {
  qrx::Configuration config;
  const Term_* boolean(Environment& env, const char* name) {
    TermManager* tm = env.get_term_manager();
    return tm->make_constant(env.declare_function(name, tm->get_bool_type()));
  }
};

TEST_F(GroupsTest, AnAtomAgainstItsNegation) {
  Environment env(&itp_config(config), false);
  TermManager& tm = *env.get_term_manager();
  const Term_* a = boolean(env, "a");
  const Term_* b = boolean(env, "b");
  const int g0 = env.new_interpolation_group();
  const int g1 = env.new_interpolation_group();
  env.set_interpolation_group(g0);
  env.assert_formula(tm.make_and(a, tm.make_or(a, b)));
  env.set_interpolation_group(g1);
  env.assert_formula(tm.make_not(a));
  ASSERT_EQ(env.check(), 0);
  EXPECT_EQ(env.get_interpolant({g0}), a);
  EXPECT_EQ(env.get_interpolant({g1}), tm.make_not(a));
  EXPECT_EQ(env.get_interpolant({}), tm.get_true_term());
  EXPECT_EQ(env.get_interpolant({g0, g1}), tm.get_false_term());
}

TEST_F(GroupsTest, AFormulaReducedToFalseNeedsNoProof) {
  config.interpolation = true; // and no proof generation
  Environment env(&config, false);
  TermManager& tm = *env.get_term_manager();
  const int g0 = env.new_interpolation_group();
  const int g1 = env.new_interpolation_group();
  env.set_interpolation_group(g0);
  env.assert_formula(boolean(env, "p"));
  env.set_interpolation_group(g1);
  env.assert_formula(tm.get_false_term());
  ASSERT_EQ(env.check(), 0);
  EXPECT_EQ(env.get_interpolant({g1}), tm.get_false_term());
  EXPECT_EQ(env.get_interpolant({g0}), tm.get_true_term());
  EXPECT_EQ(env.get_interpolant({}), tm.get_true_term());
}

TEST_F(GroupsTest, RefusedRequests) {
  {
    Environment env(&itp_config(config), false);
    env.new_interpolation_group();
    env.new_interpolation_group();
    EXPECT_EQ(message_of([&] { env.set_interpolation_group(5); }), "Invalid interpolation group");
    EXPECT_EQ(message_of([&] { env.set_interpolation_group(-1); }), "Invalid interpolation group");
    EXPECT_EQ(message_of([&] { env.get_interpolant({0}); }), "the environment status is not UNSAT");
    env.set_interpolation_group(1);
    env.assert_formula(boolean(env, "q"));
    ASSERT_EQ(env.check(), 1);
    EXPECT_EQ(message_of([&] { env.get_interpolant({0}); }), "the environment status is not UNSAT");
    // Unsatisfiable without a refutation of the engine.
    qrx::Configuration no_proofs;
    no_proofs.interpolation = true;
    no_proofs.preprocessor.toplevel_propagation = false;
    Environment bare(&no_proofs, false);
    const Term_* r = boolean(bare, "r");
    bare.set_interpolation_group(bare.new_interpolation_group());
    bare.assert_formula(r);
    bare.assert_formula(bare.get_term_manager()->make_not(r));
    ASSERT_EQ(bare.check(), 0);
    EXPECT_EQ(message_of([&] { bare.get_interpolant({0}); }),
              "no unsat proof for computing the interpolant");
  }
  qrx::Configuration plain;
  Environment off(&plain, false);
  const std::string off_text = "Interpolation not enabled in this environment";
  EXPECT_EQ(message_of([&] { off.new_interpolation_group(); }), off_text);
  EXPECT_EQ(message_of([&] { off.set_interpolation_group(0); }), off_text);
  EXPECT_EQ(message_of([&] { off.get_interpolant({}); }), off_text);
}

// The groups and the caller's current group outlive the checks and the
// collections between the assertions: a formula asserted after them, with
// or without setting its group again, lands in the group the caller set,
// and every interpolant after them passes z3's judgement.
TEST_F(GroupsTest, GroupsOutliveChecksAndCollections) {
  enum Op { ASSERT, SET_GROUP, SOLVE, COLLECT };
  struct Step {
    Op op;
    int arg;        // the group set, the formula asserted, the answer
    int group = -1; // the group the caller means for an asserted formula
  };
  // Formulas 0-4 over a, b (Booleans) and x, y (integers).
  const auto formula = [](TermManager& tm, const std::vector<const Term_*>& c, int k) {
    switch (k) {
    case 0:
      return tm.make_not(c[0]);
    case 1:
      return c[1];
    case 2:
      return tm.make_not(c[1]);
    case 3:
      return tm.make_and(tm.make_leq(c[2], tm.make_number(3)),
                         tm.make_equal(c[3], tm.make_plus(c[2], tm.make_number(1))));
    default:
      return tm.make_not(tm.make_leq(c[3], tm.make_number(5)));
    }
  };
  const std::vector<std::vector<Step>> cases = {
      // A conflict inside B after a check that left A's formula last.
      {{SET_GROUP, 0}, {ASSERT, 0, 0}, {SET_GROUP, 1}, {SOLVE, 1}, {ASSERT, 1, 1}, {ASSERT, 2, 1}},
      // The mirror: a conflict inside A.
      {{SET_GROUP, 1},
       {ASSERT, 1, 1},
       {SET_GROUP, 0},
       {SOLVE, 1},
       {ASSERT, 0, 0},
       {ASSERT, 1, 0},
       {SET_GROUP, 1},
       {ASSERT, 2, 1}},
      // A collection between a check and B's last formula.
      {{SET_GROUP, 0}, {ASSERT, 1, 0}, {SET_GROUP, 1}, {SOLVE, 1}, {ASSERT, 2, 1}, {COLLECT, 0}},
      // A collection before the first check, then B's group named again.
      {{SET_GROUP, 0},
       {ASSERT, 1, 0},
       {SET_GROUP, 1},
       {ASSERT, 2, 1},
       {COLLECT, 0},
       {SET_GROUP, 1},
       {ASSERT, 0, 1}},
      // Arithmetic across a check and a collection, B's bound after both.
      {{SET_GROUP, 0},
       {ASSERT, 3, 0},
       {SET_GROUP, 1},
       {SOLVE, 1},
       {COLLECT, 0},
       {SOLVE, 1},
       {ASSERT, 4, 1}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    qrx::Configuration c;
    Environment env(&itp_config(c), false);
    TermManager& tm = *env.get_term_manager();
    const std::vector<const Term_*> constants = {
        boolean(env, "a"), boolean(env, "b"),
        tm.make_constant(env.declare_function("x", tm.get_int_type())),
        tm.make_constant(env.declare_function("y", tm.get_int_type()))};
    ASSERT_EQ(env.new_interpolation_group(), 0);
    ASSERT_EQ(env.new_interpolation_group(), 1);
    std::vector<std::pair<int, int>> asserted; // formula, group
    for (const Step& step : cases[i]) {
      if (step.op == SET_GROUP) env.set_interpolation_group(step.arg);
      if (step.op == ASSERT) {
        env.assert_formula(formula(tm, constants, step.arg));
        asserted.emplace_back(step.arg, step.group);
      }
      if (step.op == SOLVE) {
        ASSERT_EQ(env.check(), step.arg);
      }
      if (step.op == COLLECT) {
        qrx::hsh::HashSet<const Term_*> keep;
        for (const Term_* t : constants)
          keep.insert(t);
        env.gc(keep);
      }
    }
    ASSERT_EQ(env.check(), 0);
    const Term_* a = tm.get_true_term();
    const Term_* b = tm.get_true_term();
    for (const auto& [k, group] : asserted)
      (group == 0 ? a : b) = tm.make_and(group == 0 ? a : b, formula(tm, constants, k));
    const Term_* itp = env.get_interpolant({0});
    ASSERT_NE(itp, nullptr);
    expect_interpolant(tm, a, b, itp);
  }
}

// The label that guards the formulas asserted inside a backtrack point
// (shallow backtracking) sits in the clauses of every group asserted
// there; it is the engine's own literal and never part of an interpolant,
// whatever the interpolation algorithm, with or without a collection
// before the check and a pushed and popped point in between.
TEST_F(GroupsTest, BacktrackPointLabelsStayOutOfInterpolants) {
  for (int mode = 0; mode <= 2; ++mode)
    for (const bool collect : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (collect ? ", collected" : ""));
      qrx::Configuration c;
      itp_config(c).shallow_incrementality = true;
      c.dpll.interpolation_mode = mode;
      Environment env(&c, false);
      TermManager& tm = *env.get_term_manager();
      const Term_* x = tm.make_constant(env.declare_function("x", tm.get_int_type()));
      const Term_* y = tm.make_constant(env.declare_function("y", tm.get_int_type()));
      const Term_* a = tm.make_and(tm.make_leq(x, tm.make_number(0)), tm.make_equal(y, x));
      const Term_* b = tm.make_leq(tm.make_number(1), tm.make_plus(x, tm.make_number(0)));
      env.push_backtrack_point();
      const auto [ga, gb] = assert_pair(env, a, b);
      if (collect) env.gc(qrx::hsh::HashSet<const Term_*>{x, y});
      env.push_backtrack_point();
      env.pop_backtrack_point();
      ASSERT_EQ(env.check(), 0);
      for (const bool a_side : {true, false}) {
        const Term_* itp = env.get_interpolant({a_side ? ga : gb});
        ASSERT_NE(itp, nullptr);
        expect_interpolant(tm, a_side ? a : b, a_side ? b : a, itp);
      }
    }
}

TEST_F(GroupsTest, SimplifyEliminatesDefinitionsButKeepsProtectedTerms) {
  Environment env(&config, false);
  TermManager& tm = *env.get_term_manager();
  const Term_* p = boolean(env, "p");
  const Term_* x = tm.make_constant(env.declare_function("x", tm.get_int_type()));
  const Term_* y = tm.make_constant(env.declare_function("y", tm.get_int_type()));
  const Term_* f =
      tm.make_and(p, tm.make_and(tm.make_equal(x, tm.make_number(3)),
                                 tm.make_equal(y, tm.make_plus(x, tm.make_number(1)))));
  const Term_* s = env.simplify(f, {y}, true);
  const std::set<const Symbol*> syms = symbols_of(tm, s);
  EXPECT_EQ(syms.count(x->get_symbol()), 0u) << s->to_str();
  EXPECT_EQ(syms.count(y->get_symbol()), 1u) << s->to_str();
  Z3Terms z3(tm);
  // f implies the result, and the result still pins y to 4.
  EXPECT_EQ(z3.check(tm.make_and(f, tm.make_not(s))), Z3_L_FALSE) << s->to_str();
  EXPECT_EQ(z3.check(tm.make_and(s, tm.make_not(tm.make_equal(y, tm.make_number(4))))), Z3_L_FALSE)
      << s->to_str();
  // Without toplevel the formula only goes through the normaliser.
  EXPECT_EQ(symbols_of(tm, env.simplify(f, {}, false)).count(x->get_symbol()), 1u);
  // Nothing was asserted.
  EXPECT_TRUE(env.get_assertion_stack().empty());
}

} // namespace
} // namespace qrx_test
