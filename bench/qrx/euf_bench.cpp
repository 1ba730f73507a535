// The EUF theory through the CDCL engine against the `z3` binary on
// generated QF_UF families: diamond chains (unsat), congruence chains
// (unsat, with a choice of function at every link), congruence ladders
// (diamond chains whose ends are compared under f^3, unsat) and pigeon-hole
// over an uninterpreted sort (unsat). Each instance is written as SMT-LIB
// and given to z3 (its CPU time taken from the children's resource usage);
// the engine builds the same terms and clauses in this process, with
// dynamic Ackermann expansion at the default (dyn_ack 0: off until
// conflicts through congruence chains dominate), on for top-level
// congruences (1) and on for all congruences (2), interleaved run by run.
// The table gives per instance the median of each side over the runs and
// the ratio of each setting to z3, then the totals. Every answer is
// compared with z3's.
// Usage: qrx_euf_bench [filter-substring [runs]] (3 runs by default).
#include "qrx/dpll/DpllSolver.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/infrastructure/Configuration.h"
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
#include <memory>
#include <string>
#include <vector>

namespace {

using bench_support::cpu;
using bench_support::median;
using bench_support::run_z3;
using qrx::Term_;
using qrx::TheoryLit;

// Terms over the sort U built in a term manager, and the clauses over
// equality atoms of them.
struct Problem {
  explicit Problem(qrx::TermManager& m) : tm(m) {}
  qrx::TermManager& tm;
  const qrx::Type* u = tm.get_simple_type("U");
  std::vector<const qrx::Symbol*> symbols;
  std::vector<std::vector<TheoryLit>> clauses;

  const Term_* constant(const std::string& n) {
    const qrx::Symbol* s = tm.make_symbol(n, u);
    symbols.push_back(s);
    return tm.make_constant(s);
  }
  const qrx::Symbol* function(const std::string& n) {
    const qrx::Symbol* s = tm.make_symbol(n, tm.get_function_type({u}, u));
    symbols.push_back(s);
    return s;
  }
  TheoryLit eq(const Term_* a, const Term_* b, bool negated = false) {
    return TheoryLit(qrx::make_interface_equality(&tm, a, b), negated);
  }
};

using Family = std::function<void(Problem&)>;

// x0 .. xn with y_i, z_i between x_i and x_{i+1}; x0 != xn.
Family diamonds(int n) {
  return [n](Problem& p) {
    std::vector<const Term_*> x;
    for (int i = 0; i <= n; ++i)
      x.push_back(p.constant("x" + std::to_string(i)));
    for (int i = 0; i < n; ++i) {
      const Term_* y = p.constant("y" + std::to_string(i));
      const Term_* z = p.constant("z" + std::to_string(i));
      const TheoryLit a = p.eq(x[i], y), b = p.eq(y, x[i + 1]);
      const TheoryLit c = p.eq(x[i], z), d = p.eq(z, x[i + 1]);
      // (a and b) or (c and d), as clauses
      p.clauses.push_back({a, c});
      p.clauses.push_back({a, d});
      p.clauses.push_back({b, c});
      p.clauses.push_back({b, d});
    }
    p.clauses.push_back({p.eq(x[0], x[n], true)});
  };
}

// diamonds(n) whose two ends are compared under k applications of f:
// every path through the diamonds meets the same congruences.
Family ladder(int n, int k) {
  return [n, k](Problem& p) {
    diamonds(n)(p);
    p.clauses.pop_back();
    const qrx::Symbol* f = p.function("f");
    const Term_* a = p.tm.make_constant(p.symbols.front());
    const Term_* b = p.tm.make_constant(p.symbols[static_cast<std::size_t>(n)]);
    for (int i = 0; i < k; ++i) {
      a = p.tm.make_term(f, {a});
      b = p.tm.make_term(f, {b});
    }
    p.clauses.push_back({p.eq(a, b, true)});
  };
}

// u_{i+1} = f(u_i) or u_{i+1} = g(u_i), v the same with the same choice
// (told by one Boolean literal per link through the atoms), u0 = v0 and
// u_n != v_n.
Family congruence_chains(int n) {
  return [n](Problem& p) {
    const qrx::Symbol* f = p.function("f");
    const qrx::Symbol* g = p.function("g");
    const Term_* u = p.constant("u0");
    const Term_* v = p.constant("v0");
    p.clauses.push_back({p.eq(u, v)});
    for (int i = 1; i <= n; ++i) {
      const Term_* un = p.constant("u" + std::to_string(i));
      const Term_* vn = p.constant("v" + std::to_string(i));
      const TheoryLit uf = p.eq(un, p.tm.make_term(f, {u})), ug = p.eq(un, p.tm.make_term(g, {u}));
      const TheoryLit vf = p.eq(vn, p.tm.make_term(f, {v})), vg = p.eq(vn, p.tm.make_term(g, {v}));
      p.clauses.push_back({uf, ug});
      p.clauses.push_back({vf, vg});
      p.clauses.push_back({~uf, vf});
      p.clauses.push_back({~ug, vg});
      u = un;
      v = vn;
    }
    p.clauses.push_back({p.eq(u, v, true)});
  };
}

// n + 1 pigeons, each equal to one of n pairwise distinct holes, and
// pairwise distinct.
Family pigeons(int n) {
  return [n](Problem& p) {
    std::vector<const Term_*> holes, birds;
    for (int j = 0; j < n; ++j)
      holes.push_back(p.constant("h" + std::to_string(j)));
    for (int i = 0; i <= n; ++i)
      birds.push_back(p.constant("p" + std::to_string(i)));
    for (const Term_* b : birds) {
      std::vector<TheoryLit> c;
      for (const Term_* h : holes)
        c.push_back(p.eq(b, h));
      p.clauses.push_back(c);
    }
    for (std::size_t j = 0; j < holes.size(); ++j)
      for (std::size_t k = j + 1; k < holes.size(); ++k)
        p.clauses.push_back({p.eq(holes[j], holes[k], true)});
    for (std::size_t i = 0; i < birds.size(); ++i)
      for (std::size_t k = i + 1; k < birds.size(); ++k)
        p.clauses.push_back({p.eq(birds[i], birds[k], true)});
  };
}

void smt_term(const Term_* t, std::string& out) {
  const std::string name = t->get_symbol()->get_name();
  if (t->get_arity() == 0) {
    out += name;
    return;
  }
  out += '(';
  out += name[0] == '`' ? std::string("=") : name; // the equality symbols are built in
  for (std::size_t i = 0; i < t->get_arity(); ++i) {
    out += ' ';
    smt_term(t->get_child(i), out);
  }
  out += ')';
}

std::string smtlib(const Problem& p) {
  std::string s = "(set-logic QF_UF)\n(declare-sort U 0)\n";
  for (const qrx::Symbol* sym : p.symbols)
    s += sym->get_arity() == 0 ? "(declare-fun " + sym->get_name() + " () U)\n"
                               : "(declare-fun " + sym->get_name() + " (U) U)\n";
  bench_support::append_smt_assertions(s, p.clauses, smt_term);
  return s + "(check-sat)\n";
}

// Builds the problem and solves it with the engine and the EUF solver.
int run_engine(const Family& family, int dyn_ack) {
  qrx::Configuration config;
  config.theory.euf.dyn_ack = dyn_ack;
  qrx::TermManager tm;
  qrx::DpllSolver engine(&config.dpll, &tm);
  qrx::TheoryManager manager(&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers);
  manager.add_solver(std::make_unique<qrx::EufSolverInterface>(&tm, false, config.theory.euf));
  engine.set_theory_manager(&manager);
  Problem p(tm);
  family(p);
  bench_support::load_clauses(engine, p.clauses);
  return engine.solve() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<std::pair<std::string, Family>> instances = {
      {"diamonds-12", diamonds(12)},
      {"diamonds-14", diamonds(14)},
      {"diamonds-16", diamonds(16)},
      {"congruence-10", congruence_chains(10)},
      {"congruence-12", congruence_chains(12)},
      {"congruence-14", congruence_chains(14)},
      {"ladder-10", ladder(10, 3)},
      {"ladder-12", ladder(12, 3)},
      {"ladder-14", ladder(14, 3)},
      {"pigeons-6", pigeons(6)},
      {"pigeons-7", pigeons(7)},
      {"pigeons-8", pigeons(8)},
  };
  constexpr int settings = 3; // dyn_ack 0, 1, 2
  std::printf("%-16s %6s %9s %9s %9s %9s %6s %6s %6s   (medians over %d runs)\n", "instance",
              "answer", "z3 s", "dyn0 s", "dyn1 s", "dyn2 s", "r0", "r1", "r2", runs);
  double total_z3 = 0, total[settings] = {0, 0, 0};
  int disagreements = 0;
  for (const auto& [name, family] : instances) {
    if (name.find(filter) == std::string::npos) continue;
    qrx::TermManager text_tm;
    Problem text(text_tm);
    family(text);
    const std::string file = test_support::write_temp("euf-" + name, smtlib(text));
    std::vector<double> zt, et[settings];
    int answer = -1;
    for (int r = 0; r < runs; ++r) {
      double t0 = cpu(RUSAGE_CHILDREN);
      const int z = run_z3(file);
      zt.push_back(cpu(RUSAGE_CHILDREN) - t0);
      for (int d = 0; d < settings; ++d) {
        t0 = cpu(RUSAGE_SELF);
        const int e = run_engine(family, d);
        et[d].push_back(cpu(RUSAGE_SELF) - t0);
        if (z != e) {
          ++disagreements;
          std::printf("%s dyn_ack %d: engine %d, z3 %d\n", name.c_str(), d, e, z);
        }
        answer = e;
      }
    }
    std::remove(file.c_str());
    const double z = median(zt);
    total_z3 += z;
    double e[settings];
    for (int d = 0; d < settings; ++d) {
      e[d] = median(et[d]);
      total[d] += e[d];
    }
    std::printf("%-16s %6s %9.3f %9.3f %9.3f %9.3f %6.2f %6.2f %6.2f\n", name.c_str(),
                answer == 1 ? "sat" : "unsat", z, e[0], e[1], e[2], z > 0 ? e[0] / z : 0.0,
                z > 0 ? e[1] / z : 0.0, z > 0 ? e[2] / z : 0.0);
  }
  std::printf("total: z3 %.3f s", total_z3);
  for (int d = 0; d < settings; ++d)
    std::printf(", dyn_ack %d %.3f s (ratio %.2f)", d, total[d],
                total_z3 > 0 ? total[d] / total_z3 : 0.0);
  std::printf("\n%d disagreements\n", disagreements);
  return disagreements == 0 ? 0 : 1;
}
