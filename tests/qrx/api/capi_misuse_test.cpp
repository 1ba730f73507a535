// The C interface under misuse: every function taking a term refuses a null
// one and one of another environment with its failure value and a message,
// formulas must be Boolean, and the answers after assumptions and of the
// assumption-based unsat cores are those of the last check.
#include "qrx/api/quorix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Makes an environment with model generation on, which the tests that read model values need. The
// given options are set afterwards, in their order, so an entry can also set model_generation
// again. The caller destroys the environment.
qrx_env new_env(const std::vector<std::pair<const char*, const char*>>& options = {}) {
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "model_generation", "true");
  for (const auto& [name, value] : options)
    qrx_set_option(cfg, name, value);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  return env;
}

// A declaration that fails reaches qrx_make_constant as null, which refuses it in turn, so a
// failure of either step shows as a null term.
qrx_term constant(qrx_env env, const char* name, qrx_type type) {
  return qrx_make_constant(env, qrx_declare_function(env, name, type));
}

// A session with a Boolean and a rational constant and a checker.
struct Session {
  // The environment must stay the first member: members are initialised in the order of
  // declaration, and both constants are made in it.
  qrx_env env = new_env();
  qrx_term b = constant(env, "b", qrx_get_bool_type(env));
  qrx_term x = constant(env, "x", qrx_get_rational_type(env));
  ~Session() { qrx_destroy_env(env); }
};

// One call with a bad term in one of its term places: whether it gave the
// failure value.
struct Call {
  // The function returns true when the interface gave its failure value, which is null for calls
  // that return a handle or a text and -1 for calls that return an int. The message is checked by
  // the test, not here.
  const char* name;
  std::function<bool(Session& s, qrx_term bad)> fails;
};

// Copies a text of the interface and frees it. Null gives an empty string, so a caller that must
// tell a failure from an empty text has to test the pointer itself.
std::string text_of(char* text) {
  std::string out = text == nullptr ? "" : text;
  qrx_free(text);
  return out;
}

// The table is built once, on the first call, and the reference stays valid after it. Each entry
// puts the bad term in one place and good arguments in the others, so that the refusal can be due
// to that term alone. A new function that takes a term belongs here, with one entry for each place
// worth testing, as simplify has two.
const std::vector<Call>& calls_with_a_term() {
  static const std::vector<Call> calls = {
      {"make_and", [](Session& s, qrx_term t) { return !qrx_make_and(s.env, s.b, t); }},
      {"make_not", [](Session& s, qrx_term t) { return !qrx_make_not(s.env, t); }},
      {"make_eq", [](Session& s, qrx_term t) { return !qrx_make_eq(s.env, t, s.b); }},
      {"make_leq", [](Session& s, qrx_term t) { return !qrx_make_leq(s.env, s.x, t); }},
      {"make_term_ite",
       [](Session& s, qrx_term t) { return !qrx_make_term_ite(s.env, s.b, s.x, t); }},
      {"make_bv_extract",
       [](Session& s, qrx_term t) { return !qrx_make_bv_extract(s.env, 1, 0, t); }},
      {"make_uf",
       [](Session& s, qrx_term t) {
         // The function is properly declared from Real to Real, which leaves the argument as the
         // one thing wrong with the application.
         qrx_type real = qrx_get_rational_type(s.env);
         qrx_decl f =
             qrx_declare_function(s.env, "f", qrx_get_function_type(s.env, &real, 1, real));
         qrx_term args[] = {t};
         return !qrx_make_uf(s.env, f, args);
       }},
      {"existentially_quantify",
       [](Session& s, qrx_term t) {
         // The formula is good and the bad term stands among the variables to bind.
         qrx_term vars[] = {t};
         return !qrx_existentially_quantify(s.env, s.b, vars, 1);
       }},
      {"assert_formula", [](Session& s, qrx_term t) { return qrx_assert_formula(s.env, t) == -1; }},
      {"add_preferred_for_branching",
       [](Session& s, qrx_term t) { return qrx_add_preferred_for_branching(s.env, t, 1) == -1; }},
      {"solve_with_assumptions",
       [](Session& s, qrx_term t) {
         // The bad literal follows a good one, so checking the first assumption alone would not be
         // enough to pass.
         qrx_term lits[] = {s.b, t};
         return qrx_solve_with_assumptions(s.env, lits, 2) == -1;
       }},
      {"get_model_value",
       [](Session& s, qrx_term t) {
         // The check comes first so that there is a model to ask. Without it the call could fail
         // for want of a model, and the message compared by the test would be a different one.
         qrx_solve(s.env);
         return !qrx_get_model_value(s.env, t);
       }},
      {"to_smtlib2", [](Session& s, qrx_term t) { return !qrx_to_smtlib2(s.env, t); }},
      {"to_smtlib2_term", [](Session& s, qrx_term t) { return !qrx_to_smtlib2_term(s.env, t); }},
      {"to_smtlib2_file",
       [](Session& s, qrx_term t) {
         // A real stream is opened so that the failure comes from the term, and it is closed
         // before the result is judged.
         FILE* f = std::tmpfile();
         const int r = qrx_to_smtlib2_file(s.env, t, f);
         std::fclose(f);
         return r == -1;
       }},
      {"to_smtlib1", [](Session& s, qrx_term t) { return !qrx_to_smtlib1(s.env, t); }},
      {"named_list_to_smtlib2",
       [](Session& s, qrx_term t) {
         const char* names[] = {"n"};
         qrx_term terms[] = {t};
         return !qrx_named_list_to_smtlib2(s.env, 1, names, terms);
       }},
      {"simplify", [](Session& s, qrx_term t) { return !qrx_simplify(s.env, t, nullptr, 0); }},
      {"simplify (protected)",
       [](Session& s, qrx_term t) {
         // Here the term to simplify is good and the bad one is in the list of protected terms, a
         // separate path from the entry above.
         qrx_term keep[] = {t};
         return !qrx_simplify(s.env, s.b, keep, 1);
       }},
      {"term_is_and", [](Session& s, qrx_term t) { return qrx_term_is_and(s.env, t) == -1; }},
      {"term_is_constant",
       [](Session& s, qrx_term t) { return qrx_term_is_constant(s.env, t) == -1; }},
      {"term_is_atom", [](Session& s, qrx_term t) { return qrx_term_is_atom(s.env, t) == -1; }},
      {"term_is_bv_extract",
       [](Session& s, qrx_term t) {
         return qrx_term_is_bv_extract(s.env, t, nullptr, nullptr) == -1;
       }},
      {"term_to_number",
       [](Session& s, qrx_term t) {
         // The number is initialised and cleared by the caller whether or not the call succeeds,
         // as GMP requires.
         mpq_t q;
         mpq_init(q);
         const int r = qrx_term_to_number(s.env, t, q);
         mpq_clear(q);
         return r == -1;
       }},
      {"visit_term",
       [](Session& s, qrx_term t) {
         return qrx_visit_term(
                    s.env, t, [](qrx_env, qrx_term, int, void*) { return 0; }, nullptr) == -1;
       }},
      {"apply_substitution",
       [](Session& s, qrx_term t) {
         // The term to replace is good; the bad one is its replacement, which would otherwise end
         // up inside the result.
         qrx_term from[] = {s.x};
         qrx_term to[] = {t};
         return !qrx_apply_substitution(s.env, s.b, 1, from, to);
       }},
      {"exist_elim",
       [](Session& s, qrx_term t) {
         qrx_term vars[] = {t};
         return !qrx_exist_elim(s.env, s.b, vars, 1, 1, {0, 0, 0});
       }},
      {"exist_elim_model",
       [](Session& s, qrx_term t) {
         // The variable and the value are good, so the bad term is refused as the one whose model
         // value is given.
         qrx_term vars[] = {s.x};
         qrx_term terms[] = {t};
         qrx_term values[] = {qrx_make_true(s.env)};
         return !qrx_exist_elim_model(s.env, s.b, vars, 1, terms, values, 1);
       }},
      {"aig_simplify", [](Session& s, qrx_term t) { return !qrx_aig_simplify(s.env, t); }},
      {"to_nnf", [](Session& s, qrx_term t) { return !qrx_to_nnf(s.env, t); }},
      {"lra_simplify", [](Session& s, qrx_term t) { return !qrx_lra_simplify(s.env, t); }},
      {"all_sat",
       [](Session& s, qrx_term t) {
         qrx_term important[] = {t};
         return qrx_all_sat(
                    s.env, important, 1, [](qrx_term*, int, void*) { return 1; }, nullptr) == -1;
       }},
      {"solve_diversify",
       [](Session& s, qrx_term t) {
         qrx_term terms[] = {t};
         return qrx_solve_diversify(
                    s.env, terms, 1, [](qrx_model_iterator, void*) { return 1; }, nullptr) == -1;
       }},
      {"gc_env",
       [](Session& s, qrx_term t) {
         qrx_term keep[] = {t};
         return qrx_gc_env(s.env, keep, 1) == -1;
       }},
  };
  return calls;
}

TEST(CApiMisuse, NullAndForeignTermsAreRefusedByEveryTermTakingFunction) {
  Session other;
  // The foreign term is a valid Boolean term of a live environment, so nothing but its owner is
  // wrong. The session other has to outlive the loop for the handle to stay usable.
  const qrx_term foreign = qrx_make_not(other.env, other.b);
  ASSERT_NE(foreign, nullptr);
  const std::pair<qrx_term, const char*> bad_terms[] = {{nullptr, "invalid term"},
                                                        {foreign, "term of another environment"}};
  for (const Call& call : calls_with_a_term())
    for (const auto& [bad, message] : bad_terms) {
      SCOPED_TRACE(std::string(call.name) + ": " + message);
      // A new session for each call keeps an earlier error text, a declared f or a check already
      // made from affecting the next entry.
      Session s;
      EXPECT_TRUE(call.fails(s, bad));
      EXPECT_STREQ(qrx_last_error_message(s.env), message);
    }
}

// A failed declaration or type passed on to a maker.
TEST(CApiMisuse, NullDeclarationsAndTypesAreRefusedByTheMakers) {
  // Each function makes one call with a null declaration or type and says whether null came back;
  // the message is the exact text expected in the environment afterwards.
  struct Case {
    const char* name;
    std::function<bool(qrx_env env)> fails;
    const char* message;
  };
  const Case cases[] = {
      {"make_constant", [](qrx_env e) { return !qrx_make_constant(e, nullptr); },
       "invalid declaration"},
      {"make_uf", [](qrx_env e) { return !qrx_make_uf(e, nullptr, nullptr); },
       "invalid declaration"},
      {"make_term", [](qrx_env e) { return !qrx_make_term(e, nullptr, nullptr); },
       "invalid declaration"},
      {"declare_function", [](qrx_env e) { return !qrx_declare_function(e, "f", nullptr); },
       "invalid type"},
      {"make_variable", [](qrx_env e) { return !qrx_make_variable(e, "v", nullptr); },
       "invalid type"},
      {"make_array_const",
       [](qrx_env e) { return !qrx_make_array_const(e, nullptr, qrx_make_true(e)); },
       "invalid type"},
      {"get_array_type",
       [](qrx_env e) { return !qrx_get_array_type(e, qrx_get_integer_type(e), nullptr); },
       "invalid type"},
      {"get_function_type",
       [](qrx_env e) {
         // The null sits inside the parameter array, with a count of 1 and a good return type, so
         // the array's elements have to be checked and not just its address.
         qrx_type params[] = {nullptr};
         return !qrx_get_function_type(e, params, 1, qrx_get_bool_type(e));
       },
       "invalid type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    EXPECT_TRUE(c.fails(s.env));
    EXPECT_STREQ(qrx_last_error_message(s.env), c.message);
  }
}

// A failed environment passed on: every family of calls gives its failure
// value (there is no environment to keep a message in).
TEST(CApiMisuse, NullEnvironmentIsRefusedByEveryFamily) {
  // The function gets a live session to take good terms, types and declarations from, which leaves
  // the null environment as the one bad argument. There is no message field because the texts are
  // not compared case by case.
  struct Case {
    const char* name;
    std::function<bool(Session& s)> fails;
  };
  // A typed constant instead of a bare nullptr; the lambdas capture it by reference, which holds
  // because the table lives in the same scope.
  const qrx_env none = nullptr;
  const Case cases[] = {
      {"set_termination_test",
       [&](Session&) { return qrx_set_termination_test(none, nullptr, nullptr) == -1; }},
      {"gc_env", [&](Session&) { return qrx_gc_env(none, nullptr, 0) == -1; }},
      {"create_shared_env",
       [&](Session&) {
         // The configuration is valid, so the missing sibling is what gets refused. This is the
         // one case here that creates an environment from nothing usable, and its text is the one
         // read after the loop.
         qrx_config cfg = qrx_create_config();
         const qrx_env shared = qrx_create_shared_env(cfg, none);
         qrx_destroy_config(cfg);
         return !shared;
       }},
      {"set_external_dpll_engine",
       [&](Session&) { return qrx_set_external_dpll_engine(none, nullptr) == -1; }},
      {"get_bool_type", [&](Session&) { return !qrx_get_bool_type(none); }},
      {"get_bv_type", [&](Session&) { return !qrx_get_bv_type(none, 8); }},
      {"is_integer_type",
       [&](Session& s) { return qrx_is_integer_type(none, qrx_get_integer_type(s.env)) == -1; }},
      {"is_bv_type",
       [&](Session& s) { return qrx_is_bv_type(none, qrx_get_bool_type(s.env), nullptr) == -1; }},
      {"is_enum_type",
       [&](Session& s) {
         return qrx_is_enum_type(none, qrx_get_bool_type(s.env), nullptr, nullptr) == -1;
       }},
      {"declare_function",
       [&](Session& s) { return !qrx_declare_function(none, "f", qrx_get_bool_type(s.env)); }},
      {"find_decl", [&](Session&) { return !qrx_find_decl(none, "b"); }},
      {"decl_get_tag",
       [&](Session& s) { return qrx_decl_get_tag(none, qrx_term_get_decl(s.b)) == -1; }},
      {"make_true", [&](Session&) { return !qrx_make_true(none); }},
      {"make_and", [&](Session& s) { return !qrx_make_and(none, s.b, s.b); }},
      {"make_number", [&](Session&) { return !qrx_make_number(none, "1"); }},
      {"make_constant",
       [&](Session& s) { return !qrx_make_constant(none, qrx_term_get_decl(s.b)); }},
      {"term_is_and", [&](Session& s) { return qrx_term_is_and(none, s.b) == -1; }},
      {"visit_term",
       [&](Session& s) {
         return qrx_visit_term(
                    none, s.b, [](qrx_env, qrx_term, int, void*) { return 0; }, nullptr) == -1;
       }},
      {"apply_substitution",
       [&](Session& s) { return !qrx_apply_substitution(none, s.b, 0, nullptr, nullptr); }},
      {"assert_formula", [&](Session& s) { return qrx_assert_formula(none, s.b) == -1; }},
      {"push_backtrack_point", [&](Session&) { return qrx_push_backtrack_point(none) == -1; }},
      {"num_backtrack_points", [&](Session&) { return qrx_num_backtrack_points(none) == -1; }},
      {"clear_preferred_for_branching",
       [&](Session&) { return qrx_clear_preferred_for_branching(none) == -1; }},
      {"solve", [&](Session&) { return qrx_solve(none) == -1; }},
      {"get_model", [&](Session&) { return !qrx_get_model(none); }},
      {"get_model_value", [&](Session& s) { return !qrx_get_model_value(none, s.b); }},
      {"get_unsat_core",
       [&](Session&) {
         // A real place for the count is given so that its absence cannot be the reason for the
         // failure.
         size_t count = 0;
         return !qrx_get_unsat_core(none, &count);
       }},
      {"all_sat",
       [&](Session&) {
         return qrx_all_sat(
                    none, nullptr, 0, [](qrx_term*, int, void*) { return 1; }, nullptr) == -1;
       }},
      {"simplify", [&](Session& s) { return !qrx_simplify(none, s.b, nullptr, 0); }},
      {"create_itp_group", [&](Session&) { return qrx_create_itp_group(none) == -1; }},
      {"get_proof_manager", [&](Session&) { return !qrx_get_proof_manager(none); }},
      {"create_tcc_env", [&](Session&) { return !qrx_create_tcc_env(none); }},
      {"from_smtlib2", [&](Session&) { return !qrx_from_smtlib2(none, "(assert true)"); }},
      {"to_smtlib2", [&](Session& s) { return !qrx_to_smtlib2(none, s.b); }},
      {"to_smtlib1", [&](Session& s) { return !qrx_to_smtlib1(none, s.b); }},
      {"named_list_from_smtlib2",
       [&](Session&) {
         size_t count = 0;
         char** names = nullptr;
         qrx_term* terms = nullptr;
         return qrx_named_list_from_smtlib2(none, "(assert true)", &count, &names, &terms) == -1;
       }},
      {"exist_elim",
       [&](Session& s) {
         qrx_term vars[] = {s.x};
         return !qrx_exist_elim(none, s.b, vars, 1, 1, {0, 0, 0});
       }},
      {"to_nnf", [&](Session& s) { return !qrx_to_nnf(none, s.b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These sessions are created after the refused shared creation as well. The check below the
    // loop therefore also expects that a later successful creation leaves the earlier refusal's
    // text standing.
    Session s;
    EXPECT_TRUE(c.fails(s));
  }
  // No call keeps a text for want of an environment; the text read without
  // one is the refused creation's.
  EXPECT_STREQ(qrx_last_error_message(none), "invalid sibling environment");
}

// A failed type or declaration passed on to a query.
TEST(CApiMisuse, NullTypesAndDeclarationsAreRefusedByTheQueries) {
  // Queries that take an environment leave their message in it. For those that take just a handle
  // the expected message is empty: the session is new, and the query has no environment to write
  // to.
  struct Case {
    const char* name;
    std::function<bool(qrx_env env)> fails;
    const char* message; // kept in the environment, when one is given
  };
  // The failure value follows the return type: -1 where the answer is an int, null for handles and
  // texts, and 0 for identifiers and arities.
  const Case cases[] = {
      {"is_bool_type", [](qrx_env e) { return qrx_is_bool_type(e, nullptr) == -1; },
       "invalid type"},
      {"is_fp_roundingmode_type",
       [](qrx_env e) { return qrx_is_fp_roundingmode_type(e, nullptr) == -1; }, "invalid type"},
      {"is_array_type",
       [](qrx_env e) { return qrx_is_array_type(e, nullptr, nullptr, nullptr) == -1; },
       "invalid type"},
      {"is_bv_type", [](qrx_env e) { return qrx_is_bv_type(e, nullptr, nullptr) == -1; },
       "invalid type"},
      {"is_fp_type", [](qrx_env e) { return qrx_is_fp_type(e, nullptr, nullptr, nullptr) == -1; },
       "invalid type"},
      {"is_enum_type",
       [](qrx_env e) { return qrx_is_enum_type(e, nullptr, nullptr, nullptr) == -1; },
       "invalid type"},
      {"is_simple_type", [](qrx_env e) { return qrx_is_simple_type(e, nullptr, nullptr) == -1; },
       "invalid type"},
      {"is_function_type",
       [](qrx_env e) { return qrx_is_function_type(e, nullptr, nullptr, nullptr, nullptr) == -1; },
       "invalid type"},
      {"decl_get_tag", [](qrx_env e) { return qrx_decl_get_tag(e, nullptr) == -1; },
       "invalid declaration"},
      {"type_id", [](qrx_env) { return qrx_type_id(nullptr) == 0; }, ""},
      {"type_repr", [](qrx_env) { return !qrx_type_repr(nullptr); }, ""},
      {"decl_id", [](qrx_env) { return qrx_decl_id(nullptr) == 0; }, ""},
      {"decl_get_return_type", [](qrx_env) { return !qrx_decl_get_return_type(nullptr); }, ""},
      {"decl_get_arity", [](qrx_env) { return qrx_decl_get_arity(nullptr) == 0; }, ""},
      {"decl_get_arg_type", [](qrx_env) { return !qrx_decl_get_arg_type(nullptr, 0); }, ""},
      {"decl_get_name", [](qrx_env) { return !qrx_decl_get_name(nullptr); }, ""},
      {"decl_repr", [](qrx_env) { return !qrx_decl_repr(nullptr); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    EXPECT_TRUE(c.fails(s.env));
    EXPECT_STREQ(qrx_last_error_message(s.env), c.message);
  }
  // The queries still answer for a good handle.
  Session s;
  // The type queries have three answers: 1 for yes, 0 for no and -1 for a refusal, so a caller
  // must not treat every non-zero answer as yes.
  EXPECT_EQ(qrx_is_bool_type(s.env, qrx_get_bool_type(s.env)), 1);
  EXPECT_EQ(qrx_is_bool_type(s.env, qrx_get_integer_type(s.env)), 0);
  const qrx_decl b = qrx_term_get_decl(s.b);
  // The text is the name and the type joined by a colon.
  EXPECT_EQ(text_of(qrx_decl_repr(b)), "b:Bool");
  // A constant has arity 0, the same value a null declaration gives, so the arity alone cannot
  // tell a failure from a constant.
  EXPECT_EQ(qrx_decl_get_arity(b), 0u);
  EXPECT_EQ(qrx_decl_get_tag(s.env, b), 0);
}

TEST(CApiMisuse, TermQueriesWithoutEnvironmentRefuseANullTerm) {
  // These functions take no environment, so there is no message to compare and the failure value
  // is all a caller gets.
  EXPECT_EQ(qrx_term_repr(nullptr), nullptr);
  EXPECT_EQ(qrx_term_id(nullptr), 0u);
  EXPECT_EQ(qrx_term_arity(nullptr), 0u);
  EXPECT_EQ(qrx_term_get_arg(nullptr, 0), nullptr);
  EXPECT_EQ(qrx_term_get_type(nullptr), nullptr);
  EXPECT_EQ(qrx_term_get_decl(nullptr), nullptr);
  Session s;
  qrx_tcc_env tcc = qrx_create_tcc_env(s.env);
  Session other;
  // The cast gives the list a single element type. The foreign term is Boolean, so it would be
  // acceptable to each of these calls but for its owner.
  for (qrx_term bad : {static_cast<qrx_term>(nullptr), other.b}) {
    EXPECT_EQ(qrx_tcc_add_constraint(tcc, bad), -1);
    EXPECT_EQ(qrx_tcc_assert_formula(tcc, bad), -1);
    EXPECT_EQ(qrx_tcc_assume(tcc, bad, 1), -1);
    EXPECT_EQ(qrx_tcc_undo(tcc, bad), -1);
    EXPECT_EQ(qrx_tcc_get_value(tcc, bad), -1);
  }
  qrx_destroy_tcc_env(tcc);
  // The model below exists only after a satisfiable check; nothing is asserted, so this one is
  // satisfiable.
  qrx_solve(s.env);
  qrx_model m = qrx_get_model(s.env);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(qrx_model_eval(m, nullptr), nullptr);
  EXPECT_EQ(qrx_model_eval(m, other.b), nullptr);
  // A good term evaluated after the two refusals shows that they left the model usable.
  EXPECT_NE(qrx_model_eval(m, s.b), nullptr);
  // The model is released by hand here, while s still holds its environment; the session's
  // destructor runs at the end of the test.
  qrx_destroy_model(m);
}

// Every refused creation of an environment says why, through
// qrx_last_error_message(NULL) (and the sibling's text for a shared one).
TEST(CApiMisuse, RefusedEnvironmentsSayWhy) {
  // One configuration that must be refused, with a part of the reason. The reason is searched for
  // within the text, not compared with all of it, so the rest of the wording is free to change.
  struct Case {
    const char* name;
    const char* config; // configuration text, or NULL for no configuration
    const char* reason; // a part of the text expected
  };
  const Case cases[] = {
      {"no configuration", nullptr, "invalid configuration"},
      {"a value out of range", "unsat_core_generation = 7", "unsat_core_generation"},
      {"an unknown option", "no_such_option = 1", "no_such_option"},
      {"options that exclude each other", "interpolation = true\ndpll.preprocessor.mode = 1",
       "not compatible with SAT-level preprocessing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qrx_config cfg = c.config != nullptr ? qrx_parse_config(c.config) : nullptr;
    // Parsing must succeed for each given text, even with an unknown option or a value out of
    // range: the refusal is expected later, when the environment is created.
    ASSERT_EQ(c.config == nullptr, cfg == nullptr);
    // A refused creation does not use up the configuration, which is passed to the shared creation
    // below and destroyed at the end of the round.
    EXPECT_EQ(qrx_create_env(cfg), nullptr);
    EXPECT_NE(std::string(qrx_last_error_message(nullptr)).find(c.reason), std::string::npos)
        << qrx_last_error_message(nullptr);
    if (cfg != nullptr) {
      // The same refusal over a sibling's term manager, told to both.
      Session s;
      EXPECT_EQ(qrx_create_shared_env(cfg, s.env), nullptr);
      // The sibling keeps the text too, so a caller that holds just the sibling can still learn
      // why the creation failed.
      EXPECT_NE(std::string(qrx_last_error_message(s.env)).find(c.reason), std::string::npos);
      EXPECT_STREQ(qrx_last_error_message(nullptr), qrx_last_error_message(s.env));
    }
    qrx_destroy_config(cfg);
  }
  // A sibling that would turn the shared makers' simplification, and none.
  qrx_env owner = new_env({{"debug.term_simplifications", "false"}});
  // This configuration leaves the option at its default while owner was made with false. The two
  // settings differ, and the message must name the option.
  qrx_config cfg = qrx_create_config();
  EXPECT_EQ(qrx_create_shared_env(cfg, owner), nullptr);
  EXPECT_NE(std::string(qrx_last_error_message(nullptr)).find("debug.term_simplifications"),
            std::string::npos);
  EXPECT_STREQ(qrx_last_error_message(owner), qrx_last_error_message(nullptr));
  // The same configuration with no sibling: the new refusal has to replace the previous text.
  EXPECT_EQ(qrx_create_shared_env(cfg, nullptr), nullptr);
  EXPECT_STREQ(qrx_last_error_message(nullptr), "invalid sibling environment");
  qrx_destroy_config(cfg);
  qrx_destroy_env(owner);
}

TEST(CApiMisuse, SharedEnvironmentsTermsAreTheirOwnAndCopiesCrossOver) {
  Session s;
  qrx_config cfg = qrx_create_config();
  qrx_env shared = qrx_create_shared_env(cfg, s.env);
  qrx_destroy_config(cfg);
  // The constant b comes from s and is used in the shared environment without a copy, which works
  // because the two share their terms. The formula is just built, not asserted, so the
  // contradiction does not affect the check below.
  EXPECT_NE(qrx_make_and(shared, s.b, qrx_make_not(shared, s.b)), nullptr);
  EXPECT_EQ(qrx_assert_formula(shared, s.b), 0);
  EXPECT_EQ(qrx_solve(shared), QRX_SAT);
  Session other;
  // The target environment comes first and the source last. Environments that are not shared need
  // this copy: s.b itself would be foreign to other.
  const qrx_term copy = qrx_make_copy_from(other.env, s.b, s.env);
  ASSERT_NE(copy, nullptr) << qrx_last_error_message(other.env);
  EXPECT_NE(qrx_make_not(other.env, copy), nullptr);
  // The copy is other's term, so it is foreign to the source.
  EXPECT_EQ(qrx_make_copy_from(other.env, copy, s.env), nullptr);
  EXPECT_STREQ(qrx_last_error_message(other.env), "term of another environment");
  // The shared environment goes first; s, whose terms it uses, is destroyed when the test ends.
  qrx_destroy_env(shared);
}

TEST(CApiMisuse, NonBooleanFormulasAreRefused) {
  Session s;
  const qrx_term i = constant(s.env, "i", qrx_get_integer_type(s.env));
  // One term for each of several non-Boolean sorts: a rounding mode, a number, an integer and a
  // rational constant, and a bit-vector of width 4 written in base 2.
  const qrx_term non_boolean[] = {qrx_make_fp_roundingmode_nearest_even(s.env),
                                  qrx_make_number(s.env, "3"), i, s.x,
                                  qrx_make_bv_number(s.env, "0001", 4, 2)};
  qrx_tcc_env tcc = qrx_create_tcc_env(s.env);
  for (qrx_term t : non_boolean) {
    // The trace is built before the null check below; if a maker had failed, text_of would give an
    // empty string and the assertion would then report it.
    SCOPED_TRACE(text_of(qrx_term_repr(t)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(qrx_assert_formula(s.env, t), -1);
    EXPECT_STREQ(qrx_last_error_message(s.env), "not a Boolean formula");
    qrx_term vars[] = {s.x};
    // Both algorithm numbers are tried, because each must refuse the formula before it starts to
    // eliminate.
    for (int alg : {0, 1}) {
      EXPECT_EQ(qrx_exist_elim(s.env, t, vars, 1, alg, {0, 0, 0}), nullptr);
      EXPECT_STREQ(qrx_last_error_message(s.env), "not a Boolean formula");
    }
    EXPECT_EQ(qrx_lra_simplify(s.env, t), nullptr);
    EXPECT_EQ(qrx_tcc_assert_formula(tcc, t), -1);
  }
  qrx_destroy_tcc_env(tcc);
  // Nothing was asserted.
  size_t count = 1;
  // The count starts at 1, so reading 0 afterwards shows that the call wrote it. The returned
  // array is the caller's and is freed at once.
  qrx_free(qrx_get_asserted_formulas(s.env, &count));
  EXPECT_EQ(count, 0u);
}

TEST(CApiMisuse, ForeignTermsInEliminationLeaveBothEnvironmentsSound) {
  qrx_env a = new_env();
  qrx_env b = new_env();
  const qrx_term x = constant(a, "x", qrx_get_rational_type(a));
  const qrx_term y = constant(b, "y", qrx_get_rational_type(b));
  const qrx_term f = qrx_make_leq(a, x, qrx_make_number(a, "1"));
  // The variable y belongs to b while the formula x <= 1 belongs to a. In the second call y is
  // passed both as the variable and as the term with a model value, and that value is b's as well.
  qrx_term vars[] = {y};
  qrx_term values[] = {qrx_make_number(b, "0")};
  EXPECT_EQ(qrx_exist_elim(a, f, vars, 1, 1, {0, 0, 0}), nullptr);
  EXPECT_EQ(qrx_exist_elim_model(a, f, vars, 1, vars, values, 1), nullptr);
  EXPECT_STREQ(qrx_last_error_message(a), "term of another environment");
  // Destroying both environments is part of the test: the refused calls must leave each of them
  // fit to be torn down.
  qrx_destroy_env(a);
  qrx_destroy_env(b);
}

// A model read after a check under assumptions and a later plain check was
// the first check's: the assumed literal's variable kept its value.
TEST(CApiRegression, StaleModelAfterAssumptions) {
  Session s;
  // The first check makes b false. Once b is asserted the next model has to make it true, so a
  // value left over from the first check would show.
  qrx_term assumed[] = {qrx_make_not(s.env, s.b)};
  ASSERT_EQ(qrx_solve_with_assumptions(s.env, assumed, 1), QRX_SAT);
  ASSERT_EQ(qrx_assert_formula(s.env, s.b), 0);
  ASSERT_EQ(qrx_solve(s.env), QRX_SAT);
  EXPECT_EQ(qrx_term_is_true(s.env, qrx_get_model_value(s.env, s.b)), 1);
  // The same with a theory atom over an assumed constant.
  qrx_term atom[] = {qrx_make_leq(s.env, s.x, qrx_make_number(s.env, "0"))};
  // The assumption x <= 0 holds for this check only; if it stayed, the assertion x = 5 would make
  // the next check unsatisfiable. The final model has just one possible value for x, and it cannot
  // come from the assumed check.
  ASSERT_EQ(qrx_solve_with_assumptions(s.env, atom, 1), QRX_SAT);
  ASSERT_EQ(qrx_assert_formula(s.env, qrx_make_eq(s.env, s.x, qrx_make_number(s.env, "5"))), 0);
  ASSERT_EQ(qrx_solve(s.env), QRX_SAT) << qrx_last_error_message(s.env);
  EXPECT_EQ(text_of(qrx_term_repr(qrx_get_model_value(s.env, s.x))), "5");
}

// With assumption-based cores, a core asked for before any check was empty
// (and stayed so), where the other modes fail.
TEST(CApiRegression, UnsatCoreMode3BeforeAnyCheckAndOfFalse) {
  // The modes share one set of expectations, down to the text of the error before any check.
  for (const char* mode : {"1", "2", "3"}) {
    SCOPED_TRACE(mode);
    qrx_env env = new_env({{"unsat_core_generation", mode}});
    size_t count = 7;
    EXPECT_EQ(qrx_get_unsat_core(env, &count), nullptr);
    EXPECT_STREQ(qrx_last_error_message(env),
                 "no unsatisfiability proof, impossible to compute unsat core");
    ASSERT_EQ(qrx_assert_formula(env, qrx_make_false(env)), 0);
    ASSERT_EQ(qrx_solve(env), QRX_UNSAT);
    qrx_term* core = qrx_get_unsat_core(env, &count);
    ASSERT_NE(core, nullptr) << qrx_last_error_message(env);
    // The one assertion is false itself, so the core must be exactly that formula, and not empty
    // although there is no search to speak of.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(qrx_term_is_false(env, core[0]), 1);
    // The array belongs to the caller; the terms in it stay with the environment, so it is freed
    // before the environment goes.
    qrx_free(core);
    qrx_destroy_env(env);
  }
  // After a satisfiable check there is no core either.
  qrx_env env = new_env({{"unsat_core_generation", "3"}});
  ASSERT_EQ(qrx_assert_formula(env, qrx_make_true(env)), 0);
  ASSERT_EQ(qrx_solve(env), QRX_SAT);
  size_t count = 0;
  EXPECT_EQ(qrx_get_unsat_core(env, &count), nullptr);
  qrx_destroy_env(env);
}

// The blocking clauses of an all-SAT enumeration belong to the level it ran
// at: left there, the assertions are exhausted (a check answers unsat and a
// second enumeration finds nothing); enumerated inside a backtrack point,
// they go with its pop and the assertions are as they were.
TEST(CApiAllSat, BlockingClausesStayAtTheirLevelAndGoWithItsPop) {
  // Counts the assignments to two important terms. The callback returns 1 for each of them, which
  // lets the enumeration run to its end, and the result is the number found.
  const auto enumerate = [](qrx_env env, qrx_term* important) {
    return qrx_all_sat(
        env, important, 2, [](qrx_term*, int, void*) { return 1; }, nullptr);
  };
  for (bool bracketed : {true, false}) {
    SCOPED_TRACE(bracketed ? "inside a backtrack point" : "at the assertions' level");
    Session s;
    const qrx_term c = constant(s.env, "c", qrx_get_bool_type(s.env));
    qrx_term important[] = {s.b, c};
    ASSERT_EQ(qrx_assert_formula(s.env, qrx_make_or(s.env, s.b, c)), 0);
    // The second round is what tells the two settings apart: it repeats the enumeration on
    // whatever the first one left behind.
    for (int round = 0; round < 2; ++round) {
      if (bracketed) {
        ASSERT_EQ(qrx_push_backtrack_point(s.env), 0);
      }
      // Of the four assignments to b and c, the clause (or b c) rules out the one where both are
      // false, which leaves 3. At the assertions' own level the first round blocks all 3, so the
      // second finds 0. With a push and a pop around it, each round starts from the bare clause
      // and finds 3 again.
      EXPECT_EQ(enumerate(s.env, important), !bracketed && round == 1 ? 0 : 3);
      if (bracketed) {
        ASSERT_EQ(qrx_pop_backtrack_point(s.env), 0);
      }
      // In the bracketed case the pop has already happened, so the clause alone is checked and is
      // satisfiable. Otherwise the 3 blocked assignments and the clause leave no model, after the
      // first round as after the second.
      EXPECT_EQ(qrx_solve(s.env), bracketed ? QRX_SAT : QRX_UNSAT);
    }
  }
}

} // namespace
