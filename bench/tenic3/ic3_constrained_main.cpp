// The IC3 engine against berkeley-abc's pdr on processor-pipeline designs
// with an invariant constraint (the fixtures of tests/tenic3/fixtures whose
// names end in mac_stall, pipe3_set and pipe3_nand). abc folds the
// constraint into the transition relation and runs pdr; the engine reads
// the same file and proves property 0 in a child process under each switch
// set, with a limit on its CPU seconds (an unfinished run counts as the
// limit). CPU time and peak memory of each child, both sides in one run.
// Goal: a ratio near 1 or below under every switch set.
// Usage: ic3_constrained_bench [limit-seconds [design-filter [switch-set-number
//                               [both|alone [option value]...]]]]
// (switch sets numbered from 0 in the order of the table, -1 all, the
// default; `alone` runs the engine only, for paired timings of two builds
// or a profile: pdr's answer and time show as 2 and 0; the options after it
// are appended to every switch set, e.g. -seed 3).
#include "../bench_time.h"
#include "../pdr_peer.h"
#include "pdr_number.h"
#include "support/subprocess.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench_support::cpu;

// 1 proved, 0 asserted, 2 neither (abc's status line); the child's peak
// memory (kilobytes) into peak_kb.
int abc_fold_pdr(const std::string& abc, const std::string& file, long* peak_kb) {
  rusage ru{};
  const test_support::RunResult r =
      test_support::run_program({abc, "-c", "read " + file + "; fold; pdr; print_status"}, &ru);
  *peak_kb = ru.ru_maxrss;
  if (r.output.find("Property proved") != std::string::npos) return 1;
  if (r.output.find("asserted in frame") != std::string::npos) return 0;
  return 2;
}

// The engine's answer in a child limited to `limit` CPU seconds: 1 holds,
// 0 fails, 2 undecided, -1 out of time; `seconds` gets the child's CPU time
// and `peak_kb` its peak memory (kilobytes, the whole child).
int ic3_child(const std::string& file, const std::vector<std::string>& args, int limit,
              double* seconds, long* peak_kb) {
  const double before = cpu(RUSAGE_CHILDREN);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit) + 1};
    setrlimit(RLIMIT_CPU, &rl);
    tenic3::Options opts;
    opts.parse(args);
    tenic3::Model model(&opts);
    if (!model.init_from_aiger(file)) _exit(2);
    std::unique_ptr<tenic3::Prover> ic3(tenic3::Prover::get("ic3", opts, &model, 0));
    _exit(ic3 ? bench_support::pdr_number(ic3->prove()) : 2);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  *seconds = cpu(RUSAGE_CHILDREN) - before;
  *peak_kb = ru.ru_maxrss;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args)
    s += (s.empty() ? "" : " ") + a;
  return s.empty() ? "defaults" : s;
}

} // namespace

int main(int argc, char** argv) {
  const int limit = argc > 1 ? std::atoi(argv[1]) : 600;
  const std::string filter = argc > 2 ? argv[2] : "";
  const int only_set = argc > 3 ? std::atoi(argv[3]) : -1;
  const bool alone = argc > 4 && std::string(argv[4]) == "alone";
  const std::vector<std::string> extra(argv + std::min(argc, 5), argv + argc);
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty() && !alone) {
    std::fprintf(stderr, "berkeley-abc is not installed\n");
    return 1;
  }
  const std::string dir = std::string(WARDEX_FIXTURES) + "/lookahead_lifting_breaks_constraint_";
  const std::vector<std::vector<std::string>> switch_sets = {
      {},
      {"-ic3-unroll", "0", "-ic3-cubegen", "0"},
      {"-ic3-unroll", "0"},
      {"-ic3-cubegen", "0"},
      {"-ic3-indgen-mic", "1"},
  };
  std::printf("%-11s %-34s %4s %4s %9s %9s %7s %7s %7s %5s\n", "design", "switches", "ic3", "pdr",
              "ic3 s", "pdr s", "ratio", "ic3 MB", "pdr MB", "mem");
  double total_ic3 = 0, total_pdr = 0;
  long peak_ic3 = 0, peak_pdr = 0;
  int disagree = 0, unfinished = 0;
  for (const char* design : {"mac_stall", "pipe3_set", "pipe3_nand"}) {
    if (std::string(design).find(filter) == std::string::npos) continue;
    const std::string file = dir + design + ".aig";
    const double before = cpu(RUSAGE_CHILDREN);
    long pdr_kb = 0;
    const int pdr = alone ? 2 : abc_fold_pdr(abc, file, &pdr_kb);
    peak_pdr = std::max(peak_pdr, pdr_kb);
    const double pdr_s = cpu(RUSAGE_CHILDREN) - before;
    for (std::size_t set = 0; set < switch_sets.size(); ++set) {
      if (only_set >= 0 && static_cast<std::size_t>(only_set) != set) continue;
      std::vector<std::string> args = switch_sets[set];
      args.insert(args.end(), extra.begin(), extra.end());
      double ic3_s = 0;
      long ic3_kb = 0;
      const int ic3 = ic3_child(file, args, limit, &ic3_s, &ic3_kb);
      peak_ic3 = std::max(peak_ic3, ic3_kb);
      // abc: 1 proved; the engine: 1 holds.
      if (ic3 == -1)
        ++unfinished;
      else if (ic3 != 2 && pdr != 2 && ic3 != pdr)
        ++disagree;
      total_ic3 += ic3_s;
      total_pdr += pdr_s;
      std::printf("%-11s %-34s %4s %4d %9.2f %9.2f %7.2f %7.1f %7.1f %5.2f\n", design,
                  joined(args).c_str(), ic3 == -1 ? "t/o" : std::to_string(ic3).c_str(), pdr, ic3_s,
                  pdr_s, pdr_s > 0 ? ic3_s / pdr_s : 0.0, ic3_kb / 1024.0, pdr_kb / 1024.0,
                  pdr_kb > 0 ? static_cast<double>(ic3_kb) / pdr_kb : 0.0);
      std::fflush(stdout);
    }
  }
  std::printf("total: ic3 %.2f s, pdr %.2f s, ratio %.2f; %d unfinished, %d disagreements\n",
              total_ic3, total_pdr, total_pdr > 0 ? total_ic3 / total_pdr : 0.0, unfinished,
              disagree);
  std::printf("largest peak: ic3 %.1f MB, pdr %.1f MB, ratio %.2f\n", peak_ic3 / 1024.0,
              peak_pdr / 1024.0, peak_pdr > 0 ? static_cast<double>(peak_ic3) / peak_pdr : 0.0);
  return disagree == 0 ? 0 : 1;
}
