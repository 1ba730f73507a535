// The modules of SMT IC3: atoms as solver variables, state and step
// literals, the preimage and interpolation generalisers, trace values and
// semantic subsumption.
#include "qrx/ic3/smt/IC3SmtModules.h"

#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/smt/SmtCube.h"
#include "qrx/infrastructure/ScopeExit.h"

#include <algorithm>

namespace qrx::ic3 {

namespace {

const Term_* property_term(IC3State* st) {
  return st->model->properties().at(static_cast<std::size_t>(st->prop_idx)).term;
}

bool purely_boolean(IC3State* st) {
  return st->model->is_boolean_only();
}

} // namespace

bool kzeno_chosen(ModelManager* model, const OptionsManager* opts) {
  return model->get_kzeno_time_var() != nullptr && opts->live.kzeno_bmc_loop_time;
}

ModelManager::KLiveData klive_data_once(ModelManager* model, const OptionsManager* opts,
                                        std::size_t idx) {
  // A second set-up would add a second counter to the same property.
  if (!model->get_klive_data(idx).initialized)
    model->setup_klive(idx, kzeno_chosen(model, opts), opts->live.kzeno_increment_frequency < 0);
  return model->get_klive_data(idx);
}

// ---- initialiser -----------------------------------------------------------------------

IC3SmtInitializer::IC3SmtInitializer(IC3SolverFactory* f, bool model_gen)
    : IC3SatInitializer(f, model_gen) {}

void IC3SmtInitializer::init(IC3State* st) {
  ModelManager* m = st->model;
  m->remove_ites();
  const auto idx = static_cast<std::size_t>(st->prop_idx);
  if (m->properties().at(idx).prop_kind == Property::LIVENESS) klive_data_once(m, st->opts, idx);
  state = st;
}

void IC3SmtInitializer::operator()() {
  IC3SatInitializer::operator()();
  ModelManager* m = state->model;
  collect_atoms(m->get_init(), atoms);
  collect_atoms(m->get_trans(), atoms);
  collect_atoms(state->prop != nullptr ? state->prop : property_term(state), atoms);
  for (const Term_* a : atoms)
    register_atom(a);
}

void IC3SmtInitializer::collect_atoms(const Term_* f, hsh::HashSet<const Term_*>& out) const {
  TermManager& tm = *state->model->get_term_manager();
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{f};
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (TermManager::type_of(t) == tm.get_bool_type() && !tm.is_bool_connective(t->get_symbol()))
      out.insert(t);
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      stack.push_back(t->get_child(i));
  }
}

void IC3SmtInitializer::add_atoms(const Cube& cube) {
  for (TheoryLit l : cube)
    register_atom(l.atom());
}

bool IC3SmtInitializer::encoded(const Term_* a) {
  TermManager& tm = *state->model->get_term_manager();
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{a};
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    switch (tm.get_tag(t->get_symbol())) {
    case SymbolTag::UNKNOWN:
    case SymbolTag::PLUS:
    case SymbolTag::TIMES:
    case SymbolTag::LEQ:
    case SymbolTag::EQ:
      break;
    default:
      return true;
    }
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      stack.push_back(t->get_child(i));
  }
  return false;
}

void IC3SmtInitializer::register_atom(const Term_* a) {
  atoms.insert(a);
  IC3SatSolver* s = state->solver;
  s->ensure_var(a);
  // The blocking queries assume the next-state form of a state atom inside
  // a temporary section, whose end would take the definitions of an encoded
  // atom made there with it: such a form is made here, beside its atom.
  ModelManager* m = state->model;
  if (encoded(a) && m->is_state_predicate(a, false)) s->ensure_var(m->next(a));
}

void IC3SmtInitializer::add_atoms(const std::vector<const Term_*>& terms) {
  const TermManager& tm = *state->model->get_term_manager();
  Cube c;
  c.reserve(terms.size());
  for (const Term_* t : terms)
    c.push_back(literal_of(tm, t));
  add_atoms(c);
}

void IC3SmtInitializer::add_atoms(const hsh::HashSet<const Term_*>& terms) {
  const TermManager& tm = *state->model->get_term_manager();
  Cube c;
  c.reserve(terms.size());
  for (const Term_* t : terms)
    c.push_back(literal_of(tm, t));
  std::sort(c.begin(), c.end(), tlit_lt);
  add_atoms(c);
}

bool IC3SmtInitializer::tlit_lt(TheoryLit a, TheoryLit b) {
  return cube_lt(a, b);
}

// ---- model extractor ---------------------------------------------------------------------

bool IC3SmtModelExtractor::operator()(int level, Cube* state_out, Cube* inputs_out) {
  (void)level;
  IC3SatSolver* s = state->solver;
  for (const Term_* a : initializer->atoms) {
    const lbool v = s->get_model_value(TheoryLit(a, false));
    if (undefined(v)) continue;
    (is_state(a) ? state_out : inputs_out)->emplace_back(a, v == l_False);
  }
  return true;
}

bool IC3SmtModelExtractor::is_state(const Term_* t) {
  // An atom that also reads inputs is a fact of the step, not of the state:
  // a state cube with it would block states by the inputs of one step.
  ModelManager* m = state->model;
  return m->is_state_predicate(t, false) && !m->is_input_predicate(t);
}

// ---- model generaliser ---------------------------------------------------------------------

IC3SmtModelGeneralizer::~IC3SmtModelGeneralizer() {
  delete preimage;
}

void IC3SmtModelGeneralizer::init(IC3State* st) {
  IC3SatModelGeneralizer::init(st);
  delete preimage;
  preimage = new SmtPreimage(st->model, st->opts);
}

void IC3SmtModelGeneralizer::reset() {
  delete preimage;
  preimage = nullptr;
  preimage = new SmtPreimage(state->model, state->opts);
}

void IC3SmtModelGeneralizer::operator()(int level, const Cube& cube, const Cube& inputs,
                                        const Cube* target, Cube* out) {
  if (target == nullptr) {
    IC3SatModelGeneralizer::operator()(level, cube, inputs, nullptr, out);
  } else {
    Cube g;
    IC3SatModelGeneralizer::operator()(level, cube, inputs, target, &g);
    CpuTimer timer(state->generalize_model_time);
    if (purely_boolean(state)) {
      *out = std::move(g);
    } else {
      ++num_preimages;
      CpuTimer pre_timer(preimage_time);
      (*preimage)(g, inputs, *target, *out);
      std::sort(out->begin(), out->end(), cube_lt);
      out->erase(std::unique(out->begin(), out->end()), out->end());
    }
  }
  Logger* logger = state->logger;
  IC3_LOG(5) << "preimage: " << outcube{state->model, out} << endlog;
  initializer->add_atoms(*out);
}

// ---- cube generaliser -------------------------------------------------------------------------

IC3SmtCubeGeneralizer::~IC3SmtCubeGeneralizer() {
  delete generalizer;
}

void IC3SmtCubeGeneralizer::init(IC3State* st) {
  state = st;
  delete generalizer;
  generalizer = use_itp ? new SmtGeneralizer(st->model, st->opts) : nullptr;
  join_needs_push = false;
}

// Without the interpolants a query left undecided would have given, the
// search blocks cubes as they come (on an integer line one point at a
// time) and may never leave its frame: it gets the per-frame query bound
// of the searches with implicit abstraction, unless one is set already.
void IC3SmtCubeGeneralizer::bound_without_interpolants() {
  if (state->max_frame_queries != 0) return;
  state->max_frame_queries = state->opts->ic3ipa.max_frame_queries;
  state->max_frame_queries_reason =
      "(the interpolating solver left a generalisation query undecided)";
}

bool IC3SmtCubeGeneralizer::blocked_above(const Cube& c, int level) {
  IC3State& st = *state;
  IC3SatSolver* s = st.solver;
  std::vector<TheoryLit>& as = st.assumptions;
  as.clear();
  st.assume_step_from(as, level == 0, static_cast<std::size_t>(std::max(level, 0)));
  for (TheoryLit l : c)
    as.emplace_back(st.model->next(l.atom()), l.negated());
  const TheoryLit a = s->new_var();
  st.add_cube_as_clause(c, ~a);
  as.push_back(a);
  const bool reached = st.solve(as, false, false);
  s->add_clause(~a);
  return !reached;
}

void IC3SmtCubeGeneralizer::operator()(Cube& cube, int& level) {
  if (!use_itp || purely_boolean(state)) return;
  CpuTimer timer(generalization_time);
  SmtGeneralizer& gen = *generalizer;
  Cube g;
  bool ok = false;
  {
    gen.begin_compute();
    const ScopeExit end([&] { gen.end_compute(); });
    if (level == 1) {
      gen.add_init();
    } else {
      for (std::size_t i = static_cast<std::size_t>(level - 1); i < state->frames.size(); ++i)
        for (const FrameCube& f : state->frames[i])
          if (f.active) gen.add_frame_cube(f.cube);
    }
    ok = gen.compute(cube, g);
  }
  if (gen.left_undecided) bound_without_interpolants();
  if (ok && join_init_separation && state->is_initial(g)) {
    // The interpolant keeps out the successors of the frame but holds
    // initial states: joined with a cube that separates the blocked cube
    // from the initial states it still holds the cube and blocks a region
    // rather than dropping back to the cube (which, on an integer line,
    // blocks one point at a time).
    Cube sep;
    ok = gen.separate_from_init(cube, sep);
    if (gen.left_undecided) bound_without_interpolants();
    g.insert(g.end(), sep.begin(), sep.end());
    std::sort(g.begin(), g.end(), cube_lt);
    g.erase(std::unique(g.begin(), g.end()), g.end());
    if (ok && join_needs_push && !state->is_initial(g) && !blocked_above(g, level)) {
      ++num_unpushed_joins;
      ok = false;
    }
    if (ok) ++num_init_joins;
  }
  if (ok && !state->is_initial(g)) {
    ++num_generalizations;
    std::sort(g.begin(), g.end(), cube_lt);
    cube = std::move(g);
    initializer->add_atoms(cube);
  }
}

// ---- counterexamples ----------------------------------------------------------------------------

int IC3SmtCexHandler::operator()(std::vector<Cube>* trace) {
  model_built = false;
  return IC3SatCexHandler::operator()(trace);
}

void IC3SmtCexHandler::get_cex_state(Unroller* un, IC3SatSolver* solver, int step, Cube& out) {
  if (!model_built) {
    model_built = true;
    solver->build_smt_model();
  }
  ModelManager* m = state->model;
  const auto add = [&](const std::vector<const Term_*>& vars) {
    for (const Term_* v : vars) {
      const Term_* t = un->at_time(v, step);
      if (t == nullptr) continue;
      const Term_* val = solver->get_smt_model_value(t);
      if (val == nullptr) continue;
      out.push_back(make_model_equal(v, val));
    }
  };
  add(m->statevars());
  add(m->inputs());
}

void IC3SmtCexHandler::get_cex_inputs(const Cube& cube, Unroller* un, IC3SatSolver* solver,
                                      int step, Cube& out) {
  (void)cube;
  get_cex_state(un, solver, step, out);
}

TheoryLit IC3SmtCexHandler::make_model_equal(const Term_* a, const Term_* b) {
  TermManager& tm = *state->model->get_term_manager();
  const bool boolean = TermManager::type_of(a) == tm.get_bool_type();
  return literal_of(tm, boolean ? tm.make_iff(a, b) : tm.make_equal(a, b));
}

// ---- cube blocker ------------------------------------------------------------------------------

bool IC3SmtCubeBlocker::operator()(const Cube& cube, int level) {
  return semsub && state->level_excludes(level, cube);
}

// ---- debugger
// ------------------------------------------------------------------------------------

IC3SolverFactory* IC3SmtDebugger::get_factory() {
  return IC3SolverFactory::get("quorix");
}

} // namespace qrx::ic3
