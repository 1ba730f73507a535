// Reading one long token: a script whose only large part is one numeral
// (or one #b literal) of 10^5, 10^6 and 10^7 digits, read from its file by
// qrx_from_smtlib2_file (and the same numeral in an SMT-LIB 1 benchmark by
// qrx_from_smtlib1_file), against the `z3` binary reading and answering
// the same SMT-LIB 2 file (once per row, stopped after 60 CPU seconds).
// The table gives per row the median CPU seconds of our reads, z3's time,
// the ratio, and the growth of our time over the previous size (10 for a
// reader linear in the input).
// Goal: near-linear growth (well below 100 per decade).
#include "qrx/api/quorix.h"
#include "z3_peer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kZ3Limit = 60; // CPU seconds

// CPU seconds of one read of the file by the reader (1 or 2), or -1 when
// the reader refuses it.
double read_file(const std::string& path, int version) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  FILE* f = std::fopen(path.c_str(), "r");
  const double t0 = bench_support::cpu(RUSAGE_SELF);
  qrx_term read = version == 1 ? qrx_from_smtlib1_file(env, f) : qrx_from_smtlib2_file(env, f);
  const double t = bench_support::cpu(RUSAGE_SELF) - t0;
  std::fclose(f);
  qrx_destroy_env(env);
  return read == nullptr ? -1 : t;
}

struct Family {
  const char* name;
  int version; // the reader: SMT-LIB 1 or 2
  std::string (*script)(std::size_t digits);
};

std::string numeral2(std::size_t n) {
  return "(set-logic QF_LIA)(declare-fun x () Int)(assert (> x " + std::string(n, '7') +
         "))(check-sat)\n";
}

std::string binary2(std::size_t n) {
  return "(set-logic QF_BV)(declare-fun b () (_ BitVec " + std::to_string(n) + "))(assert (= b #b" +
         std::string(n, '1') + "))(check-sat)\n";
}

std::string numeral1(std::size_t n) {
  return "(benchmark b :logic QF_LIA :extrafuns ((x Int)) :formula (> x " + std::string(n, '7') +
         "))\n";
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  namespace fs = std::filesystem;
  const fs::path tmp = fs::temp_directory_path() / "qrx_read_bench";
  fs::create_directories(tmp);
  const Family families[] = {{"smt2 numeral", 2, numeral2},
                             {"smt2 #b literal", 2, binary2},
                             {"smt1 numeral", 1, numeral1}};
  std::printf("%-16s %10s %10s %10s %8s %8s\n", "token", "digits", "qrx s", "z3 s", "ratio",
              "growth");
  for (const Family& family : families) {
    double previous = 0;
    for (std::size_t digits : {100000UL, 1000000UL, 10000000UL}) {
      const std::string path =
          (tmp / (std::string(family.version == 1 ? "f1_" : "f2_") + std::to_string(digits) + "_" +
                  std::to_string(family.script == binary2)))
              .string();
      std::ofstream(path) << family.script(digits);
      std::vector<double> ours;
      for (int r = 0; r < runs; ++r)
        ours.push_back(read_file(path, family.version));
      double z = 0;
      if (family.version == 2) {
        const double t0 = bench_support::cpu(RUSAGE_CHILDREN);
        bench_support::run_z3(path, kZ3Limit, true);
        z = bench_support::cpu(RUSAGE_CHILDREN) - t0;
      }
      const double q = bench_support::median(ours);
      std::printf("%-16s %10zu %10.3f ", family.name, digits, q);
      if (family.version == 2 && z >= kZ3Limit) {
        char bound[32];
        std::snprintf(bound, sizeof bound, "<%.3f", q / kZ3Limit);
        std::printf("%10s %8s", ">60", bound);
      } else if (family.version == 2)
        std::printf("%10.3f %8.3f", z, z > 0 ? q / z : 0.0);
      else
        std::printf("%10s %8s", "-", "-");
      if (previous > 0)
        std::printf(" %8.1f\n", q / previous);
      else
        std::printf(" %8s\n", "-");
      std::fflush(stdout);
      previous = q;
      fs::remove(path);
    }
  }
  return 0;
}
