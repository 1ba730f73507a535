// Circuit-to-CNF conversion on generated circuits of 1.25 x 10^5 to 10^6
// vertices, by both algorithms. A circuit is built from 1000 inputs by
// conjunctions, disjunctions, equivalences and if-then-else over recent
// results, results of a window of the last 2000 and inputs (deep and
// shared, with the locality of an unrolled model). The table gives, per size and algorithm, the
// conversion time (CPU, the best of five, each in a fresh manager), the vertices converted per
// second, the clauses made, and the ratio of the time to that of half the
// size. Goal: the ratio stays at or below 2 (linear conversion).
#include "support/tessel_startup.h"
#include "tessel/core/rbc/rbcInt.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Makes operators until the store holds the wanted number of vertices.
Rbc_t* generate(Rbc_Manager_t* m, std::uint64_t vertices) {
  std::mt19937 rng(2026);
  std::vector<Rbc_t*> pool;
  for (int i = 1; i <= 1000; ++i)
    pool.push_back(Rbc_GetIthVar(m, i));
  // Mostly the last few results; one in four a result of the last 2000 or
  // an input, as an unrolled model refers back to the previous frame.
  auto pick = [&]() {
    std::size_t n = pool.size();
    std::size_t window = n < 3000 ? n : 2000;
    std::size_t k = rng() % 4   ? n - 1 - rng() % 8
                    : rng() % 2 ? n - 1 - rng() % window
                                : rng() % 1000;
    return rng() & 1 ? Rbc_MakeNot(m, pool[k]) : pool[k];
  };
  Rbc_t* all = pool[0];
  while (m->dagManager->stats_created < vertices) {
    Rbc_t* r;
    switch (rng() % 4) {
    case 0:
      r = Rbc_MakeAnd(m, pick(), pick(), RBC_FALSE);
      break;
    case 1:
      r = Rbc_MakeOr(m, pick(), pick(), RBC_FALSE);
      break;
    case 2:
      r = Rbc_MakeIff(m, pick(), pick(), RBC_FALSE);
      break;
    default:
      r = Rbc_MakeIte(m, pick(), pick(), pick(), RBC_FALSE);
    }
    if (Rbc_IsConstant(m, r)) continue;
    pool.push_back(r);
    // Every result feeds the root, so the whole circuit is converted.
    if (rng() % 16 == 0) {
      Rbc_t* joined = Rbc_MakeIff(m, all, r, RBC_FALSE);
      if (!Rbc_IsConstant(m, joined)) all = joined;
    }
  }
  return all;
}

struct Run {
  double seconds;
  std::uint64_t vertices;
  int clauses;
};

Run convert(TesselEnv_ptr env, std::uint64_t size, Rbc_2CnfAlgorithm algorithm) {
  Run best{1e9, 0, 0};
  for (int rep = 0; rep < 5; ++rep) {
    Rbc_Manager_t* m = Rbc_ManagerAlloc(env, 0);
    Rbc_t* f = generate(m, size);
    Rbc_Clauses clauses;
    std::vector<int> vars;
    int literal;
    double start = cpu_seconds();
    Rbc_Convert2Cnf(m, f, 0, algorithm, &clauses, &vars, &literal);
    double t = cpu_seconds() - start;
    if (t < best.seconds)
      best = {t, m->dagManager->stats_created, static_cast<int>(clauses.size())};
    Rbc_ManagerFree(m);
  }
  return best;
}

} // namespace

int main() {
  test_support::TesselStartup up;
  std::printf("%-9s %9s %10s %14s %10s %8s\n", "algorithm", "vertices", "seconds", "vertices/s",
              "clauses", "x2 ratio");
  for (Rbc_2CnfAlgorithm algorithm : {RBC_TSEITIN_CONVERSION, RBC_SHERIDAN_CONVERSION}) {
    double previous = 0;
    for (std::uint64_t size = 125000; size <= 1000000; size *= 2) {
      Run r = convert(up.env, size, algorithm);
      std::printf("%-9s %9llu %10.3f %14.0f %10d", Rbc_CnfConversionAlgorithm2Str(algorithm),
                  static_cast<unsigned long long>(r.vertices), r.seconds,
                  static_cast<double>(r.vertices) / r.seconds, r.clauses);
      if (previous > 0)
        std::printf(" %8.2f\n", r.seconds / previous);
      else
        std::printf(" %8s\n", "-");
      previous = r.seconds;
    }
  }
  return 0;
}
