// The liveness module of IC3 with implicit predicate abstraction: k-liveness
// and k-zeno bounds made predicates of the abstraction (and their
// constraints given to the refiner's concrete system), abstract lassos sent
// to the liveness refiner, and the predicates kept the same in the refiner's
// store and the abstraction.
#include "qrx/ic3/abs/IC3SmtAbsLiveHandler.h"

#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/core/IC3Log.h"
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermOutput.h"

namespace qrx::ic3 {

namespace {

const Term_* strip_negations(const TermManager& tm, const Term_* t) {
  return literal_of(tm, t).atom();
}

} // namespace

// Any mode other than 2 returns before k_at_refine is written, so no bound exists until a
// refinement asks for one.
void IC3SmtAbsLiveHandler::operator()() {
  if (mode() != 2) return;
  if (use_kzeno())
    handle_kzeno();
  else
    handle_klive();
  k_at_refine = k;
}

// Mode 1 hands the whole abstract lasso to the liveness refiner and passes its answer on. Mode 2
// first looks for a real counterexample and raises the bound only if there is none.
LiveOutcome IC3SmtAbsLiveHandler::operator()(const ProofObligation* po) {
  ++num_live_refinements;
  CpuTimer timer(live_refinement_time);
  const int m = mode();
  QRX_LOG(*state->logger, "IC3", 4)
      << "performing liveness refinement with "
      << (m == 1 ? "abstract liveness-to-safety" : "k-liveness (or k-zeno)") << endlog;
  if (m == 1) {
    std::vector<Cube> lasso;
    // The cubes are copied in the order of the next links, so a chain a, b, c starting at po gives
    // the lasso {a, b, c}.
    for (const ProofObligation* o = po; o != nullptr; o = o->next)
      lasso.push_back(*o->cube);
    IC3SmtAbsInitializer& in = *initializer;
    const LiveOutcome r = in.live_refiner->refine(lasso, in.live_preds, in.rank_rels);
    // Any other answer leaves live_preds, rank_rels and the encoding as they were.
    if (r == LiveOutcome::REFINED) {
      add_predicates(in.live_refiner->new_preds);
      for (const Term_* p : in.live_refiner->new_preds)
        in.live_preds.insert(p);
      in.rank_rels.insert(in.rank_rels.end(), in.live_refiner->new_rankrels.begin(),
                          in.live_refiner->new_rankrels.end());
      // The encoding is rebuilt last, once live_preds and rank_rels have both taken in the
      // refiner's results.
      in.encode_l2s();
    }
    return r;
  }
  if (m != 2) return LiveOutcome::FAILED;
  // This check comes before the limit on k, so a real counterexample is still reported when the
  // bound may not grow any more.
  if (check_cex(static_cast<int>(po->length()))) return LiveOutcome::COUNTEREXAMPLE;
  const int max_k = state->opts->live.klive_max_k;
  // A limit of zero or less means no limit. With a limit of 5, a refinement at k = 4 still raises
  // the bound and one at k = 5 throws.
  if (max_k > 0 && k >= max_k)
    throw Prover::error("exceeded maximum K for K-liveness: ", QRX_IC3_NO_ANSWER);
  if (use_kzeno())
    handle_kzeno();
  else
    handle_klive();
  k_at_refine = k;
  return LiveOutcome::REFINED;
}

int IC3SmtAbsLiveHandler::operator()(std::vector<Cube>* trace) {
  if (mode() != 1) return IC3SmtLiveHandler::operator()(trace);
  LiveRefiner* r = initializer->live_refiner;
  // Without a refiner the answer is -2, the value SmtAbsRefiner::get_counterexample_trace also
  // gives when it has no trace.
  return r != nullptr ? r->counterexample(trace) : -2;
}

const Term_* IC3SmtAbsLiveHandler::getnext(const Term_* t) {
  // The concrete next-state term is built first and then abstracted, so the result ranges over the
  // abstract next state that the main solver uses.
  return initializer->abstractor->abstract(state->model->next(t));
}

void IC3SmtAbsLiveHandler::add_to_trans(const std::vector<const Term_*>& terms) {
  ModelManager* m = state->model;
  SmtAbsRefiner* r = initializer->refiner;
  TermManager* tm = m->get_term_manager();
  for (const Term_* t : terms) {
    state->solver->add_formula(t, TheoryLit());
    const Term_* c = initializer->abstractor->concrete(t);
    m->add_trans_constraint(c);
    // set_trans also abstracts the grown formula again, which keeps the refiner's abs_trans in
    // step with its trans after each term.
    r->set_trans(tm->make_and(r->get_trans(), c));
  }
}

const Term_* IC3SmtAbsLiveHandler::increment_klive() {
  if (state->opts->live.klive_use_counter) return IC3SmtLiveHandler::increment_klive();
  // A stage variable's constraints reach the refiner's concrete system too.
  const Term_* sv = nullptr;
  const Term_* init_value = nullptr;
  const Term_* next_value = nullptr;
  increment(sv, init_value, next_value);
  // The solver gets the update over the abstract next state, while the refiner below gets the same
  // next_value tied to the concrete next(sv). Swapping the two would mix the abstract and concrete
  // systems.
  add(sv, getnext(sv), init_value, next_value);
  SmtAbsRefiner* r = initializer->refiner;
  TermManager* tm = state->model->get_term_manager();
  // A changed initial formula also drops the refiner's cached initial predicates.
  r->set_init(tm->make_and(r->get_init(), equiv(sv, init_value)));
  r->set_trans(tm->make_and(r->get_trans(), equiv(state->model->next(sv), next_value)));
  return sv;
}

IC3LiveHandler::Reduction IC3SmtAbsLiveHandler::reduction() {
  const LiveEncoder* e = initializer->live_encoder;
  // Without an encoder, or before it has built its product, the SMT handler's own reduction is the
  // one reported.
  if (e == nullptr || e->product_init == nullptr) return IC3SmtLiveHandler::reduction();
  Reduction r;
  r.init = e->product_init;
  r.trans = e->product_trans;
  r.name = "liveness-to-safety";
  return r;
}

void IC3SmtAbsLiveHandler::handle_klive() {
  QRX_LOG(*state->logger, "IC3", 4) << "incrementing k-liveness counter" << endlog;
  const Term_* bound = increment_klive();
  // The predicate is the bare atom: a bound given as not b adds b, whose two signs then cover both
  // cases.
  add_predicates({strip_negations(*state->model->get_term_manager(), bound)});
}

void IC3SmtAbsLiveHandler::handle_kzeno() {
  TermManager* tm = state->model->get_term_manager();
  // Read before increment_kzeno, which may replace kzeno_condition; the comparison further down
  // detects a new condition by the changed pointer.
  const Term_* condition = kzeno_condition;
  const Term_* inc = increment_kzeno();
  QRX_LOG(*state->logger, "IC3", 4)
      << "incrementing k-zeno, with condition: " << outterm(*tm, condition)
      << " and increment: " << outterm(*tm, inc) << endlog;
  std::vector<const Term_*> preds{strip_negations(*tm, inc)};
  if (kzeno_condition != condition) {
    preds.push_back(kzeno_condition);
    // With an increment of 3 this is the atom bound_var = 3 * bound.
    preds.push_back(tm->make_equal(
        klive_data.bound_var, tm->make_times(tm->make_number(kzeno_increment), klive_data.bound)));
  }
  // States outside the condition satisfy the guarded property trivially, so only those inside it
  // can violate live_prop.
  initializer->refiner->set_property(kzeno_condition == nullptr
                                         ? live_prop
                                         : tm->make_or(tm->make_not(kzeno_condition), live_prop));
  add_predicates(preds);
}

void IC3SmtAbsLiveHandler::add_predicates(const std::vector<const Term_*>& preds) {
  // The refiner's store and the abstraction hold the same predicates.
  std::vector<const Term_*> fresh;
  // The refiner appends what it is given without looking for repeats, so predicates already held
  // are dropped here; otherwise their links would be added again.
  for (const Term_* p : preds)
    if (initializer->preds.count(p) == 0) fresh.push_back(p);
  initializer->refiner->add_predicates(fresh);
  initializer->add_abstraction_predicates(state->solver, state->trans_label, fresh);
}

} // namespace qrx::ic3
