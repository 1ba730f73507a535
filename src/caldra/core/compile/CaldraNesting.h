// A bound on how deeply the extended walkers recurse. The framework walks
// its own operators without recursion; the extended walkers follow the
// operands of their own kinds (sampling operators, floor, function
// applications, transcendental functions) by recursion, one level per
// nested operator. Each such level holds a guard; one level too many is a
// located error of the model instead of an exhausted call stack.
//
//   node_ptr walk(node_ptr e) {
//     CaldraNestingGuard guard(env, e);   // a located error past the bound
//     ... walk(car(e)) ...
//   }
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The most levels of extended operators nested in one another.
constexpr int CALDRA_MAX_NESTING = 2000;

class CaldraNestingGuard {
public:
  // Counts one level more; past the bound, reports "expression nested too
  // deeply" at the expression's line through the error manager.
  CaldraNestingGuard(TesselEnv_ptr env, node_ptr expr);
  ~CaldraNestingGuard() { --depth_; }
  CaldraNestingGuard(const CaldraNestingGuard&) = delete;
  CaldraNestingGuard& operator=(const CaldraNestingGuard&) = delete;

private:
  static thread_local int depth_;
};
