// The optimising search of the CDCL engine: between the box engine's
// set_optimization_searches and clear_optimization_searches, a check runs
// rounds of plain searches. The first round finds a model; each later round
// asks one search for its next step (linear: better than the best value;
// binary: better than a pivot), assumes the step's literal and searches
// again (through the environment, whose filters then take the step's atom
// as occurring with that polarity: a step may be the negation of an atom
// the formula has only positively). A model is handed to every search it
// improves; an unsatisfiable step narrows or closes the search. The
// searches are optimised one after the other, each to its end, so that
// each reaches its own optimum.
#pragma once

#include "qrx/dpll/OptimizationDriver.h"
#include "qrx/la/DNumber.h"

#include <cstdint>

namespace qrx::opt {

class BvOptSearch;
class LaOptSearch;
class OptEnvironment;
class OptSearch;

class DpllOptimizer : public dpll::OptimizationDriver {
public:
  explicit DpllOptimizer(OptEnvironment* env) : env_(env) {}

  bool optimize(DpllSolver& solver, const std::vector<OptSearch*>& searches,
                const std::vector<dpll::Lit>& assumptions) override;
  // Reads the simplex's optimum of the search being improved over the
  // model's bounds.
  void model_found(DpllSolver& solver) override;

  // Steps one search may take in one check before it is left partial (its
  // optimum then unproven): a search whose value keeps improving without
  // reaching a bound (an unbounded or a strict optimum the steps cannot
  // close) would otherwise never end.
  static constexpr std::uint64_t kStepLimit = 2000;

  // Whether the last optimisation decided every cost bit of s first, most
  // significant first, each at its value in the objective's ideal value:
  // its first model was then optimal.
  bool bits_ordered(const OptSearch* s) const;

private:
  // Hands the cost bits of a bit-vector search, or the bit pattern of a
  // floating-point one under the bit-blasting engine, to the engine as that
  // theory's optimisation settings ask (their phases at the ideal value's
  // bits, and first for branching); true when both settings are on and
  // every bit that is not a constant was handed over.
  bool prefer_bits(DpllSolver& solver, OptSearch* s);
  // Hands the model of the current assignment to s and to every other
  // search of the list it improves; target, when given, is the simplex's
  // optimum of s over the model's bounds.
  void record_model(OptSearch* s, const std::vector<OptSearch*>& searches,
                    const la::DNumber* target);
  // The simplex's optimum of s over the bounds of the model just found
  // (unbounded, or reached by a further search that moves the model to
  // it); false when there is none to use.
  bool lp_target(LaOptSearch* s, const std::vector<dpll::Lit>& assumptions, la::DNumber* target);

  OptEnvironment* env_;
  std::vector<const OptSearch*> bits_ordered_;
  // The search whose simplex optimum the next model records, or null.
  LaOptSearch* lp_search_ = nullptr;
  bool lp_known_ = false;
  la::DNumber lp_best_;
  la::DNumber lp_current_;
};

} // namespace qrx::opt
