// Pops after solves that made theory atoms, through the C interface: N
// points, each asserting x >= -i on one integer and solving, then the N pops.
// The lemmas between the bounds outlive the pops of the points inside
// theirs; each pop should cost what it removes. Prints, per N, the
// processor seconds of the solves and of the pops and the pops' growth
// against the N before it (near 2 when linear). With --probe each point
// also checks x <= -i - 1 inside a point of its own (push, assert, solve,
// pop: pops between solves). No peer.
//
// Usage: qrx_pops_bench [--probe] [N...]   (default 1000 2000 4000 8000)
#include "qrx/api/quorix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double cpu() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct Run {
  double solves = 0, pops = 0;
  bool ok = true;
};

Run run(int n, bool probe) {
  Run r;
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_term x = qrx_make_constant(env, qrx_declare_function(env, "x", qrx_get_integer_type(env)));
  const double t0 = cpu();
  for (int i = 0; i < n && r.ok; ++i) {
    r.ok = qrx_push_backtrack_point(env) == 0 &&
           qrx_assert_formula(env, qrx_make_leq(env, qrx_make_int_number(env, -i), x)) == 0 &&
           qrx_solve(env) == QRX_SAT;
    if (probe && r.ok)
      r.ok = qrx_push_backtrack_point(env) == 0 &&
             qrx_assert_formula(env, qrx_make_leq(env, x, qrx_make_int_number(env, -i - 1))) == 0 &&
             qrx_solve(env) == QRX_UNSAT && qrx_pop_backtrack_point(env) == 0;
  }
  const double t1 = cpu();
  for (int i = 0; i < n && r.ok; ++i)
    r.ok = qrx_pop_backtrack_point(env) == 0;
  const double t2 = cpu();
  // The assertions are gone: x <= -n is satisfiable again.
  r.ok = r.ok && qrx_assert_formula(env, qrx_make_leq(env, x, qrx_make_int_number(env, -n))) == 0 &&
         qrx_solve(env) == QRX_SAT;
  qrx_destroy_env(env);
  r.solves = t1 - t0;
  r.pops = t2 - t1;
  return r;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  bool probe = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--probe")
      probe = true;
    else
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {1000, 2000, 4000, 8000};
  std::printf("%8s %10s %10s %8s %s\n", "points", "solves s", "pops s", "growth", "answers");
  double prev = 0;
  int prevN = 0;
  for (int n : sizes) {
    const Run r = run(n, probe);
    char growth[32] = "-";
    if (prevN > 0 && prev > 0)
      std::snprintf(growth, sizeof growth, "%.2f",
                    std::exp(std::log(r.pops / prev) * std::log(2.0) /
                             std::log(static_cast<double>(n) / prevN)));
    std::printf("%8d %10.3f %10.3f %8s %s\n", n, r.solves, r.pops, growth, r.ok ? "ok" : "WRONG");
    prev = r.pops;
    prevN = n;
  }
  return 0;
}
