// Incremental use against z3: random sequences of backtrack points,
// assertions, checks and pops over random formulas, with normal and with
// shallow backtracking, must give z3's answer at every check of the same
// script. (The bit-vector formulas of the generator change their width from
// one formula to the next, so they cannot share one script.)
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

// Every "sat" / "unsat" line z3 prints for the script, in order (-1 for
// any other answer).
std::vector<int> z3_answers(const std::string& script) {
  Z3_config cfg = Z3_mk_config();
  Z3_set_param_value(cfg, "timeout", "20000");
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, nullptr);
  const char* raw = Z3_eval_smtlib2_string(ctx, script.c_str());
  std::istringstream out(raw ? raw : "");
  Z3_del_context(ctx);
  std::vector<int> answers;
  for (std::string line; std::getline(out, line);)
    answers.push_back(line == "sat" ? 1 : line == "unsat" ? 0 : -1);
  return answers;
}

void run(Logic logic, bool shallow, std::uint64_t seed, int scripts) {
  qrx::Configuration config;
  config.shallow_incrementality = shallow;
  std::mt19937 rng(static_cast<unsigned>(seed));
  FormulaGenerator gen(logic, seed);
  gen.set_clauses(3);
  for (int s = 0; s < scripts; ++s) {
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    std::vector<RandomFormula> pool;
    for (int i = 0; i < 6; ++i)
      pool.push_back(gen.next(tm));
    std::string script =
        "(set-logic " + std::string(logic_name(logic)) + ")\n" + pool[0].declarations;
    std::vector<int> got;
    int depth = 0;
    for (int step = 0; step < 14; ++step) {
      const int op = static_cast<int>(rng() % 5);
      if (op == 0) {
        env.push_backtrack_point();
        script += "(push 1)\n";
        ++depth;
      } else if (op == 1 && depth > 0) {
        env.pop_backtrack_point();
        script += "(pop 1)\n";
        --depth;
      } else if (op <= 3) {
        const RandomFormula& f = pool[rng() % pool.size()];
        env.assert_formula(f.term);
        script += "(assert " + f.text + ")\n";
      } else {
        got.push_back(env.check());
        script += "(check-sat)\n";
      }
    }
    got.push_back(env.check());
    script += "(check-sat)\n";
    const std::vector<int> want = z3_answers(script);
    EXPECT_EQ(got, want) << logic_name(logic) << (shallow ? " shallow" : "") << " #" << s << "\n"
                         << script;
  }
}

TEST(EnvironmentIncremental, BacktrackPointsAgreeWithZ3) {
  for (bool shallow : {false, true})
    for (Logic logic :
         {Logic::QF_UF, Logic::QF_LRA, Logic::QF_LIA, Logic::QF_UFLIA, Logic::QF_UFLRA})
      run(logic, shallow, 5, 25);
}

} // namespace
} // namespace qrx_test
