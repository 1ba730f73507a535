// The learnt information every IC3 prover hands on: the clauses of its core.
#include "qrx/ic3/core/IC3CoreProver.h"

#include "qrx/ic3/core/IC3SatLearntInfo.h"
#include "qrx/ic3/prover/AnswerCheck.h"

#include <memory>
#include <string>

namespace qrx::ic3 {

Verdict IC3CoreProver::prove(int prop_idx) {
  // Cleared before the search, so checked_certificate() gives null after each early return below,
  // including a safety property that holds.
  certified = false;
  const Verdict r = core.prove(prop_idx);
  if (r != Verdict::HOLDS) return r;
  // A recurrence query is a question of the recurrence prover, which
  // answers for the property.
  ModelManager* m = core.state.model;
  if (core.state.rlive_query != nullptr) return r;
  const Property& p = m->properties().at(static_cast<std::size_t>(prop_idx));
  if (p.prop_kind != Property::LIVENESS) return r;
  const std::string name = reduction().name;
  // all_refuted keeps a reason that is already there, so one left from an earlier proof would
  // otherwise be reported for this check.
  undecided_reason.clear();
  require_check(klive_invariant_passes(), ("the " + name + " invariant fails").c_str(),
                ("the check of the " + name + " invariant").c_str(), undecided_reason);
  certified = true;
  return r;
}

IC3LiveHandler::Reduction IC3CoreProver::reduction() {
  return core.live_handler != nullptr ? core.live_handler->reduction()
                                      : IC3LiveHandler::Reduction();
}

bool IC3CoreProver::klive_certificate_of(InvariantCertificate* out) {
  Cubes clauses;
  if (!klive_certificate(&clauses)) return false;
  ModelManager* m = core.state.model;
  TermManager* tm = m->get_term_manager();
  const IC3LiveHandler::Reduction red = reduction();
  // A null constraint in the reduction means no restriction, and the term passes through
  // unchanged.
  const auto with = [&](const Term_* a, const Term_* b) {
    return b != nullptr ? tm->make_and(a, b) : a;
  };
  // Built before clauses is moved into out below; the queries need the term.
  const Term_* inv = clauses_term(*tm, clauses);
  const Term_* now = with(inv, red.states);
  const Term_* bound = proved_property();
  out->name = red.name + std::string(" invariant");
  out->invariant = std::move(clauses);
  // Each query asks for a state against the invariant, so all three must be unsatisfiable: an
  // initial state outside it, a step that leaves it, and a state in it that breaks the bound. The
  // reduction's states constrain the current state in each, but the successor is tested against
  // inv alone.
  out->queries = {
      tm->make_and(with(with(m->get_init(), red.init), red.states), tm->make_not(inv)),
      tm->make_and(with(tm->make_and(now, m->get_trans()), red.trans), tm->make_not(m->next(inv))),
      tm->make_and(now, tm->make_not(bound))};
  return true;
}

CheckOutcome IC3CoreProver::klive_invariant_passes() {
  if (!klive_certificate_of(&certificate)) return CheckOutcome::FAILED;
  return all_refuted(certificate.queries, (certificate.name + " check").c_str(), 4);
}

CheckOutcome IC3CoreProver::all_refuted(std::span<const Term_* const> queries, const char* what,
                                        int level) {
  return qrx::ic3::all_refuted(core.opts, core.logger, core.state.model->get_term_manager(),
                               queries, what, level, &undecided_reason);
}

void IC3CoreProver::set_learnt_info(LearntInfo* info) {
  set_core_learnt_info(core, info);
}

Prover::LearntInfo* IC3CoreProver::get_learnt_info() {
  return core_learnt_info(core);
}

void set_core_learnt_info(IC3Core& core, Prover::LearntInfo* info) {
  // The cast gives null for a null info or one of another kind, and the core then keeps its
  // clauses. Otherwise the clauses are taken out of info, which is left with an empty vector.
  auto* sat = dynamic_cast<IC3SatLearntInfo*>(info);
  if (sat != nullptr) core.set_initial_clauses(&sat->clauses);
}

Prover::LearntInfo* core_learnt_info(IC3Core& core) {
  auto info = std::make_unique<IC3SatLearntInfo>();
  if (!core.get_final_invariant(&info->clauses)) {
    info->clauses.clear();
    const std::size_t n = core.state.frames.size();
    // With 5 frames the start is 4; without the guard, zero frames would wrap n - 1 around.
    if (n > 0) core.get_all_clauses(&info->clauses, n - 1);
  }
  return info.release();
}

} // namespace qrx::ic3
