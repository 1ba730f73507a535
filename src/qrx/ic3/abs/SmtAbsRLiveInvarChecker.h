// The invariant checker of the recurrence-based liveness prover over IC3
// with implicit predicate abstraction: one IC3-IPA prover in recurrence mode
// answers every query, keeping its frames and predicates between checks. It
// prints one verbosity level below its caller.
//
//   qrx::ic3::SmtAbsRLiveInvarCheckerFactory f;
//   std::unique_ptr<qrx::ic3::RLiveInvarChecker> c(f.new_invar_checker(&logger, &model, &opts));
//
// Traces are abstract (over predicates) without the variables of the
// well-founded-relation encoding; a shoal mentioning the saved-state flag is
// made free of that encoding's variables.
#pragma once

#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/reduce/RLiveInvarChecker.h"
#include "qrx/ic3/core/RLiveInfQuery.h"

namespace qrx::ic3 {

class SmtAbsRLiveInvarChecker : public RLiveInvarChecker {
public:
  SmtAbsRLiveInvarChecker(Logger* logger, ModelManager* model, OptionsManager* opts);
  ~SmtAbsRLiveInvarChecker() override;

  // The query must be an RLiveInfQuery.
  Verdict check(const RLiveQuery& q) override;
  void get_trace(std::vector<std::vector<TheoryLit>>* trace) override;
  const Term_* get_shoal() override;
  const Term_* get_invariant() override;
  void add_shoal(const Term_* shoal) override;
  void set_search_bound_callback(const Prover::SearchBoundCallback* cb) override;

  Logger logger; // the caller's, one verbosity level lower
  ModelManager* model;
  OptionsManager* opts;
  const RLiveInfQuery* query = nullptr;
  IC3SmtAbs* prover;

private:
  Verdict last = Verdict::UNKNOWN; // the answer of the last check
};

class SmtAbsRLiveInvarCheckerFactory : public RLiveInvarCheckerFactory {
public:
  RLiveInvarChecker* new_invar_checker(Logger* logger, ModelManager* model,
                                       OptionsManager* opts) override;
};

} // namespace qrx::ic3
