// The generated families of the SMT IC3 tests run by a front end of ours and
// by z3's Horn engine on their Horn form, system by system, for the
// benchmarks that compare an invariant checker with z3: median processor
// seconds of each side over the runs (ours in this process, z3's binary as
// a finished child) and both verdicts (1 holds, 0 violated, 2 none).
//
//   for (const HornRow& r : horn_family_rows(3, {8, 32}, [&](const std::string& path, int* v) {
//          return time_my_check(path, v);
//        }))
//     print(r);
#pragma once

#include "bench_time.h"
#include "caldra/ic3/ic3_families.h"

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

struct HornRow {
  std::string name; // "<family> <n> safe|unsafe"
  bool safe;
  double ours, theirs;
  int ours_verdict, theirs_verdict;
  bool ours_solved() const { return ours_verdict == (safe ? 1 : 0); }
  bool theirs_solved() const { return theirs_verdict == (safe ? 1 : 0); }
};

// front_end(model path, &verdict) gives the seconds of one check.
template <typename FrontEnd>
std::vector<HornRow> horn_family_rows(int runs, const std::vector<int>& sizes, FrontEnd front_end) {
  test_support::TempDir dir;
  const std::string path = dir.path() + "/m.smv";
  std::vector<HornRow> rows;
  for (const Ic3Family& family : ic3_families())
    for (int n : sizes)
      for (bool safe : {true, false}) {
        const Ic3System sys = family.make(n, safe);
        std::ofstream(path) << sys.model;
        const std::string script = ic3_horn_script(sys);
        std::vector<double> ours, theirs;
        HornRow row{std::string(family.name) + " " + std::to_string(n) +
                        (safe ? " safe" : " unsafe"),
                    safe,
                    0,
                    0,
                    2,
                    2};
        for (int k = 0; k < runs; ++k) {
          ours.push_back(front_end(path, &row.ours_verdict));
          const double before = bench_support::cpu(RUSAGE_CHILDREN);
          row.theirs_verdict = ic3_z3_horn(dir.path(), script);
          theirs.push_back(bench_support::cpu(RUSAGE_CHILDREN) - before);
        }
        row.ours = bench_support::median(ours);
        row.theirs = bench_support::median(theirs);
        rows.push_back(row);
      }
  return rows;
}
