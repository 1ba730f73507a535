// Boolean models after satisfiable answers, their minimisation and check,
// and the search's counters.
#include "qrx/dpll/cnf.h"

#include <gtest/gtest.h>

namespace {

using qrx::DpllSolver;
using qrx::dpll::Lit;
using qrx::dpll::mk_lit;

// The solver keeps working from the address of config.dpll, so config must be declared first:
// members are constructed in declaration order and destroyed in reverse.
struct Engine {
  qrx::Configuration config;
  DpllSolver s{&config.dpll, nullptr};
};

// Every clause of the cnf has a literal true in the engine's model.
bool model_satisfies(const DpllSolver& s, const qrx_test::Cnf& cnf) {
  for (const auto& c : cnf.clauses) {
    bool sat = false;
    for (int d : c) {
      const Lit l = qrx_test::to_lit(d);
      // A negated literal is true when its variable is l_False. An undefined variable equals
      // neither constant, so a minimised model passes only if the values it kept still satisfy
      // each clause.
      sat = sat || s.get_model_value(qrx::dpll::var(l)) ==
                       (qrx::dpll::sign(l) ? qrx::l_False : qrx::l_True);
    }
    if (!sat) return false;
  }
  return true;
}

TEST(DpllModel, ModelsOfRandomInstances) {
  int sat = 0, minimized = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    for (bool minimize : {false, true}) {
      Engine e;
      e.config.dpll.minimize_model = minimize;
      // One variable more than the clauses use: it is decided but needed by
      // no clause.
      qrx_test::Cnf cnf = qrx_test::random_ksat(30, 110 + static_cast<int>(seed % 20), 3, seed);
      // Loading comes before new_var, so the spare variable gets an index that no clause mentions.
      // The clause count runs from 110 to 129: seed 19 gives 129, seed 20 gives 110.
      qrx_test::load(e.s, cnf);
      const int spare = e.s.new_var();
      const bool got = e.s.solve();
      if (!got) {
        // An unsatisfiable answer must leave no model behind, so even variable 0 reads as
        // undefined.
        EXPECT_EQ(e.s.get_model_value(0), qrx::l_Undef) << seed;
        continue;
      }
      ++sat;
      EXPECT_EQ(e.s.model_.size(), static_cast<std::size_t>(e.s.next_var()));
      EXPECT_TRUE(model_satisfies(e.s, cnf)) << seed;
      EXPECT_TRUE(e.s.model_is_good(false)) << seed;
      // next_var() is one past the last variable; asking for it must yield undefined.
      EXPECT_EQ(e.s.get_model_value(e.s.next_var()), qrx::l_Undef);
      if (minimize) {
        EXPECT_EQ(e.s.get_model_value(spare), qrx::l_Undef) << seed;
        std::size_t undefined = 0;
        // Undefined is recognised by the bit of value 2, not by comparison with l_Undef.
        for (qrx::lbool v : e.s.model_)
          undefined += (v & 2) != 0;
        // The spare variable accounts for one undefined entry, so only a count of two or more
        // shows that minimisation dropped another variable.
        minimized += undefined > 1;
      } else {
        EXPECT_NE(e.s.get_model_value(spare), qrx::l_Undef) << seed;
      }
    }
  }
  // A satisfiable seed counts once per setting, so up to 80 runs can add to sat. The bounds keep
  // the checks above from passing because they hardly ran.
  EXPECT_GT(sat, 20);
  EXPECT_GT(minimized, 5);
}

TEST(DpllModel, ModelCheckWithUndefinedVariables) {
  Engine e;
  for (int i = 0; i < 2; ++i)
    e.s.new_var();
  std::vector<Lit> c{mk_lit(0, false), mk_lit(1, false)};
  e.s.add_clause_inplace(c, false, false);
  // The model is written by hand, without a solve: x0 undefined and x1 false leave (x0 x1) with no
  // true literal.
  e.s.model_ = {qrx::l_Undef, qrx::l_False};
  EXPECT_FALSE(e.s.model_is_good(false));
  EXPECT_FALSE(e.s.model_is_good(true)); // x0 is a decision variable
  // Only the decision flag of x0 changes here. The same model is then accepted under the argument
  // true, because the undefined literal no longer belongs to a decision variable.
  e.s.set_decision_var(0, false);
  EXPECT_TRUE(e.s.model_is_good(true));
  e.s.model_ = {qrx::l_False, qrx::l_True};
  EXPECT_TRUE(e.s.model_is_good(false));
}

TEST(DpllModel, StatisticsCountTheSearch) {
  Engine e;
  qrx_test::load(e.s, qrx_test::pigeonhole(5, 4));
  EXPECT_FALSE(e.s.solve());
  // This is a copy taken after the first solve; the later check calls get_stats() again to see the
  // effect of the second.
  const DpllSolver::Stats st = e.s.get_stats();
  EXPECT_EQ(st.checks, 1u);
  EXPECT_GT(st.conflicts, 0u);
  EXPECT_EQ(st.conflicts, e.s.num_conflicts());
  EXPECT_EQ(st.decisions, e.s.num_decisions());
  EXPECT_EQ(st.propagations, e.s.num_propagations());
  EXPECT_GE(st.watched_clauses_visited, st.binary_watched_clauses_visited);
  EXPECT_GT(st.binary_watched_clauses_visited, 0u);
  EXPECT_GE(st.restarts, 1u);
  EXPECT_EQ(st.theory_conflicts + st.theory_propagations, 0u);
  // Known unsatisfiable: answered at once, not counted as a check.
  EXPECT_FALSE(e.s.solve());
  EXPECT_EQ(e.s.get_stats().checks, 1u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : st.entries())
    keys.push_back(key);
  // Comparing whole vectors fixes the order of the keys as well as their names, so adding or
  // moving an entry means changing this list.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "checks", "restarts", "decisions", "random-decisions", "propagations",
                      "theory-propagations", "watched-clauses-visited",
                      "binary-watched-clauses-visited", "conflicts", "theory-conflicts"}));
}

} // namespace
