// The linear-arithmetic theory solver through the CDCL engine against the
// `z3` binary on generated QF_LRA and QF_LIA families with Boolean
// structure: disjunctive scheduling (n jobs on one machine, each pair
// ordered one way or the other, within a horizon one short of the total
// duration: unsat; or equal to it: sat), diamond chains of inequalities
// (x_{i+1} >= x_i + 2 through one of two middle points, against a bound
// one short of the chain: unsat) and, over the integers, pigeons in holes
// (n + 1 pairwise different integers between 1 and n: unsat). Each
// instance is written as SMT-LIB and given to z3 (its CPU time taken from
// the children's resource usage); the engine builds the same terms and
// clauses in this process. The table gives per instance the median of
// each side over the runs and their ratio, then the totals per family.
// Every answer is compared with z3's.
// Usage: qrx_la_solver_bench [filter-substring [runs]] (3 runs by default).
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"
#include "support/dimacs.h"
#include "theory_clauses.h"
#include "z3_peer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using bench_support::median;
using bench_support::run_z3;
using qrx::Term_;
using qrx::TheoryLit;

// Constants of one sort and clauses over linear atoms built in a term
// manager.
struct Problem {
  Problem(qrx::TermManager& m, bool is_int) : tm(m), ints(is_int) { tm.set_simplification(false); }
  qrx::TermManager& tm;
  bool ints;
  std::vector<const Term_*> constants;
  std::vector<std::vector<TheoryLit>> clauses;

  const Term_* var(const std::string& n) {
    constants.push_back(
        tm.make_constant(tm.make_symbol(n, ints ? tm.get_int_type() : tm.get_real_type())));
    return constants.back();
  }
  const Term_* num(long k) { return tm.make_number(qrx::QNumber(k)); }
  const Term_* plus(const Term_* a, long k) { return tm.make_plus(a, num(k)); }
  // a <= b
  TheoryLit leq(const Term_* a, const Term_* b, bool negated = false) {
    return TheoryLit(tm.make_leq(a, b), negated);
  }
};

using Family = std::function<void(Problem&)>;

// Jobs of durations 1, 2, .. n on one machine: starts s_i >= 0, ends
// within the horizon, and for each pair one before the other.
Family scheduling(int n, int slack) {
  return [n, slack](Problem& p) {
    long total = 0;
    std::vector<const Term_*> s;
    for (int i = 0; i < n; ++i) {
      s.push_back(p.var("s" + std::to_string(i)));
      total += i + 1;
    }
    const long horizon = total + slack;
    for (int i = 0; i < n; ++i) {
      p.clauses.push_back({p.leq(p.num(0), s[i])});
      p.clauses.push_back({p.leq(p.plus(s[i], i + 1), p.num(horizon))});
    }
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        p.clauses.push_back({p.leq(p.plus(s[i], i + 1), s[j]), p.leq(p.plus(s[j], j + 1), s[i])});
  };
}

// x_i + 1 <= y_i, y_i + 1 <= x_{i+1} or x_i + 1 <= z_i, z_i + 1 <=
// x_{i+1}, for i < n; then x_n <= x_0 + 2n - 1.
Family diamonds(int n) {
  return [n](Problem& p) {
    std::vector<const Term_*> x;
    for (int i = 0; i <= n; ++i)
      x.push_back(p.var("x" + std::to_string(i)));
    for (int i = 0; i < n; ++i) {
      const Term_* y = p.var("y" + std::to_string(i));
      const Term_* z = p.var("z" + std::to_string(i));
      const TheoryLit a = p.leq(p.plus(x[i], 1), y), b = p.leq(p.plus(y, 1), x[i + 1]);
      const TheoryLit c = p.leq(p.plus(x[i], 1), z), d = p.leq(p.plus(z, 1), x[i + 1]);
      p.clauses.push_back({a, c});
      p.clauses.push_back({a, d});
      p.clauses.push_back({b, c});
      p.clauses.push_back({b, d});
    }
    p.clauses.push_back({p.leq(x[n], p.plus(x[0], 2 * n - 1))});
  };
}

// n + 1 integers in [1, n], each pair ordered one way or the other.
Family pigeons(int n) {
  return [n](Problem& p) {
    std::vector<const Term_*> x;
    for (int i = 0; i <= n; ++i) {
      x.push_back(p.var("p" + std::to_string(i)));
      p.clauses.push_back({p.leq(p.num(1), x.back())});
      p.clauses.push_back({p.leq(x.back(), p.num(n))});
    }
    for (int i = 0; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        p.clauses.push_back({p.leq(p.plus(x[i], 1), x[j]), p.leq(p.plus(x[j], 1), x[i])});
  };
}

void smt_term(const qrx::TermManager& tm, const Term_* t, std::string& out) {
  qrx::QNumber q;
  if (tm.is_number(t->get_symbol(), &q)) {
    out += q.sign() < 0 ? "(- " + (-q).to_str() + ")" : q.to_str();
    return;
  }
  if (t->get_arity() == 0) {
    out += t->get_symbol()->get_name();
    return;
  }
  const qrx::Symbol* s = t->get_symbol();
  const char* op = tm.is_equality(s)                                                   ? "="
                   : s == tm.get_leq_symbol(true) || s == tm.get_leq_symbol(false)     ? "<="
                   : s == tm.get_plus_symbol(true) || s == tm.get_plus_symbol(false)   ? "+"
                   : s == tm.get_times_symbol(true) || s == tm.get_times_symbol(false) ? "*"
                                                                                       : "?";
  out += '(';
  out += op;
  for (std::size_t i = 0; i < t->get_arity(); ++i) {
    out += ' ';
    smt_term(tm, t->get_child(i), out);
  }
  out += ')';
}

std::string smtlib(const Problem& p) {
  std::string s = p.ints ? "(set-logic QF_LIA)\n" : "(set-logic QF_LRA)\n";
  for (const Term_* c : p.constants)
    s += "(declare-fun " + c->get_symbol()->get_name() + (p.ints ? " () Int)\n" : " () Real)\n");
  bench_support::append_smt_assertions(
      s, p.clauses, [&](const Term_* a, std::string& out) { smt_term(p.tm, a, out); });
  return s + "(check-sat)\n";
}

// Builds the problem and solves it with the engine and the LA solver.
int run_engine(const Family& family, bool ints) {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine(&config.dpll, &tm);
  qrx::TheoryManager manager(&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers);
  manager.add_solver(std::make_unique<qrx::LaSolverInterface>(&config.theory.la, &tm));
  engine.set_theory_manager(&manager);
  Problem p(tm, ints);
  family(p);
  bench_support::load_clauses(engine, p.clauses);
  return engine.solve() ? 1 : 0;
}

struct Instance {
  std::string name;
  bool ints;
  Family family;
};

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<Instance> instances = {
      {"lra-sched-7", false, scheduling(7, -1)},    {"lra-sched-8", false, scheduling(8, -1)},
      {"lra-sched-8-sat", false, scheduling(8, 0)}, {"lra-diamonds-14", false, diamonds(14)},
      {"lra-diamonds-16", false, diamonds(16)},     {"lia-sched-7", true, scheduling(7, -1)},
      {"lia-sched-8", true, scheduling(8, -1)},     {"lia-sched-8-sat", true, scheduling(8, 0)},
      {"lia-diamonds-14", true, diamonds(14)},      {"lia-pigeons-6", true, pigeons(6)},
      {"lia-pigeons-7", true, pigeons(7)},
  };
  std::printf("%-18s %6s %9s %9s %7s   (medians over %d runs)\n", "instance", "answer", "z3 s",
              "la s", "ratio", runs);
  std::map<std::string, std::pair<double, double>> totals; // family: z3, ours
  int disagreements = 0;
  for (const Instance& in : instances) {
    if (in.name.find(filter) == std::string::npos) continue;
    qrx::TermManager text_tm;
    Problem text(text_tm, in.ints);
    in.family(text);
    const std::string file = test_support::write_temp("la-" + in.name, smtlib(text));
    std::vector<double> zt, et;
    int answer = -1;
    for (int r = 0; r < runs; ++r) {
      double t0 = cpu(RUSAGE_CHILDREN);
      const int z = run_z3(file);
      zt.push_back(cpu(RUSAGE_CHILDREN) - t0);
      t0 = cpu(RUSAGE_SELF);
      const int e = run_engine(in.family, in.ints);
      et.push_back(cpu(RUSAGE_SELF) - t0);
      if (z != e) {
        ++disagreements;
        std::printf("%s: engine %d, z3 %d\n", in.name.c_str(), e, z);
      }
      answer = e;
    }
    std::remove(file.c_str());
    const double z = median(zt), e = median(et);
    auto& t = totals[in.ints ? "QF_LIA" : "QF_LRA"];
    t.first += z;
    t.second += e;
    std::printf("%-18s %6s %9.3f %9.3f %7.2f\n", in.name.c_str(), answer == 1 ? "sat" : "unsat", z,
                e, z > 0 ? e / z : 0.0);
  }
  for (const auto& [family, t] : totals)
    std::printf("total %s: z3 %.3f s, la %.3f s (ratio %.2f)\n", family.c_str(), t.first, t.second,
                t.first > 0 ? t.second / t.first : 0.0);
  std::printf("%d disagreements\n", disagreements);
  return disagreements == 0 ? 0 : 1;
}
