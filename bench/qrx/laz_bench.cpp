// The solver on hard conjunctions over the integers, 6 to 60 variables,
// against the `z3` binary: knapsack equalities over bounded variables
// (satisfiable through a hidden point, and unsatisfiable by parity),
// systems of equalities with coefficients in the thousands to hundreds of
// thousands around a hidden integer point, thin slabs between parallel
// inequalities, and sparse inequalities around a hidden point. Both sides
// read the same SMT-LIB file and decide it as a user gets it: z3 as a
// process, our side in a fresh solver environment of the default
// configuration (read, asserted, solved, destroyed), so both times include
// reading the problem. Both sides run under the same limit on processor
// time (z3 is stopped by the system, our side through the environment's
// termination test). A side that gives up in any run (the time limit, or
// for our side a limit of its search such as the bound on integer
// branches, theory.la.laz_branch_and_bound_limit) gives up on the row; such
// a row is reported with the reason and left out of the totals.
// Every row also shows each round's time of both sides. Options of the
// solver given after the limit (name=value) configure our side.
// Usage: qrx_laz_bench [filter-substring [runs [limit-seconds [option ...]]]]
#include "solve_file.h"
#include "support/dimacs.h"
#include "z3_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using bench_support::median;
using bench_support::run_z3;

// Σ a·x ⋈ k with integer coefficients.
struct Constraint {
  std::vector<std::pair<long, int>> monos;
  int rel; // 0 <=, 1 >=, 2 =
  long k;
};

struct Problem {
  int nvars = 0;
  std::vector<Constraint> cons;
};

long pick(std::mt19937& rng, long lo, long hi) {
  return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1));
}

void box(Problem& p, const std::vector<long>& at, long radius) {
  for (int i = 0; i < p.nvars; ++i) {
    p.cons.push_back({{{1, i}}, 1, at[static_cast<std::size_t>(i)] - radius});
    p.cons.push_back({{{1, i}}, 0, at[static_cast<std::size_t>(i)] + radius});
  }
}

long value_at(const Constraint& c, const std::vector<long>& at) {
  long s = 0;
  for (const auto& [a, i] : c.monos)
    s += a * at[static_cast<std::size_t>(i)];
  return s;
}

// A hidden point with coordinates in [-r, r], and a box of the given
// radius around it.
std::vector<long> hidden_point(Problem& p, std::mt19937& rng, long r, long radius) {
  std::vector<long> at;
  for (int i = 0; i < p.nvars; ++i)
    at.push_back(pick(rng, -r, r));
  box(p, at, radius);
  return at;
}

// Up to `terms` monomials over distinct variables, coefficients from coeff(t).
template <class Coeff>
std::vector<std::pair<long, int>> row(std::mt19937& rng, int n, int terms, Coeff coeff) {
  std::vector<std::pair<long, int>> monos;
  for (int t = 0; t < terms; ++t) {
    const int i = static_cast<int>(rng() % static_cast<unsigned>(n));
    bool dup = false;
    for (const auto& mono : monos)
      dup = dup || mono.second == i;
    if (!dup) monos.emplace_back(coeff(t), i);
  }
  return monos;
}

// m knapsack equalities over n variables in [0, u]; satisfiable at a
// hidden point, or (odd) with even weights and an odd capacity.
Problem knapsack(int n, int m, long u, bool odd, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Problem p;
  p.nvars = n;
  std::vector<long> at;
  for (int i = 0; i < n; ++i)
    at.push_back(pick(rng, 0, u));
  for (int i = 0; i < n; ++i) {
    p.cons.push_back({{{1, i}}, 1, 0});
    p.cons.push_back({{{1, i}}, 0, u});
  }
  for (int j = 0; j < m; ++j) {
    Constraint c{{}, 2, 0};
    for (int i = 0; i < n; ++i)
      c.monos.emplace_back(odd ? 2 * pick(rng, 5, 50) : pick(rng, 10, 100), i);
    c.k = value_at(c, at) + (odd && j == 0 ? 1 : 0);
    p.cons.push_back(c);
  }
  return p;
}

// m equalities with coefficients of the given size over n variables, each
// over a few variables, around a hidden integer point.
Problem big_equalities(int n, int m, long size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Problem p;
  p.nvars = n;
  const std::vector<long> at = hidden_point(p, rng, 50, 1000);
  for (int j = 0; j < m; ++j) {
    Constraint c{
        row(rng, n, 4, [&](int) { return pick(rng, size / 10, size) * (rng() % 2 == 0 ? 1 : -1); }),
        2, 0};
    c.k = value_at(c, at);
    p.cons.push_back(c);
  }
  return p;
}

// Pairs of parallel inequalities c <= Σ a·x <= c + 1 with even-heavy
// coefficients over a box: many rational points, few integer ones.
Problem slabs(int n, int m, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Problem p;
  p.nvars = n;
  const std::vector<long> at = hidden_point(p, rng, 10, 15);
  for (int j = 0; j < m; ++j) {
    Constraint c{row(rng, n, 5, [&](int t) { return 2 * pick(rng, 1, 9) + (t == 0 ? 1 : 0); }), 1,
                 0};
    c.k = value_at(c, at) - pick(rng, 0, 1);
    p.cons.push_back(c);
    c.rel = 0;
    c.k += 1;
    p.cons.push_back(c);
  }
  return p;
}

// Sparse inequalities that hold at a hidden point, over a box.
Problem sparse(int n, int m, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Problem p;
  p.nvars = n;
  const std::vector<long> at = hidden_point(p, rng, 20, 40);
  for (int j = 0; j < m; ++j) {
    const int rel = static_cast<int>(rng() % 2);
    Constraint c{row(rng, n, 3, [&](int) { return pick(rng, -9, 9) | 1; }), rel, 0};
    c.k = value_at(c, at) + (c.rel == 0 ? pick(rng, 0, 2) : -pick(rng, 0, 2));
    p.cons.push_back(c);
  }
  return p;
}

std::string smtlib(const Problem& p) {
  std::ostringstream out;
  out << "(set-logic QF_LIA)\n";
  for (int i = 0; i < p.nvars; ++i)
    out << "(declare-fun x" << i << " () Int)\n";
  for (const Constraint& c : p.cons) {
    out << "(assert (" << (c.rel == 0 ? "<=" : c.rel == 1 ? ">=" : "=") << " (+ 0";
    for (const auto& [a, i] : c.monos)
      out << " (* " << (a < 0 ? "(- " + std::to_string(-a) + ")" : std::to_string(a)) << " x" << i
          << ")";
    out << ") " << (c.k < 0 ? "(- " + std::to_string(-c.k) + ")" : std::to_string(c.k)) << "))\n";
  }
  out << "(check-sat)\n";
  return out.str();
}

// The process's processor time at which our side's search is stopped. The
// search polls the test at every simplex step; the clock is read on every
// 64th poll, so that reading it costs next to nothing.
struct CpuDeadline {
  double at;
  unsigned polls = 0;
};

int past_deadline(void* data) {
  auto* d = static_cast<CpuDeadline*>(data);
  return ++d->polls % 64 == 0 && cpu(RUSAGE_SELF) > d->at ? 1 : 0;
}

// Our side on the SMT-LIB file, as a user of the solver gets it, stopped
// once this process has used `seconds` more processor time. 1 sat, 0 unsat,
// -1 undecided; `why` is the solver's message for an undecided answer (the
// time limit, or a limit of the search such as
// theory.la.laz_branch_and_bound_limit).
int solve(const std::string& path, double seconds, std::string* why,
          const std::vector<std::string>& options) {
  CpuDeadline deadline{cpu(RUSAGE_SELF) + seconds};
  return bench_support::solve_smtlib2_file(path, past_deadline, &deadline, why, options);
}

// Every round's time, in the order of the rounds.
std::string rounds(const std::vector<double>& times) {
  std::string out;
  char buf[32];
  for (double t : times) {
    std::snprintf(buf, sizeof buf, " %.3f", t);
    out += buf;
  }
  return out;
}

} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int limit = argc > 3 ? std::max(1, std::atoi(argv[3])) : 60;
  const std::vector<std::string> options(argv + std::min(argc, 4), argv + argc);
  for (const std::string& o : options)
    std::printf("option %s\n", o.c_str());
  const std::vector<std::pair<std::string, std::function<Problem()>>> instances = {
      {"knapsack-20x2", [] { return knapsack(20, 2, 1, false, 1); }},
      {"knapsack-30x2", [] { return knapsack(30, 2, 1, false, 22); }},
      {"knapsack-40x2", [] { return knapsack(40, 2, 1, false, 42); }},
      {"knapsack-50x2", [] { return knapsack(50, 2, 1, false, 43); }},
      {"knapsack-parity-60x2", [] { return knapsack(60, 2, 3, true, 5); }},
      {"bigeq-6x3-1e4", [] { return big_equalities(6, 3, 10000, 44); }},
      {"bigeq-6x3-1e5", [] { return big_equalities(6, 3, 100000, 50); }},
      {"bigeq-8x4-1e3", [] { return big_equalities(8, 4, 1000, 46); }},
      {"bigeq-7x4-1e5", [] { return big_equalities(7, 4, 100000, 51); }},
      {"slabs-20x8", [] { return slabs(20, 8, 10); }},
      {"slabs-25x10", [] { return slabs(25, 10, 48); }},
      {"sparse-40x60", [] { return sparse(40, 60, 35); }},
      {"sparse-60x90", [] { return sparse(60, 90, 49); }},
  };
  std::printf("%-22s %6s %9s %9s %7s   (medians over %d runs, limit %d s of processor time)\n",
              "instance", "answer", "z3 s", "laz s", "ratio", runs, limit);
  double total_z3 = 0, total_laz = 0;
  int disagreements = 0, left_out = 0;
  for (const auto& [name, make] : instances) {
    if (name.find(filter) == std::string::npos) continue;
    const Problem p = make();
    const std::string file = test_support::write_temp("laz-" + name, smtlib(p));
    std::vector<double> zt, et;
    int zanswer = -1, eanswer = -1;
    std::string why;
    // A side that gave up in one run gave up on the row.
    for (int r = 0; r < runs; ++r) {
      double t0 = cpu(RUSAGE_CHILDREN);
      const int za = run_z3(file, limit, true);
      zt.push_back(cpu(RUSAGE_CHILDREN) - t0);
      zanswer = r == 0 || zanswer >= 0 ? za : zanswer;
      t0 = cpu(RUSAGE_SELF);
      std::string w;
      const int ea = solve(file, limit, &w, options);
      et.push_back(cpu(RUSAGE_SELF) - t0);
      if (ea < 0 && why.empty()) why = w;
      eanswer = r == 0 || eanswer >= 0 ? ea : eanswer;
    }
    std::remove(file.c_str());
    const double z = median(zt), e = median(et);
    const char* answer = zanswer == 1 ? "sat" : zanswer == 0 ? "unsat" : "?";
    if (zanswer >= 0 && eanswer >= 0 && zanswer != eanswer) {
      ++disagreements;
      std::printf("%-22s z3 answers %d, laz %d\n", name.c_str(), zanswer, eanswer);
      continue;
    }
    if (zanswer < 0 || eanswer < 0) {
      ++left_out;
      // The answer of the side that decided, if one did.
      if (zanswer < 0) answer = eanswer == 1 ? "sat" : eanswer == 0 ? "unsat" : "?";
      std::printf("%-22s %6s %9.3f %9.3f %7s   (%s gave up%s%s; rounds z3%s, laz%s)\n",
                  name.c_str(), answer, z, e, "-",
                  zanswer < 0 && eanswer < 0 ? "both"
                  : zanswer < 0              ? "z3"
                                             : "laz",
                  eanswer < 0 ? ": " : "", eanswer < 0 ? why.c_str() : "", rounds(zt).c_str(),
                  rounds(et).c_str());
      continue;
    }
    total_z3 += z;
    total_laz += e;
    std::printf("%-22s %6s %9.3f %9.3f %7.2f   (rounds z3%s, laz%s)\n", name.c_str(), answer, z, e,
                z > 0 ? e / z : 0.0, rounds(zt).c_str(), rounds(et).c_str());
  }
  std::printf("%-22s %6s %9.3f %9.3f %7.2f\n", "total", "", total_z3, total_laz,
              total_z3 > 0 ? total_laz / total_z3 : 0.0);
  std::printf("%d disagreements, %d rows left out\n", disagreements, left_out);
  return disagreements == 0 ? 0 : 1;
}
