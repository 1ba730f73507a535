// All-SAT enumeration against z3 over random Boolean/LIA formulas: the
// number of models projected on Boolean constants is z3's count, and an
// enumeration inside its own backtrack point leaves the assertions as they
// were, so a later check and a second enumeration give the same answers.
// Projected on theory atoms that the formula has in one polarity only,
// every reported model is one z3 finds consistent, and the count is z3's.
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <random>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

struct Counter : qrx::AllSatModelFoundHook {
  bool operator()(const std::vector<qrx::TheoryLit>&) const override {
    ++models;
    return true;
  }
  mutable int models = 0;
};

// z3's number of models of the script's assertions projected on the
// Boolean constants named, by blocking each projected model in turn; -1
// when z3 gives up.
int z3_projected_count(const std::string& script, const std::vector<std::string>& names) {
  Z3_config cfg = Z3_mk_config();
  Z3_set_param_value(cfg, "timeout", "20000");
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, nullptr);
  Z3_ast_vector assertions =
      Z3_parse_smtlib2_string(ctx, script.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
  Z3_ast_vector_inc_ref(ctx, assertions);
  Z3_solver solver = Z3_mk_solver(ctx);
  Z3_solver_inc_ref(ctx, solver);
  for (unsigned i = 0; i < Z3_ast_vector_size(ctx, assertions); ++i)
    Z3_solver_assert(ctx, solver, Z3_ast_vector_get(ctx, assertions, i));
  std::vector<Z3_ast> consts;
  for (const std::string& n : names)
    consts.push_back(Z3_mk_const(ctx, Z3_mk_string_symbol(ctx, n.c_str()), Z3_mk_bool_sort(ctx)));
  int count = 0;
  for (;;) {
    const Z3_lbool r = Z3_solver_check(ctx, solver);
    if (r != Z3_L_TRUE) {
      if (r == Z3_L_UNDEF) count = -1;
      break;
    }
    ++count;
    Z3_model m = Z3_solver_get_model(ctx, solver);
    Z3_model_inc_ref(ctx, m);
    std::vector<Z3_ast> differ;
    for (Z3_ast c : consts) {
      Z3_ast v = nullptr;
      Z3_model_eval(ctx, m, c, true, &v);
      differ.push_back(Z3_get_bool_value(ctx, v) == Z3_L_TRUE ? Z3_mk_not(ctx, c) : c);
    }
    Z3_model_dec_ref(ctx, m);
    Z3_solver_assert(ctx, solver,
                     Z3_mk_or(ctx, static_cast<unsigned>(differ.size()), differ.data()));
  }
  Z3_solver_dec_ref(ctx, solver);
  Z3_ast_vector_dec_ref(ctx, assertions);
  Z3_del_context(ctx);
  return count;
}

TEST(EnvironmentAllSat, EnumerationInsideABacktrackPointAgreesWithZ3) {
  std::mt19937 rng(17);
  FormulaGenerator gen(Logic::QF_LIA, 17);
  const std::vector<std::string> names = {"b0", "b1", "b2", "b3"};
  int sat = 0;
  int unsat = 0;
  for (int trial = 0; trial < 20; ++trial) {
    qrx::Configuration config;
    config.model_generation = true;
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    std::vector<const qrx::Term_*> bools;
    std::string declarations;
    for (const std::string& n : names) {
      bools.push_back(tm.make_constant(env.declare_function(n.c_str(), tm.get_bool_type())));
      declarations += "(declare-fun " + n + " () Bool)\n";
    }
    // Clauses over the Booleans and random arithmetic formulas, so that
    // the projection mixes both.
    const qrx::Term_* formula = tm.get_true_term();
    std::string text = "(and true";
    RandomFormula first;
    for (int c = 0; c < 3; ++c) {
      RandomFormula g = gen.next(tm);
      if (c == 0) first = g;
      const qrx::Term_* clause = (rng() % 2) ? g.term : tm.make_not(g.term);
      std::string clause_text = (clause == g.term) ? g.text : "(not " + g.text + ")";
      clause_text = "(or " + clause_text;
      // The first clause is arithmetic only, so some formulas are unsat.
      for (int k = 0; c > 0 && k < 2; ++k) {
        const std::size_t i = rng() % bools.size();
        const bool neg = rng() % 2;
        clause = tm.make_or(clause, neg ? tm.make_not(bools[i]) : bools[i]);
        clause_text += neg ? " (not " + names[i] + ")" : " " + names[i];
      }
      formula = tm.make_and(formula, clause);
      text += " " + clause_text + ")";
    }
    text += ")";
    const std::string script =
        "(set-logic QF_LIA)\n" + first.declarations + declarations + "(assert " + text + ")\n";
    const int want = z3_projected_count(script, names);
    ASSERT_GE(want, 0) << script;
    (want > 0 ? sat : unsat)++;

    env.assert_formula(formula);
    for (int round = 0; round < 2; ++round) {
      env.push_backtrack_point();
      Counter c;
      EXPECT_EQ(env.allsat(c, bools, qrx::l_Undef), want) << "round " << round << "\n" << script;
      EXPECT_EQ(c.models, want);
      env.pop_backtrack_point();
      EXPECT_EQ(env.check(), want > 0 ? 1 : 0) << "round " << round << "\n" << script;
    }
    // Unbracketed, the blocking clauses belong to the current level: the
    // assertions are exhausted there until it is popped.
    Counter c;
    EXPECT_EQ(env.allsat(c, bools, qrx::l_Undef), want) << script;
    EXPECT_EQ(env.check(), 0) << script;
  }
  // Both answers occur.
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

struct Cubes : qrx::AllSatModelFoundHook {
  bool operator()(const std::vector<qrx::TheoryLit>& cube) const override {
    cubes.push_back(cube);
    return true;
  }
  mutable std::vector<std::vector<qrx::TheoryLit>> cubes;
};

// An equality the formula has only positively (or, for the pure-literal
// filter, only negatively) among the important atoms, and every atom
// important: the enumeration may not report the value the filters leave
// out of the theories unless the theories admit it.
TEST(EnvironmentAllSat, ModelsOverOneSidedAtomsHoldForZ3) {
  using qrx::Term_;
  int reported = 0;
  for (bool ints : {true, false})
    for (bool pure : {false, true})
      for (int shape = 0; shape < 3; ++shape)
        for (bool named : {true, false}) {
          const std::string where = std::string(ints ? "int" : "real") +
                                    (pure ? ", pure literals" : "") + ", shape " +
                                    std::to_string(shape) + (named ? ", named" : ", all");
          qrx::Configuration config;
          config.model_generation = true;
          config.preprocessor.toplevel_propagation = false;
          config.theory.pure_literal_filtering = pure;
          qrx::Environment env(&config, false);
          qrx::TermManager& tm = *env.get_term_manager();
          const qrx::Type* num = ints ? tm.get_int_type() : tm.get_real_type();
          const Term_* x = tm.make_constant(env.declare_function("x", num));
          const Term_* y = tm.make_constant(env.declare_function("y", num));
          const Term_* b = tm.make_constant(env.declare_function("b", tm.get_bool_type()));
          const Term_* zero = tm.make_number(0);
          const Term_* eq = tm.make_equal(x, zero);
          const Term_* xy = tm.make_equal(x, y);
          const Term_* atom = shape == 2 ? xy : eq;
          const Term_* formula =
              shape == 0   ? tm.make_and(tm.make_or(eq, b),
                                         tm.make_and(tm.make_leq(x, zero), tm.make_leq(zero, x)))
              : shape == 1 ? tm.make_and(tm.make_or(eq, b), tm.make_leq(zero, x))
                           : tm.make_and(tm.make_or(tm.make_not(xy), b),
                                         tm.make_leq(tm.make_plus(x, tm.make_number(1)), y));
          env.assert_formula(formula);
          Z3Terms z3(tm);
          Cubes c;
          const int n = env.allsat(
              c, named ? std::vector<const Term_*>{atom, b} : std::vector<const Term_*>{},
              qrx::l_Undef);
          ASSERT_EQ(n, static_cast<int>(c.cubes.size())) << where;
          for (const auto& cube : c.cubes) {
            const Term_* at = formula;
            std::string text;
            for (const qrx::TheoryLit& l : cube) {
              at = tm.make_and(at, l.negated() ? tm.make_not(l.atom()) : l.atom());
              text += (l.negated() ? " -" : " +") + l.atom()->to_str();
            }
            EXPECT_NE(z3.check(at), Z3_L_FALSE) << where << ":" << text;
            ++reported;
          }
          if (!named) continue;
          // z3's count of the assignments to the two atoms.
          int want = 0;
          for (int bits = 0; bits < 4; ++bits) {
            const Term_* at =
                tm.make_and(formula, tm.make_and((bits & 1) != 0 ? atom : tm.make_not(atom),
                                                 (bits & 2) != 0 ? b : tm.make_not(b)));
            const Z3_lbool r = z3.check(at);
            if (r == Z3_L_UNDEF) want = -1;
            if (want >= 0 && r == Z3_L_TRUE) ++want;
          }
          if (want >= 0) {
            EXPECT_EQ(n, want) << where;
          }
        }
  EXPECT_GT(reported, 40);
}

} // namespace
} // namespace qrx_test
