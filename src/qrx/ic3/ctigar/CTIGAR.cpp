// CTIGAR: the predicate set, concrete model extraction, lifting into
// abstract cubes, and the prover's modules; refinement is in
// CTIGARRefinement.cpp.
#include "qrx/ic3/ctigar/CTIGAR.h"

#include "qrx/ic3/abs/SmtAbsRefiner.h"
#include "qrx/ic3/abs/SmtAbstractor.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/infrastructure/ScopeExit.h"

#include <algorithm>
#include <memory>

namespace qrx::ic3 {

namespace {

const Term_* property_of(const IC3State* st) {
  if (st->prop != nullptr) return st->prop;
  return st->model->properties().at(static_cast<std::size_t>(st->prop_idx)).term;
}

// A generalisation solver serves this many calls before it is made anew:
// each call leaves a retired target clause and the atoms of its concrete
// state behind, and a new solver encodes the transition relation and tells
// the theories every atom again, which costs more than those leftovers
// until some hundred calls.
constexpr std::int32_t solver_uses = 96;

// The concrete cubes whose abstractions are kept; past it they are dropped
// and evaluated again.
constexpr std::size_t kept_abstractions = 4096;

// The frames' clauses checked literal by literal against a state's values,
// up to this many literals; past it the solver answers.
constexpr std::size_t frame_budget = 4096;

// The literal is one of the values, sorted as abstract cubes are.
bool has_value(const Cube& values, TheoryLit l) {
  return std::binary_search(values.begin(), values.end(), l, cube_lt);
}

// The state of the values (the predicates' values there, sorted) meets
// every clause of the frames from level on (inactive cubes too: their
// clauses stay in the solver until the frame's collection); false also past
// the budget.
bool meets_frames(const IC3State* st, const Cube& values, int level) {
  std::size_t seen = 0;
  const std::vector<std::vector<FrameCube>>& frames = st->frames;
  for (std::size_t i = static_cast<std::size_t>(std::max(level, 0)); i < frames.size(); ++i)
    for (const FrameCube& f : frames[i]) {
      seen += f.cube.size();
      if (seen > frame_budget || std::none_of(f.cube.begin(), f.cube.end(),
                                              [&](TheoryLit l) { return has_value(values, ~l); }))
        return false;
    }
  return true;
}

} // namespace

// ---- initialiser ---------------------------------------------------------------------

void CTIGARInitializer::init(IC3State* st) {
  ModelManager* m = st->model;
  const Property& p = m->properties().at(static_cast<std::size_t>(st->prop_idx));
  if (p.prop_kind == Property::LIVENESS)
    throw Prover::error("liveness not yet supported by CTIGAR", -1);
  // Every lifting relies on the next state being a function of the current
  // state and the inputs.
  if (!m->is_functional()) m->make_functional();
  state = st;
  solver_ready = false;
  predicates.clear();
  order.clear();
  add_predicate(m->get_init());
  add_predicate(property_of(st));
  if (st->opts->ctigar.refine_add_extra_preds) {
    SmtAbstractor abstractor(m, true);
    SmtAbsRefiner refiner(&abstractor, st->opts);
    refiner.initialize(property_of(st));
    const std::vector<const Term_*>& initial = refiner.get_initial_predicates();
    const int max = st->opts->ctigar.max_init_preds;
    std::size_t n = initial.size();
    if (max > 0) n = std::min(n, static_cast<std::size_t>(max));
    for (std::size_t i = 0; i < n; ++i)
      if (predicates.insert(initial[i]).second) order.push_back(initial[i]);
  }
  num_predicates = static_cast<std::int32_t>(predicates.size());
}

void CTIGARInitializer::do_initialize() {
  IC3SatInitializer::do_initialize();
  for (const Term_* p : order)
    register_predicate(p);
  solver_ready = true;
}

void CTIGARInitializer::add_predicate(const Term_* t) {
  const TermManager& tm = *state->model->get_term_manager();
  const Term_* a = literal_of(tm, t).atom();
  // A constant (an interpolant of true or false) tells no states apart.
  if (a == tm.get_true_term() || a == tm.get_false_term()) return;
  if (!predicates.insert(a).second) return;
  order.push_back(a);
  ++num_predicates;
  if (solver_ready) {
    // Outside any temporary section: the definitions of an atom the solver
    // encodes must outlive the blocking call that found the predicate.
    state->solver->begin_perm_clauses();
    ScopeExit end([&] { state->solver->end_perm_clauses(); });
    register_predicate(a);
  }
}

void CTIGARInitializer::register_predicate(const Term_* p) {
  IC3SatSolver* s = state->solver;
  s->ensure_var(p);
  const Term_* n = state->model->next(p);
  if (n != nullptr && n != p) s->ensure_var(n);
}

void CTIGARInitializer::add_predicates(const std::vector<const Term_*>& terms) {
  for (const Term_* t : terms)
    add_predicate(t);
}

// ---- model extractor ---------------------------------------------------------------

bool CTIGARModelExtractor::operator()(int level, Cube* state_out, Cube* inputs_out) {
  (void)level;
  IC3SatSolver* s = state->solver;
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  s->build_smt_model();
  auto read = [&](const std::vector<const Term_*>& vars, Cube* out) {
    for (const Term_* v : vars) {
      const Term_* value = s->get_smt_model_value(v);
      if (value == nullptr) continue;
      const Term_* eq = TermManager::type_of(v) == tm->get_bool_type() ? tm->make_iff(v, value)
                                                                       : tm->make_equal(v, value);
      out->push_back(literal_of(*tm, eq));
    }
    std::sort(out->begin(), out->end(), cube_lt);
  };
  read(m->statevars(), state_out);
  read(m->inputs(), inputs_out);
  return true;
}

// ---- model generaliser -----------------------------------------------------------------

CTIGARModelGeneralizer::~CTIGARModelGeneralizer() {
  delete solver;
}

void CTIGARModelGeneralizer::init(IC3State* st) {
  IC3ModelGeneralizer::init(st);
  abstractions.clear();
  liftings.clear();
  lifter.init(st->model);
}

std::uint64_t CTIGARModelGeneralizer::CubeHash::operator()(const Cube& c) const {
  std::uint64_t h = c.size();
  for (TheoryLit l : c)
    h = (h ^ l.word()) * 0x100000001b3ULL;
  return h;
}

void CTIGARModelGeneralizer::reset_solver() {
  calls_since_reset = 0;
  delete solver;
  solver = nullptr;
  ModelManager* m = state->model;
  // Only unsat cores are read from this solver: a theory model built after
  // every satisfiable lifting query would be thrown away unread.
  solver = factory->new_satsolver(m, state->opts, true, false);
  step_label = solver->new_var();
  prop_label = solver->new_var();
  solver->add_formula(m->get_trans(), step_label);
  solver->add_formula(property_of(state), prop_label);
}

void CTIGARModelGeneralizer::recycle_solver() {
  if (solver == nullptr || calls_since_reset++ >= solver_uses - 1) reset_solver();
}

void CTIGARModelGeneralizer::operator()(int level, const Cube& cube, const Cube& inputs,
                                        const Cube* target, Cube* out) {
  (void)level;
  CpuTimer timer(state->generalize_model_time);
  // A lifting that succeeded stays true: the transition relation does not
  // change during a proof, and the predicates added since only add
  // literals to the abstraction of the state.
  const bool keep = target != nullptr && state->opts->ctigar.keep_liftings;
  if (keep) {
    lifting_key.assign(cube.begin(), cube.end());
    lifting_key.emplace_back();
    lifting_key.insert(lifting_key.end(), inputs.begin(), inputs.end());
    lifting_key.emplace_back();
    lifting_key.insert(lifting_key.end(), target->begin(), target->end());
    auto it = liftings.find(lifting_key);
    if (it != liftings.end()) {
      *out = it->second;
      po_manager->set_concrete_cube(nullptr);
      ++lifting_successes;
      ++kept_liftings;
      if (blocker != nullptr) blocker->witness(*out, cube);
      return;
    }
  }
  recycle_solver();
  assumptions.clear();
  TheoryLit a;
  if (target != nullptr) {
    for (TheoryLit l : *target)
      assumptions.push_back(~l);
    a = solver->new_var();
    assumptions.push_back(~a);
    solver->add_clause(assumptions);
    assumptions.assign({a, step_label});
  } else {
    assumptions.assign({prop_label});
  }
  assumptions.insert(assumptions.end(), inputs.begin(), inputs.end());
  const std::size_t k = assumptions.size();
  assumptions.insert(assumptions.end(), cube.begin(), cube.end());

  // Only the literals of the unsat core, in the order of the cube.
  auto keep_core = [&](const Cube& from, Cube* to) {
    solver->get_unsat_core(core_lits);
    to->clear();
    for (TheoryLit l : from)
      if (core_lits.count(~l) != 0) to->push_back(l);
  };
  Cube concrete;
  const Term_* prop = property_of(state);
  if (!state->opts->ctigar.use_lifting) {
    concrete = cube;
  } else if (state->opts->ctigar.lift_by_evaluation &&
             lifter.lift(cube, inputs, target, prop, &concrete)) {
    ++evaluated_liftings;
  } else if (!solver->solve(assumptions)) {
    core_lits.clear();
    keep_core(cube, &concrete);
  } else {
    concrete = cube;
  }
  if (target == nullptr) {
    extract_abstract_cube(concrete, out);
    // The lifted cube implies the violation, but its values may leave the
    // property's predicate open (y = 11 alone refutes x + y = 10 with
    // 0 <= x, and no substitution shows it): the cube of a bad state
    // states the violation, which the bad state meets.
    const TheoryLit bad = ~literal_of(*state->model->get_term_manager(), prop);
    if (std::find(out->begin(), out->end(), bad) == out->end()) {
      out->push_back(bad);
      std::sort(out->begin(), out->end(), cube_lt);
    }
    if (blocker != nullptr) blocker->witness(*out, cube);
    return;
  }
  po_manager->set_concrete_cube(&concrete);
  Cube abstract;
  extract_abstract_cube(concrete, &abstract);
  assumptions.resize(k);
  assumptions.insert(assumptions.end(), abstract.begin(), abstract.end());
  if (solver->solve(assumptions)) {
    *out = std::move(abstract);
    ++lifting_failures;
  } else {
    core_lits.clear();
    keep_core(abstract, out);
    po_manager->set_concrete_cube(nullptr);
    ++lifting_successes;
    if (keep) {
      if (liftings.size() >= kept_abstractions) liftings.clear();
      liftings[lifting_key] = *out;
    }
  }
  if (blocker != nullptr) blocker->witness(*out, cube);
  solver->add_clause(~a);
}

std::vector<CTIGARModelGeneralizer::KeptLifting> CTIGARModelGeneralizer::kept() const {
  std::vector<KeptLifting> out;
  for (const auto& [key, abstract] : liftings) {
    KeptLifting k;
    Cube* part[] = {&k.cube, &k.inputs, &k.target};
    std::size_t p = 0;
    for (TheoryLit l : key)
      if (l.is_null())
        ++p;
      else
        part[p]->push_back(l);
    k.abstract = abstract;
    out.push_back(std::move(k));
  }
  return out;
}

void CTIGARModelGeneralizer::extract_abstract_cube(const Cube& concrete, Cube* out) {
  *out = abstraction_of(concrete);
}

const Cube& CTIGARModelGeneralizer::abstraction_of(const Cube& concrete) {
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  const std::vector<const Term_*>& preds = initializer->order;
  if (abstractions.size() >= kept_abstractions && abstractions.count(concrete) == 0)
    abstractions.clear();
  Abstraction& known = abstractions[concrete];
  // The predicate set only grows during a proof.
  if (known.evaluated > preds.size()) known = Abstraction();
  if (known.evaluated == preds.size()) return known.lits;
  TermManager::TermMap map;
  for (TheoryLit l : concrete) {
    const Term_* t = l.atom();
    if (!l.negated() && tm->is_equality(t->get_symbol()) && t->get_arity() == 2) {
      const Term_* lhs = t->get_child(0);
      const Term_* rhs = t->get_child(1);
      if (m->is_statevar(lhs))
        map[lhs] = rhs;
      else
        map[rhs] = lhs;
    } else {
      map[t] = l.negated() ? tm->get_false_term() : tm->get_true_term();
    }
  }
  std::vector<bool>& marks = tm->get_visit_marks();
  for (std::size_t i = known.evaluated; i < preds.size(); ++i) {
    const Term_* p = preds[i];
    const Term_* v = tm->substitute(p, map, marks, false);
    if (v == tm->get_true_term())
      known.lits.emplace_back(p, false);
    else if (v == tm->get_false_term())
      known.lits.emplace_back(p, true);
  }
  known.evaluated = preds.size();
  std::sort(known.lits.begin(), known.lits.end(), cube_lt);
  return known.lits;
}

// ---- cube blocker -------------------------------------------------------------------

void CTIGARCubeBlocker::init(IC3State* st) {
  IC3SmtCubeBlocker::init(st);
  witnesses.clear();
}

void CTIGARCubeBlocker::witness(const Cube& abstract, const Cube& concrete) {
  if (!state->opts->ctigar.witness_blocked_checks) return;
  if (witnesses.size() >= kept_abstractions && witnesses.count(abstract) == 0) witnesses.clear();
  witnesses[abstract] = concrete;
}

bool CTIGARCubeBlocker::operator()(const Cube& cube, int level) {
  if (!semsub) return false;
  auto it = level >= 1 ? witnesses.find(cube) : witnesses.end();
  if (it != witnesses.end()) {
    const Cube& values = generalizer->abstraction_of(it->second);
    const bool met =
        std::all_of(cube.begin(), cube.end(), [&](TheoryLit l) { return has_value(values, l); }) &&
        meets_frames(state, values, level);
    if (met) {
      ++witnessed;
      return false;
    }
  }
  return IC3SmtCubeBlocker::operator()(cube, level);
}

// ---- witness values -----------------------------------------------------------------

bool CTIGARWitnessValues::find(const Cube& c, int k, bool relind, Cube* pred) {
  (void)c, (void)k, (void)relind, (void)pred;
  return false;
}

void CTIGARWitnessValues::keep(int k, const Cube& pred) {
  (void)k, (void)pred;
}

bool CTIGARWitnessValues::find_with_inputs(const Cube& c, int k, bool relind, Cube* pred,
                                           Cube* inputs) {
  IC3State* st = initializer->state;
  if (k < 1 || !st->opts->ctigar.reuse_predecessors) return false;
  auto it = steps.find(c);
  if (it == steps.end()) return false;
  const Step& step = it->second;
  const Cube& values = generalizer->abstraction_of(step.state);
  if (relind &&
      std::none_of(c.begin(), c.end(), [&](TheoryLit l) { return has_value(values, ~l); }))
    return false;
  if (!meets_frames(st, values, k - 1)) return false;
  // At level 1 the step starts in an initial state.
  const Term_* now = k == 1 ? st->model->get_init() : nullptr;
  Cube next;
  for (TheoryLit l : c)
    next.emplace_back(st->model->next(l.atom()), l.negated());
  if (!generalizer->lifter.step_meets(step.state, step.inputs, now, next)) return false;
  *pred = step.state;
  *inputs = step.inputs;
  ++reused;
  return true;
}

void CTIGARWitnessValues::keep_with_inputs(const Cube& c, const Cube& pred, const Cube& inputs) {
  if (!initializer->state->opts->ctigar.reuse_predecessors) return;
  if (steps.size() >= kept_abstractions && steps.count(c) == 0) steps.clear();
  Step& step = steps[c];
  step.state = pred;
  step.inputs = inputs;
}

void CTIGARWitnessValues::clear() {
  steps.clear();
  atom_values_.clear();
}

void CTIGARWitnessValues::cut(int k, const Cube& c) {
  (void)k, (void)c;
}

bool CTIGARWitnessValues::state_values(std::vector<const Term_*>* out) {
  return model_state_values(initializer->state, out);
}

std::uint64_t
CTIGARWitnessValues::ValuesHash::operator()(const std::vector<const Term_*>& v) const {
  std::uint64_t h = v.size();
  for (const Term_* t : v)
    h = (h ^ reinterpret_cast<std::uintptr_t>(t)) * 0x100000001b3ULL;
  return h;
}

lbool CTIGARWitnessValues::atom_value(const std::vector<const Term_*>& values, const Term_* atom) {
  ModelManager* m = initializer->state->model;
  TermManager* tm = m->get_term_manager();
  const std::vector<const Term_*>& vars = m->statevars();
  if (values.size() != vars.size()) return 2;
  auto known = atom_values_.find(values);
  if (known != atom_values_.end()) {
    auto it = known->second.find(atom);
    if (it != known->second.end()) return it->second;
  }
  map_.clear();
  for (std::size_t x = 0; x < vars.size(); ++x)
    if (values[x] != nullptr) map_[vars[x]] = values[x];
  const Term_* v = tm->substitute(atom, map_, tm->get_visit_marks(), false);
  const lbool value = v == tm->get_true_term() ? 0 : v == tm->get_false_term() ? 1 : 2;
  if (known == atom_values_.end()) {
    if (atom_values_.size() >= kept_abstractions) atom_values_.clear();
    known = atom_values_.insert({values, {}}).first;
  }
  known->second[atom] = value;
  return value;
}

// ---- prover ------------------------------------------------------------------------

CTIGARModuleSet::CTIGARModuleSet(OptionsManager* opts)
    : factory(IC3SolverFactory::get(opts)), initializer(factory),
      model_generalizer(factory, &initializer, &po_manager), cex_handler(factory, &initializer),
      cube_blocker(opts->ic3smt.cube_semsub, &model_generalizer),
      po_manager(&initializer, &model_extractor, &cex_handler),
      witness_values(&initializer, &model_generalizer) {}

CTIGAR::CTIGAR(Logger* logger, ModelManager* model, OptionsManager* opts)
    : CTIGARModuleSet(opts),
      IC3CoreProver(logger, model, opts, modules_of<CTIGARModuleSet>(*this)) {
  // A failed push is asked again only once a frame clause cuts off its
  // model's concrete state; the values of the state variables decide the
  // predicates of clauses added after it. The concrete transition relation
  // stays as it is, so the state's successor still meets the cube.
  core.skip_known_pushes = true;
  core.push_witnesses = true;
  core.step_store = &witness_values;
  // The transition relation stays as it is: a set of clauses that implies
  // itself at the next state does so at every later propagation.
  core.push_inductive_sets = opts->ctigar.push_inductive_sets;
  model_generalizer.blocker = &cube_blocker;
}

Prover::Stats CTIGAR::get_stats() {
  Stats s = core.get_stats();
  add_stat(s, "num_predicates", initializer.num_predicates);
  add_stat(s, "num_refinements", cex_handler.num_refinements);
  add_stat(s, "refinement_time", cex_handler.refinement_time);
  add_stat(s, "num_lifting_abstraction_successes", model_generalizer.lifting_successes);
  add_stat(s, "num_lifting_abstraction_failures", model_generalizer.lifting_failures);
  add_stat(s, "num_evaluated_liftings", model_generalizer.evaluated_liftings);
  add_stat(s, "num_kept_liftings", model_generalizer.kept_liftings);
  add_stat(s, "num_witnessed_blocked_checks", cube_blocker.witnessed);
  add_stat(s, "num_reused_predecessors", witness_values.reused);
  add_stat(s, "num_reached_obligations", cex_handler.reached);
  add_stat(s, "num_inductive_set_pushes", static_cast<unsigned long>(core.num_set_pushes));
  add_stat(s, "num_consecution_abstraction_failures", po_manager.num_caf);
  return s;
}

} // namespace qrx::ic3
