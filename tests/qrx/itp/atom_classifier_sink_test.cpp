// The classifying clause sink: clauses converted through it land in the
// current interpolation group, atoms of both sides are shared, the
// interpolant of the result is over the shared atoms; new atoms join the
// group before and after they get a variable; the errors without a group.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/AtomClassifierSink.h"
#include "qrx/itp/Interpolator.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using qrx::dpll::mk_lit;

struct Rig {
  qrx::Configuration config;
  bool proofs;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier c;
  qrx::DpllClauseSink dpll_sink{&tm, &engine, nullptr, false};
  qrx::itp::AtomClassifierSink sink{&tm, &c, &dpll_sink};
  Rig() : proofs(config.proof_generation = true) { c.engine = &engine; }

  const qrx::Term_* boolc(const std::string& n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_bool_type()));
  }
  // One clause of (term, negated) literals, the way a converter sends it.
  const qrx::dpll::Clause* clause(std::initializer_list<std::pair<const qrx::Term_*, bool>> lits) {
    sink.begin_clause(true);
    for (auto [t, neg] : lits)
      sink.add_literal(t, neg);
    return sink.end_clause();
  }
};

// The value of an and/or/not formula over constants.
bool eval(qrx::TermManager& tm, const qrx::Term_* f, const std::map<const qrx::Term_*, bool>& at) {
  if (f == tm.get_true_term()) return true;
  if (f == tm.get_false_term()) return false;
  switch (tm.get_tag(f->get_symbol())) {
  case qrx::SymbolTag::NOT:
    return !eval(tm, f->get_child(0), at);
  case qrx::SymbolTag::AND:
    return eval(tm, f->get_child(0), at) && eval(tm, f->get_child(1), at);
  case qrx::SymbolTag::OR:
    return eval(tm, f->get_child(0), at) || eval(tm, f->get_child(1), at);
  default:
    return at.at(f);
  }
}

TEST(AtomClassifierSink, ClassifiesClausesAndAtomsIntoAAndB) {
  Rig r;
  const qrx::Term_ *p = r.boolc("p"), *q = r.boolc("q");
  const int ga = r.c.new_group_index(), gb = r.c.new_group_index();
  // A = {p, not p or not not q}, B = {not q}.
  r.c.current_group = ga;
  const qrx::dpll::Clause* a1 = r.clause({{p, false}});
  const qrx::dpll::Clause* a2 =
      r.clause({{r.tm.make_not(p), false}, {r.tm.make_not(r.tm.make_not(q)), false}});
  r.c.current_group = gb;
  const qrx::dpll::Clause* b1 = r.clause({{q, true}});
  ASSERT_TRUE(a1 && a2 && b1);
  const int vp = r.engine.term_var(p), vq = r.engine.term_var(q);
  EXPECT_TRUE(r.c.has_atom(vp, ga) && !r.c.has_atom(vp, gb));
  EXPECT_TRUE(r.c.has_atom(vq, ga) && r.c.has_atom(vq, gb));

  r.c.set_A_groups({ga});
  EXPECT_TRUE(r.c.is_of_A(a1) && !r.c.is_of_B(a1));
  EXPECT_TRUE(r.c.is_of_A(a2) && !r.c.is_of_B(a2));
  EXPECT_TRUE(r.c.is_of_B(b1) && !r.c.is_of_A(b1));
  EXPECT_TRUE(r.c.is_of_A(vp) && !r.c.is_of_B(vp));
  EXPECT_TRUE(r.c.is_of_A(vq) && r.c.is_of_B(vq));
  EXPECT_TRUE(r.c.term_is_A_pure(p) && !r.c.term_is_B_pure(p));
  EXPECT_TRUE(r.c.term_is_A_pure(q) && r.c.term_is_B_pure(q));

  // What was classified is what the interpolator reads.
  ASSERT_FALSE(r.engine.solve());
  qrx::itp::Interpolator itp(&r.engine, nullptr, &r.c);
  const qrx::Term_* i =
      itp.get_interpolant(r.engine.get_unsat_proof(), qrx::itp::Interpolator::MCMILLAN);
  ASSERT_NE(i, nullptr);
  for (bool vq_val : {false, true})
    EXPECT_EQ(eval(r.tm, i, {{q, vq_val}}), vq_val) << "I is q";
}

TEST(AtomClassifierSink, NewAtomsJoinTheGroupBeforeAndAfterTheirVariable) {
  Rig r;
  const qrx::Term_ *p = r.boolc("p"), *q = r.boolc("q");
  const int g0 = r.c.new_group_index();
  r.c.current_group = g0;
  r.clause({{q, false}, {p, false}});
  r.c.push_backtrack_point();
  // A new atom: its variable is undone by the pop; a known atom of the
  // group is left alone, so the pop does not take it out.
  const qrx::Term_* s = r.boolc("s");
  const int next = r.engine.next_var();
  r.clause({{r.tm.make_not(r.tm.make_not(s)), false}, {p, true}});
  EXPECT_EQ(r.engine.term_var(s), next);
  EXPECT_TRUE(r.c.has_atom(next, g0));
  r.c.pop_backtrack_point();
  EXPECT_FALSE(r.c.has_atom(next, g0));
  EXPECT_TRUE(r.c.has_atom(r.engine.term_var(p), g0));
  EXPECT_TRUE(r.c.has_atom(r.engine.term_var(q), g0));

  // A clause the engine does not store is not filed: even without a
  // group, ending it raises nothing.
  r.clause({{q, false}});
  r.sink.begin_clause(true);
  r.sink.add_literal(q, false);
  r.sink.add_literal(p, false);
  r.c.current_group = -1;
  EXPECT_EQ(r.sink.end_clause(), nullptr) << "satisfied at level 0";
}

TEST(AtomClassifierSink, WithoutAGroupNothingIsMade) {
  Rig r;
  const qrx::Term_* p = r.boolc("p");
  r.sink.begin_clause(true);
  try {
    r.sink.add_literal(r.tm.make_not(p), false);
    FAIL();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "No interpolation group for atom: 0");
  }
  EXPECT_EQ(r.engine.next_var(), 0) << "refused before the engine makes a variable";

  r.c.current_group = r.c.new_group_index();
  r.sink.begin_clause(true);
  r.sink.add_literal(p, false);
  r.sink.add_literal(r.boolc("q"), false);
  r.c.current_group = -1;
  try {
    r.sink.end_clause();
    FAIL();
  } catch (const qrx::Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No interpolation group for clause: ", 0), 0u)
        << e.what();
  }
}

} // namespace
