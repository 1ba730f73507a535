// Incremental use of the engine against minisat: random sequences of clause
// additions, assumption solves, pushes and pops, in every preprocessor mode
// and with proof logging where it is allowed. Each answer agrees with
// minisat on the current clauses and assumptions, each model satisfies them,
// and each final conflict is a subset of the negated current assumptions
// that minisat finds unsatisfiable with the clauses.
#include "qrx/dpll/cnf.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qrx::dpll::Lit;

// A literal's value in the engine's last model.
bool model_true(const qrx::DpllSolver& s, Lit l) {
  const qrx::lbool m = s.get_model_value(qrx::dpll::var(l));
  return (m & 2) == 0 && (m ^ static_cast<qrx::lbool>(l & 1)) == qrx::l_True;
}

int dimacs(Lit l) {
  return qrx::dpll::sign(l) ? -(qrx::dpll::var(l) + 1) : qrx::dpll::var(l) + 1;
}

struct Mode {
  const char* name;
  int preprocessor;
  bool proofs;
};

const Mode modes[] = {
    {"plain", 0, false}, {"proofs", 0, true}, {"once", 1, false}, {"always", 2, false}};

// The user's side of the run: its variables and clauses, scoped by the
// open points.
struct Model {
  std::vector<int> vars;
  std::vector<std::vector<Lit>> clauses;
  struct Scope {
    std::size_t vars, clauses;
  };
  std::vector<Scope> scopes;

  // minisat's answer (10 / 20) on the clauses with the units.
  int oracle(int engine_vars, const std::vector<Lit>& units, const std::string& tag) const {
    qrx_test::Cnf cnf;
    cnf.vars = engine_vars;
    for (const auto& c : clauses) {
      std::vector<int> d;
      for (Lit l : c)
        d.push_back(dimacs(l));
      cnf.clauses.push_back(d);
    }
    for (Lit u : units)
      cnf.clauses.push_back({dimacs(u)});
    const std::string file =
        qrx_test::write_temp("qrx-incremental-" + tag + ".cnf", qrx_test::to_dimacs(cnf));
    const int answer = qrx_test::run_oracle("minisat -verb=0", file);
    std::remove(file.c_str());
    return answer;
  }
};

// Two XOR chains over the same inputs that must differ (unsatisfiable) or
// agree, over fresh engine variables and some of the run's.
void add_parity_block(qrx::DpllSolver& s, Model& m, std::mt19937& rng) {
  const qrx_test::Cnf p =
      qrx_test::parity_chains(3 + static_cast<int>(rng() % 4), (rng() & 1) != 0, rng());
  std::vector<int> map;
  for (int i = 0; i < p.vars; ++i) {
    // Half the inputs are variables the run already has.
    if (i < 3 && !m.vars.empty() && (rng() & 1) != 0) {
      map.push_back(m.vars[rng() % m.vars.size()]);
    } else {
      map.push_back(s.new_var());
      m.vars.push_back(map.back());
    }
  }
  for (const auto& c : p.clauses) {
    std::vector<Lit> lits;
    for (int d : c)
      lits.push_back(qrx::dpll::mk_lit(map[static_cast<std::size_t>(std::abs(d) - 1)], d < 0));
    m.clauses.push_back(lits);
    s.add_clause_inplace(lits, false, false);
  }
}

// One random run; counts the answers seen (sat, unsat) into `answers`.
void run(const Mode& mode, std::uint32_t seed, std::pair<int, int>& answers) {
  std::mt19937 rng(seed);
  qrx::Configuration config;
  config.dpll.preprocessor.mode = mode.preprocessor;
  config.proof_generation = mode.proofs;
  qrx::DpllSolver s(&config.dpll, nullptr);
  Model m;
  const std::string what = std::string(mode.name) + " seed " + std::to_string(seed);
  const std::string tag = std::string(mode.name) + "-" + std::to_string(seed);
  auto random_lit = [&] {
    return qrx::dpll::mk_lit(m.vars[rng() % m.vars.size()], (rng() & 1) != 0);
  };
  for (int i = 0; i < 8; ++i)
    m.vars.push_back(s.new_var());
  std::vector<std::string> trace;
  for (int step = 0; step < 60; ++step) {
    const unsigned op = rng() % 100;
    if (op < 35) {
      if (rng() % 6 == 0) m.vars.push_back(s.new_var());
      std::vector<Lit> lits;
      const unsigned n = 1 + (rng() % 8 == 0 ? 0 : 1 + rng() % 3);
      for (unsigned k = 0; k < n; ++k)
        lits.push_back(random_lit());
      m.clauses.push_back(lits);
      trace.push_back("add " + std::to_string(n));
      s.add_clause_inplace(lits, false, false);
    } else if (op < 42) {
      trace.push_back("parity");
      add_parity_block(s, m, rng);
    } else if (op < 70) {
      std::vector<Lit> assumptions;
      for (unsigned k = rng() % 4; k > 0; --k)
        assumptions.push_back(random_lit());
      trace.push_back("solve " + std::to_string(assumptions.size()));
      const bool sat = s.solve(assumptions);
      trace.back() += sat ? " sat" : " unsat";
      const int expect = m.oracle(s.next_var(), assumptions, tag);
      ASSERT_NE(expect, -1) << what;
      std::string history;
      for (const std::string& t : trace)
        history += t + "; ";
      ASSERT_EQ(sat ? 10 : 20, expect) << what << " step " << step << ": " << history;
      ++(sat ? answers.first : answers.second);
      if (sat) {
        for (const auto& c : m.clauses) {
          bool ok = false;
          for (Lit l : c)
            ok = ok || model_true(s, l);
          ASSERT_TRUE(ok) << what << " step " << step << ": a clause is false in the model";
        }
        for (Lit a : assumptions)
          ASSERT_TRUE(model_true(s, a)) << what << " step " << step << ": an assumption is false";
        continue;
      }
      std::vector<Lit> blamed;
      for (Lit l : s.final_conflict_) {
        ASSERT_NE(std::find(assumptions.begin(), assumptions.end(), l ^ 1), assumptions.end())
            << what << " step " << step << ": the final conflict blames a non-assumption";
        blamed.push_back(l ^ 1);
      }
      // Without assumptions the answer's own query settled it.
      if (!assumptions.empty()) {
        ASSERT_EQ(m.oracle(s.next_var(), blamed, tag), 20)
            << what << " step " << step << ": the final conflict is satisfiable with the clauses";
      }
    } else if (op < 82 && m.scopes.size() < 3) {
      trace.push_back("push");
      m.scopes.push_back({m.vars.size(), m.clauses.size()});
      s.push_backtrack_point();
      // Now and then an empty point, popped at once.
      if (rng() % 3 == 0) {
        trace.push_back("pop");
        s.pop_backtrack_point();
        m.scopes.pop_back();
      }
    } else if (!m.scopes.empty()) {
      trace.push_back("pop");
      s.pop_backtrack_point();
      m.vars.resize(m.scopes.back().vars);
      m.clauses.resize(m.scopes.back().clauses);
      m.scopes.pop_back();
    }
  }
}

TEST(DpllIncrementalOracle, RandomSequencesAgreeWithMinisat) {
  for (const Mode& mode : modes) {
    std::pair<int, int> answers;
    for (std::uint32_t seed = 1; seed <= 15; ++seed) {
      run(mode, seed, answers);
      if (HasFatalFailure()) return;
    }
    // Both answers are seen often enough for the run to say something.
    EXPECT_GT(answers.first, 40) << mode.name;
    EXPECT_GT(answers.second, 40) << mode.name;
  }
}

} // namespace
