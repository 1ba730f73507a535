// The invariant checker of the recurrence-based liveness prover over IC3
// with implicit predicate abstraction: one IC3-IPA prover answers every
// query with the query's predicates; its traces leave out the literals of
// the well-founded encoding's variables, and a shoal that names the saved
// flag gets that flag false and the encoding's variables replaced by values
// of one model of it.
#include "qrx/ic3/abs/SmtAbsRLiveInvarChecker.h"
#include "qrx/ic3/prover/Prover.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/reduce/SatRLiveInvarChecker.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <memory>

namespace qrx::ic3 {

namespace {

// True when t contains a variable of vars.
bool mentions(const Term_* t, const hsh::HashSet<const Term_*>& vars,
              hsh::HashSet<const Term_*>& seen) {
  // An explicit stack replaces recursion, so a deeply nested term cannot exhaust the call stack.
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    // A subterm shared by several parents is expanded once, which keeps the walk linear in the
    // distinct subterms.
    if (!seen.insert(u).second) continue;
    if (u->get_arity() == 0) {
      if (vars.count(u) != 0) return true;
      continue;
    }
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      todo.push_back(u->get_child(i));
  }
  return false;
}

} // namespace

SmtAbsRLiveInvarChecker::SmtAbsRLiveInvarChecker(Logger* logger, ModelManager* model,
                                                 OptionsManager* opts)
    : model(model), opts(opts) {
  // The member copy is set up before the prover is built, because the prover receives its address
  // and not the caller's logger.
  copy_logger_one_level_down(*logger, this->logger);
  prover = new IC3SmtAbs(&this->logger, model, opts);
}

SmtAbsRLiveInvarChecker::~SmtAbsRLiveInvarChecker() {
  delete prover;
}

// Only a pointer to the query is kept. get_trace and get_shoal read it later, so the query must
// stay alive until they are done or the next check replaces it.
Verdict SmtAbsRLiveInvarChecker::check(const RLiveQuery& q) {
  query = dynamic_cast<const RLiveInfQuery*>(&q);
  if (query == nullptr) throw Prover::error("IC3-IPA needs a recurrence query with predicates");
  // Predicates and query are both set before prove, on the one prover that serves every check.
  prover->set_rlive_predicates(query->preds);
  prover->set_rlive_query(query);
  last = prover->prove(q.prop_idx);
  return last;
}

void SmtAbsRLiveInvarChecker::get_trace(std::vector<std::vector<TheoryLit>>* trace) {
  prover->get_counterexample_trace(trace);
  // Literals are removed but steps are not, so a step may become empty while the trace keeps its
  // length.
  for (std::vector<TheoryLit>& step : *trace) {
    if (query != nullptr && !query->aux_vars.empty())
      step.erase(std::remove_if(step.begin(), step.end(),
                                [&](TheoryLit l) {
                                  // The set must be new for each literal. If it were shared, a
                                  // variable met in one literal would count as seen in the next,
                                  // and that literal would wrongly be kept.
                                  hsh::HashSet<const Term_*> seen;
                                  return mentions(l.atom(), query->aux_vars, seen);
                                }),
                 step.end());
    std::sort(step.begin(), step.end(), cube_lt);
  }
}

const Term_* SmtAbsRLiveInvarChecker::get_shoal() {
  std::vector<std::vector<TheoryLit>> clauses;
  // After any other verdict the clause list stays empty, and the shoal is built from that empty
  // list.
  if (last == Verdict::HOLDS) prover->get_final_invariant(&clauses);
  const Term_* shoal = invariant_shoal(logger, model, opts, query, clauses);
  bool saved = false;
  for (const std::vector<TheoryLit>& c : clauses)
    for (TheoryLit l : c)
      saved = saved || (query != nullptr && l.atom() == query->wf_saved);
  TermManager* tm = model->get_term_manager();
  if (!saved || query->wf_saved == nullptr) return shoal;
  QRX_LOG(logger, "IC3", 5) << "must abstract shoal: " << outterm(*tm, shoal) << endlog;
  // The flag is replaced first, so the variables collected next are those of the remaining term.
  shoal = tm->substitute(shoal, {query->wf_saved}, {tm->get_false_term()});
  std::vector<const Term_*> vars, kept;
  collect_vars(*tm, {shoal}, vars);
  for (const Term_* v : vars)
    if (query->aux_vars.count(v) != 0) kept.push_back(v);
  if (kept.empty()) return shoal;
  // A private copy lets model generation be switched on without changing the shared solver
  // options. It is declared before the environment that takes its address, and so outlives it.
  Configuration config;
  opts->quorixopts(OptionsManager::SOLVER)->config.copy_to(&config);
  config.model_generation = true;
  qrx::Environment env(&config, tm, true);
  opts->watch(&env);
  env.assert_formula(shoal);
  // An unsatisfiable shoal has no model to take values from and is returned as it stands.
  if (!decided_sat(env.check(), "the query of the values of the abstracted shoal")) return shoal;
  std::vector<const Term_*> values;
  for (const Term_* v : kept)
    values.push_back(env.get_model_value(v));
  // All values come from one model of the shoal, so the result remains satisfiable. For example, x
  // > 0 and r = 2, with r an encoding variable, becomes x > 0 and 2 = 2.
  return tm->substitute(shoal, kept, values);
}

const Term_* SmtAbsRLiveInvarChecker::get_invariant() {
  std::vector<std::vector<TheoryLit>> clauses;
  if (last == Verdict::HOLDS) prover->get_final_invariant(&clauses);
  // The invariant is the prover's final clauses as one term; unlike the shoal, it keeps the flag
  // and the encoding's variables.
  return clauses_term(*model->get_term_manager(), clauses);
}

void SmtAbsRLiveInvarChecker::add_shoal(const Term_* shoal) {
  prover->add_rlive_shoal(shoal);
}

void SmtAbsRLiveInvarChecker::set_search_bound_callback(const Prover::SearchBoundCallback* cb) {
  prover->set_search_bound_callback(cb);
}

RLiveInvarChecker* SmtAbsRLiveInvarCheckerFactory::new_invar_checker(Logger* logger,
                                                                     ModelManager* model,
                                                                     OptionsManager* opts) {
  // The caller owns the returned checker.
  return new SmtAbsRLiveInvarChecker(logger, model, opts);
}

} // namespace qrx::ic3
