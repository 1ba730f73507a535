// Interpolation in incremental use, judged by z3: random sessions over
// linear integer and rational formulas assert into three interpolation
// groups, with backtrack points, checks in between and collections, and
// every interpolant of an unsatisfiable check must hold for the formulas
// asserted then (A implies it, it contradicts B, and its uninterpreted
// constants occur on both sides). State an earlier check leaves (its
// learnt clauses and lemmas, the group the stack was last asserted in) and
// a collection must change none of them.
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Environment;
using qrx::Term_;
using qrx::TermManager;

struct Asserted {
  const Term_* formula; // null: a backtrack point
  std::string text;
  int group;
};

void constants_of(TermManager& tm, const Term_* t, std::set<const Term_*>& out) {
  std::vector<const Term_*> stack{t};
  std::set<const Term_*> seen;
  while (!stack.empty()) {
    const Term_* x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    if (x->get_arity() == 0 && !tm.is_interpreted(x->get_symbol())) out.insert(x);
    for (std::uint64_t i = 0; i < x->get_arity(); ++i)
      stack.push_back(x->get_child(i));
  }
}

// The text with each ((_ divisible n) x) written (= (mod x n) 0), which
// z3 reads.
std::string z3_divisibility(const std::string& text) {
  static const std::string head = "((_ divisible ";
  std::string out;
  std::size_t i = 0;
  for (std::size_t at; (at = text.find(head, i)) != std::string::npos;) {
    out.append(text, i, at - i);
    std::size_t k = at + head.size();
    const std::size_t close = text.find(')', k);
    const std::string n = text.substr(k, close - k);
    k = close + 1;
    while (text[k] == ' ')
      ++k;
    // The argument: one balanced expression or one token.
    std::size_t end = k;
    for (int depth = 0; end < text.size(); ++end) {
      if (text[end] == '(') ++depth;
      if (text[end] == ')' && --depth <= 0) {
        end += depth == 0 ? 1 : 0;
        break;
      }
      if (text[end] == ' ' && depth == 0) break;
    }
    out += "(= (mod " + z3_divisibility(text.substr(k, end - k)) + " " + n + ") 0)";
    i = text.find(')', end) + 1;
  }
  return out + text.substr(i);
}

struct Session {
  int checks = 0, unsat = 0, interpolants = 0;
};

// One random session; the counts of what it did go to `done`.
void run_session(Logic logic, std::uint64_t seed, Session& done) {
  qrx::Configuration config;
  // As the option "interpolation" sets them.
  config.interpolation = true;
  config.proof_generation = true;
  config.preprocessor.toplevel_propagation = false;
  config.model_generation = true;
  Environment env(&config, false);
  TermManager& tm = *env.get_term_manager();
  FormulaGenerator gen(logic, seed);
  std::mt19937 rng(static_cast<std::uint32_t>(seed));
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int groups = 3;
  std::vector<int> ids;
  for (int g = 0; g < groups; ++g)
    ids.push_back(env.new_interpolation_group());
  std::vector<Asserted> stack;
  // The declarations of every formula made so far, once each.
  std::set<std::string> declared;
  std::string declarations;
  // z3's answer on the conjunction of the texts; a text z3 refuses fails
  // the test (else z3 would judge the rest alone). Interpolants of the
  // integers may mix in rationals: the logic is ALL.
  const auto z3_on = [&](const std::vector<std::string>& parts) {
    std::string script = "(set-logic ALL)\n" + declarations;
    for (const std::string& p : parts)
      script += "(assert " + z3_divisibility(p) + ")\n";
    std::string error;
    const int answer = z3_answer(script + "(check-sat)\n", 20000, &error);
    EXPECT_TRUE(answer >= 0 || error.empty() || error.find("timeout") != std::string::npos ||
                error == "unknown")
        << error << "\n"
        << script;
    return answer;
  };
  for (int step = 0; step < 14; ++step) {
    const int what = pick(0, 9);
    int depth = 0;
    for (const Asserted& a : stack)
      depth += a.formula == nullptr ? 1 : 0;
    if (what == 0 && depth < 3) {
      env.push_backtrack_point();
      stack.push_back({nullptr, "", -1});
    } else if (what == 1 && depth > 0) {
      env.pop_backtrack_point();
      while (stack.back().formula != nullptr)
        stack.pop_back();
      stack.pop_back();
    } else if (what == 2 && depth == 0) {
      // A collection keeps the assertions and the groups.
      env.gc({});
    } else if (what <= 5) {
      gen.set_clauses(pick(1, 3));
      const RandomFormula f = gen.next(tm);
      std::istringstream lines(f.declarations);
      for (std::string line; std::getline(lines, line);)
        if (declared.insert(line).second) declarations += line + "\n";
      const int g = pick(0, groups - 1);
      env.set_interpolation_group(ids[static_cast<std::size_t>(g)]);
      env.assert_formula(f.term);
      stack.push_back({f.term, f.text, g});
    } else {
      std::vector<std::string> all;
      for (const Asserted& a : stack)
        if (a.formula != nullptr) all.push_back(a.text);
      const int want = z3_on(all);
      const int got = env.check();
      ++done.checks;
      if (want >= 0) {
        ASSERT_EQ(got, want) << "check " << step;
      }
      if (got != 0) continue;
      ++done.unsat;
      // Every cut of the groups into A and B, the empty ones apart.
      for (int mask = 1; mask + 1 < (1 << groups); ++mask) {
        std::vector<int> a_groups;
        for (int g = 0; g < groups; ++g)
          if ((mask >> g & 1) != 0) a_groups.push_back(ids[static_cast<std::size_t>(g)]);
        const Term_* itp = env.get_interpolant(a_groups);
        ASSERT_NE(itp, nullptr);
        ++done.interpolants;
        const std::string it = env.to_smt2_string(itp);
        std::vector<std::string> a_side{"(not " + it + ")"}, b_side{it};
        std::set<const Term_*> in_a, in_b, in_itp;
        for (const Asserted& x : stack) {
          if (x.formula == nullptr) continue;
          const bool on_a = (mask >> x.group & 1) != 0;
          (on_a ? a_side : b_side).push_back(x.text);
          constants_of(tm, x.formula, on_a ? in_a : in_b);
        }
        SCOPED_TRACE("check " + std::to_string(step) + ", A mask " + std::to_string(mask) + ": " +
                     it);
        EXPECT_NE(z3_on(a_side), 1) << "A does not imply it";
        EXPECT_NE(z3_on(b_side), 1) << "it is consistent with B";
        constants_of(tm, itp, in_itp);
        for (const Term_* c : in_itp)
          EXPECT_TRUE(in_a.count(c) != 0 && in_b.count(c) != 0)
              << c->to_str() << " is not shared by A and B";
      }
    }
  }
}

TEST(InterpolationIncremental, RandomSessionsGiveSoundInterpolantsAtEveryCheck) {
  for (Logic logic : {Logic::QF_LIA, Logic::QF_LRA}) {
    Session done;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
      SCOPED_TRACE(std::string(logic_name(logic)) + " session " + std::to_string(seed));
      run_session(logic, seed, done);
      if (HasFatalFailure()) return;
    }
    // The sessions reach unsatisfiable checks often enough to mean something.
    EXPECT_GE(done.unsat, 15) << logic_name(logic);
    EXPECT_GE(done.checks, done.unsat);
  }
}

} // namespace
} // namespace qrx_test
