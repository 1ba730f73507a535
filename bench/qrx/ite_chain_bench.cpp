// Asserting chains of nested if-then-else terms, against the `z3` binary:
// for n = 10^3, 10^4 and 10^5 (up to the bound given), the formula
// (not (= x (ite b_0 u_0 (ite b_1 u_1 ... u_n)))) over an uninterpreted
// sort, and the same chain over the integers under (<= 0 chain), each
// written as an SMT-LIB file, read, asserted and solved in one environment
// and given to z3. Per row the processor seconds of each side, the ratio,
// and our time per level; the growth column is our time over the row ten
// times shorter (10 for linear growth). Answers are compared; z3's that
// end without one (it overflows its stack on the longest chains) are
// shown as "-".
// Usage: qrx_ite_chain_bench [largest-n [integer-largest-n]]
// (10^5 for both by default).
#include "solve_file.h"
#include "z3_peer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using bench_support::cpu;
using bench_support::solve_smtlib2_file;

// The chain of n levels as a script: over the sort U, or over Int.
void write_chain(const std::string& path, int n, bool integer) {
  std::ofstream out(path);
  const char* sort = integer ? "Int" : "U";
  out << (integer ? "(set-logic QF_LIA)\n" : "(set-logic QF_UF)\n(declare-sort U 0)\n");
  out << "(declare-fun x () " << sort << ")\n";
  for (int i = 0; i <= n; ++i)
    out << "(declare-fun b" << i << " () Bool)(declare-fun u" << i << " () " << sort << ")\n";
  out << (integer ? "(assert (<= 0 " : "(assert (not (= x ");
  for (int i = 0; i < n; ++i)
    out << "(ite b" << i << " u" << i << " ";
  out << "u" << n << std::string(static_cast<std::size_t>(n), ')') << (integer ? "))\n" : ")))\n");
  out << "(check-sat)\n";
}

// The figure with three decimals, or "-" when there is none.
std::string figure(double value, bool present) {
  if (!present) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

} // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int largest_int = argc > 2 ? std::atoi(argv[2]) : 100000;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "qrx_ite_chain_bench";
  fs::create_directories(dir);
  std::printf("%-8s %8s %6s %9s %9s %7s %11s %7s\n", "sort", "levels", "answer", "z3 s", "qrx s",
              "ratio", "us/level", "growth");
  int disagreements = 0;
  for (bool integer : {false, true}) {
    double previous = 0;
    for (int n = 1000; n <= (integer ? largest_int : largest); n *= 10) {
      const std::string path =
          (dir / ((integer ? "int_" : "u_") + std::to_string(n) + ".smt2")).string();
      write_chain(path, n, integer);
      double t0 = cpu(RUSAGE_CHILDREN);
      const int z = bench_support::run_z3(path);
      const double z3_s = cpu(RUSAGE_CHILDREN) - t0;
      t0 = cpu(RUSAGE_SELF);
      const int e = solve_smtlib2_file(path);
      const double qrx_s = cpu(RUSAGE_SELF) - t0;
      if (z != -1 && z != e) {
        ++disagreements;
        std::printf("%d levels: qrx answers %d, z3 %d\n", n, e, z);
      }
      std::printf("%-8s %8d %6s %9s %9.3f %7s %11.2f %7s\n", integer ? "Int" : "U", n,
                  e == 1   ? "sat"
                  : e == 0 ? "unsat"
                           : "?",
                  figure(z3_s, z != -1).c_str(), qrx_s,
                  figure(qrx_s / z3_s, z != -1 && z3_s > 0).c_str(), qrx_s * 1e6 / n,
                  figure(qrx_s / previous, previous > 0).c_str());
      previous = qrx_s;
    }
  }
  std::printf("%d disagreements\n", disagreements);
  return disagreements == 0 ? 0 : 1;
}
