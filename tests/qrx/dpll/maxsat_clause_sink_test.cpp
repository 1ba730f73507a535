// The MaxSAT clause sink: every clause reaches both the engine and the
// MaxSAT solver, in the outside encoding, as the engine stores it (with
// the literal of the innermost backtrack point) or as collected when the
// engine drops it.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/MaxSATDpllClauseSink.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using qrx::dpll::Clause;

struct Recorder : qrx::dpll::MaxSatInterface {
  std::vector<std::vector<int>> hard;
  std::vector<bool> flags;
  void add_soft_clause(const int*, std::int64_t) override { ADD_FAILURE(); }
  void add_clause(const int* c, bool problem) override {
    std::vector<int> v;
    for (; *c != 0; ++c)
      v.push_back(*c);
    std::sort(v.begin(), v.end());
    hard.push_back(v);
    flags.push_back(problem);
  }
  std::int64_t solve() override { return -1; }
  int model_value(int) override { return 0; }
};

TEST(MaxSATDpllClauseSink, HandsEveryClauseToTheMaxSatSolver) {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine(&config.dpll, &tm);
  Recorder maxsat;
  qrx::MaxSATDpllClauseSink sink(&tm, &engine, nullptr, &maxsat);
  auto boolc = [&](const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_bool_type()));
  };
  const qrx::Term_ *p = boolc("p"), *q = boolc("q"), *r = boolc("r");
  auto clause = [&](std::vector<std::pair<const qrx::Term_*, bool>> lits) {
    sink.begin_clause(true);
    for (auto [t, neg] : lits)
      sink.add_literal(t, neg);
    return sink.end_clause();
  };
  // p or not q: variables 0 and 1 are 1 and 2 outside.
  ASSERT_NE(clause({{p, false}, {q, true}}), nullptr);
  // The unit p: the engine keeps no clause of it at level 0 but the
  // stand-alone record goes to the MaxSAT solver.
  Clause* unit = clause({{tm.make_not(tm.make_not(p)), false}});
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->size(), 1u);
  // Satisfied by p, p or q is dropped by the engine: it goes as collected.
  ASSERT_NE(clause({{p, false}, {q, false}}), nullptr);
  // Inside a backtrack point (variable 2, outside 3) a clause carries the
  // negation of the point's literal.
  engine.push_backtrack_point();
  ASSERT_NE(clause({{q, false}, {r, false}}), nullptr);
  EXPECT_EQ(engine.var_term(3), r);
  const std::vector<std::vector<int>> want{{-2, 1}, {1}, {1, 2}, {-3, 2, 4}};
  EXPECT_EQ(maxsat.hard, want);
  EXPECT_EQ(maxsat.flags, std::vector<bool>(want.size(), true));
  EXPECT_EQ(sink.num_clauses(), 4u);
}

} // namespace
