// The counterexamples of parameter synthesis: the bad region a
// counterexample shows extracted, reported, blocked for good in the proof's
// solver, its cube generaliser and its abstraction's atoms, and the proof
// going on while an admissible initial state is left; the handlers and
// initialisers of the concrete and the abstract prover over it.
#include "qrx/ic3/param/ParamCexHandler.h"

#include "qrx/infrastructure/Logger.h"

#include <memory>

namespace qrx::ic3 {

// ---- cube generaliser ----------------------------------------------------------------

IC3SmtParamCubeGeneralizer::~IC3SmtParamCubeGeneralizer() {
  drop_generalizer();
}

// Resetting the pointer matters as much as the delete: the base class's init and destructor then
// meet null and not a dangling pointer.
void IC3SmtParamCubeGeneralizer::drop_generalizer() {
  delete generalizer;
  generalizer = nullptr;
}

void IC3SmtParamCubeGeneralizer::init(IC3State* st) {
  drop_generalizer();
  IC3SmtCubeGeneralizer::init(st);
  if (use_itp) {
    // The base init may have made a plain SmtGeneralizer, which is replaced here. The new one
    // knows no blocked regions; those already recorded reach it through
    // add_pending_blocked_regions, so this init has to come before the initialiser's set-up.
    delete generalizer;
    generalizer = new SmtParamGeneralizer(st->model, st->opts);
  }
}

void IC3SmtParamCubeGeneralizer::block_param_region(const Term_* t) {
  // The cast relies on init, which puts a SmtParamGeneralizer here when interpolation is on.
  // Without a generaliser there is nothing to tell.
  if (generalizer != nullptr) static_cast<SmtParamGeneralizer*>(generalizer)->block_param_region(t);
}

// ---- the handler ---------------------------------------------------------------------

ParamCexHandler::~ParamCexHandler() {
  delete extractor;
}

// The property's term is read at this moment, so a bound has to be worked into it beforehand, as
// prove_plain does. blocked_regions is left alone, because it may already hold the constraints of
// an earlier layer.
void ParamCexHandler::init(IC3State* st) {
  state = st;
  delete extractor;
  extractor = new ParamRegionExtractor(st->model, st->opts);
  extractor->initialize(st->model->properties().at(static_cast<std::size_t>(st->prop_idx)).term,
                        st->model->parameters());
}

bool ParamCexHandler::operator()(ProofObligationQueue& queue) {
  const ProofObligation* o = queue.top();
  if (!block_bad_parameter_region(o)) return true;
  // Whole traces are used only once the regions outnumber the frames less one: with 4 frames, from
  // the fourth region on. This has to come before the queue is popped, since it still reads the
  // obligation.
  if (state->opts->ic3param.param_blk_ptrace &&
      static_cast<std::uint64_t>(state->frames.size() - 1) < num_regions)
    block_bad_parameter_trace(o);
  // At least the obligation just handled has to go, or it would be at the top again; the option
  // drops the waiting ones as well.
  if (state->opts->ic3param.param_blk_preg_qflush) {
    while (!queue.empty())
      queue.pop();
  } else {
    queue.pop();
  }
  return false;
}

bool ParamCexHandler::block_bad_parameter_region(const ProofObligation* o) {
  const CpuTimer timer(region_time);
  // Zero or less means no limit. With a limit of 5, five regions are handled and the sixth
  // counterexample throws. num_regions starts at 0 in each prover, so in a layered proof the limit
  // applies to each layer by itself.
  const int max_regions = state->opts->ic3param.region.param_max_regions;
  if (max_regions > 0 && num_regions >= static_cast<std::uint32_t>(max_regions))
    throw Prover::error("Parameter synthesis stopped: the proof reached "
                        "ic3param.param_max_regions bad regions",
                        -4);
  ++num_regions;
  const Term_* t = extract(o, true);
  // A constraint of false would exclude every valuation, so the counterexample stands; nothing is
  // reported or blocked.
  if (t == state->model->get_term_manager()->get_false_term()) return false;
  return block(t, true);
}

bool ParamCexHandler::block_bad_parameter_trace(const ProofObligation* o) {
  const CpuTimer timer(trace_time);
  ++num_traces;
  const Term_* t = extract(o, false);
  // Null means that the trace gave no constraint, and the proof goes on with the region already
  // blocked.
  if (t == nullptr) return true;
  return block(t, false);
}

const Term_* ParamCexHandler::extract(const ProofObligation* o, bool first_state_only) {
  std::vector<Cube> trace;
  get_trace(o, trace);
  return extractor->extract_region(trace, first_state_only);
}

bool ParamCexHandler::block(const Term_* t, bool log) {
  TermManager* tm = state->model->get_term_manager();
  // t describes what stays admissible, so the callback gets its negation, the bad region. It is
  // asked first: a refused region is neither installed nor recorded.
  if (region_callback != nullptr && !region_callback->report_bad_region(tm->make_not(t)))
    throw interrupted();
  if (log) QRX_LOG(*state->logger, "IC3", 3) << "blocked bad region: " << t << endlog;
  do_add_region(t);
  blocked_regions.push_back(t);
  return has_initial_state();
}

// Assumes the init label and the negation of the bad, transition and frame labels, so that only
// the initial states and the permanent constraints, the blocked regions among them, restrict the
// query.
bool ParamCexHandler::has_initial_state() {
  std::vector<TheoryLit> as;
  as.push_back(~state->bad_label);
  as.push_back(~state->trans_label);
  for (TheoryLit l : state->labels)
    as.push_back(~l);
  as.push_back(state->init_label);
  return state->solve(as, false);
}

void ParamCexHandler::do_add_region(const Term_* t) {
  TermManager* tm = state->model->get_term_manager();
  if (t == tm->get_true_term()) return;
  state->solver->begin_perm_clauses();
  state->solver->add_formula(t, TheoryLit());
  state->solver->end_perm_clauses();
  // The constraint may bring atoms the initialiser has not seen, so they are added to its set.
  // With implicit abstraction both pointers are null and only the solver learns the constraint.
  if (initializer != nullptr) {
    hsh::HashSet<const Term_*> atoms;
    initializer->collect_atoms(t, atoms);
    initializer->add_atoms(atoms);
  }
  if (cube_generalizer != nullptr) cube_generalizer->block_param_region(t);
}

void ParamCexHandler::add_pending_blocked_regions() {
  for (const Term_* t : blocked_regions)
    do_add_region(t);
}

// Follows next from the given obligation, so the first cube is the one nearest the initial states.
// The cubes are copied and do not depend on the queue afterwards.
void ParamCexHandler::get_trace(const ProofObligation* o, std::vector<Cube>& out) {
  for (; o != nullptr; o = o->next)
    out.push_back(*o->cube);
}

const Term_* ParamCexHandler::get_param_region() {
  const CpuTimer timer(minimization_time);
  return extractor->get_region(false);
}

// ---- the handlers of the two provers ---------------------------------------------------

void IC3SmtParamCexHandler::init(IC3State* st) {
  IC3SmtCexHandler::init(st);
  param_handler.init(st);
}

bool IC3SmtParamCexHandler::operator()(ProofObligationQueue& queue) {
  return param_handler(queue);
}

void IC3SmtAbsParamCexHandler::init(IC3State* st) {
  IC3SmtAbsCexHandler::init(st);
  TermManager* tm = st->model->get_term_manager();
  for (const Term_* p : st->model->parameters())
    if (TermManager::type_of(p) != tm->get_bool_type())
      throw Exception("Only Boolean parameters allowed with implicit abstraction", true);
  param_handler.init(st);
  // With Boolean variables abstracted, the parameters are made predicates from the start, so that
  // the abstraction can tell valuations apart. The refiner is tested after the base init has run.
  if (st->opts->ic3ipa.abstract_bool_vars && initializer != nullptr &&
      initializer->refiner != nullptr)
    initializer->refiner->add_initial_predicates(st->model->parameters());
}

bool IC3SmtAbsParamCexHandler::operator()(ProofObligationQueue& queue) {
  // False from the base handler means the core goes on without a region being blocked; only a
  // counterexample it lets stand is used for one.
  if (!IC3SmtAbsCexHandler::operator()(queue)) return false;
  return param_handler(queue);
}

// ---- initialisers ----------------------------------------------------------------------

void install_param_setup(IC3State* st, ParamCexHandler& handler) {
  // Trying parameters as true first favours counterexamples with few false ones. Under
  // monotonicity these say more: one with only p false shows every valuation with p false to be
  // bad.
  if (st->opts->ic3param.region.param_monotonic)
    for (const Term_* p : st->model->parameters())
      st->solver->add_preferred_for_branching(TheoryLit(p, false));
  handler.add_pending_blocked_regions();
}

void IC3SmtParamInitializer::operator()() {
  IC3SmtInitializer::operator()();
  if (cex_handler != nullptr) install_param_setup(state, cex_handler->param_handler);
}

void IC3SmtAbsParamInitializer::init(IC3State* st) {
  // Stored as options too, so that a later update of the options keeps them.
  OptionsManager* o = st->opts;
  o->set_option("ic3ipa", "max_init_preds", "0");
  o->set_option("ic3ipa", "add_initial_reset", "false");
  o->set_option("ic3ipa", "make_simple_property", "false");
  o->ic3ipa.refiner.max_init_preds = 0;
  o->ic3ipa.add_initial_reset = false;
  o->ic3ipa.make_simple_property = false;
  // Comes after the assignments, so that the base set-up meets the changed options.
  IC3SmtAbsInitializer::init(st);
}

void IC3SmtAbsParamInitializer::operator()() {
  IC3SatInitializer::operator()();
  if (cex_handler != nullptr) install_param_setup(state, cex_handler->param_handler);
}

} // namespace qrx::ic3
