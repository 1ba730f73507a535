// The invariant checker of the recurrence-based liveness prover over Boolean
// IC3: one IC3Sat prover answers every query, its counterexamples cut to the
// state variables, its proofs' invariants (reduced when asked) made into
// shoals; the loggers it makes print one level below their caller.
#include "qrx/ic3/reduce/SatRLiveInvarChecker.h"

#include "qrx/ic3/core/IC3State.h"
#include "qrx/ic3/reduce/InvariantReducer.h"

#include <algorithm>

namespace qrx::ic3 {

void copy_logger_one_level_down(const Logger& from, Logger& to) {
  to.out = from.out;
  to.verbosity = from.verbosity < 2 ? 0 : from.verbosity - 1;
  to.enable_all_sections(from.all_sections_enabled());
  for (const char* name : from.enabled_sections())
    to.enable_section(name);
  to.enable_interactive_progress(from.interactive_progress_enabled());
}

SatRLiveInvarChecker::SatRLiveInvarChecker(Logger* logger, ModelManager* model,
                                           OptionsManager* opts)
    : model(model), opts(opts) {
  copy_logger_one_level_down(*logger, this->logger);
  prover = new IC3Sat(&this->logger, model, opts);
}

SatRLiveInvarChecker::~SatRLiveInvarChecker() {
  delete prover;
}

Verdict SatRLiveInvarChecker::check(const RLiveQuery& q) {
  query = &q;
  prover->set_rlive_query(&q);
  last = prover->prove(q.prop_idx);
  return last;
}

void SatRLiveInvarChecker::get_trace(std::vector<std::vector<TheoryLit>>* trace) {
  prover->get_counterexample_trace(trace);
  for (std::vector<TheoryLit>& step : *trace) {
    step.erase(std::remove_if(step.begin(), step.end(),
                              [&](TheoryLit l) { return !model->is_statevar(l.atom()); }),
               step.end());
    std::sort(step.begin(), step.end(), cube_lt);
  }
}

const Term_* SatRLiveInvarChecker::get_shoal() {
  // Only a proof has an invariant: the frames of a search stopped at its
  // bound need not hold in the states it can reach.
  std::vector<std::vector<TheoryLit>> clauses;
  if (last == Verdict::HOLDS) prover->get_final_invariant(&clauses);
  return invariant_shoal(logger, model, opts, query, clauses);
}

const Term_* SatRLiveInvarChecker::get_invariant() {
  std::vector<std::vector<TheoryLit>> clauses;
  if (last == Verdict::HOLDS) prover->get_final_invariant(&clauses);
  return clauses_term(*model->get_term_manager(), clauses);
}

const Term_* invariant_shoal(const Logger& logger, ModelManager* model, OptionsManager* opts,
                             const RLiveQuery* query,
                             std::vector<std::vector<TheoryLit>>& clauses) {
  if (opts->live.rlive_enlarge_shoals && query != nullptr) {
    Logger reducer_logger;
    copy_logger_one_level_down(logger, reducer_logger);
    // A failed reduction leaves the clauses whole, which is as good a shoal.
    InvariantReducer(model, opts, &reducer_logger).reduce(query->prop_idx, clauses, query);
  }
  TermManager* tm = model->get_term_manager();
  const Term_* shoal = tm->get_true_term();
  for (const std::vector<TheoryLit>& c : clauses)
    shoal = tm->make_and(shoal, clause_term(tm, c));
  return shoal;
}

void SatRLiveInvarChecker::add_shoal(const Term_* shoal) {
  prover->add_rlive_shoal(shoal);
}

void SatRLiveInvarChecker::set_search_bound_callback(const Prover::SearchBoundCallback* cb) {
  prover->set_search_bound_callback(cb);
}

RLiveInvarChecker* SatRLiveInvarCheckerFactory::new_invar_checker(Logger* logger,
                                                                  ModelManager* model,
                                                                  OptionsManager* opts) {
  return new SatRLiveInvarChecker(logger, model, opts);
}

} // namespace qrx::ic3
