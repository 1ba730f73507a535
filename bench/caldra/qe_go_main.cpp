// Quantifier elimination through qe_go against z3's qe tactic on the same
// problems in SMT-LIB 2, in one run. Generated families:
//   chain n:  exists y1..yn : x < y1 < ... < yn < 10 (rationals)
//   guards n: exists x : AND_i (b_i -> x > i) & (c_i -> x < i) (kept Booleans)
//   split n:  exists x : OR_i (x > i & x < i + 1 & b_i) | ... (disjunctions)
// Each engine configuration runs qe_go on the problem file in a fresh
// framework and is timed from the command (processor seconds of this
// process); z3 is the `z3` binary on the script, timed as a finished child.
// Prints one line per problem and the total of the best configuration per
// family against z3's.
//
//   qe_go_bench
#include "bench_time.h"
#include "support/subprocess.h"

#include "caldra/caldra_bench_env.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

struct Problem {
  std::string family;
  int size;
  std::string aprob; // the abstraction-problem file
  std::string smt2;  // the same problem for z3's qe tactic
};

Problem chain(int n) {
  std::ostringstream a, z, body, zb;
  a << "VAR x : real;\n";
  z << "(declare-fun x () Real)\n(assert (exists (";
  std::string prev = "x", zprev = "x";
  for (int i = 1; i <= n; ++i) {
    a << "VAR y" << i << " : real;\n";
    z << "(y" << i << " Real)";
    body << (i > 1 ? " & " : "") << prev << " < y" << i;
    zb << " (< " << zprev << " y" << i << ")";
    prev = zprev = "y" + std::to_string(i);
  }
  a << "ABSTRACT exists ";
  for (int i = 1; i <= n; ++i)
    a << (i > 1 ? ", " : "") << "y" << i;
  a << " : (" << body.str() << " & " << prev << " < 10);";
  z << ") (and" << zb.str() << " (< " << zprev << " 10))))\n(apply qe)\n";
  return {"chain", n, a.str(), z.str()};
}

Problem guards(int n) {
  std::ostringstream a, z, body, zb;
  a << "VAR x : real;\n";
  z << "(declare-fun x () Real)\n";
  for (int i = 0; i < n; ++i) {
    a << "VAR b" << i << " : boolean;\nVAR c" << i << " : boolean;\n";
    z << "(declare-fun b" << i << " () Bool)\n(declare-fun c" << i << " () Bool)\n";
    body << (i > 0 ? " & " : "") << "(b" << i << " -> x > " << i << ") & (c" << i << " -> x < " << i
         << ")";
    zb << " (=> b" << i << " (> x " << i << ")) (=> c" << i << " (< x " << i << "))";
  }
  a << "ABSTRACT exists x : (" << body.str() << ");";
  z << "(assert (exists ((x Real)) (and" << zb.str() << ")))\n(apply qe)\n";
  return {"guards", n, a.str(), z.str()};
}

Problem split(int n) {
  std::ostringstream a, z, body, zb;
  a << "VAR x : real;\nVAR y : real;\n";
  z << "(declare-fun y () Real)\n";
  for (int i = 0; i < n; ++i) {
    body << (i > 0 ? " | " : "") << "(x > " << i << " & x < y + " << i << ")";
    zb << " (and (> x " << i << ") (< x (+ y " << i << ")))";
  }
  a << "ABSTRACT exists x : (" << body.str() << ");";
  z << "(assert (exists ((x Real)) (or" << zb.str() << ")))\n(apply qe)\n";
  return {"split", n, a.str(), z.str()};
}

// Processor seconds of qe_go in a fresh framework; *ok when it returned 0.
double run_qe_go(const std::string& file, const std::string& settings, bool* ok) {
  TesselEnv_ptr env = caldra_bench_env_bare();
  Cmd_CommandExecute(env, settings.c_str());
  const double before = bench_support::cpu(RUSAGE_SELF);
  *ok = Cmd_CommandExecute(env, ("qe_go -s " + file).c_str()) == 0;
  const double seconds = bench_support::cpu(RUSAGE_SELF) - before;
  caldra_bench_env_quit(env);
  return seconds;
}

} // namespace

int main() {
  const std::string z3 = test_support::find_program({"z3"});
  if (z3.empty()) {
    std::fprintf(stderr, "no z3 on PATH\n");
    return 1;
  }
  test_support::TempDir dir;
  const std::string file = dir.path() + "/p.aprob", script = dir.path() + "/p.smt2";
  const std::vector<std::pair<std::string, std::string>> engines = {
      {"hybrid", "set qe.engine hybrid"},
      {"qrx-lw", "set qe.engine qrx; set qe.qrx.engine lw"},
      {"qrx-fm", "set qe.engine qrx; set qe.qrx.engine fm"},
      {"struct-lw", "set qe.engine structural; set qe.structural.core_engine qrx; "
                    "set qe.qrx.engine lw"},
  };
  std::vector<Problem> problems;
  for (int n : {4, 8, 16})
    problems.push_back(chain(n));
  for (int n : {4, 6, 8})
    problems.push_back(guards(n));
  for (int n : {4, 8, 16})
    problems.push_back(split(n));
  std::map<std::string, std::map<std::string, double>> totals; // family -> engine -> s
  std::map<std::string, std::map<std::string, bool>> complete;
  std::map<std::string, double> z3_totals;
  std::printf("%-10s %4s", "family", "n");
  for (const auto& e : engines)
    std::printf(" %10s", e.first.c_str());
  std::printf(" %10s\n", "z3 qe");
  for (const Problem& p : problems) {
    std::ofstream(file) << p.aprob;
    std::ofstream(script) << p.smt2;
    std::printf("%-10s %4d", p.family.c_str(), p.size);
    for (const auto& e : engines) {
      bool ok = false;
      const double s = run_qe_go(file, e.second, &ok);
      if (!complete[p.family].count(e.first)) complete[p.family][e.first] = true;
      complete[p.family][e.first] = complete[p.family][e.first] && ok;
      totals[p.family][e.first] += s;
      if (ok)
        std::printf(" %10.4f", s);
      else
        std::printf(" %10s", "-");
    }
    const double before = bench_support::cpu(RUSAGE_CHILDREN);
    test_support::run_program({z3, "-T:60", script});
    const double zs = bench_support::cpu(RUSAGE_CHILDREN) - before;
    z3_totals[p.family] += zs;
    std::printf(" %10.4f\n", zs);
  }
  std::printf("\n%-10s %12s %12s %12s %8s\n", "family", "best", "best (s)", "z3 qe (s)", "ratio");
  for (const auto& [family, per] : totals) {
    std::string best;
    double best_s = 0;
    for (const auto& [engine, s] : per)
      if (complete[family][engine] && (best.empty() || s < best_s)) {
        best = engine;
        best_s = s;
      }
    if (best.empty()) {
      std::printf("%-10s %12s\n", family.c_str(), "none");
      continue;
    }
    std::printf("%-10s %12s %12.4f %12.4f %8.2f\n", family.c_str(), best.c_str(), best_s,
                z3_totals[family], z3_totals[family] > 0 ? best_s / z3_totals[family] : 0.0);
  }
  return 0;
}
