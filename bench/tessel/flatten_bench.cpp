// Time of the flatten_hierarchy step on a generated model of N instances of
// one module (N = 10^4 and 2 * 10^4). Each instance declares a bounded
// counter, a define over it, and init/next assignments with a case
// expression whose condition reads the previous instance's counter through
// the module parameter, plus an INVAR section. Reading the model and the
// framework's start-up and shut-down are not timed; the counter
// "time_per_instance" is the flattening time divided by N, so the two sizes
// can be compared directly: doubling the model should no more than double
// the total time (the per-instance figure should stay level).
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Writes the model of n instances to a temporary file; returns its path.
std::string generated_model(int n) {
  char path[] = "/tmp/flatten_benchXXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  std::ofstream out(path);
  out << "MODULE counter(enable)\n"
         "VAR c : 0..7;\n"
         "DEFINE wrap := c = 7;\n"
         "ASSIGN\n"
         "  init(c) := 0;\n"
         "  next(c) := case enable & !wrap : c + 1; wrap : 0; TRUE : c; esac;\n"
         "INVAR c < 8\n\n"
         "MODULE main\n"
         "VAR\n"
         "  go : boolean;\n"
         "  m0 : counter(go);\n";
  for (int i = 1; i < n; ++i)
    out << "  m" << i << " : counter(m" << i - 1 << ".c < 4);\n";
  out << "INVARSPEC m0.c < 8\n";
  return path;
}

void BM_FlattenHierarchy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = generated_model(n);
  for (auto _ : state) {
    state.PauseTiming();
    TesselEnv_ptr env = TesselEnv_create();
    CInit_init(env);
    if (Parser_read_model(env, path.c_str()) != 0) state.SkipWithError("the model was not read");
    ErrorMgr_ptr em = ERROR_MGR(TesselEnv_get_value(env, ENV_ERROR_MANAGER));
    int result = 1;
    state.ResumeTiming();
    if (ErrorMgr_protect(em, [&] { result = CompileFlatten_flatten_smv(env, true); }) != 0)
      result = 1;
    state.PauseTiming();
    if (result != 0) state.SkipWithError("flattening failed");
    CInit_end(env);
    TesselEnv_destroy(env);
    state.ResumeTiming();
  }
  state.counters["time_per_instance"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  std::remove(path.c_str());
}

BENCHMARK(BM_FlattenHierarchy)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
