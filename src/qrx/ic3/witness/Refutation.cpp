// The fresh-solver refutation shared by the answer checks and the witness
// checker.
#include "qrx/ic3/witness/Refutation.h"

#include "qrx/env/Environment.h"
#include "qrx/laz/Solver.h"
#include "qrx/na/NaSolverInterface.h"

#include <string>

namespace qrx::ic3 {

namespace {

// The arithmetic simplifications of the preprocessor: products in one
// canonical shape and multiplied out, so that an identity of polynomials
// (x*y + x*(-y) = 0) is one the solver sees at once.
constexpr unsigned kArithmeticNormalForm = 16;
// How much higher the limits of the non-linear search are when a query is
// asked again.
constexpr int kEffortFactor = 8;

// The solver's answer on q in a fresh environment of config: 0
// unsatisfiable, 1 satisfiable, -1 undecided with why set; limit set when
// the non-linear search stopped at one of its limits, int_limit when the
// integer search reached its branch limit.
int solve(const Configuration& config, TermManager* tm, const Term_* q, const OptionsManager* watch,
          std::string& why, bool& limit, bool& int_limit) {
  Environment env(&config, tm, true);
  if (watch != nullptr) watch->watch(&env);
  env.assert_formula(q);
  try {
    return env.check();
  } catch (const NaSolverInterface::undecided& e) {
    why = e.what();
    limit = e.at_limit();
  } catch (const laz::Solver::limit_reached& e) {
    why = e.what();
    int_limit = true;
  }
  return -1;
}

} // namespace

CheckOutcome both(CheckOutcome a, CheckOutcome b) {
  if (a == CheckOutcome::FAILED || b == CheckOutcome::FAILED) return CheckOutcome::FAILED;
  if (a == CheckOutcome::UNDECIDED || b == CheckOutcome::UNDECIDED) return CheckOutcome::UNDECIDED;
  return CheckOutcome::PASSED;
}

CheckOutcome refutes(const Configuration& base, TermManager* tm, const Term_* q,
                     const OptionsManager* watch, std::string* why) {
  Configuration config;
  base.copy_to(&config);
  config.preprocessor.simplification |= kArithmeticNormalForm;
  std::string reason;
  bool limit = false;
  bool int_limit = false;
  int answer = solve(config, tm, q, watch, reason, limit, int_limit);
  if (answer < 0 && limit) {
    Configuration::Theory::Na& na = config.theory.na;
    if (na.refinement_limit > 0) na.refinement_limit *= kEffortFactor;
    if (na.lemma_limit > 0) na.lemma_limit *= kEffortFactor;
    limit = false;
    answer = solve(config, tm, q, watch, reason, limit, int_limit);
  }
  if (answer < 0 && int_limit) {
    // Branching alone may never close an integer problem whose remainders
    // are bounded only by congruences (division by a constant): asked
    // again with cuts from proofs at every branch.
    config.theory.la.laz_cuts_from_proofs_mode = 1;
    int_limit = false;
    answer = solve(config, tm, q, watch, reason, limit, int_limit);
  }
  if (answer == 0) return CheckOutcome::PASSED;
  if (answer == 1) return CheckOutcome::FAILED;
  if (why != nullptr) *why = reason;
  return CheckOutcome::UNDECIDED;
}

} // namespace qrx::ic3
