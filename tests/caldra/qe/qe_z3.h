// What the differential tests of quantifier elimination share: z3's
// verdicts on SMT-LIB 2 scripts (quantified ones in forked children under an
// alarm) and random formulas over linear constraints and Booleans.
#pragma once

#include "qrx/api/quorix.h"
#include "qrx_ic3/forked_run.h"
#include "support/test_time.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qe_test {

// z3's answer to a script with quantifiers over linear arithmetic: its
// quantifier eliminations first, then its SMT solver (the default solver may
// search forever on such quantified formulas). 1 sat, 0 unsat, -1 unknown.
inline int z3_answer_qe(const std::string& script, std::string* error, unsigned timeout_ms = 2000) {
  // A fresh context per script: z3 slows down as one context accumulates
  // the declarations of many scripts.
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, nullptr);
  struct Release {
    Z3_context c;
    ~Release() { Z3_del_context(c); }
  } release{ctx};
  Z3_ast_vector asserts =
      Z3_parse_smtlib2_string(ctx, script.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
  if (Z3_get_error_code(ctx) != Z3_OK) {
    *error = std::string(Z3_get_error_msg(ctx, Z3_get_error_code(ctx))) + "\n" + script;
    return -1;
  }
  Z3_ast_vector_inc_ref(ctx, asserts);
  // z3's default solver for at most a few seconds (its quantifier-
  // elimination tactics give wrong answers on some of these formulas, or
  // search for long).
  Z3_params params = Z3_mk_params(ctx);
  Z3_params_inc_ref(ctx, params);
  Z3_params_set_uint(ctx, params, Z3_mk_string_symbol(ctx, "timeout"),
                     wardex_test::scaled(timeout_ms));
  // Quantifier-free scripts go through z3's default tactic, which
  // preprocesses integer division away; its incremental solver may search
  // for long on them.
  const bool quantified =
      script.find("(exists ") != std::string::npos || script.find("(forall ") != std::string::npos;
  Z3_solver s =
      quantified ? Z3_mk_solver(ctx) : Z3_mk_solver_from_tactic(ctx, Z3_mk_tactic(ctx, "default"));
  Z3_solver_inc_ref(ctx, s);
  Z3_solver_set_params(ctx, s, params);
  for (unsigned i = 0; i < Z3_ast_vector_size(ctx, asserts); ++i)
    Z3_solver_assert(ctx, s, Z3_ast_vector_get(ctx, asserts, i));
  const Z3_lbool r = Z3_solver_check(ctx, s);
  const int answer = r == Z3_L_TRUE ? 1 : r == Z3_L_FALSE ? 0 : -1;
  Z3_solver_dec_ref(ctx, s);
  Z3_params_dec_ref(ctx, params);
  Z3_ast_vector_dec_ref(ctx, asserts);
  return answer;
}

// The script whose unsatisfiability proves the two formulas equivalent;
// quantified formulas are written with their shared subterms as
// definitions. Empty (with the error) when the solver cannot write it.
inline std::string equivalence_script(qrx_env env, qrx_term a, qrx_term b, std::string* error) {
  char* text = qrx_to_smtlib2_ext(env, qrx_make_not(env, qrx_make_iff(env, a, b)), nullptr, 1);
  if (text == nullptr) {
    *error = std::string("no SMT-LIB 2 text: ") + qrx_last_error_message(env);
    return "";
  }
  std::string script = text;
  qrx_free(text);
  return script;
}

// z3's verdicts on many equivalence scripts: 1 equivalent, 0 not, -1
// undecided. z3 may search forever on a quantified formula, whatever its
// time-out: the checks run in children, each under an alarm, and one that
// is stopped or unknown is tried once more with four times the limits
// before it counts as undecided.
inline std::vector<int> z3_equivalences(const std::vector<std::string>& scripts) {
  const auto run = [&](const std::vector<size_t>& which, unsigned seconds, unsigned timeout_ms) {
    const std::vector<int> child =
        qrx_ic3_test::run_forked_each(seconds, which.size(), [&](size_t i) {
          std::string parse_error;
          return z3_answer_qe(scripts[which[i]], &parse_error, timeout_ms) + 1;
        });
    std::vector<int> out;
    for (int c : child)
      out.push_back(c == 1 ? 1 : c == 2 ? 0 : -1);
    return out;
  };
  std::vector<size_t> all(scripts.size());
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = i;
  std::vector<int> out = run(all, 5, 2000);
  std::vector<size_t> again;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] == -1) again.push_back(i);
  if (!again.empty()) {
    const std::vector<int> second = run(again, 20, 8000);
    for (size_t k = 0; k < again.size(); ++k)
      out[again[k]] = second[k];
  }
  return out;
}

// Expects at most a small share of `total` oracle checks undecided, given
// how many were decided, and says how many were.
inline void expect_mostly_decided(int decided, int total, const char* what) {
  const int undecided = total - decided;
  if (undecided > 0) std::printf("%s: %d of %d undecided by z3\n", what, undecided, total);
  EXPECT_LE(undecided * 100, total * wardex_test::kMaxUndecidedPercent)
      << what << ": " << undecided << " of " << total << " undecided by z3";
}

// Has z3 decide every equivalence script, reports each it refutes with
// what it checked, and returns how many it proves.
inline int proved_equivalences(const std::vector<std::string>& scripts,
                               const std::vector<std::string>& what) {
  const std::vector<int> verdicts = z3_equivalences(scripts);
  int proved = 0;
  for (size_t i = 0; i < verdicts.size(); ++i) {
    EXPECT_NE(verdicts[i], 0) << what[i] << "\n" << scripts[i];
    if (verdicts[i] == 1) ++proved;
  }
  return proved;
}

// A random linear formula: a Boolean combination of up to `atoms` linear
// constraints over the variables, and of the Booleans b and c.
inline std::string random_formula(std::mt19937& rng, const std::vector<std::string>& vars,
                                  int depth) {
  std::uniform_int_distribution<int> pick(0, 9), coef(-3, 3), cst(-6, 6);
  if (depth == 0 || pick(rng) < 3) {
    if (pick(rng) == 0) return pick(rng) < 5 ? "b" : "!c";
    std::ostringstream s;
    bool any = false;
    for (const std::string& v : vars) {
      const int a = coef(rng);
      if (a == 0 || pick(rng) < 4) continue;
      s << (any ? " + " : "") << a << " * " << v;
      any = true;
    }
    if (!any) s << vars[static_cast<size_t>(pick(rng)) % vars.size()];
    static const char* const rel[] = {" <= ", " < ", " = ", " >= "};
    s << rel[pick(rng) % 4] << cst(rng);
    return "(" + s.str() + ")";
  }
  const std::string l = random_formula(rng, vars, depth - 1);
  const std::string r = random_formula(rng, vars, depth - 1);
  switch (pick(rng) % 4) {
  case 0:
    return "(" + l + " | " + r + ")";
  case 1:
    return "!(" + l + " & " + r + ")";
  default:
    return "(" + l + " & " + r + ")";
  }
}

} // namespace qe_test
