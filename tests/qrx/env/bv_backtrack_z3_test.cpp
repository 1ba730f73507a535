// Backtrack points over bit-vector terms against z3: Boolean constants
// defined over bits of a bit-vector term inside a backtrack point that is
// popped again, with checks with and without assumptions before and after
// the pop.
#include "qrx/env/Environment.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TheoryLit;

// An environment, the formulas asserted at each open backtrack point, and
// z3's verdict on their conjunction with the assumptions of a check.
struct Script {
  qrx::Configuration config;
  qrx::Environment env;
  qrx::TermManager& tm;
  Z3Terms z3;
  std::vector<std::vector<const Term_*>> levels{1};
  std::string where;

  Script() : env(init(config), false), tm(*env.get_term_manager()), z3(tm) {}
  static const qrx::Configuration* init(qrx::Configuration& c) {
    c.model_generation = true;
    return &c;
  }

  const Term_* bv(const std::string& name, unsigned w) {
    return tm.make_constant(env.declare_function(name, tm.get_bv_type(w)));
  }
  const Term_* boolean(const std::string& name) {
    return tm.make_constant(env.declare_function(name, tm.get_bool_type()));
  }
  const Term_* num(long n, unsigned w) { return tm.make_bv_number(qrx::QNumber(n), w); }
  // a <-> ((_ extract i i) t) = #b1, as two clauses.
  const Term_* bit_definition(const Term_* a, const Term_* t, unsigned i) {
    const Term_* e = tm.make_equal(tm.make_bv_extract(i, i, t), num(1, 1));
    return tm.make_and(tm.make_or(a, tm.make_not(e)), tm.make_or(e, tm.make_not(a)));
  }

  void push() {
    env.push_backtrack_point();
    levels.emplace_back();
    where += "(push 1)\n";
  }
  void pop() {
    env.pop_backtrack_point();
    levels.pop_back();
    where += "(pop 1)\n";
  }
  void assert_formula(const Term_* f) {
    env.assert_formula(f);
    levels.back().push_back(f);
    where += "(assert " + f->to_str() + ")\n";
  }
  // The check's answer, and z3's on the same formulas.
  std::pair<int, int> check(const std::vector<TheoryLit>& assumptions = {}) {
    const int got = assumptions.empty() ? env.check() : env.check_with_assumptions(assumptions);
    const Term_* all = tm.get_true_term();
    for (const auto& l : levels)
      for (const Term_* f : l)
        all = tm.make_and(all, f);
    where += "(check-sat-assuming (";
    for (const TheoryLit& a : assumptions) {
      all = tm.make_and(all, a.negated() ? tm.make_not(a.atom()) : a.atom());
      where += (a.negated() ? "!" : "") + a.atom()->to_str() + " ";
    }
    where += "))\n";
    const Z3_lbool want = z3.check(all);
    return {got, want == Z3_L_TRUE ? 1 : want == Z3_L_FALSE ? 0 : -1};
  }
};

// A definition over a constant bit (bit 0 of x2 << 1) made and checked in
// a popped backtrack point; after the pop, a definition over a bit of
// another term and a check under an assumption on it, which is
// satisfiable.
TEST(EnvironmentBvBacktrack, AssumptionCheckAfterAPoppedBitDefinition) {
  Script s;
  qrx::TermManager& tm = s.tm;
  const Term_* x0 = s.bv("x0", 8);
  const Term_* x1 = s.bv("x1", 8);
  const Term_* x2 = s.bv("x2", 8);
  const Term_* a0 = s.boolean("a0");
  const Term_* b3 = s.boolean("b3");
  auto n8 = [&](long n) { return s.num(n, 8); };
  s.push();
  const Term_* c = tm.make_not(tm.make_bv_ult(n8(4), x0));
  c = tm.make_and(c, tm.make_not(tm.make_bv_ult(n8(4), x1)));
  c = tm.make_and(c, tm.make_not(tm.make_bv_ult(n8(4), x2)));
  c = tm.make_and(c, tm.make_not(tm.make_bv_ult(n8(6), tm.make_bv_lshl(x0, n8(1)))));
  c = tm.make_and(c, tm.make_or(tm.make_not(tm.make_bv_ult(n8(6), tm.make_bv_add(x0, x2))),
                                tm.make_equal(x2, n8(2))));
  s.assert_formula(c);
  s.push();
  s.push();
  const Term_* shifted = tm.make_bv_lshl(x2, n8(1));
  s.assert_formula(tm.make_or(a0, tm.make_equal(tm.make_bv_extract(0, 0, shifted), s.num(1, 1))));
  const auto inner = s.check();
  EXPECT_EQ(inner.first, inner.second) << s.where;
  s.pop();
  s.assert_formula(tm.make_equal(shifted, n8(8)));
  s.assert_formula(s.bit_definition(b3, tm.make_bv_add(x1, tm.make_bv_mul(n8(3), x0)), 3));
  const auto plain = s.check();
  EXPECT_EQ(plain.first, plain.second) << s.where;
  const auto assumed = s.check({TheoryLit(b3, false)});
  EXPECT_EQ(assumed.second, 1);
  EXPECT_EQ(assumed.first, assumed.second) << s.where;
}

// Random rounds as the optimisation engines make them: in a backtrack point
// of the round, a cut over one of the terms; in a backtrack point of its
// own, definitions over bits of a term (some constant, as bits shifted in
// are), a check and checks under assumptions on the defined constants,
// then its pop; then definitions at the round's level and checks under
// assumptions on them. Every answer is z3's.
TEST(EnvironmentBvBacktrack, RandomBitDefinitionRoundsAgreeWithZ3) {
  int checks = 0, unsat = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Script s;
    qrx::TermManager& tm = s.tm;
    auto n8 = [&](long n) { return s.num(n, 8); };
    std::vector<const Term_*> xs;
    for (int i = 0; i < 3; ++i)
      xs.push_back(s.bv("x" + std::to_string(i), 8));
    auto x = [&]() { return xs[rng() % xs.size()]; };
    auto term = [&]() -> const Term_* {
      switch (rng() % 5) {
      case 0:
        return tm.make_bv_lshl(x(), n8(1 + rng() % 2));
      case 1:
        return tm.make_bv_add(tm.make_bv_mul(n8(2 * (1 + rng() % 2)), x()), x());
      case 2:
        return tm.make_bv_mul(x(), x());
      case 3:
        return tm.make_bv_or(tm.make_bv_lshl(x(), n8(2)), x());
      default:
        return tm.make_bv_add(tm.make_bv_mul(n8(1 + rng() % 3), x()), x());
      }
    };
    const Term_* terms[3] = {term(), term(), term()};
    auto some_term = [&]() { return terms[rng() % 3]; };
    // Definitions of fresh constants over random bits of t, and random
    // assumption lists over them, each checked.
    int fresh = 0;
    auto define_and_check = [&](const Term_* t) {
      std::vector<const Term_*> attrs;
      std::vector<unsigned> bits;
      for (unsigned i = 8; i-- > 0;)
        if (rng() % 3 != 0) {
          attrs.push_back(s.boolean("a" + std::to_string(fresh++)));
          bits.push_back(i);
          s.assert_formula(s.bit_definition(attrs.back(), t, i));
        }
      const auto plain = s.check();
      ++checks;
      ASSERT_EQ(plain.first, plain.second) << "seed " << seed << "\n" << s.where;
      std::vector<TheoryLit> as;
      for (std::size_t k = 0; k < attrs.size(); ++k) {
        as.emplace_back(attrs[k], rng() % 2 == 0);
        const auto r = s.check(as);
        ++checks;
        unsat += r.second == 0;
        ASSERT_EQ(r.first, r.second) << "seed " << seed << "\n" << s.where;
        if (r.first == 0) as.back() = ~as.back();
      }
    };
    s.push();
    const Term_* c = tm.get_true_term();
    for (const Term_* v : xs)
      c = tm.make_and(c, tm.make_not(tm.make_bv_ult(n8(4), v)));
    if (rng() % 2 != 0)
      c = tm.make_and(c, tm.make_or(tm.make_bv_ule(tm.make_bv_add(x(), x()), n8(3 + rng() % 5)),
                                    tm.make_equal(x(), n8(rng() % 5))));
    s.assert_formula(c);
    for (int round = 0; round < 3 && !HasFatalFailure(); ++round) {
      s.push();
      if (round > 0) {
        const Term_* u = some_term();
        s.assert_formula(rng() % 2 ? tm.make_equal(u, n8(rng() % 16))
                                   : tm.make_bv_ule(n8(rng() % 16), u));
      }
      s.push();
      const Term_* t = some_term();
      define_and_check(t);
      s.pop();
      if (rng() % 2 != 0) s.assert_formula(tm.make_equal(t, n8(rng() % 16)));
      define_and_check(some_term());
      s.pop();
    }
  }
  // Both answers occur.
  EXPECT_GT(unsat, 0);
  EXPECT_GT(checks - unsat, 0);
}

} // namespace
} // namespace qrx_test
