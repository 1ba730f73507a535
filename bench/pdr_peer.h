// berkeley-abc's pdr as the peer of the IC3 benchmarks, and the walk over
// the generated AIGER families (tests/support/aiger_models.h) that both
// sides read from files.
//
//   std::string abc = bench_support::find_abc();          // "" with a message
//   bench_support::for_each_family_file(dir, sizes, filter, [&](auto& name, auto& g, auto& file) {
//     int pdr = bench_support::abc_pdr(abc, file);         // 1 proved, 0 asserted, 2 neither
//   });
#pragma once

#include "bench_child.h"
#include "support/aiger_models.h"
#include "support/subprocess.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

using FamilySizes = std::vector<std::pair<std::string, std::vector<unsigned>>>;

// The path of berkeley-abc, or "" after a message on standard error.
inline std::string find_abc() {
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) std::fprintf(stderr, "berkeley-abc is not installed\n");
  return abc;
}

// 1 proved, 0 asserted, 2 neither; what the child used into *use when given.
inline int abc_pdr(const std::string& abc, const std::string& file, ChildUse* use = nullptr) {
  rusage ru{};
  test_support::RunResult r = test_support::run_program({abc, "-c", "read " + file + "; pdr"}, &ru);
  if (use != nullptr) *use = use_of(ru);
  if (r.output.find("Property proved") != std::string::npos) return 1;
  if (r.output.find("asserted in frame") != std::string::npos) return 0;
  return 2;
}

// Runs run(name, model, file) on every family model, each size safe then
// unsafe, whose name ("fifo8-safe") contains filter, with the model written
// to its binary AIGER file in dir first. False when a file cannot be written.
inline bool
for_each_family_file(const test_support::TempDir& dir, const FamilySizes& sizes,
                     const std::string& filter,
                     const std::function<void(const std::string&, test_support::GeneratedModel&,
                                              const std::string&)>& run) {
  for (const auto& [family, ns] : sizes)
    for (unsigned n : ns)
      for (bool safe : {true, false}) {
        const std::string name = family + std::to_string(n) + (safe ? "-safe" : "-unsafe");
        if (name.find(filter) == std::string::npos) continue;
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        const std::string file = dir.path() + "/" + name + ".aig";
        if (!aiger_open_and_write_to_file(g.aig.get(), file.c_str())) return false;
        run(name, g, file);
      }
  return true;
}

} // namespace bench_support
