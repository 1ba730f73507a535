// The difference-logic solver and its graph on small fixtures: edges and
// their text, lazy checks, the order of conflict sets, pops after a
// failure, retraction, the lemma search of two consecutive cycles, the
// statistics and the debug picture.
#include "qrx/dl/Graph.h"
#include "qrx/dl/Solver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/la/Equation.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::dl::Edge;
using qrx::la::DNumber;

// Constraints are told under an id, pushed, checked, popped and retracted, and the tests watch
// what each step leaves in the solver or its graph. A bound x − y <= k is an edge from y to x with
// weight k, and a set of bounds is inconsistent exactly when its edges close a cycle of negative
// weight. Constraint c owns edge 2c, and 2c + 1 as well when it has two edges, which is why the
// graph tests speak of edges 4 or 9 where the solver tests speak of constraints 2 or 4. Later
// fixtures add named terms and atoms, from which lemmas are built out of two consecutive
// conflicts.
DNumber num(long r, int d = 0) {
  return DNumber(QNumber(r), d);
}

// x − y as the mapper hands it over (coefficients +1 and −1).
qrx::la::Equation diff(int x, int y) {
  qrx::la::Equation e;
  e.add_monomial(QNumber(1), x);
  e.add_monomial(QNumber(-1), y);
  return e;
}

// Members are constructed in this order, and the solver takes the addresses of the three before
// it, so it has to stay last.
struct DlFixture : ::testing::Test {
  qrx::Configuration cfg;
  qrx::TermManager tm;
  qrx::la::LinearTermMapper mapper{&tm};
  qrx::dl::Solver dl{&cfg.theory.la, &mapper, &tm};
  std::vector<int> conflict() {
    std::vector<int> out;
    EXPECT_TRUE(dl.get_conflict_set(&out));
    return out;
  }
};

TEST_F(DlFixture, ConflictOrderAndPop) {
  // The equations are handed over by address, so they live in locals for the whole test.
  const qrx::la::Equation xy = diff(1, 2), yx = diff(2, 1);
  dl.tell_upper_bound(1, 0, &xy, num(3));  // x − y <= 3
  // This asks for x − y >= 4 against x − y <= 3: the cycle weighs 3 − 4 = −1.
  dl.tell_upper_bound(2, 0, &yx, num(-4)); // y − x <= −4
  EXPECT_TRUE(dl.has_constraint(1));
  EXPECT_TRUE(dl.push_constraint(1));
  EXPECT_TRUE(dl.push_constraint(2));
  EXPECT_FALSE(dl.check(false));
  EXPECT_TRUE(dl.is_unsat());
  // The list starts with the constraint whose edge closed the cycle, not with the smallest id.
  EXPECT_EQ(conflict(), (std::vector<int>{2, 1}));
  // A second check without popping fails again on the same edge.
  EXPECT_FALSE(dl.check(false));
  // Edge 4 belongs to constraint 2 and stays queued after the failure, while edge 2 was already
  // accepted. Popping constraint 2 empties the queue and clears the unsat state.
  EXPECT_EQ(dl.graph().pending_edges(), (std::vector<int>{4}));
  dl.pop_constraint(2);
  EXPECT_FALSE(dl.is_unsat());
  EXPECT_TRUE(dl.graph().pending_edges().empty());
  EXPECT_TRUE(dl.check(false));
}

TEST_F(DlFixture, BoundsOnOneVariable) {
  dl.tell_upper_bound(1, 5, nullptr, num(2)); // x5 <= 2
  dl.tell_lower_bound(2, 5, nullptr, num(3)); // x5 >= 3
  // A bound on one variable becomes an edge at x0, which stands for zero: x5 − x0 <= 2, and x5 >=
  // 3 turned round to x0 − x5 <= −3. Together they weigh −1.
  EXPECT_EQ(dl.graph().get_edge(2).to_str(), "x0 -[2]-> x5 [id: 1]");
  EXPECT_EQ(dl.graph().get_edge(4).to_str(), "x5 -[-3]-> x0 [id: 2]");
  dl.push_constraint(1);
  dl.push_constraint(2);
  EXPECT_FALSE(dl.check(false));
  EXPECT_EQ(conflict(), (std::vector<int>{2, 1}));
}

TEST_F(DlFixture, StrictnessReachesTheWeights) {
  const qrx::la::Equation xy = diff(1, 2);
  struct Case {
    DNumber upper;
    bool sat;
  };
  // The second part of the number counts eps, so num(5, -1) is the bound x − y < 5. Against x − y
  // >= 5 the cycle weighs −eps and fails; with a plain 5 it weighs 0, which is allowed.
  for (const Case& c : {Case{num(5, -1), false}, Case{num(5), true}}) {
    // Each case gets a fresh solver, because the ids 1 and 2 are told again with another bound.
    qrx::dl::Solver s(&cfg.theory.la, &mapper, &tm);
    s.tell_upper_bound(1, 0, &xy, c.upper);
    s.tell_lower_bound(2, 0, &xy, num(5));
    s.push_constraint(1);
    s.push_constraint(2);
    EXPECT_EQ(s.check(false), c.sat) << c.upper.to_str();
  }
  EXPECT_EQ(Edge(3, 7, DNumber(QNumber(5) / QNumber(2), -1), 12).to_str(),
            "x3 -[5/2 - eps]-> x7 [id: 12]");
}

TEST_F(DlFixture, EqualityAndItsConflict) {
  const qrx::la::Equation xy = diff(1, 2), yx = diff(2, 1);
  // An equality is two edges, x − y <= 4 and y − x <= −4. Their own cycle weighs 0, so the
  // constraint is consistent alone.
  dl.tell_equal_bound(1, 0, &xy, num(4));
  dl.push_constraint(1);
  EXPECT_TRUE(dl.check(false));
  // Only the upper half of the equality takes part in this cycle, 4 − 5 = −1, and the conflict
  // names the constraint by its one id.
  dl.tell_upper_bound(2, 0, &yx, num(-5));
  dl.push_constraint(2);
  EXPECT_FALSE(dl.check(false));
  EXPECT_EQ(conflict(), (std::vector<int>{2, 1}));
}

TEST_F(DlFixture, DisequalitiesStayWithTheSimplex) {
  const qrx::la::Equation xy = diff(1, 2);
  // A disequality has no edge, so nothing is stored under the id. The push still reports success
  // and the check sees an empty graph.
  dl.tell_diseq_bound(1, 0, &xy, num(4));
  EXPECT_FALSE(dl.has_constraint(1));
  EXPECT_TRUE(dl.push_constraint(1));
  EXPECT_TRUE(dl.check(false));
  EXPECT_FALSE(dl.is_unsat());
}

TEST_F(DlFixture, UnknownIdsChangeNothing) {
  // Pushing an id that was never told returns true, so a caller can pass on every constraint
  // without asking has_constraint first.
  EXPECT_TRUE(dl.push_constraint(9));
  dl.pop_constraint(9);
  dl.retract_bound(9);
  EXPECT_FALSE(dl.has_constraint(9));
  EXPECT_TRUE(dl.graph().pending_edges().empty());
  EXPECT_TRUE(dl.check(false));
}

TEST_F(DlFixture, LogLines) {
  std::ostringstream text;
  qrx::Logger log;
  log.out = &text;
  log.verbosity = 4;
  log.enable_all_sections(true);
  // The logger is attached before the first tell, so that all five calls leave a line.
  dl.set_logger(&log);
  const qrx::la::Equation xy = diff(1, 2);
  dl.tell_equal_bound(1, 0, &xy, num(4));
  dl.push_constraint(1);
  dl.check(false);
  dl.pop_constraint(1);
  dl.retract_bound(1);
  EXPECT_EQ(text.str(), "DL - tell constraint: 1 -- x2 -[4]-> x1 [id: 1], x1 -[-4]-> x2 [id: 1]\n"
                        "DL - push constraint: 1\n"
                        "DL - check: sat\n"
                        "DL - pop constraint: 1\n"
                        "DL - retract constraint: 1\n");
}

struct GraphFixture : ::testing::Test {
  qrx::Configuration cfg;
  qrx::TermManager tm;
  qrx::la::LinearTermMapper mapper{&tm};
  qrx::dl::Graph g{&cfg.theory.la, &mapper, &tm};
};

TEST_F(GraphFixture, WorkedExample) {
  const int x = 1, y = 2;
  EXPECT_TRUE(g.check(false));           // nothing queued
  g.tell_edge(1, Edge(y, x, num(2), 1)); // A: x − y <= 2
  g.push_edge(1);
  EXPECT_TRUE(g.check(false));
  // An edge is listed at its source node: under notified while it is told but not accepted, under
  // pushed once a check has accepted it.
  EXPECT_EQ(g.node(y).pushed, (std::vector<int>{2}));
  // With both potentials at zero, x − y <= 2 already holds.
  EXPECT_EQ(g.saved_potential(x), DNumber::zero); // no potential moved
  g.tell_edge(2, Edge(x, y, num(-3), 2));         // B: y − x <= −3
  g.push_edge(2);
  EXPECT_FALSE(g.check(false));
  EXPECT_EQ(g.current_conflict(), (std::vector<int>{4, 2})); // [B, A]
  // The failed check leaves no trace in the potentials: both are back at the values of the last
  // consistent state.
  EXPECT_EQ(g.current_potential(x), DNumber::zero);
  EXPECT_EQ(g.current_potential(y), DNumber::zero);
  // B closed the cycle 2 − 3 = −1 and was not accepted, so it is still only notified at x.
  EXPECT_EQ(g.node(x).notified, (std::vector<int>{4}));
  // Popping an active edge moves it back from pushed to notified.
  g.pop_edge(2);
  g.pop_edge(1);
  EXPECT_TRUE(g.node(y).pushed.empty());
  EXPECT_EQ(g.node(y).notified, (std::vector<int>{2}));
  EXPECT_FALSE(g.has_negative_cycle(qrx::dl::Graph::Map<DNumber>()));
}

TEST_F(GraphFixture, PopsAfterAFailureAndRetraction) {
  // The strict bound weighs −eps, so the cycle with the next edge is negative by eps alone.
  g.tell_edge(1, Edge(2, 1, num(0, -1), 1)); // x − y < 0
  g.tell_edge(2, Edge(1, 2, num(0), 2));     // y − x <= 0
  g.tell_bi_edge(3, Edge(1, 3, num(1), 3), Edge(3, 1, num(-1), 3));
  g.push_edge(1);
  g.push_edge(2);
  g.push_edge(3);
  EXPECT_FALSE(g.check(false));
  // The check stops at edge 4, which stays queued together with edges 6 and 7 behind it; edge 2
  // was accepted before.
  EXPECT_EQ(g.pending_edges(), (std::vector<int>{4, 6, 7}));
  g.pop_edge(3); // never checked: only unqueued
  g.pop_edge(2);
  EXPECT_TRUE(g.pending_edges().empty());
  EXPECT_TRUE(g.check(false));
  g.retract_edge(3);
  EXPECT_FALSE(g.has_edge(6));
  EXPECT_FALSE(g.has_edge(7));
  // Asking for a removed edge returns one with id −1, so callers can test the id.
  EXPECT_EQ(g.get_edge(6).id, -1);
  // Edge 4 was popped but not retracted, so node 1 still lists it, while edge 6 from the same node
  // is gone.
  EXPECT_TRUE(g.node(1).notified == (std::vector<int>{4}));
}

TEST_F(GraphFixture, ConflictSetHalvesEdgeIds) {
  // Cycle 0 → 4 → 3 → 0 with edge ids 6, 9, 4.
  g.tell_edge(3, Edge(0, 4, num(1), 3));
  // Two edges now run from 3 to 0. Through edge 8 the cycle would weigh 1 − 1 + 5 = 5; only edge
  // 4, told next, makes it 1 − 1 − 1 = −1.
  g.tell_bi_edge(4, Edge(3, 0, num(5), 4), Edge(4, 3, num(-1), 4));
  g.tell_edge(2, Edge(3, 0, num(-1), 2));
  g.push_edge(3);
  g.push_edge(4);
  g.push_edge(2);
  EXPECT_FALSE(g.check(false));
  // The list begins at edge 4, pushed last, and follows the cycle from there: 0 → 4 by edge 6, 4 →
  // 3 by edge 9.
  EXPECT_EQ(g.current_conflict(), (std::vector<int>{4, 6, 9}));
  std::vector<int> ids;
  g.get_conflict_set(&ids);
  // Integer division by two maps both edges of a constraint to its id, so 9 gives 4 just as 8
  // would.
  EXPECT_EQ(ids, (std::vector<int>{2, 3, 4}));
}

// Variables with terms, so that the lemma search can name them.
struct LemmaFixture : GraphFixture {
  std::vector<const qrx::Term_*> x;
  std::vector<const qrx::Term_*> atoms;
  LemmaFixture() {
    tm.set_simplification(false);
    for (int i = 0; i < 6; ++i)
      x.push_back(tm.make_constant(tm.make_symbol("v" + std::to_string(i), tm.get_int_type())));
    // The mapper numbers variables from 1 in the order they are asked for, so x[i] is node i.
    // Index 0 is left out, as node 0 stands for zero.
    for (int i = 1; i < 6; ++i)
      EXPECT_EQ(mapper.variable(x[i], false), i);
  }
  // Constraint c: x_to − x_from <= w, with an atom of its own.
  void edge(int c, int from, int to, long w) {
    // The mapper hands out constraint ids in sequence, so ids are drawn until c itself has been
    // given out.
    while (mapper.get_next_constraint_id() <= c)
      mapper.new_constraint();
    const qrx::Term_* a = tm.make_leq(
        tm.make_plus(x[to], tm.make_times(tm.make_number(-1), x[from])), tm.make_number(w));
    mapper.map_constr_to_lit(c, qrx::TheoryLit(a, false));
    // Edge and atom must state the same bound, since a lemma found on the edges is written with
    // the atoms.
    g.tell_edge(c, Edge(from, to, num(w), c));
  }
};

TEST_F(LemmaFixture, ShortAndLongLemmas) {
  // First cycle 1 → 2 → 3 → 4 → 1 (weights 1, 1, 1, −4); the second
  // leaves 1 by 1 → 5 → 2 instead and shares the chain 2 → 3 → 4 → 1.
  edge(1, 1, 2, 1);
  edge(2, 2, 3, 1);
  edge(3, 3, 4, 1);
  edge(4, 4, 1, -4);
  edge(5, 1, 5, 0);
  edge(6, 5, 2, 0);
  // Constraint 4 goes last and closes the cycle: 1 + 1 + 1 − 4 = −1.
  for (int c : {2, 3, 1, 4})
    g.push_edge(c);
  EXPECT_FALSE(g.check(false));
  EXPECT_EQ(g.num_searches(), 0u); // no previous conflict
  g.pop_edge(4);
  g.pop_edge(1);
  // The detour costs 0 + 0, so the second cycle weighs 0 + 0 + 1 + 1 − 4 = −2.
  for (int c : {5, 6, 4})
    g.push_edge(c);
  EXPECT_FALSE(g.check(false));
  EXPECT_EQ(g.num_searches(), 1u);
  EXPECT_EQ(g.num_short_lemmas(), 2u);
  EXPECT_EQ(g.num_long_lemmas(), 1u);
  std::vector<std::string> lemmas;
  while (g.has_lemmas())
    lemmas.push_back(g.get_next_lemma().clause->to_str());
  ASSERT_EQ(lemmas.size(), 3u);
  std::ostringstream stats;
  // The stream starts in scientific notation, yet the averages must print with two plain decimals,
  // and the caller's flags and precision must be back afterwards. One search in two conflicts
  // gives 0.50.
  stats.setf(std::ios::scientific, std::ios::floatfield);
  stats.precision(6);
  g.print_stats(stats);
  EXPECT_EQ(stats.str(), "DL - Conflicts: 2\nDL - TLemma Searches: 1\nDL - Short TLemmas: 2\n"
                         "DL - Long TLemmas: 1\nDL - Dup Short TLemmas: 0\n"
                         "DL - Dup Long TLemmas: 0\nDL - Avg. Searches for Conflicts: 0.50\n"
                         "DL - Avg. Short TLemmas for search: 2.00\n"
                         "DL - Avg. Long TLemmas for search: 1.00\n");
  EXPECT_EQ(stats.precision(), 6);
  EXPECT_TRUE((stats.flags() & std::ios::scientific) != 0);
  std::vector<std::pair<std::string, std::string>> pairs{{"kept", "1"}};
  g.get_stats(pairs);
  // The nine entries are appended to what the caller already had in the vector.
  ASSERT_EQ(pairs.size(), 10u);
  EXPECT_EQ(pairs[0].first, "kept");
  EXPECT_EQ(pairs[7],
            (std::pair<std::string, std::string>{"dl avg searches for conflicts", "0.50"}));
}

TEST_F(LemmaFixture, ModeZeroAndLowRatioSkipTheSearch) {
  // The option is changed after the graph was built, which works because the graph was given the
  // address of these settings. Two different conflicts in a row then start no search.
  cfg.theory.la.dl_tlemma_mode = 0;
  edge(1, 1, 2, -1);
  edge(2, 2, 1, 0);
  edge(3, 2, 1, -1);
  g.push_edge(1);
  g.push_edge(2);
  EXPECT_FALSE(g.check(false));
  g.pop_edge(2);
  g.push_edge(3);
  EXPECT_FALSE(g.check(false));
  EXPECT_EQ(g.num_conflicts(), 2u);
  EXPECT_EQ(g.num_searches(), 0u);
  std::vector<std::pair<std::string, std::string>> pairs;
  g.get_stats(pairs);
  // Without searches the three averages are left out and only the six counters remain.
  EXPECT_EQ(pairs.size(), 6u);
}

TEST_F(LemmaFixture, DebugPicture) {
  edge(1, 1, 2, 3);
  g.push_edge(1);
  g.check(false);
  std::ostringstream out;
  g.dump_debug_status(out);
  EXPECT_EQ(out.str(), "DL - Saved Beta:\nsaved_beta_[1]: <0,0>\nsaved_beta_[2]: <0,0>\n"
                       "DL - Current Beta:\ncur_beta_[1]: <0,0>\ncur_beta_[2]: <0,0>\n"
                       "DL - Graph:\nnodes_[1] - pushed: { x1 -[3]-> x2 [id: 1], }, notified: { }\n"
                       "nodes_[2] - pushed: { }, notified: { }\n");
  std::ostringstream list;
  g.dump_edge_list({}, list, true);
  // With the last argument false only ids are printed, so 9 can be listed although no edge has it.
  g.dump_edge_list({2, 9}, list, false);
  g.dump_edge_list({2}, list, true);
  EXPECT_EQ(list.str(), "{ }{ 2, 9 }{ x1 -[3]-> x2 [id: 1] }");
  EXPECT_TRUE(g.var_is_known(2));
  // A variable becomes known through an edge; node 3 has a term but no edge.
  EXPECT_FALSE(g.var_is_known(3));
}

TEST_F(LemmaFixture, SearchesThatEndWithoutLemmas) {
  // The same cycle twice: no node is left by different edges.
  edge(1, 1, 2, -1);
  edge(2, 2, 1, 0);
  g.push_edge(1);
  g.push_edge(2);
  EXPECT_FALSE(g.check(false));
  g.pop_edge(2);
  g.push_edge(2);
  EXPECT_FALSE(g.check(false));
  EXPECT_EQ(g.num_searches(), 1u);
  EXPECT_FALSE(g.has_lemmas());
  // An edge of the previous cycle retracted since: no search at all.
  g.pop_edge(2);
  g.pop_edge(1);
  // The edge is retracted only after its pop, when it is no longer active.
  g.retract_edge(2);
  edge(3, 2, 1, -2);
  g.push_edge(1);
  g.push_edge(3);
  // The new cycle weighs −1 − 2 = −3 and counts as a third conflict, while the search count stays
  // at 1.
  EXPECT_FALSE(g.check(false));
  EXPECT_EQ(g.num_conflicts(), 3u);
  EXPECT_EQ(g.num_searches(), 1u);
  EXPECT_FALSE(g.has_lemmas());
}

} // namespace
