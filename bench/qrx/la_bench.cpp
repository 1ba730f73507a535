// The simplex of the linear arithmetic core against z3 in process on
// generated conjunctions of linear literals over Q, 100 to 2,000
// constraints: sparse (three variables a literal) and dense (every
// variable), satisfiable (every literal holds at a hidden rational point;
// strict bounds, equalities and disequalities included) and unsatisfiable
// (the same plus a strict cycle x0 < x1 < ... < x0 through the variables).
// Each instance runs one-shot (everything asserted, one check) and
// incrementally (one literal at a time, a check after each). Both sides
// build their own terms from the same literals; the time of each includes
// building, mapping and deciding. The table gives per instance the median
// over the runs of each side and their ratio, then the totals. Every
// answer is compared with z3's.
// Usage: qrx_la_bench [filter-substring [runs]] (3 runs by default).
#include "qrx/la/ConstraintMapper.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/la/Solver.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <z3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::QNumber;

struct Literal {
  std::vector<std::pair<long, int>> monos; // integer coefficients
  int rel;                                 // 0 <=, 1 <, 2 >=, 3 >, 4 =, 5 !=
  QNumber k;
};

struct Instance {
  std::string name;
  int nvars;
  std::vector<Literal> lits;
  bool incremental;
};

// Literals that hold at a hidden point p (values in halves), so the
// conjunction is satisfiable; with `cycle`, a strict cycle makes it unsat.
std::vector<Literal> generate(int n, bool dense, bool cycle, int& nvars, std::uint32_t seed) {
  std::mt19937 rng(seed);
  nvars = dense ? 8 : std::max(10, n);
  std::vector<QNumber> p;
  for (int i = 0; i < nvars; ++i)
    p.push_back(QNumber(static_cast<long>(rng() % 41) - 20) / QNumber(2L));
  std::vector<Literal> out;
  for (int c = 0; c < n; ++c) {
    Literal l;
    if (dense) {
      for (int i = 0; i < nvars; ++i)
        if (rng() % 4 != 0) l.monos.emplace_back(static_cast<long>(rng() % 9) - 4, i);
    } else {
      std::vector<int> vs;
      while (vs.size() < 3) {
        const int v = static_cast<int>(rng() % nvars);
        if (std::find(vs.begin(), vs.end(), v) == vs.end()) vs.push_back(v);
      }
      std::sort(vs.begin(), vs.end());
      for (int v : vs)
        l.monos.emplace_back(static_cast<long>(rng() % 7) - 3, v);
    }
    l.monos.erase(std::remove_if(l.monos.begin(), l.monos.end(),
                                 [](const std::pair<long, int>& m) { return m.first == 0; }),
                  l.monos.end());
    if (l.monos.empty()) l.monos.emplace_back(1, static_cast<int>(rng() % nvars));
    QNumber at;
    for (const auto& [a, i] : l.monos)
      at += QNumber(a) * p[i];
    const unsigned r = rng() % 40;
    const QNumber slackv(static_cast<long>(rng() % 3));
    if (r < 12) {
      l.rel = 0, l.k = at + slackv;
    } else if (r < 22) {
      l.rel = 1, l.k = at + slackv + 1L;
    } else if (r < 30) {
      l.rel = 2, l.k = at - slackv;
    } else if (r < 37) {
      l.rel = 3, l.k = at - slackv - 1L;
    } else if (r < 38) {
      l.rel = 4, l.k = at;
    } else {
      l.rel = 5, l.k = at + 1L;
    }
    out.push_back(l);
  }
  if (cycle) {
    const int len = std::min(nvars, 12);
    for (int i = 0; i < len; ++i)
      out.push_back(Literal{{{1, i}, {-1, (i + 1) % len}}, 1, QNumber()});
  }
  return out;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The simplex side: terms, mappers, tell, push and check. Returns the
// answer.
bool run_qrx(const Instance& in) {
  qrx::TermManager tm;
  tm.set_simplification(false);
  std::vector<const qrx::Term_*> vars;
  for (int i = 0; i < in.nvars; ++i)
    vars.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_real_type())));
  qrx::la::LinearTermMapper lm(&tm);
  qrx::la::ConstraintMapper cm(&lm);
  qrx::la::Solver s(false, 0);
  s.deduction_level = 2;
  std::vector<int> ids;
  for (const Literal& l : in.lits) {
    const qrx::Term_* sum = nullptr;
    for (const auto& [a, i] : l.monos) {
      const qrx::Term_* t = tm.make_times(tm.make_number(QNumber(a)), vars[i]);
      sum = sum == nullptr ? t : tm.make_plus(sum, t);
    }
    const qrx::Term_* k = tm.make_number(l.k);
    const qrx::Term_* atom = l.rel >= 4                 ? tm.make_equal(sum, k)
                             : l.rel == 1 || l.rel == 2 ? tm.make_leq(k, sum)
                                                        : tm.make_leq(sum, k);
    const bool neg = l.rel == 1 || l.rel == 3 || l.rel == 5;
    qrx::la::LinearTerm lt;
    const int id = lm.map_term(atom, neg, &lt, true);
    cm.tell_constraint(&s, id, lt, false);
    ids.push_back(id);
  }
  if (!in.incremental) {
    for (int id : ids)
      if (!s.push_constraint(id)) return false;
    return s.check(false);
  }
  for (int id : ids)
    if (!s.push_constraint(id) || !s.check(true)) return false;
  return s.check(false);
}

bool run_z3(const Instance& in) {
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_solver solver = Z3_mk_solver(ctx);
  Z3_solver_inc_ref(ctx, solver);
  Z3_sort real = Z3_mk_real_sort(ctx);
  std::vector<Z3_ast> vars;
  for (int i = 0; i < in.nvars; ++i)
    vars.push_back(Z3_mk_const(ctx, Z3_mk_int_symbol(ctx, i), real));
  bool result = true;
  for (const Literal& l : in.lits) {
    std::vector<Z3_ast> terms;
    for (const auto& [a, i] : l.monos) {
      Z3_ast f[2] = {Z3_mk_int64(ctx, a, real), vars[i]};
      terms.push_back(Z3_mk_mul(ctx, 2, f));
    }
    Z3_ast s = Z3_mk_add(ctx, static_cast<unsigned>(terms.size()), terms.data());
    Z3_ast k = Z3_mk_numeral(ctx, l.k.to_str().c_str(), real);
    Z3_ast e = l.rel == 0   ? Z3_mk_le(ctx, s, k)
               : l.rel == 1 ? Z3_mk_lt(ctx, s, k)
               : l.rel == 2 ? Z3_mk_ge(ctx, s, k)
               : l.rel == 3 ? Z3_mk_gt(ctx, s, k)
               : l.rel == 4 ? Z3_mk_eq(ctx, s, k)
                            : Z3_mk_not(ctx, Z3_mk_eq(ctx, s, k));
    Z3_solver_assert(ctx, solver, e);
    if (in.incremental && Z3_solver_check(ctx, solver) != Z3_L_TRUE) {
      result = false;
      break;
    }
  }
  if (result && !in.incremental) result = Z3_solver_check(ctx, solver) == Z3_L_TRUE;
  Z3_solver_dec_ref(ctx, solver);
  Z3_del_context(ctx);
  return result;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<Instance> instances;
  for (int n : {100, 500, 2000}) {
    for (bool dense : {false, true}) {
      for (bool cycle : {false, true}) {
        for (bool inc : {false, true}) {
          Instance in;
          in.name = std::string(dense ? "dense" : "sparse") + (cycle ? "-unsat" : "-sat") + "-" +
                    std::to_string(n) + (inc ? "-inc" : "-once");
          in.lits = generate(n, dense, cycle, in.nvars, static_cast<std::uint32_t>(n + dense));
          in.incremental = inc;
          if (in.name.find(filter) != std::string::npos) instances.push_back(std::move(in));
        }
      }
    }
  }
  std::printf("%-26s %12s %12s %8s\n", "instance", "qrx ms", "z3 ms", "ratio");
  double total_q = 0, total_z = 0;
  int wrong = 0;
  for (const Instance& in : instances) {
    std::vector<double> tq, tz;
    bool aq = false, az = false;
    for (int r = 0; r < runs; ++r) {
      const char* only = std::getenv("LA_BENCH_ONLY"); // "qrx" or "z3": one side
      double t0 = now();
      aq = only != nullptr && std::string(only) == "z3" ? false : run_qrx(in);
      double t1 = now();
      az = only != nullptr && std::string(only) == "qrx" ? false : run_z3(in);
      double t2 = now();
      tq.push_back(1000 * (t1 - t0));
      tz.push_back(1000 * (t2 - t1));
    }
    const double q = median(tq), z = median(tz);
    total_q += q;
    total_z += z;
    if (aq != az) ++wrong;
    std::printf("%-26s %12.2f %12.2f %8.2f %s%s\n", in.name.c_str(), q, z, q / z,
                az ? "sat" : "unsat", aq != az ? "  DISAGREES" : "");
  }
  std::printf("%-26s %12.2f %12.2f %8.2f\n", "total", total_q, total_z,
              total_z > 0 ? total_q / total_z : 0.0);
  return wrong == 0 ? 0 : 1;
}
