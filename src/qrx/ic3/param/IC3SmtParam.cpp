// Parameter synthesis with IC3: the operations both provers share (plain
// and layered proofs, the region as the invariant, learnt information
// between layers), then each prover's modules and figures.
#include "qrx/ic3/param/IC3SmtParam.h"

#include "qrx/ic3/card/CardinalityEncoder.h"
#include "qrx/infrastructure/ScopeExit.h"

#include <memory>
#include <type_traits>

namespace qrx::ic3 {

namespace {

// Layering and bound from the constructor's arguments, or from the options
// when the lbool is undefined.
void layering_of(const OptionsManager* opts, lbool layering, int bound, bool& layered,
                 std::int32_t& out) {
  // Only the options path asks for param_monotonic; with a defined lbool the caller's choice and
  // bound stand as given. The value 0 turns layering on, so the 1 that prove_layered passes to its
  // inner provers turns it off and keeps them from layering again.
  if (undefined(layering)) {
    const ParamRegionOptions& r = opts->ic3param.region;
    layered = r.param_monotonic_layering && r.param_monotonic;
    out = r.param_monotonic_atmost;
  } else {
    layered = layering == 0;
    out = bound;
  }
}

void add_region_stats(Prover::Stats& s, const ParamCexHandler& h) {
  add_stat(s, "num_bad_param_regions", static_cast<unsigned long>(h.num_regions));
  add_stat(s, "num_bad_param_traces", static_cast<unsigned long>(h.num_traces));
  add_stat(s, "block_param_region_time", h.region_time);
  add_stat(s, "block_param_trace_time", h.trace_time);
  add_stat(s, "param_region_minimization_time", h.minimization_time);
}

// Adds up figures only. The blocked regions travel between provers in IC3SmtParamLearntInfo, and
// the extractor and callback stay h's own.
void update_region_stats(ParamCexHandler& h, const ParamCexHandler& o) {
  h.num_regions += o.num_regions;
  h.num_traces += o.num_traces;
  h.region_time += o.region_time;
  h.trace_time += o.trace_time;
  h.minimization_time += o.minimization_time;
}

const Term_* lit_term(TermManager* tm, TheoryLit l) {
  return l.negated() ? tm->make_not(l.atom()) : l.atom();
}

} // namespace

// ---- shared operations -------------------------------------------------------------------

template <class Self> Verdict ParamProverOps<Self>::prove(int prop_idx) {
  Self& s = self();
  // Recurrence liveness (live.mode 4) has no parameter regions: the core
  // would take the liveness property for an invariant.
  if (s.opts->live.mode == 4 &&
      s.model->properties().at(static_cast<std::size_t>(prop_idx)).prop_kind == Property::LIVENESS)
    throw Prover::error("rlive (live.mode 4) does not synthesise parameters: use live.mode 1, 2 "
                        "or 3 in modes 2 and 3, or mode 0 or 1 for rlive");
  return s.layered ? prove_layered(prop_idx) : prove_plain(prop_idx);
}

template <class Self> Verdict ParamProverOps<Self>::prove_plain(int prop_idx) {
  Self& s = self();
  Property& prop = s.model->properties().at(static_cast<std::size_t>(prop_idx));
  const Term_* p = prop.term;
  // A negative bound means no bound. Otherwise the property becomes "not a, or p", with a the
  // cardinality constraint over the parameters, so that valuations outside the bound satisfy it
  // trivially and yield no counterexample. The change is made in the shared model because
  // ParamCexHandler::init reads the property's term from there.
  if (s.opts->ic3param.region.param_monotonic && s.bound >= 0) {
    TermManager* tm = s.model->get_term_manager();
    std::vector<TheoryLit> lits;
    for (const Term_* v : s.model->parameters())
      lits.emplace_back(v, false);
    const Term_* a =
        CardinalityEncoder(s.model, &lits, true).at_most(static_cast<unsigned>(s.bound));
    prop.term = tm->make_or(tm->make_not(a), p);
  }
  // Puts the original term back on every way out, an exception included; the layers rely on this,
  // as each weakens the same property anew. Looking the property up again by its index keeps the
  // restore independent of the reference prop. certify_region still runs with the weakened term in
  // place.
  const ScopeExit restore(
      [&] { s.model->properties().at(static_cast<std::size_t>(prop_idx)).term = p; });
  // The core's answer, certified within the region: the invariant of a
  // liveness property's reduction holds under the blocked regions only, so
  // that its check over every initial state fails once one is blocked.
  certified = false;
  const Verdict r = core.prove(prop_idx);
  if (r == Verdict::HOLDS) certify_region();
  return r;
}

template <class Self> void ParamProverOps<Self>::certify_region() {
  // The core's invariant holds under the blocked regions, which the region
  // handed out implies: the certificate is the core's, within the region.
  Cubes region;
  // The region comes first: without one, klive_certificate_of is not called.
  const bool found = get_final_invariant(&region) && klive_certificate_of(&certificate);
  // Stays false until the last statement, so that an exception from either require_check leaves
  // the proof uncertified.
  certified = false;
  if (!found) require_check(CheckOutcome::FAILED, "the parameter region has no invariant", "");
  TermManager* tm = self().model->get_term_manager();
  // Built before region is moved into the certificate below. The check wants each query refuted;
  // conjoining the region leaves only the good valuations to refute, so that a state of a blocked
  // valuation cannot satisfy a query.
  const Term_* within = clauses_term(*tm, region);
  for (const Term_*& q : certificate.queries)
    q = tm->make_and(within, q);
  certificate.invariant = std::move(region);
  certificate.name = "invariant within the parameter region";
  undecided_reason.clear();
  require_check(all_refuted(certificate.queries, (certificate.name + " check").c_str()),
                "the invariant fails within the parameter region",
                "the check of the invariant within the parameter region", undecided_reason);
  certified = true;
}

template <class Self> Verdict ParamProverOps<Self>::prove_layered(int prop_idx) {
  Self& s = self();
  ParamRegionCallback* cb = s.cex_handler.param_handler.region_callback;
  // A positive bound starts at layer 1, any other at layer 0. With bound 3 the layers are at most
  // 1, 2 and 3; with bound 0 there is just layer 0; with bound -1 the test against s.bound never
  // stops the loop, which then goes on until further_layer says no or a layer or the callback ends
  // it.
  int layer = s.bound > 0 ? 1 : 0;
  const Term_* p = s.model->properties().at(static_cast<std::size_t>(prop_idx)).term;
  std::unique_ptr<IC3SmtParamLearntInfo> info;
  try {
    for (;;) {
      s.opts->poll();
      // The arguments 1 and layer give an inner prover without layering whose bound is the layer,
      // so its prove goes to prove_plain. The outer prover's own core does no proving here; the
      // outer object gathers the figures and the final region.
      std::unique_ptr<Self> inner = std::make_unique<Self>(s.logger, s.model, s.opts, 1, layer);
      inner->set_param_region_callback(cb);
      // Has to happen before prove, whose set-up installs the blocked constraints. The old
      // information can go at once, since the inner prover has taken or copied what it needs.
      if (info != nullptr) {
        inner->set_param_learnt_info(info.get());
        info.reset();
      }
      const Verdict r = inner->prove(prop_idx);
      // Added before the verdict is looked at, so that a layer that ends the proof is counted too.
      s.update_stats(*inner);
      if (r != Verdict::HOLDS) return r;
      info.reset(inner->get_param_learnt_info());
      if (cb != nullptr && !cb->report_layer(layer)) return Verdict::UNKNOWN;
      // At the bound no query is made. Otherwise info survives the continue and seeds the next
      // layer.
      if (layer != s.bound && further_layer(*info, p)) {
        ++layer;
        continue;
      }
      // The last layer's list also holds the constraints of the earlier layers, because each inner
      // prover starts from a copy of its predecessor's, so this conjunction covers the whole
      // proof. With nothing blocked it is true and excludes no valuation.
      TermManager* tm = s.model->get_term_manager();
      const Term_* region = tm->get_true_term();
      for (const Term_* t : info->blocked)
        region = tm->make_and(region, t);
      s.cex_handler.region = region;
      return Verdict::HOLDS;
    }
  } catch (const ParamCexHandler::interrupted&) {
    // Reached when the callback refuses a region and ParamCexHandler::block throws. Other
    // exceptions pass on to the caller.
    return Verdict::UNKNOWN;
  }
}

template <class Self>
bool ParamProverOps<Self>::further_layer(const IC3SmtParamLearntInfo& info, const Term_* prop) {
  Self& s = self();
  TermManager* tm = s.model->get_term_manager();
  // Asks a fresh solver for a state that meets the learnt clauses and the blocking constraints and
  // yet violates prop, which is the property without the layer's bound. If there is none, what was
  // learnt already excludes the violation for any number of false parameters, and a wider layer
  // has nothing to find.
  std::unique_ptr<IC3SatSolver> solver(s.factory->new_satsolver(s.model, s.opts, false, false));
  for (const std::vector<TheoryLit>& clause : info.clauses) {
    // The disjunction grows from false, so an empty clause would make the whole query
    // unsatisfiable.
    const Term_* c = tm->get_false_term();
    for (TheoryLit l : clause)
      c = tm->make_or(c, lit_term(tm, l));
    solver->add_formula(c, TheoryLit());
  }
  for (const Term_* t : info.blocked)
    solver->add_formula(t, TheoryLit());
  solver->add_formula(tm->make_not(prop), TheoryLit());
  return solver->solve({});
}

template <class Self> int ParamProverOps<Self>::get_counterexample_trace(Cubes* out) {
  // In a layered proof the counterexample belongs to an inner prover, which is destroyed before
  // prove_layered returns.
  if (self().layered) return -2;
  return IC3CoreProver::get_counterexample_trace(out);
}

template <class Self> bool ParamProverOps<Self>::get_final_invariant(Cubes* out) {
  Self& s = self();
  ParamCexHandler& h = s.cex_handler.param_handler;
  const Term_* region = s.cex_handler.region;
  // A region stored by prove_layered takes precedence. The extractor exists only once
  // ParamCexHandler::init has run; before that the result is false with out emptied.
  if (region == nullptr && h.extractor != nullptr) region = h.get_param_region();
  out->clear();
  if (region == nullptr) return false;
  out->push_back({TheoryLit(region, false)});
  return true;
}

template <class Self>
bool ParamProverOps<Self>::set_param_region_callback(ParamRegionCallback* cb) {
  self().cex_handler.param_handler.region_callback = cb;
  return true;
}

template <class Self> IC3SmtParamLearntInfo* ParamProverOps<Self>::get_param_learnt_info() {
  Self& s = self();
  auto info = std::make_unique<IC3SmtParamLearntInfo>();
  // The clauses are moved out and the rest of the core's information is freed on return. The cast
  // is unchecked, so core_learnt_info has to deliver an IC3SatLearntInfo.
  std::unique_ptr<LearntInfo> clauses(core_learnt_info(s.core));
  info->clauses = std::move(static_cast<IC3SatLearntInfo*>(clauses.get())->clauses);
  info->blocked = s.cex_handler.param_handler.blocked_regions;
  if constexpr (std::is_same_v<Self, IC3SmtAbsParam>)
    if (s.initializer.refiner != nullptr)
      info->predicates = s.initializer.refiner->get_all_predicates();
  return info.release();
}

template <class Self>
void ParamProverOps<Self>::set_param_learnt_info(IC3SmtParamLearntInfo* info) {
  Self& s = self();
  s.core.set_initial_clauses(&info->clauses);
  if constexpr (std::is_same_v<Self, IC3SmtAbsParam>) {
    std::vector<const Term_*> preds = info->predicates;
    s.initializer.set_initial_predicates(preds);
  }
  // Only stored here: add_pending_blocked_regions asserts them once the solver is set up. They do
  // not pass through block again, so they are neither reported a second time nor counted in
  // num_regions.
  s.cex_handler.param_handler.blocked_regions = info->blocked;
}

template <class Self> void ParamProverOps<Self>::link_param_modules(lbool layering, int bound) {
  Self& s = self();
  // Runs from the bodies of the provers' constructors and not from that of ParamProverOps, because
  // layered and bound are members of Self, whose lifetime begins after its bases are built.
  layering_of(s.opts, layering, bound, s.layered, s.bound);
  s.progress_printer.bound = s.bound;
}

template <class Self> void ParamProverOps<Self>::update_param_stats(const Self& other) {
  Self& s = self();
  s.core.state.update_stats(other.core.state);
  update_region_stats(s.cex_handler.param_handler, other.cex_handler.param_handler);
}

// The member templates are defined in this source file, so a further prover over ParamProverOps
// needs its own instantiation here.
template class ParamProverOps<IC3SmtParam>;
template class ParamProverOps<IC3SmtAbsParam>;

// ---- concrete SMT ------------------------------------------------------------------------

IC3SmtParamModuleSet::IC3SmtParamModuleSet(OptionsManager* opts)
    : factory(IC3SolverFactory::get(opts)), initializer(factory, &cex_handler),
      model_extractor(&initializer), model_generalizer(&initializer),
      cube_generalizer(opts->ic3smt.generalizer.cubegen_use_itp, &initializer),
      cex_handler(factory, &cube_generalizer, &initializer), cube_blocker(opts->ic3smt.cube_semsub),
      progress_printer(&cex_handler) {}

// The module set is the first base, so the modules exist when modules_of collects them for
// ParamProverOps, and they outlive that base on destruction.
IC3SmtParam::IC3SmtParam(Logger* logger, ModelManager* model, OptionsManager* opts, lbool layering,
                         int bound)
    : IC3SmtParamModuleSet(opts),
      ParamProverOps(logger, model, opts, modules_of<IC3SmtParamModuleSet>(*this)), logger(logger),
      model(model), opts(opts) {
  link_param_modules(layering, bound);
}

Prover::Stats IC3SmtParam::get_stats() {
  Stats s = core.get_stats();
  add_smt_stats(s, cube_generalizer, model_generalizer);
  add_region_stats(s, cex_handler.param_handler);
  return s;
}

// prove_layered calls this once per finished layer, which makes the outer prover's figures sums
// over the layers.
void IC3SmtParam::update_stats(const IC3SmtParam& other) {
  update_param_stats(other);
  cube_generalizer.num_generalizations += other.cube_generalizer.num_generalizations;
  cube_generalizer.generalization_time += other.cube_generalizer.generalization_time;
  model_generalizer.num_preimages += other.model_generalizer.num_preimages;
  model_generalizer.preimage_time += other.model_generalizer.preimage_time;
}

// ---- implicit abstraction ------------------------------------------------------------------

IC3SmtAbsParamModuleSet::IC3SmtAbsParamModuleSet(OptionsManager* opts)
    : factory(IC3SolverFactory::get(opts)), initializer(factory, &cex_handler),
      model_extractor(&initializer), cex_handler(factory, &initializer),
      cube_blocker(opts->ic3smt.cube_semsub), live_handler(&initializer, &cex_handler),
      progress_printer(&cex_handler) {}

IC3SmtAbsParam::IC3SmtAbsParam(Logger* logger, ModelManager* model, OptionsManager* opts,
                               lbool layering, int bound)
    : IC3SmtAbsParamModuleSet(opts),
      ParamProverOps(logger, model, opts, modules_of<IC3SmtAbsParamModuleSet>(*this)),
      logger(logger), model(model), opts(opts) {
  link_param_modules(layering, bound);
}

Prover::Stats IC3SmtAbsParam::get_stats() {
  Stats s = core.get_stats();
  add_stat(s, "num_predicates", static_cast<int>(initializer.num_preds));
  add_stat(s, "num_refinements", static_cast<int>(cex_handler.num_refinements));
  add_stat(s, "refinement_time", cex_handler.refinement_time);
  add_region_stats(s, cex_handler.param_handler);
  return s;
}

// The predicate count is summed like the rest, so after a layered proof it is a total over the
// layers and not the size of one abstraction.
void IC3SmtAbsParam::update_stats(const IC3SmtAbsParam& other) {
  update_param_stats(other);
  initializer.num_preds += other.initializer.num_preds;
  cex_handler.num_refinements += other.cex_handler.num_refinements;
  cex_handler.refinement_time += other.cex_handler.refinement_time;
}

} // namespace qrx::ic3
