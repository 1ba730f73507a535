// What the bounded enumerators of bad parameter cubes share: the progress
// marks, the cube of an SMT model and the preferred branching of monotonic
// problems. Private to the enumerators (ParamBmcIncr.cpp, ParamQrxBmc.cpp,
// ParamQrxSbmc.cpp) and the bounded search.
#pragma once

#include "caldra/core/psynth/param/ParamRegion.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/utils/StreamMgr.h"

#include <ctime>

// Progress marks at verbose level 0: the cubes of each report, at most
// every 2 seconds, and a dot per exhausted bound.
struct ParamProgress {
  StreamMgr_ptr streams;
  bool marks;
  int pending = 0;
  std::time_t last = std::time(nullptr);

  void found() {
    ++pending;
    if (!marks) return;
    const std::time_t now = std::time(nullptr);
    if (now - last > 2) {
      StreamMgr_print_output(streams, " +%d", pending);
      StreamMgr_flush_streams(streams);
      pending = 0;
      last = now;
    }
  }
  void exhausted() {
    if (!marks) return;
    if (pending != 0) StreamMgr_print_output(streams, " +%d", pending);
    pending = 0;
    StreamMgr_print_output(streams, ".");
    StreamMgr_flush_streams(streams);
  }
};

// The environment's stream manager replaced by one writing to the null
// device while the object lives (below verbose level 1); the previous one
// is put back however the scope is left.
class SilencedStreams {
public:
  explicit SilencedStreams(TesselEnv_ptr env);
  ~SilencedStreams();
  SilencedStreams(const SilencedStreams&) = delete;
  SilencedStreams& operator=(const SilencedStreams&) = delete;

private:
  TesselEnv_ptr env_;
  StreamMgr_ptr quiet_ = nullptr;
  void* saved_ = nullptr;
};

// The operands of a chain of the node type (AND, OR), left to right.
void split_operands(node_ptr e, int node_type, std::vector<node_ptr>& out);
// The bad cube of the solver's model (parameters are frozen: read at time
// 0). Above verbose level 1 the model's pairs are printed first.
node_ptr param_qrx_model_cube(TesselEnv_ptr env, QrxEnc_ptr enc,
                              const std::vector<node_ptr>& params, int monotonicity);
// The parameters' terms at time k as preferred branching atoms, true first
// for negative monotonicity and false first for positive (none without
// monotonicity); a refusal prints its message and the search goes on.
void param_qrx_prefer_params(TesselEnv_ptr env, QrxEnc_ptr enc, const std::vector<node_ptr>& params,
                             int monotonicity, int k);
// Clears the preferred branching; a refusal prints its message naming fn.
void param_qrx_clear_preferred(TesselEnv_ptr env, QrxEnc_ptr enc, int monotonicity, const char* fn);
