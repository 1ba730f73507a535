// The k-liveness counter: turns "the signal p is false at most k times on
// every path" into a safety property by adding counter latches to a model.
//
//   tenic3::KLivenessCounter c;
//   c.init(&model, p);                 // k = 0: the property is p itself
//   unsigned long v = c.increment(&model);   // k = 1: one counter latch
//   // c.prop fails at a step where p is false after p was false before
//
// The latch made by the i-th increment is true at step t exactly when p was
// false at fewer than i of the steps 0 .. t-1; `prop` fails at step t exactly
// when p is false there and was false at k or more earlier steps. The
// latches only observe the model: they never feed back into it.
#pragma once

#include <unordered_map>
#include <vector>

namespace tenic3 {

class Model;

class KLivenessCounter {
public:
  unsigned k = 0;
  // The current k-liveness property (a literal of the model's manager).
  unsigned long prop = 0;
  // The counter latches, in creation order (positive literals).
  std::vector<unsigned long> latches;

  // k = 0 and prop = p; the latch list is kept.
  void init(Model* model, unsigned long p);
  // Adds one counter latch to the model and returns it.
  unsigned long increment(Model* model);
  // The substitution that puts the counter where p has been false j times:
  // the first min(j, latches) counter latches false, the others true, each
  // keyed by its variable in the given model's manager.
  std::unordered_map<unsigned long, unsigned long> getsubst(Model* model, unsigned j) const;
};

} // namespace tenic3
