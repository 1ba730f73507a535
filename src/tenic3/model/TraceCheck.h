// The check of a counterexample trace against the model it claims to
// violate, made before the trace is handed out: replayed in ternary
// simulation from the initial states with the inputs the trace lists, the
// latch values it lists agree with the replay, the constraint holds at every
// step, and the property fails (a safety property at some step, up to
// which the constraint is checked; a liveness property on a loop that closes
// and meets every fairness condition, the constraint checked at every step).
//
//   std::string fault = tenic3::trace_fault(model, prop, trace, loop);
//   if (!fault.empty()) ...;   // the trace is no counterexample
//
// A value the trace leaves open is unknown in the replay, and an unknown
// constraint or property value is a fault: the trace must show the
// violation whatever the open values are.
#pragma once

#include "tenic3/prover/Prover.h"

#include <cstddef>
#include <string>

namespace tenic3 {

class Model;

// "" when the trace violates property `prop` of the model (loop: the step
// the last step returns to, -1 for a finite trace), else the first fault.
std::string trace_fault(const Model& model, std::size_t prop, const Prover::Trace& trace, int loop);

} // namespace tenic3
