// The liveness module of SMT IC3: abstract lassos refined by a LiveRefiner
// and the liveness-to-safety encoding rebuilt in the running solver;
// k-liveness by stage variables or the property's counter; k-zeno, whose
// scale of the time bound grows with the time a spurious counterexample
// reaches.
#include "qrx/ic3/smt/IC3SmtLiveHandler.h"

#include "qrx/ic3/prover/Prover.h"
#include "qrx/infrastructure/ScopeExit.h"

namespace qrx::ic3 {

namespace {

// The value of the variable in the step: the other side of the first
// equality literal with the variable on one side.
const Term_* value_in(const TermManager& tm, const Cube& step, const Term_* var) {
  for (TheoryLit l : step) {
    const Term_* a = l.atom();
    if (l.negated() || a->get_arity() != 2 || !tm.is_equality(a->get_symbol())) continue;
    if (a->get_child(0) == var) return a->get_child(1);
    if (a->get_child(1) == var) return a->get_child(0);
  }
  return nullptr;
}

bool numeral(const TermManager& tm, const Term_* t, QNumber& out) {
  return t != nullptr && tm.is_number(t->get_symbol(), &out);
}

// The step assigns false to the Boolean variable.
bool false_in(const TermManager& tm, const Cube& step, const Term_* var) {
  for (TheoryLit l : step)
    if (l.atom() == var) return l.negated();
  const Term_* v = value_in(tm, step, var);
  return v != nullptr && v == tm.get_false_term();
}

} // namespace

IC3SmtLiveHandler::~IC3SmtLiveHandler() {
  delete live_refiner;
}

bool IC3SmtLiveHandler::use_kzeno() const {
  return kzeno_chosen(state->model, state->opts) && klive_data.step_var != nullptr;
}

void IC3SmtLiveHandler::init(IC3State* st) {
  IC3SatLiveHandler::init(st);
  kzeno_first = true;
  kzeno_counter = 0;
  kzeno_condition = nullptr;
  retired_kzeno_conditions.clear();
  klive_data = st->model->get_klive_data(static_cast<std::size_t>(st->prop_idx));
  delete live_refiner;
  live_refiner = nullptr;
  if (mode() == 1)
    live_refiner =
        new LiveRefiner(st->logger, st->model, st->opts, nullptr, encoder, live_prop, false);
}

void IC3SmtLiveHandler::operator()() {
  if (model_generalizer != nullptr) model_generalizer->reset();
  const int m = mode();
  if (m == 1) {
    gather_preds(state->model->get_init());
    gather_preds(live_prop);
    encode_l2s();
  } else if (m == 2) {
    if (use_kzeno())
      increment_kzeno();
    else
      increment_klive();
    k_at_refine = k;
  }
}

void IC3SmtLiveHandler::gather_preds(const Term_* f) {
  hsh::HashSet<const Term_*> found;
  initializer->collect_atoms(f, found);
  for (const Term_* a : found)
    if (a->get_arity() != 0) live_preds.insert(a);
}

void IC3SmtLiveHandler::encode_l2s() {
  encoder->encode(live_preds, rank_rels);
  install_encoding();
  if (state->use_init_values)
    state->init_values.add(*state->model->get_term_manager(), encoder->init_formula);
  if (cube_generalizer != nullptr && cube_generalizer->generalizer != nullptr) {
    cube_generalizer->generalizer->add_constraints(encoder->init_formula, encoder->trans_formula);
    cube_generalizer->join_needs_push = true;
  }
  hsh::HashSet<const Term_*> found;
  initializer->collect_atoms(encoder->init_formula, found);
  initializer->collect_atoms(encoder->trans_formula, found);
  initializer->collect_atoms(encoder->invar_prop, found);
  initializer->add_atoms(found);
}

LiveOutcome IC3SmtLiveHandler::operator()(const ProofObligation* po) {
  const int m = mode();
  if (m == 1) {
    std::vector<Cube> abstract_lasso;
    for (const ProofObligation* o = po; o != nullptr; o = o->next)
      abstract_lasso.push_back(*o->cube);
    const LiveOutcome r = live_refiner->refine(abstract_lasso, live_preds, rank_rels);
    // The core keeps the solver in its permanent section around this call.
    if (r == LiveOutcome::REFINED) {
      for (const Term_* p : live_refiner->new_preds)
        live_preds.insert(p);
      initializer->add_atoms(live_refiner->new_preds);
      rank_rels.insert(rank_rels.end(), live_refiner->new_rankrels.begin(),
                       live_refiner->new_rankrels.end());
      encode_l2s();
    }
    return r;
  }
  if (m != 2) return LiveOutcome::FAILED;
  if (check_cex(static_cast<int>(po->length()))) return LiveOutcome::COUNTEREXAMPLE;
  const int max_k = state->opts->live.klive_max_k;
  if (max_k > 0 && k >= max_k)
    throw Prover::error("exceeded maximum K for K-liveness: ", QRX_IC3_NO_ANSWER);
  current = po;
  const ScopeExit done([&] { current = nullptr; });
  (*this)();
  return LiveOutcome::REFINED;
}

int IC3SmtLiveHandler::operator()(std::vector<Cube>* trace) {
  // In mode 1 the lasso is the one the refiner's bounded checker found.
  if (mode() == 1) return live_refiner != nullptr ? live_refiner->counterexample(trace) : -2;
  return IC3SatLiveHandler::operator()(trace);
}

void IC3SmtLiveHandler::add_new_bad(const Term_* b) {
  TermManager* tm = state->model->get_term_manager();
  if (kzeno_condition != nullptr) b = tm->make_and(kzeno_condition, b);
  IC3SatLiveHandler::add_new_bad(b);
  // The extracted states must show whether they are bad (an abstraction
  // shows it through its predicates and has no atoms to register).
  if (initializer == nullptr) return;
  hsh::HashSet<const Term_*> found;
  initializer->collect_atoms(b, found);
  initializer->add_atoms(found);
}

void IC3SmtLiveHandler::add_to_trans(const std::vector<const Term_*>& terms) {
  // The model gets them too: the preimage and the concrete traces read the
  // model's transition relation, and a predecessor that ignored them would
  // be no predecessor in the frames.
  hsh::HashSet<const Term_*> found;
  for (const Term_* t : terms) {
    state->solver->add_formula(t, TheoryLit());
    state->model->add_trans_constraint(t);
    initializer->collect_atoms(t, found);
  }
  initializer->add_atoms(found);
}

IC3LiveHandler::Reduction IC3SmtLiveHandler::reduction() {
  Reduction r = IC3SatLiveHandler::reduction();
  if (!use_kzeno() || r.init != nullptr) return r;
  r.name = "k-zeno";
  TermManager* tm = state->model->get_term_manager();
  for (const Term_* c : retired_kzeno_conditions)
    r.states = r.states == nullptr ? tm->make_not(c) : tm->make_and(r.states, tm->make_not(c));
  return r;
}

const Term_* IC3SmtLiveHandler::increment_klive() {
  if (!state->opts->live.klive_use_counter) return IC3SatLiveHandler::increment_klive();
  TermManager* tm = state->model->get_term_manager();
  ++k;
  live_prop = tm->make_leq(klive_data.counter, tm->make_number(k));
  const Term_* b = tm->make_not(live_prop);
  add_new_bad(b);
  return b;
}

const Term_* IC3SmtLiveHandler::increment_kzeno() {
  const int freq = state->opts->live.kzeno_increment_frequency;
  const int inc = state->opts->live.kzeno_increment;
  ModelManager* model = state->model;
  TermManager* tm = model->get_term_manager();
  bool new_condition = false;
  if (kzeno_first) {
    kzeno_first = false;
    kzeno_increment = 1;
    live_prop = tm->make_not(klive_data.step_var);
    new_condition = freq >= 0;
  } else if (freq >= 0) {
    bool due = true;
    if (freq > 0) {
      due = kzeno_counter++ == freq;
      if (due) kzeno_counter = 0;
    }
    if (due) {
      if (inc > 0) {
        kzeno_increment += inc;
        new_condition = true;
      } else {
        const QNumber m(-inc);
        QNumber t = 0;
        QNumber b = 0;
        if (check_time_bound_violation(t, b)) {
          if (t < b * m)
            kzeno_increment = m;
          else
            kzeno_increment = QNumber::floor(t / b) + 1;
          new_condition = true;
        }
      }
    }
  }
  // A fixed bound has no bound variable to scale.
  if (new_condition && klive_data.bound_var != nullptr) {
    const Term_* c = model->new_state_var("sv");
    if (kzeno_condition != nullptr) {
      state->solver->add_formula(tm->make_not(kzeno_condition), TheoryLit());
      retired_kzeno_conditions.push_back(kzeno_condition);
    }
    kzeno_condition = c;
    const Term_* e = tm->make_equal(
        klive_data.bound_var, tm->make_times(tm->make_number(kzeno_increment), klive_data.bound));
    add_to_trans(
        {tm->make_iff(c, getnext(c)), tm->make_or(tm->make_not(c), tm->make_and(e, getnext(e)))});
  }
  return increment_klive();
}

bool IC3SmtLiveHandler::check_time_bound_violation(QNumber& t, QNumber& b) {
  cex_trace.clear();
  if (cex_handler == nullptr) return false;
  // The handler reads the chain from the state's trace, which the core
  // fills only for a real counterexample: it is lent the current chain.
  std::vector<Cube>& chain = state->cex_trace;
  const bool lent = chain.empty() && current != nullptr;
  if (lent)
    for (const ProofObligation* o = current; o != nullptr; o = o->next)
      chain.push_back(*o->cube);
  const ScopeExit give_back([&] {
    if (lent) chain.clear();
  });
  if ((*cex_handler)(&cex_trace) != -1) return false;
  const std::size_t len = cex_trace.size();
  if (len < 2) return false;
  const TermManager& tm = *state->model->get_term_manager();
  const Cube& last = cex_trace.back();
  QNumber bound;
  bool scaled = false;
  if (!numeral(tm, klive_data.bound, bound)) {
    if (klive_data.bound_var == nullptr ||
        !numeral(tm, value_in(tm, last, klive_data.bound_var), bound))
      return false;
    scaled = true;
  }
  if (bound.sign() <= 0) return false;
  std::size_t start = len;
  for (std::size_t i = len - 1; i-- > 0;)
    if (false_in(tm, cex_trace[i], klive_data.reset_condition)) {
      start = i + 1;
      break;
    }
  if (start == len) return false;
  const Term_* time = state->model->get_kzeno_time_var();
  const Term_* t0_value = value_in(tm, cex_trace[start], time);
  const Term_* t_value = value_in(tm, last, time);
  if (t0_value == nullptr || t_value == nullptr) return false;
  QNumber t0 = 0;
  QNumber t1 = 0;
  if (!numeral(tm, t0_value, t0)) t0 = 0;
  if (!numeral(tm, t_value, t1)) t1 = 0;
  t = t1;
  b = bound;
  const bool violated = b < t - t0;
  if (scaled && violated) b = b / kzeno_increment;
  return violated;
}

} // namespace qrx::ic3
