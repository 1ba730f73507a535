// Decision-diagram engine against BuDDy, same variable order, reordering
// off: n-queens construction (N = 8..12) and a relational-product image
// loop over a 64-bit synthetic transition relation; plus sifting of an
// adder's sum bits from a bad initial order.
//
// Each workload runs in a forked child per package, so that the peak
// resident memory it adds (VmHWM at the end minus VmRSS at the start) is
// measured alone. The table gives times, peak memory and the ratios
// ours / BuDDy (goal: time <= 1.0, memory <= 1.5). Then the same workloads
// run as Google Benchmark timings (pass --benchmark_filter=... as usual;
// --table-only skips them).
#include "libs/dd/cudd/cudd.h"

#include <bdd.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------- helpers

struct Leaves {
  int r[4];
};
Leaves g_leaves;

DdManager* makeOurs() {
  auto leaf = [](int i) { return reinterpret_cast<CUDD_VALUE_TYPE>(&g_leaves.r[i]); };
  return Cudd_Init(0, 0, 256, 1 << 14, 0, leaf(0), leaf(1), leaf(2), leaf(3), nullptr, nullptr,
                   nullptr, nullptr, nullptr);
}

void startBuddy(int nvars) {
  bdd_init(1 << 16, 1 << 14);
  bdd_setcacheratio(4);
  bdd_setvarnum(nvars);
  bdd_gbc_hook(nullptr);
}

// RAII reference for our diagrams.
class Ref {
public:
  Ref(DdManager* dd, DdNode* n) : dd_(dd), n_(n) {
    if (n_) Cudd_Ref(n_);
  }
  Ref(const Ref& o) : Ref(o.dd_, o.n_) {}
  Ref& operator=(const Ref& o) {
    if (o.n_) Cudd_Ref(o.n_);
    if (n_) Cudd_RecursiveDeref(dd_, n_);
    dd_ = o.dd_;
    n_ = o.n_;
    return *this;
  }
  ~Ref() {
    if (n_) Cudd_RecursiveDeref(dd_, n_);
  }
  DdNode* get() const { return n_; }

private:
  DdManager* dd_;
  DdNode* n_;
};

// ---------------------------------------------------------------- n-queens

// Variable X[i][j] has index i*N + j. Each cell: a queen there excludes its
// row, column and both diagonals; each row holds a queen.
double queensOurs(int N) {
  DdManager* dd = makeOurs();
  auto X = [&](int i, int j) { return Cudd_bddIthVar(dd, i * N + j); };
  Ref queen(dd, Cudd_ReadTrue(dd));
  for (int i = 0; i < N; ++i) {
    Ref row(dd, Cudd_ReadLogicFalse(dd));
    for (int j = 0; j < N; ++j)
      row = Ref(dd, Cudd_bddOr(dd, row.get(), X(i, j)));
    queen = Ref(dd, Cudd_bddAnd(dd, queen.get(), row.get()));
  }
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      Ref excl(dd, Cudd_ReadTrue(dd));
      for (int k = 0; k < N; ++k) {
        if (k != j) excl = Ref(dd, Cudd_bddAnd(dd, excl.get(), Cudd_Not(X(i, k))));
        if (k != i) excl = Ref(dd, Cudd_bddAnd(dd, excl.get(), Cudd_Not(X(k, j))));
        int d = k - i;
        if (d != 0 && j + d >= 0 && j + d < N)
          excl = Ref(dd, Cudd_bddAnd(dd, excl.get(), Cudd_Not(X(k, j + d))));
        if (d != 0 && j - d >= 0 && j - d < N)
          excl = Ref(dd, Cudd_bddAnd(dd, excl.get(), Cudd_Not(X(k, j - d))));
      }
      Ref cell(dd, Cudd_bddOr(dd, Cudd_Not(X(i, j)), excl.get()));
      queen = Ref(dd, Cudd_bddAnd(dd, queen.get(), cell.get()));
    }
  }
  double sols = Cudd_CountMinterm(dd, queen.get(), N * N);
  queen = Ref(dd, nullptr);
  Cudd_Quit(dd);
  return sols;
}

double queensBuddy(int N) {
  startBuddy(N * N);
  auto X = [&](int i, int j) { return bdd_ithvar(i * N + j); };
  bdd queen = bddtrue;
  for (int i = 0; i < N; ++i) {
    bdd row = bddfalse;
    for (int j = 0; j < N; ++j)
      row |= X(i, j);
    queen &= row;
  }
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      bdd excl = bddtrue;
      for (int k = 0; k < N; ++k) {
        if (k != j) excl &= !X(i, k);
        if (k != i) excl &= !X(k, j);
        int d = k - i;
        if (d != 0 && j + d >= 0 && j + d < N) excl &= !X(k, j + d);
        if (d != 0 && j - d >= 0 && j - d < N) excl &= !X(k, j - d);
      }
      queen &= ((!X(i, j)) | excl);
    }
  }
  double sols = bdd_satcount(queen);
  queen = bddfalse;
  bdd_done();
  return sols;
}

// ---------------------------------------------------------------- image loop

// A 64-bit nondeterministic system: bit i keeps its value while bit i+1 is
// 0; otherwise it may take any value that implies not bit i+3 (indices mod 64). Current bit i is
// variable 2i, its next-state copy 2i+1. One cluster per 8 bits, applied in order, each quantifying
// the current bits no later cluster reads (cluster 7 reads bits 0..2 of cluster 0, so those go with
// it); breadth-first image steps from one state, accumulating the reached states until the
// fixpoint; repeated from `steps` pseudo-random initial states (the same in both packages).
constexpr int kCounters = 8, kBits = 8, kState = kCounters * kBits;
int kImageSteps = 1000;

double imageOurs(int steps) {
  DdManager* dd = makeOurs();
  auto bit = [&](int i) { return Cudd_bddIthVar(dd, 2 * (i % kState)); };
  auto nbit = [&](int i) { return Cudd_bddIthVar(dd, 2 * (i % kState) + 1); };
  std::vector<Ref> clusters, cubes;
  for (int k = 0; k < kCounters; ++k) {
    Ref t(dd, Cudd_ReadTrue(dd));
    std::vector<DdNode*> vars;
    for (int b = 0; b < kBits; ++b) {
      int i = k * kBits + b;
      Ref keepv(dd, Cudd_bddXnor(dd, nbit(i), bit(i)));
      Ref chg(dd, Cudd_bddOr(dd, Cudd_Not(nbit(i)), Cudd_Not(bit(i + 3))));
      Ref eq(dd, Cudd_bddIte(dd, bit(i + 1), chg.get(), keepv.get()));
      t = Ref(dd, Cudd_bddAnd(dd, t.get(), eq.get()));
      if (k != 0 || b >= 3) vars.push_back(bit(i));
    }
    if (k == kCounters - 1)
      for (int b = 0; b < 3; ++b)
        vars.push_back(bit(b));
    clusters.push_back(t);
    cubes.push_back(
        Ref(dd, Cudd_bddComputeCube(dd, vars.data(), nullptr, static_cast<int>(vars.size()))));
  }
  std::vector<int> perm(2 * kState);
  for (int v = 0; v < kState; ++v) {
    perm[2 * v] = 2 * v + 1;
    perm[2 * v + 1] = 2 * v;
  }
  double count = 0;
  uint64_t seed = 12345;
  Ref reached(dd, nullptr), frontier(dd, nullptr), init(dd, nullptr);
  for (int run = 0; run < steps; ++run) {
    init = Ref(dd, Cudd_ReadTrue(dd));
    for (int i = 0; i < kState; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      bool one = (seed >> 61) == 0; // one bit in eight
      init = Ref(dd, Cudd_bddAnd(dd, init.get(), one ? bit(i) : Cudd_Not(bit(i))));
    }
    reached = frontier = init;
    while (frontier.get() != Cudd_ReadLogicFalse(dd)) {
      Ref p = frontier;
      for (int k = 0; k < kCounters; ++k)
        p = Ref(dd, Cudd_bddAndAbstract(dd, p.get(), clusters[k].get(), cubes[k].get()));
      Ref img(dd, Cudd_bddPermute(dd, p.get(), perm.data()));
      frontier = Ref(dd, Cudd_bddAnd(dd, img.get(), Cudd_Not(reached.get())));
      reached = Ref(dd, Cudd_bddOr(dd, reached.get(), img.get()));
    }
    count += Cudd_CountMinterm(dd, reached.get(), 2 * kState);
  }
  clusters.clear();
  cubes.clear();
  reached = frontier = init = Ref(dd, nullptr);
  Cudd_Quit(dd);
  return count;
}

double imageBuddy(int steps) {
  startBuddy(2 * kState);
  auto bit = [&](int i) { return bdd_ithvar(2 * (i % kState)); };
  auto nbit = [&](int i) { return bdd_ithvar(2 * (i % kState) + 1); };
  std::vector<bdd> clusters, cubes;
  for (int k = 0; k < kCounters; ++k) {
    bdd t = bddtrue;
    bdd cube = bddtrue;
    for (int b = 0; b < kBits; ++b) {
      int i = k * kBits + b;
      t &= bdd_ite(bit(i + 1), bdd_imp(nbit(i), !bit(i + 3)), bdd_biimp(nbit(i), bit(i)));
      if (k != 0 || b >= 3) cube &= bit(i);
    }
    if (k == kCounters - 1)
      for (int b = 0; b < 3; ++b)
        cube &= bit(b);
    clusters.push_back(t);
    cubes.push_back(cube);
  }
  bddPair* pair = bdd_newpair();
  for (int v = 0; v < kState; ++v) {
    bdd_setpair(pair, 2 * v, 2 * v + 1);
    bdd_setpair(pair, 2 * v + 1, 2 * v);
  }
  double count = 0;
  uint64_t seed = 12345;
  bdd reached, frontier, init;
  for (int run = 0; run < steps; ++run) {
    init = bddtrue;
    for (int i = 0; i < kState; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      bool one = (seed >> 61) == 0;
      init &= one ? bit(i) : !bit(i);
    }
    reached = frontier = init;
    while (frontier != bddfalse) {
      bdd p = frontier;
      for (int k = 0; k < kCounters; ++k)
        p = bdd_relprod(p, clusters[k], cubes[k]);
      bdd img = bdd_replace(p, pair);
      frontier = img & !reached;
      reached |= img;
    }
    count += bdd_satcount(reached);
  }
  clusters.clear();
  cubes.clear();
  reached = frontier = init = bddfalse;
  bdd_freepair(pair);
  bdd_done();
  return count;
}

// ---------------------------------------------------------------- sifting

// Sum bits of an n-bit adder with all a bits above all b bits (bad order).
struct SiftResult {
  int before, after;
};
SiftResult siftAdder(int n) {
  DdManager* dd = makeOurs();
  auto a = [&](int i) { return Cudd_bddIthVar(dd, i); };
  auto b = [&](int i) { return Cudd_bddIthVar(dd, n + i); };
  std::vector<Ref> sums;
  Ref carry(dd, Cudd_ReadLogicFalse(dd));
  for (int i = 0; i < n; ++i) {
    Ref ab(dd, Cudd_bddXor(dd, a(i), b(i)));
    sums.push_back(Ref(dd, Cudd_bddXor(dd, ab.get(), carry.get())));
    Ref gen(dd, Cudd_bddAnd(dd, a(i), b(i)));
    Ref prop(dd, Cudd_bddAnd(dd, ab.get(), carry.get()));
    carry = Ref(dd, Cudd_bddOr(dd, gen.get(), prop.get()));
  }
  sums.push_back(carry);
  std::vector<DdNode*> roots;
  for (Ref& r : sums)
    roots.push_back(r.get());
  auto shared = [&] {
    int total = 0;
    for (DdNode* r : roots)
      total += Cudd_DagSize(r);
    return total;
  };
  SiftResult res{shared(), 0};
  Cudd_ReduceHeap(dd, CUDD_REORDER_SIFT_CONVERGE, 1);
  res.after = shared();
  sums.clear();
  carry = Ref(dd, nullptr);
  Cudd_Quit(dd);
  return res;
}

// ---------------------------------------------------------------- measuring

long readStatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return 0;
}

struct Measure {
  double seconds = 0;
  long peakKb = 0;
  double answer = 0;
};

// Runs the workload in a child process and reports its time, the peak
// memory it added and its answer.
Measure inChild(const std::function<double()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    long base = readStatusKb("VmRSS:");
    auto t0 = std::chrono::steady_clock::now();
    double answer = work();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Measure m{secs, readStatusKb("VmHWM:") - base, answer};
    ssize_t w = write(fds[1], &m, sizeof m);
    (void)w;
    _exit(0);
  }
  close(fds[1]);
  Measure m;
  ssize_t r = read(fds[0], &m, sizeof m);
  (void)r;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return m;
}

void row(const char* name, const std::function<double()>& ours,
         const std::function<double()>& theirs) {
  Measure o = inChild(ours);
  Measure t = inChild(theirs);
  std::printf("%-16s %9.3f %9.3f %6.2f   %8ld %8ld %6.2f   %s\n", name, o.seconds, t.seconds,
              t.seconds > 0 ? o.seconds / t.seconds : 0.0, o.peakKb, t.peakKb,
              t.peakKb > 0 ? static_cast<double>(o.peakKb) / t.peakKb : 0.0,
              o.answer == t.answer ? "same answer" : "ANSWERS DIFFER");
  if (o.answer != t.answer) std::printf("  ours %g buddy %g\n", o.answer, t.answer);
}

int kMaxQueens = 12;
void table() {
  std::printf("%-16s %9s %9s %6s   %8s %8s %6s\n", "workload", "ours s", "buddy s", "time",
              "ours KB", "buddy KB", "mem");
  for (int n = 8; n <= kMaxQueens; ++n) {
    std::string name = "queens " + std::to_string(n);
    row(
        name.c_str(), [n] { return queensOurs(n); }, [n] { return queensBuddy(n); });
  }
  row(
      "image 64 x1000", [] { return imageOurs(kImageSteps); },
      [] { return imageBuddy(kImageSteps); });
  for (int n : {10, 14}) {
    auto t0 = std::chrono::steady_clock::now();
    SiftResult s = siftAdder(n);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("sift adder %2d    %d -> %d nodes (%.1fx smaller) in %.3f s\n", n, s.before,
                s.after, static_cast<double>(s.before) / s.after, secs);
  }
  std::fflush(stdout);
}

void BM_QueensOurs(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(queensOurs(static_cast<int>(st.range(0))));
}
void BM_QueensBuddy(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(queensBuddy(static_cast<int>(st.range(0))));
}
void BM_ImageOurs(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(imageOurs(kImageSteps));
}
void BM_ImageBuddy(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(imageBuddy(kImageSteps));
}
void BM_SiftAdder(benchmark::State& st) {
  SiftResult r{};
  for (auto _ : st)
    r = siftAdder(static_cast<int>(st.range(0)));
  st.counters["before"] = r.before;
  st.counters["after"] = r.after;
}
BENCHMARK(BM_QueensOurs)->DenseRange(8, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueensBuddy)->DenseRange(8, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageBuddy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SiftAdder)->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  bool tableOnly = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table-only") == 0)
      tableOnly = true;
    else
      args.push_back(argv[i]);
  }
  table();
  if (tableOnly) return 0;
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
