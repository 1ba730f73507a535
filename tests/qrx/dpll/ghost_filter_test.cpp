// The ghost filter: the two ghost tests against the trail, the variables
// that count, never-ghost marks and clauses under backtrack points with
// their references; in the engine, branching past ghost variables and
// all-SAT models shrunk to what the recorded clauses need.
#include "qrx/dpll/GhostFilter.h"
#include "qrx/dpll/cnf.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"
#include "qrx/theory/at_most_k.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace {

using qrx::dpll::Clause;
using qrx::dpll::GhostFilter;
using qrx::dpll::Lit;
using qrx::dpll::mk_lit;

struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::unique_ptr<qrx::DpllSolver> engine;
  std::vector<const qrx::Term_*> atoms;
  // The options that make the engine keep a filter are read when it is made.
  explicit Rig(int n, bool ghost_filtering = false, bool minimize = false,
               bool allsat_minimize = false) {
    config.dpll.ghost_filtering = ghost_filtering;
    config.dpll.minimize_model = minimize;
    config.dpll.allsat_minimize_model = allsat_minimize;
    engine = std::make_unique<qrx::DpllSolver>(&config.dpll, &tm);
    for (int i = 0; i < n; ++i) {
      atoms.push_back(
          tm.make_constant(tm.make_symbol("a" + std::to_string(i), tm.get_bool_type())));
      int v = -1;
      engine->make_proxy(atoms.back(), &v);
    }
  }
  void decide(Lit l) {
    engine->new_decision_level();
    engine->unchecked_enqueue(l, nullptr);
  }
  // Adds a clause that the filter is told about; its stored record.
  Clause* add(std::vector<Lit> lits) { return engine->add_clause_inplace(lits, false, true); }
};

TEST(GhostFilter, GhostTestsFollowTheTrail) {
  Rig r(4);
  GhostFilter g(r.engine.get(), true);
  Clause* ab = Clause::create(false, 1, {mk_lit(0, false), mk_lit(1, false)}, false, false);
  g.tell_clause(ab);
  EXPECT_EQ(ab->ref_count(), 3u) << "one reference per literal";
  const Lit a = mk_lit(0, false), b = mk_lit(1, false);
  // Unassigned literals with clauses are no ghosts; a literal in no
  // clause is one.
  EXPECT_FALSE(g.is_ghost(a, true));
  EXPECT_TRUE(g.is_ghost(mk_lit(0, true), true));
  EXPECT_TRUE(g.is_ghost(mk_lit(3, false), true)) << "beyond the table";
  EXPECT_FALSE(g.is_ghost(0)) << "a's clause is not satisfied yet";

  r.decide(a);
  r.decide(b);
  EXPECT_TRUE(g.is_ghost(b, true)) << "the clause was satisfied before b";
  EXPECT_FALSE(g.is_ghost(a, true));
  EXPECT_TRUE(g.is_ghost(0) && g.is_ghost(1));
  ASSERT_NE(g.get_clauses_of(a), nullptr);
  EXPECT_EQ(g.get_clauses_of(a)->size(), 1u);
  EXPECT_EQ(g.get_clauses_of(mk_lit(7, true)), nullptr);

  g.set_never_ghost(1);
  EXPECT_FALSE(g.is_ghost(b, true));
  EXPECT_TRUE(g.is_ghost(b, false));
  EXPECT_FALSE(g.is_ghost(1));

  // Without all_vars and without a theory manager nothing counts.
  GhostFilter none(r.engine.get(), false);
  none.tell_clause(ab);
  EXPECT_FALSE(none.is_ghost(b, true));
  EXPECT_FALSE(none.is_ghost(mk_lit(2, false), true));
  EXPECT_FALSE(none.is_ghost(2));
  EXPECT_EQ(ab->ref_count(), 3u);
  Clause::release(ab);
}

TEST(GhostFilter, AssignmentTestFollowsEveryTrailOrder) {
  // The clauses of a4, tested after each order of assignments on one
  // filter: which literal satisfies a clause first changes from trail to
  // trail, and a retracted clause leaves the others' answers right.
  Rig r(5);
  GhostFilter g(r.engine.get(), true);
  const Lit x = mk_lit(4, false);
  std::vector<Clause*> told = {
      Clause::create(false, 1, {mk_lit(0, false), mk_lit(1, false), x}, false, false),
      Clause::create(false, 2, {x, mk_lit(2, false), mk_lit(3, true)}, false, false),
      Clause::create(false, 3, {mk_lit(1, true), x, mk_lit(3, false)}, false, false)};
  for (Clause* c : told)
    g.tell_clause(c);
  std::vector<Clause*> live = told;
  // Every clause of x but x itself has a true literal assigned before x.
  auto expected = [&](const std::vector<Lit>& trail) {
    const auto at = [&](Lit l) { return std::find(trail.begin(), trail.end(), l) - trail.begin(); };
    return std::all_of(live.begin(), live.end(), [&](const Clause* c) {
      for (std::uint32_t k = 0; k < c->size(); ++k)
        if ((*c)[k] != x && at((*c)[k]) < at(x)) return true;
      return false;
    });
  };
  const std::vector<std::vector<Lit>> trails = {
      {mk_lit(0, false), mk_lit(2, false), mk_lit(3, false), x},
      {mk_lit(1, false), mk_lit(3, true), x, mk_lit(0, false)},
      {mk_lit(1, false), mk_lit(3, false), mk_lit(2, false), x},
      {mk_lit(0, false), mk_lit(1, true), mk_lit(3, true), x},
      {mk_lit(3, false), mk_lit(1, true), mk_lit(2, true), x},
      {mk_lit(0, false), mk_lit(2, false), mk_lit(3, false), x},
      {mk_lit(1, true), mk_lit(2, false), x, mk_lit(0, false)},
  };
  int ghosts = 0;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      g.retract_lemma(told[0]); // the last entry takes its place
      live.erase(live.begin());
    }
    for (const std::vector<Lit>& trail : trails) {
      for (Lit l : trail)
        r.decide(l);
      EXPECT_EQ(g.is_ghost(x, true), expected(trail)) << "round " << round;
      ghosts += expected(trail) ? 1 : 0;
      r.engine->cancel_until(0);
    }
  }
  EXPECT_GT(ghosts, 2);
  EXPECT_LT(ghosts, 14);
  for (Clause* c : told)
    Clause::release(c);
}

TEST(GhostFilter, BacktrackPointsUndoClausesAndMarks) {
  Rig r(3);
  auto g = std::make_unique<GhostFilter>(r.engine.get(), true);
  Clause* outer = Clause::create(false, 1, {mk_lit(0, false), mk_lit(1, false)}, false, false);
  Clause* inner = Clause::create(false, 2, {mk_lit(1, true), mk_lit(2, false)}, false, false);
  Clause* gone = Clause::create(false, 3, {mk_lit(2, true)}, false, false);
  g->tell_clause(outer);
  g->set_never_ghost(2);
  g->push_backtrack_point();
  g->tell_clause(inner);
  g->tell_clause(gone);
  g->set_never_ghost(2);
  g->set_never_ghost(0);
  g->retract_lemma(gone); // told inside the point and retracted there
  EXPECT_EQ(gone->ref_count(), 2u) << "the list entry released, the retracted entry held";
  EXPECT_EQ(g->get_clauses_of(mk_lit(2, true))->size(), 0u);
  EXPECT_EQ(inner->ref_count(), 3u);
  g->pop_backtrack_point();
  EXPECT_EQ(gone->ref_count(), 1u) << "released exactly once more at the pop";
  EXPECT_EQ(inner->ref_count(), 1u);
  EXPECT_EQ(outer->ref_count(), 3u);
  EXPECT_TRUE(g->get_clauses_of(mk_lit(1, true))->empty());
  EXPECT_EQ(g->get_clauses_of(mk_lit(1, false))->size(), 1u);
  // The marks made inside the point are undone, also the one that was
  // there before it.
  EXPECT_TRUE(g->is_ghost(mk_lit(0, true), true));
  EXPECT_TRUE(g->is_ghost(mk_lit(2, false), true));

  // Retracting outside any point releases at once; the filter releases
  // what it still holds when it goes.
  g->retract_lemma(outer);
  EXPECT_EQ(outer->ref_count(), 1u);
  g->tell_clause(inner);
  g.reset();
  EXPECT_EQ(inner->ref_count(), 1u);
  for (Clause* c : {outer, inner, gone})
    Clause::release(c);
}

// Each pop takes out of the lists the clauses told inside its own point
// only, whichever literals they were recorded under; those of an outer
// point stay until its own pop.
TEST(GhostFilter, NestedPointsTakeOutTheirOwnClauses) {
  Rig r(4);
  auto g = std::make_unique<GhostFilter>(r.engine.get(), true);
  auto make = [](int id, std::vector<Lit> lits) {
    return Clause::create(false, id, lits, false, false);
  };
  Clause* kept = make(1, {mk_lit(0, false), mk_lit(3, false)});
  Clause* outer = make(2, {mk_lit(0, false), mk_lit(1, false)});
  Clause* inner = make(3, {mk_lit(1, false), mk_lit(2, true)});
  Clause* late = make(4, {mk_lit(3, true), mk_lit(2, true)});
  auto listed = [&](Lit l) {
    const std::vector<Clause*>* list = g->get_clauses_of(l);
    return list == nullptr ? std::vector<Clause*>{} : *list;
  };
  g->tell_clause(kept);
  g->push_backtrack_point();
  g->tell_clause(outer);
  g->push_backtrack_point();
  g->tell_clause(inner);
  g->pop_backtrack_point();
  // Told in the outer point after the inner one closed.
  g->tell_clause(late);
  EXPECT_EQ(inner->ref_count(), 1u);
  EXPECT_EQ(listed(mk_lit(1, false)), std::vector<Clause*>{outer});
  EXPECT_TRUE(listed(mk_lit(2, true)) == std::vector<Clause*>{late});
  EXPECT_EQ(outer->ref_count(), 3u);
  g->pop_backtrack_point();
  for (Clause* c : {outer, late})
    EXPECT_EQ(c->ref_count(), 1u);
  EXPECT_EQ(listed(mk_lit(0, false)), std::vector<Clause*>{kept});
  EXPECT_EQ(listed(mk_lit(3, false)), std::vector<Clause*>{kept});
  EXPECT_TRUE(listed(mk_lit(1, false)).empty());
  EXPECT_TRUE(listed(mk_lit(2, true)).empty());
  EXPECT_TRUE(listed(mk_lit(3, true)).empty());
  g.reset();
  for (Clause* c : {kept, outer, inner, late}) {
    EXPECT_EQ(c->ref_count(), 1u);
    Clause::release(c);
  }
}

TEST(GhostFilter, EngineKeepsAFilterOnlyWhenAsked) {
  EXPECT_EQ(Rig(1).engine->ghost_filter(), nullptr);
  for (auto [gf, mm, am] : {std::tuple{true, false, false}, std::tuple{false, true, false},
                            std::tuple{false, false, true}})
    EXPECT_NE(Rig(1, gf, mm, am).engine->ghost_filter(), nullptr);

  // Under a backtrack point the engine's clauses leave the filter with it.
  Rig r(2, false, true);
  r.engine->push_backtrack_point();
  Clause* c = r.add({mk_lit(0, false), mk_lit(1, false)});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(r.engine->ghost_filter()->get_clauses_of(mk_lit(0, false))->size(), 1u);
  r.engine->pop_backtrack_point();
  EXPECT_TRUE(r.engine->ghost_filter()->get_clauses_of(mk_lit(0, false))->empty());
}

TEST(GhostFilter, BranchingSkipsGhostVariables) {
  // a0 | a1 is told to the filter; a2 occurs in no told clause.
  Rig r(3, true, true);
  r.add({mk_lit(0, false), mk_lit(1, false)});
  ASSERT_TRUE(r.engine->solve(true)); // the trail stays
  EXPECT_TRUE(r.engine->is_true(mk_lit(0, false)) || r.engine->is_true(mk_lit(1, false)));
  EXPECT_TRUE(r.engine->is_undef(mk_lit(2, false))) << "a ghost is never decided";

  Rig plain(3, false, true);
  plain.add({mk_lit(0, false), mk_lit(1, false)});
  ASSERT_TRUE(plain.engine->solve(true));
  EXPECT_FALSE(plain.engine->is_undef(mk_lit(2, false)));
}

TEST(GhostFilter, TheoryAnswersStayRightWithGhostFiltering) {
  // Only theory atoms count (no minimisation): the clauses are told as
  // the clause sink tells them, and theory lemmas are told too.
  const int atoms = 6, plain = 3;
  int sat_seen = 0, unsat_seen = 0;
  for (qrx_test::Mode mode :
       {qrx_test::Mode::conflicts, qrx_test::Mode::implications, qrx_test::Mode::lemmas})
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
      const int k = static_cast<int>(seed % 4);
      qrx_test::Cnf cnf =
          qrx_test::random_ksat(atoms + plain, 18 + static_cast<int>(seed % 14), 3, seed * 131u);
      qrx::Configuration config;
      config.dpll.ghost_filtering = true;
      qrx::TermManager tm;
      qrx::DpllSolver engine(&config.dpll, &tm);
      qrx::TheoryManager manager(&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers);
      qrx_test::install_at_most_k(tm, engine, manager, atoms, plain, k, mode);
      for (const auto& cl : cnf.clauses) {
        std::vector<Lit> lits;
        for (int d : cl)
          lits.push_back(qrx_test::to_lit(d));
        engine.add_clause_inplace(lits, false, true);
      }
      std::vector<int> counted;
      for (int i = 0; i < atoms; ++i)
        counted.push_back(i);
      const std::string what =
          "mode " + std::to_string(static_cast<int>(mode)) + " seed " + std::to_string(seed);
      const bool expect = qrx_test::brute_sat(cnf, {}, counted, k);
      ASSERT_EQ(engine.solve(true), expect) << what;
      if (!expect) {
        ++unsat_seen;
        continue;
      }
      ++sat_seen;
      // Ghost atoms may stay undecided, but every clause is satisfied.
      for (const auto& cl : cnf.clauses)
        EXPECT_TRUE(std::any_of(cl.begin(), cl.end(), [&](int d) {
          return engine.is_true(qrx_test::to_lit(d));
        })) << what;
    }
  EXPECT_GT(sat_seen, 10);
  EXPECT_GT(unsat_seen, 10);
}

struct Cubes : qrx::AllSatModelFoundHook {
  mutable std::vector<std::vector<qrx::TheoryLit>> models;
  bool operator()(const std::vector<qrx::TheoryLit>& m) const override {
    models.push_back(m);
    return true;
  }
};

TEST(GhostFilter, MinimisedAllSatCubesPartitionTheModels) {
  int shrunk = 0;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    const int n = 7;
    qrx_test::Cnf cnf = qrx_test::random_ksat(n, 8 + static_cast<int>(seed % 8), 3, seed);
    Rig r(n, false, false, true);
    for (const auto& cl : cnf.clauses) {
      std::vector<Lit> lits;
      for (int d : cl)
        lits.push_back(qrx_test::to_lit(d));
      r.add(lits);
    }
    std::uint64_t want = 0;
    for (std::uint64_t m = 0; m < (1u << n); ++m) {
      std::vector<Lit> units;
      for (int v = 0; v < n; ++v)
        units.push_back(mk_lit(v, ((m >> v) & 1u) == 0));
      want += qrx_test::brute_sat(cnf, units) ? 1 : 0;
    }
    Cubes h;
    const int found = r.engine->allsat(&h, {}, qrx::l_Undef);
    ASSERT_EQ(found, static_cast<int>(h.models.size())) << "seed " << seed;
    // Each cube satisfies every clause on its own, no two cubes share a
    // model, and together they cover every model.
    std::uint64_t covered = 0;
    std::vector<std::map<int, bool>> cubes;
    for (const auto& m : h.models) {
      std::map<int, bool> cube;
      for (qrx::TheoryLit l : m)
        cube[r.engine->term_var(l.atom())] = !l.negated();
      for (const auto& cl : cnf.clauses) {
        bool sat = false;
        for (int d : cl) {
          auto it = cube.find(std::abs(d) - 1);
          sat = sat || (it != cube.end() && it->second == (d > 0));
        }
        EXPECT_TRUE(sat) << "seed " << seed;
      }
      for (const auto& other : cubes) {
        bool clash = false;
        for (auto [v, val] : cube)
          clash = clash || (other.count(v) != 0 && other.at(v) != val);
        EXPECT_TRUE(clash) << "seed " << seed << ": two cubes share a model";
      }
      covered += std::uint64_t(1) << (n - static_cast<int>(cube.size()));
      shrunk += static_cast<int>(cube.size()) < n;
      cubes.push_back(cube);
    }
    EXPECT_EQ(covered, want) << "seed " << seed;
  }
  EXPECT_GT(shrunk, 0);

  // A literal fixed at level 0 stays in every cube, even when no recorded
  // clause needs it.
  Rig r(3, false, false, true);
  std::vector<Lit> fixed{mk_lit(2, false)};
  r.engine->add_clause_inplace(fixed, false, false); // not told to the filter
  r.add({mk_lit(0, false), mk_lit(1, false)});
  Cubes h;
  EXPECT_GE(r.engine->allsat(&h, {}, qrx::l_Undef), 2);
  for (const auto& m : h.models)
    EXPECT_EQ(std::count(m.begin(), m.end(), qrx::TheoryLit(r.atoms[2], false)), 1);
}

} // namespace
