// The implicit predicate abstraction: abstract next-state copies, the
// predicate store of the refiners with its initial predicates and atom
// count, the bounds a cube's other bounds imply, and the predicate
// minimiser's bounds.
#include "qrx/ic3/abs/PredRefMinimizer.h"
#include "qrx/ic3/abs/SmtAbsRefiner.h"
#include "qrx/ic3/abs/SmtAbstractor.h"
#include "qrx/ic3/smt/SmtCube.h"

#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::PredRefMinimizer;
using qrx::ic3::Prover;
using qrx::ic3::SmtAbsRefiner;
using qrx::ic3::SmtAbstractor;

// x (Int) and b (Bool) state variables, the input u; init b and x < 3.
struct Abs : qrx_ic3_test::SimplifyingTerms {
  explicit Abs(bool with_clash = false) {
    ts.add_state_var(x, xn);
    ts.add_state_var(b, bn);
    ts.set_init(land(b, lt3));
    const Term_* trans = land(eq(xn, plus(x, u)), tm.make_iff(bn, lnot(b)));
    // An input whose name is that of x's abstract copy.
    ts.set_trans(with_clash ? land(trans, leq(ivar(".anextx"), u)) : trans);
    ts.add_property(tm.get_true_term(), qrx::ic3::Property::INVAR);
    m.init(ts);
  }
  const Term_* x = ivar("x");
  const Term_* xn = ivar("x.next");
  const Term_* b = bvar("b");
  const Term_* bn = bvar("b.next");
  const Term_* u = ivar("u");
  const Term_* lt3 = lnot(leq(num(3), x));
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
  qrx::ic3::OptionsManager options;
};

std::string name_of(const Term_* t) {
  return t->get_symbol()->get_name();
}

TEST(SmtAbstractor, ReplacesNextStateVariablesByOneCopyEach) {
  for (bool bools : {false, true}) {
    SCOPED_TRACE(bools ? "Boolean variables abstracted" : "Boolean variables kept");
    Abs s;
    SmtAbstractor a(&s.m, bools);
    const Term_* f = s.land(s.leq(s.xn, s.plus(s.x, s.u)), s.lor(s.bn, s.b));
    const Term_* af = a.abstract(f);
    const Term_* ax = a.get_abstract_var(s.xn);
    EXPECT_EQ(name_of(ax), ".anextx");
    EXPECT_TRUE(a.is_abstract_var(ax));
    EXPECT_FALSE(a.is_abstract_var(s.xn));
    const Term_* ab = bools ? a.get_abstract_var(s.bn) : s.bn;
    EXPECT_EQ(bools ? name_of(ab) : "b.next", bools ? ".anextb" : "b.next");
    EXPECT_EQ(af, s.land(s.leq(ax, s.plus(s.x, s.u)), s.lor(ab, s.b)));
    EXPECT_EQ(a.abstract(f), af);  // cached
    EXPECT_EQ(a.abstract(af), af); // abstract copies, state variables and inputs stay
    const Term_* no_next = s.land(s.leq(s.x, s.u), s.b);
    EXPECT_EQ(a.abstract(no_next), no_next);
  }
}

TEST(SmtAbstractor, CopyNameTakenByAModelVariableIsAnError) {
  Abs s(true);
  SmtAbstractor a(&s.m, true);
  EXPECT_EQ(qrx_ic3_test::message_of([&] { a.abstract(s.leq(s.xn, s.num(1))); }),
            "aux var clashing with model var");
  // The term under construction is not cached as done: it fails again.
  EXPECT_EQ(qrx_ic3_test::message_of([&] { a.abstract(s.leq(s.xn, s.num(1))); }),
            "aux var clashing with model var");
  EXPECT_EQ(a.abstract(s.bn), a.get_abstract_var(s.bn));
}

TEST(SmtAbsRefiner, InitialPredicatesAreTheAtomsOfInitAndProperty) {
  for (bool bools : {false, true}) {
    SCOPED_TRACE(bools ? "Boolean variables abstracted" : "Boolean variables kept");
    Abs s;
    SmtAbstractor a(&s.m, bools);
    SmtAbsRefiner r(&a, &s.options);
    r.abstract_bool_vars = bools;
    r.initialize(s.m.properties()[0].term);
    std::vector<const Term_*> want{s.leq(s.num(3), s.x)};
    if (bools) want.push_back(s.b);
    std::sort(want.begin(), want.end(), qrx::ic3::term_lt());
    EXPECT_EQ(r.get_initial_predicates(), want);
    EXPECT_EQ(r.get_all_predicates(), want);
    // Known now: computed once per (init, property); a new property recomputes.
    r.add_predicates({});
    EXPECT_TRUE(r.get_initial_predicates().empty());
    r.set_property(s.lor(s.b, s.leq(s.num(3), s.x)));
    EXPECT_TRUE(r.get_initial_predicates().empty()); // no atom that is not known
    // Pending initial predicates come back even when known.
    r.add_initial_predicates({s.leq(s.num(3), s.x)});
    r.set_property(s.tm.get_true_term());
    EXPECT_EQ(r.get_initial_predicates(), std::vector<const Term_*>{s.leq(s.num(3), s.x)});
    EXPECT_EQ(r.get_all_predicates().size(), want.size() + 1);
  }
}

TEST(SmtAbsRefiner, CountsDistinctAtoms) {
  Abs s;
  const Term_* lt3 = s.lt3;
  const Term_* bool_ite = s.leq(s.tm.make_term_ite(s.b, s.x, s.u), s.num(3));
  const std::vector<std::pair<const Term_*, unsigned>> cases{
      {s.land(lt3, s.lor(s.b, lt3)), 2},
      {s.tm.get_true_term(), 0},
      {bool_ite, 1},
      {s.land(bool_ite, s.b), 2},
  };
  for (const auto& [f, n] : cases)
    EXPECT_EQ(SmtAbsRefiner::count_atoms(&s.m, f), n);
}

TEST(ImpliedBounds, AreTheLooserBoundsOfATermInACube) {
  Abs s;
  const Term_* x = s.x;
  const Term_* y = s.u;
  auto up = [&](const Term_* t, int c) { return TheoryLit(s.leq(t, s.num(c)), false); };
  auto low = [&](const Term_* t, int c) { return TheoryLit(s.leq(s.num(c), t), false); };
  // not (t <= c) is the strict lower bound c < t, not (c <= t) the strict
  // upper bound t < c.
  auto above = [&](const Term_* t, int c) { return TheoryLit(s.leq(t, s.num(c)), true); };
  auto below = [&](const Term_* t, int c) { return TheoryLit(s.leq(s.num(c), t), true); };
  const std::vector<std::pair<std::vector<TheoryLit>, std::vector<bool>>> cases{
      {{up(x, 5), up(x, 3), up(x, 7)}, {true, false, true}},
      {{above(x, 3), low(x, 2), low(x, 5)}, {true, true, false}},
      {{up(x, 3), up(y, 1), up(y, 4)}, {false, false, true}},
      // At the same number the strict bound is the tighter one.
      {{up(x, 3), below(x, 3)}, {true, false}},
      {{low(x, 3), above(x, 3)}, {true, false}},
      // Bounds of either side, and atoms that are no bound, stay.
      {{up(x, 3), above(x, 5), TheoryLit(s.b, false), TheoryLit(s.eq(x, s.num(2)), false),
        TheoryLit(s.leq(x, y), false)},
       {false, false, false, false, false}},
      {{}, {}},
  };
  // Without a store of the atoms read, and with one kept over every case,
  // twice.
  qrx::ic3::BoundAtoms kept;
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(qrx::ic3::implied_bounds(s.tm, cases[i].first, round == 0 ? nullptr : &kept),
                cases[i].second)
          << "case " << i << " round " << round;
  // A scan of a cube's first literals, copied and taken on with the rest,
  // flags as the whole cube's; each literal is kept when it is taken
  // exactly when it is not flagged right then.
  kept.follow(s.tm);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<TheoryLit>& cube = cases[i].first;
    for (std::size_t split = 0; split <= cube.size(); ++split) {
      qrx::ic3::BoundScan head;
      for (std::size_t k = 0; k < split; ++k)
        head.add(s.tm, cube[k], kept);
      qrx::ic3::BoundScan scan = head;
      for (std::size_t k = split; k < cube.size(); ++k) {
        const bool taken = scan.add(s.tm, cube[k], kept);
        EXPECT_EQ(taken, !scan.implied[k]) << i << " " << k;
      }
      EXPECT_EQ(scan.implied, cases[i].second) << "case " << i << " split " << split;
      EXPECT_EQ(head.implied.size(), split);
    }
  }
}

TEST(SmtAbsRefiner, BaseRefinerHasNoRefinementAndNoTrace) {
  Abs s;
  SmtAbstractor a(&s.m, true);
  SmtAbsRefiner r(&a, &s.options);
  r.initialize(s.m.properties()[0].term);
  try {
    r.refine({{TheoryLit(s.b, false)}});
    ADD_FAILURE() << "refine succeeded";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_message(), "refinement failure: ");
    EXPECT_EQ(e.get_code(), -5);
  }
  Prover::Cubes out{{}};
  EXPECT_EQ(r.get_counterexample_trace(&out), -2);
  EXPECT_EQ(out.size(), 1u);
  // init b & x < 3, then b' = not b: b at step 1 is no concrete path.
  EXPECT_TRUE(r.debug_check_concrete_bug({{TheoryLit(s.b, false)}, {TheoryLit(s.b, true)}}));
  EXPECT_FALSE(r.debug_check_concrete_bug({{TheoryLit(s.b, false)}, {TheoryLit(s.b, false)}}));
}

TEST(PredRefMinimizer, ZeroBoundLeavesTheCandidatesAlone) {
  Abs s;
  SmtAbstractor a(&s.m, true);
  qrx::ic3::Unroller un(&s.m);
  PredRefMinimizer min(&s.m, &s.options, &a, &un);
  EXPECT_EQ(name_of(min.create_assumption_label(7)), ".al7");
  // b at both steps: no candidate blocks it (x < 3 says nothing about b).
  const PredRefMinimizer::Trace trace{{TheoryLit(s.b, false)}, {TheoryLit(s.b, false)}};
  for (auto [iter, fail] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
    s.options.ic3ipa.refiner.refine_minimize_preds_maxiter = iter;
    s.options.ic3ipa.refiner.refine_minimize_preds_maxfail = fail;
    std::vector<const Term_*> candidates{s.lt3, s.leq(s.x, s.u)};
    const bool blocked = min(trace, s.m.get_trans(), s.tm.get_true_term(), candidates);
    EXPECT_EQ(blocked, iter == 0 || fail == 0) << iter << " " << fail;
    EXPECT_EQ(candidates.size(), 2u);
  }
  // With b linked, the candidate of b alone is kept.
  PredRefMinimizer min2(&s.m, &s.options, &a, &un);
  s.options.ic3ipa.refiner.refine_minimize_preds_maxiter = 2;
  s.options.ic3ipa.refiner.refine_minimize_preds_maxfail = 2;
  std::vector<const Term_*> candidates{s.lt3, s.b};
  EXPECT_TRUE(min2(trace, s.m.get_trans(), s.tm.get_true_term(), candidates));
  EXPECT_EQ(candidates, std::vector<const Term_*>{s.b});
}

// x (Int) counts up by one from 0.
struct Count : qrx_ic3_test::SimplifyingTerms {
  Count() {
    ts.add_state_var(x, xn);
    ts.set_init(eq(x, num(0)));
    ts.set_trans(eq(xn, plus(x, num(1))));
    ts.add_property(tm.get_true_term(), qrx::ic3::Property::INVAR);
    m.init(ts);
  }
  TheoryLit at_most(int c) { return TheoryLit(leq(x, num(c)), false); }
  TheoryLit above(int c) { return TheoryLit(leq(x, num(c)), true); }
  const Term_* x = ivar("x");
  const Term_* xn = ivar("x.next");
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
  qrx::ic3::OptionsManager options;
};

TEST(PredRefMinimizer, KeepsTheCandidateThatBlocksTheStepWhereverItIs) {
  Count s;
  SmtAbstractor a(&s.m, true);
  qrx::ic3::Unroller un(&s.m);
  PredRefMinimizer min(&s.m, &s.options, &a, &un);
  const Term_* le1 = s.leq(s.x, s.num(1));
  const Term_* le8 = s.leq(s.x, s.num(8));
  const Term_* le100 = s.leq(s.x, s.num(100));
  // Eight steps, nothing known but the links of the candidates; a step
  // with no cube leaves x free.
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, TheoryLit>> lits; // (step, literal)
    bool blocked;
    std::vector<const Term_*> kept;
  };
  const std::vector<Case> cases{
      // x <= 0 at 0, then x > 4 at 1: only the link of x <= 1 refutes the
      // first step, far from the end of the path.
      {"first step", {{0, s.at_most(0)}, {1, s.above(4)}}, true, {le1}},
      // x <= 7 at 6, then x > 20 at 7: x <= 8 refutes the last step.
      {"last step", {{6, s.at_most(7)}, {7, s.above(20)}}, true, {le8}},
      // The links let x climb past each bound in turn: nothing blocks it.
      {"no step", {{0, s.at_most(0)}, {7, s.above(200)}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PredRefMinimizer::Trace trace(8);
    for (const auto& [step, l] : c.lits)
      trace[step].push_back(l);
    std::vector<const Term_*> candidates{le1, le8, le100};
    EXPECT_EQ(min(trace, s.m.get_trans(), s.tm.get_true_term(), candidates), c.blocked);
    if (c.blocked) {
      EXPECT_EQ(candidates, c.kept);
    }
  }
}

} // namespace
