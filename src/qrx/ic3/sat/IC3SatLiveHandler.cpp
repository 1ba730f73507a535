#include "qrx/ic3/sat/IC3SatLiveHandler.h"

namespace qrx::ic3 {

IC3SatLiveHandler::~IC3SatLiveHandler() {
  delete bmc;
}

void IC3SatLiveHandler::init(IC3State* st) {
  state = st;
  k = 0;
  live_prop = st->model->properties().at(static_cast<std::size_t>(st->prop_idx)).term;
}

void IC3SatLiveHandler::get_counterexample_diverging_vars(std::vector<const Term_*>& vars) {
  if (bmc != nullptr) bmc->get_counterexample_diverging_vars(vars);
}

void IC3SatLiveHandler::operator()() {
  const int mode = state->opts->live.mode;
  if (mode == 1 || mode == 2) throw Prover::error("liveness checking is not available yet", -1);
}

lbool IC3SatLiveHandler::operator()(const ProofObligation* po) {
  (void)po;
  return 2;
}

int IC3SatLiveHandler::operator()(std::vector<Cube>* trace) {
  if (state->opts->live.mode == 1) {
    *trace = lasso;
    return loop_index;
  }
  if (state->opts->live.mode == 2 && bmc != nullptr) return bmc->get_counterexample_trace(trace);
  return -2;
}

void IC3SatLiveHandler::add_stats(Prover::Stats* stats) {
  (void)stats;
}

const Term_* IC3SatLiveHandler::getnext(const Term_* t) {
  return state->model->next(t);
}

void IC3SatLiveHandler::add_new_bad(const Term_* b) {
  IC3SatSolver* s = state->solver;
  s->add_clause(~state->bad_label);
  state->bad_label = s->new_var();
  s->add_formula(b, state->bad_label);
  state->prop = state->model->get_term_manager()->make_not(b);
}

} // namespace qrx::ic3
