// The non-linear arithmetic solver through the solver environment against
// the `z3` binary on generated QF_NRA systems: conjunctions (with a few
// disjunctions) of polynomial constraints of degree two over 3 to 6 real
// constants. Each side gets the same time limit per problem; the table
// gives, per family, how many problems each side solved, and the total
// processor time of both on the problems both solved, with the ratio.
// Disagreements are printed and counted. A second table does the same
// with the `cvc5` binary (logic ALL) on generated QF_NRAT systems: bounds,
// linear constraints and comparisons of exp and sin of linear terms with
// numbers, with each other and with pi. Own main:
//
//   qrx_na_bench [problems per family, default 30] [limit in seconds, default 10]
//
// QRX_NA_BENCH_EACH=1 prints each problem's answers and times (with
// QRX_NA_BENCH_STATS=1 also the non-linear solver's counts);
// QRX_NA_BENCH_ONLY=nra5 (or nra5#4) runs only that family (or problem),
// the others still generated so that each problem is built as in a full
// run, for profiling one of them; QRX_NA_BENCH_NO_PEER=1 runs ours alone
// (the peer's answers unknown) and QRX_NA_BENCH_TEXT=1 prints each
// problem's SMT-LIB text after its line.
#include "qrx/env/Environment.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include "z3_peer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using qrx::QNumber;
using qrx::Term_;

// Stops the search once the process has used `limit` more processor seconds.
class CpuLimit : public qrx::TerminationTest {
public:
  explicit CpuLimit(double limit) : until(bench_support::cpu(RUSAGE_SELF) + limit) {}
  void operator()() const override {
    if (++polls % 64 == 0 && bench_support::cpu(RUSAGE_SELF) > until) throw terminated();
  }
  double until;
  mutable unsigned long polls = 0;
};

class Generator {
public:
  Generator(int vars, std::uint64_t seed) : nvars(vars), rng(seed) {}

  // The next problem's clauses as (term, text) pairs, built in env.
  std::vector<std::pair<const Term_*, std::string>> next(qrx::Environment& env) {
    qrx::TermManager& tm = *env.get_term_manager();
    std::vector<std::pair<const Term_*, std::string>> vars;
    for (int i = 0; i < nvars; ++i) {
      std::string n = std::to_string(i);
      n.insert(n.begin(), 'v');
      vars.emplace_back(tm.make_constant(env.declare_function(n, tm.get_real_type())), n);
    }
    auto num = [&](long v) {
      return std::make_pair(tm.make_number(QNumber(v)),
                            v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v));
    };
    auto pick = [&]() { return vars[rng() % vars.size()]; };
    auto poly = [&]() {
      auto s = num(static_cast<long>(rng() % 9) - 4);
      for (unsigned n = 2 + rng() % 3; n > 0; --n) {
        auto c = num(static_cast<long>(rng() % 9) - 4);
        auto a = pick();
        std::pair<const Term_*, std::string> m = a;
        if (rng() % 3 != 0) {
          auto b = pick();
          m = {tm.make_times(a.first, b.first), "(* " + a.second + " " + b.second + ")"};
        }
        s = {tm.make_plus(s.first, tm.make_times(c.first, m.first)),
             "(+ " + s.second + " (* " + c.second + " " + m.second + "))"};
      }
      return s;
    };
    auto atom = [&]() -> std::pair<const Term_*, std::string> {
      auto p = poly();
      auto c = num(static_cast<long>(rng() % 11) - 5);
      switch (rng() % 4) {
      case 0:
        return {tm.make_equal(p.first, c.first), "(= " + p.second + " " + c.second + ")"};
      case 1:
        return {tm.make_not(tm.make_leq(p.first, c.first)),
                "(> " + p.second + " " + c.second + ")"};
      default:
        return {tm.make_leq(p.first, c.first), "(<= " + p.second + " " + c.second + ")"};
      }
    };
    std::vector<std::pair<const Term_*, std::string>> clauses;
    for (int n = nvars + 1 + static_cast<int>(rng() % 3); n > 0; --n) {
      auto a = atom();
      if (rng() % 4 == 0) {
        auto b = atom();
        a = {tm.make_or(a.first, b.first), "(or " + a.second + " " + b.second + ")"};
      }
      clauses.push_back(a);
    }
    header.clear();
    for (auto& v : vars)
      header += "(declare-fun " + v.second + " () Real)\n";
    return clauses;
  }
  std::string header;

private:
  int nvars;
  std::mt19937_64 rng;
};

// Transcendental systems over 2 to 4 real constants.
class NratGenerator {
public:
  NratGenerator(int vars, std::uint64_t seed) : nvars(vars), rng(seed) {}

  std::vector<std::pair<const Term_*, std::string>> next(qrx::Environment& env) {
    qrx::TermManager& tm = *env.get_term_manager();
    using TT = std::pair<const Term_*, std::string>;
    std::vector<TT> vars;
    for (int i = 0; i < nvars; ++i) {
      std::string n = "v" + std::to_string(i);
      vars.emplace_back(tm.make_constant(env.declare_function(n, tm.get_real_type())), n);
    }
    // A number k/4.
    auto num = [&](long k) {
      const QNumber q = QNumber(k) / QNumber(4);
      const std::string a = std::to_string(k < 0 ? -k : k) + ".0";
      const std::string t = "(/ " + a + " 4.0)";
      return TT{tm.make_number(q), k < 0 ? "(- " + t + ")" : t};
    };
    auto pick = [&]() { return vars[rng() % vars.size()]; };
    auto linear = [&]() {
      TT v = pick();
      switch (rng() % 3) {
      case 0:
        return v;
      case 1: {
        TT c = num(static_cast<long>(rng() % 9) - 4);
        return TT{tm.make_plus(v.first, c.first), "(+ " + v.second + " " + c.second + ")"};
      }
      default: {
        TT c = num(static_cast<long>(rng() % 8) + 1);
        return TT{tm.make_times(c.first, v.first), "(* " + c.second + " " + v.second + ")"};
      }
      }
    };
    auto fun = [&]() {
      TT t = linear();
      if (rng() % 2 == 0) return TT{tm.make_exp(t.first), "(exp " + t.second + ")"};
      return TT{tm.make_sin(t.first), "(sin " + t.second + ")"};
    };
    auto cmp = [&](const TT& a, const TT& b) {
      switch (rng() % 3) {
      case 0:
        return TT{tm.make_leq(a.first, b.first), "(<= " + a.second + " " + b.second + ")"};
      case 1:
        return TT{tm.make_not(tm.make_leq(a.first, b.first)),
                  "(> " + a.second + " " + b.second + ")"};
      default:
        return TT{tm.make_not(tm.make_leq(b.first, a.first)),
                  "(< " + a.second + " " + b.second + ")"};
      }
    };
    auto atom = [&]() {
      switch (rng() % 5) {
      case 0:
      case 1:
        return cmp(fun(), num(static_cast<long>(rng() % 17) - 6));
      case 2:
        return cmp(fun(), fun());
      case 3:
        return cmp(pick(), num(static_cast<long>(rng() % 33) - 16));
      default: {
        TT h{tm.make_times(tm.make_number(QNumber(1) / QNumber(2)), tm.make_pi()),
             "(* 0.5 real.pi)"};
        return cmp(linear(), h);
      }
      }
    };
    std::vector<TT> clauses;
    for (int n = nvars + 2 + static_cast<int>(rng() % 3); n > 0; --n) {
      TT a = atom();
      if (rng() % 5 == 0) {
        TT b = atom();
        a = {tm.make_or(a.first, b.first), "(or " + a.second + " " + b.second + ")"};
      }
      clauses.push_back(a);
    }
    header.clear();
    for (auto& v : vars)
      header += "(declare-fun " + v.second + " () Real)\n";
    return clauses;
  }
  std::string header;

private:
  int nvars;
  std::mt19937_64 rng;
};

// One table: each family's problems (`vars` constants, from `first` to
// `last`) through the peer program and the environment, with the same
// processor-time limit; the number of disagreements.
struct Table {
  const char* peer;
  const char* logic;
  const char* family;
  std::string file;
  int first, last;
  std::uint64_t seed;
  std::function<int(const std::string& file, int limit)> run_peer;
};

template <class Gen> int run_table(const Table& t, int count, int limit) {
  std::printf("%-8s %6s %6s %6s %9s %9s %6s (both solved; limit per problem %d s)\n", "family",
              "count", t.peer, "qrx", (std::string(t.peer) + " s").c_str(), "qrx s", "ratio",
              limit);
  int disagreements = 0, all_p = 0, all_q = 0;
  double all_tp = 0, all_tq = 0;
  std::map<std::string, int> unknowns;
  const char* only = std::getenv("QRX_NA_BENCH_ONLY");
  const bool each = std::getenv("QRX_NA_BENCH_EACH") != nullptr;
  const bool no_peer = std::getenv("QRX_NA_BENCH_NO_PEER") != nullptr;
  for (int vars = t.first; vars <= t.last; ++vars) {
    Gen gen(vars, t.seed + static_cast<std::uint64_t>(vars));
    const std::string family = t.family + std::to_string(vars);
    int solved_p = 0, solved_q = 0;
    double tp = 0, tq = 0;
    for (int i = 0; i < count; ++i) {
      qrx::Configuration config;
      qrx::Environment env(&config, false);
      const auto clauses = gen.next(env);
      if (only != nullptr && only != family && only != family + "#" + std::to_string(i)) continue;
      std::string text = std::string("(set-logic ") + t.logic + ")\n" + gen.header;
      for (auto& c : clauses) {
        text += "(assert " + c.second + ")\n";
        env.assert_formula(c.first);
      }
      text += "(check-sat)\n";
      std::ofstream(t.file) << text;
      double t0 = bench_support::cpu(RUSAGE_CHILDREN);
      const int p = no_peer ? -1 : t.run_peer(t.file, limit);
      const double dp = bench_support::cpu(RUSAGE_CHILDREN) - t0;
      CpuLimit stop(limit);
      env.set_termination_test(&stop);
      t0 = bench_support::cpu(RUSAGE_SELF);
      int q = -1;
      try {
        q = env.check();
      } catch (const qrx::TerminationTest::terminated&) {
        ++unknowns["time limit"];
        if (std::getenv("QRX_NA_BENCH_STATS") != nullptr) {
          std::printf("%s #%d (%s %d) at the limit:", family.c_str(), i, t.peer, p);
          for (const auto& [k, v] : env.get_theory_manager()->get_tsolver("na")->get_stats())
            std::printf(" %s=%s", k.c_str(), v.c_str());
          std::printf("\n");
        }
      } catch (const qrx::Exception& e) {
        ++unknowns[e.what()];
      }
      const double dq = bench_support::cpu(RUSAGE_SELF) - t0;
      if (each) {
        std::printf("%s #%d: %s %d %.3f s, qrx %d %.3f s", family.c_str(), i, t.peer, p, dp, q, dq);
        if (std::getenv("QRX_NA_BENCH_STATS") != nullptr)
          for (const auto& [k, v] : env.get_theory_manager()->get_tsolver("na")->get_stats())
            std::printf(" %s=%s", k.c_str(), v.c_str());
        std::printf("\n");
        if (std::getenv("QRX_NA_BENCH_TEXT") != nullptr) std::printf("%s", text.c_str());
      }
      solved_p += p >= 0 ? 1 : 0;
      solved_q += q >= 0 ? 1 : 0;
      if (p >= 0 && q >= 0) {
        if (p != q) {
          ++disagreements;
          std::printf("%s #%d: qrx %d, %s %d\n%s", family.c_str(), i, q, t.peer, p, text.c_str());
        }
        tp += dp;
        tq += dq;
      }
    }
    std::printf("%-8s %6d %6d %6d %9.3f %9.3f %6.2f\n", family.c_str(), count, solved_p, solved_q,
                tp, tq, tp > 0 ? tq / tp : 0.0);
    all_p += solved_p;
    all_q += solved_q;
    all_tp += tp;
    all_tq += tq;
  }
  std::printf("%-8s %6d %6d %6d %9.3f %9.3f %6.2f\n", "total", (t.last - t.first + 1) * count,
              all_p, all_q, all_tp, all_tq, all_tp > 0 ? all_tq / all_tp : 0.0);
  std::printf("solved count ratio %.2f, %d disagreements\nqrx unsolved:",
              all_p > 0 ? static_cast<double>(all_q) / all_p : 0.0, disagreements);
  for (const auto& [text, n] : unknowns)
    std::printf(" %d \"%s\";", n, text.c_str());
  std::printf("\n");
  return disagreements;
}

// A file of this run only: colleagues run the bench side by side.
std::string scratch(const char* name) {
  return "/tmp/qrx_" + std::string(name) + "_bench." + std::to_string(getpid()) + ".smt2";
}

} // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 30;
  const int limit = argc > 2 ? std::atoi(argv[2]) : 10;
  const Table nra{
      "z3",     "QF_NRA",
      "nra",    scratch("na"),
      3,        6,
      20261219, [](const std::string& f, int l) { return bench_support::run_z3(f, l, true); }};
  const Table nrat{"cvc5",
                   "ALL",
                   "nrat",
                   scratch("nrat"),
                   2,
                   4,
                   77001,
                   [](const std::string& f, int l) {
                     return bench_support::run_smt_program({"cvc5", f}, l); }};
  int disagreements = run_table<Generator>(nra, count, limit);
  std::printf("\n");
  disagreements += run_table<NratGenerator>(nrat, count, limit);
  std::remove(nra.file.c_str());
  std::remove(nrat.file.c_str());
  return disagreements == 0 ? 0 : 1;
}
