// Interpolation groups: atoms, clauses and symbols per group, the A/B split,
// the term tests, backtrack points and garbage collection.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using qrx::dpll::Clause;
using qrx::dpll::mk_lit;

// Drives the classifier through hand-built groups and compares its answers with fixed
// expectations, a simple model, or a second classifier. Each test makes a Rig, turns terms into
// engine variables with var(), and files those variables and clauses under group indices. Choosing
// the A side with set_A_groups or set_frontier rebuilds the symbol sets that the term tests read;
// additions and pops alone leave those sets as they were. Group membership, in contrast, follows
// each change at once, and the later tests depend on that difference.
struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  // Declared after config and tm because it is given their addresses; members are built in this
  // order and destroyed in reverse.
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier c;
  Rig() { c.engine = &engine; }

  const qrx::Term_* num(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_int_type()));
  }
  const qrx::Term_* boolc(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_bool_type()));
  }
  // Makes the engine create a variable for the term and returns its index; the classifier
  // identifies atoms by these indices, not by terms.
  int var(const qrx::Term_* t) {
    int v = -1;
    engine.make_proxy(t, &v);
    return v;
  }
};

TEST(AtomClassifier, NoGroupIsRefusedAndChangesNothing) {
  Rig r;
  try {
    r.c.add_atom(5, -1);
    FAIL();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "No interpolation group for atom: 5");
  }
  // The refused call must not have created a group on its way to the exception.
  EXPECT_EQ(r.c.num_groups(), 0u);
  Clause* cl = Clause::create(false, 3, {mk_lit(1, true)}, false, false);
  EXPECT_THROW(r.c.add_clause(cl, -1), qrx::Exception);
  // The count is still the creator's one reference, so the failed call took none and the release
  // below balances it.
  EXPECT_EQ(cl->ref_count(), 1u);
  Clause::release(cl);
  // An index beyond the end creates the groups up to it: adding to group 7 of an empty classifier
  // gives groups 0 to 7.
  r.c.add_atom(1, 7);
  EXPECT_EQ(r.c.num_groups(), 8u);
}

TEST(AtomClassifier, SplitsAtomsClausesAndTerms) {
  Rig r;
  const qrx::Term_ *x = r.num("x"), *y = r.num("y"), *z = r.num("z");
  const int a = r.var(r.tm.make_leq(x, y)); // group 0
  const int b = r.var(r.tm.make_leq(y, z)); // group 1
  const int p = r.var(r.boolc("p"));        // groups 0 and 1
  const int g0 = r.c.new_group_index(), g1 = r.c.new_group_index(), g2 = r.c.new_group_index();
  r.c.add_atom(a, g0);
  r.c.add_atom(b, g1);
  r.c.add_atom(p, g0);
  r.c.add_atom(p, g1);
  Clause* ca = Clause::create(false, 1, {mk_lit(a, false)}, false, false);
  Clause* cab = Clause::create(false, 2, {mk_lit(p, false)}, false, false);
  r.c.add_clause(ca, g0);
  r.c.add_clause(cab, g0);
  r.c.add_clause(cab, g1);
  // One reference belongs to this test and one to each of the two groups holding the clause.
  EXPECT_EQ(cab->ref_count(), 3u);

  // The unknown indices -1 and 9 are ignored, so A is group 0 and B is groups 1 and 2.
  r.c.set_A_groups({-1, g0, 9});
  EXPECT_TRUE(r.c.is_of_A(ca));
  EXPECT_FALSE(r.c.is_of_B(ca));
  EXPECT_TRUE(r.c.is_of_A(cab));
  EXPECT_TRUE(r.c.is_of_B(cab));
  EXPECT_TRUE(r.c.is_of_A(a));
  EXPECT_FALSE(r.c.is_of_B(a));
  EXPECT_TRUE(r.c.is_of_A(p) && r.c.is_of_B(p));
  EXPECT_TRUE(r.c.term_is_A_pure(x));
  EXPECT_TRUE(r.c.term_is_B_pure(z));
  // The status is 0 for A only, 1 for B and 2 for neither side. y occurs in both groups, and the
  // tie goes to B.
  EXPECT_EQ(r.c.get_term_status(y), 1); // both pure: B
  EXPECT_EQ(r.c.get_term_status(x), 0);
  // x is known only to group 0 and z only to group 1, so no side covers the sum.
  EXPECT_EQ(r.c.get_term_status(r.tm.make_plus(x, z)), 2);
  // A number has no symbols that could tie it to a side, so it passes as pure on both and reports
  // B.
  EXPECT_EQ(r.c.get_term_status(r.tm.make_number(qrx::QNumber(3))), 1);
  EXPECT_TRUE(r.c.term_is_mixed(r.tm.make_plus(x, z)));
  EXPECT_FALSE(r.c.term_is_mixed(r.tm.make_plus(y, y))); // only the empty group misses it
  EXPECT_EQ(r.c.get_compatible_groups(r.tm.make_plus(y, y), false), (std::vector<int>{0, 1}));
  EXPECT_TRUE(r.c.are_compatible(x, y, false));
  // x and z share no group, while x and y meet in group 0.
  EXPECT_FALSE(r.c.are_compatible(x, z, false));
  EXPECT_FALSE(r.c.has_atom(b, g2));
  EXPECT_TRUE(r.c.has_atom(r.tm.make_leq(y, z)));

  // The frontier is the last group of A, so -1 leaves A empty.
  r.c.set_frontier(-1); // every group is B
  EXPECT_FALSE(r.c.is_of_A(ca));
  EXPECT_TRUE(r.c.is_of_B(ca));
  // Gives up only this test's references; the groups still hold their own.
  Clause::release(ca);
  Clause::release(cab);
}

TEST(AtomClassifier, ATermIsMixedOnlyWhenNoGroupCoversIt) {
  // Groups 0 and 1 hold x <= y and y <= z; the others are empty. A term one
  // group covers is on one side of every cut, however many groups there are.
  struct Case {
    int groups;
    const char* term; // "xy", "yz", "xz"
    bool mixed;
  };
  // Growing the group count adds only empty groups, which contain neither symbol. They must not
  // turn a covered term into a mixed one, so the expectations for 2, 3 and 6 groups are the same.
  const Case cases[] = {
      {2, "xy", false}, {2, "yz", false}, {2, "xz", true},  {3, "xy", false}, {3, "yz", false},
      {3, "xz", true},  {6, "xy", false}, {6, "yz", false}, {6, "xz", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.groups) + " groups, " + k.term);
    Rig r;
    const qrx::Term_ *x = r.num("x"), *y = r.num("y"), *z = r.num("z");
    std::vector<int> g;
    for (int i = 0; i < k.groups; ++i)
      g.push_back(r.c.new_group_index());
    r.c.add_atom(r.var(r.tm.make_leq(x, y)), g[0]);
    r.c.add_atom(r.var(r.tm.make_leq(y, z)), g[1]);
    const std::string t = k.term;
    const qrx::Term_* a = t[0] == 'x' ? x : y;
    const qrx::Term_* b = t[1] == 'y' ? y : z;
    // The added 1 brings no symbol, so the answer depends on a and b alone. For "xz" the term is x
    // = z + 1, and no single group has both.
    EXPECT_EQ(r.c.term_is_mixed(r.tm.make_equal(a, r.tm.make_plus(b, r.tm.make_number(1)))),
              k.mixed);
  }
}

TEST(AtomClassifier, ConnectiveAtomsAddNoSymbols) {
  Rig r;
  const qrx::Term_* x = r.num("x");
  // The atom is the conjunction itself. It belongs to its group like other atoms, but p and q
  // inside it are not recorded as symbols of that group.
  const int conj = r.var(r.tm.make_and(r.boolc("p"), r.boolc("q")));
  const int g = r.c.new_group_index();
  r.c.add_atom(conj, g);
  r.c.set_A_groups({g});
  EXPECT_TRUE(r.c.is_of_A(conj));
  EXPECT_FALSE(r.c.term_is_A_pure(x));
  EXPECT_FALSE(r.c.term_is_A_pure(r.boolc("p")));
}

TEST(AtomClassifier, PopUndoesWhatThePointAdded) {
  Rig r;
  const qrx::Term_ *x = r.num("x"), *y = r.num("y");
  const int a = r.var(r.tm.make_leq(x, y));
  const int g0 = r.c.new_group_index();
  r.c.add_atom(a, g0);
  r.c.push_backtrack_point();
  // Marks a variable as belonging to the current backtrack point; the pop must forget the mark.
  r.c.add_btpoint_atom(40);
  // Raises the counts of x and y in group 0 from 1 to 2, while the group's atom set still holds
  // the atom just once.
  r.c.add_atom(a, g0); // counted twice now
  const int g1 = r.c.new_group_index();
  Clause* cl = Clause::create(false, 1, {mk_lit(a, false)}, false, false);
  r.c.add_clause(cl, g1);
  r.c.add_clause(cl, g0);
  EXPECT_TRUE(r.c.is_btpoint_atom(40));
  // The creator's reference plus one from each group; the pop must return both of the latter.
  EXPECT_EQ(cl->ref_count(), 3u);
  r.c.pop_backtrack_point();
  EXPECT_FALSE(r.c.is_btpoint_atom(40));
  EXPECT_EQ(r.c.num_groups(), 2u); // group 1 stays, empty
  EXPECT_EQ(cl->ref_count(), 1u);
  // The atom left group 0's set, and its symbols stay counted once.
  EXPECT_FALSE(r.c.has_atom(a, g0));
  // The term tests read rebuilt sets, so a split is needed before asking about x.
  r.c.set_A_groups({g0});
  EXPECT_TRUE(r.c.term_is_A_pure(x));
  Clause::release(cl);
}

TEST(AtomClassifier, GcDropsClausesOnlyItHoldsAndIsRefusedUnderPoints) {
  Rig r;
  const int g = r.c.new_group_index();
  Clause* kept = Clause::create(false, 1, {mk_lit(0, false)}, false, false);
  Clause* gone = Clause::create(false, 2, {mk_lit(1, false)}, false, false);
  r.c.add_clause(kept, g);
  r.c.add_clause(gone, g);
  // The classifier now holds the only reference, which makes this clause collectable. The pointer
  // is not used again after this.
  Clause::release(gone); // the engine let go of it
  r.c.push_backtrack_point();
  // Collection is refused while a backtrack point is open; after the pop the same call succeeds.
  EXPECT_THROW(r.c.gc(true), qrx::Exception);
  r.c.pop_backtrack_point();
  r.c.gc(true);
  r.c.set_A_groups({g});
  EXPECT_TRUE(r.c.is_of_A(kept));
  // One reference from this test and one from the group: collection spares a clause that someone
  // else still holds.
  EXPECT_EQ(kept->ref_count(), 2u);
  Clause::release(kept);
}

// A long run of changes without a rebuild gives way to a count from
// scratch at the next one, with the same sets.
TEST(AtomClassifier, ManyChangesWithoutARebuildCountAgainFromScratch) {
  Rig r;
  const qrx::Term_ *x = r.num("x"), *y = r.num("y"), *z = r.num("z");
  const int a = r.var(r.tm.make_leq(x, y)), b = r.var(r.tm.make_leq(y, z));
  const int g0 = r.c.new_group_index(), g1 = r.c.new_group_index();
  r.c.add_atom(a, g0);
  r.c.set_A_groups({g0});
  // Each round adds and removes the same atom, so the groups end as they began while the number of
  // changes since the last rebuild keeps growing.
  for (int i = 0; i < 40000; ++i) {
    r.c.push_backtrack_point();
    r.c.add_atom(b, g0);
    r.c.pop_backtrack_point();
  }
  r.c.add_atom(b, g1);
  EXPECT_FALSE(r.c.term_is_B_pure(y)); // as of the last rebuild
  r.c.set_A_groups({g0});
  // z must be absent from A: it entered group 0 only through b, and each of those additions was
  // popped.
  EXPECT_TRUE(r.c.term_is_A_pure(x) && r.c.term_is_A_pure(y) && !r.c.term_is_A_pure(z));
  EXPECT_TRUE(r.c.term_is_B_pure(y) && r.c.term_is_B_pure(z) && !r.c.term_is_B_pure(x));
  EXPECT_TRUE(r.c.is_of_A(a) && !r.c.is_of_A(b) && r.c.is_of_B(b));
}

// Random additions (also to the groups of another atom), groups, backtrack
// points, resets, collections and A/B splits against a model of the groups:
// the symbol sets answer as of the last rebuild, whatever changed since, a
// rebuild answers as a rebuild from scratch would, and whether a group
// holds an atom follows every change.
TEST(AtomClassifier, SymbolSetsFollowEveryChangeAsAFullRebuildWould) {
  constexpr int VARS = 6;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Rig r;
    std::mt19937 rng(seed);
    std::vector<const qrx::Term_*> xs;
    for (int i = 0; i < VARS; ++i)
      xs.push_back(r.num(("x" + std::to_string(i)).c_str()));
    // Atom i <= j over distinct constants, with the indices of its symbols.
    std::vector<std::pair<int, std::vector<int>>> atoms;
    // Stepping j by 2 gives nine atoms: i = 0 pairs with 1, 3 and 5, and i = 4 only with 5.
    // Symbols are shared between atoms, so their counts exceed one.
    for (int i = 0; i < VARS; ++i)
      for (int j = i + 1; j < VARS; j += 2)
        atoms.push_back({r.var(r.tm.make_leq(xs[i], xs[j])), {i, j}});
    // Atoms form a set but symbols are counted, so repeated additions raise only the counts. One
    // undo then removes the atom, yet its symbols may remain.
    struct ModelGroup {
      std::set<int> atoms; // indices into `atoms`
      std::map<int, int> counts;
    };
    std::vector<ModelGroup> groups;
    std::vector<std::pair<int, int>> undo; // (group, atom index); atom -1 creates, -2 marks
    int points = 0;
    std::set<int> a_groups;
    // Expected answers of the term tests, frozen at the last rebuild rather than recomputed after
    // each change.
    std::vector<char> snap_a(VARS, 0), snap_b(VARS, 0);
    // A symbol found in groups of both sides is marked in both snapshots.
    const auto rebuild = [&] {
      std::fill(snap_a.begin(), snap_a.end(), 0);
      std::fill(snap_b.begin(), snap_b.end(), 0);
      for (std::size_t g = 0; g < groups.size(); ++g)
        for (const auto& e : groups[g].counts)
          (a_groups.count(static_cast<int>(g)) != 0 ? snap_a : snap_b)[e.first] = 1;
    };
    // The lookup guards against symbols already gone: if an atom is added under a point and its
    // group is then reset, the pop still undoes the addition but finds no count to lower.
    const auto drop_atom = [&](int g, int k) {
      groups[g].atoms.erase(k);
      for (int v : atoms[k].second) {
        auto it = groups[g].counts.find(v);
        if (it != groups[g].counts.end() && --it->second == 0) groups[g].counts.erase(it);
      }
    };
    for (int step = 0; step < 400; ++step) {
      // Ranges of op set how often each action runs, and an action that is not possible falls
      // through to a later branch. With no groups, for example, op 10 tries the second kind of
      // addition, and op 65 without a point makes a split.
      const unsigned op = rng() % 100;
      bool built = false;
      const auto add = [&](int g, int k) {
        groups[g].atoms.insert(k);
        for (int v : atoms[k].second)
          ++groups[g].counts[v];
        // Without an open point no pop can revert the addition, so nothing is recorded.
        if (points > 0) undo.push_back({g, k});
      };
      if (op < 34 && !groups.empty()) {
        const int g = static_cast<int>(rng() % groups.size());
        const int k = static_cast<int>(rng() % atoms.size());
        r.c.add_atom(atoms[k].first, g);
        add(g, k);
      } else if (op < 40) {
        const int k = static_cast<int>(rng() % atoms.size());
        const int o = static_cast<int>(rng() % atoms.size());
        r.c.add_atom_to_same_groups(atoms[k].first, atoms[o].first);
        for (std::size_t g = 0; g < groups.size(); ++g)
          if (groups[g].atoms.count(o) != 0) add(static_cast<int>(g), k);
      } else if (op < 52) {
        EXPECT_EQ(r.c.new_group_index(), static_cast<int>(groups.size()));
        // Uses the size before the group is appended, which is the new group's index.
        if (points > 0) undo.push_back({static_cast<int>(groups.size()), -1});
        groups.emplace_back();
      } else if (op < 60) {
        r.c.push_backtrack_point();
        undo.push_back({-1, -2});
        ++points;
      } else if (op < 68 && points > 0) {
        r.c.pop_backtrack_point();
        std::size_t mark = undo.size();
        // Walks back to the newest mark. The branch requires an open point, so a mark exists and
        // the index cannot run below zero.
        while (undo[--mark].second != -2) {
        }
        // Groups created since the point are emptied but keep their index, so their individual
        // additions need no undoing below.
        std::set<int> created;
        for (std::size_t i = mark + 1; i < undo.size(); ++i)
          if (undo[i].second == -1) created.insert(undo[i].first);
        for (int g : created)
          groups[g] = ModelGroup();
        // Undoes additions newest first and skips the created groups, which are already empty.
        for (std::size_t i = undo.size(); i-- > mark + 1;)
          if (undo[i].second >= 0 && created.count(undo[i].first) == 0)
            drop_atom(undo[i].first, undo[i].second);
        undo.resize(mark);
        --points;
      } else if (op < 88) {
        std::vector<int> pick;
        a_groups.clear();
        for (std::size_t g = 0; g <= groups.size(); ++g)
          if (rng() % 3 == 0) {
            pick.push_back(static_cast<int>(g)); // one past the end is ignored
            if (g < groups.size()) a_groups.insert(static_cast<int>(g));
          }
        r.c.set_A_groups(pick);
        built = true;
      } else if (op < 92) {
        // Ranges from -1, which leaves A empty, to the last existing group.
        const int k = static_cast<int>(rng() % (groups.size() + 1)) - 1;
        r.c.set_frontier(k);
        if (static_cast<int>(groups.size()) < k + 1) groups.resize(static_cast<std::size_t>(k) + 1);
        a_groups.clear();
        for (int g = 0; g <= k; ++g)
          a_groups.insert(g);
        built = true;
      } else if (op < 96 && !groups.empty()) {
        const int g = static_cast<int>(rng() % groups.size());
        // Takes effect on membership at once, but the snapshots stay, since a reset is not a
        // rebuild. Undo entries for the group also stay in the list.
        r.c.reset_group(g);
        groups[g] = ModelGroup();
      } else if (points == 0) {
        // Runs only without open points, because collection is refused under them. The term tests
        // are expected to answer false for each symbol from here until the next rebuild.
        r.c.gc(false);
        std::fill(snap_a.begin(), snap_a.end(), 0);
        std::fill(snap_b.begin(), snap_b.end(), 0);
      }
      if (built) rebuild();
      for (int v = 0; v < VARS; ++v) {
        // Checked after each step, including those that changed groups without a rebuild. The seed
        // and step in the message are enough to replay a failure.
        ASSERT_EQ(r.c.term_is_A_pure(xs[v]), snap_a[v] != 0) << "seed " << seed << " step " << step;
        ASSERT_EQ(r.c.term_is_B_pure(xs[v]), snap_b[v] != 0) << "seed " << seed << " step " << step;
      }
      for (std::size_t k = 0; k < atoms.size(); ++k) {
        bool held = false;
        for (std::size_t g = 0; g < groups.size(); ++g) {
          const bool in = groups[g].atoms.count(static_cast<int>(k)) != 0;
          ASSERT_EQ(r.c.has_atom(atoms[k].first, static_cast<int>(g)), in)
              << "seed " << seed << " step " << step;
          held = held || in;
        }
        ASSERT_EQ(r.c.has_atom(atoms[k].first), held) << "seed " << seed << " step " << step;
      }
      // An addition leaves the flags of the last rebuild: the sides are
      // read from the groups themselves, as they are now.
      if (!built && op >= 40) continue;
      // Reached only after an addition or a rebuild. An atom can be on both sides: held by group 0
      // in A and group 1 in B, it sets both flags.
      for (std::size_t k = 0; k < atoms.size(); ++k) {
        bool in_a = false, in_b = false;
        for (std::size_t g = 0; g < groups.size(); ++g)
          if (groups[g].atoms.count(static_cast<int>(k)) != 0)
            (a_groups.count(static_cast<int>(g)) != 0 ? in_a : in_b) = true;
        ASSERT_EQ(r.c.is_of_A(atoms[k].first), in_a) << "seed " << seed << " step " << step;
        ASSERT_EQ(r.c.is_of_B(atoms[k].first), in_b) << "seed " << seed << " step " << step;
      }
    }
  }
}

// The A lists of a sequence of cuts, grown and cut back from their ends (as
// the cuts of a sequence interpolant ask for them), with repeated and
// unknown groups: each split answers as a classifier that sees only it.
TEST(AtomClassifier, ListsSharingABeginningSplitAsAFreshClassifier) {
  // The atoms form a chain x0 <= x1, x1 <= x2 up to x6, with atom i in group i. Neighbouring
  // groups therefore share exactly one symbol, and moving a cut by one group changes the answers
  // for few symbols.
  constexpr int STEPS = 6;
  const auto fill = [](Rig& r, std::vector<const qrx::Term_*>& xs, std::vector<int>& atoms) {
    for (int i = 0; i <= STEPS; ++i)
      xs.push_back(r.num(("x" + std::to_string(i)).c_str()));
    for (int i = 0; i < STEPS; ++i) {
      const int g = r.c.new_group_index();
      atoms.push_back(r.var(r.tm.make_leq(xs[i], xs[i + 1])));
      r.c.add_atom(atoms.back(), g);
    }
  };
  Rig r;
  std::vector<const qrx::Term_*> xs;
  std::vector<int> atoms;
  fill(r, xs, atoms);
  // For {0, 1}, A has x0 to x2 and B has x2 to x6, so x2 is pure on both sides. Growing,
  // shrinking, reordered and empty lists follow one another, which makes each split start from a
  // different previous one.
  const std::vector<std::vector<int>> lists = {{0},
                                               {0, 1},
                                               {0, 1, 2},
                                               {0, 1, 2, 3, 4},
                                               {0, 1},
                                               {0, 1, 1, 9, 3},
                                               {0, 1, 1, 4},
                                               {-1, 0, 5},
                                               {-1, 0, 2},
                                               {},
                                               {2, 0, 1},
                                               {2, 0},
                                               {0, 1, 2, 3, 4, 5},
                                               {0, 1, 2, 3, 4},
                                               {0}};
  for (const std::vector<int>& list : lists) {
    // The same classifier takes the lists in turn, so anything left over from an earlier split
    // would show against the new Rig below.
    r.c.set_A_groups(list);
    Rig f;
    std::vector<const qrx::Term_*> fxs;
    std::vector<int> fatoms;
    fill(f, fxs, fatoms);
    f.c.set_A_groups(list);
    for (int v = 0; v <= STEPS; ++v) {
      // Terms and variables belong to their own Rig, so the two are matched by position in the
      // chain, not by pointer or index value.
      EXPECT_EQ(r.c.term_is_A_pure(xs[v]), f.c.term_is_A_pure(fxs[v])) << "x" << v;
      EXPECT_EQ(r.c.term_is_B_pure(xs[v]), f.c.term_is_B_pure(fxs[v])) << "x" << v;
    }
    for (int k = 0; k < STEPS; ++k) {
      EXPECT_EQ(r.c.is_of_A(atoms[k]), f.c.is_of_A(fatoms[k])) << "atom " << k;
      EXPECT_EQ(r.c.is_of_B(atoms[k]), f.c.is_of_B(fatoms[k])) << "atom " << k;
    }
  }
}

} // namespace
