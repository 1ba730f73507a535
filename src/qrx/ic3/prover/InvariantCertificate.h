// The certificate of a "holds": the invariant handed out with the answer
// and the queries that prove it, each to be unsatisfiable. A prover that
// checks its answer keeps the certificate it checked, and the engine hands
// out its invariant and checks it again from the same queries, so that the
// answer, the checked certificate and the witness are one object.
//
//   InvariantCertificate c{"k-liveness invariant", clauses, {init_and_not_inv, step_and_not_next,
//   ...}}; if (check_certificate(opts, logger, tm, c) == CheckOutcome::PASSED) ...
#pragma once

#include "qrx/terms/TermManager.h"
#include "qrx/terms/TheoryLit.h"

#include <string>
#include <vector>

namespace qrx::ic3 {

struct InvariantCertificate {
  // What the queries check, for the log and messages ("k-liveness invariant").
  std::string name;
  // The clauses of the invariant in the vocabulary the engine hands out.
  std::vector<std::vector<TheoryLit>> invariant;
  // Each must be unsatisfiable: initiation, consecution, the property, and
  // whatever the reduction the invariant was found on stands on (the facts
  // of multiplication of a linearisation).
  std::vector<const Term_*> queries;
};

} // namespace qrx::ic3
