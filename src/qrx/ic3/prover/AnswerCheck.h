// The checks a prover runs on its own "holds" before it gives it: each
// query of a certificate (an invariant's initiation, consecution and
// property, a k-induction's base and step, a lemma of a linearisation)
// asked of a fresh solver that shares nothing with the search, and the
// unknown a proof ends with when a check fails or the solver cannot decide
// it.
//
//   const Term_* queries[] = {init_and_not_inv, inv_trans_and_not_next_inv, inv_and_not_prop};
//   require_check(all_refuted(opts, logger, tm, queries, "invariant check"),
//                 "the invariant fails", "the check of the invariant");
#pragma once

#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/InvariantCertificate.h"
#include "qrx/ic3/witness/Refutation.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermManager.h"

#include <span>
#include <string>

namespace qrx::ic3 {

// Whether a fresh solver with the prover's solver options refutes every
// query: PASSED, FAILED at the first satisfiable one, else UNDECIDED, with
// the solver's reason for the first one it gave up on in reason when given
// and still empty; each answer logged after what at the level. A fired
// termination test passes through.
CheckOutcome all_refuted(OptionsManager* opts, Logger* logger, TermManager* tm,
                         std::span<const Term_* const> queries, const char* what, int level = 2,
                         std::string* reason = nullptr);

// all_refuted over the certificate's queries, logged as "<name> check".
CheckOutcome check_certificate(OptionsManager* opts, Logger* logger, TermManager* tm,
                               const InvariantCertificate& c, std::string* reason = nullptr);

// Ends the proof with unknown (a Prover::error of QRX_IC3_NO_ANSWER) unless
// a check of its answer passed: "<fails>: the prover's answer is unknown"
// when it failed, "the solver left <undecided> undecided (<R>): the
// prover's answer is unknown" when it could not decide, R the solver's
// reason (left out when there is none).
void require_check(CheckOutcome passes, const char* fails, const char* undecided,
                   const std::string& reason = "");

} // namespace qrx::ic3
