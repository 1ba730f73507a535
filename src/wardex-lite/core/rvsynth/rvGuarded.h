// A body under a recovery point of the error manager and a catch-all, for
// the code that must let nothing escape: a kind's interface methods run
// their raw steps and compilers under it, the monitor service its look-ups.
// A front end calls the interface as it is (a step that fails answers
// RV_StepStatus::Failed, nothing unwinds). Also a stream muted for a span.
//
//   // inside a kind's heartbeat, around its raw step:
//   if (!RV_guarded(env, [&] { RV_heartbeat_internal(this, observation); }))
//     return {RV_StepStatus::Failed, RV_Verdict::Error};
//   { const RV_MutedStream quiet(streams, true); ... }  // nothing on stderr
#pragma once

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>

// False when either the recovery point or the catch-all caught something.
template <typename Body> bool RV_guarded(TesselEnv_ptr env, Body&& body) {
  try {
    return ErrorMgr_protect(TesselEnv_errors(env), body) == 0;
  } catch (...) {
    return false;
  }
}

// While the object lives, the stream manager's error stream (errors) or its
// output stream writes into a sink; with active false, or when no sink can
// be opened, the stream is left as it is.
class RV_MutedStream {
public:
  RV_MutedStream(StreamMgr_ptr streams, bool errors, bool active = true)
      : streams_(streams), errors_(errors) {
    if (!active) return;
    sink_ = std::fopen("/dev/null", "w");
    if (sink_ == nullptr) return;
    StreamMgr_flush_streams(streams_);
    saved_ =
        errors_ ? StreamMgr_reset_error_stream(streams_) : StreamMgr_reset_output_stream(streams_);
    (errors_ ? StreamMgr_set_error_stream : StreamMgr_set_output_stream)(streams_, sink_);
  }
  ~RV_MutedStream() {
    if (sink_ == nullptr) return;
    if (errors_) {
      StreamMgr_reset_error_stream(streams_);
    } else {
      StreamMgr_reset_output_stream(streams_);
    }
    std::fclose(sink_);
    (errors_ ? StreamMgr_set_error_stream : StreamMgr_set_output_stream)(streams_, saved_);
  }
  RV_MutedStream(const RV_MutedStream&) = delete;
  RV_MutedStream& operator=(const RV_MutedStream&) = delete;

private:
  StreamMgr_ptr streams_;
  bool errors_;
  FILE* saved_ = nullptr;
  FILE* sink_ = nullptr;
};
