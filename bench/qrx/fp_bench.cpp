// The floating-point theory solver through the CDCL engine against peer
// binaries on generated QF_FP families at half and single precision: laws
// of the arithmetic that no value breaks (unsat: x * 1 = x, x + 0 = x,
// monotonicity of addition, commutativity of addition) and constraints a
// value meets (sat: factors of a product, a square root in a range, a
// quotient). Each instance is built once as engine terms (a conjunction of
// literals, each asserted as a unit clause) and once as SMT-LIB text for the
// peer: `z3` on the half-precision rows, `cvc5` (when found on the path,
// else `z3`) on the single-precision rows.
//
// The main table runs the engines of "theory.fp.mode" 2 (intervals), 0
// (lazy bit-blasting) and 1 (eager bit-blasting, the default) on every row,
// interleaved with the peer run by run. The whole program is pinned to one
// processor (the first one it may run on: start it under `taskset -c N`),
// and every side of every run is a child process under a processor-time cap
// (seconds, third argument, 60 by default), its time taken from the
// children's resource usage: a side that reaches the cap shows "cap" and
// counts the cap in the totals (a lower bound, marked ">"), and is not run
// again on that row. A row gives the median of each side and its ratio to
// the peer; a side whose answer disagrees with the peer's aborts the
// program's success. The interval engine has no projections for square
// roots, so it sits out the square-root rows ("-").
//
// A fourth argument of mode digits ("1", "21") runs only those modes, in
// that order. With "blast" as the fourth argument the program prints
// instead the eager engine in bit-blast modes 0, 1 and 2 and a solver
// environment with default settings ("env"), which simplifies and
// preprocesses the terms before the engine sees them, as a user of the
// solver gets it.
// Usage: qrx_fp_bench [filter-substring [runs [cap-seconds [modes|blast]]]]
// (3 runs, a 60 s cap and modes 2, 0 and 1 by default).
#include "support/dimacs.h"
#include "z3_peer.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/env/Environment.h"
#include "qrx/fp/FPSolverInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qrx::IEEEFloat;
using qrx::Term_;

// A term built twice: as engine terms and as SMT-LIB text.
struct E {
  const Term_* q;
  std::string s;
};

// The terms of one format (e exponent bits, s stored fraction bits).
struct Builder {
  Builder(qrx::TermManager& m, unsigned long e, unsigned long s) : tm(m), e(e), s(s) {}
  qrx::TermManager& tm;
  unsigned long e, s;
  std::string decls;
  std::vector<std::pair<E, bool>> lits; // the conjunction: atoms and their polarity

  std::string sort() const {
    return "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(s + 1) + ")";
  }
  E var(const std::string& name) {
    decls += "(declare-fun " + name + " () " + sort() + ")\n";
    return {tm.make_constant(tm.make_symbol(name, tm.get_fp_type(e, s))), name};
  }
  // The value of p / q rounded to nearest even.
  E num(long p, long q = 1) {
    const IEEEFloat v = IEEEFloat::from_number(
        qrx::QNumber(p) / qrx::QNumber(q), IEEEFloat::format(e, s), IEEEFloat::ROUND_NEAREST_EVEN);
    const unsigned long long bits = std::stoull(v.get_bits().to_str());
    auto field = [bits](unsigned long lo, unsigned long w) {
      std::string b = "#b";
      for (unsigned long i = w; i-- > 0;)
        b += ((bits >> (lo + i)) & 1) ? '1' : '0';
      return b;
    };
    return {tm.make_fp_bits_number(v.get_bits(), e, s),
            "(fp " + field(e + s, 1) + " " + field(s, e) + " " + field(0, s) + ")"};
  }
  E rne() { return {tm.make_fprounding_even(), "RNE"}; }
  E rtp() { return {tm.make_fprounding_plus_inf(), "RTP"}; }
  E add(const E& rm, const E& a, const E& b) {
    return {tm.make_fp_add(rm.q, a.q, b.q), "(fp.add " + rm.s + " " + a.s + " " + b.s + ")"};
  }
  E mul(const E& rm, const E& a, const E& b) {
    return {tm.make_fp_mul(rm.q, a.q, b.q), "(fp.mul " + rm.s + " " + a.s + " " + b.s + ")"};
  }
  E div(const E& rm, const E& a, const E& b) {
    return {tm.make_fp_div(rm.q, a.q, b.q), "(fp.div " + rm.s + " " + a.s + " " + b.s + ")"};
  }
  E sqrt(const E& rm, const E& a) {
    return {tm.make_fp_sqrt(rm.q, a.q), "(fp.sqrt " + rm.s + " " + a.s + ")"};
  }
  E same(const E& a, const E& b) {
    return {tm.make_equal(a.q, b.q), "(= " + a.s + " " + b.s + ")"};
  }
  E feq(const E& a, const E& b) {
    return {tm.make_fp_equal(a.q, b.q), "(fp.eq " + a.s + " " + b.s + ")"};
  }
  E lt(const E& a, const E& b) {
    return {tm.make_fp_lt(a.q, b.q), "(fp.lt " + a.s + " " + b.s + ")"};
  }
  E le(const E& a, const E& b) {
    return {tm.make_fp_le(a.q, b.q), "(fp.leq " + a.s + " " + b.s + ")"};
  }
  E isnan(const E& a) { return {tm.make_fp_isnan(a.q), "(fp.isNaN " + a.s + ")"}; }
  void require(const E& atom, bool positive = true) { lits.emplace_back(atom, positive); }
  std::string smtlib() const {
    std::string text = "(set-logic QF_FP)\n" + decls;
    for (const auto& [atom, positive] : lits)
      text += "(assert " + (positive ? atom.s : "(not " + atom.s + ")") + ")\n";
    return text + "(check-sat)\n";
  }
};

using Family = std::function<void(Builder&)>;

// NaN aside, x * 1 = x (signed zeros and infinities included).
const Family mul_one = [](Builder& b) {
  const E x = b.var("x");
  b.require(b.isnan(x), false);
  b.require(b.same(b.mul(b.rne(), x, b.num(1)), x), false);
};

// x + 0 = x in value for every x that is not NaN.
const Family add_zero = [](Builder& b) {
  const E x = b.var("x");
  b.require(b.isnan(x), false);
  b.require(b.feq(b.add(b.rne(), x, b.num(0)), x), false);
};

// Rounding keeps the order: x <= y gives x + c <= y + c.
const Family add_monotone = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y"), c = b.var("c");
  b.require(b.le(x, y));
  b.require(b.lt(b.add(b.rtp(), y, c), b.add(b.rtp(), x, c)));
};

// x + y and y + x are the same value, NaN and zeros included.
const Family add_commutes = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y");
  b.require(b.same(b.add(b.rne(), x, y), b.add(b.rne(), y, x)), false);
};

// Two different factors above 1.5 whose product is 6.
const Family factors = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y");
  b.require(b.feq(b.mul(b.rne(), x, y), b.num(6)));
  b.require(b.lt(b.num(3, 2), x));
  b.require(b.lt(b.num(3, 2), y));
  b.require(b.feq(x, y), false);
};

// A square root strictly between 2 and 2.5.
const Family root_range = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y");
  b.require(b.feq(b.sqrt(b.rne(), x), y));
  b.require(b.lt(b.num(2), y));
  b.require(b.lt(y, b.num(5, 2)));
};

// A quotient of a tenth, with a divisor above 3.
const Family quotient = [](Builder& b) {
  const E x = b.var("x"), y = b.var("y");
  b.require(b.feq(b.div(b.rne(), x, y), b.num(1, 10)));
  b.require(b.lt(b.num(3), y));
};

// Solves the conjunction through the CDCL engine with the floating-point
// solver of config; 1 sat, 0 unsat.
int run_solver(const Family& family, unsigned long e, unsigned long s, qrx::Configuration& config) {
  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier(tm);
  tm.set_simplifier(&simplifier);
  qrx::DpllSolver engine(&config.dpll, &tm);
  qrx::TheoryManager manager(&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers);
  manager.add_solver(std::make_unique<qrx::FPSolverInterface>(&config.theory.fp, &tm, &engine));
  engine.set_theory_manager(&manager);
  Builder b(tm, e, s);
  family(b);
  for (const auto& [atom, positive] : b.lits) {
    int v = -1;
    engine.make_proxy(atom.q, &v);
    std::vector<qrx::dpll::Lit> unit{qrx::dpll::mk_lit(v, !positive)};
    engine.add_clause_inplace(unit, false, false);
  }
  return engine.solve() ? 1 : 0;
}

// The engine of "theory.fp.mode" mode (the eager one in its default
// bit-blast mode).
int run_mode(const Family& family, unsigned long e, unsigned long s, int mode) {
  qrx::Configuration config;
  config.theory.fp.mode = mode;
  config.theory.fp.bv_combination_enabled = false;
  return run_solver(family, e, s, config);
}

// The eager engine in the given bit-blast mode.
int run_blast(const Family& family, unsigned long e, unsigned long s, int mode) {
  qrx::Configuration config;
  config.theory.fp.bv.bit_blast_mode = mode;
  return run_solver(family, e, s, config);
}

// Solves the conjunction the way a user of the solver does: asserted into a
// solver environment with its default settings (term simplification,
// preprocessing, CNF conversion, bit-blast mode 1); 1 sat, 0 unsat.
int run_environment(const Family& family, unsigned long e, unsigned long s) {
  qrx::Configuration config;
  qrx::Environment env(&config, false);
  qrx::TermManager& tm = *env.get_term_manager();
  Builder b(tm, e, s);
  family(b);
  for (const auto& [atom, positive] : b.lits)
    env.assert_formula(positive ? atom.q : tm.make_not(atom.q));
  return env.check();
}

// Runs f in a child process under a processor-time cap; f's answer (0 or
// 1), -2 when the cap stopped it, -1 on any other failure.
int run_capped(const std::function<int()>& f, int cap_s) {
  const pid_t pid = fork();
  if (pid == 0) {
    const rlim_t t = static_cast<rlim_t>(cap_s);
    const rlimit cpu{t, t + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    int answer = 3;
    try {
      answer = f();
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "error: %s\n", ex.what());
    }
    std::fflush(nullptr);
    _exit(answer);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
    return -2;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return WEXITSTATUS(status);
}

// Pins this process (and so its children) to the first processor it may
// run on; that processor's number, or -1.
int pin_to_one_cpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(c, &one);
      return sched_setaffinity(0, sizeof one, &one) == 0 ? c : -1;
    }
  return -1;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path == nullptr ? "" : path;
  for (std::size_t b = 0; b <= dirs.size();) {
    std::size_t e = dirs.find(':', b);
    if (e == std::string::npos) e = dirs.size();
    const std::string file = dirs.substr(b, e - b) + "/" + program;
    if (e > b && access(file.c_str(), X_OK) == 0) return true;
    b = e + 1;
  }
  return false;
}

// One row of the table: the peer's command and the sides, each a call that
// solves the instance (null for a side that sits the row out).
struct Row {
  std::string name;
  std::vector<std::string> peer;
  std::vector<std::function<int()>> sides;
};

// The median CPU seconds of the peer and of each side over `runs`
// interleaved runs, with the ratios and the totals; the number of answers
// that disagree with the peer's.
int print_table(const std::vector<Row>& rows, const std::vector<std::string>& names, int runs,
                int cap_s) {
  std::printf("%-18s %6s %-5s %8s", "instance", "answer", "peer", "peer s");
  for (const std::string& n : names)
    std::printf(" %9s %6s", (n + " s").c_str(), "ratio");
  std::printf("   (medians over %d runs, cap %d s)\n", runs, cap_s);
  double peer_total[2] = {0, 0};
  std::vector<double> totals[2];
  std::vector<bool> capped[2];
  for (int k = 0; k < 2; ++k) {
    totals[k].assign(names.size(), 0);
    capped[k].assign(names.size(), false);
  }
  int disagreements = 0;
  for (const Row& row : rows) {
    std::vector<double> pt;
    std::vector<std::vector<double>> st(row.sides.size());
    std::vector<bool> cap_hit(row.sides.size(), false);
    int answer = -1;
    bool peer_cap = false;
    for (int r = 0; r < runs; ++r) {
      if (!peer_cap) {
        const double t0 = bench_support::cpu(RUSAGE_CHILDREN);
        const int z = bench_support::run_smt_program(row.peer, cap_s);
        pt.push_back(bench_support::cpu(RUSAGE_CHILDREN) - t0);
        if (z >= 0) answer = z;
        peer_cap = z < 0;
      }
      for (std::size_t m = 0; m < row.sides.size(); ++m) {
        if (!row.sides[m] || cap_hit[m]) continue;
        const double t0 = bench_support::cpu(RUSAGE_CHILDREN);
        const int e = run_capped(row.sides[m], cap_s);
        st[m].push_back(bench_support::cpu(RUSAGE_CHILDREN) - t0);
        if (e == -2) {
          cap_hit[m] = true;
        } else if (e < 0 || (answer >= 0 && e != answer)) {
          ++disagreements;
          std::printf("%s: %s answers %d, %s %d\n", row.name.c_str(), names[m].c_str(), e,
                      row.peer[0].c_str(), answer);
        }
      }
    }
    const int group = row.name.find("-32") != std::string::npos ? 1 : 0;
    const double p = peer_cap ? cap_s : bench_support::median(pt);
    peer_total[group] += p;
    std::printf("%-18s %6s %-5s %8s", row.name.c_str(),
                answer == 1   ? "sat"
                : answer == 0 ? "unsat"
                              : "?",
                row.peer[0].c_str(), peer_cap ? "cap" : std::to_string(p).substr(0, 8).c_str());
    for (std::size_t m = 0; m < row.sides.size(); ++m) {
      if (!row.sides[m]) {
        std::printf(" %9s %6s", "-", "");
        continue;
      }
      const double e = cap_hit[m] ? cap_s : bench_support::median(st[m]);
      totals[group][m] += e;
      if (cap_hit[m]) {
        capped[group][m] = true;
        std::printf(" %9s %6s", "cap", "");
      } else {
        std::printf(" %9.3f %6.2f", e, p > 0 ? e / p : 0.0);
      }
    }
    std::printf("\n");
  }
  const char* group_names[2] = {"total-16", "total-32"};
  for (int k = 0; k < 2; ++k) {
    if (peer_total[k] == 0) continue;
    std::printf("%-18s %6s %-5s %8.3f", group_names[k], "", "", peer_total[k]);
    for (std::size_t m = 0; m < names.size(); ++m) {
      const std::string t = (capped[k][m] ? ">" : "") + std::to_string(totals[k][m]).substr(0, 7);
      std::printf(" %9s %6.2f", t.c_str(), totals[k][m] / peer_total[k]);
    }
    std::printf("\n");
  }
  std::printf("(a side's total leaves out the rows it sits out)\n%d disagreements\n",
              disagreements);
  return disagreements;
}

} // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int cap_s = argc > 3 ? std::max(1, std::atoi(argv[3])) : 60;
  const bool blast = argc > 4 && std::string(argv[4]) == "blast";
  std::vector<int> modes;
  for (const char* c = argc > 4 && !blast ? argv[4] : ""; *c != 0; ++c)
    if (*c >= '0' && *c <= '2') modes.push_back(*c - '0');
  if (modes.empty()) modes = {2, 0, 1};
  std::vector<std::string> mode_names;
  for (int mode : modes)
    mode_names.push_back("mode" + std::to_string(mode));
  const int cpu = pin_to_one_cpu();
  const std::string peer32 = on_path("cvc5") ? "cvc5" : "z3";
  std::printf("pinned to processor %d; Float16 against z3, Float32 against %s\n", cpu,
              peer32.c_str());
  struct Instance {
    std::string name;
    Family family;
    unsigned long e, s;
    bool has_sqrt;
  };
  const std::vector<Instance> instances = {
      {"mul-one-16", mul_one, 5, 10, false},
      {"mul-one-32", mul_one, 8, 23, false},
      {"add-zero-16", add_zero, 5, 10, false},
      {"add-zero-32", add_zero, 8, 23, false},
      {"add-monotone-16", add_monotone, 5, 10, false},
      {"add-commutes-16", add_commutes, 5, 10, false},
      {"factors-16", factors, 5, 10, false},
      {"factors-32", factors, 8, 23, false},
      {"root-range-16", root_range, 5, 10, true},
      {"root-range-32", root_range, 8, 23, true},
      {"quotient-16", quotient, 5, 10, false},
      {"quotient-32", quotient, 8, 23, false},
  };
  std::vector<std::string> files;
  std::vector<Row> rows;
  for (const Instance& in : instances) {
    if (in.name.find(filter) == std::string::npos) continue;
    qrx::TermManager text_tm;
    Builder text(text_tm, in.e, in.s);
    in.family(text);
    files.push_back(test_support::write_temp("fp-" + in.name, text.smtlib()));
    Row row{in.name, {in.e == 5 ? "z3" : peer32, files.back()}, {}};
    if (row.peer[0] == "cvc5") row.peer = {"cvc5", "--lang", "smt2", files.back()};
    if (blast) {
      for (int m = 0; m < 3; ++m)
        row.sides.push_back([&in, m] { return run_blast(in.family, in.e, in.s, m); });
      row.sides.push_back([&in] { return run_environment(in.family, in.e, in.s); });
    } else {
      for (int mode : modes)
        if (mode == 2 && in.has_sqrt)
          row.sides.push_back(nullptr);
        else
          row.sides.push_back([&in, mode] { return run_mode(in.family, in.e, in.s, mode); });
    }
    rows.push_back(std::move(row));
  }
  const int disagreements =
      blast ? print_table(rows, {"blast0", "blast1", "blast2", "env"}, runs, cap_s)
            : print_table(rows, mode_names, runs, cap_s);
  for (const std::string& f : files)
    std::remove(f.c_str());
  return disagreements == 0 ? 0 : 1;
}
