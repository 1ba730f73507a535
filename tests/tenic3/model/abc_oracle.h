// berkeley-abc as the oracle of safety answers on AIGER files.
#pragma once

#include <string>

#include "support/subprocess.h"

namespace tenic3_test {

// pdr of berkeley-abc on the file: 1 proved, 0 asserted, -1 unreadable.
inline int abc_pdr(const std::string& abc, const std::string& file) {
  test_support::RunResult r = test_support::run_program({abc, "-c", "read " + file + "; pdr"});
  if (r.output.find("Property proved") != std::string::npos) return 1;
  if (r.output.find("asserted in frame") != std::string::npos) return 0;
  return -1;
}

} // namespace tenic3_test
