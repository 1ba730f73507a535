// Time frames of a model as combinational formulas.
//
//   tenic3::ModelUnroll u(&model, true);          // results in u's own manager
//   unsigned long bad2 = u.unroll(bad, 2);        // bad at frame 2
//
// At frame k a latch is its next-state function at frame k - 1 (down to
// frame 0, where it is the variable of its own index) and an input is a
// fresh variable per frame (its own index at frame 0). Results are cached
// for the unroller's lifetime, so overlapping requests share their work and
// give identical literals. Nothing else is added: callers conjoin the
// initial relation and the constraints they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tenic3/aig/AigManager.h"

namespace tenic3 {

class Model;

class ModelUnroll {
public:
  // own true: results are built in an own manager and fresh input copies
  // take indices from own_next_index; own false: results are built in the
  // model's manager and fresh copies consume the model's next_var_index.
  ModelUnroll(Model* model, bool own);
  ~ModelUnroll() = default;
  ModelUnroll(const ModelUnroll&) = delete;
  ModelUnroll& operator=(const ModelUnroll&) = delete;

  // The literal a of the model's manager (over inputs, latches and
  // constants) at frame k, as a literal of the target manager.
  unsigned long unroll(unsigned long a, int k);
  // The literal unroll(a, k) gave, or 0 when it was not asked for yet
  // (nothing is made).
  unsigned long unrolled(unsigned long a, int k) const;

  // The manager that results live in.
  AigManager* target();

  // Forgets every result, its memory given back. A later request builds
  // afresh: the same literals for latches and frame 0, new variables for
  // the inputs of the frames above.
  void release();

protected:
  struct KeyHash {
    std::size_t operator()(const std::pair<unsigned long, int>& k) const {
      return k.first + static_cast<unsigned long>(static_cast<long>(k.second));
    }
  };
  typedef std::unordered_map<std::pair<unsigned long, int>, unsigned long, KeyHash> Cache;

  // One step of the walk at the AND node n (positive) of frame k: when both
  // operands have their copies, caches the AND of them built in tgt and pops
  // the stack; otherwise pushes the missing operands (the second first).
  void step_and(unsigned long n, int k, AigManager* tgt);

  Model* model_;
  AigManager own_mgr_;
  bool own_;
  Cache cache_; // (node, frame) -> result literal
  int32_t own_next_index_;
  std::vector<std::pair<unsigned long, int>> stack_;
};

} // namespace tenic3
