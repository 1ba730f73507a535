// BDD operations checked against truth tables on random functions of up to
// 12 variables: the Boolean connectives, implication, quantification, the
// relational product, substitution, generalised cofactors, counting and
// support; canonicity; reference bookkeeping and collection.
#include "dd_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ddtest;

namespace {

class BddOps : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    n = GetParam();
    dd = makeManager(static_cast<unsigned>(n));
    rng.seed(1234 + n);
  }
  void TearDown() override {
    for (DdNode* f : held)
      Cudd_RecursiveDeref(dd, f);
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
  Fn fn() {
    Fn f = randomFn(dd, n, rng);
    held.push_back(f.bdd);
    return f;
  }
  DdNode* keep(DdNode* f) {
    EXPECT_NE(f, nullptr);
    Cudd_Ref(f);
    held.push_back(f);
    return f;
  }
  // A random positive cube and the variables in it.
  DdNode* randomCube(std::vector<int>& vars) {
    vars.clear();
    for (int v = 0; v < n; ++v) {
      if (rng() % 3 == 0) vars.push_back(v);
    }
    std::vector<DdNode*> xs;
    for (int v : vars)
      xs.push_back(Cudd_bddIthVar(dd, v));
    return keep(Cudd_bddComputeCube(dd, xs.data(), nullptr, static_cast<int>(xs.size())));
  }
  int n = 0;
  DdManager* dd = nullptr;
  std::mt19937 rng;
  std::vector<DdNode*> held;
};

TEST_P(BddOps, ConnectivesMatchTruthTables) {
  for (int round = 0; round < 20; ++round) {
    Fn f = fn(), g = fn(), h = fn();
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddAnd(dd, f.bdd, g.bdd)), n) == (f.tt & g.tt));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddOr(dd, f.bdd, g.bdd)), n) == (f.tt | g.tt));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddXor(dd, f.bdd, g.bdd)), n) == (f.tt ^ g.tt));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddXnor(dd, f.bdd, g.bdd)), n) == ~(f.tt ^ g.tt));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddNand(dd, f.bdd, g.bdd)), n) == ~(f.tt & g.tt));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddNor(dd, f.bdd, g.bdd)), n) == ~(f.tt | g.tt));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddIte(dd, f.bdd, g.bdd, h.bdd)), n) ==
                ((f.tt & g.tt) | (~f.tt & h.tt)));
    bool leq = ((f.tt & ~g.tt).count() == 0);
    EXPECT_EQ(Cudd_bddLeq(dd, f.bdd, g.bdd), leq ? 1 : 0);
    DdNode* fg = keep(Cudd_bddAnd(dd, f.bdd, g.bdd));
    EXPECT_EQ(Cudd_bddLeq(dd, fg, f.bdd), 1);
  }
}

TEST_P(BddOps, EqualFunctionsAreEqualHandles) {
  for (int round = 0; round < 20; ++round) {
    Fn f = fn(), g = fn();
    // De Morgan and double rewrites must land on the same node.
    DdNode* a = keep(Cudd_bddAnd(dd, f.bdd, g.bdd));
    DdNode* b = keep(Cudd_Not(Cudd_bddOr(dd, Cudd_Not(f.bdd), Cudd_Not(g.bdd))));
    EXPECT_EQ(a, b);
    DdNode* x1 = keep(Cudd_bddXor(dd, f.bdd, g.bdd));
    DdNode* x2 = keep(Cudd_bddIte(dd, f.bdd, Cudd_Not(g.bdd), g.bdd));
    EXPECT_EQ(x1, x2);
    DdNode* i1 = keep(Cudd_bddIte(dd, f.bdd, g.bdd, Cudd_ReadLogicFalse(dd)));
    EXPECT_EQ(i1, a);
  }
}

TEST_P(BddOps, QuantificationAndRelationalProduct) {
  for (int round = 0; round < 15; ++round) {
    Fn f = fn(), g = fn();
    std::vector<int> vars;
    DdNode* cube = randomCube(vars);
    TT ex = f.tt, prod = f.tt & g.tt;
    for (int v : vars) {
      ex = ex.exists(v);
      prod = prod.exists(v);
    }
    TT un = ~f.tt;
    for (int v : vars)
      un = un.exists(v);
    un = ~un;
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddExistAbstract(dd, f.bdd, cube)), n) == ex);
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddUnivAbstract(dd, f.bdd, cube)), n) == un);
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddAndAbstract(dd, f.bdd, g.bdd, cube)), n) == prod);
  }
  // A cube with a negative literal is refused.
  DdNode* bad = keep(Cudd_bddAnd(dd, Cudd_bddIthVar(dd, 0), Cudd_Not(Cudd_bddIthVar(dd, 1))));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Cudd_bddExistAbstract(dd, Cudd_bddIthVar(dd, 0), bad), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can only abstract positive cubes\n");
}

TEST_P(BddOps, PermuteSwapCompose) {
  for (int round = 0; round < 10; ++round) {
    Fn f = fn(), g = fn();
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    DdNode* p = keep(Cudd_bddPermute(dd, f.bdd, perm.data()));
    // p(a) = f(b) where b's variable i takes a's variable perm[i].
    for (size_t a = 0; a < f.tt.size(); ++a) {
      size_t b = 0;
      for (int i = 0; i < n; ++i)
        b |= ((a >> perm[i]) & 1) << i;
      ASSERT_EQ(evalBdd(dd, p, a), f.tt.get(b));
    }
    // Swapping variables 0 and n-1 twice is the identity.
    DdNode* x = Cudd_bddIthVar(dd, 0);
    DdNode* y = Cudd_bddIthVar(dd, n - 1);
    DdNode* s = keep(Cudd_bddSwapVariables(dd, f.bdd, &x, &y, 1));
    EXPECT_EQ(keep(Cudd_bddSwapVariables(dd, s, &x, &y, 1)), f.bdd);
    // Compose variable v with g.
    int v = static_cast<int>(rng() % n);
    DdNode* c = keep(Cudd_bddCompose(dd, f.bdd, g.bdd, v));
    for (size_t a = 0; a < f.tt.size(); ++a) {
      size_t b = g.tt.get(a) ? (a | (size_t(1) << v)) : (a & ~(size_t(1) << v));
      ASSERT_EQ(evalBdd(dd, c, a), f.tt.get(b));
    }
  }
}

TEST_P(BddOps, PermutingAgainAnswersTheArraysPresentContent) {
  // Results are kept by the permutation's content: one array rewritten in
  // place, through more permutations than the manager keeps and back, over
  // the same functions, always gives the renaming by what it holds now.
  std::vector<Fn> fs;
  for (int k = 0; k < 3; ++k)
    fs.push_back(fn());
  std::vector<std::vector<int>> perms(12, std::vector<int>(n));
  for (auto& p : perms) {
    std::iota(p.begin(), p.end(), 0);
    std::shuffle(p.begin(), p.end(), rng);
  }
  std::vector<int> perm(n);
  for (int round = 0; round < 2 * static_cast<int>(perms.size()); ++round) {
    const std::vector<int>& now = perms[static_cast<size_t>(round) % perms.size()];
    std::copy(now.begin(), now.end(), perm.begin());
    for (const Fn& f : fs) {
      DdNode* p = keep(Cudd_bddPermute(dd, f.bdd, perm.data()));
      for (size_t a = 0; a < f.tt.size(); ++a) {
        size_t b = 0;
        for (int i = 0; i < n; ++i)
          b |= ((a >> now[static_cast<size_t>(i)]) & 1) << i;
        ASSERT_EQ(evalBdd(dd, p, a), f.tt.get(b)) << "round " << round;
      }
    }
  }
}

TEST_P(BddOps, CofactorsAgreeOnCareSet) {
  for (int round = 0; round < 15; ++round) {
    Fn f = fn(), c = fn();
    if (c.tt.count() == 0) continue;
    DdNode* con = keep(Cudd_bddConstrain(dd, f.bdd, c.bdd));
    DdNode* res = keep(Cudd_bddRestrict(dd, f.bdd, c.bdd));
    EXPECT_TRUE((ttOf(dd, con, n) & c.tt) == (f.tt & c.tt));
    EXPECT_TRUE((ttOf(dd, res, n) & c.tt) == (f.tt & c.tt));
    EXPECT_LE(Cudd_DagSize(res), Cudd_DagSize(f.bdd));
  }
}

TEST_P(BddOps, CountingAndSupport) {
  for (int round = 0; round < 15; ++round) {
    Fn f = fn();
    EXPECT_EQ(Cudd_CountMinterm(dd, f.bdd, n), static_cast<double>(f.tt.count()));
    EXPECT_EQ(Cudd_CountMinterm(dd, Cudd_Not(f.bdd), n),
              static_cast<double>(f.tt.size() - f.tt.count()));
    DdNode* sup = keep(Cudd_Support(dd, f.bdd));
    int size = 0;
    for (int v = 0; v < n; ++v) {
      bool depends = !(f.tt.exists(v) == f.tt) || !(~((~f.tt).exists(v)) == f.tt);
      DdNode* x = Cudd_bddIthVar(dd, v);
      EXPECT_EQ(Cudd_bddLeq(dd, sup, x) == 1, depends) << "variable " << v;
      size += depends;
    }
    EXPECT_EQ(Cudd_SupportSize(dd, f.bdd), size);
  }
  DdNode* one = Cudd_ReadTrue(dd);
  EXPECT_EQ(Cudd_CountMinterm(dd, one, 3), 8.0);
  EXPECT_EQ(Cudd_CountMinterm(dd, Cudd_bddIthVar(dd, 0), 3), 4.0);
  EXPECT_EQ(Cudd_DagSize(one), 1);
  EXPECT_EQ(Cudd_DagSize(Cudd_bddIthVar(dd, 0)), 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BddOps, ::testing::Values(3, 7, 12));

TEST(BddManager, VariablesAreCreatedOnDemandAtTheBottom) {
  DdManager* dd = makeManager();
  EXPECT_EQ(Cudd_ReadSize(dd), 0);
  DdNode* x5 = Cudd_bddIthVar(dd, 5);
  ASSERT_NE(x5, nullptr);
  EXPECT_EQ(Cudd_ReadSize(dd), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Cudd_ReadPerm(dd, i), i);
    EXPECT_EQ(Cudd_ReadInvPerm(dd, i), i);
  }
  EXPECT_EQ(Cudd_ReadInvPerm(dd, 6), -1);
  EXPECT_EQ(Cudd_ReadInvPerm(dd, -1), -1);
  EXPECT_EQ(Cudd_T(x5), Cudd_ReadTrue(dd));
  EXPECT_EQ(Cudd_E(x5), Cudd_ReadLogicFalse(dd));
  EXPECT_EQ(Cudd_ReadLogicFalse(dd), Cudd_Not(Cudd_ReadTrue(dd)));
  EXPECT_EQ(Cudd_ReadZddTrue(dd, 3), Cudd_ReadTrue(dd));
  EXPECT_EQ(Cudd_ReadZddTrue(dd, -1), nullptr);
  EXPECT_EQ(Cudd_bddIthVar(dd, -1), nullptr);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

TEST(BddManager, CollectionReclaimsDeadNodesAndKeepsLiveOnes) {
  DdManager* dd = makeManager(16);
  std::mt19937 rng(7);
  Fn keepMe = randomFn(dd, 16 > 12 ? 12 : 16, rng, 7);
  for (int i = 0; i < 50; ++i) {
    Fn tmp = randomFn(dd, 12, rng, 7);
    Cudd_RecursiveDeref(dd, tmp.bdd);
  }
  long before = Cudd_ReadKeys(dd);
  int freed = Cudd_GarbageCollect(dd);
  EXPECT_GT(freed, 0);
  EXPECT_EQ(Cudd_ReadKeys(dd), before - freed);
  EXPECT_EQ(Cudd_ReadDead(dd), 0);
  EXPECT_TRUE(ttOf(dd, keepMe.bdd, 12) == keepMe.tt);
  Cudd_RecursiveDeref(dd, keepMe.bdd);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

TEST(BddManager, UnreferencedOperandsSurviveTheEntryCollection) {
  // Tiny collection threshold through many dead nodes: the operands of
  // the call that triggers the collection must stay intact.
  DdManager* dd = makeManager(12, 16);
  std::mt19937 rng(3);
  for (int i = 0; i < 200; ++i) {
    Fn a = randomFn(dd, 12, rng, 6);
    Fn b = randomFn(dd, 12, rng, 6);
    DdNode* r1 = Cudd_bddAnd(dd, a.bdd, b.bdd); // unreferenced result...
    Cudd_RecursiveDeref(dd, a.bdd);             // ...and operands now dead
    Cudd_RecursiveDeref(dd, b.bdd);
    DdNode* r2 = Cudd_bddOr(dd, r1, Cudd_bddIthVar(dd, 0)); // may collect first
    Cudd_Ref(r2);
    ASSERT_TRUE(ttOf(dd, r2, 12) == ((a.tt & b.tt) | TT::var(12, 0)));
    Cudd_RecursiveDeref(dd, r2);
  }
  EXPECT_GT(Cudd_ReadGarbageCollections(dd), 0);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

// The disjunction (referenced) of `count` random minterms over the first n
// variables: a store of about n * count nodes, most of them dead once it is
// dereferenced.
DdNode* orOfMinterms(DdManager* dd, int n, int count, std::mt19937& rng) {
  std::vector<DdNode*> vars;
  for (int v = 0; v < n; ++v)
    vars.push_back(Cudd_bddIthVar(dd, v));
  DdNode* f = Cudd_ReadLogicFalse(dd);
  Cudd_Ref(f);
  for (int i = 0; i < count; ++i) {
    std::vector<int> phase(static_cast<size_t>(n));
    for (int& p : phase)
      p = static_cast<int>(rng() & 1);
    DdNode* m = Cudd_bddComputeCube(dd, vars.data(), phase.data(), n);
    Cudd_Ref(m);
    f = orInto(dd, f, m);
  }
  return f;
}

TEST(BddManager, AShrunkenStoreIsNotSweptAgainForAFewNewNodes) {
  // A collection sweeps every node block. Once a large store has shrunk to
  // a few survivors, the next collection waits for new nodes to fill a
  // quarter of the blocks' room, not for a small multiple of the survivors.
  constexpr int N = 24;
  DdManager* dd = makeManager(N, 16);
  std::mt19937 rng(11);
  auto orMinterms = [&](int count) { return orOfMinterms(dd, N, count, rng); };
  DdNode* big = orMinterms(20000);
  long peak = Cudd_ReadKeys(dd);
  Cudd_RecursiveDeref(dd, big);
  Cudd_GarbageCollect(dd);
  ASSERT_LT(Cudd_ReadKeys(dd), peak / 100);
  int collections = Cudd_ReadGarbageCollections(dd);
  // An eighth of the store's former size in small operations' garbage.
  for (int i = 0; i < 20000 && Cudd_ReadKeys(dd) < peak / 8; ++i)
    Cudd_RecursiveDeref(dd, orMinterms(20));
  EXPECT_GE(Cudd_ReadKeys(dd), peak / 8);
  EXPECT_EQ(Cudd_ReadGarbageCollections(dd), collections);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

TEST(BddManager, ALargeComputedTableDefersTheCollectionOfSmallOperations) {
  // A collection clears the whole computed table: under a table sized
  // large at creation, a loop of small operations collects only once the
  // store holds about as many nodes as the table has entries, and then it
  // does collect, so the store stays within a few times that.
  constexpr int N = 24;
  DdManager* dd = makeManager(N, 16, 1 << 16);
  const long entries = static_cast<long>(Cudd_ReadCacheSlots(dd));
  std::mt19937 rng(5);
  for (int i = 0; i < 20000 && Cudd_ReadKeys(dd) < entries * 3 / 4; ++i)
    Cudd_RecursiveDeref(dd, orOfMinterms(dd, N, 20, rng));
  EXPECT_GE(Cudd_ReadKeys(dd), entries * 3 / 4);
  EXPECT_EQ(Cudd_ReadGarbageCollections(dd), 0);
  long most = 0;
  for (int i = 0; i < 2000; ++i) {
    Cudd_RecursiveDeref(dd, orOfMinterms(dd, N, 20, rng));
    most = std::max(most, Cudd_ReadKeys(dd));
  }
  EXPECT_GT(Cudd_ReadGarbageCollections(dd), 0);
  EXPECT_LT(most, 4 * entries);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

int alwaysInterrupt(DdManager*, void* arg) {
  return ++*static_cast<int*>(arg) > 0;
}

TEST(BddManager, InterruptAbandonsTheOperationAndLeavesTheManagerUsable) {
  DdManager* dd = makeManager(40);
  int polls = 0;
  Cudd_SetInterruptHook(dd, alwaysInterrupt, &polls);
  // The sum of products x_i & x_(39-i) needs many recursion steps as it grows.
  DdNode* acc = Cudd_ReadLogicFalse(dd);
  Cudd_Ref(acc);
  bool interrupted = false;
  for (int i = 0; i < 20 && !interrupted; ++i) {
    DdNode* p = Cudd_bddAnd(dd, Cudd_bddIthVar(dd, i), Cudd_bddIthVar(dd, 39 - i));
    Cudd_Ref(p);
    DdNode* t = Cudd_bddOr(dd, acc, p);
    Cudd_RecursiveDeref(dd, p);
    if (t == nullptr) {
      EXPECT_EQ(Cudd_ReadErrorCode(dd), CUDD_TERMINATION);
      interrupted = true;
      break;
    }
    Cudd_Ref(t);
    Cudd_RecursiveDeref(dd, acc);
    acc = t;
  }
  EXPECT_TRUE(interrupted);
  EXPECT_GT(polls, 0);
  Cudd_SetInterruptHook(dd, nullptr, nullptr);
  DdNode* ok = Cudd_bddAnd(dd, acc, Cudd_bddIthVar(dd, 0));
  EXPECT_NE(ok, nullptr);
  Cudd_RecursiveDeref(dd, acc);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

// A manager given little memory refuses to grow its store beyond it: the
// operation that would need more fails with the error code, the store stays
// within the limit, and the manager stays usable afterwards.
TEST(BddManager, TheMemoryLimitFailsTheOperationAndLeavesTheManagerUsable) {
  const unsigned long limit = 4ul << 20;
  DdManager* dd = Cudd_Init(40, 0, 256, 1 << 14, limit, leaf(L_ZERO), leaf(L_ONE), leaf(L_FALSE),
                            leaf(L_TRUE), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dd, nullptr);
  // The sum of products x_i & x_(i+20) takes 2^(i+1) nodes at step i.
  DdNode* acc = Cudd_ReadLogicFalse(dd);
  Cudd_Ref(acc);
  int failedAt = -1;
  for (int i = 0; i < 20 && failedAt < 0; ++i) {
    DdNode* p = Cudd_bddAnd(dd, Cudd_bddIthVar(dd, i), Cudd_bddIthVar(dd, i + 20));
    ASSERT_NE(p, nullptr);
    Cudd_Ref(p);
    DdNode* t = Cudd_bddOr(dd, acc, p);
    Cudd_RecursiveDeref(dd, p);
    if (t == nullptr) {
      EXPECT_EQ(Cudd_ReadErrorCode(dd), CUDD_MAX_MEM_EXCEEDED);
      failedAt = i;
      break;
    }
    Cudd_Ref(t);
    Cudd_RecursiveDeref(dd, acc);
    acc = t;
  }
  EXPECT_GT(failedAt, 10);
  EXPECT_LE(Cudd_ReadPeakMemory(dd), static_cast<long>(limit));
  // What was built before the failure is intact and operations still work.
  EXPECT_DOUBLE_EQ(Cudd_CountMinterm(dd, acc, 40), std::ldexp(1.0 - std::pow(0.75, failedAt), 40));
  DdNode* ok = Cudd_bddAnd(dd, acc, Cudd_bddIthVar(dd, 0));
  EXPECT_NE(ok, nullptr);
  Cudd_RecursiveDeref(dd, acc);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

// The node store reserves its address space at creation. Under a limit on
// the process's address space (2 GiB above what it maps already), two
// managers with the default memory target each build a diagram of 2^13
// nodes and still leave the process room for 512 MiB of its own. Run in a
// child process, whose limit the others do not share.
TEST(BddManager, ManagersLeaveAddressSpaceToTheProcessUnderItsLimit) {
  long mappedKb = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) mappedKb = std::stol(line.substr(7));
  }
  if (mappedKb > (64L << 20)) GTEST_SKIP() << "address space taken by a sanitizer's shadow";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(mappedKb) * 1024 + (rlim_t(2) << 30);
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(10);
    DdManager* dds[2];
    for (DdManager*& dd : dds) {
      dd = Cudd_Init(24, 0, 256, 1 << 12, 0, leaf(L_ZERO), leaf(L_ONE), leaf(L_FALSE), leaf(L_TRUE),
                     nullptr, nullptr, nullptr, nullptr, nullptr);
      if (dd == nullptr) _exit(11);
      // The sum of products x_i & x_(i+12) takes 2^(i+1) nodes at step i.
      DdNode* acc = Cudd_ReadLogicFalse(dd);
      Cudd_Ref(acc);
      for (int i = 0; i < 12; ++i) {
        DdNode* p = Cudd_bddAnd(dd, Cudd_bddIthVar(dd, i), Cudd_bddIthVar(dd, i + 12));
        if (p == nullptr) _exit(12);
        Cudd_Ref(p);
        DdNode* t = Cudd_bddOr(dd, acc, p);
        Cudd_RecursiveDeref(dd, p);
        if (t == nullptr) _exit(12);
        Cudd_Ref(t);
        Cudd_RecursiveDeref(dd, acc);
        acc = t;
      }
      if (Cudd_CountMinterm(dd, acc, 24) != std::ldexp(1.0 - std::pow(0.75, 12), 24)) _exit(13);
      Cudd_RecursiveDeref(dd, acc);
    }
    void* own = std::malloc(size_t(512) << 20);
    if (own == nullptr) _exit(14);
    std::memset(own, 1, 4096);
    std::free(own);
    for (DdManager* dd : dds)
      Cudd_Quit(dd);
    _exit(0);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << "10: no limit set, 11: no manager, 12: an operation failed, "
                                   "13: wrong count, 14: no room left for the process";
}

// The smallest computed table, shared by two-operand entries (conjunction,
// exclusive or) and three-operand ones (ite, relational product), is
// overwritten over and over: every result must still be right.
TEST(BddManager, EntriesOfEveryShapeShareTheSmallestComputedTable) {
  const int n = 12;
  DdManager* dd = makeManager(n, 16, 0);
  ASSERT_EQ(Cudd_ReadCacheSlots(dd), 1024u);
  std::mt19937 rng(77);
  std::vector<DdNode*> held;
  auto keep = [&](DdNode* f) {
    EXPECT_NE(f, nullptr);
    Cudd_Ref(f);
    held.push_back(f);
    return f;
  };
  DdNode* cube = keep(Cudd_bddComputeCube(
      dd, std::vector<DdNode*>{Cudd_bddIthVar(dd, 1), Cudd_bddIthVar(dd, 6)}.data(), nullptr, 2));
  for (int round = 0; round < 40; ++round) {
    Fn f = randomFn(dd, n, rng, 7), g = randomFn(dd, n, rng, 7), h = randomFn(dd, n, rng, 7);
    held.insert(held.end(), {f.bdd, g.bdd, h.bdd});
    TT prod = (f.tt & g.tt).exists(1).exists(6);
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddAnd(dd, f.bdd, Cudd_Not(g.bdd))), n) == (f.tt & ~g.tt));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddXor(dd, g.bdd, h.bdd)), n) == (g.tt ^ h.tt));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddIte(dd, f.bdd, g.bdd, h.bdd)), n) ==
                ((f.tt & g.tt) | (~f.tt & h.tt)));
    EXPECT_TRUE(ttOf(dd, keep(Cudd_bddAndAbstract(dd, f.bdd, g.bdd, cube)), n) == prod);
  }
  for (DdNode* f : held)
    Cudd_RecursiveDeref(dd, f);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

// A collection forgets every result stored since the one before, of each
// entry shape (the two-operand halves and the three-key entries), whether
// the table logged those stores one by one (a few operations) or had more
// of them than its log holds: recomputed once new nodes have taken the
// freed results' memory, every result is right.
TEST(BddManager, ACollectionForgetsEveryResultItMayHaveFreed) {
  const int n = 10;
  for (int ops : {3, 400}) {
    SCOPED_TRACE(ops);
    DdManager* dd = makeManager(n, 16, 1 << 16);
    std::mt19937 rng(static_cast<unsigned>(ops));
    struct Operands {
      Fn f, g, h;
    };
    std::vector<Operands> operands;
    for (int i = 0; i < ops; ++i) {
      const int depth = ops < 10 ? 3 : 6;
      operands.push_back(
          {randomFn(dd, n, rng, depth), randomFn(dd, n, rng, depth), randomFn(dd, n, rng, depth)});
    }
    DdNode* cube = Cudd_bddComputeCube(
        dd, std::vector<DdNode*>{Cudd_bddIthVar(dd, 2), Cudd_bddIthVar(dd, 7)}.data(), nullptr, 2);
    Cudd_Ref(cube);
    Cudd_GarbageCollect(dd); // the operands' own entries gone: only the operations' below
    auto results = [&](bool check) {
      for (const Operands& o : operands) {
        const TT want[] = {o.f.tt & ~o.g.tt, o.g.tt ^ o.h.tt,
                           (o.f.tt & o.g.tt) | (~o.f.tt & o.h.tt),
                           (o.f.tt & o.h.tt).exists(2).exists(7)};
        DdNode* got[] = {Cudd_bddAnd(dd, o.f.bdd, Cudd_Not(o.g.bdd)),
                         Cudd_bddXor(dd, o.g.bdd, o.h.bdd),
                         Cudd_bddIte(dd, o.f.bdd, o.g.bdd, o.h.bdd),
                         Cudd_bddAndAbstract(dd, o.f.bdd, o.h.bdd, cube)};
        for (int k = 0; k < 4; ++k) {
          ASSERT_NE(got[k], nullptr);
          Cudd_Ref(got[k]);
          if (check) {
            EXPECT_TRUE(ttOf(dd, got[k], n) == want[k]) << k;
          }
        }
        for (DdNode* r : got)
          Cudd_RecursiveDeref(dd, r);
      }
    };
    results(false);
    const int collections = Cudd_ReadGarbageCollections(dd);
    EXPECT_GT(Cudd_GarbageCollect(dd), 0);
    EXPECT_EQ(Cudd_ReadGarbageCollections(dd), collections + 1);
    // New functions take the freed nodes.
    std::vector<Fn> fresh;
    for (int i = 0; i < 2 * ops; ++i)
      fresh.push_back(randomFn(dd, n, rng, 6));
    results(true);
    for (const Fn& f : fresh)
      Cudd_RecursiveDeref(dd, f.bdd);
    for (const Operands& o : operands)
      for (const Fn* f : {&o.f, &o.g, &o.h})
        Cudd_RecursiveDeref(dd, f->bdd);
    Cudd_RecursiveDeref(dd, cube);
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
}

// A minterm count keeps its memo in slots of its own while the diagram is
// small, in the computed table's memory while its handles fit in three
// quarters of it, and in a map beyond that: every count is exact, and the
// operations after a count find none of its keys as results. The equality
// of x_0..x_{k-1} with the next k variables, every x above every y, has
// 3 * 2^k - 3 nodes: k = 4 is small, k = 8 fits the smallest table (1024
// entries, 1536 handles), k = 10 does not.
TEST(BddManager, MintermCountsAreExactInEveryMemo) {
  for (int k : {4, 8, 10}) {
    SCOPED_TRACE(k);
    const int n = 2 * k;
    DdManager* dd = makeManager(n, 16, 0);
    Cudd_SetMaxCacheHard(dd, 1024);
    ASSERT_EQ(Cudd_ReadCacheSlots(dd), 1024u);
    DdNode* eq = Cudd_ReadTrue(dd);
    Cudd_Ref(eq);
    TT eqTT = ~TT(n);
    for (int i = k - 1; i >= 0; --i) {
      DdNode* bit = Cudd_bddXnor(dd, Cudd_bddIthVar(dd, i), Cudd_bddIthVar(dd, k + i));
      Cudd_Ref(bit);
      DdNode* next = Cudd_bddAnd(dd, bit, eq);
      ASSERT_NE(next, nullptr);
      Cudd_Ref(next);
      Cudd_RecursiveDeref(dd, bit);
      Cudd_RecursiveDeref(dd, eq);
      eq = next;
      eqTT = eqTT & ~(TT::var(n, i) ^ TT::var(n, k + i));
    }
    ASSERT_EQ(Cudd_DagSize(eq), 3 * (1 << k) - 3);
    std::mt19937 rng(static_cast<unsigned>(k));
    for (int round = 0; round < 12; ++round) {
      // A result computed before the counts, looked up again after them.
      Fn f = randomFn(dd, n, rng, 6), g = randomFn(dd, n, rng, 6);
      DdNode* before = Cudd_bddAnd(dd, f.bdd, g.bdd);
      Cudd_Ref(before);
      ASSERT_EQ(Cudd_ReadCacheSlots(dd), 1024u);
      EXPECT_EQ(Cudd_CountMinterm(dd, eq, n), std::ldexp(1.0, k));
      EXPECT_EQ(Cudd_CountMinterm(dd, Cudd_Not(eq), n), std::ldexp(1.0, n) - std::ldexp(1.0, k));
      EXPECT_EQ(Cudd_CountMinterm(dd, f.bdd, n), static_cast<double>(f.tt.count()));
      DdNode* after[] = {Cudd_bddAnd(dd, f.bdd, g.bdd), nullptr, nullptr};
      Cudd_Ref(after[0]);
      after[1] = Cudd_bddXor(dd, f.bdd, g.bdd);
      Cudd_Ref(after[1]);
      after[2] = Cudd_bddAnd(dd, eq, f.bdd);
      Cudd_Ref(after[2]);
      EXPECT_EQ(after[0], before);
      EXPECT_EQ(Cudd_CountMinterm(dd, after[1], n), static_cast<double>((f.tt ^ g.tt).count()));
      EXPECT_EQ(Cudd_CountMinterm(dd, after[2], n), static_cast<double>((eqTT & f.tt).count()));
      for (DdNode* r : {before, after[0], after[1], after[2], f.bdd, g.bdd})
        Cudd_RecursiveDeref(dd, r);
    }
    Cudd_RecursiveDeref(dd, eq);
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
}

TEST(BddManager, ZeroSlotsAndZeroCacheAreAccepted) {
  DdManager* dd = Cudd_Init(3, 0, 0, 0, 0, leaf(L_ZERO), leaf(L_ONE), leaf(L_FALSE), leaf(L_TRUE),
                            nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dd, nullptr);
  DdNode* f = Cudd_bddAnd(dd, Cudd_bddIthVar(dd, 0), Cudd_bddIthVar(dd, 2));
  EXPECT_EQ(Cudd_CountMinterm(dd, f, 3), 2.0);
  Cudd_Quit(dd);
}

} // namespace

namespace {

TEST(BddManager, SparseFunctionsOverManyVariablesAreCountedExactly) {
  // One minterm out of 2^64 through complemented edges: densities near 1
  // must not absorb it.
  DdManager* dd = makeManager(64);
  DdNode* f = Cudd_ReadTrue(dd);
  Cudd_Ref(f);
  for (int i = 0; i < 64; ++i) {
    DdNode* g = Cudd_bddAnd(dd, f, Cudd_Not(Cudd_bddIthVar(dd, i)));
    Cudd_Ref(g);
    Cudd_RecursiveDeref(dd, f);
    f = g;
  }
  EXPECT_EQ(Cudd_CountMinterm(dd, f, 64), 1.0);
  EXPECT_EQ(Cudd_CountMinterm(dd, Cudd_Not(f), 64), 18446744073709551615.0);
  Cudd_RecursiveDeref(dd, f);
  Cudd_Quit(dd);
}

// The conjunction recursed one level per variable on the thread's stack:
// two chains of 100000 variables overflowed it. Such a recursion now
// continues on a larger stack and gives its answer.
TEST(BddManager, ConjunctionsDeeperThanTheStackGiveTheirAnswer) {
  const int n = 100000;
  DdManager* dd = makeManager(n);
  // x0 & ... & x(n-1), the same with the last variable negated, and the same
  // without the last variable; built from the bottom, each step shallow.
  auto chain = [&](int last, bool negate_last) {
    DdNode* f = Cudd_ReadTrue(dd);
    Cudd_Ref(f);
    for (int i = last; i >= 0; --i) {
      DdNode* x = Cudd_bddIthVar(dd, i);
      DdNode* g = Cudd_bddAnd(dd, i == n - 1 && negate_last ? Cudd_Not(x) : x, f);
      Cudd_Ref(g);
      Cudd_RecursiveDeref(dd, f);
      f = g;
    }
    return f;
  };
  DdNode* all = chain(n - 1, false);
  DdNode* last_false = chain(n - 1, true);
  DdNode* shorter = chain(n - 2, false);
  EXPECT_EQ(Cudd_bddAnd(dd, all, last_false), Cudd_Not(Cudd_ReadTrue(dd)));
  EXPECT_EQ(Cudd_ReadErrorCode(dd), CUDD_NO_ERROR);
  EXPECT_EQ(Cudd_bddAnd(dd, all, shorter), all);
  EXPECT_EQ(Cudd_bddOr(dd, Cudd_Not(all), Cudd_Not(shorter)), Cudd_Not(all));
  EXPECT_EQ(Cudd_ReadErrorCode(dd), CUDD_NO_ERROR);
  // An interrupt at the ninth poll, some 36000 levels down (on the larger
  // stack), fails the operation as on the first.
  DdNode* even_shorter = chain(n - 3, false);
  int polls = -8;
  Cudd_SetInterruptHook(dd, alwaysInterrupt, &polls);
  EXPECT_EQ(Cudd_bddAnd(dd, shorter, even_shorter), nullptr);
  EXPECT_EQ(Cudd_ReadErrorCode(dd), CUDD_TERMINATION);
  EXPECT_EQ(polls, 1);
  Cudd_SetInterruptHook(dd, nullptr, nullptr);
  EXPECT_EQ(Cudd_bddAnd(dd, shorter, even_shorter), shorter);
  for (DdNode* f : {all, last_false, shorter, even_shorter})
    Cudd_RecursiveDeref(dd, f);
  Cudd_Quit(dd);
}

} // namespace
