// The engine's clause sink: literals of stripped atoms, one proxy variable
// per atom, problem variables, the initial phase from the polarity record,
// and the stand-alone record of a clause the engine drops.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

namespace {

using qrx::dpll::Clause;
using qrx::dpll::mk_lit;

struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::PolarityChecker polarity{tm};
  const qrx::Term_* boolc(const std::string& n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_bool_type()));
  }
};

TEST(DpllClauseSink, StripsNegationsAndReusesProxies) {
  Rig r;
  qrx::DpllClauseSink sink(&r.tm, &r.engine, nullptr, false);
  const qrx::Term_ *p = r.boolc("p"), *q = r.boolc("q");
  sink.begin_clause(true);
  EXPECT_EQ(sink.add_literal(r.tm.make_not(r.tm.make_not(p)), false), mk_lit(0, false));
  EXPECT_EQ(sink.add_literal(r.tm.make_not(q), false), mk_lit(1, true));
  EXPECT_EQ(sink.add_literal(r.tm.make_not(p), true), mk_lit(0, false));
  Clause* c = sink.end_clause();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size(), 2u); // the duplicate literal is merged by the engine
  EXPECT_EQ(r.engine.next_var(), 2);
  EXPECT_EQ(r.engine.var_term(0), p);
  EXPECT_TRUE(r.engine.is_problem_var(0) && r.engine.is_problem_var(1));
  EXPECT_EQ(sink.create_label(q), 1);
  EXPECT_EQ(sink.num_vars(), 2u);
  EXPECT_EQ(sink.num_literals(), 3u);
  EXPECT_EQ(sink.num_clauses(), 1u);

  // A known atom that lost its problem mark gets it back.
  r.engine.set_problem_var(1, false);
  sink.begin_clause(true);
  sink.add_literal(q, false);
  EXPECT_TRUE(r.engine.is_problem_var(1));
}

TEST(DpllClauseSink, InitialPhaseFollowsThePolarityRecord) {
  for (int mode : {0, 2}) {
    Rig r;
    r.config.dpll.branching_initial_phase = mode;
    qrx::DpllClauseSink sink(&r.tm, &r.engine, &r.polarity, false);
    const qrx::Term_ *neg = r.boolc("n"), *pos = r.boolc("m");
    r.polarity.add_literal(neg, true); // occurs negatively only
    r.polarity.add_literal(pos, false);
    sink.begin_clause(true);
    sink.add_literal(neg, false);
    sink.add_literal(pos, false);
    sink.add_literal(r.boolc("last"), false);
    ASSERT_NE(sink.end_clause(), nullptr);
    // Decisions go in variable order: the first two show their phases.
    ASSERT_TRUE(r.engine.solve(true)); // the trail stays
    if (mode == 2) {
      EXPECT_TRUE(r.engine.is_false(mk_lit(0, false)));
      EXPECT_TRUE(r.engine.is_true(mk_lit(1, false)));
    } else {
      EXPECT_TRUE(r.engine.is_false(mk_lit(0, false)));
      EXPECT_TRUE(r.engine.is_false(mk_lit(1, false))) << "default: false first";
    }
  }
}

TEST(DpllClauseSink, DroppedClausesComeBackOnlyWhenAsked) {
  for (bool keep : {false, true}) {
    Rig r;
    qrx::DpllClauseSink sink(&r.tm, &r.engine, nullptr, keep);
    const qrx::Term_ *p = r.boolc("p"), *q = r.boolc("q");
    sink.begin_clause(true);
    sink.add_literal(p, false);
    sink.end_clause(); // the unit is assigned at level 0
    sink.begin_clause(true);
    sink.add_literal(q, false);
    sink.add_literal(p, false); // satisfied: the engine keeps nothing
    Clause* c = sink.end_clause();
    if (!keep) {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id(), 0);
    ASSERT_EQ(c->size(), 2u);
    EXPECT_EQ((*c)[0], mk_lit(1, false));
    EXPECT_EQ((*c)[1], mk_lit(0, false));
    EXPECT_EQ(r.engine.clauses_.size(), 0u);
    // Whoever files it keeps it past the next clause.
    c->add_ref();
    sink.begin_clause(true);
    EXPECT_EQ(c->ref_count(), 1u);
    Clause::release(c);
  }
}

} // namespace
