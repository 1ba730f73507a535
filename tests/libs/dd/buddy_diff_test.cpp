// Differential tests against BuDDy: random sequences of operations run in
// both packages over the same variable order, each result translated into
// BuDDy and compared by handle (BuDDy's diagrams are canonical), and minterm
// counts compared. Also a soak run of the image loop (and-abstract,
// permute, and) that must keep the store bounded.
#include "dd_fixture.h"

#include <bdd.h>
#include <tuple>
#include <unordered_map>

using namespace ddtest;

namespace {

// Translates one of our BDDs into BuDDy, memoised per handle.
struct ToBuddy {
  DdManager* dd;
  std::unordered_map<DdNode*, bdd> memo;
  bdd operator()(DdNode* f) {
    if (f == Cudd_ReadTrue(dd)) return bddtrue;
    if (f == Cudd_ReadLogicFalse(dd)) return bddfalse;
    auto it = memo.find(f);
    if (it != memo.end()) return it->second;
    DdNode* r = Cudd_Regular(f);
    int c = Cudd_IsComplement(f);
    bdd t = (*this)(Cudd_NotCond(Cudd_T(r), c));
    bdd e = (*this)(Cudd_NotCond(Cudd_E(r), c));
    bdd res = bdd_ite(bdd_ithvar(static_cast<int>(r->index)), t, e);
    memo.emplace(f, res);
    return res;
  }
};

class BuddyDiff : public ::testing::Test {
protected:
  static constexpr int N = 16;
  void SetUp() override {
    bdd_init(100000, 10000);
    bdd_setvarnum(2 * N);
    dd = makeManager(2 * N);
  }
  void TearDown() override {
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
    bdd_done();
  }
  DdManager* dd = nullptr;
  // Runs a random sequence of operations in both packages and compares
  // every result; with collectEvery > 0, our store is collected every that
  // many steps.
  // With reorderEvery, sifting runs every that many steps; with garbage,
  // each collection comes after a few thousand nodes made and dropped, so
  // that it finds the store mostly garbage.
  void randomSequenceAgrees(unsigned seed, int collectEvery, int reorderEvery = 0,
                            bool garbage = false);
};

void BuddyDiff::randomSequenceAgrees(unsigned seed, int collectEvery, int reorderEvery,
                                     bool garbage) {
  std::mt19937 rng(seed);
  const int K = 12;
  std::vector<DdNode*> ours(K);
  std::vector<bdd> theirs(K);
  for (int i = 0; i < K; ++i) {
    int v = static_cast<int>(rng() % N);
    ours[i] = Cudd_bddIthVar(dd, v);
    Cudd_Ref(ours[i]);
    theirs[i] = bdd_ithvar(v);
  }
  // Next-state renaming x_i <-> x_{i+N}, and the cube of a random subset.
  std::vector<int> perm(2 * N);
  bddPair* pair = bdd_newpair();
  for (int i = 0; i < N; ++i) {
    perm[i] = i + N;
    perm[i + N] = i;
    bdd_setpair(pair, i, i + N);
    bdd_setpair(pair, i + N, i);
  }
  for (int step = 0; step < 1500; ++step) {
    int a = static_cast<int>(rng() % K), b = static_cast<int>(rng() % K),
        c = static_cast<int>(rng() % K);
    int dst = static_cast<int>(rng() % K);
    std::vector<int> qv;
    for (int v = 0; v < N; ++v) {
      if (rng() % 4 == 0) qv.push_back(v);
    }
    std::vector<DdNode*> qx;
    for (int v : qv)
      qx.push_back(Cudd_bddIthVar(dd, v));
    DdNode* cube = Cudd_bddComputeCube(dd, qx.data(), nullptr, static_cast<int>(qx.size()));
    Cudd_Ref(cube);
    bdd bcube = bdd_makeset(qv.data(), static_cast<int>(qv.size()));
    DdNode* r = nullptr;
    bdd br;
    int op = static_cast<int>(rng() % 11);
    switch (op) {
    case 0:
      r = Cudd_bddAnd(dd, ours[a], ours[b]);
      br = bdd_apply(theirs[a], theirs[b], bddop_and);
      break;
    case 1:
      r = Cudd_bddOr(dd, ours[a], ours[b]);
      br = bdd_apply(theirs[a], theirs[b], bddop_or);
      break;
    case 2:
      r = Cudd_bddXor(dd, ours[a], ours[b]);
      br = bdd_apply(theirs[a], theirs[b], bddop_xor);
      break;
    case 3:
      r = Cudd_bddIte(dd, ours[a], ours[b], ours[c]);
      br = bdd_ite(theirs[a], theirs[b], theirs[c]);
      break;
    case 4:
      r = Cudd_Not(ours[a]);
      br = bdd_not(theirs[a]);
      break;
    case 5:
      r = Cudd_bddExistAbstract(dd, ours[a], cube);
      br = bdd_exist(theirs[a], bcube);
      break;
    case 6:
      r = Cudd_bddUnivAbstract(dd, ours[a], cube);
      br = bdd_forall(theirs[a], bcube);
      break;
    case 7:
      r = Cudd_bddAndAbstract(dd, ours[a], ours[b], cube);
      br = bdd_appex(theirs[a], theirs[b], bddop_and, bcube);
      break;
    case 8:
      r = Cudd_bddPermute(dd, ours[a], perm.data());
      br = bdd_replace(theirs[a], pair);
      break;
    case 9: {
      int v = static_cast<int>(rng() % N);
      r = Cudd_bddCompose(dd, ours[a], ours[b], v);
      br = bdd_compose(theirs[a], theirs[b], v);
      break;
    }
    default: {
      // A fresh literal keeps the pool from collapsing to constants.
      int v = static_cast<int>(rng() % (2 * N));
      r = Cudd_bddXor(dd, ours[a], Cudd_bddIthVar(dd, v));
      br = bdd_apply(theirs[a], bdd_ithvar(v), bddop_xor);
      break;
    }
    }
    ASSERT_NE(r, nullptr) << "op " << op;
    Cudd_Ref(r);
    {
      ToBuddy conv{dd, {}};
      ASSERT_TRUE(conv(r) == br) << "step " << step << " op " << op;
    }
    ASSERT_EQ(Cudd_CountMinterm(dd, r, 2 * N), bdd_satcount(br)) << "step " << step;
    ASSERT_EQ(Cudd_bddLeq(dd, r, ours[b]) == 1, bdd_imp(br, theirs[b]) == bddtrue);
    Cudd_RecursiveDeref(dd, ours[dst]);
    ours[dst] = r;
    theirs[dst] = br;
    Cudd_RecursiveDeref(dd, cube);
    if (garbage && collectEvery > 0 && step % collectEvery == 0) {
      for (int j = 0; j < 1500; ++j) {
        DdNode* lits[3];
        for (DdNode*& l : lits)
          l = Cudd_NotCond(Cudd_bddIthVar(dd, static_cast<int>(rng() % (2 * N))), rng() & 1);
        DdNode* t = Cudd_bddAnd(dd, lits[0], lits[1]);
        Cudd_Ref(t);
        DdNode* u = Cudd_bddOr(dd, t, lits[2]);
        Cudd_Ref(u);
        Cudd_RecursiveDeref(dd, t);
        Cudd_RecursiveDeref(dd, u);
      }
    }
    if (collectEvery > 0 && step % collectEvery == 0) Cudd_GarbageCollect(dd);
    if (reorderEvery > 0 && step % reorderEvery == reorderEvery - 1) {
      ASSERT_EQ(Cudd_ReduceHeap(dd, CUDD_REORDER_SIFT, 1), 1) << "step " << step;
    }
  }
  for (int i = 0; i < K; ++i) {
    Cudd_RecursiveDeref(dd, ours[i]);
  }
  theirs.clear();
  bdd_freepair(pair);
}

TEST_F(BuddyDiff, RandomOperationSequencesAgree) {
  randomSequenceAgrees(2024, 0);
}

// Collections reclaim nodes whose slots the next operations reuse at once,
// while the computed table still holds the entries of the live ones.
TEST_F(BuddyDiff, RandomOperationSequencesAgreeAcrossCollections) {
  for (auto [seed, every] : {std::pair{2024u, 1}, {7u, 3}, {99u, 17}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " collecting every " << every);
    randomSequenceAgrees(seed, every);
    if (HasFatalFailure()) return;
  }
}

// A collection that finds the store mostly garbage puts the survivors back
// from its own list and leaves the free nodes to the allocator's scan, after
// the free list that reordering fills: no node may be handed out twice, and
// none that died may stay in a chain.
TEST_F(BuddyDiff, RandomOperationSequencesAgreeAcrossReorderingsAndGarbage) {
  for (auto [seed, every, reorder] : {std::tuple{5u, 2, 40}, {31u, 7, 113}, {12u, 1, 0}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " collecting every " << every
                                      << " reordering every " << reorder);
    randomSequenceAgrees(seed, every, reorder, true);
    if (HasFatalFailure()) return;
  }
}

// A store of more than 1 MiB of nodes runs the steps and the collector that
// start loading ahead (a smaller one runs those that do not): the held
// cubes keep it that large through the sequences and their collections.
TEST_F(BuddyDiff, RandomOperationSequencesAgreeInALargeStore) {
  std::mt19937 rng(404);
  std::vector<DdNode*> held;
  for (int i = 0; i < 4000; ++i) {
    DdNode* c = Cudd_ReadTrue(dd);
    Cudd_Ref(c);
    for (int v = 0; v < 2 * N; ++v) {
      if (rng() % 2 == 0) continue;
      DdNode* l = Cudd_NotCond(Cudd_bddIthVar(dd, v), rng() & 1);
      DdNode* t = Cudd_bddAnd(dd, c, l);
      Cudd_Ref(t);
      Cudd_RecursiveDeref(dd, c);
      c = t;
    }
    held.push_back(c);
  }
  Cudd_GarbageCollect(dd);
  EXPECT_GT(Cudd_ReadKeys(dd), 40000);
  for (auto [seed, every, reorder, garbage] :
       {std::tuple{2024u, 0, 0, false}, {7u, 3, 0, false}, {5u, 2, 400, true}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " collecting every " << every
                                      << " reordering every " << reorder);
    randomSequenceAgrees(seed, every, reorder, garbage);
    if (HasFatalFailure()) break;
  }
  for (DdNode* c : held)
    Cudd_RecursiveDeref(dd, c);
}

TEST_F(BuddyDiff, ReorderedFunctionsStillAgree) {
  std::mt19937 rng(77);
  std::vector<Fn> fns;
  for (int i = 0; i < 6; ++i)
    fns.push_back(randomFn(dd, 12, rng, 8));
  std::vector<bdd> before;
  for (const Fn& f : fns) {
    ToBuddy conv{dd, {}};
    before.push_back(conv(f.bdd));
  }
  ASSERT_EQ(Cudd_ReduceHeap(dd, CUDD_REORDER_SIFT, 1), 1);
  ASSERT_EQ(Cudd_ReduceHeap(dd, CUDD_REORDER_WINDOW4, 1), 1);
  for (size_t i = 0; i < fns.size(); ++i) {
    ToBuddy conv{dd, {}};
    EXPECT_TRUE(conv(fns[i].bdd) == before[i]);
    Cudd_RecursiveDeref(dd, fns[i].bdd);
  }
}

// The image loop of a model checker on a fixed relation: the store must
// not keep growing with the number of iterations.
TEST(Soak, ImageLoopKeepsTheStoreBounded) {
  const int n = 20;
  DdManager* dd = makeManager(2 * n, 64);
  // T: x' = x + 1 (mod 2^n) as a ripple-carry relation, interleaved order.
  auto x = [&](int i) { return Cudd_bddIthVar(dd, 2 * i); };
  auto xn = [&](int i) { return Cudd_bddIthVar(dd, 2 * i + 1); };
  DdNode* rel = Cudd_ReadTrue(dd);
  Cudd_Ref(rel);
  DdNode* carry = Cudd_ReadTrue(dd);
  Cudd_Ref(carry);
  for (int i = 0; i < n; ++i) {
    DdNode* bit = Cudd_bddXnor(dd, xn(i), Cudd_bddXor(dd, x(i), carry));
    Cudd_Ref(bit);
    DdNode* r2 = Cudd_bddAnd(dd, rel, bit);
    Cudd_Ref(r2);
    DdNode* c2 = Cudd_bddAnd(dd, carry, x(i));
    Cudd_Ref(c2);
    for (DdNode* d : {bit, rel, carry})
      Cudd_RecursiveDeref(dd, d);
    rel = r2;
    carry = c2;
  }
  Cudd_RecursiveDeref(dd, carry);
  std::vector<DdNode*> cx;
  for (int i = 0; i < n; ++i)
    cx.push_back(x(i));
  DdNode* cube = Cudd_bddComputeCube(dd, cx.data(), nullptr, n);
  Cudd_Ref(cube);
  std::vector<int> perm(2 * n);
  for (int i = 0; i < n; ++i) {
    perm[2 * i] = 2 * i + 1;
    perm[2 * i + 1] = 2 * i;
  }
  // Each iteration: a fresh random set of states (a few random cubes), its
  // image renamed back to current variables, and a frontier conjoined with
  // it; the live diagrams stay small while the dead ones pile up.
  std::mt19937 rng(8);
  DdNode* states = Cudd_Not(x(0));
  Cudd_Ref(states);
  long firstHalfMax = 0, secondHalfMax = 0;
  const int iterations = 3000;
  for (int it = 0; it < iterations; ++it) {
    DdNode* set = Cudd_ReadLogicFalse(dd);
    Cudd_Ref(set);
    for (int c = 0; c < 4; ++c) {
      DdNode* cubeC = Cudd_ReadTrue(dd);
      Cudd_Ref(cubeC);
      for (int l = 0; l < 8; ++l) {
        int v = static_cast<int>(rng() % n);
        DdNode* t = Cudd_bddAnd(dd, cubeC, rng() % 2 ? x(v) : Cudd_Not(x(v)));
        Cudd_Ref(t);
        Cudd_RecursiveDeref(dd, cubeC);
        cubeC = t;
      }
      DdNode* t = Cudd_bddOr(dd, set, cubeC);
      Cudd_Ref(t);
      Cudd_RecursiveDeref(dd, set);
      Cudd_RecursiveDeref(dd, cubeC);
      set = t;
    }
    DdNode* img = Cudd_bddAndAbstract(dd, set, rel, cube);
    Cudd_Ref(img);
    DdNode* cur = Cudd_bddPermute(dd, img, perm.data());
    Cudd_Ref(cur);
    DdNode* next = Cudd_bddAnd(dd, cur, Cudd_bddOr(dd, states, x(it % n)));
    Cudd_Ref(next);
    for (DdNode* d : {set, img, cur, states})
      Cudd_RecursiveDeref(dd, d);
    states = next;
    long keys = Cudd_ReadKeys(dd);
    long& slot = it < iterations / 2 ? firstHalfMax : secondHalfMax;
    slot = std::max(slot, keys);
  }
  EXPECT_LE(secondHalfMax, firstHalfMax + firstHalfMax / 10);
  EXPECT_GT(Cudd_ReadGarbageCollections(dd), 0);
  for (DdNode* d : {states, rel, cube})
    Cudd_RecursiveDeref(dd, d);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

} // namespace
