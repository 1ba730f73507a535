// Checks under assumptions, the assumptions an unsatisfiable answer used,
// and the stored theory lemmas, through the solver environment.
#include "qrx/env/Environment.h"

#include "qrx/dpll/DpllSolver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using qrx::Environment;
using qrx::Term_;
using qrx::TheoryLit;

struct Env {
  explicit Env(const std::function<void(qrx::Configuration&)>& setup = {}) {
    config.model_generation = true;
    if (setup) setup(config);
    env = std::make_unique<Environment>(&config, false);
    tm = env->get_term_manager();
  }
  const Term_* var(const char* name, const qrx::Type* t) {
    return tm->make_constant(env->declare_function(name, t));
  }
  std::vector<TheoryLit> failed() {
    std::vector<TheoryLit> out;
    for (auto it = env->unsat_assumptions_begin(); it != env->unsat_assumptions_end(); ++it)
      out.push_back(*it);
    return out;
  }
  qrx::Configuration config;
  std::unique_ptr<Environment> env;
  qrx::TermManager* tm = nullptr;
};

TEST(EnvironmentAssumptions, AnswersAndTheAssumptionsUsed) {
  Env e;
  const Term_* p = e.var("p", e.tm->get_bool_type());
  const Term_* q = e.var("q", e.tm->get_bool_type());
  const Term_* fresh = e.var("fresh", e.tm->get_bool_type());
  e.env->assert_formula(e.tm->make_or(e.tm->make_not(p), q));
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(p, false), TheoryLit(q, true)}), 0);
  const std::vector<TheoryLit> used = e.failed();
  ASSERT_EQ(used.size(), 2U);
  for (const TheoryLit& l : used)
    EXPECT_TRUE(l == TheoryLit(p, false) || l == TheoryLit(q, true));
  // The answer is not remembered: a plain check searches again.
  EXPECT_EQ(e.env->check(), 1);
  // An atom that occurs nowhere else is honoured by the model.
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(fresh, true), TheoryLit(p, false)}), 1);
  EXPECT_EQ(e.env->get_model_value(fresh), e.tm->get_false_term());
  EXPECT_EQ(e.env->get_model_value(q), e.tm->get_true_term());
  // After false is asserted the answer comes at once, with nothing used.
  e.env->assert_formula(e.tm->get_false_term());
  EXPECT_EQ(e.env->check(), 0);
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(p, false)}), 0);
  EXPECT_TRUE(e.failed().empty());
}

TEST(EnvironmentAssumptions, OnlyBooleanTermsAreAssumed) {
  Env e;
  const Term_* p = e.var("p", e.tm->get_bool_type());
  const Term_* q = e.var("q", e.tm->get_bool_type());
  const Term_* x = e.var("x", e.tm->get_int_type());
  try {
    e.env->check_with_assumptions({TheoryLit(x, false)});
    ADD_FAILURE() << "accepted";
  } catch (const qrx::Exception& err) {
    EXPECT_EQ(err.get_message(), "assumptions can only be Boolean terms");
  }
  // A formula is taken, and is its own unsat assumption with the sign the
  // caller gave it.
  const Term_* both = e.tm->make_and(p, q);
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(both, false)}), 1);
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(both, false), TheoryLit(q, true)}), 0);
  const auto gathered = e.env->unsat_assumptions_begin();
  std::vector<TheoryLit> against(gathered, e.env->unsat_assumptions_end());
  if (against.size() == 2 && against[0] == TheoryLit(q, true)) std::swap(against[0], against[1]);
  EXPECT_EQ(against, (std::vector<TheoryLit>{TheoryLit(both, false), TheoryLit(q, true)}));
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(both, true), TheoryLit(p, false)}), 1);
  EXPECT_EQ(e.env->get_model_value(q), e.tm->get_false_term());
  // The constants (atoms the makers folded) are taken: true constrains
  // nothing, false is the core on its own.
  const TheoryLit t(e.tm->get_true_term(), false);
  const TheoryLit f(e.tm->get_true_term(), true);
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(p, false), t}), 1);
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(p, false), f, t}), 0);
  const auto first = e.env->unsat_assumptions_begin();
  std::vector<TheoryLit> core(first, e.env->unsat_assumptions_end());
  EXPECT_EQ(core, std::vector<TheoryLit>{f});
}

// x = 5 is taken away by top-level propagation; assuming x <= 3 must see it
// again.
TEST(EnvironmentAssumptions, DefinitionsTakenByPropagationAreRestored) {
  for (bool propagation : {true, false}) {
    SCOPED_TRACE(propagation);
    Env e([&](qrx::Configuration& c) { c.preprocessor.toplevel_propagation = propagation; });
    const Term_* x = e.var("x", e.tm->get_int_type());
    e.env->assert_formula(e.tm->make_equal(x, e.tm->make_number(5)));
    const Term_* small = e.tm->make_leq(x, e.tm->make_number(3));
    EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(small, false)}), 0);
    EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(small, true)}), 1);
    EXPECT_EQ(e.env->get_model_value(x), e.tm->make_number(5));
  }
}

// Checks in a row, longer and shorter ones, one rejected half way, inside
// and outside a backtrack point: each answers for its own assumptions, and
// an atom whose definition and variable went with a popped point is
// defined again when it is assumed, and keeps that definition.
TEST(EnvironmentAssumptions, ChecksInARowAnswerForTheirOwnAssumptions) {
  Env e;
  const Term_* p = e.var("p", e.tm->get_bool_type());
  const Term_* q = e.var("q", e.tm->get_bool_type());
  const Term_* r = e.var("r", e.tm->get_bool_type());
  const Term_* x = e.var("x", e.tm->get_int_type());
  const Term_* small = e.tm->make_leq(x, e.tm->make_number(3));
  e.env->assert_formula(e.tm->make_or(e.tm->make_not(p), q));
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(r, false), TheoryLit(p, false),
                                           TheoryLit(q, true), TheoryLit(r, false)}),
            0);
  EXPECT_EQ(e.failed().size(), 2U);
  EXPECT_THROW(e.env->check_with_assumptions({TheoryLit(p, false), TheoryLit(x, false)}),
               qrx::Exception);
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(q, true)}), 1);
  EXPECT_EQ(e.env->get_model_value(p), e.tm->get_false_term());
  e.env->push_backtrack_point();
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(small, false)}), 1);
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(q, true), TheoryLit(p, false)}), 0);
  const std::vector<TheoryLit> used = e.failed();
  ASSERT_EQ(used.size(), 2U);
  for (const TheoryLit& l : used)
    EXPECT_TRUE(l == TheoryLit(p, false) || l == TheoryLit(q, true));
  e.env->pop_backtrack_point();
  e.env->assert_formula(e.tm->make_leq(e.tm->make_number(5), x));
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(small, false)}), 0);
    EXPECT_EQ(e.failed(), (std::vector<TheoryLit>{TheoryLit(small, false)}));
  }
  EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(small, true), TheoryLit(r, false)}), 1);
  EXPECT_EQ(e.env->get_model_value(r), e.tm->get_true_term());
}

// Engine literals handed in for some assumptions (as an earlier check made
// them) answer as the plain check does: the same answers, the same
// assumptions used, the same model values, whichever of them are given.
TEST(EnvironmentAssumptions, GivenEngineLiteralsAnswerAsConvertedOnes) {
  Env e;
  std::vector<const Term_*> v;
  for (const char* name : {"a", "b", "c", "d"})
    v.push_back(e.var(name, e.tm->get_bool_type()));
  auto lit = [&](int i) { return TheoryLit(v[static_cast<std::size_t>(i % 4)], i >= 4); };
  // (a or b), (not a or c), (not b or not c or d), (not d or not a)
  e.env->assert_formula(e.tm->make_or(v[0], v[1]));
  e.env->assert_formula(e.tm->make_or(e.tm->make_not(v[0]), v[2]));
  e.env->assert_formula(
      e.tm->make_or(e.tm->make_or(e.tm->make_not(v[1]), e.tm->make_not(v[2])), v[3]));
  e.env->assert_formula(e.tm->make_or(e.tm->make_not(v[3]), e.tm->make_not(v[0])));
  ASSERT_EQ(e.env->check_with_assumptions({lit(0), lit(1), lit(2), lit(3)}), 0);
  const qrx::DpllSolver* dpll = e.env->get_dpll_solver();
  auto engine = [&](TheoryLit l) {
    return qrx::dpll::mk_lit(dpll->term_var(l.atom()), l.negated());
  };
  int sat = 0, unsat = 0;
  // Each assumption list: three literals (index 0-7, 4-7 negated).
  for (int code = 0; code < 8 * 8 * 8; ++code) {
    const std::vector<TheoryLit> as{lit(code % 8), lit(code / 8 % 8), lit(code / 64)};
    const int plain = e.env->check_with_assumptions(as);
    const std::vector<TheoryLit> used = e.failed();
    std::vector<const Term_*> values;
    for (const Term_* t : v)
      values.push_back(plain == 1 ? e.env->get_model_value(t) : nullptr);
    (plain == 1 ? sat : unsat) += 1;
    // Given: none, the first, the last two, all; a shorter list than the
    // assumptions leaves the rest converted.
    for (unsigned given : {0u, 1u, 6u, 7u}) {
      std::vector<qrx::dpll::Lit> known(given == 1 ? 1 : 3, qrx::dpll::lit_Undef);
      for (std::size_t i = 0; i < known.size(); ++i)
        if ((given >> i) & 1) known[i] = engine(as[i]);
      ASSERT_EQ(e.env->check_with_assumptions(as, known), plain) << code << " " << given;
      EXPECT_EQ(e.failed(), used) << code << " " << given;
      for (std::size_t i = 0; plain == 1 && i < v.size(); ++i)
        EXPECT_EQ(e.env->get_model_value(v[i]), values[i]) << code << " " << given;
    }
  }
  EXPECT_GT(sat, 50);
  EXPECT_GT(unsat, 50);
}

// An equality the formula has only positively (x = 0 or b), assumed false:
// the filters that keep such an equality's false value from the theories
// must count the assumption, over the integers and the rationals, with the
// equality filter and the EUF solver on and off, under top-level
// bounds that force x = 0 and without them.
TEST(EnvironmentAssumptions, AFalseEqualitySeenOnlyTrueIsTakenToTheTheories) {
  int cases = 0;
  for (bool ints : {true, false})
    for (bool filtering : {true, false})
      for (bool euf : {true, false}) {
        SCOPED_TRACE(std::string(ints ? "int" : "real") + (filtering ? ", filtering" : "") +
                     (euf ? ", euf" : ""));
        Env e([&](qrx::Configuration& c) {
          c.theory.la.pure_equality_filtering = filtering;
          c.theory.la.split_rat_eq = false;
          c.theory.euf.enabled = euf;
          c.dpll.ghost_filtering = true;
        });
        const Term_* x = e.var("x", ints ? e.tm->get_int_type() : e.tm->get_real_type());
        const Term_* b = e.var("b", e.tm->get_bool_type());
        const Term_* zero = e.tm->make_number(0);
        const Term_* eq = e.tm->make_equal(x, zero);
        e.env->assert_formula(e.tm->make_or(eq, b));
        e.env->assert_formula(e.tm->make_leq(x, e.tm->make_number(1)));
        ASSERT_EQ(e.env->check_with_assumptions({TheoryLit(eq, true)}), 1);
        EXPECT_NE(e.env->get_model_value(x), zero);
        EXPECT_EQ(e.env->get_model_value(b), e.tm->get_true_term());
        e.env->assert_formula(e.tm->make_leq(zero, x));
        e.env->assert_formula(e.tm->make_leq(x, zero));
        EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(eq, true)}), 0);
        EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(b, false), TheoryLit(eq, true)}), 0);
        EXPECT_EQ(e.env->check_with_assumptions({TheoryLit(eq, false)}), 1);
        EXPECT_EQ(e.env->get_model_value(x), zero);
        ++cases;
      }
  EXPECT_EQ(cases, 8);
}

TEST(EnvironmentAssumptions, StoredTheoryLemmasAreDisjunctions) {
  Env e([](qrx::Configuration& c) { c.dpll.store_tlemmas = true; });
  const Term_* x = e.var("x", e.tm->get_int_type());
  const Term_* y = e.var("y", e.tm->get_int_type());
  // x = y or x = y + 1, with x != y split by a lemma.
  e.env->assert_formula(e.tm->make_not(e.tm->make_equal(x, y)));
  e.env->assert_formula(e.tm->make_leq(x, y));
  e.env->assert_formula(e.tm->make_leq(y, e.tm->make_plus(x, e.tm->make_number(1))));
  ASSERT_EQ(e.env->check(), 1);
  int n = 0;
  for (auto it = e.env->theory_lemmas_begin(); it != e.env->theory_lemmas_end(); ++it, ++n) {
    const Term_* lemma = *it;
    EXPECT_EQ(*it, lemma);
    EXPECT_EQ(qrx::TermManager::type_of(lemma), e.tm->get_bool_type());
  }
  EXPECT_GT(n, 0);
}

TEST(EnvironmentAssumptions, CoresNeedCoreGeneration) {
  Env e;
  EXPECT_THROW(e.env->unsat_core_begin(), qrx::Exception);
  EXPECT_THROW(e.env->set_external_core_extractor(nullptr), qrx::Exception);
}

} // namespace
