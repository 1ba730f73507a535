// The one way the answer checks and the witness checker ask a solver to
// refute a query: a fresh environment, products in their arithmetic normal
// form, and more effort for a query the non-linear search left at its
// limits; the three outcomes of a check.
//
//   if (refutes(config, tm, init_and_not_inv) == CheckOutcome::PASSED) ...
#pragma once

#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/terms/TermManager.h"

#include <string>

namespace qrx::ic3 {

// What a check of an answer found: every query refuted, one satisfiable
// (a state against the certificate), or one the solver gave up on.
enum class CheckOutcome { PASSED, FAILED, UNDECIDED };

// FAILED when either failed, else UNDECIDED when either is, else PASSED.
CheckOutcome both(CheckOutcome a, CheckOutcome b);

// Whether a fresh solver of the configuration refutes q (PASSED), finds it
// satisfiable (FAILED) or gives up (UNDECIDED, with its reason in why when
// given). The solver puts products into their arithmetic normal form, and
// a query the non-linear search left undecided at its refinement or lemma
// limit is asked once more with limits eight times as high: the effort of
// a search that meets the query's facts in the course of a proof. watch,
// when given, is called on each environment before it solves (the
// termination test of the options).
CheckOutcome refutes(const Configuration& base, TermManager* tm, const Term_* q,
                     const OptionsManager* watch = nullptr, std::string* why = nullptr);

} // namespace qrx::ic3
