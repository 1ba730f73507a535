// The solver environment against the `z3` binary on random formulas of
// QF_UF, QF_LRA, QF_LIA, QF_BV and QF_FP: each formula is written as an
// SMT-LIB 2 file, z3 decides the file, and a fresh environment decides the
// same formula built as terms. Counts disagreements and satisfiable answers
// whose model values z3 refuses (checked with libz3 in process, not timed),
// and prints per logic the processor seconds of both sides and their ratio
// (qrx's side makes its environment and builds the formula's terms).
// z3's time includes starting its process once per file (the start-up, the
// median time of z3 on a file that only checks the empty assertion set, is
// printed below the table); the last columns time libz3 in this process on
// the same text, the peer without start-up.
//
//   qrx_env_diff_bench [formulas per logic (300)] [seed (1)] [z3 time limit s (20)]
//
// Exit status 1 when any disagreement or refused model was found.
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"
#include "z3_peer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench_support::cpu;
using qrx_test::Logic;

struct Row {
  int sat = 0, unsat = 0, undecided = 0, disagreements = 0, bad_models = 0;
  double qrx_s = 0, z3_s = 0, z3lib_s = 0;
};

Row run(Logic logic, int count, std::uint64_t seed, int timeout_s, const std::string& dir) {
  Row row;
  qrx_test::FormulaGenerator gen(logic, seed);
  qrx::Configuration config;
  config.model_generation = true;
  for (int i = 0; i < count; ++i) {
    // qrx's side: a fresh environment, the formula built in it, the check.
    double t0 = cpu(RUSAGE_SELF);
    qrx::Environment env(&config, false);
    qrx::TermManager& tm = *env.get_term_manager();
    const qrx_test::RandomFormula f = gen.next(tm);
    env.assert_formula(f.term);
    const int got = env.check();
    row.qrx_s += cpu(RUSAGE_SELF) - t0;

    const std::string file =
        dir + "/" + qrx_test::logic_name(logic) + "_" + std::to_string(i) + ".smt2";
    std::ofstream(file) << f.script();
    t0 = cpu(RUSAGE_CHILDREN);
    const int want = bench_support::run_z3(file, timeout_s);
    row.z3_s += cpu(RUSAGE_CHILDREN) - t0;
    t0 = cpu(RUSAGE_SELF);
    qrx_test::z3_answer(f.script(), static_cast<unsigned>(timeout_s) * 1000);
    row.z3lib_s += cpu(RUSAGE_SELF) - t0;
    std::remove(file.c_str());

    if (want == -1) {
      ++row.undecided;
      continue;
    }
    if (got != want) {
      ++row.disagreements;
      std::printf("%s #%d: qrx answers %d, z3 %d\n%s", qrx_test::logic_name(logic), i, got, want,
                  f.script().c_str());
      continue;
    }
    ++(got == 1 ? row.sat : row.unsat);
    if (got != 1) continue;
    std::vector<const qrx::Term_*> values;
    for (const qrx::Term_* c : f.constants)
      values.push_back(env.get_model_value(c));
    std::string unknown;
    const std::string pinned = qrx_test::pin_model_values(tm, f, values, &unknown);
    if (!unknown.empty() || qrx_test::z3_answer(f.script(pinned)) != 1) {
      ++row.bad_models;
      std::printf("%s #%d: model refused %s\n%s", qrx_test::logic_name(logic), i, unknown.c_str(),
                  f.script(pinned).c_str());
    }
  }
  return row;
}

void print_row(const char* name, int count, const Row& r) {
  std::printf("%-8s %6d %5d %5d %5d %8d %8d %8.3f %8.3f %6.2f %9.3f %6.2f\n", name, count, r.sat,
              r.unsat, r.undecided, r.disagreements, r.bad_models, r.z3_s, r.qrx_s,
              r.z3_s > 0 ? r.qrx_s / r.z3_s : 0.0, r.z3lib_s,
              r.z3lib_s > 0 ? r.qrx_s / r.z3lib_s : 0.0);
}

} // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 300;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const int timeout_s = argc > 3 ? std::atoi(argv[3]) : 20;
  char dir_template[] = "/tmp/qrx_env_diff_XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  // z3's start-up: the median over 9 runs on a trivial file.
  const std::string trivial = std::string(dir) + "/start.smt2";
  std::ofstream(trivial) << "(check-sat)\n";
  std::vector<double> starts;
  for (int i = 0; i < 9; ++i) {
    const double t0 = cpu(RUSAGE_CHILDREN);
    bench_support::run_z3(trivial);
    starts.push_back(cpu(RUSAGE_CHILDREN) - t0);
  }
  std::remove(trivial.c_str());
  const double start = bench_support::median(starts);
  std::printf("%-8s %6s %5s %5s %5s %8s %8s %8s %8s %6s %9s %6s   (%d formulas per logic, seed "
              "%llu)\n",
              "logic", "n", "sat", "unsat", "undec", "disagree", "badmodel", "z3 s", "qrx s",
              "ratio", "z3lib s", "ratio", count, static_cast<unsigned long long>(seed));
  int faults = 0;
  Row total;
  for (Logic logic : {Logic::QF_UF, Logic::QF_LRA, Logic::QF_LIA, Logic::QF_BV, Logic::QF_FP}) {
    const Row r = run(logic, count, seed, timeout_s, dir);
    faults += r.disagreements + r.bad_models;
    total.disagreements += r.disagreements;
    total.sat += r.sat;
    total.unsat += r.unsat;
    total.undecided += r.undecided;
    total.bad_models += r.bad_models;
    total.z3_s += r.z3_s;
    total.z3lib_s += r.z3lib_s;
    total.qrx_s += r.qrx_s;
    print_row(qrx_test::logic_name(logic), count, r);
    std::fflush(stdout);
  }
  print_row("total", 5 * count, total);
  std::printf("z3 start-up %.4f s per file\n", start);
  rmdir(dir);
  return faults > 0 ? 1 : 0;
}
