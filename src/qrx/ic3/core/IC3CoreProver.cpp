// The learnt information every IC3 prover hands on: the clauses of its core.
#include "qrx/ic3/core/IC3CoreProver.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/core/IC3SatLearntInfo.h"
#include "qrx/laz/Solver.h"
#include "qrx/na/NaSolverInterface.h"

#include <memory>
#include <string>

namespace qrx::ic3 {

Verdict IC3CoreProver::prove(int prop_idx) {
  const Verdict r = core.prove(prop_idx);
  if (r != Verdict::HOLDS || core.opts->live.mode != 2) return r;
  // Plain k-liveness only: a recurrence query, or k-zeno's timed bound,
  // proves another system.
  ModelManager* m = core.state.model;
  if (core.state.rlive_query != nullptr || m->get_kzeno_time_var() != nullptr) return r;
  const Property& p = m->properties().at(static_cast<std::size_t>(prop_idx));
  if (p.prop_kind != Property::LIVENESS) return r;
  require_check(klive_invariant_passes(), "the k-liveness invariant fails",
                "the check of the k-liveness invariant");
  return r;
}

void IC3CoreProver::require_check(int passes, const char* fails, const char* undecided) {
  if (passes == 0)
    throw Prover::error(std::string(fails) + ": the prover's answer is unknown", QRX_IC3_NO_ANSWER);
  if (passes < 0)
    throw Prover::error(std::string("the solver left ") + undecided +
                            " undecided: the prover's answer is unknown",
                        QRX_IC3_NO_ANSWER);
}

int IC3CoreProver::klive_invariant_passes() {
  Cubes clauses;
  if (!klive_certificate(&clauses)) return 0;
  ModelManager* m = core.state.model;
  TermManager* tm = m->get_term_manager();
  const Term_* inv = clauses_term(*tm, clauses);
  const Term_* bound = core.state.prop != nullptr
                           ? core.state.prop
                           : m->properties().at(static_cast<std::size_t>(core.state.prop_idx)).term;
  const Term_* queries[] = {
      tm->make_and(m->get_init(), tm->make_not(inv)),
      tm->make_and(tm->make_and(inv, m->get_trans()), tm->make_not(m->next(inv))),
      tm->make_and(inv, tm->make_not(bound))};
  return all_refuted(queries, "k-liveness invariant check", 4);
}

int IC3CoreProver::all_refuted(std::span<const Term_* const> queries, const char* what, int level) {
  TermManager* tm = core.state.model->get_term_manager();
  int result = 1;
  for (const Term_* q : queries) {
    Configuration config;
    core.opts->quorixopts(OptionsManager::SOLVER)->config.copy_to(&config);
    Environment env(&config, tm, true);
    core.opts->watch(&env);
    env.assert_formula(q);
    int answer = -1;
    try {
      answer = env.check();
    } catch (const NaSolverInterface::error& e) {
      if (std::string(e.what()).rfind("unknown", 0) != 0) throw;
    } catch (const laz::Solver::limit_reached&) {
    }
    QRX_LOG(*core.logger, "IC3", level) << what << ": "
                                        << (answer == 0   ? "passed"
                                            : answer == 1 ? "failed"
                                                          : "undecided")
                                        << endlog;
    if (answer == 1) return 0;
    if (answer != 0) result = -1;
  }
  return result;
}

void IC3CoreProver::set_learnt_info(LearntInfo* info) {
  set_core_learnt_info(core, info);
}

Prover::LearntInfo* IC3CoreProver::get_learnt_info() {
  return core_learnt_info(core);
}

void set_core_learnt_info(IC3Core& core, Prover::LearntInfo* info) {
  auto* sat = dynamic_cast<IC3SatLearntInfo*>(info);
  if (sat != nullptr) core.set_initial_clauses(&sat->clauses);
}

Prover::LearntInfo* core_learnt_info(IC3Core& core) {
  auto info = std::make_unique<IC3SatLearntInfo>();
  if (!core.get_final_invariant(&info->clauses)) {
    info->clauses.clear();
    const std::size_t n = core.state.frames.size();
    if (n > 0) core.get_all_clauses(&info->clauses, n - 1);
  }
  return info.release();
}

} // namespace qrx::ic3
