// Random sequential circuits for tests and benchmarks: inputs, latches with
// resets 0, 1 or none, AND gates over the recent signals (negated now and
// then), constraints and one output, all drawn from one seeded generator so
// that a seed always gives the same circuit.
#pragma once

#include "libs/aiger/aiger.h"

#include <algorithm>
#include <random>
#include <vector>

namespace test_support {

struct RandomAigerShape {
  unsigned inputs = 0;
  unsigned latches = 0;
  unsigned ands = 0;
  unsigned constraints = 0;
  // A gate's operands come from the last `window` signals made.
  std::size_t window = 40;
  // An operand is a constant one time in this many (0: never).
  unsigned constant_operand_in = 0;
  // A latch's next state is a constant one time in this many (0: never).
  unsigned constant_next_in = 0;
};

// A new circuit of the shape (the caller frees it with aiger_reset).
inline aiger* random_aiger(const RandomAigerShape& shape, unsigned seed) {
  std::mt19937 rng(seed);
  aiger* aig = aiger_init();
  std::vector<unsigned> signals;
  unsigned next = 2;
  for (unsigned i = 0; i < shape.inputs; ++i, next += 2) {
    aiger_add_input(aig, next, nullptr);
    signals.push_back(next);
  }
  std::vector<unsigned> latches;
  for (unsigned i = 0; i < shape.latches; ++i, next += 2) {
    latches.push_back(next);
    signals.push_back(next);
  }
  auto pick = [&]() -> unsigned {
    if (shape.constant_operand_in != 0 && rng() % shape.constant_operand_in == 0) return rng() % 2;
    const std::size_t window = std::min(signals.size(), shape.window);
    return signals[signals.size() - 1 - rng() % window] ^ (rng() & 1u);
  };
  for (unsigned k = 0; k < shape.ands; ++k, next += 2) {
    const unsigned a = pick(), b = pick();
    aiger_add_and(aig, next, a, b);
    signals.push_back(next);
  }
  auto any = [&]() { return signals[rng() % signals.size()] ^ (rng() & 1u); };
  for (unsigned l : latches) {
    const bool constant = shape.constant_next_in != 0 && rng() % shape.constant_next_in == 0;
    aiger_add_latch(aig, l, constant ? rng() % 2 : any(), nullptr);
    const unsigned r = rng() % 3;
    aiger_add_reset(aig, l, r == 2 ? l : r);
  }
  for (unsigned c = 0; c < shape.constraints; ++c)
    aiger_add_constraint(aig, any(), nullptr);
  aiger_add_output(aig, any(), nullptr);
  return aig;
}

} // namespace test_support
