// LTL bounded model checking on a generated model as the bound grows: a
// token ring of N processes with the mutual exclusion property
// G !(c0 & c1) (true, so every bound is an unsatisfiable problem), checked
// with check_ltlspec_bmc_onepb at one bound k with every loopback, for k
// from 5 to 40. The model is read and set up once per benchmark; each
// iteration builds and solves the problem of bound k. Times are the
// thread's processor time (the machine may be shared).
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// A ring of N processes passing a token: process i may enter its critical
// section c_i only while holding the token t_i, and hands the token on as
// it leaves. Mutual exclusion of the first two holds.
std::string token_ring(int n) {
  auto v = [](const char* name, int i) { return std::string(name) + std::to_string(i); };
  std::string m = "MODULE main\nVAR\n";
  for (int i = 0; i < n; ++i)
    m += "  " + v("t", i) + " : boolean; " + v("c", i) + " : boolean;\n";
  m += "INIT t0";
  for (int i = 1; i < n; ++i)
    m += " & !" + v("t", i);
  for (int i = 0; i < n; ++i)
    m += " & !" + v("c", i);
  for (int i = 0; i < n; ++i) {
    const int p = (i + n - 1) % n;
    m += "\nTRANS (next(" + v("c", i) + ") -> " + v("t", i) + " & !" + v("c", i) + ") & next(" +
         v("t", i) + ") = ((" + v("t", p) + " & " + v("c", p) + ") | (" + v("t", i) + " & !" +
         v("c", i) + "))";
  }
  return m + "\nLTLSPEC G !(c0 & c1)\n";
}

// The framework started with its commands, the model read and BMC set up.
struct Session {
  explicit Session(const std::string& text) {
    TesselCore_init_data();
    TesselShell_init_data();
    env = TesselEnv_create();
    FP_V_E pairs[1][2] = {{CInit_init_cmd, CInit_quit_cmd}};
    TesselCore_init(env, pairs, 1);
    sink = std::fopen("/dev/null", "w");
    StreamMgr_set_output_stream(TesselEnv_streams(env), sink);
    StreamMgr_set_error_stream(TesselEnv_streams(env), sink);
    char path[] = "/tmp/wardex_bmc_benchXXXXXX";
    const int fd = mkstemp(path);
    ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    const std::string cmd = std::string("read_model -i ") + path + "; go_bmc";
    ok = ok && Cmd_CommandExecute(env, cmd.c_str()) == 0;
    unlink(path);
  }
  ~Session() {
    StreamMgr_reset_output_stream(TesselEnv_streams(env));
    StreamMgr_reset_error_stream(TesselEnv_streams(env));
    std::fclose(sink);
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    TesselCore_free_data();
  }
  TesselEnv_ptr env = nullptr;
  FILE* sink = nullptr;
  bool ok = false;
};

void BM_LtlBmcAtBound(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int k = static_cast<int>(state.range(1));
  Session s(token_ring(n));
  if (!s.ok) {
    state.SkipWithError("model setup failed");
    return;
  }
  const std::string cmd = "check_ltlspec_bmc_onepb -n 0 -k " + std::to_string(k);
  for (auto _ : state) {
    const double start = cpu_seconds();
    if (Cmd_CommandExecute(s.env, cmd.c_str()) != 0) {
      state.SkipWithError("check_ltlspec_bmc_onepb failed");
      return;
    }
    state.SetIterationTime(cpu_seconds() - start);
  }
}

BENCHMARK(BM_LtlBmcAtBound)
    ->ArgNames({"procs", "k"})
    ->ArgsProduct({{8, 16}, {5, 10, 15, 20, 25, 30, 35, 40}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
