// The two engines that optimise one bit-vector objective on its bits rather
// than on its numeric value, from outside the bit-vector solver.
//
// OBVBSEngine fixes the objective's bits one at a time from the most
// significant one (the sign bit of a signed objective) down: each bit is
// tried at its value in the objective's ideal value by a check under
// assumptions, and keeps its value in the last model when that fails. After
// the last bit the model found is optimal.
//
// OBVWAEngine hands the objective's search to the CDCL engine's optimising
// search for one check with the bit preferences forced on: the cost bits
// are decided first, most significant first, each at its ideal value, so
// the first model found is optimal.
//
// Both take an objective when bv_opt_engine (theory.bv.opt_engine) names
// them: 2 OBVBS, 1 OBVWA. The optimising environment owns one of each; the
// box engine offers them its bit-vector objectives.
#pragma once

#include "qrx/opt/Engine.h"
#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx::opt {

class BvObjective;

// The bits of an unsigned pattern of width bits, least significant first.
std::vector<bool> pattern_bits(const QNumber& pattern, unsigned width);
// The bits of the objective's ideal value, least significant first.
std::vector<bool> ideal_bits(const BvObjective& o);

class OBVBSEngine : public ModelSavingEngine {
public:
  explicit OBVBSEngine(OptEnvironment* env) : ModelSavingEngine(env) {}

  bool should_handle(OptSearch* const* pos) override;
  // Optimises the first search of the range only.
  int check(OptSearch* const* first, OptSearch* const* last) override;
  using Engine::check;

  int do_obvbs_search(OptSearch* s);
  // Makes one attribute constant per bit of the cost, most significant
  // first, each equivalent to its bit being 1, asserts their definitions,
  // and lists the ideal value's bits beside them: the width.
  unsigned do_init_search(const BvObjective* o, std::vector<const Term_*>& attrs,
                          std::vector<bool>& preferred);
  // Hands the attributes from position start on to the CDCL engine as
  // preferred branching variables with their preferred polarities, as the
  // bit-vector optimisation settings ask.
  void do_set_polarity_and_branching(const std::vector<const Term_*>& attrs,
                                     const std::vector<bool>& preferred, std::size_t start);
  // Records the term's value in the current model as a satisfiable step.
  void do_store_solution(OptSearch* s, const Term_* t);

private:
  int guarded_search(OptSearch* s, std::size_t depth);
};

class OBVWAEngine : public Engine {
public:
  explicit OBVWAEngine(OptEnvironment* env) : Engine(env) {}

  void reset() override {}
  bool should_handle(OptSearch* const* pos) override;
  // Optimises the first search of the range only.
  int check(OptSearch* const* first, OptSearch* const* last) override;
  using Engine::check;

  int do_obvwa_search(OptSearch* s);
};

} // namespace qrx::opt
