// IC3 with implicit abstraction over the linearised model: the
// initialiser that linearises, refinement by predicates then by lemmas,
// k-liveness on non-linear models, and the invariant mapped back.
#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/laz/Solver.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace qrx::ic3 {

namespace {

bool nonlinear(const ModelManager* m) {
  return (m->get_features() & (FEATURE_NA | FEATURE_TRAN)) != 0;
}

} // namespace

// ---- initialiser ---------------------------------------------------------------------

IC3SmtAbsAxiomsInitializer::IC3SmtAbsAxiomsInitializer(IC3SolverFactory* f, Logger* logger,
                                                       ModelManager* conc_model,
                                                       ModelManager* lin_model,
                                                       OptionsManager* opts)
    : IC3SmtAbsInitializer(f), conc_model(conc_model), lin_model(lin_model),
      abstractor(logger, conc_model, opts), refiner(logger, &abstractor, lin_model, opts) {}

void IC3SmtAbsAxiomsInitializer::init(IC3State* st) {
  OptionsManager* opts = st->opts;
  preprocess(st->logger, conc_model, opts, st->prop_idx);
  const Term_* p = conc_model->properties().at(static_cast<std::size_t>(st->prop_idx)).term;
  abstractor.init(p);
  abstractor.print_ts_stats();
  st->model->init(*abstractor.lin_ts);
  opts->update_options(st->model->get_features());
  IC3SmtAbsOptions& o = opts->ic3ipa;
  const int max_init_preds = o.refiner.max_init_preds;
  const bool reset = o.add_initial_reset;
  const bool simple = o.make_simple_property;
  o.refiner.max_init_preds = 0;
  o.add_initial_reset = false;
  o.make_simple_property = false;
  ScopeExit restore([&] {
    o.refiner.max_init_preds = max_init_preds;
    o.add_initial_reset = reset;
    o.make_simple_property = simple;
  });
  refiner.init();
  // Spurious bad initial states leave their lemmas in the linearised
  // model's initial states; real ones stay for the core, whose first check
  // meets them at depth 0 and whose refinement then confirms them: either
  // way the answer needs nothing more from here.
  refiner.refine_initial(abstractor.abstract(st->model->get_term_manager()->make_not(p)));
  // The liveness set-up of a non-linear model is k-liveness's, as its
  // liveness handler runs it.
  const int live_mode = opts->live.mode;
  if (nonlinear(conc_model)) opts->live.mode = 2;
  ScopeExit restore_live([&] { opts->live.mode = live_mode; });
  IC3SmtAbsInitializer::init(st);
  // The lemmas of a non-linear model change the transition relation: no
  // steps are kept, so the models need no values, and the abstraction
  // refiner keeps no unrolled path.
  if (nonlinear(conc_model)) {
    model_generation = false;
    IC3SmtAbsInitializer::refiner->keep_path = false;
  }
}

// ---- counterexample handler -----------------------------------------------------------

int IC3SmtAbsAxiomsCexHandler::operator()(std::vector<Cube>* trace) {
  if (nonlinear(lin_initializer->conc_model))
    return lin_initializer->refiner.get_counterexample_trace(trace);
  return IC3SmtAbsCexHandler::operator()(trace);
}

bool IC3SmtAbsAxiomsCexHandler::refine_abstraction(const ProofObligation* pob) {
  longest_trace = std::max(longest_trace, pob->length());
  // A refutation the interpolation cannot split ends the predicate
  // refinement; on a non-linear model the linearisation refinement, which
  // needs no interpolant, may still cut the trace with new lemmas.
  std::optional<Prover::error> unsplit;
  try {
    if (IC3SmtAbsCexHandler::refine_abstraction(pob)) return true;
  } catch (const Prover::error& e) {
    if (e.get_code() != QRX_IC3_REFINEMENT_FAILURE || !nonlinear(lin_initializer->conc_model))
      throw;
    unsplit.emplace(e);
  }
  CpuTimer timer(lin_refinement_time);
  ++lin_refinements;
  LinearizationRefiner& r = lin_initializer->refiner;
  const std::size_t known = r.lin_init_lemmas.size() + r.lin_trans_lemmas.size();
  if (!r.refine(abs_trace)) return false;
  if (unsplit && r.lin_init_lemmas.size() + r.lin_trans_lemmas.size() == known) throw *unsplit;
  IC3SatSolver* s = state->solver;
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  Logger* logger = state->logger;
  const bool temp = pob->length() >= 2;
  if (temp) s->end_temp_clauses();
  for (const Term_* l : r.init_lemmas) {
    s->add_formula(l, state->init_label);
    QRX_LOG(*logger, "IC3", 4) << "adding init lemma: " << outterm(*tm, l) << endlog;
  }
  for (const Term_* l : r.trans_lemmas) {
    s->add_formula(initializer->abstractor->abstract(l), state->trans_label);
    QRX_LOG(*logger, "IC3", 4) << "adding trans lemma: " << outterm(*tm, l) << endlog;
  }
  hsh::HashSet<const Term_*> atoms;
  for (const Term_* l : r.init_lemmas)
    collect_atoms(*tm, atoms, state->opts->ic3ipa.abstract_bool_vars, l);
  std::vector<const Term_*> preds;
  for (const Term_* a : atoms)
    if (m->is_state_predicate(a, false)) preds.push_back(a);
  QRX_LOG(*logger, "IC3", 3) << "...... [+" << r.init_lemmas.size() << "|+" << r.trans_lemmas.size()
                             << "] {+" << preds.size() << "}" << endlog;
  initializer->add_abstraction_predicates(s, state->trans_label, preds);
  SmtAbsRefiner* ar = initializer->refiner;
  ar->add_predicates(preds);
  // The lemmas joined the model's relations; the refiner keeps what it had
  // besides (constraints only its concrete system holds, such as those of a
  // liveness encoding) and takes the model's relations on top.
  ar->set_init(tm->make_and(ar->get_init(), m->get_init()));
  ar->set_trans(tm->make_and(ar->get_trans(), m->get_trans()));
  if (temp) s->begin_temp_clauses();
  return true;
}

// ---- liveness handler --------------------------------------------------------------------

template <class F> auto IC3SmtAbsAxiomsLiveHandler::forced(F&& f) -> decltype(f()) {
  OptionsManager* opts = state->opts;
  const int saved = opts->live.mode;
  const bool saved_bmc = opts->live.klive_use_bmc;
  if (nonlinear(conc_model)) opts->live.mode = 2;
  // k-liveness alone never finds a lasso: on a model without transcendental
  // functions (which the unrolling's solver would read as free functions),
  // linear or with products, BMC searches the input model for one as the
  // counter rises.
  if (opts->live.mode == 2 && (conc_model->get_features() & FEATURE_TRAN) == 0)
    opts->live.klive_use_bmc = true;
  ScopeExit restore([&] {
    opts->live.mode = saved;
    opts->live.klive_use_bmc = saved_bmc;
  });
  return f();
}

void IC3SmtAbsAxiomsLiveHandler::init(IC3State* st) {
  state = st;
  forced([&] {
    IC3SmtAbsLiveHandler::init(st);
    if (!nonlinear(conc_model) || !st->opts->live.klive_use_bmc) return;
    // Lassos are searched on the input model, with real multiplication.
    delete bmc;
    bmc = nullptr;
    bool& use_kliveness = st->opts->bmc.use_kliveness;
    const bool saved = use_kliveness;
    use_kliveness = false;
    ScopeExit restore([&] { use_kliveness = saved; });
    bmc = new BmcProver(st->logger, conc_model, st->opts);
    bmc->initialize(st->prop_idx);
  });
}

void IC3SmtAbsAxiomsLiveHandler::operator()() {
  forced([&] { IC3SmtAbsLiveHandler::operator()(); });
}

LiveOutcome IC3SmtAbsAxiomsLiveHandler::operator()(const ProofObligation* po) {
  return forced([&] { return IC3SmtAbsLiveHandler::operator()(po); });
}

int IC3SmtAbsAxiomsLiveHandler::operator()(std::vector<Cube>* trace) {
  // In live.mode 1 the lasso is the one of the abstraction's refiner, which
  // refined the abstract lassos.
  return forced([&] { return IC3SmtAbsLiveHandler::operator()(trace); });
}

// ---- prover -------------------------------------------------------------------------------

IC3SmtAbsAxiomsModuleSet::IC3SmtAbsAxiomsModuleSet(Logger* logger, ModelManager* model,
                                                   OptionsManager* opts)
    : lin_model(model->get_term_manager()), factory(IC3SolverFactory::get(opts)),
      initializer(factory, logger, model, &lin_model, opts), model_extractor(&initializer),
      cex_handler(factory, &initializer), cube_blocker(opts->ic3smt.cube_semsub),
      step_store(&initializer), live_handler(&initializer, &cex_handler, model),
      progress_printer(&initializer, &cex_handler), debugger(&initializer) {}

IC3SmtAbsAxioms::IC3SmtAbsAxioms(Logger* logger, ModelManager* model, OptionsManager* opts)
    : IC3SmtAbsAxiomsModuleSet(logger, model, opts),
      IC3CoreProver(logger, &lin_model, opts, modules_of<IC3SmtAbsAxiomsModuleSet>(*this)) {
  core.skip_fresh_pred_check = true;
  // On a linear model the linearisation refinement has nothing to add: the
  // transition relation changes only by new predicates, and the push
  // shortcuts of IC3 with implicit abstraction hold as they do there. They
  // took the ticket system of four processes from over 300,000 solver
  // queries to under 40,000.
  core.skip_known_pushes = true;
  core.push_witnesses = true;
  // So do the kept steps of the blocking queries (off again in prove on a
  // non-linear model).
  core.step_store = &step_store;
}

Verdict IC3SmtAbsAxioms::prove(int prop_idx) {
  unrolled.reset();
  trap.reset();
  cex_handler.longest_trace = 0;
  Verdict r = Verdict::UNKNOWN;
  try {
    r = prove_linearised(prop_idx);
  } catch (const Prover::error&) {
    // Only products: the solver of the unrolling reads the model's own
    // names of the transcendental functions (cos, tan, ...) as free
    // functions, and its counterexamples over them would be none.
    const int f = initializer.conc_model->get_features();
    if ((f & FEATURE_NA) != 0 && (f & FEATURE_TRAN) == 0 && counterexample_by_unrolling(prop_idx))
      return Verdict::VIOLATED;
    if (counterexample_in_trap(prop_idx)) return Verdict::VIOLATED;
    throw;
  }
  if (r == Verdict::UNKNOWN && counterexample_in_trap(prop_idx)) return Verdict::VIOLATED;
  return r;
}

bool IC3SmtAbsAxioms::counterexample_in_trap(int prop_idx) {
  ModelManager* model = initializer.conc_model;
  const Property& p = model->properties().at(static_cast<std::size_t>(prop_idx));
  if (p.prop_kind != Property::LIVENESS || (model->get_features() & FEATURE_TRAN) != 0)
    return false;
  OptionsManager* opts = core.opts;
  const int cap = opts->bmc.max_k > 0 ? opts->bmc.max_k : opts->live.refine_bmc_max_k;
  // As deep as the proof went (its frames, the abstract counterexamples it
  // refined) and a few steps more: a proof stopped early by its caller's
  // bounds (a monitor's one-frame proof) leaves a short search.
  const std::size_t reached = std::max(cex_handler.longest_trace, core.state.frames.size());
  const int past = static_cast<int>(reached) + 4;
  const int max_k = cap > 0 ? std::min(cap, past) : past;
  QRX_LOG(*core.logger, "IC3", 3) << "searching the input model for a path into a trap up to "
                                  << max_k << " steps" << endlog;
  auto found = std::make_unique<TrapWitness>();
  if (!find_trap(model, p.term, max_k, opts, found.get())) return false;
  trap = std::move(found);
  return true;
}

bool IC3SmtAbsAxioms::counterexample_by_unrolling(int prop_idx) {
  OptionsManager* opts = core.opts;
  const int cap = opts->bmc.max_k > 0 ? opts->bmc.max_k : opts->live.refine_bmc_max_k;
  // The counterexamples the refinements could not decide, and a few steps
  // more: a deep search of a model whose property holds would take long.
  const int past = static_cast<int>(cex_handler.longest_trace) + 4;
  const int max_k = cap > 0 ? std::min(cap, past) : past;
  QRX_LOG(*core.logger, "IC3", 3) << "searching the input model for a counterexample up to "
                                  << max_k << " steps" << endlog;
  // A lasso, not a k-liveness bound, for a liveness property.
  bool& use_kliveness = opts->bmc.use_kliveness;
  const bool saved = use_kliveness;
  use_kliveness = false;
  ScopeExit restore([&] { use_kliveness = saved; });
  auto bmc = std::make_unique<BmcProver>(core.logger, initializer.conc_model, opts);
  try {
    bmc->initialize(prop_idx);
    for (int r = 2; r == 2 && bmc->reached_k < max_k;) {
      opts->poll();
      r = bmc->step();
      if (r == 1) {
        unrolled = std::move(bmc);
        return true;
      }
      // No path at all: the answer is the proof's to give, which it had not.
      if (r == 0) return false;
    }
  } catch (const Prover::error&) {
    // The unrolling has no answer either (an undecided query, an operation
    // its solver does not take): the proof's own reason stands.
  } catch (const TerminationTest::terminated&) {
    throw;
  } catch (const qrx::Exception&) {
  }
  return false;
}

int IC3SmtAbsAxioms::get_counterexample_trace(Cubes* out) {
  if (trap != nullptr) {
    *out = trap->steps;
    return -1;
  }
  if (unrolled == nullptr) return IC3CoreProver::get_counterexample_trace(out);
  Cubes trace;
  const int loop = unrolled->get_counterexample_trace(&trace);
  if (loop != -2) *out = std::move(trace);
  return loop;
}

void IC3SmtAbsAxioms::get_counterexample_diverging_vars(std::vector<const Term_*>& vars) {
  if (unrolled == nullptr) return IC3CoreProver::get_counterexample_diverging_vars(vars);
  unrolled->get_counterexample_diverging_vars(vars);
}

Verdict IC3SmtAbsAxioms::prove_linearised(int prop_idx) {
  // The lemmas of a non-linear model change the transition relation.
  if (nonlinear(initializer.conc_model)) {
    core.skip_known_pushes = false;
    core.push_witnesses = false;
    core.step_store = nullptr;
  }
  // The queries leave the labels of the frames below their level free, as
  // in IC3 with implicit abstraction (the labels occur only negated, in the
  // frame clauses the core adds).
  core.state.lower_labels_free = true;
  const Verdict r = IC3CoreProver::prove(prop_idx);
  const std::vector<Property>& props = lin_model.properties();
  if (r != Verdict::HOLDS) return r;
  const bool live = props.at(static_cast<std::size_t>(prop_idx)).prop_kind == Property::LIVENESS;
  // On a linear model the core's own check of k-liveness answers
  // (IC3CoreProver::prove) is the whole check.
  if (!nonlinear(initializer.conc_model)) return r;
  if (!live) {
    // The invariant stands on the linearisation and its lemmas: both are
    // checked before the answer is given. A transcendental lemma (a secant
    // of exp over an interval, a bound of a series) is read with the real
    // function, which the solver may fail to decide: the answer is then
    // unknown.
    certified = false;
    undecided_reason.clear();
    require_check(invariant_passes(),
                  "the invariant fails on the linearised model or one of its lemmas is no fact "
                  "of multiplication or of the transcendental functions",
                  "the check of the invariant or of the linearisation's lemmas", undecided_reason);
    certified = true;
    return r;
  }
  // The linearised k-liveness system may admit a proof that real
  // multiplication does not: no later check looks at this answer.
  certified = false;
  undecided_reason.clear();
  require_check(liveness_invariant_passes(),
                "the k-liveness invariant fails with real multiplication",
                "the check of the k-liveness invariant with real multiplication", undecided_reason);
  certified = true;
  return r;
}

CheckOutcome IC3SmtAbsAxioms::liveness_invariant_passes() {
  if (!liveness_certificate(&certificate)) return CheckOutcome::FAILED;
  return all_refuted(certificate.queries, "k-liveness invariant check with real multiplication");
}

CheckOutcome IC3SmtAbsAxioms::invariant_passes() {
  if (!invariant_certificate(&certificate)) return CheckOutcome::FAILED;
  const std::size_t n = std::min<std::size_t>(3, certificate.queries.size());
  const std::span<const Term_* const> all(certificate.queries);
  const CheckOutcome on_linear =
      all_refuted(all.first(n), "invariant check on the linearised model");
  if (on_linear == CheckOutcome::FAILED) return on_linear;
  return both(on_linear, all_refuted(all.subspan(n), "lemma check with real multiplication"));
}

bool IC3SmtAbsAxioms::liveness_certificate(InvariantCertificate* out) {
  Cubes clauses;
  if (!get_final_invariant(&clauses)) return false;
  TermManager* tm = lin_model.get_term_manager();
  LinearizationAbstractor& a = initializer.abstractor;
  const auto input = [&](const Term_* t) { return a.nra.restore_divisions(a.conc(t)); };
  const Term_* inv = clauses_term(*tm, clauses);
  const auto [defs, next_defs] = product_definitions();
  const Term_* bound = proved_property();
  const Term_* init = tm->make_and(input(lin_model.get_init()), defs);
  const Term_* now = tm->make_and(inv, defs);
  const Term_* step = tm->make_and(tm->make_and(now, input(lin_model.get_trans())), next_defs);
  out->name = "k-liveness invariant";
  out->invariant = std::move(clauses);
  out->queries = {tm->make_and(init, tm->make_not(inv)),
                  tm->make_and(step, tm->make_not(lin_model.next(inv))),
                  tm->make_and(now, tm->make_not(input(bound)))};
  return true;
}

std::pair<const Term_*, const Term_*> IC3SmtAbsAxioms::product_definitions() {
  TermManager* tm = lin_model.get_term_manager();
  LinearizationAbstractor& a = initializer.abstractor;
  // Each fresh integer variable equals the product it names; those that are
  // state variables also in the next state (the others name a product of
  // the transition relation alone, as inputs do).
  const Term_* defs = tm->get_true_term();
  const Term_* next_defs = tm->get_true_term();
  std::vector<std::pair<const Term_*, const Term_*>> fresh(a.nra.fresh_defs.begin(),
                                                           a.nra.fresh_defs.end());
  std::sort(fresh.begin(), fresh.end(),
            [](const auto& x, const auto& y) { return x.first->get_id() < y.first->get_id(); });
  for (const auto& [v, app] : fresh) {
    const Term_* d = tm->make_equal(v, a.nra.restore_divisions(a.conc(app)));
    defs = tm->make_and(defs, d);
    if (lin_model.is_statevar(v)) next_defs = tm->make_and(next_defs, lin_model.next(d));
  }
  return {defs, next_defs};
}

bool IC3SmtAbsAxioms::invariant_certificate(InvariantCertificate* out) {
  Cubes clauses;
  if (!core.get_final_invariant(&clauses)) return false;
  TermManager* tm = lin_model.get_term_manager();
  LinearizationAbstractor& a = initializer.abstractor;
  // The core's invariant over the linearised model: the products are
  // applications of an uninterpreted function, so the queries are linear.
  const Term_* inv = clauses_term(*tm, clauses);
  const Term_* prop = proved_property();
  out->name = "invariant";
  out->queries = {
      tm->make_and(lin_model.get_init(), tm->make_not(inv)),
      tm->make_and(tm->make_and(inv, lin_model.get_trans()), tm->make_not(lin_model.next(inv))),
      tm->make_and(inv, tm->make_not(prop))};
  // The linearised model over-approximates the input model only when every
  // lemma it holds is true of real multiplication. Each lemma is a small
  // fact of a few products: it is checked on its own, with the definitions
  // of the fresh variables it names, as the refinement found it, so that
  // the non-linear solver meets one fact at a time.
  const LinearizationRefiner& r = initializer.refiner;
  std::vector<const Term_*> lemmas(r.lin_init_lemmas.begin(), r.lin_init_lemmas.end());
  lemmas.insert(lemmas.end(), r.lin_trans_lemmas.begin(), r.lin_trans_lemmas.end());
  std::sort(lemmas.begin(), lemmas.end(),
            [](const Term_* x, const Term_* y) { return x->get_id() < y->get_id(); });
  for (const Term_* l : lemmas) {
    const Term_* fact = a.nra.restore_divisions(a.conc(l));
    out->queries.push_back(tm->make_and(definitions_of(fact), tm->make_not(fact)));
  }
  // The witness: the same invariant in the input model's vocabulary.
  return get_final_invariant(&out->invariant);
}

const Term_* IC3SmtAbsAxioms::definitions_of(const Term_* t) {
  TermManager* tm = lin_model.get_term_manager();
  LinearizationAbstractor& a = initializer.abstractor;
  // The fresh variables of t, now or in the next state, and those of the
  // products they name, each defined once.
  hsh::HashMap<const Term_*, const Term_*> named;
  for (const auto& [v, app] : a.nra.fresh_defs) {
    const Term_* d = tm->make_equal(v, a.nra.restore_divisions(a.conc(app)));
    named[v] = d;
    if (lin_model.is_statevar(v)) named[lin_model.next(v)] = lin_model.next(d);
  }
  std::vector<const Term_*> defs;
  std::vector<const Term_*> todo{t};
  std::vector<bool> marks;
  while (!todo.empty()) {
    std::vector<const Term_*> vars;
    collect_vars(*tm, todo.back(), vars, marks, false);
    todo.pop_back();
    for (const Term_* v : vars) {
      auto it = named.find(v);
      if (it == named.end()) continue;
      defs.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  clear_marks(marks);
  std::sort(defs.begin(), defs.end(),
            [](const Term_* x, const Term_* y) { return x->get_id() < y->get_id(); });
  const Term_* all = tm->get_true_term();
  for (const Term_* d : defs)
    all = tm->make_and(all, d);
  return all;
}

bool IC3SmtAbsAxioms::get_final_invariant(Cubes* out) {
  if (!core.get_final_invariant(out)) return false;
  TermManager* tm = lin_model.get_term_manager();
  LinearizationAbstractor& a = initializer.abstractor;
  for (auto& clause : *out)
    for (TheoryLit& l : clause) {
      const Term_* t = l.negated() ? tm->make_not(l.atom()) : l.atom();
      // A fresh integer variable always equals the product it names.
      if (!a.nra.fresh_defs.empty()) {
        std::vector<bool> marks;
        TermManager::TermMap defs = a.nra.fresh_defs;
        t = tm->substitute(t, defs, marks, false);
      }
      // The invariant speaks of the input model: divisions as divisions.
      t = a.nra.restore_divisions(a.conc(t));
      bool neg = false;
      while (tm->get_tag(t->get_symbol()) == SymbolTag::NOT) {
        neg = !neg;
        t = t->get_child(0);
      }
      l = TheoryLit(t, neg);
    }
  return true;
}

Prover::Stats IC3SmtAbsAxioms::get_stats() {
  Stats s = core.get_stats();
  if (core.step_store != nullptr && core.opts->ic3ipa.keep_steps)
    add_stat(s, "num_reused_steps", static_cast<int>(core.num_reused_steps));
  add_stat(s, "num_predicates", static_cast<int>(initializer.num_preds));
  add_stat(s, "num_refinements", static_cast<int>(cex_handler.num_refinements));
  add_stat(s, "refinement_time", cex_handler.refinement_time);
  add_stat(s, "num_lin_refinements", static_cast<int>(cex_handler.lin_refinements));
  add_stat(s, "lin_refinement_time", cex_handler.lin_refinement_time);
  if (initializer.live_encoder != nullptr) {
    add_stat(s, "num_liveness_predicates", static_cast<int>(initializer.live_preds.size()));
    add_stat(s, "num_liveness_rankrels", static_cast<int>(initializer.rank_rels.size()));
  }
  const int idx = core.state.prop_idx;
  const std::vector<Property>& props = lin_model.properties();
  if (idx >= 0 && static_cast<std::size_t>(idx) < props.size() &&
      props[static_cast<std::size_t>(idx)].prop_kind == Property::LIVENESS) {
    add_stat(s, "num_liveness_refinements", static_cast<int>(live_handler.num_live_refinements));
    add_stat(s, "liveness_refinement_time", live_handler.live_refinement_time);
    if (core.opts->live.mode == 2 || nonlinear(initializer.conc_model))
      add_stat(s, "liveness_klive_reached_k", static_cast<int>(live_handler.k_at_refine));
  }
  return s;
}

void IC3SmtAbsAxioms::set_learnt_info(LearntInfo* info) {
  set_abs_learnt_info(core, initializer, info);
}

Prover::LearntInfo* IC3SmtAbsAxioms::get_learnt_info() {
  return abs_learnt_info(core, initializer);
}

} // namespace qrx::ic3
