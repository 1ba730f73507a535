// The invariant reducer on inductive invariants of small Boolean and linear
// integer systems, made by strengthening (the exact reachable set, or the
// states that cannot reach a bad one, split into clauses, with redundant
// clauses mixed in): the result is a subsequence of the clauses and z3
// confirms it inductive and strong enough, at ic3core.reduce_inv 1 and 2.
// Inputs that are not inductive, kind mismatches and queries with shoals.
#include "qrx/ic3/reduce/InvariantReducer.h"

#include "qrx/ic3/sat/IC3Sat.h"

#include "qrx_ic3/random_bool_system.h"
#include "qrx_ic3/ic3_z3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::InvariantReducer;
using qrx::ic3::ModelManager;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx::ic3::RLiveQuery;
using Clause = InvariantReducer::Clause;

// Whether a is b with some clauses left out, the others in their order.
bool subsequence(const std::vector<Clause>& a, const std::vector<Clause>& b) {
  std::size_t j = 0;
  for (const Clause& c : a) {
    while (j < b.size() && b[j] != c)
      ++j;
    if (j == b.size()) return false;
    ++j;
  }
  return true;
}

// The positions in b of the clauses of a, a subsequence of b.
std::vector<std::size_t> positions(const std::vector<Clause>& a, const std::vector<Clause>& b) {
  std::vector<std::size_t> out;
  std::size_t j = 0;
  for (const Clause& c : a) {
    while (j < b.size() && b[j] != c)
      ++j;
    out.push_back(j++);
  }
  return out;
}

// The reducer over a model with its options, and z3 as the judge.
struct Reduction {
  Reduction(qrx_ic3_test::Terms& terms, const qrx::ic3::TransitionSystem& ts) : t(terms) {
    model.init(ts);
  }
  bool reduce(int level, int prop, std::vector<Clause>& inv, const RLiveQuery* q = nullptr) {
    options.ic3core.reduce_inv = level;
    return InvariantReducer(&model, &options, &logger).reduce(prop, inv, q);
  }
  const Term_* conj(const std::vector<Clause>& clauses) {
    return qrx_ic3_test::conj_of_clauses(t.tm, clauses);
  }
  // z3: unsat(f), with the script on failure.
  void expect_unsat(const Term_* f, const std::string& what) {
    std::string error;
    EXPECT_EQ(z3.solve(t.tm, f, nullptr, &error), 0) << what << error;
  }
  // I inductive (outside the shoals, successors outside too) and I implies
  // the target (for a bad state with a successor outside the shoals).
  void expect_invariant(const std::vector<Clause>& inv, const Term_* target,
                        const Term_* shoals = nullptr) {
    const Term_* i = conj(inv);
    const Term_* tr = model.get_trans();
    const Term_* step = tr;
    if (shoals != nullptr) step = t.land(t.land(tr, t.lnot(shoals)), model.next(t.lnot(shoals)));
    expect_unsat(t.land(model.get_init(), t.lnot(i)), "init: ");
    expect_unsat(t.land(t.land(i, step), t.lnot(model.next(i))), "consecution: ");
    const Term_* bad = t.land(i, t.lnot(target));
    if (shoals != nullptr) bad = t.land(bad, t.land(tr, model.next(t.lnot(shoals))));
    expect_unsat(bad, "property: ");
  }
  bool inductive(const std::vector<Clause>& inv) {
    const Term_* i = conj(inv);
    return z3.solve(t.tm, t.land(t.land(i, model.get_trans()), t.lnot(model.next(i)))) == 0;
  }

  qrx_ic3_test::Terms& t;
  ModelManager model{&t.tm};
  OptionsManager options;
  qrx::Logger logger;
  qrx_ic3_test::Z3Session z3;
};

// Three latches passing one token round a ring: x0' = x2, x1' = x0, x2' = x1.
struct Ring : qrx_ic3_test::SimplifyingTerms {
  Ring() {
    const char* names[] = {"x0", "x1", "x2"};
    for (const char* nm : names) {
      x.push_back(bvar(nm));
      ts.add_state_var(x.back(), bvar(std::string(nm) + ".next"));
    }
    const auto& sv = ts.get_statevars();
    ts.set_init(land(x[0], land(lnot(x[1]), lnot(x[2]))));
    ts.set_trans(land(tm.make_iff(sv[0].second, x[2]),
                      land(tm.make_iff(sv[1].second, x[0]), tm.make_iff(sv[2].second, x[1]))));
    ts.add_property(lnot(land(x[0], x[1])), Property::INVAR);
  }
  Clause at_most(int i, int j) { return {TheoryLit(x[i], true), TheoryLit(x[j], true)}; }
  Clause at_least() {
    return {TheoryLit(x[0], false), TheoryLit(x[1], false), TheoryLit(x[2], false)};
  }

  std::vector<const Term_*> x;
  qrx::ic3::TransitionSystem ts{&tm};
};

TEST(InvariantReducer, RingKeepsTheNeededClausesInOrder) {
  for (int level : {1, 2}) {
    Ring r;
    Reduction red(r, r.ts);
    const std::vector<Clause> needed{r.at_most(1, 2), r.at_most(0, 1), r.at_most(0, 2)};
    std::vector<Clause> inv = needed;
    EXPECT_TRUE(red.reduce(level, 0, inv));
    EXPECT_EQ(inv, needed) << "every clause is needed";
    inv = {r.at_least(), needed[0], needed[1], r.at_least(), needed[2]};
    EXPECT_TRUE(red.reduce(level, 0, inv));
    EXPECT_EQ(inv, needed) << "the redundant clause goes";
  }
}

TEST(InvariantReducer, NecNoLongerLoopsForeverOnANonInductiveInput) {
  // (not x0 or not x1) fails after one step from x0 and x2 both true, where
  // every other clause holds: no clause outside N0 is false in that model.
  Ring r;
  Reduction red(r, r.ts);
  for (int level : {1, 2}) {
    for (std::vector<Clause> inv : {std::vector<Clause>{r.at_most(0, 1)},
                                    std::vector<Clause>{r.at_least(), r.at_most(0, 1)}}) {
      const std::vector<Clause> before = inv;
      EXPECT_FALSE(red.reduce(level, 0, inv));
      EXPECT_EQ(inv, before);
    }
  }
}

TEST(InvariantReducer, MismatchedKindsAndWeakListsAnswerFalse) {
  Ring r;
  r.ts.add_property(r.x[0], Property::LIVENESS);
  r.ts.add_property(r.tm.get_true_term(), Property::INVAR);
  Reduction red(r, r.ts);
  RLiveQuery q(&red.model, 1);
  const std::vector<Clause> full{r.at_most(1, 2), r.at_most(0, 1), r.at_most(0, 2)};
  std::vector<Clause> inv = full;
  EXPECT_FALSE(red.reduce(1, 0, inv, &q)) << "an invariant property with a query";
  EXPECT_FALSE(red.reduce(1, 1, inv, nullptr)) << "a liveness property without one";
  EXPECT_FALSE(red.reduce(1, 7, inv, nullptr)) << "no such property";
  EXPECT_EQ(inv, full);
  std::vector<Clause> none;
  EXPECT_FALSE(red.reduce(1, 0, none)) << "no clauses cannot exclude the bad states";
  inv = {r.at_most(1, 2)};
  EXPECT_FALSE(red.reduce(2, 0, inv)) << "clauses that do not exclude the bad states";
  EXPECT_EQ(inv, std::vector<Clause>{r.at_most(1, 2)});
  inv = full;
  EXPECT_TRUE(red.reduce(2, 2, inv)) << "a valid property needs no clause";
  EXPECT_TRUE(inv.empty());
}

// Random systems and random bad states; the invariant is either the exact
// reachable set or the set of states that cannot reach a bad one, each as
// one clause per excluded state, plus clauses of partial cubes of excluded
// states, shuffled.
TEST(InvariantReducer, RandomBooleanInvariantsReduceToInductiveSubsets) {
  std::mt19937 rng(2024);
  int systems = 0, given = 0, kept = 0;
  for (int round = 0; round < 60 && systems < 24; ++round) {
    qrx_ic3_test::RandomBoolSystem sys(3 + static_cast<int>(rng() % 4),
                                       1 + static_cast<int>(rng() % 2), rng);
    const unsigned states = 1u << sys.n;
    const std::vector<bool> reach = sys.reachable();
    std::vector<unsigned> unreachable;
    for (unsigned s = 0; s < states; ++s)
      if (!reach[s]) unreachable.push_back(s);
    if (unreachable.empty()) continue;
    const unsigned bad = unreachable[rng() % unreachable.size()];
    sys.ts.add_property(sys.lnot(sys.cube(bad)), Property::INVAR);
    // The states that can reach the bad one, by search over the reversed steps.
    std::vector<bool> to_bad(states, false);
    to_bad[bad] = true;
    for (bool grew = true; grew;) {
      grew = false;
      for (unsigned s = 0; s < states; ++s)
        for (unsigned t : sys.successors(s))
          if (to_bad[t] && !to_bad[s]) to_bad[s] = grew = true;
    }
    const bool coreach = rng() % 2 == 0;
    std::vector<bool> excluded(states);
    for (unsigned s = 0; s < states; ++s)
      excluded[s] = coreach ? bool(to_bad[s]) : !reach[s];
    std::vector<Clause> inv;
    const unsigned all = states - 1;
    for (unsigned s = 0; s < states; ++s)
      if (excluded[s]) inv.push_back(sys.excluding(s, all));
    for (int k = 0; k < 2 * sys.n; ++k) {
      const unsigned s = rng() & all, mask = rng() & all;
      bool inside = mask != 0;
      for (unsigned t = 0; t < states && inside; ++t)
        if ((t & mask) == (s & mask) && !excluded[t]) inside = false;
      if (inside) inv.push_back(sys.excluding(s, mask));
    }
    std::shuffle(inv.begin(), inv.end(), rng);
    ++systems;
    for (int level : {1, 2}) {
      Reduction red(sys, sys.ts);
      std::vector<Clause> reduced = inv;
      ASSERT_TRUE(red.reduce(level, 0, reduced)) << "round " << round;
      EXPECT_TRUE(subsequence(reduced, inv)) << "round " << round;
      red.expect_invariant(reduced, red.model.properties()[0].term);
      given += static_cast<int>(inv.size());
      kept += static_cast<int>(reduced.size());
    }
  }
  EXPECT_GE(systems, 12);
  EXPECT_LT(kept, given) << "some clauses are redundant";
}

// The invariants IC3Sat finds on random circuits and the generated families.
// The same clauses over a second copy of the system (other terms, at other
// addresses) keep the same positions.
TEST(InvariantReducer, InvariantsOfIC3SatReduceToInductiveSubsets) {
  std::mt19937 rng(11);
  std::vector<test_support::GeneratedModel> models;
  for (const std::string& family : test_support::model_families())
    models.push_back(test_support::generate(family, 4, true, false));
  for (unsigned k = 0; k < 30; ++k)
    models.push_back(qrx_ic3_test::random_circuit(4 + k % 9, 1 + k % 3, rng));
  qrx_ic3_test::Z3Session z3;
  int proved = 0, given = 0, kept = 0;
  for (std::size_t k = 0; k < models.size(); ++k) {
    SCOPED_TRACE("model " + std::to_string(k));
    qrx_ic3_test::BoolSystem sys(models[k].aig.get());
    OptionsManager opts;
    qrx::Logger logger;
    qrx::ic3::IC3Sat prover(&logger, &sys.model, &opts);
    std::vector<Clause> inv;
    if (prover.prove(0) != qrx::ic3::Verdict::HOLDS || !prover.get_final_invariant(&inv)) continue;
    ++proved;
    qrx_ic3_test::BoolSystem copy(models[k].aig.get());
    std::vector<Clause> copied = inv;
    for (Clause& c : copied)
      for (TheoryLit& l : c)
        l = TheoryLit(copy.bvar(l.atom()->get_symbol()->get_name()), l.negated());
    for (int level : {1, 2}) {
      opts.ic3core.reduce_inv = level;
      std::vector<Clause> reduced = inv, reduced_copy = copied;
      ASSERT_TRUE(InvariantReducer(&sys.model, &opts, &logger).reduce(0, reduced, nullptr));
      EXPECT_TRUE(subsequence(reduced, inv));
      qrx_ic3_test::check_invariant(sys, reduced, z3);
      ASSERT_TRUE(InvariantReducer(&copy.model, &opts, &logger).reduce(0, reduced_copy, nullptr));
      EXPECT_EQ(positions(reduced, inv), positions(reduced_copy, copied)) << "level " << level;
      given += static_cast<int>(inv.size());
      kept += static_cast<int>(reduced.size());
    }
  }
  EXPECT_GE(proved, 10);
  EXPECT_LE(kept, given);
}

// Dropping clauses of an inductive invariant mostly breaks it: the reducer
// either answers false and leaves the list alone, or finds an inductive
// subset of what is left.
TEST(InvariantReducer, RandomNonInductiveListsAnswerFalseOrAnInductiveSubset) {
  std::mt19937 rng(99);
  int refused = 0;
  for (int round = 0; round < 40; ++round) {
    qrx_ic3_test::RandomBoolSystem sys(4 + static_cast<int>(rng() % 2), 1, rng);
    const unsigned states = 1u << sys.n;
    const std::vector<bool> reach = sys.reachable();
    std::vector<Clause> inv;
    for (unsigned s = 0; s < states; ++s)
      if (!reach[s]) inv.push_back(sys.excluding(s, states - 1));
    if (inv.size() < 3) continue;
    const Clause first = inv.front();
    sys.ts.add_property(sys.conj({first}), Property::INVAR);
    std::shuffle(inv.begin() + 1, inv.end(), rng);
    inv.resize(1 + (inv.size() - 1) / 2);
    Reduction red(sys, sys.ts);
    if (red.inductive(inv)) continue;
    for (int level : {1, 2}) {
      std::vector<Clause> reduced = inv;
      if (!red.reduce(level, 0, reduced)) {
        EXPECT_EQ(reduced, inv);
        ++refused;
        continue;
      }
      EXPECT_TRUE(subsequence(reduced, inv));
      red.expect_invariant(reduced, red.model.properties()[0].term);
    }
  }
  EXPECT_GT(refused, 0);
}

// Two counters over the integers that run together up to a bound c:
// x' = y' = 0 when x >= c, else x + 1 and y + 1. y <= c needs y <= x and
// x <= c; the rest (x <= y, lower bounds, looser bounds) is redundant.
TEST(InvariantReducer, LinearIntegerCountersKeepTheRelationalClauses) {
  std::mt19937 rng(5);
  for (int round = 0; round < 6; ++round) {
    qrx_ic3_test::SimplifyingTerms t;
    const int c = 2 + static_cast<int>(rng() % 20);
    const Term_ *x = t.ivar("x"), *y = t.ivar("y"), *xn = t.ivar("x.next"), *yn = t.ivar("y.next");
    qrx::ic3::TransitionSystem ts(&t.tm);
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    ts.set_init(t.land(t.eq(x, t.num(0)), t.eq(y, t.num(0))));
    const Term_* wrap = t.leq(t.num(c), x);
    ts.set_trans(t.land(t.eq(xn, t.ite(wrap, t.num(0), t.plus(x, t.num(1)))),
                        t.eq(yn, t.ite(wrap, t.num(0), t.plus(y, t.num(1))))));
    ts.add_property(t.leq(y, t.num(c)), Property::INVAR);
    auto unit = [&](const Term_* f) { return Clause{TheoryLit(f, false)}; };
    std::vector<Clause> inv{unit(t.leq(y, x)), unit(t.leq(x, t.num(c))), unit(t.leq(y, t.num(c)))};
    std::vector<Clause> extra{
        unit(t.leq(x, y)),
        unit(t.leq(t.num(0), x)),
        unit(t.leq(t.num(0), y)),
        unit(t.leq(x, t.num(c + 1 + static_cast<int>(rng() % 5)))),
        {TheoryLit(t.leq(x, t.num(c)), false), TheoryLit(t.leq(y, t.num(-1)), false)}};
    inv.insert(inv.end(), extra.begin(), extra.end());
    std::shuffle(inv.begin(), inv.end(), rng);
    for (int level : {1, 2}) {
      Reduction red(t, ts);
      std::vector<Clause> reduced = inv;
      ASSERT_TRUE(red.reduce(level, 0, reduced)) << "c " << c;
      EXPECT_TRUE(subsequence(reduced, inv));
      EXPECT_LE(reduced.size(), 4u);
      red.expect_invariant(reduced, red.model.properties()[0].term);
    }
  }
}

// A query with shoals: the invariant is the set of states reachable along
// steps that stay out of the shoals (outside before and after), and the
// target fails only on states that are unreachable or have every successor
// in the shoals.
TEST(InvariantReducer, QueriesWithShoalsReduceRelativeToTheShoals) {
  std::mt19937 rng(31);
  int checked = 0;
  for (int round = 0; round < 60 && checked < 12; ++round) {
    qrx_ic3_test::RandomBoolSystem sys(4, 1 + static_cast<int>(rng() % 2), rng);
    const unsigned states = 1u << sys.n;
    std::vector<bool> shoal(states, false);
    const Term_* shoals = sys.tm.get_false_term();
    for (int k = 0; k < 3; ++k) {
      const unsigned s = 1 + rng() % (states - 1); // never the initial state
      shoal[s] = true;
      shoals = sys.lor(shoals, sys.cube(s));
    }
    const std::vector<bool> reach =
        sys.reachable({0}, [&](unsigned s, unsigned t) { return !shoal[s] && !shoal[t]; });
    std::vector<unsigned> may_fail;
    for (unsigned s = 0; s < states; ++s) {
      bool escapes = false;
      for (unsigned t : sys.successors(s))
        escapes = escapes || !shoal[t];
      if (!reach[s] || !escapes) may_fail.push_back(s);
    }
    if (may_fail.size() < 2) continue;
    const Term_* target = sys.tm.get_true_term();
    for (int k = 0; k < 2; ++k)
      target = sys.land(target, sys.lnot(sys.cube(may_fail[rng() % may_fail.size()])));
    sys.ts.add_property(target, Property::LIVENESS);
    std::vector<Clause> inv;
    for (unsigned s = 0; s < states; ++s)
      if (!reach[s]) inv.push_back(sys.excluding(s, states - 1));
    for (int k = 0; k < 6; ++k) {
      const unsigned s = rng() & (states - 1), mask = rng() & (states - 1);
      bool inside = mask != 0;
      for (unsigned t = 0; t < states && inside; ++t)
        if ((t & mask) == (s & mask) && reach[t]) inside = false;
      if (inside) inv.push_back(sys.excluding(s, mask));
    }
    std::shuffle(inv.begin(), inv.end(), rng);
    ++checked;
    for (int level : {1, 2}) {
      Reduction red(sys, sys.ts);
      RLiveQuery q(&red.model, 0);
      q.add_shoal(shoals);
      std::vector<Clause> reduced = inv;
      ASSERT_TRUE(red.reduce(level, 0, reduced, &q)) << "round " << round;
      EXPECT_TRUE(subsequence(reduced, inv));
      red.expect_invariant(reduced, target, shoals);
    }
  }
  EXPECT_GE(checked, 8);
}

} // namespace
