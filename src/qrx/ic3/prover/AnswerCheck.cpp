// The fresh-solver queries of the provers' answer checks and the unknown a
// failed or undecided check makes of the answer.
#include "qrx/ic3/prover/AnswerCheck.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/laz/Solver.h"
#include "qrx/na/NaSolverInterface.h"

#include <string>

namespace qrx::ic3 {

int all_refuted(OptionsManager* opts, Logger* logger, TermManager* tm,
                std::span<const Term_* const> queries, const char* what, int level,
                std::string* reason) {
  int result = 1;
  for (const Term_* q : queries) {
    Configuration config;
    opts->quorixopts(OptionsManager::SOLVER)->config.copy_to(&config);
    Environment env(&config, tm, true);
    opts->watch(&env);
    env.assert_formula(q);
    int answer = -1;
    std::string why;
    try {
      answer = env.check();
    } catch (const NaSolverInterface::error& e) {
      why = e.what();
      if (why.rfind("unknown", 0) != 0) throw;
    } catch (const laz::Solver::limit_reached& e) {
      why = e.what();
    }
    QRX_LOG(*logger, "IC3", level) << what << ": "
                                   << (answer == 0   ? "passed"
                                       : answer == 1 ? "failed"
                                                     : "undecided")
                                   << endlog;
    if (answer == 1) return 0;
    if (answer != 0) {
      result = -1;
      if (reason != nullptr && reason->empty()) *reason = why;
    }
  }
  return result;
}

void require_check(int passes, const char* fails, const char* undecided,
                   const std::string& reason) {
  if (passes == 0)
    throw Prover::error(std::string(fails) + ": the prover's answer is unknown", QRX_IC3_NO_ANSWER);
  if (passes > 0) return;
  // "unknown (R)" is the solver's form: R is the reason.
  std::string why = reason.rfind("unknown ", 0) == 0 ? reason.substr(8) : reason;
  if (!why.empty() && why.front() != '(') why = "(" + why + ")";
  throw Prover::error(std::string("the solver left ") + undecided + " undecided" +
                          (why.empty() ? "" : " " + why) + ": the prover's answer is unknown",
                      QRX_IC3_NO_ANSWER);
}

} // namespace qrx::ic3
