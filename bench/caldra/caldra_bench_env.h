// A fresh framework started as the tool starts the extended checker, with
// both streams silenced and a model read and built by the given commands,
// for the benchmarks that time one check in this process.
//
//   TesselEnv_ptr env = caldra_bench_env(path, "go_qrx");
//   ... time the check ...
//   caldra_bench_env_quit(env);
#pragma once

#include "caldra/core/cinit/caldra.h"
#include "caldra/shell/cinit/caldraShell.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The framework alone, streams silenced, no model read.
inline TesselEnv_ptr caldra_bench_env_bare() {
  TesselCore_init_data();
  TesselShell_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  FP_V_E pairs[3][2] = {{Caldra_Init, Caldra_Quit},
                        {CInit_init_cmd, CInit_quit_cmd},
                        {Caldra_init_cmd, Caldra_quit_cmd}};
  TesselCore_init(env, pairs, 3);
  // The stream manager closes both streams when the framework quits.
  StreamMgr_set_output_stream(TesselEnv_streams(env), std::fopen("/dev/null", "w"));
  StreamMgr_set_error_stream(TesselEnv_streams(env), std::fopen("/dev/null", "w"));
  return env;
}

// Ends the program when the model cannot be read or built.
inline TesselEnv_ptr caldra_bench_env(const std::string& path, const std::string& build) {
  TesselEnv_ptr env = caldra_bench_env_bare();
  if (Cmd_CommandExecute(env, ("read_model -i " + path + "; " + build).c_str()) != 0) {
    std::fprintf(stderr, "cannot build %s\n", path.c_str());
    std::exit(1);
  }
  return env;
}

inline void caldra_bench_env_quit(TesselEnv_ptr env) {
  TesselCore_quit(env);
  TesselEnv_destroy(env);
}
