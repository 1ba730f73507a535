// Cubes, lemma subsumption, proof obligations and their queue, and the
// literal activities with their three orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/ic3/Activity.h"
#include "tenic3/ic3/Frames.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::ActivityCounter;
using tenic3::ActivityMap;
using tenic3::AigManager;
using tenic3::Cube;
using tenic3::FrameCube;
using tenic3::ProofObligation;
using tenic3::ProofObligationQueue;

namespace {

// Variables v1..v6 of one manager; lit(i) is v_i, neg(i) its negation.
struct Vars {
  AigManager m;
  unsigned long lit(int i) { return m.aig_var(i); }
  unsigned long neg(int i) { return AigManager::aig_not(m.aig_var(i)); }
  Vars() {
    for (int i = 1; i <= 6; ++i)
      m.aig_var(i);
  }
};

TEST(FrameCubeTest, SubsumptionTable) {
  Vars v;
  struct Case {
    Cube a, b;
    bool expected;
    const char* what;
    // The lemma test differs for the empty cube, whose abstraction is 0:
    // it subsumes only another empty cube.
    bool lemma_differs = false;
  } cases[] = {
      {{v.lit(1), v.lit(3)}, {v.lit(1), v.lit(3)}, true, "equal cubes"},
      {{}, {}, true, "empty subsumes empty"},
      {{}, {v.lit(1)}, true, "empty cube against a non-empty one", true},
      {{v.lit(1)}, {}, false, "non-empty never subsumes empty"},
      {{v.lit(2)}, {v.lit(1), v.neg(2), v.lit(3)}, false, "opposite sign"},
      {{v.lit(1), v.lit(2)}, {v.lit(1), v.neg(2), v.lit(3)}, false, "opposite sign, rest shared"},
      {{v.lit(5)}, {v.lit(1), v.lit(3), v.lit(5)}, true, "single literal last in the other"},
      {{v.lit(4)}, {v.lit(1), v.lit(3), v.lit(5)}, false, "literal sorting between two others"},
      {{v.lit(1), v.lit(6)}, {v.lit(1), v.lit(4), v.lit(6)}, true, "gapped subset"},
      {{v.lit(1), v.lit(4), v.lit(6)}, {v.lit(1), v.lit(6)}, false, "larger cube"},
  };
  for (const Case& c : cases) {
    FrameCube a(c.a), b(c.b);
    EXPECT_EQ(a.subsumes(b), c.expected != c.lemma_differs) << c.what;
    EXPECT_EQ(tenic3::subsumes(c.a, c.b, true), c.expected) << c.what;
    EXPECT_EQ(tenic3::subsumes(c.a, c.b, false), c.expected) << c.what;
    // Order does not matter to the unsorted test.
    Cube ra(c.a.rbegin(), c.a.rend()), rb(c.b);
    std::rotate(rb.begin(), rb.begin() + (rb.empty() ? 0 : 1), rb.end());
    EXPECT_EQ(tenic3::subsumes(ra, rb, false), c.expected) << c.what << " (shuffled)";
  }
  FrameCube empty;
  EXPECT_EQ(empty.abstraction, 0u);
  EXPECT_TRUE(empty.active);
  EXPECT_EQ(FrameCube({v.lit(2)}).abstraction, 1u);
}

// The sorted tests agree with a set-inclusion oracle on random sorted cubes.
TEST(FrameCubeTest, SubsumptionMatchesInclusionOnRandomCubes) {
  Vars v;
  std::mt19937 rng(5);
  auto random_cube = [&]() {
    Cube c;
    for (int i = 1; i <= 6; ++i) {
      unsigned r = rng() % 4;
      if (r == 1) c.push_back(v.lit(i));
      if (r == 2) c.push_back(v.neg(i));
    }
    return c;
  };
  for (int round = 0; round < 2000; ++round) {
    Cube a = random_cube(), b = random_cube();
    bool oracle = std::all_of(a.begin(), a.end(), [&](unsigned long x) {
      return std::find(b.begin(), b.end(), x) != b.end();
    });
    ASSERT_EQ(tenic3::subsumes(a, b, true), oracle);
    ASSERT_EQ(tenic3::subsumes(a, b, false), oracle);
    ASSERT_EQ(FrameCube(a).subsumes(FrameCube(b)), oracle && a.empty() == b.empty());
  }
}

// Over more than 64 variables the signatures of different variables share
// bits; the quick filter never changes an answer (b is often a with
// literals added or flipped, so that both answers occur).
TEST(FrameCubeTest, SignatureFilterKeepsTheAnswerOnWideCubes) {
  AigManager m;
  std::vector<unsigned long> vars;
  for (int i = 1; i <= 200; ++i)
    vars.push_back(m.aig_var(i));
  std::mt19937 rng(11);
  auto sorted = [](Cube c) {
    std::sort(c.begin(), c.end(), tenic3::IC3::cube_lt);
    c.erase(std::unique(c.begin(), c.end(),
                        [](unsigned long x, unsigned long y) { return (x & ~1UL) == (y & ~1UL); }),
            c.end());
    return c;
  };
  int subsumed = 0;
  for (int round = 0; round < 3000; ++round) {
    Cube a;
    for (unsigned k = 0, n = 1 + rng() % 8; k < n; ++k)
      a.push_back(vars[rng() % vars.size()] ^ (rng() & 1UL));
    a = sorted(a);
    Cube b = a;
    if (rng() % 3 == 0) b[rng() % b.size()] ^= 1UL;
    for (unsigned k = 0, n = rng() % 12; k < n; ++k)
      b.push_back(vars[rng() % vars.size()] ^ (rng() & 1UL));
    b = sorted(b);
    const bool oracle = tenic3::subsumes(a, b, false);
    subsumed += oracle;
    ASSERT_EQ(FrameCube(a).subsumes(FrameCube(b)), oracle) << round;
  }
  EXPECT_GT(subsumed, 300);
  EXPECT_LT(subsumed, 2700);
}

TEST(ProofObligationTest, ChainLength) {
  Cube c;
  ProofObligation bad(&c, 3, 1), mid(&c, 2, 2), low(&c, 1, 3);
  EXPECT_EQ(bad.length(), 1u);
  mid.next = &bad;
  low.next = &mid;
  EXPECT_EQ(low.length(), 3u);
  EXPECT_TRUE(bad.inputs.empty());
}

// The queue serves by level, newest first within a level, whatever the
// insertion order; compared with a sorted list over many random runs.
TEST(ProofObligationTest, QueueOrder) {
  Cube c;
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::vector<ProofObligation> pos;
    int n = 1 + rng() % 30;
    for (int i = 0; i < n; ++i)
      pos.emplace_back(&c, static_cast<int>(rng() % 5), i + 1);
    ProofObligationQueue q;
    std::vector<ProofObligation*> expected;
    for (auto& p : pos)
      expected.push_back(&p);
    std::shuffle(expected.begin(), expected.end(), rng);
    for (auto* p : expected)
      q.push(p);
    std::sort(expected.begin(), expected.end(),
              [](const ProofObligation* a, const ProofObligation* b) {
                return a->level < b->level || (a->level == b->level && a->serial > b->serial);
              });
    for (auto* want : expected) {
      ASSERT_FALSE(q.empty());
      ASSERT_EQ(q.pop(), want);
    }
    EXPECT_TRUE(q.empty());
  }
  ProofObligation older(&c, 2, 1), newer(&c, 2, 2), lower(&c, 1, 0);
  ProofObligationQueue q;
  q.push(&older);
  q.push(&newer);
  EXPECT_EQ(q.top(), &newer);
  q.push(&lower);
  EXPECT_EQ(q.pop(), &lower);
  EXPECT_EQ(q.pop(), &newer);
  EXPECT_EQ(q.pop(), &older);
}

TEST(ActivityTest, CountAndDecay) {
  Vars v;
  ActivityMap act;
  ActivityCounter counter{&act};
  counter.count({v.lit(1), v.neg(1), v.neg(2)});
  EXPECT_EQ(act.of(v.lit(1)), 2.0f);
  EXPECT_EQ(act.of(v.neg(2)), 1.0f);
  EXPECT_EQ(act.size(), 2u);
  counter.decay();
  EXPECT_EQ(act.of(v.lit(2)), 0.99f);
  counter.decay();
  EXPECT_EQ(act.of(v.lit(2)), 0.99f * 0.99f);
  EXPECT_EQ(act.of(v.lit(1)), 2.0f * 0.99f * 0.99f);
  EXPECT_EQ(act.max_load_factor(), 1.0f);
}

TEST(ActivityTest, LiteralOrders) {
  Vars v;
  ActivityMap act;
  // Unknown variables are inserted with 0.0 and keep their order, or are
  // reversed with the flag.
  Cube cube{v.lit(3), v.neg(1), v.lit(2)};
  Cube sorted = cube;
  tenic3::activity_sort_stable(sorted, act, false);
  EXPECT_EQ(sorted, cube);
  EXPECT_EQ(act.size(), 3u);
  tenic3::activity_sort_stable(sorted, act, true);
  EXPECT_EQ(sorted, (Cube{v.lit(2), v.neg(1), v.lit(3)}));

  // Activities 2, 1, 2, 0 for v1..v4: increasing, ties in their order; the
  // reverse flag gives exactly the reversed result.
  act.clear();
  act.of(v.lit(1)) = 2.0f;
  act.of(v.lit(2)) = 1.0f;
  act.of(v.lit(3)) = 2.0f;
  Cube c{v.neg(3), v.lit(1), v.lit(2), v.lit(4)};
  Cube up = c, down = c, unstable = c;
  tenic3::activity_sort_stable(up, act, false);
  EXPECT_EQ(up, (Cube{v.lit(4), v.lit(2), v.neg(3), v.lit(1)}));
  tenic3::activity_sort_stable(down, act, true);
  EXPECT_EQ(down, (Cube{v.lit(1), v.neg(3), v.lit(2), v.lit(4)}));
  tenic3::activity_sort_unstable(unstable, act);
  EXPECT_EQ(unstable[0], v.lit(4));
  EXPECT_EQ(unstable[1], v.lit(2));
  std::sort(unstable.begin() + 2, unstable.end());
  Cube top{v.lit(1), v.neg(3)};
  std::sort(top.begin(), top.end());
  EXPECT_EQ(Cube(unstable.begin() + 2, unstable.end()), top);
}

TEST(ActivityTest, CubeOrderByAverage) {
  Vars v;
  ActivityMap act;
  act.of(v.lit(1)) = 2.0f;
  act.of(v.lit(2)) = 3.0f;
  act.of(v.lit(3)) = 1.0f;
  act.of(v.lit(4)) = 3.0f;
  // Averages 2.0, 3.0, 2.0: the 3.0 cube first, the others in their order.
  Cube a{v.lit(1)}, b{v.neg(2)}, c{v.lit(3), v.lit(4)};
  std::vector<Cube> cubes{a, b, c};
  tenic3::activity_sort_cubes(cubes, act);
  EXPECT_EQ(cubes, (std::vector<Cube>{b, a, c}));
  // The empty cube compares with nothing: it never moves past a neighbour.
  std::vector<Cube> with_empty{a, Cube{}, b};
  tenic3::activity_sort_cubes(with_empty, act);
  EXPECT_EQ(with_empty, (std::vector<Cube>{a, Cube{}, b}));
}

} // namespace

namespace {

// A new lemma deactivates every weaker lemma of frames 1 to its level, an
// identical one included, and a frame at least half inactive is compacted
// at once; lemmas above its level stay.
TEST(IC3LemmaTest, SubsumptionAndCompaction) {
  tenic3::Options opts;
  tenic3_test::LoadedModel l =
      tenic3_test::load_model("aag 3 0 3 0 0 1\n2 2\n4 4\n6 6\n2\n", &opts);
  tenic3::IC3 ic3(opts, l.model.get(), 0);
  ASSERT_TRUE(ic3.initialize());
  for (int i = 0; i < 3; ++i)
    ic3.new_frame();
  const auto& v = l.model->statevars();
  const unsigned long a = v[0], b = tenic3::AigManager::aig_not(v[1]), c = v[2];
  auto add = [&ic3](tenic3::Cube cube, int level) { ic3.add_blocked_cube(cube, level); };
  add({a, b}, 1);
  add({a, c}, 1);
  add({b}, 1);       // takes {a, b} of frame 1, half inactive: compacted
  add({a, b, c}, 2); // weaker than lemmas below it: nothing changes
  add({a, b}, 3);    // takes {a, b, c}: frame 2 all inactive, compacted
  EXPECT_EQ(tenic3::IC3TestAccess::num_subsumed_cubes(ic3), 2u);
  EXPECT_EQ(tenic3::IC3TestAccess::num_gc_frame(ic3), 2u);
  EXPECT_EQ(tenic3::IC3TestAccess::frames(ic3)[1].size(), 2u);
  EXPECT_TRUE(tenic3::IC3TestAccess::frames(ic3)[2].empty());
  add({c, a}, 2); // sorted when recorded; takes {a, c} of frame 1
  EXPECT_EQ(tenic3::IC3TestAccess::num_subsumed_cubes(ic3), 3u);
  EXPECT_EQ(tenic3::IC3TestAccess::num_gc_frame(ic3), 3u);
  ASSERT_EQ(tenic3::IC3TestAccess::frames(ic3)[1].size(), 1u);
  EXPECT_EQ(tenic3::IC3TestAccess::frames(ic3)[1][0].lits, tenic3::Cube{b});
  ASSERT_EQ(tenic3::IC3TestAccess::frames(ic3)[2].size(), 1u);
  EXPECT_TRUE(std::is_sorted(tenic3::IC3TestAccess::frames(ic3)[2][0].lits.begin(),
                             tenic3::IC3TestAccess::frames(ic3)[2][0].lits.end(),
                             tenic3::IC3::cube_lt));
  ASSERT_EQ(tenic3::IC3TestAccess::frames(ic3)[3].size(), 1u);
  EXPECT_TRUE(tenic3::IC3TestAccess::frames(ic3)[3][0].active);
  add({b}, 1); // an identical lemma replaces the old one
  EXPECT_EQ(tenic3::IC3TestAccess::num_subsumed_cubes(ic3), 4u);
  EXPECT_EQ(tenic3::IC3TestAccess::num_gc_frame(ic3), 4u);
  ASSERT_EQ(tenic3::IC3TestAccess::frames(ic3)[1].size(), 1u);
  EXPECT_EQ(tenic3::IC3TestAccess::num_added_cubes(ic3), 7u);
  // Syntactic blocking looks at the active lemmas of the given frame and above.
  EXPECT_TRUE(ic3.is_blocked({a, c}, 2));
  EXPECT_FALSE(ic3.is_blocked({a, c}, 3));
  EXPECT_TRUE(ic3.is_blocked({a, b, c}, 3));
}

// n latches (init 0) that keep their values, the first one's value the bad
// state, and an IC3 engine over them (not yet initialised); literal(i, v)
// is the i-th state variable when v, else its negation.
struct KeepingLatches {
  tenic3::Options opts;
  tenic3_test::LoadedModel l;
  std::unique_ptr<tenic3::IC3> ic3;

  explicit KeepingLatches(int n) {
    std::string text = "aag " + std::to_string(n) + " 0 " + std::to_string(n) + " 0 0 1\n";
    for (int i = 1; i <= n; ++i)
      text += std::to_string(2 * i) + " " + std::to_string(2 * i) + "\n";
    l = tenic3_test::load_model(text + "2\n", &opts);
    ic3 = std::make_unique<tenic3::IC3>(opts, l.model.get(), 0);
  }
  const std::vector<unsigned long>& vars() const { return l.model->statevars(); }
  unsigned long literal(std::size_t i, bool value) const {
    return value ? vars()[i] : tenic3::AigManager::aig_not(vars()[i]);
  }
};

// A counterexample to pushing is kept as one bit per state variable: a
// packed whole state answers "does it satisfy the cube" as the state's
// literals do, across the 64-bit words, and a partial state is not kept.
TEST(IC3LemmaTest, PackedStatesAnswerAsTheirLiterals) {
  KeepingLatches w(150);
  tenic3::IC3& ic3 = *w.ic3;
  ASSERT_TRUE(ic3.initialize());
  const auto& vars = w.vars();
  ASSERT_EQ(vars.size(), 150u);
  std::mt19937 rng(7);
  auto literal = [&](std::size_t i, bool value) { return w.literal(i, value); };
  for (int round = 0; round < 50; ++round) {
    std::vector<bool> values(vars.size());
    tenic3::Cube state;
    for (std::size_t i = 0; i < vars.size(); ++i) {
      values[i] = rng() % 2;
      state.push_back(literal(i, values[i]));
    }
    std::shuffle(state.begin(), state.end(), rng);
    std::vector<std::uint64_t> packed;
    tenic3::IC3TestAccess::pack_state(ic3, state, packed);
    ASSERT_EQ(packed.size(), 3u);
    for (int c = 0; c < 20; ++c) {
      tenic3::Cube cube;
      bool inside = true;
      for (std::size_t i = 0; i < vars.size(); ++i) {
        if (rng() % 16 != 0) continue;
        // Mostly the state's own value, so that some cubes contain it.
        const bool value = rng() % 8 == 0 ? !values[i] : values[i];
        inside = inside && value == values[i];
        cube.push_back(literal(i, value));
      }
      EXPECT_EQ(tenic3::IC3TestAccess::state_in_cube(ic3, packed, cube), inside)
          << ic3.cube2str(cube);
    }
    state.pop_back();
    tenic3::IC3TestAccess::pack_state(ic3, state, packed);
    EXPECT_TRUE(packed.empty());
  }
}

// The log of the lemmas recorded since a counterexample was kept answers
// whether a packed state still lies in a frame as the lemmas' literals do:
// no lemma recorded since the stamp, at that frame or above, holds the
// state. Random wide states and lemmas, across the 64-bit words.
TEST(IC3LemmaTest, LemmaLogKeepsStatesAsTheirLiterals) {
  KeepingLatches w(150);
  tenic3::IC3& ic3 = *w.ic3;
  ASSERT_TRUE(ic3.initialize());
  for (int f = 0; f < 3; ++f)
    ic3.new_frame();
  tenic3::IC3TestAccess::reuse_ctps(ic3) = true;
  const auto& vars = w.vars();
  std::mt19937 rng(11);
  auto literal = [&](std::size_t i, bool value) { return w.literal(i, value); };
  auto random_state = [&](std::vector<bool>& values, tenic3::Cube& state) {
    values.assign(vars.size(), false);
    state.clear();
    for (std::size_t i = 0; i < vars.size(); ++i) {
      values[i] = rng() % 2;
      state.push_back(literal(i, values[i]));
    }
  };
  struct Logged {
    tenic3::Cube cube;
    int level;
  };
  std::vector<Logged> logged;
  int kept = 0, excluded = 0;
  for (int round = 0; round < 300; ++round) {
    // A lemma near a random state, so that some states lie in it.
    std::vector<bool> values;
    tenic3::Cube state;
    random_state(values, state);
    tenic3::Cube cube;
    for (std::size_t i = 0; i < vars.size(); ++i)
      if (rng() % 40 == 0) cube.push_back(literal(i, rng() % 4 == 0 ? !values[i] : values[i]));
    std::sort(cube.begin(), cube.end(), tenic3::IC3::cube_lt);
    const int level = static_cast<int>(rng() % 4);
    ic3.add_frame_clause(level, FrameCube(cube));
    logged.push_back({cube, level});
    // A state near the last lemma's, asked from a random stamp and frame.
    random_state(values, state);
    if (round % 2 == 0)
      for (unsigned long lit : cube)
        values[std::find(vars.begin(), vars.end(), tenic3::AigManager::aig_positive(lit)) -
               vars.begin()] = !tenic3::AigManager::aig_is_negated(lit);
    state.clear();
    for (std::size_t i = 0; i < vars.size(); ++i)
      state.push_back(literal(i, values[i]));
    std::vector<std::uint64_t> packed;
    tenic3::IC3TestAccess::pack_state(ic3, state, packed);
    ASSERT_EQ(packed.size(), 3u);
    const std::size_t from = rng() % (logged.size() + 1);
    const int frame = static_cast<int>(rng() % 4);
    bool inside = true;
    for (std::size_t j = from; j < logged.size(); ++j)
      if (logged[j].level >= frame &&
          tenic3::IC3TestAccess::state_in_cube(ic3, packed, logged[j].cube))
        inside = false;
    std::size_t stamp = from;
    EXPECT_EQ(tenic3::IC3TestAccess::still_in_frame(ic3, packed, stamp, frame), inside)
        << "round " << round;
    if (inside) {
      EXPECT_EQ(stamp, logged.size());
    }
    ++(inside ? kept : excluded);
  }
  // Both answers were asked for.
  EXPECT_GT(kept, 20);
  EXPECT_GT(excluded, 20);
}

// Latches x (init 0) and y (init 0) loading the inputs a and b, three frames
// and the kept steps on; record() keeps copies of a step of frame 1.
class SeenStepTest : public ::testing::Test {
protected:
  void SetUp() override {
    l = tenic3_test::load_model("aag 4 2 2 0 0 1\n2\n4\n6 2\n8 4\n6\n", &opts);
    ic3 = std::make_unique<tenic3::IC3>(opts, l.model.get(), 0);
    ASSERT_TRUE(ic3->initialize());
    ic3->new_frame();
    ic3->new_frame();
    tenic3::IC3TestAccess::reuse_ctps(*ic3) = true;
    x = l.model->statevars()[0];
    y = l.model->statevars()[1];
    nx = AigManager::aig_not(x);
    ny = AigManager::aig_not(y);
    xn = l.model->next_value(x);
    yn = l.model->next_value(y);
  }
  // Keeps `count` copies of the step of frame 1 through the four literals
  // (over the state and the next-state functions).
  void record(const Cube& step, std::size_t count) {
    tenic3::IC3TestAccess::assumptions(*ic3).clear();
    tenic3::IC3Solver& ctx = ic3->get_frame_solver(1, true);
    ic3->clausify_assumptions(ctx, step);
    ASSERT_TRUE(ic3->solve(ctx, false, false));
    for (std::size_t i = 0; i < count; ++i)
      tenic3::IC3TestAccess::record_seen_step(*ic3, 1);
  }
  bool refutes(const Cube& cand, int level) {
    return tenic3::IC3TestAccess::seen_step_refutes(*ic3, cand, level);
  }

  tenic3::Options opts;
  tenic3_test::LoadedModel l;
  std::unique_ptr<tenic3::IC3> ic3;
  unsigned long x = 0, y = 0, nx = 0, ny = 0, xn = 0, yn = 0;
};

// A step of the transition relation seen in a frame query refutes a drop
// (the candidate holds the successor, not the source) only in its own frame
// and those above, and only until a lemma of that frame or above excludes
// the source.
TEST_F(SeenStepTest, RefutesDropsWhileItsSourceStaysInTheFrame) {
  // A step of frame 1 from x=1, y=0 to x=0, y=1.
  record({x, ny, AigManager::aig_not(xn), yn}, 1);
  struct Case {
    Cube cand;
    int level;
    bool refutes;
  };
  const std::vector<Case> cases = {
      {{y}, 1, true},     // successor in, source out
      {{nx, y}, 2, true}, // a frame above
      {{y}, 0, false},    // the frame below: the source need not lie in it
      {{ny}, 1, false},   // successor out
      {{x, y}, 1, false}, // successor out
      {{y, nx}, 1, true}, // literal order does not matter
      {{nx}, 1, true},    // source out through another literal
  };
  for (const Case& c : cases)
    EXPECT_EQ(refutes(c.cand, c.level), c.refutes) << ic3->cube2str(c.cand) << " at " << c.level;
  // A lemma of frame 0 leaves frame 1 as it was; one of frame 2 excluding the
  // source ends the step's use.
  ic3->add_frame_clause(0, FrameCube({x, ny}));
  EXPECT_TRUE(refutes({y}, 1));
  ic3->add_frame_clause(2, FrameCube({x}));
  EXPECT_FALSE(refutes({y}, 1));
  EXPECT_FALSE(refutes({y}, 2));
}

// Many kept steps: a drop is refuted by any of them whose source is still in
// the frame, past those a lemma ended, and the oldest step gives way to the
// newest once the store is full.
TEST_F(SeenStepTest, AreKeptUpToTheLimitAndSearchedPastEndedOnes) {
  const std::size_t limit = tenic3::IC3TestAccess::seen_step_capacity(*ic3);
  // From x=1, y=0 to x=0, y=1, then a stuttering step x=0, y=0 filling all
  // but one place, then from x=0, y=0 to x=1, y=1.
  record({x, ny, AigManager::aig_not(xn), yn}, 1);
  record({nx, ny, AigManager::aig_not(xn), AigManager::aig_not(yn)}, limit - 2);
  record({nx, ny, xn, yn}, 1);
  struct Case {
    Cube cand;
    bool refutes;
  };
  const std::vector<Case> kept = {
      {{y}, true},      // either step
      {{nx, y}, true},  // the first step only
      {{x, y}, true},   // the last step only
      {{ny}, false},    // no successor has y=0 outside a source
      {{nx, ny}, false} // the stuttering step stays in the candidate
  };
  for (const Case& c : kept)
    EXPECT_EQ(refutes(c.cand, 1), c.refutes) << ic3->cube2str(c.cand);
  // A lemma of frame 1 excluding x=1, y=0 ends the first step; the last one
  // still refutes {y}.
  ic3->add_frame_clause(1, FrameCube({x, ny}));
  EXPECT_FALSE(refutes({nx, y}, 1));
  EXPECT_TRUE(refutes({y}, 1));
  // One more step takes the oldest place (the ended first step's): the last
  // step of before stays.
  record({nx, ny, AigManager::aig_not(xn), AigManager::aig_not(yn)}, 1);
  EXPECT_TRUE(refutes({x, y}, 1));
  // Filling the store with stuttering steps replaces it too.
  record({nx, ny, AigManager::aig_not(xn), AigManager::aig_not(yn)}, limit);
  EXPECT_FALSE(refutes({x, y}, 1));
  EXPECT_FALSE(refutes({y}, 1));
}

} // namespace
