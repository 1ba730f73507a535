// Ternary (0, 1, X) simulation of a model from its initial states with every
// input unknown, until a state repeats or every latch is unknown.
//
//   tenic3::TSim sim(&model, verbosity);
//   sim.simulate(200);                       // widen after 200 steps
//   unsigned long c = sim.is_const(latch);   // true/false literal, or 0
//   int start = sim.get_cycle_start();       // -1 without a clean cycle
//
// The constraint and the properties play no part. Constants, latches that
// never become unknown (with their value sequences), the start of the
// cycle and an over-approximation of the reached states are read off the
// simulated states.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tenic3/model/TernaryEvaluator.h"
#include "tenic3/utils/Logger.h"

namespace tenic3 {

class Model;

class TSim {
public:
  typedef std::vector<xbool::value> State;

  TSim(Model* model, int verbosity, const Logger& log);

  // Runs the simulation afresh; widen_after <= 0 disables widening.
  void simulate(int widen_after);
  int get_cycle_start() const { return cycle_start_; }
  // The constant a latch kept in every simulated state, or 0.
  unsigned long is_const(unsigned long latch) const;
  // Whether the latch was never unknown.
  bool is_concrete(unsigned long latch) const;
  // One bit vector per latch in latch order: for a concrete non-constant
  // latch its value in each simulated state, otherwise empty.
  void extract_concrete_states(std::vector<std::vector<bool>>* out);
  // A formula holding in every simulated state; latches in eq (mapped to
  // their replacements) are described through those equalities.
  unsigned long get_reached(const std::unordered_map<unsigned long, unsigned long>* eq);
  // Makes unknown every position where cur differs from ref; the count.
  int abstract_cur_state(State& cur, const State& ref) const;
  std::string state_string(const State& s) const;

  const std::vector<State>& states() const { return states_; }

private:
  Model* model_;
  int32_t verbosity_;
  const Logger& log_;
  std::vector<State> states_;
  std::unordered_map<unsigned long, unsigned char> latch_info_;
  int32_t cycle_start_;
};

} // namespace tenic3
