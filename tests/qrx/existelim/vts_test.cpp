// Virtual term substitution piece by piece: the pivot a model chooses among
// a variable's bounds, the rewriting of atoms under each kind of virtual
// term, the reduction of congruences, and the projection under a given
// model (of random cubes with congruences too, judged by z3; an answer z3
// does not give in its time is never a failure).
#include "qrx/env/Environment.h"
#include "qrx/existelim/ExistElim.h"
#include "qrx/existelim/VtsExistElim.h"
#include "qrx/existelim/qe_oracle.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/SubtermWalk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::existelim::VtsExistElim;
using Kind = VtsExistElim::Value::Kind;

struct Rig {
  qrx::Configuration config;
  qrx::Environment env{&config, false};
  qrx::TermManager& tm = *env.get_term_manager();
  qrx::Logger logger;
  Rig() {
    for (const char* v : {"x", "y"})
      env.declare_function(v, tm.get_real_type());
    for (const char* v : {"i", "j"})
      env.declare_function(v, tm.get_int_type());
  }
  const Term_* t(const char* text) { return env.from_smt2(text); }
};

TEST(Vts, PivotsFollowTheModel) {
  struct Case {
    const char* formula;
    const char* var;
    int value;
    bool lower;
    Kind kind;
    const char* term; // null for none
  } cases[] = {
      {"(<= 2 x)", "x", 2, true, Kind::EXACT, "2"},
      {"(and (< 1 x) (< 3 x) (< x 10))", "x", 4, true, Kind::PLUS_EPS, "3"},
      {"(and (< 1 x) (< 3 x) (< x 10))", "x", 4, false, Kind::MINUS_EPS, "10"},
      {"(< x 10)", "x", 4, true, Kind::MINUS_INF, nullptr},
      {"(< 1 x)", "x", 4, false, Kind::PLUS_INF, nullptr},
      // Equal bounds in the model: the first collected (the walk finishes
      // the last argument first) wins.
      {"(and (< (+ y 1) x) (< 2 x))", "x", 4, true, Kind::PLUS_EPS, "2"},
      {"(and (< 2 x) (< (+ y 1) x))", "x", 4, true, Kind::PLUS_EPS, "(+ y 1)"},
      {"(not (<= i 1))", "i", 7, true, Kind::EXACT, "2"},
      {"((_ divisible 3) (- i 1))", "i", 7, true, Kind::MINUS_INF_MOD, "1"},
      // With coefficients 1 and 2 (L = 2) the term stands for 2i: of the
      // scaled bounds 2i > 6 and 2i > j + 4 (j = 0) the first is the
      // greatest, and 2i is taken as 8.
      {"(and (< 3 i) (< (+ j 4) (* 2 i)))", "i", 7, true, Kind::EXACT, "8"},
  };
  for (const Case& c : cases) {
    Rig rig;
    const Term_* f = rig.t(c.formula);
    const Term_* x = rig.t(c.var);
    VtsExistElim vts(rig.env, rig.logger, f, {x}, nullptr);
    VtsExistElim::Model model;
    model[x] = rig.tm.make_number(c.value);
    model[rig.t("y")] = rig.tm.make_number(1);
    model[rig.t("j")] = rig.tm.make_number(0);
    VtsExistElim::Bounds bounds;
    ASSERT_TRUE(vts.collect_bounds(x, f, bounds)) << c.formula;
    const VtsExistElim::Value v = vts.eval_pivots(c.lower, x, model[x], bounds, model);
    EXPECT_EQ(v.kind, c.kind) << c.formula;
    if (c.term == nullptr) {
      EXPECT_EQ(v.term, nullptr) << c.formula;
      continue;
    }
    ASSERT_NE(v.term, nullptr) << c.formula;
    qrx_test::QeOracle z3(rig.tm);
    EXPECT_NE(z3.valid(z3.equiv(z3.text(v.term), z3.text(rig.t(c.term)))), 0)
        << c.formula << " gives " << v.term->to_str();
  }
  Rig rig;
  VtsExistElim::Bounds bounds;
  VtsExistElim vts(rig.env, rig.logger, rig.t("(<= y 1)"), {rig.t("x")}, nullptr);
  EXPECT_FALSE(vts.collect_bounds(rig.t("x"), rig.t("(and (<= y 1) (<= 0 y))"), bounds));
}

TEST(Vts, SubstitutesVirtualTerms) {
  struct Case {
    const char* atom;
    const char* var;
    Kind kind;
    const char* term;
    int scale;
    const char* expected;
  } cases[] = {
      {"(<= x 5)", "x", Kind::PLUS_INF, nullptr, 1, "false"},
      {"(<= x 5)", "x", Kind::MINUS_INF, nullptr, 1, "true"},
      {"(<= 5 x)", "x", Kind::PLUS_INF, nullptr, 1, "true"},
      {"(<= x 5)", "x", Kind::PLUS_EPS, "y", 1, "(< y 5)"},
      {"(<= x 5)", "x", Kind::MINUS_EPS, "y", 1, "(<= y 5)"},
      {"(= x y)", "x", Kind::PLUS_EPS, "1", 1, "false"},
      {"(not (= x y))", "x", Kind::MINUS_EPS, "1", 1, "true"},
      {"(<= (* 2 i) j)", "i", Kind::EXACT, "j", 6, "(<= j (* 3 j))"},
      {"((_ divisible 5) (- (* 2 i) 1))", "i", Kind::EXACT, "j", 6, "((_ divisible 15) (- j 3))"},
      {"(<= y 5)", "x", Kind::PLUS_INF, nullptr, 1, "(<= y 5)"},
  };
  for (const Case& c : cases) {
    Rig rig;
    const Term_* f = rig.t(c.atom);
    const Term_* x = rig.t(c.var);
    VtsExistElim vts(rig.env, rig.logger, f, {x}, nullptr);
    VtsExistElim::Bounds bounds;
    vts.collect_bounds(x, f, bounds); // maps x
    const VtsExistElim::Value v{c.kind, c.term ? rig.t(c.term) : nullptr};
    const Term_* r = vts.apply_subst(f, x, v, QNumber(c.scale));
    qrx_test::QeOracle z3(rig.tm);
    EXPECT_NE(z3.valid(z3.equiv(z3.text(r), z3.text(rig.t(c.expected)))), 0)
        << c.atom << " gives " << r->to_str();
  }
  Rig rig;
  const Term_* f = rig.t("(<= y 5)");
  VtsExistElim vts(rig.env, rig.logger, f, {rig.t("x")}, nullptr);
  EXPECT_EQ(vts.apply_subst(f, rig.t("x"), {Kind::PLUS_INF, nullptr}, QNumber(1)), f);
  EXPECT_EQ(vts.make_congr(QNumber(1), {Kind::PLUS_EPS, rig.t("y")}), nullptr);
}

TEST(Vts, ProjectionUnderAGivenModel) {
  Rig rig;
  const Term_* x = rig.t("x");
  const Term_* f = rig.t("(and (<= 0 x) (<= x y) (<= y 3))");
  VtsExistElim vts(rig.env, rig.logger, f, {x}, nullptr);
  VtsExistElim::Model model;
  EXPECT_THROW(
      {
        try {
          vts(model);
        } catch (const qrx::Exception& e) {
          EXPECT_NE(std::string(e.what()).find("not in model"), std::string::npos);
          throw;
        }
      },
      qrx::Exception);
  model[x] = rig.tm.make_number(1);
  model[rig.t("y")] = rig.tm.make_number(2);
  const Term_* p = vts(model);
  qrx_test::QeOracle z3(rig.tm);
  // True in the model, and it implies the existential.
  EXPECT_NE(z3.valid(z3.implies("(= y 2)", z3.text(p))), 0);
  EXPECT_NE(z3.valid(z3.implies(z3.text(p), z3.exists({x}, f))), 0);
}

// A sub-environment that cannot decide is an error, not a projection under
// whatever model it holds.
TEST(Vts, UndecidedEnumerationIsAnError) {
  Rig rig;
  qrx::Configuration off;
  off.solver_enabled = false;
  qrx::Environment env(&off, rig.env.get_term_manager(), false);
  VtsExistElim vts(env, rig.logger, rig.t("(<= x y)"), {rig.t("x")}, nullptr);
  EXPECT_THROW(vts(), qrx::Exception);
}

// A congruence is reduced modulo its modulus and by the common divisor;
// the ones that always hold become true (as 2 | 2i + 2j, which the
// projection makes), the ones that never hold false, and one already in
// that form comes back as the same term.
TEST(Vts, CongruencesReduceToTheirSimplestForm) {
  struct Case {
    const char* congruence;
    const char* expected; // "same": the congruence itself
  } cases[] = {
      {"((_ divisible 2) (+ (* 2 i) (* 2 j)))", "true"},
      {"((_ divisible 2) (+ (* 2 i) (* (- 2) j) 4))", "true"},
      {"((_ divisible 3) (+ (* 6 i) (* 9 j) 2))", "false"},
      {"((_ divisible 4) (+ (* 2 i) 1))", "false"},
      {"((_ divisible 2) (- (* 2 i) j))", "((_ divisible 2) j)"},
      {"((_ divisible 4) (* 2 i))", "((_ divisible 2) i)"},
      {"((_ divisible 6) (+ (* 4 i) (* 2 j) 2))", "((_ divisible 3) (+ (* 2 i) j 1))"},
      {"((_ divisible 5) (+ (* 7 i) j))", "((_ divisible 5) (+ (* 2 i) j))"},
      {"((_ divisible 3) (+ i 1))", "same"},
      {"((_ divisible 2) j)", "same"},
  };
  for (const Case& c : cases) {
    Rig rig;
    const Term_* f = rig.t(c.congruence);
    const Term_* r = qrx::existelim::reduce_congruence(rig.tm, f);
    const std::string expected = c.expected;
    if (expected == "same") {
      EXPECT_EQ(r, f) << c.congruence << " gives " << r->to_str();
      continue;
    }
    if (expected == "true" || expected == "false") {
      EXPECT_EQ(r, rig.t(c.expected)) << c.congruence << " gives " << r->to_str();
      continue;
    }
    QNumber m, want;
    ASSERT_TRUE(rig.tm.is_int_modular_congruence(r->get_symbol(), &m)) << r->to_str();
    rig.tm.is_int_modular_congruence(rig.t(c.expected)->get_symbol(), &want);
    EXPECT_EQ(m, want) << c.congruence << " gives " << r->to_str();
    qrx_test::QeOracle z3(rig.tm);
    EXPECT_NE(z3.valid(z3.equiv(z3.text(r), z3.text(rig.t(c.expected)))), 0)
        << c.congruence << " gives " << r->to_str();
  }
  Rig rig;
  const Term_* f = rig.t("(and (<= i j) ((_ divisible 2) (+ (* 2 i) (* 4 j))))");
  EXPECT_EQ(qrx::existelim::reduce_congruences(rig.tm, f), rig.t("(<= i j)"));
}

// The projection of random integer cubes with congruences (many of them
// holding for every value, some negated) under a model of the cube, judged
// by z3: free of the eliminated variables, true in the model, implying the
// existential, a cube when no congruence is negated, and without a
// congruence that always holds.
TEST(Vts, ProjectionsOfCubesWithCongruencesAgainstZ3) {
  std::mt19937 rng(20261230);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto num = [](int k) { return k < 0 ? "(- " + std::to_string(-k) + ")" : std::to_string(k); };
  const char* names[] = {"a", "b", "i", "j"};
  // A sum over the four variables with coefficients in [-2, 2], each a
  // multiple of factor, and a constant that is one too when exact.
  auto sum = [&](int factor, bool exact) {
    std::string s = "(+ 0";
    for (const char* v : names)
      if (pick(0, 2) > 0) s += " (* " + num(factor * pick(-2, 2)) + " " + v + ")";
    const int constant = factor * pick(-2, 2);
    const int offset = exact ? 0 : pick(0, factor - 1);
    return s + " " + num(constant + offset) + ")";
  };
  int projected = 0;
  for (int n = 0; n < 60; ++n) {
    qrx::Configuration config;
    config.model_generation = true;
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    qrx::Logger logger;
    for (const char* v : names)
      env.declare_function(v, tm.get_int_type());
    std::string cube = "(and";
    for (const char* v : names)
      cube += std::string(" (<= (- 6) ") + v + ") (<= " + v + " 6)";
    const int atoms = pick(2, 4);
    bool negated = false;
    for (int k = 0; k < atoms; ++k) {
      const int m = pick(2, 4);
      switch (pick(0, 4)) {
      case 0:
        cube += " (<= " + sum(1, true) + " 0)";
        break;
      case 1:
        cube += " (= " + sum(1, true) + " 0)";
        break;
      case 2:
        // A negated congruence goes through the encoder.
        cube += " (not ((_ divisible " + std::to_string(m) + ") " + sum(1, false) + "))";
        negated = true;
        break;
      default: {
        const bool valid = pick(0, 1) == 0;
        cube += " ((_ divisible " + std::to_string(m) + ") " + sum(valid ? m : 1, valid) + ")";
      }
      }
    }
    cube += ")";
    const Term_* f = env.from_smt2(cube);
    env.assert_formula(f);
    if (env.check() != 1) continue;
    qrx::hsh::HashMap<const Term_*, const Term_*> model;
    qrx_test::QeOracle z3(tm);
    std::string state = "(and";
    for (const char* v : names) {
      const Term_* x = env.from_smt2(v);
      model[x] = env.get_model_value(x);
      if (v[0] == 'a' || v[0] == 'b')
        state += std::string(" (= ") + v + " " + z3.text(model[x]) + ")";
    }
    state += ")";
    const std::vector<const Term_*> vars = {env.from_smt2("i"), env.from_smt2("j")};
    const Term_* p = qrx::existelim::exist_elim_model(tm, logger, f, vars, model);
    ++projected;
    bool mentions = false, always = false, disjunction = false;
    qrx::walk_subterms({p}, [&](const Term_* u) {
      mentions = mentions || u == vars[0] || u == vars[1];
      disjunction = disjunction || tm.get_tag(u->get_symbol()) == qrx::SymbolTag::OR;
      if (tm.is_int_modular_congruence(u->get_symbol()))
        always = always || qrx::existelim::reduce_congruence(tm, u) == tm.get_true_term();
      return true;
    });
    EXPECT_FALSE(mentions) << cube << " gives " << p->to_str();
    EXPECT_FALSE(always) << cube << " gives " << p->to_str();
    // A cube projects to a cube (else the preimage falls back to the
    // model's state).
    if (!negated) {
      EXPECT_FALSE(disjunction) << cube << " gives " << p->to_str();
    }
    // An oracle that cannot tell (-1) is no failure.
    EXPECT_NE(z3.valid(z3.implies(state, z3.text(p))), 0)
        << cube << " gives " << p->to_str() << ", false in " << state;
    EXPECT_NE(z3.valid(z3.implies(z3.text(p), z3.exists(vars, f))), 0)
        << cube << " gives " << p->to_str();
  }
  EXPECT_GE(projected, 20);
}

} // namespace

// The passes a caller's cache keeps from one projection to the next give the
// projection made without them, term for term: on cubes the encoding leaves
// alone, on formulas it rewrites (if-then-else, congruences), on Boolean
// structure that is no negation normal form, and on terms made with the
// simplification off, which the encoding's makers rebuild into others.
TEST(Vts, ProjectionsUnderAModelAreTheSameWithTheCache) {
  struct Case {
    const char* formula;
    bool raw; // made with the term manager's simplification off
  };
  const Case cases[] = {
      {"(and (<= x 3) (< (- y x) 2) (not (= i j)) (<= 0 i))", false},
      {"(and (<= (* 2 i) j) (= (+ i 1) j) (<= j 4) p)", false},
      {"(and (not p) (<= y x) (not (<= x (- 1))) (= (+ x y) 1))", false},
      {"(or (<= x 0) (and (<= y x) (not p)))", false},
      {"(and (<= (ite p x y) 1) (<= 0 y) (<= y 5))", false},
      {"(and ((_ divisible 3) (+ i j)) (<= i 5) (<= 0 i) (= j 2))", false},
      {"(and (not (and (<= x 1) (<= y 1))) (<= 0 x))", false},
      {"(and (= p (<= x 1)) (<= x 0) (<= (- 3) x))", false},
      {"(and (<= (* 1 x) y) (<= y 2) (not (= (+ x 0) 1)))", true},
      {"(and (= (* 1 i) (+ j 0)) (<= j 3) (<= 0 (* 1 j)))", true},
      {"(and (<= (+ x (* 0 y)) 1) (or (<= y 0) (<= (* 1 y) x)))", true},
  };
  qrx::Configuration config;
  config.model_generation = true;
  qrx::Environment env(&config, false);
  qrx::TermManager& tm = *env.get_term_manager();
  qrx::Logger logger;
  for (const char* v : {"x", "y"})
    env.declare_function(v, tm.get_real_type());
  for (const char* v : {"i", "j"})
    env.declare_function(v, tm.get_int_type());
  env.declare_function("p", tm.get_bool_type());
  struct Query {
    const Term_* f;
    qrx::hsh::HashMap<const Term_*, const Term_*> model;
  };
  std::vector<Query> queries;
  const std::vector<const Term_*> vars = {env.from_smt2("x"), env.from_smt2("i")};
  for (const Case& c : cases) {
    tm.set_simplification(!c.raw);
    const Term_* f = env.from_smt2(c.formula);
    tm.set_simplification(true);
    env.push_backtrack_point();
    env.assert_formula(f);
    ASSERT_EQ(env.check(), 1) << c.formula;
    Query q{f, {}};
    for (const char* v : {"x", "y", "i", "j", "p"}) {
      const Term_* x = env.from_smt2(v);
      q.model[x] = env.get_model_value(x);
    }
    env.pop_backtrack_point();
    queries.push_back(q);
  }
  qrx::existelim::ExistElimModelCache cache(tm);
  // Twice over, the second time backwards with the cached projection first.
  for (int round = 0; round < 2; ++round)
    for (std::size_t n = 0; n < queries.size(); ++n) {
      const Query& q = queries[round == 0 ? n : queries.size() - 1 - n];
      const Term_* fresh = nullptr;
      const Term_* cached = nullptr;
      if (round == 0) fresh = qrx::existelim::exist_elim_model(tm, logger, q.f, vars, q.model);
      cached = qrx::existelim::exist_elim_model(tm, logger, q.f, vars, q.model, &cache);
      if (round == 1) fresh = qrx::existelim::exist_elim_model(tm, logger, q.f, vars, q.model);
      EXPECT_EQ(fresh, cached) << q.f->to_str() << ": " << fresh->to_str() << " and "
                               << cached->to_str();
    }
  // A formula outside linear arithmetic is refused with the cache as well,
  // also when its atoms were met before.
  const Term_* product = env.from_smt2("(and (<= x 3) (<= (* x y) 1))");
  EXPECT_THROW(qrx::existelim::exist_elim_model(tm, logger, product, vars, queries[0].model),
               qrx::Exception);
  EXPECT_THROW(
      qrx::existelim::exist_elim_model(tm, logger, product, vars, queries[0].model, &cache),
      qrx::Exception);
}
