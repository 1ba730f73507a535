// Time frames of a model for the interpolation engines: every frame has its
// own state and input variables, in a manager of the unroller's own, and
// formulas over frame variables map back to the model's variables.
//
//   tenic3::ItpUnroll u(&model);
//   unsigned long t0 = u.unroll(model.trans_relation(), 0); // frames 0 and 1
//   unsigned long s1 = u.unroll(latch, 1);                   // = unroll(next(latch), 0)
//   unsigned long back = u.base(f);   // f over frame variables -> model variables
//
// The unrolling is relational: a next-state variable at frame k is the state
// variable at frame k + 1, and the transition relation is unrolled like any
// other formula. Frame-0 variables keep the model's indices; later frames
// take fresh indices from the model's next free index at construction, in the
// order the walks first reach them. Results are cached for the unroller's
// lifetime.
#pragma once

#include <vector>

#include "tenic3/unroll/ModelUnroll.h"

namespace tenic3 {

class Model;

class ItpUnroll : public ModelUnroll {
public:
  explicit ItpUnroll(Model* model);
  ItpUnroll(const ItpUnroll&) = delete;
  ItpUnroll& operator=(const ItpUnroll&) = delete;

  // The literal a of the model's manager (over the constant, inputs, state
  // and next-state variables) at frame k >= 0, in the unrolled manager.
  unsigned long unroll(unsigned long a, int frame);
  // A literal of the unrolled manager whose leaves `unroll` made, as the
  // same formula of the model's manager over the variables they copy.
  unsigned long base(unsigned long a);

  // Self-checks (true: passed): the two unrollings agree whenever their
  // leaves agree; base(unroll(a, frame)) is equivalent to a.
  bool debug_check_unroll(unsigned long a, int frame1, int frame2);
  bool debug_check_base(unsigned long a, int frame);

  // The model's manager, where `base` builds.
  AigManager* model_manager() const;

private:
  unsigned long& origin(unsigned long node_lit);
  // True when the formula (over `manager`) is unsatisfiable, by a plain solve.
  static bool unsatisfiable(AigManager* manager, unsigned long formula);

  std::vector<unsigned long> origin_; // by unrolled node id: model literal, 0 none
  std::vector<unsigned long> walk_;   // work stack of base
};

} // namespace tenic3
