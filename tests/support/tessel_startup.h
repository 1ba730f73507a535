// A fresh framework environment with the ground packages started in the
// framework's order (unique strings, streams, logger, options, error
// manager, nodes), shared by the tests and the benchmarks that need less
// than the whole start-up. Further packages start with start(); every
// package stops in reverse order when the helper is destroyed, then the
// environment goes.
//
//   test_support::TesselStartup up;
//   up.start(WordNumber_init, WordNumber_quit);
//   NodeMgr_ptr nm = NODE_MGR(TesselEnv_get_value(up.env, ENV_NODE_MGR));
#pragma once

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/UStringMgr.h"

#include <vector>

namespace test_support {

class TesselStartup {
public:
  using PkgFn = void (*)(TesselEnv_ptr);

  TesselStartup() : env(TesselEnv_create()) {
    start(init_string, quit_string);
    start(Stream_init, Stream_quit);
    start(Logger_init, Logger_quit);
    start(Opt_Pkg_init, Opt_Pkg_deinit);
    start(Error_init, Error_quit);
    start(node_pkg_init, node_pkg_quit);
  }
  ~TesselStartup() {
    for (auto quit = quits.rbegin(); quit != quits.rend(); ++quit)
      (*quit)(env);
    TesselEnv_destroy(env);
  }
  TesselStartup(const TesselStartup&) = delete;
  TesselStartup& operator=(const TesselStartup&) = delete;

  // Starts a package now and stops it before those started earlier.
  void start(PkgFn init, PkgFn quit) {
    init(env);
    quits.push_back(quit);
  }

  TesselEnv_ptr const env;

private:
  std::vector<PkgFn> quits; // in start order
};

} // namespace test_support
