// The record behind the C interface's handle and the adapters that turn the
// caller's C callbacks into the engine's callback objects.
#pragma once

#include "qrx/api/Records.h"
#include "qrx/ic3/api/qrxic3.h"
#include "qrx/ic3/facade/Engine.h"

#include <memory>
#include <string>

namespace qrx::ic3 {

// Passes each search bound on to the C function.
class CSearchBoundCallback : public Prover::SearchBoundCallback {
public:
  CSearchBoundCallback(qrx_ic3_search_bound_callback cb, void* user) : callback_(cb), user_(user) {}
  void notify(int bound) const override { callback_(bound, user_); }

private:
  qrx_ic3_search_bound_callback callback_;
  void* user_;
};

// Passes the bad regions and the completed layers of a synthesis on; a
// missing function answers "go on".
class CParamRegionCallback : public Prover::ParamRegionCallback {
public:
  CParamRegionCallback(qrx_ic3_param_region_callback region, qrx_ic3_param_value_callback value,
                       void* user)
      : region_(region), value_(value), user_(user) {}
  bool report_bad_region(const Term_* region) override {
    return region_ == nullptr ||
           region_(reinterpret_cast<qrx_term>(const_cast<Term_*>(region)), user_) != 0;
  }
  bool report_layer(int bound) override { return value_ == nullptr || value_(bound, user_) != 0; }

private:
  qrx_ic3_param_region_callback region_;
  qrx_ic3_param_value_callback value_;
  void* user_;
};

} // namespace qrx::ic3

// The adapters stand before the engine, so that the engine, with the prover
// that may point to them, goes first.
struct qrx_ic3_record {
  // The engine polls the environment's termination test, whenever the
  // caller sets it.
  explicit qrx_ic3_record(qrx_env env) : engine(env->environment.get(), &env->termination_test) {}

  std::unique_ptr<qrx::ic3::CSearchBoundCallback> search_bound_adapter;
  std::unique_ptr<qrx::ic3::CParamRegionCallback> param_region_adapter;
  std::string last_error; // the text of the last failure
  // Why the last qrx_ic3_prove gave no answer (a qrx_ic3_stop_reason),
  // or -1.
  int no_answer_reason = -1;
  // Why the last qrx_ic3_witness failed (a qrx_ic3_failure), or 0.
  int witness_failure = 0;
  qrx::ic3::Engine engine;
};
