// One step of a counterexample trace of the interpolation engines, read
// from a SAT model: every state variable of the model (in the model's
// order), then every input, that has a definite value, as itself when true
// and negated when false, sorted by node.
//
//   trace.push_back(tenic3::trace_step(model, [&](unsigned long v, bool input) {
//     const SatLit l = conv.lookup(v);
//     return l == 0 ? SAT_UNDEF : solver.get_model_value(l);
//   }));
#pragma once

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/sat/SatSolver.h"

#include <algorithm>
#include <vector>

namespace tenic3 {

// `value(v, input)` answers the SAT value of model variable v (SAT_UNDEF
// when the model does not give one); `input` tells an input from a state
// variable.
template <class Value> std::vector<unsigned long> trace_step(const Model& model, Value value) {
  std::vector<unsigned long> step;
  auto add = [&](unsigned long v, bool input) {
    const SatValue x = value(v, input);
    if (x == SAT_TRUE) step.push_back(v);
    if (x == SAT_FALSE) step.push_back(AigManager::aig_not(v));
  };
  for (unsigned long v : model.statevars())
    add(v, false);
  for (unsigned long v : model.inputs())
    add(v, true);
  std::sort(step.begin(), step.end(), aig_lt);
  return step;
}

} // namespace tenic3
