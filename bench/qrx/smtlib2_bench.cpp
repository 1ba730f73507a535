// SMT-LIB 2 scripts through the reader and the solver against the `z3`
// binary: per logic, the hand-written benchmarks of tests/fixtures/smtlib2
// and scripts of the random-formula generator of the tests, each read from
// its file with qrx_from_smtlib2_file, asserted and solved. The table gives
// per script the median CPU time of both sides and the ratio; the summary
// gives per logic the median of the ratios.
#include "qrx/api/quorix.h"
#include "qrx/env/random_formulas.h"
#include "z3_peer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

int solve_file(const std::string& path) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  FILE* f = std::fopen(path.c_str(), "r");
  int answer = -1;
  if (f != nullptr) {
    qrx_term t = qrx_from_smtlib2_file(env, f);
    std::fclose(f);
    if (t != nullptr && qrx_assert_formula(env, t) == 0) answer = qrx_solve(env);
  }
  qrx_destroy_env(env);
  return answer;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  namespace fs = std::filesystem;
  std::vector<bench_support::PeerRow> rows;
  std::vector<std::string> logic_of;
  for (const auto& entry :
       fs::directory_iterator(fs::path(WARDEX_SOURCE_DIR) / "tests/fixtures/smtlib2")) {
    const std::string name = entry.path().stem().string();
    const std::string path = entry.path().string();
    // A non-linear script the solver leaves unknown is counted, not timed.
    if (name.rfind("qf_nra", 0) == 0 && solve_file(path) == -1) {
      std::printf("%s: unknown, not timed\n", name.c_str());
      continue;
    }
    rows.push_back({name, path, [path](int) { return solve_file(path); }});
    logic_of.push_back(name.substr(0, name.rfind('_')));
  }
  const fs::path tmp = fs::temp_directory_path() / "qrx_smtlib2_bench";
  fs::create_directories(tmp);
  const qrx_test::Logic logics[] = {qrx_test::Logic::QF_UF,  qrx_test::Logic::QF_LRA,
                                    qrx_test::Logic::QF_LIA, qrx_test::Logic::QF_BV,
                                    qrx_test::Logic::QF_FP,  qrx_test::Logic::QF_UFLIA};
  for (qrx_test::Logic logic : logics) {
    qrx_test::FormulaGenerator gen(logic, 2026);
    qrx::TermManager tm;
    std::string lname = qrx_test::logic_name(logic);
    for (char& c : lname)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 4; ++i) {
      const std::string path = (tmp / (lname + "_gen" + std::to_string(i) + ".smt2")).string();
      std::ofstream(path) << gen.next(tm).script();
      if (bench_support::run_z3(path) == -1) continue;
      rows.push_back(
          {lname + "_gen" + std::to_string(i), path, [path](int) { return solve_file(path); }});
      logic_of.push_back(lname);
    }
  }
  const int disagreements = bench_support::print_z3_ratio_table(rows, {"qrx"}, runs);
  // The per-logic medians of the per-row ratios, recomputed from single
  // timings of each side.
  std::map<std::string, std::vector<double>> ratios;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<double> zt, et;
    for (int k = 0; k < runs; ++k) {
      double t0 = bench_support::cpu(RUSAGE_CHILDREN);
      bench_support::run_z3(rows[r].file);
      zt.push_back(bench_support::cpu(RUSAGE_CHILDREN) - t0);
      t0 = bench_support::cpu(RUSAGE_SELF);
      rows[r].engine(0);
      et.push_back(bench_support::cpu(RUSAGE_SELF) - t0);
    }
    const double z = bench_support::median(zt);
    ratios[logic_of[r]].push_back(z > 0 ? bench_support::median(et) / z : 0.0);
  }
  std::printf("\n%-10s %6s %12s\n", "logic", "rows", "median ratio");
  for (const auto& [logic, v] : ratios)
    std::printf("%-10s %6zu %12.3f\n", logic.c_str(), v.size(), bench_support::median(v));
  return disagreements == 0 ? 0 : 1;
}
