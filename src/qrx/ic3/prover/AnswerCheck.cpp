// The fresh-solver queries of the provers' answer checks and the unknown a
// failed or undecided check makes of the answer.
#include "qrx/ic3/prover/AnswerCheck.h"

#include "qrx/ic3/prover/Prover.h"

#include <string>

namespace qrx::ic3 {

// An empty list of queries passes. Answers of undecided, passed, failed give FAILED, with reason
// still holding the text of the undecided query.
CheckOutcome all_refuted(OptionsManager* opts, Logger* logger, TermManager* tm,
                         std::span<const Term_* const> queries, const char* what, int level,
                         std::string* reason) {
  CheckOutcome result = CheckOutcome::PASSED;
  const Configuration& config = opts->quorixopts(OptionsManager::SOLVER)->config;
  for (const Term_* q : queries) {
    std::string why;
    const CheckOutcome answer = refutes(config, tm, q, opts, &why);
    QRX_LOG(*logger, "IC3", level) << what << ": "
                                   << (answer == CheckOutcome::PASSED   ? "passed"
                                       : answer == CheckOutcome::FAILED ? "failed"
                                                                        : "undecided")
                                   << endlog;
    if (answer == CheckOutcome::FAILED) return answer;
    // The loop goes on after an undecided query because a later one may still fail, and a failure
    // outweighs it.
    if (answer == CheckOutcome::UNDECIDED) {
      result = answer;
      if (reason != nullptr && reason->empty()) *reason = why;
    }
  }
  return result;
}

CheckOutcome check_certificate(OptionsManager* opts, Logger* logger, TermManager* tm,
                               const InvariantCertificate& c, std::string* reason) {
  // The temporary string behind c_str() lives until the call returns, so all_refuted may use what
  // while it runs but must not keep it.
  return all_refuted(opts, logger, tm, c.queries, (c.name + " check").c_str(), 2, reason);
}

// Returns only when the check passed. A reason of "unknown (limit)" loses its first eight
// characters and becomes "(limit)", a bare "limit" gains the brackets, and an empty reason adds
// nothing to the message.
void require_check(CheckOutcome passes, const char* fails, const char* undecided,
                   const std::string& reason) {
  if (passes == CheckOutcome::FAILED)
    throw Prover::error(std::string(fails) + ": the prover's answer is unknown", QRX_IC3_NO_ANSWER);
  if (passes == CheckOutcome::PASSED) return;
  // "unknown (R)" is the solver's form: R is the reason.
  std::string why = reason.rfind("unknown ", 0) == 0 ? reason.substr(8) : reason;
  if (!why.empty() && why.front() != '(') why = "(" + why + ")";
  throw Prover::error(std::string("the solver left ") + undecided + " undecided" +
                          (why.empty() ? "" : " " + why) + ": the prover's answer is unknown",
                      QRX_IC3_NO_ANSWER);
}

} // namespace qrx::ic3
