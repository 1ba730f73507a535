// berkeley-abc as the oracle of safety answers on AIGER files.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/prover/Prover.h"
#include "support/subprocess.h"

namespace tenic3_test {

// An engine of berkeley-abc ("pdr", "int") on the file: 1 proved, 0
// asserted, -1 undecided or unreadable.
inline int abc_engine(const std::string& abc, const std::string& file, const std::string& engine) {
  test_support::RunResult r =
      test_support::run_program({abc, "-c", "read " + file + "; " + engine});
  if (r.output.find("Property proved") != std::string::npos) return 1;
  if (r.output.find("asserted in frame") != std::string::npos) return 0;
  return -1;
}
inline int abc_pdr(const std::string& abc, const std::string& file) {
  return abc_engine(abc, file, "pdr");
}

// Runs check(model, answer) on every generated family, safe and unsafe,
// at each size, with pdr's answer on the model's AIGER file as a verdict, under a trace
// that names the model; with `with_int`, berkeley-abc's interpolation
// engine must give the same answer wherever it decides. False, with nothing
// checked, when berkeley-abc is not installed.
inline bool for_each_family_with_pdr(
    const std::vector<unsigned>& sizes,
    const std::function<void(test_support::GeneratedModel&, tenic3::Verdict)>& check,
    bool with_int = false) {
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) return false;
  test_support::TempDir dir;
  EXPECT_FALSE(dir.path().empty());
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : sizes) {
        SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe"));
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        const std::string file = dir.path() + "/" + family + std::to_string(n) + ".aig";
        if (!aiger_open_and_write_to_file(g.aig.get(), file.c_str())) {
          ADD_FAILURE() << "cannot write " << file;
          continue;
        }
        const int expected = abc_pdr(abc, file);
        if (expected == -1) {
          ADD_FAILURE() << "unreadable answer of berkeley-abc";
          continue;
        }
        const int by_int = with_int ? abc_engine(abc, file, "int") : -1;
        if (by_int != -1) {
          EXPECT_EQ(by_int, expected) << "berkeley-abc's int disagrees with its pdr";
        }
        check(g, expected == 1 ? tenic3::Verdict::HOLDS : tenic3::Verdict::VIOLATED);
      }
  return true;
}

} // namespace tenic3_test
