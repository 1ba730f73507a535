// The liveness module of Boolean IC3: liveness to safety (the encoding
// installed beside the model's formulas, a counterexample closed into a
// lasso) or k-liveness (one counter stage per spurious counterexample, the
// inner bounded checker confirming real ones), chosen by live.mode.
#include "qrx/ic3/sat/IC3SatLiveHandler.h"

#include <algorithm>

namespace qrx::ic3 {

IC3SatLiveHandler::~IC3SatLiveHandler() {
  delete bmc;
  delete encoder;
}

int IC3SatLiveHandler::mode() const {
  const int m = state->opts->live.mode;
  return m == 3 ? 2 : m;
}

const Term_* IC3SatLiveHandler::equiv(const Term_* a, const Term_* b) {
  TermManager* tm = state->model->get_term_manager();
  return TermManager::type_of(a) == tm->get_bool_type() ? tm->make_iff(a, b) : tm->make_equal(a, b);
}

void IC3SatLiveHandler::init(IC3State* st) {
  state = st;
  k = 0;
  k_at_refine = 0;
  live_prop = st->model->properties().at(static_cast<std::size_t>(st->prop_idx)).term;
  lasso.clear();
  loop_index = -2;
  // Nothing of an earlier proof answers for this one.
  delete encoder;
  encoder = nullptr;
  delete bmc;
  bmc = nullptr;
  const int m = mode();
  if (m == 1) {
    encoder = new LiveEncoder(st->logger, st->model, st->opts, live_prop, false);
  } else if (m == 2 && st->opts->live.klive_use_bmc) {
    bool& use_kliveness = st->opts->bmc.use_kliveness;
    const bool saved = use_kliveness;
    use_kliveness = false;
    try {
      bmc = new BmcProver(st->logger, st->model, st->opts);
      bmc->initialize(st->prop_idx);
    } catch (...) {
      use_kliveness = saved;
      throw;
    }
    use_kliveness = saved;
  }
}

void IC3SatLiveHandler::get_counterexample_diverging_vars(std::vector<const Term_*>& vars) {
  if (bmc != nullptr) bmc->get_counterexample_diverging_vars(vars);
}

void IC3SatLiveHandler::operator()() {
  const int m = mode();
  if (m == 1) {
    encoder->encode(LiveEncoder::TermSet(), std::vector<RankRel>());
    install_encoding();
  } else if (m == 2) {
    increment_klive();
  }
}

LiveOutcome IC3SatLiveHandler::operator()(const ProofObligation* po) {
  const int m = mode();
  if (m == 1) {
    lasso.clear();
    for (const ProofObligation* o = po; o != nullptr; o = o->next)
      lasso.push_back(*o->cube);
    lasso.pop_back();
    loop_index = close_lasso();
    return LiveOutcome::COUNTEREXAMPLE;
  }
  if (m != 2) return LiveOutcome::FAILED;
  const int n = static_cast<int>(po->length());
  if (state->opts->live.klive_use_bmc && bmc != nullptr) {
    while (bmc->reached_k < n)
      if (bmc->step() == 1) return LiveOutcome::COUNTEREXAMPLE;
  }
  const int max_k = state->opts->live.klive_max_k;
  if (max_k > 0 && k >= max_k)
    throw Prover::error("exceeded maximum K for K-liveness: ", QRX_IC3_NO_ANSWER);
  increment_klive();
  k_at_refine = k;
  return LiveOutcome::REFINED;
}

void IC3SatLiveHandler::install_encoding() {
  IC3SatSolver* s = state->solver;
  s->add_formula(encoder->init_formula, state->init_label);
  s->add_formula(encoder->trans_formula, state->trans_label);
  s->add_clause(~state->bad_label);
  state->bad_label = s->new_var();
  state->prop = encoder->invar_prop;
  s->add_formula(state->model->get_term_manager()->make_not(state->prop), state->bad_label);
}

int IC3SatLiveHandler::close_lasso() {
  if (lasso.empty()) return -2;
  const Cube& last = lasso.back();
  const auto value_in = [](const Cube& c, const Term_* atom, bool& negated) {
    for (TheoryLit l : c)
      if (l.atom() == atom) {
        negated = l.negated();
        return true;
      }
    return false;
  };
  // The guessed copies are frozen: the state after the last one, where the
  // encoding's bad flag holds, has the atoms' values they hold.
  Cube closing;
  for (const Term_* a : encoder->atoms) {
    auto it = encoder->pred_copy.find(a);
    bool negated = false;
    if (it != encoder->pred_copy.end() && value_in(last, it->second, negated))
      closing.emplace_back(a, negated);
  }
  std::sort(closing.begin(), closing.end(), cube_lt);
  lasso.push_back(std::move(closing));
  return encoder->get_loop_index(lasso, LiveEncoder::TermSet());
}

int IC3SatLiveHandler::operator()(std::vector<Cube>* trace) {
  const int m = mode();
  if (m == 1) {
    *trace = lasso;
    return loop_index;
  }
  if (m == 2 && bmc != nullptr) return bmc->get_counterexample_trace(trace);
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

IC3LiveHandler::Reduction IC3SatLiveHandler::reduction() {
  Reduction r;
  if (encoder != nullptr && encoder->product_init != nullptr) {
    r.init = encoder->product_init;
    r.trans = encoder->product_trans;
    r.name = "liveness-to-safety";
  } else if (mode() != 2) {
    r.name = "liveness";
  }
  return r;
}

bool IC3SatLiveHandler::check_cex(int depth) {
  if (!state->opts->live.klive_use_bmc || bmc == nullptr) return false;
  // A counterexample found by the step that reaches the depth counts too.
  while (bmc->reached_k < depth)
    if (bmc->step() == 1) return true;
  return false;
}

const Term_* IC3SatLiveHandler::increment_klive() {
  const Term_* sv = nullptr;
  const Term_* init_value = nullptr;
  const Term_* next_value = nullptr;
  increment(sv, init_value, next_value);
  add(sv, getnext(sv), init_value, next_value);
  return sv;
}

void IC3SatLiveHandler::increment(const Term_*& sv, const Term_*& init_value,
                                  const Term_*& next_value) {
  ModelManager* model = state->model;
  TermManager* tm = model->get_term_manager();
  ++k;
  sv = model->new_state_var("sv");
  init_value = tm->get_true_term();
  // sv stays true while p holds and turns false for good one step after p
  // first fails.
  next_value = tm->make_and(tm->make_or(tm->make_not(live_prop), sv),
                            tm->make_or(live_prop, tm->get_false_term()));
  model->add_init_constraint(equiv(sv, init_value));
  // The model's own next state, also where a prover sees another one.
  model->add_trans_constraint(equiv(model->next(sv), next_value));
  live_prop = tm->make_or(live_prop, sv);
}

void IC3SatLiveHandler::add(const Term_* sv, const Term_* sv_next, const Term_* init_value,
                            const Term_* next_value) {
  IC3SatSolver* s = state->solver;
  s->add_formula(equiv(sv, init_value), state->init_label);
  s->add_formula(equiv(sv_next, next_value), state->trans_label);
  add_new_bad(state->model->get_term_manager()->make_not(live_prop));
}

} // namespace qrx::ic3
