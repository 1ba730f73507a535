// Decision-diagram engine against BuDDy, same variable order, reordering
// off. Each formulation is written once, over a small adapter per package,
// so that both build the same functions by the same operations:
//   queens N     n-queens, one exclusion constraint per cell
//   mult N       every output bit of an N x N bit array multiplier
//                (operand bits interleaved)
//   3cnf V       conjunction, in order, of 3.5 V random 3-clauses over V
//                variables
//   circuit L    breadth-first reachability over a generated circuit of L
//                latches and L/4 inputs (random gates), clustered
//                transition relation and early quantification
//   image 64     relational-product image loop over a 64-bit synthetic
//                system from 1000 initial states
// plus sifting of an adder's sum bits from a bad initial order (ours only).
// The largest size of each is the largest whose runs stay under a minute
// here (queens 12, mult 13 and 3cnf 48 take longer with BuDDy).
//
// BuDDy runs twice per row: started small and left to grow (1<<16 nodes,
// 1<<14 cache entries, as this benchmark used to), and started as a user who
// knows the problem size would start it (the node table the growing run
// ended with, the same cache ratio), so that it never grows. Each run is a
// forked child, measured alone: processor time, and the peak resident
// memory it added (VmHWM at the end minus VmRSS at the start). A row gives
// the median of `--repeat` runs (default 3; the packages interleaved) and
// the ratios ours / BuDDy against either start (goal: time <= 0.75, memory
// <= 1.0 against the sized start), and the median and extremes of the
// time ratios ours / BuDDy sized of each round. Pin the program to one core:
//   taskset -c 2 build/bench/dd_bench --table-only
// Then the same workloads run as Google Benchmark timings (pass
// --benchmark_filter=... as usual; --table-only skips them).
#include "libs/dd/cudd/cudd.h"

#include <algorithm>
#include <bdd.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------- packages

struct Leaves {
  int r[4];
};
Leaves g_leaves;
DdManager* g_dd = nullptr;

// A referenced handle on one of our diagrams, with the operators of BuDDy's
// `bdd` class, so that one formulation serves both packages.
class OB {
public:
  OB() = default;
  explicit OB(DdNode* n) : n_(n) {
    if (n_) Cudd_Ref(n_);
  }
  OB(const OB& o) : OB(o.n_) {}
  OB& operator=(const OB& o) {
    if (o.n_) Cudd_Ref(o.n_);
    if (n_) Cudd_RecursiveDeref(g_dd, n_);
    n_ = o.n_;
    return *this;
  }
  ~OB() {
    if (n_) Cudd_RecursiveDeref(g_dd, n_);
  }
  DdNode* get() const { return n_; }
  OB operator&(const OB& o) const { return OB(Cudd_bddAnd(g_dd, n_, o.n_)); }
  OB operator|(const OB& o) const { return OB(Cudd_bddOr(g_dd, n_, o.n_)); }
  OB operator^(const OB& o) const { return OB(Cudd_bddXor(g_dd, n_, o.n_)); }
  OB operator!() const { return OB(Cudd_Not(n_)); }
  OB& operator&=(const OB& o) { return *this = *this & o; }
  OB& operator|=(const OB& o) { return *this = *this | o; }
  bool operator==(const OB& o) const { return n_ == o.n_; }
  bool operator!=(const OB& o) const { return n_ != o.n_; }

private:
  DdNode* n_ = nullptr;
};

// BuDDy's start: 0 nodes for the small growing start, else the node table
// to start with (the cache a quarter of it either way).
int g_buddyNodes = 0;
int g_buddyTableEnd = 0; // the node table a BuDDy run ended with

struct Ours {
  using B = OB;
  using Perm = std::vector<int>;
  static void start(int nvars) {
    auto leaf = [](int i) { return reinterpret_cast<CUDD_VALUE_TYPE>(&g_leaves.r[i]); };
    g_dd = Cudd_Init(0, 0, 256, 1 << 14, 0, leaf(0), leaf(1), leaf(2), leaf(3), nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    Cudd_bddIthVar(g_dd, nvars - 1);
  }
  static void stop() {
    Cudd_Quit(g_dd);
    g_dd = nullptr;
  }
  static B var(int i) { return B(Cudd_bddIthVar(g_dd, i)); }
  static B one() { return B(Cudd_ReadTrue(g_dd)); }
  static B zero() { return B(Cudd_ReadLogicFalse(g_dd)); }
  static B ite(const B& f, const B& g, const B& h) {
    return B(Cudd_bddIte(g_dd, f.get(), g.get(), h.get()));
  }
  static B cube(const std::vector<int>& vars) {
    std::vector<int> phase(static_cast<size_t>(Cudd_ReadSize(g_dd)), 2);
    for (int v : vars)
      phase[static_cast<size_t>(v)] = 1;
    return B(Cudd_CubeArrayToBdd(g_dd, phase.data()));
  }
  static B relprod(const B& f, const B& g, const B& cube) {
    return B(Cudd_bddAndAbstract(g_dd, f.get(), g.get(), cube.get()));
  }
  static Perm makePerm(const std::vector<int>& perm) { return perm; }
  static B replace(const B& f, Perm& perm) {
    return B(Cudd_bddPermute(g_dd, f.get(), perm.data()));
  }
  static double satcount(const B& f) {
    return Cudd_CountMinterm(g_dd, f.get(), Cudd_ReadSize(g_dd));
  }
};

struct Buddy {
  using B = bdd;
  using Perm = bddPair*;
  static std::vector<bddPair*>& pairs() {
    static std::vector<bddPair*> p;
    return p;
  }
  static void start(int nvars) {
    if (g_buddyNodes == 0) {
      bdd_init(1 << 16, 1 << 14);
    } else {
      bdd_init(g_buddyNodes, g_buddyNodes / 4);
    }
    bdd_setcacheratio(4);
    bdd_setvarnum(nvars);
    bdd_gbc_hook(nullptr);
  }
  static void stop() {
    g_buddyTableEnd = bdd_getallocnum();
    for (bddPair* p : pairs())
      bdd_freepair(p);
    pairs().clear();
    bdd_done();
  }
  static B var(int i) { return bdd_ithvar(i); }
  static B one() { return bddtrue; }
  static B zero() { return bddfalse; }
  static B ite(const B& f, const B& g, const B& h) { return bdd_ite(f, g, h); }
  static B cube(const std::vector<int>& vars) {
    B c = bddtrue;
    for (int v : vars)
      c &= bdd_ithvar(v);
    return c;
  }
  static B relprod(const B& f, const B& g, const B& cube) { return bdd_relprod(f, g, cube); }
  static Perm makePerm(const std::vector<int>& perm) {
    bddPair* p = bdd_newpair();
    for (size_t v = 0; v < perm.size(); ++v)
      bdd_setpair(p, static_cast<int>(v), perm[v]);
    pairs().push_back(p);
    return p;
  }
  static B replace(const B& f, Perm& perm) { return bdd_replace(f, perm); }
  static double satcount(const B& f) { return bdd_satcount(f); }
};

uint64_t lcg(uint64_t& seed) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return seed >> 33;
}

// The states reachable from init: breadth-first image steps, each the
// relational product with the clusters in order (quantifying the matching
// cube) and the renaming of next-state to current variables.
template <class P>
typename P::B reach(const typename P::B& init, const std::vector<typename P::B>& clusters,
                    const std::vector<typename P::B>& cubes, typename P::Perm& swap) {
  using B = typename P::B;
  B reached = init, frontier = init;
  while (frontier != P::zero()) {
    B p = frontier;
    for (size_t k = 0; k < clusters.size(); ++k)
      p = P::relprod(p, clusters[k], cubes[k]);
    B img = P::replace(p, swap);
    frontier = img & !reached;
    reached |= img;
  }
  return reached;
}

// ---------------------------------------------------------------- n-queens

// Variable X[i][j] has index i*N + j. Each cell: a queen there excludes its
// row, column and both diagonals; each row holds a queen.
template <class P> double queens(int N) {
  using B = typename P::B;
  P::start(N * N);
  double sols = 0;
  {
    auto X = [&](int i, int j) { return P::var(i * N + j); };
    B queen = P::one();
    for (int i = 0; i < N; ++i) {
      B row = P::zero();
      for (int j = 0; j < N; ++j)
        row |= X(i, j);
      queen &= row;
    }
    for (int i = 0; i < N; ++i) {
      for (int j = 0; j < N; ++j) {
        B excl = P::one();
        for (int k = 0; k < N; ++k) {
          if (k != j) excl &= !X(i, k);
          if (k != i) excl &= !X(k, j);
          int d = k - i;
          if (d != 0 && j + d >= 0 && j + d < N) excl &= !X(k, j + d);
          if (d != 0 && j - d >= 0 && j - d < N) excl &= !X(k, j - d);
        }
        queen &= (!X(i, j)) | excl;
      }
    }
    sols = P::satcount(queen);
  }
  P::stop();
  return sols;
}

// ---------------------------------------------------------------- multiplier

// Operand bits a_i = 2i, b_i = 2i+1. Shift-and-add with ripple carries; the
// answer weighs each output bit's minterms by its position.
template <class P> double multiplier(int N) {
  using B = typename P::B;
  P::start(2 * N);
  double answer = 0;
  {
    std::vector<B> acc(static_cast<size_t>(2 * N), P::zero());
    for (int i = 0; i < N; ++i) {
      B carry = P::zero();
      for (int j = 0; j < N; ++j) {
        B& s = acc[static_cast<size_t>(i + j)];
        B p = P::var(2 * i) & P::var(2 * j + 1);
        B half = s ^ p;
        B nc = (s & p) | (carry & half);
        s = half ^ carry;
        carry = nc;
      }
      acc[static_cast<size_t>(i + N)] = carry;
    }
    for (int k = 0; k < 2 * N; ++k)
      answer += (k + 1) * P::satcount(acc[static_cast<size_t>(k)]);
  }
  P::stop();
  return answer;
}

// ---------------------------------------------------------------- random 3-CNF

// 3.5 V clauses of three distinct variables with random signs, conjoined in
// the order drawn.
template <class P> double cnf3(int V) {
  using B = typename P::B;
  P::start(V);
  double answer = 0;
  {
    uint64_t seed = 42;
    B f = P::one();
    int clauses = V * 7 / 2;
    for (int c = 0; c < clauses; ++c) {
      int v[3];
      for (int k = 0; k < 3; ++k) {
        bool fresh;
        do {
          v[k] = static_cast<int>(lcg(seed) % static_cast<uint64_t>(V));
          fresh = true;
          for (int m = 0; m < k; ++m)
            fresh = fresh && v[m] != v[k];
        } while (!fresh);
      }
      B clause = P::zero();
      for (int k = 0; k < 3; ++k)
        clause |= (lcg(seed) & 1) ? P::var(v[k]) : !P::var(v[k]);
      f &= clause;
    }
    answer = P::satcount(f);
  }
  P::stop();
  return answer;
}

// ---------------------------------------------------------------- circuit

// L latches (current x_i = 2i, next 2i+1) and L/4 inputs (2L + j). Latch i
// takes x_i op (x_{i+d} op (x_{i-1} op in_r)) with random operators (and,
// or, xor), signs, distance d in 1..4 and input r (indices mod L). The
// transition relation is one cluster per 4 latches, each quantifying the
// current variables and inputs no later cluster reads. Breadth-first
// reachability from the all-zero state; the answer is the reached set's
// minterm count.
template <class P> double circuit(int L) {
  using B = typename P::B;
  int I = L / 4;
  P::start(2 * L + I);
  double answer = 0;
  {
    uint64_t seed = 7;
    auto x = [&](int i) { return P::var(2 * (((i % L) + L) % L)); };
    auto op = [&](const B& a, const B& b) -> B {
      uint64_t r = lcg(seed);
      B la = (r & 4) ? !a : a;
      B lb = (r & 8) ? !b : b;
      switch (r % 3) {
      case 0:
        return la & lb;
      case 1:
        return la | lb;
      default:
        return la ^ lb;
      }
    };
    constexpr int kPer = 4;
    int nclusters = (L + kPer - 1) / kPer;
    std::vector<B> clusters(static_cast<size_t>(nclusters), P::one());
    // The last cluster that reads each variable.
    std::vector<int> lastUse(static_cast<size_t>(2 * L + I), -1);
    for (int i = 0; i < L; ++i) {
      int d = 1 + static_cast<int>(lcg(seed) % 4);
      int r = static_cast<int>(lcg(seed) % static_cast<uint64_t>(I));
      B g = op(x(i), op(x(i + d), op(x(i - 1), P::var(2 * L + r))));
      int k = i / kPer;
      clusters[static_cast<size_t>(k)] &= !(P::var(2 * i + 1) ^ g);
      for (int v : {2 * i, 2 * (((i + d) % L)), 2 * ((i - 1 + L) % L), 2 * L + r})
        lastUse[static_cast<size_t>(v)] = std::max(lastUse[static_cast<size_t>(v)], k);
    }
    std::vector<B> cubes;
    for (int k = 0; k < nclusters; ++k) {
      std::vector<int> vars;
      for (int v = 0; v < 2 * L + I; ++v)
        if (lastUse[static_cast<size_t>(v)] == k) vars.push_back(v);
      cubes.push_back(P::cube(vars));
    }
    std::vector<int> perm(static_cast<size_t>(2 * L + I));
    for (int v = 0; v < 2 * L + I; ++v)
      perm[static_cast<size_t>(v)] = v < 2 * L ? (v ^ 1) : v;
    typename P::Perm swap = P::makePerm(perm);
    B init = P::one();
    for (int i = 0; i < L; ++i)
      init &= !x(i);
    answer = P::satcount(reach<P>(init, clusters, cubes, swap));
  }
  P::stop();
  return answer;
}

// ---------------------------------------------------------------- image loop

// A 64-bit nondeterministic system: bit i keeps its value while bit i+1 is
// 0; otherwise it may take any value that implies not bit i+3 (indices mod
// 64). Current bit i is variable 2i, its next-state copy 2i+1. One cluster
// per 8 bits, applied in order, each quantifying the current bits no later
// cluster reads (cluster 7 reads bits 0..2 of cluster 0, so those go with
// it); breadth-first image steps from one state, accumulating the reached
// states until the fixpoint; repeated from `steps` pseudo-random initial
// states (the same in both packages).
constexpr int kCounters = 8, kBits = 8, kState = kCounters * kBits;
int kImageSteps = 1000;

template <class P> double image(int steps) {
  using B = typename P::B;
  P::start(2 * kState);
  double count = 0;
  {
    auto bit = [&](int i) { return P::var(2 * (i % kState)); };
    auto nbit = [&](int i) { return P::var(2 * (i % kState) + 1); };
    std::vector<B> clusters, cubes;
    for (int k = 0; k < kCounters; ++k) {
      B t = P::one();
      std::vector<int> vars;
      for (int b = 0; b < kBits; ++b) {
        int i = k * kBits + b;
        t &= P::ite(bit(i + 1), (!nbit(i)) | (!bit(i + 3)), !(nbit(i) ^ bit(i)));
        if (k != 0 || b >= 3) vars.push_back(2 * i);
      }
      if (k == kCounters - 1)
        for (int b = 0; b < 3; ++b)
          vars.push_back(2 * b);
      clusters.push_back(t);
      cubes.push_back(P::cube(vars));
    }
    std::vector<int> perm(2 * kState);
    for (int v = 0; v < 2 * kState; ++v)
      perm[static_cast<size_t>(v)] = v ^ 1;
    typename P::Perm swap = P::makePerm(perm);
    uint64_t seed = 12345;
    B init;
    for (int run = 0; run < steps; ++run) {
      init = P::one();
      for (int i = 0; i < kState; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        bool one = (seed >> 61) == 0; // one bit in eight
        init &= one ? bit(i) : !bit(i);
      }
      count += P::satcount(reach<P>(init, clusters, cubes, swap));
    }
  }
  P::stop();
  return count;
}

// ---------------------------------------------------------------- sifting

// Sum bits of an n-bit adder with all a bits above all b bits (bad order).
struct SiftResult {
  int before, after;
};
SiftResult siftAdder(int n) {
  Ours::start(2 * n);
  SiftResult res{};
  {
    auto a = [&](int i) { return Ours::var(i); };
    auto b = [&](int i) { return Ours::var(n + i); };
    std::vector<OB> sums;
    OB carry = Ours::zero();
    for (int i = 0; i < n; ++i) {
      OB ab = a(i) ^ b(i);
      sums.push_back(ab ^ carry);
      carry = (a(i) & b(i)) | (ab & carry);
    }
    sums.push_back(carry);
    auto shared = [&] {
      int total = 0;
      for (OB& r : sums)
        total += Cudd_DagSize(r.get());
      return total;
    };
    res.before = shared();
    Cudd_ReduceHeap(g_dd, CUDD_REORDER_SIFT_CONVERGE, 1);
    res.after = shared();
  }
  Ours::stop();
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

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct Measure {
  double seconds = 0;
  long peakKb = 0;
  double answer = 0;
  int buddyTable = 0; // the node table BuDDy ended with
};

// Runs the workload in a child process and reports its processor time, the
// peak memory it added and its answer.
Measure inChild(const std::function<double()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    long base = readStatusKb("VmRSS:");
    double t0 = cpuSeconds();
    double answer = work();
    Measure m{cpuSeconds() - t0, readStatusKb("VmHWM:") - base, answer, g_buddyTableEnd};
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

template <class T> T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int g_repeat = 3;
bool g_grownOnce = false;

// The median and the extremes of a list of ratios.
struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

// One row: ours, BuDDy grown, BuDDy sized, interleaved `g_repeat` times
// (the grown start only in the first round with --grown-once). Besides the
// medians of each side, the ratios of the runs of one round, whose sides ran
// minutes apart at most: their median and extremes show how far the
// machine moved the row.
void row(const std::string& name, const std::function<double()>& ours,
         const std::function<double()>& theirs) {
  std::vector<double> ts[3];
  std::vector<long> ms[3];
  std::vector<double> roundRatios;
  double answers[3] = {0, 0, 0};
  int table = 0;
  for (int r = 0; r < g_repeat; ++r) {
    double roundTime[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      if (k == 1 && r > 0 && g_grownOnce) continue;
      g_buddyNodes = k == 2 ? table : 0;
      Measure m = inChild(k == 0 ? ours : theirs);
      if (k == 1 && r == 0) table = m.buddyTable;
      ts[k].push_back(m.seconds);
      ms[k].push_back(m.peakKb);
      answers[k] = m.answer;
      roundTime[k] = m.seconds;
    }
    if (roundTime[2] > 0) roundRatios.push_back(roundTime[0] / roundTime[2]);
  }
  g_buddyNodes = 0;
  double t[3], m[3];
  for (int k = 0; k < 3; ++k) {
    t[k] = median(ts[k]);
    m[k] = static_cast<double>(median(ms[k])) / 1024.0;
  }
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  bool same = answers[0] == answers[1] && answers[0] == answers[2];
  Spread rounds = spread(roundRatios);
  std::printf("%-14s %8.3f %8.3f %8.3f %5.2f %5.2f  %8.1f %8.1f %8.1f %5.2f %5.2f %9d  "
              "%5.2f [%4.2f-%4.2f]  %s\n",
              name.c_str(), t[0], t[1], t[2], ratio(t[0], t[1]), ratio(t[0], t[2]), m[0], m[1],
              m[2], ratio(m[0], m[1]), ratio(m[0], m[2]), table, rounds.median, rounds.low,
              rounds.high, same ? "same answer" : "ANSWERS DIFFER");
  if (!same) std::printf("  ours %g buddy %g / %g\n", answers[0], answers[1], answers[2]);
  std::fflush(stdout);
}

struct Row {
  std::string name;
  std::function<double()> ours, theirs;
};

std::vector<Row> rows() {
  std::vector<Row> r;
  for (int n = 8; n <= 11; ++n)
    r.push_back({"queens " + std::to_string(n), [n] { return queens<Ours>(n); },
                 [n] { return queens<Buddy>(n); }});
  for (int n : {10, 11, 12})
    r.push_back({"mult " + std::to_string(n), [n] { return multiplier<Ours>(n); },
                 [n] { return multiplier<Buddy>(n); }});
  for (int v : {36, 40, 44})
    r.push_back({"3cnf " + std::to_string(v), [v] { return cnf3<Ours>(v); },
                 [v] { return cnf3<Buddy>(v); }});
  for (int l : {24, 32, 40})
    r.push_back({"circuit " + std::to_string(l), [l] { return circuit<Ours>(l); },
                 [l] { return circuit<Buddy>(l); }});
  r.push_back({"image 64", [] { return image<Ours>(kImageSteps); },
               [] { return image<Buddy>(kImageSteps); }});
  return r;
}

// Whether a row is selected: no filter, or its name contains one of the
// filter's comma-separated texts.
bool selected(const std::string& name, const std::string& only) {
  if (only.empty()) return true;
  size_t start = 0;
  while (start <= only.size()) {
    size_t end = only.find(',', start);
    if (end == std::string::npos) end = only.size();
    std::string part = only.substr(start, end - start);
    if (!part.empty() && name.find(part) != std::string::npos) return true;
    start = end + 1;
  }
  return false;
}

void table(const std::string& only) {
  std::printf("%-14s %8s %8s %8s %5s %5s  %8s %8s %8s %5s %5s %9s  %s\n", "", "ours", "buddy",
              "buddy", "time", "time", "ours", "buddy", "buddy", "mem", "mem", "buddy",
              "time / sized by round");
  std::printf("%-14s %8s %8s %8s %5s %5s  %8s %8s %8s %5s %5s %9s  %s\n", "workload", "cpu s",
              "grown s", "sized s", "/grwn", "/szd", "MB", "grown MB", "sized MB", "/grwn", "/szd",
              "nodes", "median [low-high]");
  for (const Row& r : rows()) {
    if (!selected(r.name, only)) continue;
    row(r.name, r.ours, r.theirs);
  }
  if (!selected("sift adder", only)) return;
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
    benchmark::DoNotOptimize(queens<Ours>(static_cast<int>(st.range(0))));
}
void BM_QueensBuddy(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(queens<Buddy>(static_cast<int>(st.range(0))));
}
void BM_ImageOurs(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(image<Ours>(kImageSteps));
}
void BM_ImageBuddy(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(image<Buddy>(kImageSteps));
}
void BM_MultOurs(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(multiplier<Ours>(static_cast<int>(st.range(0))));
}
void BM_CnfOurs(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(cnf3<Ours>(static_cast<int>(st.range(0))));
}
void BM_CircuitOurs(benchmark::State& st) {
  for (auto _ : st)
    benchmark::DoNotOptimize(circuit<Ours>(static_cast<int>(st.range(0))));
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
BENCHMARK(BM_MultOurs)->Arg(10)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CnfOurs)->Arg(36)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircuitOurs)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SiftAdder)->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond);

} // namespace

// Own options: --table-only, --repeat=N (runs per row, median),
// --grown-once (BuDDy's growing start in the first round only),
// --rows=TEXT[,TEXT...] (only the rows whose name contains one of them).
int main(int argc, char** argv) {
  bool tableOnly = false;
  std::string only;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table-only") == 0) {
      tableOnly = true;
    } else if (std::strncmp(argv[i], "--repeat=", 9) == 0) {
      g_repeat = std::max(1, std::atoi(argv[i] + 9));
    } else if (std::strcmp(argv[i], "--grown-once") == 0) {
      g_grownOnce = true;
    } else if (std::strncmp(argv[i], "--rows=", 7) == 0) {
      only = argv[i] + 7;
    } else {
      args.push_back(argv[i]);
    }
  }
  table(only);
  if (tableOnly) return 0;
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
