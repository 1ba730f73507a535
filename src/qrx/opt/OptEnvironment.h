// The solver environment with objectives. For now it holds the backtrack
// points of its objectives beside the environment's own assertion
// backtrack points, which the caller pushes and pops separately; no
// objective can be asserted yet, so every level of that stack is empty.
//
//   qrx::opt::OptEnvironment env(&config);
//   env.push_obj_backtrack_point();   // before env.push_backtrack_point()
//   env.pop_obj_backtrack_point();    // before env.pop_backtrack_point()
#pragma once

#include "qrx/env/Environment.h"

#include <cstddef>

namespace qrx::opt {

class OptEnvironment : public Environment {
public:
  // With a term manager of its own, and over one that another owner keeps
  // alive longer; the base's own API call tracing stays off.
  explicit OptEnvironment(const Configuration* config);
  OptEnvironment(const Configuration* config, TermManager* terms);
  ~OptEnvironment() override;

  // A backtrack point of the objectives, and back to the last one; popping
  // without a point left does nothing (the assertion stack reports that).
  virtual void push_obj_backtrack_point();
  virtual void pop_obj_backtrack_point();
  // The number of objective backtrack points pushed and not popped.
  std::size_t num_obj_backtrack_points() const { return obj_backtrack_points; }

private:
  std::size_t obj_backtrack_points = 0;
};

} // namespace qrx::opt
