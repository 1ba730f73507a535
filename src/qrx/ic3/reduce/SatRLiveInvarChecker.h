// The invariant checker over Boolean IC3: one IC3Sat prover in recurrence
// mode answers every query, keeping its frames between checks. It prints one
// verbosity level below its caller.
//
//   qrx::ic3::SatRLiveInvarCheckerFactory f;
//   std::unique_ptr<qrx::ic3::RLiveInvarChecker> c(f.new_invar_checker(&logger, &model, &opts));
//
// With live.rlive_enlarge_shoals the invariant of a proof is reduced before
// it becomes the shoal, which makes the shoal larger.
#pragma once

#include "qrx/ic3/reduce/RLiveInvarChecker.h"
#include "qrx/ic3/sat/IC3Sat.h"

namespace qrx::ic3 {

class SatRLiveInvarChecker : public RLiveInvarChecker {
public:
  SatRLiveInvarChecker(Logger* logger, ModelManager* model, OptionsManager* opts);
  ~SatRLiveInvarChecker() override;

  Verdict check(const RLiveQuery& q) override;
  void get_trace(std::vector<std::vector<TheoryLit>>* trace) override;
  const Term_* get_shoal() override;
  const Term_* get_invariant() override;
  void add_shoal(const Term_* shoal) override;
  void set_search_bound_callback(const Prover::SearchBoundCallback* cb) override;

  Logger logger; // the caller's, one verbosity level lower
  ModelManager* model;
  OptionsManager* opts;
  IC3Sat* prover;
  const RLiveQuery* query = nullptr;

private:
  Verdict last = Verdict::UNKNOWN; // the answer of the last check
};

class SatRLiveInvarCheckerFactory : public RLiveInvarCheckerFactory {
public:
  RLiveInvarChecker* new_invar_checker(Logger* logger, ModelManager* model,
                                       OptionsManager* opts) override;
};

// Makes `to` a copy of `from` (stream, sections, progress) printing one
// verbosity level less: a verbosity below 2 becomes 0.
void copy_logger_one_level_down(const Logger& from, Logger& to);
// The shoal of an invariant: the conjunction of its clauses, reduced first
// (in place) with live.rlive_enlarge_shoals when there is a query; the
// reducer prints one verbosity level below logger.
const Term_* invariant_shoal(const Logger& logger, ModelManager* model, OptionsManager* opts,
                             const RLiveQuery* query, std::vector<std::vector<TheoryLit>>& clauses);

} // namespace qrx::ic3
