// Clock divergence: whether a clock stays at or below a bound in every
// reachable state of the SMT model, checked as the invariant clock <= bound
// by the SMT IC3 invariant front end.
//
//   std::unique_ptr<VidoriDivergenceResult> r = vidori_check_clock_divergence(
//       env, TesselEnv_sexp_fsm(env), clock, bound, false, -1, 0);
//   if (r != nullptr && r->done && !r->bounded) ...;  // r->trace exceeds the bound
#pragma once

#include "tessel/core/node/node.h"

#include <memory>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

struct VidoriDivergenceResult {
  bool done = false;    // the check reached a verdict
  bool bounded = false; // the clock never exceeds the bound
  node_ptr bound = Nil; // the bound when bounded
  int trace = -1;       // unbounded: index in the trace manager of a trace exceeding the bound
};

// The clock and bound are flattened expressions over sexp_fsm; max_k bounds
// the engine's frames (0 or less: no bound). Null when synthesize is set
// ("Synthesis is not implemented yet." on the output stream) or the engine
// failed ("Failure calling IC3." on the error stream at verbose level above
// 1).
std::unique_ptr<VidoriDivergenceResult>
vidori_check_clock_divergence(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, node_ptr clock,
                              node_ptr bound, bool synthesize, int max_k, int verbosity);
