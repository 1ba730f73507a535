// The untiming of nested timed operators: `LTLSPEC X~ (X~ (... b))`, the
// same with `Y~`, `F [0, 1]` and `(b U [0, 1] (...))`, n = 10, 20, 40, 80 levels, over a model of
// one Boolean and one clock in continuous time. Each row gives the size of the untimed model that
// write_untimed_model writes and the processor seconds of go_time with the write, and of
// `timed_check_ltlspec -k 2` (this process, medians of RUNS runs). The size grows linearly with n
// when each operand written twice is shared.
//
//   timed_nesting_bench [RUNS]
#include "bench_time.h"
#include "caldra/caldra_bench_env.h"
#include "support/subprocess.h"

#include "tessel/core/utils/OptsHandler.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  test_support::TempDir dir;
  const std::string model = dir.path() + "/nested.smv", untimed = dir.path() + "/untimed.smv";
  std::printf("%-14s %4s %12s %10s %10s\n", "op", "n", "bytes", "untime_s", "check_s");
  // (operator before the operand, text after it)
  const std::pair<const char*, const char*> ops[] = {
      {"X~ (", ")"}, {"Y~ (", ")"}, {"F [0, 1] (", ")"}, {"(b U [0, 1] (", "))"}};
  for (const auto& [op, close] : ops)
    for (int n : {10, 20, 40, 80}) {
      std::string f = "b";
      for (int i = 0; i < n; ++i)
        f = op + f + close;
      std::ofstream(model) << "@TIME_DOMAIN continuous\nMODULE main\nVAR b : boolean; c : clock;\n"
                           << "LTLSPEC " << f << "\n";
      std::vector<double> untime, check;
      long long bytes = 0;
      for (int run = 0; run < runs; ++run) {
        TesselEnv_ptr env = caldra_bench_env_bare();
        OptsHandler_set_bool_option_value(TesselEnv_options(env), "timed_enabled", true);
        double before = bench_support::cpu(RUSAGE_SELF);
        if (Cmd_CommandExecute(
                env, ("read_model -i " + model + "; go_time; write_untimed_model -o " + untimed)
                         .c_str()) != 0) {
          std::fprintf(stderr, "cannot untime %s\n", model.c_str());
          return 1;
        }
        untime.push_back(bench_support::cpu(RUSAGE_SELF) - before);
        struct stat st {};
        bytes = stat(untimed.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
        before = bench_support::cpu(RUSAGE_SELF);
        Cmd_CommandExecute(env, "timed_check_ltlspec -k 2");
        check.push_back(bench_support::cpu(RUSAGE_SELF) - before);
        caldra_bench_env_quit(env);
      }
      std::printf("%-14s %4d %12lld %10.3f %10.3f\n", op, n, bytes, bench_support::median(untime),
                  bench_support::median(check));
      std::fflush(stdout);
    }
  return 0;
}
