// Interpolants of each colouring system, judged by z3.
#include "qrx/api/capi_sessions.h"
#include "qrx/api/quorix.h"
#include "qrx/existelim/qe_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string asserted(const std::vector<const char*>& formulas) {
  std::string s;
  for (const char* f : formulas)
    s += std::string("(assert ") + f + ")\n";
  return s;
}

// A conjunction of interpolation groups, each checked after its formulas
// are asserted (the earlier checks sat, the last unsat), so that the last
// refutation takes up lemmas the earlier checks made.
struct Variable {
  const char* name;
  const char* sort; // "Int", "Real" or "Bool"
};
struct Group {
  std::vector<const char*> formulas;
  std::vector<const char*> symbols;
};
struct Problem {
  const char* name;
  std::vector<Variable> variables;
  std::vector<Group> groups;
  std::vector<std::vector<int>> a_sides; // the A groups of each interpolant asked for
  // The order of the calls, when it is not each group's formulas then a
  // check: (group, formula) asserts, (-1, nullptr) checks (sat but the last).
  std::vector<std::pair<int, const char*>> calls = {};
};

bool mentions(const std::string& term, const std::string& name) {
  auto ident = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
  };
  for (std::size_t at = term.find(name); at != std::string::npos; at = term.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !ident(term[at - 1])) && (end == term.size() || !ident(term[end]))) return true;
  }
  return false;
}

// Interpolates the problem at a_side under dpll.interpolation_mode mode and
// judges the interpolant I: A & !I and I & B unsatisfiable, and I over
// symbols of both sides only.
void interpolate_and_judge(const Problem& p, const char* mode, const std::vector<int>& a_side) {
  std::string decls, a, b;
  for (const Variable& v : p.variables)
    decls += std::string("(declare-fun ") + v.name + " () " + v.sort + ")\n";
  std::set<std::string> of_a, of_b;
  for (std::size_t g = 0; g < p.groups.size(); ++g) {
    const bool in_a = std::find(a_side.begin(), a_side.end(), static_cast<int>(g)) != a_side.end();
    (in_a ? a : b) += asserted(p.groups[g].formulas);
    for (const char* s : p.groups[g].symbols)
      (in_a ? of_a : of_b).insert(s);
  }
  qrx_config cfg = qrx_create_config();
  qrx_set_option(cfg, "model_generation", "true");
  qrx_set_option(cfg, "debug.term_simplifications", "false");
  qrx_set_option(cfg, "theory.na.div_by_zero_mode", "0");
  qrx_set_option(cfg, "interpolation", "true");
  qrx_set_option(cfg, "dpll.interpolation_mode", mode);
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  ASSERT_NE(env, nullptr);
  for (const Variable& v : p.variables) {
    const std::string sort = v.sort;
    const qrx_type t = sort == "Int"    ? qrx_get_integer_type(env)
                       : sort == "Real" ? qrx_get_rational_type(env)
                                        : qrx_get_bool_type(env);
    qrx_make_constant(env, qrx_declare_function(env, v.name, t));
  }
  std::vector<int> ids;
  std::vector<std::pair<int, const char*>> calls = p.calls;
  for (std::size_t g = 0; g < p.groups.size(); ++g) {
    ids.push_back(qrx_create_itp_group(env));
    if (p.calls.empty()) {
      for (const char* f : p.groups[g].formulas)
        calls.emplace_back(static_cast<int>(g), f);
      calls.emplace_back(-1, nullptr);
    }
  }
  for (std::size_t c = 0; c < calls.size(); ++c) {
    const auto [g, f] = calls[c];
    if (f == nullptr) {
      ASSERT_EQ(qrx_solve(env), c + 1 < calls.size() ? QRX_SAT : QRX_UNSAT);
      continue;
    }
    ASSERT_EQ(qrx_set_itp_group(env, ids[static_cast<std::size_t>(g)]), 0);
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, f)), 0) << f;
  }
  std::vector<int> groups;
  for (int g : a_side)
    groups.push_back(ids[static_cast<std::size_t>(g)]);
  const qrx_term itp = qrx_get_interpolant(env, groups.data(), groups.size());
  // A failure to interpolate would be sound, but these refutations have
  // interpolants to give.
  if (itp == nullptr) {
    ADD_FAILURE() << "no interpolant: " << qrx_last_error_message(env);
    qrx_destroy_env(env);
    return;
  }
  char* printed = qrx_to_smtlib2_term(env, itp);
  ASSERT_NE(printed, nullptr);
  // z3 reads no divisibility predicate: it gets the remainder.
  const std::string i = qrx_test::QeOracle::without_divisible(printed);
  qrx_free(printed);
  qrx_destroy_env(env);
  // z3 may give up (-1): never a failure; sat (1) or a refused script (-2) is.
  for (const std::string& script : {a + "(assert (not " + i + "))\n", b + "(assert " + i + ")\n"}) {
    const int answer = qrx_sessions::z3_answer(decls + script);
    EXPECT_TRUE(answer == 0 || answer == -1) << "z3 answers " << answer << " on\n" << script;
  }
  for (const std::string& s : of_a)
    if (of_b.count(s) == 0) {
      EXPECT_FALSE(mentions(i, s)) << s << " is A's only: " << i;
    }
  for (const std::string& s : of_b)
    if (of_a.count(s) == 0) {
      EXPECT_FALSE(mentions(i, s)) << s << " is B's only: " << i;
    }
}

// Without term simplification the product (* (* (- 1) 2) t) of a division
// stays a product; the arithmetic names the value of (* (- 1) 2) in a lemma
// of its own, an atom no group holds, and a non-linear lemma uses it. The
// refutation resolves on that atom: the resolution must colour it as the
// lemmas' interpolants do (by its symbols, B here), else the A-side lemma
// is joined as if on B's side and the interpolant of A came out true
// although B alone is satisfiable. The inverse system once gave true for
// both sides.
const Problem reduced_session = {
    "reduced session",
    {{"x0", "Int"}, {"x1", "Int"}, {"x2", "Int"}, {"x3", "Int"}, {"b0", "Bool"}},
    {{{"(< x1 (ite (>= (* 0 2) (- (- 1) 0)) 2 x2))",
       "(= (=> (<= (+ x3 x1) (* (- 1) x3)) (<= x3 (- x2 x3))) "
       "(= (< x3 x2) (>= (+ x0 (- 3)) (* 3 x2))))",
       "(and (=> (<= x3 x2) (>= 0 x1)) (and (< x3 (mod x2 2)) (>= 0 (+ (- 2) x3))))",
       "(= (not (<= (+ x3 x0) (mod x1 3))) (and b0 (<= x0 (abs x0))))", "(>= x1 (div (+ 0 0) 2))"},
      {"x0", "x1", "x2", "x3", "b0"}},
     {{"(not (>= 1 (ite (< (div x3 3) (mod (- 3) 2)) x1 x2)))"}, {"x1", "x2", "x3"}}},
    {{0}, {1}}};

TEST(CApiInterpolantColours, AnAtomNoGroupHoldsIsColouredAsTheLemmasTakeItZ3) {
  std::string decls;
  for (const Variable& v : reduced_session.variables)
    decls += std::string("(declare-fun ") + v.name + " () " + v.sort + ")\n";
  // B alone is satisfiable (z3 giving up, -1, is no judgement).
  const int b_alone = qrx_sessions::z3_answer(decls + asserted(reduced_session.groups[1].formulas));
  if (b_alone != -1) {
    ASSERT_EQ(b_alone, 1);
  }
  for (const char* mode : {"0", "1", "2"})
    for (const std::vector<int>& a_side : reduced_session.a_sides) {
      SCOPED_TRACE(std::string("mode ") + mode + ", A group " + std::to_string(a_side[0]));
      interpolate_and_judge(reduced_session, mode, a_side);
    }
}

// An atom the arithmetic made for an integer division without term
// simplification, (<= (- 1) (/ x2 (* (- 1) 2))), which no group holds and
// whose symbols are shared: a resolution on it is an ordinary one, coloured
// by its symbols, not one on a mixed atom whose subproof the refutation's
// localisation gathered (which gave no interpolant).
TEST(CApiInterpolantColours, AResolutionOnASharedAtomNoGroupHoldsInterpolatesZ3) {
  const char* const a1 = "(< x1 (ite (>= (* 0 2) (- (- 1) 0)) 2 x2))";
  const char* const a2 =
      "(and (=> (<= x3 x2) (>= 0 x1)) (and (< x3 (mod x2 2)) (>= 0 (+ (- 2) x3))))";
  const char* const b1 = "(or (or (<= (- 1) (* 1 x0)) (>= x1 x2)) (< x1 x2))";
  const char* const b2 = "(>= x1 (div (+ 0 0) 2))";
  const char* const b3 = "(or (not (>= 1 (ite (< (div x3 3) (mod (- 3) 2)) x1 x2))) "
                         "(and (<= (+ x0 (- 3)) x2) (<= (* 2 3) x1)))";
  const Problem p = {
      "division atom",
      {{"x0", "Int"}, {"x1", "Int"}, {"x2", "Int"}, {"x3", "Int"}},
      {{{a1, a2}, {"x1", "x2", "x3"}}, {{b1, b3}, {"x0", "x1", "x2", "x3"}}, {{b2}, {"x1"}}},
      {{0}, {0, 2}, {1}},
      {{0, a1}, {1, b1}, {0, a2}, {2, b2}, {-1, nullptr}, {1, b3}, {-1, nullptr}}};
  for (const char* mode : {"0", "1", "2"})
    for (const std::vector<int>& a_side : p.a_sides) {
      SCOPED_TRACE(std::string("mode ") + mode + ", A groups " + std::to_string(a_side.size()));
      interpolate_and_judge(p, mode, a_side);
    }
}

// Small linear problems, the shared symbols between local ones, over every
// system and every cut, prefixes and others.
TEST(CApiInterpolantColours, EverySystemInterpolatesSmallLinearProblemsZ3) {
  const std::vector<Problem> problems = {
      {"LIA chain",
       {{"x", "Int"}, {"y", "Int"}, {"a", "Int"}, {"b", "Int"}},
       {{{"(<= x a)", "(<= a y)"}, {"x", "y", "a"}}, {{"(< y b)", "(< b x)"}, {"x", "y", "b"}}},
       {{0}, {1}}},
      {"LRA three groups",
       {{"s", "Real"}, {"t", "Real"}, {"a", "Real"}, {"c", "Real"}, {"p", "Bool"}},
       {{{"(or (> s 3.0) (and (>= (+ a s) 2.0) (<= a 0.0)))"}, {"s", "a"}},
        {{"(= p (>= s 2.0))", "(=> p (>= t (+ s s)))"}, {"s", "t", "p"}},
        {{"(< (+ t c) 3.0)", "(>= c 0.0)"}, {"t", "c"}}},
       {{0}, {0, 1}, {1}, {0, 2}}},
      {"LIA parity",
       {{"x", "Int"}, {"a", "Int"}, {"b", "Int"}, {"q", "Bool"}},
       {{{"(= x (* 2 a))", "(or q (> a 0))"}, {"x", "a", "q"}},
        {{"(= x (+ (* 2 b) 1))", "(or (not q) (< b 0))", "(or q (>= b 0))"}, {"x", "b", "q"}}},
       {{0}, {1}}}};
  for (const Problem& p : problems)
    for (const char* mode : {"0", "1", "2"})
      for (const std::vector<int>& a_side : p.a_sides) {
        std::string cut;
        for (int g : a_side)
          cut += " " + std::to_string(g);
        SCOPED_TRACE(std::string(p.name) + ", mode " + mode + ", A groups" + cut);
        interpolate_and_judge(p, mode, a_side);
      }
}

// An interpolant is drawn from the last check only while its formulas are
// all asserted: after a pop that took one of them, the status is no longer
// unsatisfiable, in both kinds of backtracking.
TEST(CApiInterpolantColours, NoInterpolantOutlivesThePopOfItsFormulas) {
  for (const char* shallow : {"false", "true"}) {
    SCOPED_TRACE(std::string("shallow ") + shallow);
    qrx_config cfg = qrx_create_config();
    qrx_set_option(cfg, "interpolation", "true");
    qrx_set_option(cfg, "shallow_incrementality", shallow);
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    ASSERT_NE(env, nullptr) << qrx_last_error_message(nullptr);
    qrx_declare_function(env, "x", qrx_get_rational_type(env));
    qrx_declare_function(env, "y", qrx_get_rational_type(env));
    int a = qrx_create_itp_group(env);
    const int b = qrx_create_itp_group(env);
    qrx_set_itp_group(env, a);
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, "(and (> x 2) (> y x))")), 0);
    ASSERT_EQ(qrx_push_backtrack_point(env), 0);
    qrx_set_itp_group(env, b);
    ASSERT_EQ(qrx_assert_formula(env, qrx_from_string(env, "(< y 1)")), 0);
    ASSERT_EQ(qrx_solve(env), QRX_UNSAT) << qrx_last_error_message(env);
    EXPECT_NE(qrx_get_interpolant(env, &a, 1), nullptr) << qrx_last_error_message(env);
    ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
    EXPECT_EQ(qrx_get_interpolant(env, &a, 1), nullptr);
    EXPECT_NE(std::string(qrx_last_error_message(env)).find("not UNSAT"), std::string::npos)
        << qrx_last_error_message(env);
    ASSERT_EQ(qrx_solve(env), QRX_SAT) << qrx_last_error_message(env);
    qrx_destroy_env(env);
  }
}

} // namespace
