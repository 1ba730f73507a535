// The check of a proof's certificate against the proof itself: property 0
// of each AIGER file proved by ic3 through the C API, then its inductive
// invariant checked by tenic3_check_witness, in one process; prints the
// processor seconds of both and their ratio. Goal: the check within a fifth of the proof. Without
// files, the three constrained pipeline designs among the test fixtures.
//
//   witness_check_bench [FILE...] [-- option value ...]
#include "../bench_time.h"

#include "libs/aiger/aiger.h"
#include "tenic3/api/tenic3.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using bench_support::cpu;

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::vector<std::string> options;
  int i = 1;
  for (; i < argc && std::string(argv[i]) != "--"; ++i)
    files.push_back(argv[i]);
  for (++i; i + 1 < argc; i += 2) {
    options.push_back(argv[i]);
    options.push_back(argv[i + 1]);
  }
  if (files.empty())
    for (const char* name : {"mac_stall", "pipe3_set", "pipe3_nand"})
      files.push_back(std::string(WARDEX_FIXTURES) + "/lookahead_lifting_breaks_constraint_" +
                      name + ".aig");
  int failed = 0;
  std::printf("| design | proof | check | ratio |\n|---|---|---|---|\n");
  for (const std::string& file : files) {
    aiger* aig = aiger_init();
    if (aiger_open_and_read_from_file(aig, file.c_str()) != nullptr) {
      std::printf("%s: unreadable\n", file.c_str());
      aiger_reset(aig);
      ++failed;
      continue;
    }
    tenic3_t* h = tenic3_new();
    tenic3_init(h, aig);
    for (std::size_t o = 0; o + 1 < options.size(); o += 2)
      tenic3_setopt(h, options[o].c_str(), options[o + 1].c_str());
    double t = cpu(RUSAGE_SELF);
    const int verdict = tenic3_prove(h, 0);
    const double proof = cpu(RUSAGE_SELF) - t;
    const std::string name = file.substr(file.find_last_of('/') + 1);
    if (verdict != 0) {
      std::printf("| %s | %.2f | (verdict %d) | |\n", name.c_str(), proof, verdict);
    } else {
      t = cpu(RUSAGE_SELF);
      const int checked = tenic3_check_witness(h);
      const double check = cpu(RUSAGE_SELF) - t;
      std::printf("| %s | %.2f | %.2f%s | %.3f |\n", name.c_str(), proof, check,
                  checked == 1 ? "" : " (refused)", proof > 0 ? check / proof : 0.0);
      failed += checked != 1;
    }
    std::fflush(stdout);
    tenic3_delete(h);
    aiger_reset(aig);
  }
  return failed == 0 ? 0 : 1;
}
