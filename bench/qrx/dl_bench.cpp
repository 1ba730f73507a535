// The difference-logic graph and the simplex against z3 in process on
// generated conjunctions of difference bounds x − y <= k and x − y < k
// (with a few single bounds x ⋈ k), over the integers (QF_IDL shape) and
// the rationals (QF_RDL shape), 200 to 5,000 constraints: satisfiable
// (every bound holds at a hidden point) and unsatisfiable (the same plus a
// negative cycle through a random walk of the variables). Each instance
// runs one-shot (everything pushed, one check) and incrementally (one
// bound at a time, a check after each). Every side builds its own terms
// from the same bounds; its time includes building, mapping and deciding.
// The table gives per instance the median over the runs of each side and
// the ratios against z3, then the totals. Every answer is compared with
// z3's.
// Usage: qrx_dl_bench [filter-substring [runs]] (3 runs by default).
#include "qrx/dl/Solver.h"
#include "qrx/infrastructure/Configuration.h"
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

struct Bound {
  int x, y; // x − y, or x alone when y < 0
  bool strict;
  bool lower; // single bounds only: x >= k (x > k)
  long k;
};

struct Instance {
  std::string name;
  bool ints;
  int nvars;
  std::vector<Bound> bounds;
  bool incremental;
};

std::vector<Bound> generate(int n, bool cycle, int nvars, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<long> p;
  for (int i = 0; i < nvars; ++i)
    p.push_back(static_cast<long>(rng() % 201) - 100);
  std::vector<Bound> out;
  for (int c = 0; c < n; ++c) {
    Bound b{};
    b.x = static_cast<int>(rng() % nvars);
    b.strict = rng() % 3 == 0;
    const long slack = static_cast<long>(rng() % 5) + (b.strict ? 1 : 0);
    if (rng() % 10 == 0) {
      b.y = -1;
      b.lower = rng() % 2 == 0;
      b.k = b.lower ? p[b.x] - slack : p[b.x] + slack;
    } else {
      do
        b.y = static_cast<int>(rng() % nvars);
      while (b.y == b.x);
      b.k = p[b.x] - p[b.y] + slack;
    }
    out.push_back(b);
  }
  if (cycle) {
    // A walk x0 → ... → x0 whose bounds sum to −1.
    const int len = std::min(nvars, 10);
    std::vector<int> walk;
    for (int i = 0; i < len; ++i)
      walk.push_back(static_cast<int>(rng() % nvars));
    walk.erase(std::unique(walk.begin(), walk.end()), walk.end());
    if (walk.size() > 1 && walk.front() == walk.back()) walk.pop_back();
    if (walk.size() < 2) walk = {0, 1};
    long sum = 0;
    for (std::size_t i = 0; i < walk.size(); ++i) {
      const int a = walk[i], b = walk[(i + 1) % walk.size()];
      const long k = i + 1 < walk.size() ? p[a] - p[b] : -sum - 1;
      sum += k;
      out.insert(out.begin() + static_cast<long>(rng() % (out.size() + 1)),
                 Bound{a, b, false, false, k});
    }
  }
  return out;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Atoms {
  qrx::TermManager tm;
  std::vector<const qrx::Term_*> vars;
  std::vector<std::pair<const qrx::Term_*, bool>> atoms;
  explicit Atoms(const Instance& in) {
    tm.set_simplification(false);
    const qrx::Type* t = in.ints ? tm.get_int_type() : tm.get_real_type();
    for (int i = 0; i < in.nvars; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), t)));
    for (const Bound& b : in.bounds) {
      const qrx::Term_* s =
          b.y < 0 ? vars[b.x]
                  : tm.make_plus(vars[b.x], tm.make_times(tm.make_number(-1), vars[b.y]));
      const qrx::Term_* k = tm.make_number(QNumber(b.k));
      // s <= k, s < k (not k <= s), s >= k (k <= s), s > k (not s <= k).
      if (b.y >= 0 || !b.lower)
        atoms.emplace_back(b.strict ? tm.make_leq(k, s) : tm.make_leq(s, k), b.strict);
      else
        atoms.emplace_back(b.strict ? tm.make_leq(s, k) : tm.make_leq(k, s), b.strict);
    }
  }
};

qrx::la::DNumber bound_of(const qrx::la::LinearTerm& lt, bool ints, int* kind) {
  using qrx::la::DNumber;
  using qrx::la::LinearTerm;
  const QNumber& k = lt.rhs_value;
  switch (lt.relation) {
  case LinearTerm::LT:
    *kind = 3;
    return ints ? DNumber(k - 1L, 0) : DNumber(k, -1);
  case LinearTerm::LE:
    *kind = 3;
    return DNumber(k, 0);
  case LinearTerm::GE:
    *kind = 1;
    return DNumber(k, 0);
  default: // GT
    *kind = 1;
    return ints ? DNumber(k + 1L, 0) : DNumber(k, 1);
  }
}

bool run_dl(const Instance& in) {
  Atoms a(in);
  qrx::Configuration cfg;
  qrx::la::LinearTermMapper lm(&a.tm);
  qrx::dl::Solver dl(&cfg.theory.la, &lm, &a.tm);
  std::vector<int> ids;
  for (const auto& [atom, neg] : a.atoms) {
    qrx::la::LinearTerm lt;
    const int id = lm.map_term(atom, neg, &lt, true);
    int kind = 0;
    qrx::la::DNumber b = bound_of(lt, in.ints, &kind);
    const auto& m = lt.linear_sum.monomials();
    const qrx::la::Equation* eq = m.size() == 2 ? &lt.linear_sum : nullptr;
    if (eq == nullptr && m[0].coeff.sign() < 0) {
      b = b * QNumber(-1);
      kind = 4 - kind;
    }
    if (kind == 3)
      dl.tell_upper_bound(id, m[0].var, eq, b);
    else
      dl.tell_lower_bound(id, m[0].var, eq, b);
    ids.push_back(id);
  }
  if (!in.incremental) {
    for (int id : ids)
      dl.push_constraint(id);
    return dl.check(false);
  }
  for (int id : ids) {
    dl.push_constraint(id);
    if (!dl.check(true)) return false;
  }
  return true;
}

bool run_simplex(const Instance& in) {
  Atoms a(in);
  qrx::la::LinearTermMapper lm(&a.tm);
  qrx::la::ConstraintMapper cm(&lm);
  qrx::la::Solver s(false, 0);
  s.deduction_level = 2;
  std::vector<int> ids;
  for (const auto& [atom, neg] : a.atoms) {
    qrx::la::LinearTerm lt;
    const int id = lm.map_term(atom, neg, &lt, true);
    cm.tell_constraint(&s, id, lt, in.ints);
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
  Z3_solver solver =
      Z3_mk_solver_for_logic(ctx, Z3_mk_string_symbol(ctx, in.ints ? "QF_IDL" : "QF_RDL"));
  Z3_solver_inc_ref(ctx, solver);
  Z3_sort sort = in.ints ? Z3_mk_int_sort(ctx) : Z3_mk_real_sort(ctx);
  std::vector<Z3_ast> vars;
  for (int i = 0; i < in.nvars; ++i)
    vars.push_back(Z3_mk_const(ctx, Z3_mk_int_symbol(ctx, i), sort));
  bool result = true;
  for (const Bound& b : in.bounds) {
    Z3_ast s = vars[b.x];
    if (b.y >= 0) {
      Z3_ast d[2] = {vars[b.x], vars[b.y]};
      s = Z3_mk_sub(ctx, 2, d);
    }
    Z3_ast k = Z3_mk_int64(ctx, b.k, sort);
    Z3_ast e = b.y >= 0 || !b.lower ? (b.strict ? Z3_mk_lt(ctx, s, k) : Z3_mk_le(ctx, s, k))
                                    : (b.strict ? Z3_mk_gt(ctx, s, k) : Z3_mk_ge(ctx, s, k));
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
  for (bool ints : {true, false}) {
    for (int n : {200, 1000, 5000}) {
      for (bool cycle : {false, true}) {
        for (bool inc : {false, true}) {
          Instance in;
          in.name = std::string(ints ? "idl" : "rdl") + (cycle ? "-unsat" : "-sat") + "-" +
                    std::to_string(n) + (inc ? "-inc" : "-once");
          in.ints = ints;
          in.nvars = std::max(10, n / 5);
          in.bounds = generate(n, cycle, in.nvars, static_cast<std::uint32_t>(n * 2 + ints));
          in.incremental = inc;
          if (in.name.find(filter) != std::string::npos) instances.push_back(std::move(in));
        }
      }
    }
  }
  std::printf("%-22s %10s %10s %10s %8s %8s\n", "instance", "graph ms", "simplex ms", "z3 ms",
              "graph/z3", "splx/z3");
  double total_g = 0, total_s = 0, total_z = 0;
  int wrong = 0;
  for (const Instance& in : instances) {
    std::vector<double> tg, ts, tz;
    bool ag = false, as = false, az = false;
    for (int r = 0; r < runs; ++r) {
      const double t0 = now();
      ag = run_dl(in);
      const double t1 = now();
      as = run_simplex(in);
      const double t2 = now();
      az = run_z3(in);
      const double t3 = now();
      tg.push_back(1000 * (t1 - t0));
      ts.push_back(1000 * (t2 - t1));
      tz.push_back(1000 * (t3 - t2));
    }
    const double g = median(tg), s = median(ts), z = median(tz);
    total_g += g;
    total_s += s;
    total_z += z;
    const bool bad = ag != az || as != az;
    wrong += bad ? 1 : 0;
    std::printf("%-22s %10.2f %10.2f %10.2f %8.2f %8.2f %s%s\n", in.name.c_str(), g, s, z, g / z,
                s / z, az ? "sat" : "unsat", bad ? "  DISAGREES" : "");
  }
  std::printf("%-22s %10.2f %10.2f %10.2f %8.2f %8.2f\n", "total", total_g, total_s, total_z,
              total_z > 0 ? total_g / total_z : 0.0, total_z > 0 ? total_s / total_z : 0.0);
  return wrong == 0 ? 0 : 1;
}
