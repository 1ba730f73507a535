// The integer layer on small fixtures: branch-and-bound lemmas and cuts,
// equality elimination with derived constraints and their conflicts,
// tightening proofs, integer model values and the separation of abstract
// values.
#include "qrx/laz/laz_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qrx::QNumber;
using qrx::la::DNumber;
using qrx::laz::Equation;
using qrx_test::LazRig;

QNumber q(long n, long d = 1) {
  return QNumber(n) / QNumber(d);
}

std::vector<std::string> texts(const std::vector<const qrx::Term_*>& clause) {
  std::vector<std::string> out;
  for (const qrx::Term_* t : clause)
    out.push_back(t->to_str());
  return out;
}

// Pushes 2·x0 + x1 = 7 and x1 = 0 (x0 without bounds of its own), checked:
// the vertex x0 = 7/2.
void push_seven_halves(LazRig& r) {
  qrx::TermManager& tm = r.tm;
  const qrx::Term_* sum = tm.make_plus(r.times(2, 0), r.x(1));
  for (int id : {r.tell(tm.make_equal(sum, r.n(7))), r.tell(tm.make_leq(r.x(1), r.n(0))),
                 r.tell(tm.make_leq(r.n(0), r.x(1)))})
    ASSERT_TRUE(r.push(id));
  ASSERT_TRUE(r.s.check(false));
}

// x0 at 7/2 (2·x0 + x1 = 7, x1 = 0, x0 without bounds of its own): the
// split x0 <= 3 | 4 <= x0 (in the order of the coin flip) without cuts; with
// cuts the defining constraints make an extended lemma: a cut from their
// proof (mode 1) or the three-literal lemma on an inequality (mode 3).
TEST(LazLemmas, SplitOnViolatedVariable) {
  for (int mode : {0, 1, 3}) {
    LazRig r(2);
    r.cfg.theory.la.laz_cuts_from_proofs_mode = mode;
    r.make();
    qrx::TermManager& tm = r.tm;
    push_seven_halves(r);
    ASSERT_FALSE(r.z->model_is_integral());
    ASSERT_TRUE(r.z->branch_and_bound({}, nullptr));
    std::vector<const qrx::Term_*> clause;
    bool extended = true;
    ASSERT_TRUE(r.z->get_branch_and_bound_clause(&clause, &extended)) << mode;
    EXPECT_EQ(extended, mode != 0);
    std::vector<std::string> got = texts(clause);
    std::vector<std::string> want;
    if (mode == 0)
      want = texts({tm.make_leq(r.x(0), r.n(3)), tm.make_leq(r.n(4), r.x(0))});
    else if (mode == 1)
      want = texts({tm.make_leq(r.times(-1, 0), r.n(-4)), tm.make_leq(r.n(-3), r.times(-1, 0))});
    else
      want = {"(`<=_int` (`+_int` 0 (`*_int` -1 i1)) -1)",
              "(`=_int` (`+_int` 0 (`*_int` -1 i1)) 0)", "(`not` (`<=_int` 0 i1))"};
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "mode " << mode;
    // Handed out once.
    EXPECT_FALSE(r.z->get_branch_and_bound_clause(&clause, &extended));
  }
}

// Mode 3 without interpolation: the first extended lemma is the split on a
// defining inequality, which keeps the vertex x0 = 7/2. With x0 unbounded
// the next attempt (the third call, the second makes a plain split) cuts
// the vertex off with the row of the defining constraints' proof: splits
// alone let a search on an unbounded problem run without end. With x0
// bounded (0 <= x0 <= 10) it is a split again.
TEST(LazLemmas, ModeThreeCutsAfterASplitWhileAViolatedVariableIsUnbounded) {
  for (bool bounded : {false, true}) {
    SCOPED_TRACE(bounded ? "bounded" : "unbounded");
    LazRig r(2);
    r.cfg.theory.la.laz_cuts_from_proofs_mode = 3;
    r.make();
    qrx::TermManager& tm = r.tm;
    if (bounded) {
      ASSERT_TRUE(r.push(r.tell(tm.make_leq(r.n(0), r.x(0)))));
      ASSERT_TRUE(r.push(r.tell(tm.make_leq(r.x(0), r.n(10)))));
    }
    push_seven_halves(r);
    const std::size_t sizes[] = {3, 2, bounded ? 3u : 2u};
    const bool extended_ones[] = {true, false, true};
    std::vector<const qrx::Term_*> clause;
    for (int call = 0; call < 3; ++call) {
      ASSERT_FALSE(r.z->model_is_integral());
      ASSERT_TRUE(r.z->branch_and_bound({}, nullptr));
      bool extended = false;
      ASSERT_TRUE(r.z->get_branch_and_bound_clause(&clause, &extended));
      EXPECT_EQ(clause.size(), sizes[call]) << call;
      EXPECT_EQ(extended, extended_ones[call]) << call;
    }
    EXPECT_EQ(r.z->num_extended_bb_lemmas, 2u);
    if (bounded) continue;
    std::vector<std::string> got = texts(clause);
    std::vector<std::string> want =
        texts({tm.make_leq(r.times(-1, 0), r.n(-4)), tm.make_leq(r.n(-3), r.times(-1, 0))});
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

// The combined proof row 2·x0 + 4·x1 − 3 = 0 with gcd 2 is the cut
// x0 + 2·x1 <= 1 | 2 <= x0 + 2·x1.
TEST(LazLemmas, CutFromProofRow) {
  LazRig r(2);
  r.make();
  const int a = r.var(0), b = r.var(1);
  r.z->proof_equation = Equation();
  r.z->proof_equation.add_monomial(q(2), a);
  r.z->proof_equation.add_monomial(q(4), b);
  r.z->proof_equation.add_constant(q(-3));
  r.z->proof_gcd = q(2);
  r.z->build_branch_and_bound_clause_from_unsat_proof();
  std::vector<const qrx::Term_*> clause;
  bool extended = false;
  ASSERT_TRUE(r.z->get_branch_and_bound_clause(&clause, &extended));
  EXPECT_TRUE(extended);
  qrx::TermManager& tm = r.tm;
  const qrx::Term_* t = tm.make_plus(r.times(1, 0), r.times(2, 1));
  EXPECT_EQ(texts(clause), texts({tm.make_leq(t, r.n(1)), tm.make_leq(r.n(2), t)}));
}

// Defining constraints that are all equalities (x0 + 2·x1 = 1, x0 − 2·x1 = 0:
// together 2·x0 = 1) and cuts taken from a defining constraint: there is no
// inequality to build the extended lemma on, so the split on a variable is
// made instead.
TEST(LazLemmas, EqualityOnlyDefiningConstraintsGiveTheSplit) {
  LazRig r(2);
  r.cfg.theory.la.laz_cuts_from_proofs_mode = 3;
  r.make();
  qrx::TermManager& tm = r.tm;
  ASSERT_TRUE(r.push(r.tell(tm.make_equal(tm.make_plus(r.x(0), r.times(2, 1)), r.n(1)))));
  ASSERT_TRUE(r.push(r.tell(tm.make_equal(tm.make_plus(r.x(0), r.times(-2, 1)), r.n(0)))));
  ASSERT_TRUE(r.s.check(false));
  ASSERT_FALSE(r.z->model_is_integral());
  ASSERT_TRUE(r.z->branch_and_bound({}, nullptr));
  EXPECT_EQ(r.z->defining_constraints.size(), 2u);
  std::vector<const qrx::Term_*> clause;
  bool extended = true;
  ASSERT_TRUE(r.z->get_branch_and_bound_clause(&clause, &extended));
  EXPECT_FALSE(extended);
  EXPECT_EQ(clause.size(), 2u);
  EXPECT_EQ(r.z->num_bb_lemmas, 1u);
  EXPECT_EQ(r.z->num_extended_bb_lemmas, 0u);
}

// x0 − 2·x1 = 0 and x0 <= 3 told to a rig of two variables made with or
// without proofs: their ids.
std::pair<int, int> tell_doubled_bound(LazRig& r, bool proofs) {
  r.cfg.proof_generation = proofs;
  r.make();
  qrx::TermManager& tm = r.tm;
  const int eq = r.tell(tm.make_equal(tm.make_plus(r.x(0), r.times(-2, 1)), r.n(0)));
  return {eq, r.tell(tm.make_leq(r.x(0), r.n(3)))};
}

// x0 − 2·x1 = 0 (1) eliminates x0; x0 <= 3 (2) becomes x1 <= 1 as a derived
// constraint; with x1 >= 2 (3) the simplex fails on the derived one, and
// the conflict names 1, 2 and 3. With proofs, the conflict proof carries a
// tightening leaf for the derived constraint.
TEST(LazEqualities, DerivedConstraintConflict) {
  for (bool proofs : {false, true}) {
    LazRig r(2);
    const auto [c1, c2] = tell_doubled_bound(r, proofs);
    qrx::TermManager& tm = r.tm;
    const int c3 = r.tell(tm.make_leq(r.n(2), r.x(1)));
    for (int id : {c1, c2, c3})
      ASSERT_TRUE(r.push(id));
    ASSERT_TRUE(r.z->check_equalities());
    EXPECT_TRUE(r.z->eq_system.has_substitution(r.var(0)) ||
                r.z->eq_system.has_substitution(r.var(1)));
    const std::size_t stack = r.s.constraint_stack.size();
    EXPECT_EQ(r.z->check_substitute_equalities({}, false), 1);
    std::vector<int> conflict;
    ASSERT_TRUE(r.z->get_conflict(&conflict));
    std::sort(conflict.begin(), conflict.end());
    EXPECT_EQ(conflict, (std::vector<int>{c1, c2, c3})) << proofs;
    // The derived constraint was popped again.
    EXPECT_EQ(r.s.constraint_stack.size(), stack);
    const int derived = r.z->checked_constraints.find(c2)->second;
    ASSERT_GT(derived, 0);
    EXPECT_EQ(r.z->derived_from.find(derived)->second, (std::vector<int>{c1, c2}));
    const qrx::la::LinearTerm& t = r.z->get_linear_term(derived);
    EXPECT_EQ(t.to_str(), "1*x" + std::to_string(r.var(1)) + " <= 1") << t.to_str();
    qrx::proof::Proof* p = r.z->get_conflict_proof();
    if (proofs) {
      ASSERT_NE(p, nullptr);
      bool found = false;
      std::vector<const qrx::proof::Proof*> todo{p};
      while (!todo.empty()) {
        const qrx::proof::Proof* n = todo.back();
        todo.pop_back();
        if (auto* c = dynamic_cast<const qrx::la::LaComb*>(n)) {
          todo.push_back(c->p1);
          todo.push_back(c->p2);
        } else if (auto* tp = dynamic_cast<const qrx::laz::LaZTighteningProof*>(n)) {
          found = true;
          EXPECT_EQ(tp->constraints, (std::vector<int>{c1, c2}));
          EXPECT_EQ(tp->coefficients.size(), 1u);
        }
      }
      EXPECT_TRUE(found);
    }
    qrx::proof::release(p);
  }
}

// A source constraint popped and pushed again gets its derived constraint
// back: the checks of a long incremental use leave no copies of it told to
// the simplex that checks them, which each later push on the variable would
// scan. Without proofs that simplex is one of their own (the main one keeps
// the problem's constraints and rows alone); with proofs it is the main one.
TEST(LazEqualities, DerivedConstraintsLeaveTheSimplexAndAreReused) {
  for (bool proofs : {false, true}) {
    SCOPED_TRACE(proofs ? "proofs" : "no proofs");
    LazRig r(2);
    const auto [c1, c2] = tell_doubled_bound(r, proofs);
    const std::size_t told = r.s.constraints.size();
    const std::size_t rows = r.s.tableau.rows.num_present();
    int derived = -1;
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(r.push(c1));
      ASSERT_TRUE(r.push(c2));
      ASSERT_TRUE(r.z->check_equalities());
      const std::size_t stack = r.s.constraint_stack.size();
      EXPECT_EQ(r.z->check_substitute_equalities({}, false), 2) << round;
      EXPECT_EQ(r.s.constraint_stack.size(), stack) << round;
      const int d = r.z->checked_constraints.find(c2)->second;
      ASSERT_GT(d, 0) << round;
      if (round > 0) {
        EXPECT_EQ(d, derived) << round;
      }
      derived = d;
      if (proofs) {
        EXPECT_EQ(r.s.constraints.size(), told + 1) << round;
      } else {
        ASSERT_NE(r.z->derived_solver, nullptr);
        EXPECT_EQ(r.s.constraints.size(), told) << round;
        EXPECT_EQ(r.s.tableau.rows.num_present(), rows) << round;
        EXPECT_EQ(r.z->derived_solver->constraints.size(), 1u) << round;
        EXPECT_TRUE(r.z->derived_solver->knows(d)) << round;
        EXPECT_TRUE(r.z->derived_solver->constraint_stack.empty()) << round;
      }
      EXPECT_EQ(r.z->get_linear_term(d).to_str(), "1*x" + std::to_string(r.var(1)) + " <= 1");
      r.pop();
      r.pop();
    }
  }
}

// The equalities change between checks (x0 = 2·x1, then x0 = 3·x1, and
// again): the derived forms of −5 <= x0 + x2 <= 5 change with them, and the
// ones they replace leave the simplex that checks them (here at once, in
// batches of one), their shared row included, so that its tableau keeps its
// size however often the equalities change. The main simplex's assignment
// satisfies the constraints on the stack.
TEST(LazEqualities, ReplacedDerivedConstraintsLeaveTheTableau) {
  for (bool proofs : {false, true}) {
    SCOPED_TRACE(proofs ? "proofs" : "no proofs");
    LazRig r(3);
    r.cfg.proof_generation = proofs;
    r.make();
    r.z->retire_batch = 1;
    qrx::TermManager& tm = r.tm;
    const int eqs[] = {r.tell(tm.make_equal(tm.make_plus(r.x(0), r.times(-2, 1)), r.n(0))),
                       r.tell(tm.make_equal(tm.make_plus(r.x(0), r.times(-3, 1)), r.n(0)))};
    const qrx::Term_* sum = tm.make_plus(r.x(0), r.x(2));
    const int upper = r.tell(tm.make_leq(sum, r.n(5)));
    const int lower = r.tell(tm.make_leq(r.n(-5), sum));
    const std::size_t told = r.s.constraints.size();
    std::size_t rows = 0;
    std::vector<int> earlier;
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(round);
      for (int c : {eqs[round % 2], upper, lower})
        ASSERT_TRUE(r.push(c));
      ASSERT_TRUE(r.s.check(false));
      const std::size_t main_rows = r.s.tableau.rows.num_present();
      ASSERT_TRUE(r.z->check_equalities());
      EXPECT_EQ(r.z->check_substitute_equalities({}, false), 2);
      const int d = r.z->checked_constraints.find(upper)->second;
      ASSERT_GT(d, 0);
      const std::string k = std::to_string(2 + round % 2);
      EXPECT_EQ(r.z->get_linear_term(d).to_str(), k + "*x" + std::to_string(r.var(1)) + " + 1*x" +
                                                      std::to_string(r.var(2)) + " <= 5");
      // The two derived constraints and no more; one row for both.
      qrx::la::Solver& checked = proofs ? r.s : *r.z->derived_solver;
      EXPECT_EQ(checked.constraints.size(), proofs ? told + 2 : 2u);
      for (int e : earlier)
        EXPECT_FALSE(checked.knows(e)) << e;
      if (round == 0) rows = checked.tableau.rows.num_present();
      EXPECT_EQ(checked.tableau.rows.num_present(), rows);
      if (!proofs) {
        EXPECT_EQ(r.s.tableau.rows.num_present(), main_rows);
      }
      EXPECT_TRUE(r.s.check(false));
      earlier = {d, r.z->checked_constraints.find(lower)->second};
      for (int i = 0; i < 3; ++i)
        r.pop();
    }
  }
}

// A rewritten constraint that is trivially false (2·x0 − 4·x1 <= −1 under
// x0 = 2·x1) is a conflict during the walk, and again from the cache.
TEST(LazEqualities, TriviallyFalseRewriteIsCachedConflict) {
  LazRig r(2);
  r.make();
  qrx::TermManager& tm = r.tm;
  const qrx::Term_* d = tm.make_plus(r.x(0), r.times(-2, 1));
  const int c1 = r.tell(tm.make_equal(d, r.n(0)));
  const int c2 = r.tell(tm.make_leq(tm.make_plus(r.times(2, 0), r.times(-4, 1)), r.n(-1)));
  ASSERT_TRUE(r.push(c1));
  ASSERT_TRUE(r.push(c2));
  ASSERT_TRUE(r.z->check_equalities());
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(r.z->check_substitute_equalities({}, false), 1) << round;
    std::vector<int> conflict;
    ASSERT_TRUE(r.z->get_conflict(&conflict));
    EXPECT_EQ(conflict, (std::vector<int>{c1, c2})) << round;
  }
  EXPECT_EQ(r.z->checked_constraints.find(c2)->second, 0);
}

// Two inequalities bounding one term from both sides at one value are an
// equality for the integer check, gone with the later of the two: 2·x0 −
// 2·x1 = 1 has no integer solution (either way the second bound is
// written), bounds 0 and 1 make no equality. x0 = 3·x1 from a pair with the
// equality x0 − 3·x2 = 1 leaves none either; the conflict names all three.
TEST(LazEqualities, OppositeBoundsAtOneValueAreAnEquality) {
  struct Case {
    const char* name;
    long low;
    bool negated_lower;
    bool conflict;
  };
  for (const Case& k : {Case{"meet", 1, false, true}, Case{"negated", 1, true, true},
                        Case{"apart", 0, false, false}}) {
    SCOPED_TRACE(k.name);
    LazRig r(2);
    r.make();
    qrx::TermManager& tm = r.tm;
    const qrx::Term_* d = tm.make_plus(r.times(2, 0), r.times(-2, 1));
    const qrx::Term_* minus_d = tm.make_plus(r.times(-2, 0), r.times(2, 1));
    const int upper = r.tell(tm.make_leq(d, r.n(1)));
    const int lower =
        r.tell(k.negated_lower ? tm.make_leq(minus_d, r.n(-k.low)) : tm.make_leq(r.n(k.low), d));
    ASSERT_TRUE(r.push(upper));
    ASSERT_TRUE(r.push(lower));
    ASSERT_TRUE(r.s.check(false));
    EXPECT_EQ(r.z->check_equalities(), !k.conflict);
    if (!k.conflict) continue;
    std::vector<int> conflict;
    ASSERT_TRUE(r.z->get_conflict(&conflict));
    std::sort(conflict.begin(), conflict.end());
    EXPECT_EQ(conflict, (std::vector<int>{upper, lower}));
    r.pop();
    EXPECT_TRUE(r.z->check_equalities());
  }
  LazRig r(3);
  r.make();
  qrx::TermManager& tm = r.tm;
  const qrx::Term_* d = tm.make_plus(r.x(0), r.times(-3, 1));
  std::vector<int> ids = {r.tell(tm.make_leq(d, r.n(0))),
                          r.tell(tm.make_equal(tm.make_plus(r.x(0), r.times(-3, 2)), r.n(1))),
                          r.tell(tm.make_leq(r.n(0), d))};
  for (int c : ids)
    ASSERT_TRUE(r.push(c));
  ASSERT_TRUE(r.s.check(false));
  EXPECT_FALSE(r.z->check_equalities());
  std::vector<int> conflict;
  ASSERT_TRUE(r.z->get_conflict(&conflict));
  std::sort(conflict.begin(), conflict.end());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(conflict, ids);
}

// 2·x0 + 4·x1 = 1 is refused by the equality check with multiplier 1.
TEST(LazEqualities, EquationalConflict) {
  LazRig r(2);
  r.cfg.proof_generation = true;
  r.make();
  qrx::TermManager& tm = r.tm;
  const int c = r.tell(tm.make_equal(tm.make_plus(r.times(2, 0), r.times(4, 1)), r.n(1)));
  r.push(c);
  EXPECT_FALSE(r.z->check_equalities());
  std::vector<int> conflict;
  ASSERT_TRUE(r.z->get_conflict(&conflict));
  EXPECT_EQ(conflict, std::vector<int>{c});
  qrx::proof::Proof* p = r.z->get_conflict_proof();
  auto* eq = dynamic_cast<qrx::laz::LaZEqSubProof*>(p);
  ASSERT_NE(eq, nullptr);
  EXPECT_EQ(eq->coefficients, std::vector<QNumber>{q(1)});
  qrx::proof::release(p);
}

// Tightening proofs: shared hypotheses are rewritten once, derived ones
// become tightening leaves, untouched ones are shared, and an unknown node
// kind is refused without leaking (the test runs under the leak checker).
TEST(LazTightening, RewritesDerivedHypotheses) {
  LazRig r(1);
  r.cfg.proof_generation = true;
  r.make();
  r.z->derived_from[7] = {1, 2};
  r.z->tightenings[7] = {q(3), {q(-1, 2)}};
  auto* h1 = new qrx::la::LaHyp(1, 0);
  auto* h7 = new qrx::la::LaHyp(7, 0);
  ++h7->refcount; // shared by both combinations
  auto* inner = new qrx::la::LaComb(nullptr, h1, new QNumber(2), h7, 0, 0, 0);
  auto* root = new qrx::la::LaComb(nullptr, inner, nullptr, h7, 0, 0, 0);
  qrx::proof::Proof* out = r.z->get_tightening_proof(root);
  auto* c = dynamic_cast<qrx::la::LaComb*>(out);
  ASSERT_NE(c, nullptr);
  auto* ci = dynamic_cast<qrx::la::LaComb*>(c->p1);
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(ci->p1, h1); // shared, not copied
  EXPECT_EQ(ci->coeff2(), q(2));
  auto* t = dynamic_cast<qrx::laz::LaZTighteningProof*>(ci->p2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(c->p2, ci->p2); // rewritten once
  EXPECT_EQ(t->constraints, (std::vector<int>{1, 2}));
  EXPECT_EQ(t->gcd, q(3));
  EXPECT_TRUE(r.z->tightening_proofs.empty());
  qrx::proof::release(out);

  auto* imp = new qrx::la::LaCombImp(3, 0, new qrx::la::LaHyp(3, 0));
  auto* bad = new qrx::la::LaComb(nullptr, new qrx::la::LaHyp(7, 0), nullptr, imp, 0, 0, 0);
  try {
    r.z->get_tightening_proof(bad);
    ADD_FAILURE() << "no exception";
  } catch (const qrx::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Unrecognized proof rule: "), std::string::npos);
  }
  EXPECT_TRUE(r.z->tightening_proofs.empty());
}

// Rounding of internal values after the unit cube test: integer variables
// round to the nearest integer (ties down, delta parts deciding), others
// keep their value; model_kind 3 takes values as they are. The internal
// simplex numbers its variables its own way (ibb_var).
TEST(LazModels, RoundingOfInternalValues) {
  LazRig r(1, 1);
  r.make();
  const int xi = r.var(0), xr = r.var(1);
  r.z->ibb_solver = new qrx::la::Solver(false, 0);
  struct Case {
    int kind;
    int var;
    QNumber value;
    QNumber want;
  } cases[] = {{4, xi, q(13, 5), q(3)},
               {4, xi, q(5, 2), q(2)},
               {4, xr, q(5, 2), q(5, 2)},
               {3, xi, q(13, 5), q(13, 5)},
               {4, xi, q(-7, 2), q(-4)}};
  for (const Case& c : cases) {
    r.z->model_kind = c.kind;
    r.z->ibb_solver->model_values[r.z->ibb_var(c.var, true)] = c.value;
    QNumber got;
    ASSERT_TRUE(r.z->get_internal_model_value(c.var, &got));
    EXPECT_EQ(got, c.want) << c.value << " kind " << c.kind;
  }
  struct DCase {
    DNumber value;
    DNumber want;
  } dcases[] = {{DNumber(q(5, 2), 1), DNumber(q(3), 0)},
                {DNumber(q(5, 2), -1), DNumber(q(2), 0)},
                {DNumber(q(3), -1), DNumber(q(3), 0)}};
  r.z->model_kind = 4;
  for (const DCase& c : dcases) {
    r.z->ibb_solver->abstract_value_cache[r.z->ibb_var(xi, true)] = c.value;
    DNumber got;
    ASSERT_TRUE(r.z->get_internal_abstract_value(xi, &got));
    EXPECT_EQ(DNumber::compare(got, c.want), 0) << c.value.to_str() << " -> " << got.to_str();
  }
  // An integer variable whose internal value is not integral is refused
  // when it is read without rounding.
  r.z->model_kind = 3;
  r.z->ibb_solver->model_values[r.z->ibb_var(xi, true)] = q(1, 2);
  QNumber v;
  EXPECT_THROW(r.z->get_model_value(xi, &v), qrx::Exception);
  r.z->model_kind = 0;
  EXPECT_THROW(r.z->get_model_value(xi, &v), qrx::Exception);
}

// Fixed variables take the tightest integer bound of their constraints.
TEST(LazModels, FixedVariableValues) {
  LazRig r(2);
  r.make();
  qrx::TermManager& tm = r.tm;
  const int up1 = r.tell(tm.make_leq(tm.make_plus(r.times(2, 0), r.x(1)), r.n(7)));
  const int up2 = r.tell(tm.make_leq(r.x(0), r.n(1)));
  const int x = r.var(0), y = r.var(1);
  r.z->ibb_solver = new qrx::la::Solver(false, 0);
  r.z->ibb_solver->values[r.z->ibb_var(y, true)] = DNumber(q(2), 0);
  r.z->model_kind = 3;
  r.z->fixed_vars = {{x, {up1}}};
  r.z->build_model({});
  QNumber got;
  ASSERT_TRUE(r.z->get_model_value(x, &got));
  EXPECT_EQ(got, q(2));
  r.z->fixed_vars = {{x, {up1, up2}}};
  r.z->build_model({});
  ASSERT_TRUE(r.z->get_model_value(x, &got));
  EXPECT_EQ(got, q(1));
  // From below: −x − y <= −4 with y = 1 gives 4.
  const int low = r.tell(tm.make_leq(tm.make_plus(r.times(-1, 0), r.times(-1, 1)), r.n(-4)));
  r.z->ibb_solver->values[r.z->ibb_var(y, true)] = DNumber(q(1), 0);
  r.z->fixed_vars = {{-x, {low}}};
  r.z->build_model({});
  ASSERT_TRUE(r.z->get_model_value(x, &got));
  EXPECT_EQ(got, q(4));
}

// Interface values spread apart: unbounded variables move below the
// smallest value, one each; a bounded integer variable walks its range
// past taken values and gives up after 100 candidates.
TEST(LazSeparation, SpreadsSharedValues) {
  {
    LazRig r(3);
    r.make();
    const int a = r.var(0), b = r.var(1), c = r.var(2);
    for (int x : {a, b, c})
      r.s.interface_vars.insert(x);
    qrx::laz::separate_abstract_values(&r.s, {&r.tm, &r.lm, &r.z->eq_system});
    EXPECT_EQ(DNumber::compare(r.s.values.get(a), DNumber(q(-1), 0)), 0);
    EXPECT_EQ(DNumber::compare(r.s.values.get(b), DNumber(q(-2), 0)), 0);
    EXPECT_EQ(DNumber::compare(r.s.values.get(c), DNumber(q(0), 0)), 0);
  }
  for (int taken : {99, 100}) {
    // v in [1, 1000] at 1 with u fixed at 1; values 1..taken are taken.
    LazRig r(taken + 1);
    r.make();
    qrx::TermManager& tm = r.tm;
    std::vector<int> vars;
    for (int i = 0; i < taken + 1; ++i)
      vars.push_back(r.var(i));
    const int v = vars[0], u = vars[1];
    ASSERT_TRUE(r.push(r.tell(tm.make_leq(r.n(1), r.x(0)))));
    ASSERT_TRUE(r.push(r.tell(tm.make_leq(r.x(0), r.n(1000)))));
    ASSERT_TRUE(r.push(r.tell(tm.make_equal(r.x(1), r.n(1)))));
    for (int i = 0; i < taken + 1; ++i) {
      const QNumber val = i < 2 ? q(1) : q(i);
      r.s.values[vars[static_cast<std::size_t>(i)]] = DNumber(val, 0);
      r.s.interface_vars.insert(vars[static_cast<std::size_t>(i)]);
    }
    qrx::laz::separate_abstract_values(&r.s, {&r.tm, &r.lm, &r.z->eq_system});
    const DNumber want(taken == 99 ? q(100) : q(1), 0);
    EXPECT_EQ(DNumber::compare(r.s.values.get(v), want), 0)
        << taken << ": " << r.s.values.get(v).to_str();
    EXPECT_EQ(DNumber::compare(r.s.values.get(u), DNumber(q(1), 0)), 0);
  }
}

// The internal problem: variables bounded from one side only are left out
// with their constraints (x0 <= 5 and 2·x0 + x1 <= 7 both bound x0 from
// above; x1 then occurs nowhere else), and the unit cube test shrinks each
// constraint by half the sum of its absolute coefficients, less half a unit
// where the sum is integral (2·x0 + x1 <= 7 to 2·x0 + x1 <= 6, x0 <= 5 not
// at all), by the whole where it is not known to be (to 11/2).
TEST(LazInternal, OneSidedVariablesAndUnitCube) {
  LazRig r(2);
  r.make();
  qrx::TermManager& tm = r.tm;
  const int a = r.tell(tm.make_leq(r.x(0), r.n(5)));
  const int b = r.tell(tm.make_leq(tm.make_plus(r.times(2, 0), r.x(1)), r.n(7)));
  ASSERT_TRUE(r.push(a));
  ASSERT_TRUE(r.push(b));
  ASSERT_TRUE(r.s.check(false));
  // Nothing is left to check, so the (empty) unit cube test succeeds.
  EXPECT_EQ(r.z->internal_bb_init({}), 0);
  ASSERT_EQ(r.z->fixed_vars.size(), 1u);
  EXPECT_EQ(r.z->fixed_vars[0].var, r.var(0));
  EXPECT_EQ(r.z->fixed_vars[0].constraints, (std::vector<int>{a, b}));
  r.z->internal_bb_deinit();

  struct Case {
    int constraint;
    bool is_int;
    QNumber bound;
  };
  for (const Case& c : {Case{b, true, q(6)}, Case{b, false, q(11, 2)}, Case{a, true, q(5)}}) {
    qrx::la::LinearTerm t = r.z->get_linear_term(c.constraint);
    const QNumber rhs = t.rhs_value;
    const int before = static_cast<int>(r.z->ibb_pushed.size());
    r.z->ibb_cube_constraints.clear();
    r.z->internal_bb_push_cube_constraints(0, t, c.is_int);
    ASSERT_EQ(r.z->ibb_cube_constraints.size(), 1u);
    EXPECT_EQ(static_cast<int>(r.z->ibb_pushed.size()), before + 1);
    EXPECT_EQ(t.rhs_value, rhs); // restored
    const qrx::la::RangeConstraint& shrunk =
        r.z->ibb_solver->constraint(r.z->ibb_cube_constraints[0]);
    EXPECT_EQ(DNumber::compare(shrunk.bound, DNumber(c.bound, 0)), 0)
        << t << (c.is_int ? "" : " (not integral)") << ": " << shrunk.bound.to_str();
  }
  r.z->ibb_cube_constraints.clear();
  r.z->internal_bb_deinit();
}

// The internal problem numbers the variables it uses: after a long search
// has handed out thousands of variables, its simplex holds a handful, and
// the integral model it finds is read back under the original variables
// (x0 + x1 = 2 is the only integral way through 3 <= 2·x0 + 2·x1 <= 5).
TEST(LazInternal, NumbersTheVariablesItUses) {
  LazRig r(2);
  r.make();
  qrx::TermManager& tm = r.tm;
  const int x = r.var(0), y = r.var(1);
  for (int i = 0; i < 5000; ++i)
    r.lm.new_var();
  const qrx::Term_* sum = tm.make_plus(r.times(2, 0), r.times(2, 1));
  for (const qrx::Term_* atom :
       {tm.make_leq(r.n(0), r.x(0)), tm.make_leq(r.x(0), r.n(5)), tm.make_leq(r.n(0), r.x(1)),
        tm.make_leq(r.x(1), r.n(5)), tm.make_leq(r.n(3), sum), tm.make_leq(sum, r.n(5))})
    ASSERT_TRUE(r.push(r.tell(atom)));
  ASSERT_TRUE(r.s.check(false));
  ASSERT_EQ(r.z->internal_bb({}, 0), 1);
  EXPECT_LT(r.z->ibb_solver->bounds.size(), 64u);
  EXPECT_LT(r.z->ibb_solver->values.size(), 64u);
  r.z->model_kind = 3;
  r.z->build_model({});
  QNumber vx, vy;
  ASSERT_TRUE(r.z->get_model_value(x, &vx));
  ASSERT_TRUE(r.z->get_model_value(y, &vy));
  EXPECT_EQ(vx + vy, q(2)) << vx << " " << vy;
  EXPECT_FALSE(vx < q(0) || vy < q(0));
}

TEST(LazStats, EightCountersStartAtZero) {
  LazRig r(1);
  r.make();
  std::vector<std::pair<std::string, std::string>> stats;
  r.z->get_stats(stats);
  ASSERT_EQ(stats.size(), 8u);
  EXPECT_EQ(stats[0].first, "num equational conflicts");
  EXPECT_EQ(stats[7].first, "num extended branch and bound lemmas");
  for (const auto& s : stats)
    EXPECT_EQ(s.second, "0");
}

} // namespace
