// The engine's answers against the reference SAT binaries on generated CNFs;
// satisfiable answers are checked clause by clause.
#include "qrx/dpll/cnf.h"

#include <gtest/gtest.h>

namespace {

// The name becomes part of a temporary file name and of the failure messages, so it must hold only
// characters valid in a file name.
struct Instance {
  std::string name;
  qrx_test::Cnf cnf;
};

std::vector<Instance> instances() {
  std::vector<Instance> v;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    // With 150 variables, 600, 639 and 690 clauses give ratios of 4.0, 4.26 and 4.6 clauses per
    // variable, so the seeds cover both likely satisfiable and likely unsatisfiable formulas.
    v.push_back(
        {"3sat-150-below-" + std::to_string(seed), qrx_test::random_ksat(150, 600, 3, seed)});
    v.push_back(
        {"3sat-150-threshold-" + std::to_string(seed), qrx_test::random_ksat(150, 639, 3, seed)});
    v.push_back(
        {"3sat-150-above-" + std::to_string(seed), qrx_test::random_ksat(150, 690, 3, seed)});
  }
  v.push_back({"4sat-80-threshold", qrx_test::random_ksat(80, 792, 4, 3)});
  v.push_back({"php-6-5", qrx_test::pigeonhole(6, 5)});
  v.push_back({"php-5-5", qrx_test::pigeonhole(5, 5)});
  v.push_back({"parity-24-differ", qrx_test::parity_chains(24, true, 5)});
  v.push_back({"parity-24-agree", qrx_test::parity_chains(24, false, 5)});
  v.push_back({"colour-40-3-sparse", qrx_test::colouring(40, 60, 3, 2)});
  v.push_back({"colour-40-3-dense", qrx_test::colouring(40, 140, 3, 2)});
  v.push_back({"colour-30-4", qrx_test::colouring(30, 150, 4, 9)});
  return v;
}

TEST(DpllOracle, AgreesWithReferenceSolvers) {
  for (const Instance& inst : instances()) {
    std::string text = qrx_test::to_dimacs(inst.cnf);
    std::string file = qrx_test::write_temp("qrx-dpll-" + inst.name + ".cnf", text);
    int minisat = qrx_test::run_oracle("minisat -verb=0", file);
    int cadical = qrx_test::run_oracle("cadical -q", file);
    ASSERT_NE(minisat, -1) << "minisat failed on " << inst.name;
    // Once both binaries agree, the minisat result alone serves as the expected answer below.
    ASSERT_EQ(minisat, cadical) << inst.name;
    for (int strategy = 0; strategy < 4; ++strategy) {
      qrx::Configuration config;
      config.dpll.restart_strategy = strategy;
      // Each strategy gets a new solver, so no learned clause or assignment carries over from the
      // one before.
      qrx::DpllSolver s(&config.dpll, nullptr);
      // The engine loads the parsed text rather than inst.cnf, so it solves the same DIMACS form
      // the binaries read.
      qrx_test::Cnf parsed = qrx_test::parse_dimacs(text);
      qrx_test::load(s, parsed);
      bool sat = s.solve(true);
      // By SAT solver convention, exit code 10 means satisfiable and 20 unsatisfiable.
      EXPECT_EQ(sat ? 10 : 20, minisat) << inst.name << " strategy " << strategy;
      if (sat) {
        EXPECT_TRUE(qrx_test::model_satisfies(s, parsed)) << inst.name;
      }
    }
    std::remove(file.c_str());
  }
}

} // namespace
